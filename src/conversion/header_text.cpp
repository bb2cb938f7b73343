// The C header form, printed from the BIN bytes; it compiles as C89 and later and as C++.
#include "conversion/header_text.h"

#include "conversion/sprite_text.h"

#include <algorithm>
#include <vector>

namespace grivane {

namespace {

constexpr int kValuesPerLine = 16;

// The kind as the header's opening comment shows it. A value outside the three enumerators leaves
// the switch and gives an empty string.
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

// Compares plain ASCII ranges, so the result does not depend on the locale and a negative char is
// simply no match. The bytes of a non-ASCII letter therefore count as punctuation in includeGuard.
bool isAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Name, suffix and value are written verbatim, so a value that is an expression must bring its own
// parentheses.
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
            // The subtraction and addition are done in int, hence the cast back to char.
            guard += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (guard.back() != '_') {
            // Adds '_' only when the guard does not end in one already, which makes one '_' of a
            // whole run. The '_' of the "GRIVANE_" prefix counts too: "-a--b" gives GRIVANE_A_B_H.
            guard += '_';
        }
    }
    // A name ending in punctuation has its '_' already, so "a-" and "a" both give GRIVANE_A_H. An
    // empty name gives GRIVANE_H.
    if (guard.back() != '_') guard += '_';
    return guard + 'H';
}

std::string headerGuardName(std::string_view filePath, std::string_view name) {
    if (filePath.empty()) return std::string(name);
    const std::size_t slash = filePath.rfind('/');
    if (slash != std::string_view::npos) filePath.remove_prefix(slash + 1);
    // The space is neither a letter nor a digit, so includeGuard turns it into the '_' between the
    // file's name and the sprite's.
    return std::string(filePath) + ' ' + std::string(name);
}

namespace {

// The comment, the guard and the size macros; the name stays out of the comment, since a name
// holding "*/" would end it.
std::string opening(SpriteKind kind, const SpriteGeometry& geometry, std::size_t size,
                    std::string_view name, std::string_view guardName, std::string_view what) {
    const std::string guard = includeGuard(guardName.empty() ? name : guardName);
    std::string out = "/* ";
    out += kindName(kind);
    out += what;
    out += std::to_string(geometry.width) + " x " + std::to_string(geometry.height) +
           " pixels: the " + std::to_string(size) + " bytes of its BIN file, made by Grivane. */\n";
    // The #ifndef stays open here. headerText and sheetHeaderClosing write the #endif that matches
    // it.
    out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    appendDefine(out, name, "_WIDTH", std::to_string(geometry.width));
    appendDefine(out, name, "_HEIGHT", std::to_string(geometry.height));
    appendDefine(out, name, "_SIZE", std::to_string(size));
    return out;
}

// One sprite's array; then, for both Graphlib kinds, where its two sprites begin: they have
// the same size, light first.
void appendArray(std::string& out, std::span<const std::uint8_t> bytes, std::string_view name) {
    // Being static, the array is private to each source file that includes the header, so several
    // can include it without clashing at link time.
    out += "\nstatic const unsigned char ";
    out += name;
    out += "[] = {\n";
    appendDataLines(out, bytes, 1, kValuesPerLine, kArrayLines);
    out += "};\n";
}

void appendStartingPoints(std::string& out, SpriteKind kind, std::span<const std::uint8_t> bytes,
                          std::string_view name) {
    // Genlib data is not split into a light and a dark half, so it gets no such macros.
    if (kind == SpriteKind::Genlib) return;
    const std::string base(name);
    appendDefine(out, name, "_light", "(" + base + " + 0)");
    // The dark sprite begins at half the bytes: an array of 132 bytes gives "(NAME + 66)". The
    // parentheses let the macro be indexed, as in NAME_dark[2].
    appendDefine(out, name, "_dark", "(" + base + " + " + std::to_string(bytes.size() / 2) + ")");
}

void appendLayoutNote(std::string& out, SpriteKind kind) {
    if (kind == SpriteKind::Genlib) return;
    out +=
        "\n/* The light and the dark sprite, each a big-endian height word and bytes-per-row "
        "word\n   and its plane";
    // Both endings close the comment opened above; a new kind's ending must do so as well.
    out += kind == SpriteKind::GraphlibMasked ? ", then its copy of the mask. */\n" : ". */\n";
}

}  // namespace

std::string headerText(SpriteKind kind, const SpriteGeometry& geometry,
                       std::span<const std::uint8_t> bytes, std::string_view name,
                       std::string_view guardName) {
    std::string out = opening(kind, geometry, bytes.size(), name, guardName, " sprite of ");
    // A value such as "0x00, " takes six characters, and the rest is for the fixed text. This only
    // saves reallocations, as the string still grows when it needs more.
    out.reserve(bytes.size() * 6 + 1024);
    appendArray(out, bytes, name);
    appendLayoutNote(out, kind);
    appendStartingPoints(out, kind, bytes, name);
    out += "\n#endif\n";
    return out;
}

namespace {

// "static const unsigned char *const NAME[] = {" and the names, one a line.
void appendPointers(std::string& out, std::string_view name,
                    const std::vector<std::string_view>& names) {
    // Both the bytes and the pointers to them are const.
    out += "static const unsigned char *const ";
    out += name;
    out += "[] = {\n";
    // An empty initialiser is no C: a list of nothing gets one null pointer.
    if (names.empty()) out += "    0\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += "    ";
        out += names[i];
        out += i + 1 < names.size() ? ",\n" : "\n";
    }
    out += "};\n";
}

