// Comparing sprite data with what a conversion gives, for a check in CI.
#pragma once

#include "conversion/data_position.h"
#include "conversion/sprite_kind.h"

#include <cstdint>
#include <optional>
#include <span>

namespace grivane {

// Where data first differs from expected: the byte counted from 0 for BIN, the line counted
// from 1 for text (lines end at LF). When one is a beginning of the other, the first byte or
// line only the longer one has. Nothing when they are the same bytes.
std::optional<DataPosition> firstDifference(std::span<const std::uint8_t> data,
                                            std::span<const std::uint8_t> expected,
                                            OutputFormat format);

}  // namespace grivane
