// grivane-convert's messages as they reach the terminal.
#pragma once

#include <string>
#include <string_view>

namespace grivane {

// The text with each control character (below 0x20, and DEL) written as \n, \r, \t or \xHH, so
// that no file name or sprite name in a message can start a line of its own or send a sequence
// to the terminal. Every other byte stays as it is.
std::string escapedForMessage(std::string_view text);

}  // namespace grivane
