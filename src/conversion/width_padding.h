// The width status: the first step of every conversion says whether the rows will be padded.
#pragma once

#include "conversion/conversion_host.h"

#include <string_view>

namespace grivane {

// Replaces the whole status text, with the empty text when the width is a multiple of the
// group size and with widthText when the rows are padded to whole groups.
void setWidthStatus(int width, int groupSize, std::string_view widthText, ConversionHost& host);

}  // namespace grivane
