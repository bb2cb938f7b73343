// The status line texts the conversion writes, and the words for a failed sprite file.
#pragma once

#include "conversion/file_output.h"
#include "conversion/sprite_kind.h"

#include <string>
#include <string_view>

namespace grivane {

// Every status text begins with a blank, except the masked Graphlib text form's creating text.
// The width texts' trailing blank (or its absence in the Genlib BIN form) is deliberate: the
// creating text is appended straight after it.
std::string_view widthText(SpriteKind kind, OutputFormat format);

// " Creating Genlib sprite, Format: BIN in file PATH... ", " Creating Graphlib sprite, Format:
// ASM...", "Creating Graphlib masked sprite, Format: C..." and their siblings.
std::string creatingText(SpriteKind kind, OutputFormat format, std::string_view path = {});

// " Could not write PATH: REASON. Nothing was changed."
std::string writeFailureText(const FileError& error);

}  // namespace grivane
