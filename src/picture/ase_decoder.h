// Layered, animated pixel-art files (.aseprite, .ase), decoded by the program itself: layers,
// groups, cels raw, compressed and linked, palettes, tags; frames composed in normal mode.
#pragma once

#include "picture/layered_picture.h"
#include "picture/picture_bytes.h"

#include <cstdint>
#include <span>

namespace grivane {

// The most frames a file may have, and the largest canvas, whatever the size limit.
inline constexpr int kMaxLayeredFrames = 4096;
inline constexpr int kMaxLayeredCanvas = 4096;

// The picture is the selected frame (the first unless selection.frame says), composed from the
// visible layers (or the layers selection names) bottom to top; layered holds the frame count,
// durations, tags and, when selection.everyFrame, every frame. The canvas is checked against
// the limit and every count and size against the file's length before anything is allocated.
// A blend mode other than normal, a tilemap layer or a damaged chunk is refused with a reason
// naming the layer, or the frame and chunk.
//
// Composition is source-over with straight alpha. A pixel of alpha a in a cel of opacity c on
// a layer of opacity l has alpha s = round(a * c * l / 255^2); over a pixel (D, d) it gives
// alpha round(s + d * (255 - s) / 255) and each colour
// round((S * s * 255 + D * d * (255 - s)) / (s * 255 + d * (255 - s))), halves rounded up.
//
// With every frame asked for, the meter counts the frames as they are composed ("frames read").
DecodeOutcome decodeAse(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
                        const LayerSelection& selection = {}, WorkMeter* meter = nullptr);

}  // namespace grivane
