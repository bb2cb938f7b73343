// The C header form, printed from the BIN bytes; it compiles as C89 and later and as C++.
#include "conversion/header_text.h"

#include "conversion/sprite_text.h"

namespace grivane {

namespace {

constexpr int kValuesPerLine = 16;

const char* kindName(SpriteKind kind) {
    switch (kind) {
        case SpriteKind::Genlib:
            return "Genlib";
        case SpriteKind::Graphlib:
            return "Graphlib";
        case SpriteKind::GraphlibMasked:
            return "Graphlib masked";
    }
    return "";
}

bool isAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void appendDefine(std::string& out, std::string_view name, std::string_view suffix,
                  const std::string& value) {
    out += "#define ", out += name, out += suffix, out += ' ', out += value, out += '\n';
}

// "    0x00, 0x01, ..." with at most kValuesPerLine values a line and no comma after the last.
constexpr DataLineForm kArrayLines{"    ", "0x", ", 0x", ",", "\n"};

}  // namespace

std::string includeGuard(std::string_view name) {
    std::string guard = "GRIVANE_";
    for (const char c : name) {
        if (isAsciiAlnum(c)) {
            guard += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (guard.back() != '_') {
            guard += '_';
        }
    }
    if (guard.back() != '_') guard += '_';
    return guard + 'H';
}

namespace {

// The comment, the guard and the size macros; the name stays out of the comment, since a name
// holding "*/" would end it.
std::string opening(SpriteKind kind, const SpriteGeometry& geometry, std::size_t size,
                    std::string_view name, std::string_view what) {
    const std::string guard = includeGuard(name);
    std::string out = "/* ";
    out += kindName(kind);
    out += what;
    out += std::to_string(geometry.width) + " x " + std::to_string(geometry.height) +
           " pixels: the " + std::to_string(size) + " bytes of its BIN file, made by Grivane. */\n";
    out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    appendDefine(out, name, "_WIDTH", std::to_string(geometry.width));
    appendDefine(out, name, "_HEIGHT", std::to_string(geometry.height));
    appendDefine(out, name, "_SIZE", std::to_string(size));
    return out;
}

// One sprite's array; then, for both Graphlib kinds, where its two sprites begin: they have
// the same size, light first.
void appendArray(std::string& out, std::span<const std::uint8_t> bytes, std::string_view name) {
    out += "\nstatic const unsigned char ";
    out += name;
    out += "[] = {\n";
    appendDataLines(out, bytes, 1, kValuesPerLine, kArrayLines);
    out += "};\n";
}

void appendStartingPoints(std::string& out, SpriteKind kind, std::span<const std::uint8_t> bytes,
                          std::string_view name) {
    if (kind == SpriteKind::Genlib) return;
    const std::string base(name);
    appendDefine(out, name, "_light", "(" + base + " + 0)");
    appendDefine(out, name, "_dark", "(" + base + " + " + std::to_string(bytes.size() / 2) + ")");
}

void appendLayoutNote(std::string& out, SpriteKind kind) {
    if (kind == SpriteKind::Genlib) return;
    out +=
        "\n/* The light and the dark sprite, each a big-endian height word and bytes-per-row "
        "word\n   and its plane";
    out += kind == SpriteKind::GraphlibMasked ? ", then its copy of the mask. */\n" : ". */\n";
}

}  // namespace

std::string headerText(SpriteKind kind, const SpriteGeometry& geometry,
                       std::span<const std::uint8_t> bytes, std::string_view name) {
    std::string out = opening(kind, geometry, bytes.size(), name, " sprite of ");
    out.reserve(bytes.size() * 6 + 1024);
    appendArray(out, bytes, name);
    appendLayoutNote(out, kind);
    appendStartingPoints(out, kind, bytes, name);
    out += "\n#endif\n";
    return out;
}

std::string sheetHeaderText(SpriteKind kind, const SpriteGeometry& frameGeometry,
                            std::span<const HeaderFrame> frames, std::string_view name) {
    const std::size_t size = frames.empty() ? 0 : frames.front().bytes.size();
    std::string out = opening(kind, frameGeometry, size, name, " sprite sheet, each frame ");
    out.reserve(frames.size() * (size * 6 + 256) + 1024);
    appendDefine(out, name, "_FRAME_COUNT", std::to_string(frames.size()));
    appendLayoutNote(out, kind);
    for (const HeaderFrame& frame : frames) {
        appendArray(out, frame.bytes, frame.name);
        appendStartingPoints(out, kind, frame.bytes, frame.name);
    }
    // An empty initialiser is no C: a sheet of no frames gets one null pointer.
    out += "\n/* The frames in order, FRAME_COUNT of them. */\n";
    out += "static const unsigned char *const ";
    out += name;
    out += "_frames[] = {\n";
    if (frames.empty()) out += "    0\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        out += "    ";
        out += frames[i].name;
        out += i + 1 < frames.size() ? ",\n" : "\n";
    }
    out += "};\n\n#endif\n";
    return out;
}

}  // namespace grivane
