// BitGroup: one plane's bits for 8 or 16 consecutive pixels of a row, leftmost pixel first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace grivane {

// The text model of a group is a string of '0' and '1' characters; the walk carries the same
// bits as an integer (the leftmost pixel ends up in the most significant bit) so that no
// string is built per pixel.
class BitGroup {
public:
    BitGroup() = default;
    explicit BitGroup(std::string_view text);  // characters other than '1' count as 0
    // size pixels whose bits are the low size bits of bits, the first pixel highest.
    BitGroup(std::uint16_t bits, int size) : bits_(bits), size_(size) {}

    void append(bool bit) {
        bits_ = static_cast<std::uint16_t>(bits_ << 1 | (bit ? 1u : 0u));
        ++size_;
    }
    void clear() { bits_ = 0, size_ = 0; }

    int size() const { return size_; }
    std::uint16_t value() const { return bits_; }
    std::string text() const;

    bool operator==(const BitGroup&) const = default;

private:
    std::uint16_t bits_ = 0;
    int size_ = 0;
};

}  // namespace grivane
