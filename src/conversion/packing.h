// The four packing functions: a complete BitGroup to bytes (BIN) or hexadecimal digits (text).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bit_group.h"

namespace grivane {

// An 8-pixel group: one byte, the first pixel in the most significant bit.
std::uint8_t bin2str8(const BitGroup& group);
// An 8-pixel group: two uppercase hexadecimal digits, leading zero kept ("0E").
std::string bin2hex8(const BitGroup& group);
// A 16-pixel group: two bytes, big-endian (pixels 1 to 8 in the first byte).
std::array<std::uint8_t, 2> bin2str(const BitGroup& group);
// A 16-pixel group: four uppercase hexadecimal digits ("0F0A").
std::string bin2hex(const BitGroup& group);

}  // namespace grivane
