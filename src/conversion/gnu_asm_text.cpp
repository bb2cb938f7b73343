// The GNU as dialect of the ASM text: the BIN bytes walked once more, as directives.
#include "conversion/gnu_asm_text.h"

namespace grivane {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

void appendLabel(std::string& out, std::string_view name, std::string_view suffix) {
    // Without MRI mode, .word does not align by itself; a word read at an odd address faults.
    out += "\t.even\n\t.globl\t", out += name, out += suffix, out += '\n';
    out += name, out += suffix, out += ":\n";
}

void appendCounts(std::string& out, std::string_view directive, int height, int perRow) {
    out += '\t', out += directive, out += '\t';
    out += std::to_string(height), out += ',', out += std::to_string(perRow), out += '\n';
}

// One data line per row of width bytes, each value of valueBytes big-endian bytes.
void appendRows(std::string& out, std::string_view directive, std::span<const std::uint8_t> data,
                std::size_t width, std::size_t valueBytes) {
    for (std::size_t row = 0; row < data.size() / width; ++row) {
        out += '\t', out += directive, out += '\t';
        for (std::size_t at = row * width; at < (row + 1) * width; at += valueBytes) {
            if (at != row * width) out += ',';
            out += "0x";
            for (std::size_t k = 0; k < valueBytes; ++k) {
                out += kDigits[data[at + k] >> 4];
                out += kDigits[data[at + k] & 0x0F];
            }
        }
        out += '\n';
    }
}

}  // namespace

std::string gnuAsmText(SpriteKind kind, std::span<const std::uint8_t> bytes,
                       std::string_view name) {
    std::string out;
    out.reserve(bytes.size() * 6 + 256);
    if (kind == SpriteKind::Genlib) {
        // H and Ww as bytes, then per row Ww pairs of dark and light words.
        if (bytes.size() < 2) return out;
        const int height = bytes[0];
        const int words = bytes[1];
        appendLabel(out, name, "");
        appendCounts(out, ".byte", height, words);
        if (height > 0 && words > 0) {
            appendRows(out, ".word", bytes.subspan(2), 4 * static_cast<std::size_t>(words), 2);
        }
        return out;
    }
    // Two sprites of one size, light first: the words H and Wb, the plane, and for the masked
    // kind the mask after it.
    const std::size_t spriteSize = bytes.size() / 2;
    if (spriteSize < 4) return out;
    const int height = bytes[1];
    const int perRow = bytes[3];
    const std::size_t planeSize = static_cast<std::size_t>(height) * perRow;
    const bool masked = kind == SpriteKind::GraphlibMasked;
    for (const bool dark : {false, true}) {
        const std::span<const std::uint8_t> sprite =
            bytes.subspan(dark ? spriteSize : 0, spriteSize);
        if (dark) out += '\n';
        appendLabel(out, name, dark ? "_dark" : "_light");
        appendCounts(out, ".word", height, perRow);
        if (planeSize == 0) continue;
        appendRows(out, ".byte", sprite.subspan(4, planeSize), static_cast<std::size_t>(perRow), 1);
        if (masked) {
            out += '\n';
            appendRows(out, ".byte", sprite.subspan(4 + planeSize, planeSize),
                       static_cast<std::size_t>(perRow), 1);
        }
    }
    return out;
}

}  // namespace grivane
