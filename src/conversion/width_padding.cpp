// The width status, the first step of every conversion.
#include "conversion/width_padding.h"

#include "conversion/plane_set.h"

namespace grivane {

void setWidthStatus(int width, int groupSize, std::string_view widthText, ConversionHost& host) {
    host.setStatus(paddedWidth(width, groupSize) == width ? std::string_view{} : widthText);
}

}  // namespace grivane
