// Bytes in memory to straight pixels: the loader's checks and decoders, without any file, so
// that the same steps run wherever the bytes come from.
#pragma once

#include "conversion/color_value.h"
#include "conversion/picture_surface.h"
#include "conversion/work_meter.h"
#include "picture/layered_picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace grivane {

// The picture box's background; a pixel that is not fully opaque is shown over it.
inline constexpr ColorValue kPictureBoxBackground = 0x00FFC0C0;

// The largest picture a caller accepts, inclusive. Every bound of the loader (bytes read,
// memory, decoded data) follows it, so a sheet of 4096 x 4096 can be read where asked for
// without raising them for the windows.
struct PictureSizeLimit {
    int width = kMaxPictureWidth;
    int height = kMaxPictureHeight;
};

// The picture's pixels as the file stores them, not composed over anything: four bytes a pixel,
// red, green, blue, alpha (straight, not premultiplied), rows from the top. Deeper samples are
// rounded to 8 bits.
struct RgbaPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    std::uint8_t alphaAt(int x, int y) const { return bytes[offset(x, y) + 3]; }
    // 0x00BBGGRR, as ColorValue has it, with the alpha left out.
    ColorValue colorAt(int x, int y) const {
        const std::size_t at = offset(x, y);
        return colorFromRgb(bytes[at], bytes[at + 1], bytes[at + 2]);
    }

private:
    std::size_t offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               4;
    }
};

enum class PictureErrorKind {
    Unreadable,   // missing, a folder, a socket, no read access, read error
    NotAPicture,  // empty, truncated, corrupt, too big a file, or of a format nothing reads
    TooLarge,     // wider or higher than the size limit in force
    Refused,      // refused from its announced size by the caller's check, before decoding
};

// What a decoder made of a file's bytes: the straight pixels, or why not.
struct DecodeOutcome {
    std::optional<RgbaPixels> pixels;
    PictureErrorKind kind = PictureErrorKind::NotAPicture;
    std::string reason;
    int width = 0;  // TooLarge: the announced size
    int height = 0;
    std::optional<LayeredPicture> layered;  // a layered file's frames beyond the picture
    // Asked for without the straight pixels, the picture composed over the picture box's
    // background where the decoder could do so in place; the pixels then hold only their size.
    std::optional<PictureSurface> composed;
};

// Decodes what none of the loader's own decoders reads (TGA, TIFF, WebP, ...). The windows hand
// in Qt's image readers; grivane-convert loads them from a module only when it meets such a
// file. formatHint is the file name's extension in lower case ("tga"), or empty.
using FallbackDecoder = std::function<DecodeOutcome(
    std::span<const std::uint8_t> bytes, const std::string& formatHint, PictureSizeLimit limit)>;

// The most bytes a picture file within the limit may take; larger files are refused unread.
std::size_t pictureFileBound(PictureSizeLimit limit);

// Every check and decoder the loader runs on a file's bytes: empty, too big a file, too large
// a picture (from the header, before any pixel is decoded), the loader's own formats, then the
// fallback with formatHint. The outcome's pixels are within the limit. A layered file gives the
// frame and layers the selection asks for. Without straight, a decoder that can decode into
// the composed surface does (DecodeOutcome::composed). The meter, when there is one, counts a
// layered file's frames as they are composed and a large PNG's rows as they are decoded.
DecodeOutcome decodeBytes(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
                          const FallbackDecoder& fallback = {}, const std::string& formatHint = {},
                          const LayerSelection& layered = {}, bool straight = true,
                          WorkMeter* meter = nullptr);

// Composes straight pixels over the picture box's background, as loadPicture does.
PictureSurface composeOverBackground(const RgbaPixels& pixels);
// The same for a run of pixels, out.size() of them, four bytes each in rgba.
void composeOverBackground(std::span<const std::uint8_t> rgba, std::span<ColorValue> out);
// The same where a decoder wrote each pixel's four bytes (red, green, blue, alpha) into the
// storage of its colour: each is read before its colour is written over it.
void composeInPlace(std::span<ColorValue> pixels);

}  // namespace grivane
