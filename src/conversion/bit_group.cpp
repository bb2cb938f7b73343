// BitGroup: the text form of a group, for tests, previews and the packing functions' callers.
#include "conversion/bit_group.h"

namespace grivane {

BitGroup::BitGroup(std::string_view text) {
    for (const char c : text) append(c == '1');
}

std::string BitGroup::text() const {
    std::string result(static_cast<std::size_t>(size_), '0');
    for (int i = 0; i < size_; ++i) {
        if (bits_ >> (size_ - 1 - i) & 1u) result[static_cast<std::size_t>(i)] = '1';
    }
    return result;
}

}  // namespace grivane
