// Source text from a sprite's bytes: the dialect table's pieces, and the values through a table.
#include "conversion/sprite_text.h"

#include <array>
#include <cstring>

namespace grivane {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Each byte's two upper-case digits.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t value = 0; value < 256; ++value)
        pairs[value] = {kHexDigits[value >> 4], kHexDigits[value & 0xF]};
    return pairs;
}();

// A short piece copied as one fixed block; the cursor then moves on by its real size, so the
// buffer keeps kBlock bytes of slack behind the text.
constexpr std::size_t kBlock = 16;
struct Block {
    explicit Block(std::string_view text) : size(text.size() < kBlock ? text.size() : kBlock) {
        std::memcpy(bytes.data(), text.data(), size);
    }
    char* put(char* cursor) const {
        std::memcpy(cursor, bytes.data(), kBlock);
        return cursor + size;
    }
    std::array<char, kBlock> bytes{};
    std::size_t size;
};

// The data lines of one form: laterPrefix and the two digits of every byte value in a table, so
// that a value is one 8-byte copy, plus one 2-byte copy for the low byte of a word.
class DataLinePrinter {
public:
    explicit DataLinePrinter(const DataLineForm& form)
        : opener_(form.opener),
          first_(form.firstPrefix),
          separator_(form.rowSeparator),
          lineEnd_(form.lineEnd),
          laterSize_(form.laterPrefix.size() < 6 ? form.laterPrefix.size() : 6) {
        std::array<char, 8> prefix{};
        std::memcpy(prefix.data(), form.laterPrefix.data(), laterSize_);
        for (std::size_t value = 0; value < 256; ++value) {
            later_[value] = prefix;
            later_[value][laterSize_] = kHexPairs[value][0];
            later_[value][laterSize_ + 1] = kHexPairs[value][1];
        }
    }

    void append(std::string& out, std::span<const std::uint8_t> bytes, int bytesPerValue,
                int valuesPerLine) const {
        if (valuesPerLine <= 0 || bytes.empty()) return;
        if (bytesPerValue == 2) {
            appendValues<2>(out, bytes, static_cast<std::size_t>(valuesPerLine));
        } else if (bytesPerValue == 1) {
            appendValues<1>(out, bytes, static_cast<std::size_t>(valuesPerLine));
        }
    }

private:
    template <std::size_t perValue>
    void appendValues(std::string& out, std::span<const std::uint8_t> bytes,
                      std::size_t perLine) const {
        const std::size_t values = bytes.size() / perValue;
        const std::size_t lines = (values + perLine - 1) / perLine;
        // The exact length, so that only the text itself is ever initialised; kBlock of slack
        // for the block copies is cut off at the end.
        const std::size_t length = lines * (opener_.size + first_.size + lineEnd_.size) +
                                   (lines - 1) * separator_.size + (values - lines) * laterSize_ +
                                   values * 2 * perValue;
        const std::size_t start = out.size();
        out.resize(start + length + kBlock);
        char* cursor = out.data() + start;
        const std::uint8_t* value = bytes.data();
        for (std::size_t line = 0; line < lines; ++line) {
            const std::size_t count = line + 1 < lines ? perLine : values - line * perLine;
            cursor = opener_.put(cursor);
            cursor = first_.put(cursor);
            for (std::size_t byte = 0; byte < perValue; ++byte, cursor += 2)
                std::memcpy(cursor, kHexPairs[value[byte]].data(), 2);
            value += perValue;
            for (std::size_t i = 1; i < count; ++i, value += perValue) {
                std::memcpy(cursor, later_[value[0]].data(), 8);
                cursor += laterSize_ + 2;
                if constexpr (perValue == 2) {
                    std::memcpy(cursor, kHexPairs[value[1]].data(), 2);
                    cursor += 2;
                }
            }
            if (line + 1 < lines) cursor = separator_.put(cursor);
            cursor = lineEnd_.put(cursor);
        }
        out.resize(start + length);
    }

