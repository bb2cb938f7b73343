// grivane-convert's messages as they reach the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace grivane {

// One character of a text of bytes: a well-formed UTF-8 sequence, or a single byte.
struct TextPiece {
    std::size_t length = 1;
    // Below 0x20, DEL, U+0080 to U+009F (C2 80 to C2 9F), or a byte 0x80 to 0x9F outside any
    // UTF-8 sequence, which a terminal reading 8-bit codes takes as the same C1 controls.
    bool control = false;
};

// The character starting at `at`, which is less than the text's size.
TextPiece pieceAt(std::string_view text, std::size_t at);

// The text with each control character written as \n, \r, \t or \xHH (every byte of it), so
// that no file name or sprite name in a message can start a line of its own or send a sequence
// to the terminal. Every other byte stays as it is.
std::string escapedForMessage(std::string_view text);

}  // namespace grivane
