// The width test: pads the width to whole groups and announces a padding in the status line.
#pragma once

#include "conversion/conversion_host.h"

#include <string_view>

namespace grivane {

// Replaces the whole status text, with the empty text when the width is a multiple of the
// group size and with widthText otherwise, and returns the padded width.
int widthTest(int width, int groupSize, std::string_view widthText, ConversionHost& host);

}  // namespace grivane
