// Messages with their control characters made visible.
#include "cli/message_text.h"

namespace grivane {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0: no overlong form, no
// surrogate, nothing past U+10FFFF.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byteAt(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length || byteAt(1) < low || byteAt(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byteAt(i))) return 0;
    }
    return length;
}

}  // namespace

TextPiece pieceAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return {1, byte < 0x20 || byte == 0x7F};
    if (const std::size_t length = utf8Length(text, at)) {
        // U+0080 to U+009F are C2 80 to C2 9F.
        return {length, byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F};
    }
    // A byte that is no part of UTF-8: 0x80 to 0x9F are the C1 codes of the 8-bit terminals.
    return {1, byte <= 0x9F};
}

std::string escapedForMessage(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const TextPiece piece = pieceAt(text, at);
        if (!piece.control) {
            escaped += text.substr(at, piece.length);
            at += piece.length;
            continue;
        }
        for (const char c : text.substr(at, piece.length)) {
            if (c == '\n') {
                escaped += "\\n";
            } else if (c == '\r') {
                escaped += "\\r";
            } else if (c == '\t') {
                escaped += "\\t";
            } else {
                constexpr char kHex[] = "0123456789ABCDEF";
                const auto byte = static_cast<unsigned char>(c);
                escaped += "\\x";
                escaped += kHex[byte >> 4];
                escaped += kHex[byte & 0xF];
            }
        }
        at += piece.length;
    }
    return escaped;
}

}  // namespace grivane
