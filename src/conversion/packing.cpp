// The four packing functions; the group already holds its bits with the first pixel highest.
#include "packing.h"

namespace grivane {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::uint8_t bin2str8(const BitGroup& group) {
    return static_cast<std::uint8_t>(group.value() & 0xFFu);
}

std::string bin2hex8(const BitGroup& group) {
    const unsigned value = group.value();
    return {kHexDigits[value >> 4 & 0xFu], kHexDigits[value & 0xFu]};
}

std::array<std::uint8_t, 2> bin2str(const BitGroup& group) {
    const unsigned value = group.value();
    return {static_cast<std::uint8_t>(value >> 8 & 0xFFu), static_cast<std::uint8_t>(value & 0xFFu)};
}

std::string bin2hex(const BitGroup& group) {
    const unsigned value = group.value();
    return {kHexDigits[value >> 12 & 0xFu], kHexDigits[value >> 8 & 0xFu],
            kHexDigits[value >> 4 & 0xFu], kHexDigits[value & 0xFu]};
}

}  // namespace grivane
