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

// laterPrefix and the two digits of every byte value: one 8-byte copy per value.
struct PrefixedTable {
    explicit PrefixedTable(std::string_view prefix)
        : size(2 + (prefix.size() < 6 ? prefix.size() : 6)) {
        for (std::size_t value = 0; value < 256; ++value) {
            std::array<char, 8>& entry = entries[value];
            std::memcpy(entry.data(), prefix.data(), size - 2);
            std::memcpy(entry.data() + size - 2, kHexPairs[value].data(), 2);
        }
    }
    std::array<std::array<char, 8>, 256> entries{};
    std::size_t size;
};

std::size_t decimalLength(long value) { return std::to_string(value).size(); }

}  // namespace

void appendDataLines(std::string& out, std::span<const std::uint8_t> bytes, int bytesPerValue,
                     int valuesPerLine, const DataLineForm& form) {
    if (valuesPerLine <= 0 || bytesPerValue <= 0 || bytes.empty()) return;
    const std::size_t perValue = static_cast<std::size_t>(bytesPerValue);
    const std::size_t values = bytes.size() / perValue;
    const std::size_t perLine = static_cast<std::size_t>(valuesPerLine);
    const std::size_t lines = (values + perLine - 1) / perLine;
    const Block opener(form.opener), first(form.firstPrefix), separator(form.rowSeparator),
        lineEnd(form.lineEnd);
    const PrefixedTable later(form.laterPrefix);
    const std::size_t longest = 2 * perValue + 6;
    const std::size_t bound =
        lines * (opener.size + separator.size + lineEnd.size) + values * longest + kBlock;

    const std::size_t start = out.size();
    out.resize(start + bound);
    char* cursor = out.data() + start;
    const std::uint8_t* value = bytes.data();
    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t count = line + 1 < lines ? perLine : values - line * perLine;
        cursor = opener.put(cursor);
        cursor = first.put(cursor);
        std::memcpy(cursor, kHexPairs[value[0]].data(), 2);
        cursor += 2;
        if (perValue == 2) {
            std::memcpy(cursor, kHexPairs[value[1]].data(), 2);
            cursor += 2;
        }
        value += perValue;
        for (std::size_t i = 1; i < count; ++i) {
            std::memcpy(cursor, later.entries[value[0]].data(), 8);
            cursor += later.size;
            if (perValue == 2) {
                std::memcpy(cursor, kHexPairs[value[1]].data(), 2);
                cursor += 2;
            }
            value += perValue;
        }
        if (line + 1 < lines) cursor = separator.put(cursor);
        cursor = lineEnd.put(cursor);
    }
    out.resize(static_cast<std::size_t>(cursor - out.data()));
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
                 4 * spriteName.size() + 256 + decimalLength(geometry.height));
    const auto pattern = [&](std::string_view piece, std::string_view label) {
        appendPattern(text, piece, dialect, label, spriteName, geometry, bytes.size());
    };

    if (kind == SpriteKind::Genlib) {
        pattern(dialect.genlibHead, spriteName);
        appendDataLines(text, bytes.subspan(2), 2, 2 * geometry.groupsPerRow, dialect.wordLines);
        pattern(dialect.genlibTail, spriteName);
        return text;
    }

    // Light sprite first: a header of two words, its plane, and (masked) its copy of the mask.
    const bool masked = kind == SpriteKind::GraphlibMasked;
    const std::size_t spriteSize = 4 + (masked ? 2 : 1) * planeSize;
    std::string label(spriteName);
    for (const std::size_t sprite : {std::size_t{0}, spriteSize}) {
        const std::span<const std::uint8_t> plane = bytes.subspan(sprite + 4, planeSize);
        label.resize(spriteName.size());
        label += sprite == 0 ? "_light" : "_dark";
        if (sprite != 0) pattern(dialect.spriteSeparator, label);
        pattern(dialect.graphlibHead, label);
        appendDataLines(text, plane, 1, geometry.groupsPerRow, dialect.byteLines);
        if (masked) {
            pattern(dialect.maskSeparator, label);
            appendDataLines(text, bytes.subspan(sprite + 4 + planeSize, planeSize), 1,
                            geometry.groupsPerRow, dialect.byteLines);
        }
        pattern(dialect.graphlibTail, label);
    }
    return text;
}

}  // namespace grivane
