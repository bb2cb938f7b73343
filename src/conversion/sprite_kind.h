// SpriteKind and OutputFormat: what the user asks a conversion to produce.
#pragma once

namespace grivane {

enum class SpriteKind { Genlib, Graphlib, GraphlibMasked };

// BIN writes a sprite file; ASM and C build source text for the output window.
enum class OutputFormat { Bin, Asm, C };

}  // namespace grivane
