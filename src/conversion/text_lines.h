// Small pieces of reading Grivane's texts back: their lines and their plain numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace grivane {

// The next line of text, counted from 1, without its LF or CR LF; false at the end.
inline bool nextLine(std::string_view& text, std::string_view& line, std::size_t& number) {
    if (text.empty()) return false;
    const std::size_t newline = text.find('\n');
    line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return true;
}

// Plain decimal digits, no sign, at most limit; nothing otherwise.
inline std::optional<int> plainDecimal(std::string_view text, int limit) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

}  // namespace grivane
