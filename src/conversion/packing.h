// The four packing functions: a complete BitGroup to bytes (BIN) or hexadecimal digits (text).
#pragma once

#include "conversion/bit_group.h"

#include <array>
#include <cstdint>
#include <string>

namespace grivane {

// The packing rules one group at a time, offered to callers that hold a single group. The
// layouts pack whole rows by the same rules in the plane kernels; the tests hold both to the
// same cases. The group carries its bits with the first pixel highest, so packing is a matter
// of splitting that value into bytes or nibbles.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// An 8-pixel group: one byte, the first pixel in the most significant bit.
inline std::uint8_t bin2str8(const BitGroup& group) {
    return static_cast<std::uint8_t>(group.value() & 0xFFu);
}

// An 8-pixel group: two uppercase hexadecimal digits, leading zero kept ("0E").
inline std::string bin2hex8(const BitGroup& group) {
    const unsigned value = group.value();
    return {kHexDigits[value >> 4 & 0xFu], kHexDigits[value & 0xFu]};
}

// A 16-pixel group: two bytes, big-endian (pixels 1 to 8 in the first byte).
inline std::array<std::uint8_t, 2> bin2str(const BitGroup& group) {
    const unsigned value = group.value();
    return {static_cast<std::uint8_t>(value >> 8 & 0xFFu),
            static_cast<std::uint8_t>(value & 0xFFu)};
}

// A 16-pixel group: four uppercase hexadecimal digits ("0F0A").
inline std::string bin2hex(const BitGroup& group) {
    const unsigned value = group.value();
    return {kHexDigits[value >> 12 & 0xFu], kHexDigits[value >> 8 & 0xFu],
            kHexDigits[value >> 4 & 0xFu], kHexDigits[value & 0xFu]};
}

}  // namespace grivane
