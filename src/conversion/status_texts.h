// Every status line text, in one place: the windows and grivane-convert -v take them from here.
#pragma once

#include "conversion/autodetect.h"
#include "conversion/file_error.h"
#include "conversion/sprite_kind.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace grivane {

// After Open: the picture's size, or why it cannot be used.
std::string imageSizeText(int width, int height);  // " Image WxH (pixels)."
inline constexpr std::string_view kInvalidPictureText = " Invalid picture";  // too large
std::string loadFailureText(std::string_view path,
                            std::string_view reason);  // " Could not load PATH: REASON."

// A command that needs a picture when the picture box is empty.
inline constexpr std::string_view kNoPictureText = " No picture in picture box";

// The end of a conversion, and of picking.
inline constexpr std::string_view kDoneText = " Done!";

// Picking: " Choose color for White" and its siblings. The status text is the picking state;
// nothing else records it, so a text starting with kPickingPrefix means picking is on.
std::string pickingText(std::string_view slotName);
inline constexpr std::string_view kPickingPrefix = " Choo";

// Autodetection: " Colors detected!" with exactly four colours; otherwise words saying how many
// colours the picture has and that the palette needs checking.
std::string autodetectStatusText(const AutodetectResult& result);

// Autodetect on a picture of more than four colours: " N colors found: only four are used,
// check the palette before Create!"
std::string tooManyColorsText(int colors);

// Every status text begins with a blank, except the masked Graphlib text form's creating text.
// The width texts' trailing blank (or its absence in the Genlib BIN form) is deliberate: the
// creating text is appended straight after it.
std::string_view widthText(SpriteKind kind, OutputFormat format);

// " Creating Genlib sprite, Format: BIN in file PATH... ", " Creating Graphlib sprite, Format:
// ASM...", "Creating Graphlib masked sprite, Format: C..." and their siblings.
std::string creatingText(SpriteKind kind, OutputFormat format, std::string_view path = {});

// A sheet's conversion: " Sheet of N frames of WxH (pixels), K converted." ("1 frame").
std::string sheetStatusText(int frames, int frameWidth, int frameHeight, std::size_t converted);

// " Could not write PATH: REASON. Nothing was changed.", or for a file in place whose folder
// could not be flushed " PATH: REASON."
std::string writeFailureText(const FileError& error);

}  // namespace grivane