    Block opener_, first_, separator_, lineEnd_;
    std::size_t laterSize_;
    std::array<std::array<char, 8>, 256> later_;
};

}  // namespace

void appendDataLines(std::string& out, std::span<const std::uint8_t> bytes, int bytesPerValue,
                     int valuesPerLine, const DataLineForm& form) {
    DataLinePrinter(form).append(out, bytes, bytesPerValue, valuesPerLine);
}

const TextDialect& textDialectFor(OutputFormat format) {
    return format == OutputFormat::C ? kCDialect : kAsmDialect;
}

void appendPattern(std::string& out, std::string_view pattern, const TextDialect& dialect,
                   std::string_view label, std::string_view spriteName,
                   const SpriteGeometry& geometry, std::size_t byteCount) {
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (c == '\n') {
            out += dialect.lineEnd;
        } else if (c != '%' || at + 1 == pattern.size()) {
            out += c;
        } else {
            switch (pattern[++at]) {
                case 'L':
                    out += label;
                    break;
                case 'N':
                    out += spriteName;
                    break;
                case 'H':
                    out += std::to_string(geometry.height);
                    break;
                case 'G':
                    out += std::to_string(geometry.groupsPerRow);
                    break;
                case 'W':
                    out += std::to_string(geometry.width);
                    break;
                case 'S':
                    out += std::to_string(byteCount);
                    break;
                default:
                    out += pattern[at];
                    break;
            }
        }
    }
}

std::string printSpriteText(SpriteKind kind, const SpriteGeometry& geometry,
                            std::span<const std::uint8_t> bytes, const TextDialect& dialect,
                            std::string_view spriteName) {
    const std::size_t planeSize =
        static_cast<std::size_t>(geometry.groupsPerRow) * static_cast<std::size_t>(geometry.height);
    std::string text;
    // Data lines take at most two characters a digit pair plus a prefix; the rest is small.
    text.reserve(bytes.size() * 8 + static_cast<std::size_t>(geometry.height) * 4 * 40 +
                 4 * spriteName.size() + 256);
    const auto pattern = [&](std::string_view piece, std::string_view label) {
        appendPattern(text, piece, dialect, label, spriteName, geometry, bytes.size());
    };

    if (kind == SpriteKind::Genlib) {
        pattern(dialect.genlibHead, spriteName);
        DataLinePrinter(dialect.wordLines)
            .append(text, bytes.subspan(2), 2, 2 * geometry.groupsPerRow);
        pattern(dialect.genlibTail, spriteName);
        return text;
    }

    // Light sprite first: a header of two words, its plane, and (masked) its copy of the mask.
    const bool masked = kind == SpriteKind::GraphlibMasked;
    const std::size_t spriteSize = 4 + (masked ? 2 : 1) * planeSize;
    const DataLinePrinter lines(dialect.byteLines);
    std::string label(spriteName);
    for (const std::size_t sprite : {std::size_t{0}, spriteSize}) {
        const std::span<const std::uint8_t> plane = bytes.subspan(sprite + 4, planeSize);
        label.resize(spriteName.size());
        label += sprite == 0 ? "_light" : "_dark";
        if (sprite != 0) pattern(dialect.spriteSeparator, label);
        pattern(dialect.graphlibHead, label);
        lines.append(text, plane, 1, geometry.groupsPerRow);
        if (masked) {
            pattern(dialect.maskSeparator, label);
            lines.append(text, bytes.subspan(sprite + 4 + planeSize, planeSize), 1,
                         geometry.groupsPerRow);
        }
        pattern(dialect.graphlibTail, label);
    }
    return text;
}

std::string spriteText(SpriteKind kind, const PictureSurface& picture, const PaletteSlots& palette,
                       OutputFormat format, std::string_view spriteName) {
    return printSpriteText(buildSprite(kind, picture, palette), textDialectFor(format), spriteName);
}

}  // namespace grivane
