// Messages with their control characters made visible.
#include "cli/message_text.h"

#include <cstdint>

namespace grivane {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// What a lead byte starts: the sequence's length (0: none) and the range of its second byte,
// which rules out overlong forms, surrogates and anything past U+10FFFF.
struct Utf8Lead {
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

Utf8Lead utf8Lead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2};
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, lead == 0xE0 ? std::uint8_t{0xA0} : std::uint8_t{0x80},
                lead == 0xED ? std::uint8_t{0x9F} : std::uint8_t{0xBF}};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, lead == 0xF0 ? std::uint8_t{0x90} : std::uint8_t{0x80},
                lead == 0xF4 ? std::uint8_t{0x8F} : std::uint8_t{0xBF}};
    }
    return {};
}

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const Utf8Lead lead = utf8Lead(byteAt(0));
    if (lead.length == 0 || text.size() - at < lead.length) return 0;
    if (byteAt(1) < lead.low || byteAt(1) > lead.high) return 0;
    for (std::size_t i = 2; i < lead.length; ++i) {
        if (!isContinuation(byteAt(i))) return 0;
    }
    return lead.length;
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
