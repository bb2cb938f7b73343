// The ASM text for GNU as without MRI mode, printed from a sprite's BIN bytes.
#pragma once

#include "conversion/sprite_kind.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace grivane {

// The same lines as the default ASM text, with `.byte` and `.word` in 0x hexadecimal for dc.b
// and dc.w, and each label made global and put on an even address (`.even`, `.globl NAME`,
// `NAME:`), so that plain GNU as for a big-endian 68000 target assembles exactly the BIN
// bytes, with one alignment byte before the dark sprite where the light one has odd length,
// as MRI mode's dc.w would put it. Lines end in LF. docs/formats.md shows the form.
std::string gnuAsmText(SpriteKind kind, std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace grivane