void appendAnimations(std::string& out, const FrameTable& table, std::string_view name) {
    // Without animations nothing is written, so NAME_ANIMATION_COUNT is not declared either.
    if (table.animations.empty()) return;
    const std::string base(name);
    out +=
        "\n/* The animations: each one's frames in play order and how long each is shown, in\n"
        "   milliseconds. */\nenum " +
        base + "_animation {\n";
    for (const Animation& animation : table.animations) {
        out += "    " + base + "_" + animation.name + "_ANIMATION,\n";
    }
    // Enumerators count up from 0, so this last one equals the number of animations: after two of
    // them, 0 and 1, it is 2. It must stay last, and it has no comma after it because C89 allows
    // none at the end of an enum.
    out += "    " + base + "_ANIMATION_COUNT\n};\n";
    for (const Animation& animation : table.animations) {
        const std::string prefix = base + "_" + animation.name;
        out += '\n';
        appendDefine(out, prefix, "_LENGTH", std::to_string(animation.frames.size()));
        std::vector<std::string_view> frames;
        for (const int frame : animation.frames) {
            // Takes the name the frame is stored under, so a frame sharing another's bytes points
            // at that array. A frame that draws nothing is stored as "0", which is a null pointer
            // in C without further handling. The frame must not be one left out, whose name is
            // empty.
            frames.push_back(table.storedAs[static_cast<std::size_t>(frame)]);
        }
        appendPointers(out, prefix + "_frames", frames);
        out += "static const unsigned short " + prefix + "_durations[] = {\n";
        for (std::size_t i = 0; i < animation.durations.size(); ++i) {
            out += "    " + std::to_string(animation.durations[i]);
            out += i + 1 < animation.durations.size() ? ",\n" : "\n";
        }
        out += "};\n";
    }
}

}  // namespace

// Writes largest as NAME_SIZE, and the layout note once for the whole sheet instead of at each
// frame. entries must be the length of the list later given to sheetHeaderClosing, or
// NAME_FRAME_COUNT and NAME_frames[] disagree.
std::string sheetHeaderOpening(SpriteKind kind, const SpriteGeometry& frameGeometry,
                               std::size_t largest, std::size_t entries, std::string_view name,
                               std::string_view guardName) {
    std::string out =
        opening(kind, frameGeometry, largest, name, guardName, " sprite sheet, each frame ");
    appendDefine(out, name, "_FRAME_COUNT", std::to_string(entries));
    appendLayoutNote(out, kind);
    return out;
}

// Call this once for each stored frame, after the opening and before the closing. The text depends
// on this frame alone, so nothing is carried from one call to the next.
std::string sheetHeaderFrame(SpriteKind kind, const HeaderFrame& frame) {
    std::string out;
    out.reserve(frame.bytes.size() * 6 + 256);
    appendArray(out, frame.bytes, frame.name);
    appendStartingPoints(out, kind, frame.bytes, frame.name);
    if (frame.offset) {
        appendDefine(out, frame.name, "_X", std::to_string(frame.offset->x));
        appendDefine(out, frame.name, "_Y", std::to_string(frame.offset->y));
    }
    return out;
}

// Comes last because its lists refer to the frames' arrays by name, and C needs those declared
// first. That holds for mirror images too: their arrays must have been printed as frames.
std::string sheetHeaderClosing(const std::vector<std::string_view>& entries, std::string_view name,
                               const FrameTable* table) {
    std::string out = "\n/* The frames in order, FRAME_COUNT of them. */\n";
    appendPointers(out, std::string(name) + "_frames", entries);
    if (table && !table->mirrorStoredAs.empty()) {
        out += "\n/* Their mirror images, in the same order. */\n";
        appendPointers(out, std::string(name) + "_frames_mirror", table->mirrorEntries());
    }
    // Without a table there is only the plain list of frames.
    if (table) appendAnimations(out, *table, name);
    out += "\n#endif\n";
    return out;
}

std::string sheetHeaderText(SpriteKind kind, const SpriteGeometry& frameGeometry,
                            std::span<const HeaderFrame> frames, std::string_view name,
                            const FrameTable* table, std::string_view guardName) {
    // Frames cut to what they draw differ in size: NAME_SIZE is then the largest.
    std::size_t size = 0;
    // Frames of 40, 68 and 52 bytes give 68; no frames at all give 0.
    for (const HeaderFrame& frame : frames) size = std::max(size, frame.bytes.size());
    std::vector<std::string_view> entries;
    if (table) {
        // The table's entries may name one array several times, so three entries over two arrays
        // give a NAME_FRAME_COUNT of 3.
        entries = table->entries();
    } else {
        for (const HeaderFrame& frame : frames) entries.push_back(frame.name);
    }
    std::string out =
        sheetHeaderOpening(kind, frameGeometry, size, entries.size(), name, guardName);
    out.reserve(frames.size() * (size * 6 + 256) + 1024);
    for (const HeaderFrame& frame : frames) out += sheetHeaderFrame(kind, frame);
    // The same entries gave the opening its count, which keeps the count and the list equal.
    out += sheetHeaderClosing(entries, name, table);
    return out;
}

}  // namespace grivane
