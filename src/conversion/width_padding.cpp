// The width test, the first step of every conversion.
#include "conversion/width_padding.h"

#include "conversion/plane_set.h"

namespace grivane {

int widthTest(int width, int groupSize, std::string_view widthText, ConversionHost& host) {
    const int padded = paddedWidth(width, groupSize);
    host.setStatus(padded == width ? std::string_view{} : widthText);
    return padded;
}

}  // namespace grivane
