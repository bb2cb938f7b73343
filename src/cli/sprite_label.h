// Sprite names as labels: what ASM and C accept, and a picture's file name made into one.
#pragma once

#include <string>
#include <string_view>

namespace grivane {

// A C identifier in ASCII: a letter or '_' first, then letters, digits and '_'. Such a name is
// also a label every assembler the text forms are for accepts.
bool isLabel(std::string_view name);

// The label -d gives a picture: every character outside A-Z a-z 0-9 _ becomes '_' (each byte
// of a character that is not ASCII), and a leading digit gets a '_' in front ("hero-walk" ->
// "hero_walk", "1up" -> "_1up"). A file named only by its extension (".png") gives "_".
std::string labelFromFileName(std::string_view baseName);

// Whether the name holds a control character (C0, DEL or C1, as escapedForMessage finds
// them), which would break the text's lines or reach a terminal as a sequence.
bool hasControlCharacter(std::string_view name);

}  // namespace grivane
