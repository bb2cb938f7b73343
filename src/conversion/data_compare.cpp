// The first difference between two outputs, as a byte or a line.
#include "conversion/data_compare.h"

#include <algorithm>

namespace grivane {

// Finds the first differing byte of two outputs and reports it as a byte offset or, for text, as a
// line.
std::optional<DataPosition> firstDifference(std::span<const std::uint8_t> data,
                                            std::span<const std::uint8_t> expected,
                                            OutputFormat format) {
    const auto [at, unused] =
        std::mismatch(data.begin(), data.end(), expected.begin(), expected.end());
    const auto offset = static_cast<std::size_t>(at - data.begin());
    // Reaching the end of data is not enough: if expected goes on, the difference lies at
    // data.size().
    if (offset == data.size() && data.size() == expected.size()) return std::nullopt;
    if (format == OutputFormat::Bin) return DataPosition{DataPosition::Unit::Byte, offset};
    const auto lineEnds = static_cast<std::size_t>(std::count(data.begin(), at, '\n'));
    return DataPosition{DataPosition::Unit::Line, lineEnds + 1};
}

}  // namespace grivane
