// The transparency key of a masked sprite: which pixels are holes, which are strays, and an
// autodetection that never makes a key colour an opaque slot.
#pragma once

#include "conversion/autodetect.h"
#include "conversion/color_value.h"
#include "conversion/palette_coverage.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace grivane {

// As everywhere a picture comes with its alpha: stored holds the colours as the file stores them,
// alpha one value 0..255 a pixel row by row (pixels beyond it are opaque). Pixels of alpha below
// kNearestOpaqueAlpha (128) are transparent.

// The alpha with every pixel whose stored colour is the key set to 0: from then on the key is
// transparent exactly as a pixel of no alpha is, for the exact and the nearest matching alike.
std::vector<std::uint8_t> alphaWithKey(const PictureSurface& stored,
                                       std::span<const std::uint8_t> alpha, ColorValue key);

// The exact matching of a masked sprite under a key.
struct KeyedPicture {
    // The picture the planes are walked from: every transparent pixel colorInNoSlot(palette),
    // so mask 0; every other pixel as shown.
    PictureSurface picture;
    // The report of the other pixels alone: its unmatched pixels are the strays, which match no
    // slot although they are not transparent.
    PaletteCoverage coverage;
    int transparentPixels = 0;
};
KeyedPicture applyKey(const PictureSurface& shown, std::span<const std::uint8_t> keyedAlpha,
                      const PaletteSlots& palette);

// The colour a masked picture most likely means as transparent: the most frequent colour of its
// border (the top and bottom rows, the left and right columns) among the pixels of alpha 128 or
// more; of equal counts the larger ColorValue. Nothing when the whole border is transparent.
std::optional<ColorValue> likelyKey(const PictureSurface& stored,
                                    std::span<const std::uint8_t> alpha);

// What -a gives the slots, or why it gives nothing.
struct KeyedAutodetect {
    AutodetectResult detected;  // what the status line reports, refused or not
    enum class Refusal { None, TooFewColors, TooManyColors };
    Refusal refusal = Refusal::None;
    int colors = 0;  // the colours found: fewer than four, or more
    // Too many colours for a masked sprite without a key: the likely key, which the words
    // name for --key.
    std::optional<ColorValue> likelyKey;
};

// Autodetection as grivane-convert runs it. The plain kinds keep the windows' scan of the
// picture as shown (or, nearest, the four most frequent colours of alpha 128 or more). The
// masked kind never takes a transparent pixel (alpha, after alphaWithKey, below 128) as a slot
// colour; without a key a picture of five or more colours is refused with its likely key
// named, also with nearest, unless its border is all transparent (a sprite on alpha, whose
// extra colours nearest matching is there to fold in). keyedAlpha is the alpha, after
// alphaWithKey when a key is given.
KeyedAutodetect autodetectForKind(const PictureSurface& shown, const PictureSurface& stored,
                                  std::span<const std::uint8_t> keyedAlpha, SpriteKind kind,
                                  bool nearest, bool keyGiven);

// The key as the preview window takes it for a masked sprite: of the colours in no slot, the
// one of the most pixels (of equal counts the larger ColorValue); nothing when every pixel is
// in a slot.
std::optional<ColorValue> mostFrequentUnmatched(const PictureSurface& picture,
                                                const PaletteSlots& palette);

}  // namespace grivane
