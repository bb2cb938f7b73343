// The loader's steps on bytes in memory, and the picture box's composition of them.
#include "picture/picture_bytes.h"

#include "picture/picture_decoders.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grivane {

namespace {

// Rounded a * c + (1 - a) * background per channel, alpha in 0..255.
int compose(int channel, int background, int alpha) {
    return (channel * alpha + background * (255 - alpha) + 127) / 255;
}

// One pixel of four bytes (red, green, blue, alpha) as the picture box shows it.
ColorValue composedPixel(const std::uint8_t* in) {
    const int alpha = in[3];
    if (alpha == 255) return colorFromRgb(in[0], in[1], in[2]);
    return colorFromRgb(compose(in[0], redOf(kPictureBoxBackground), alpha),
                        compose(in[1], greenOf(kPictureBoxBackground), alpha),
                        compose(in[2], blueOf(kPictureBoxBackground), alpha));
}

// Four pixels at once when all four are opaque, with SSE2, which every x86-64 processor has:
// an opaque pixel's ColorValue is its red, green and blue bytes as they lie in memory, read as
// one little-endian word with the alpha byte cleared. False, writing nothing, otherwise.
#if defined(__SSE2__)
bool copyFourOpaque(const std::uint8_t* in, ColorValue* out) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const int opaqueBytes = _mm_movemask_epi8(_mm_cmpeq_epi8(four, _mm_set1_epi8(-1)));
    if ((opaqueBytes & 0x8888) != 0x8888) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_and_si128(four, _mm_set1_epi32(0x00FFFFFF)));
    return true;
}
#else
bool copyFourOpaque(const std::uint8_t*, ColorValue*) { return false; }
#endif

// count pixels from in to out. In may be out's own storage: each step reads its pixels before
// it writes their colours.
void composeRun(const std::uint8_t* in, ColorValue* out, std::size_t count) {
    std::size_t at = 0;
    for (; at + 4 <= count; at += 4) {
        if (copyFourOpaque(in + 4 * at, out + at)) continue;
        for (std::size_t i = at; i < at + 4; ++i) out[i] = composedPixel(in + 4 * i);
    }
    for (; at < count; ++at) out[at] = composedPixel(in + 4 * at);
}

}  // namespace

DecodeOutcome decodeBytes(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
                          const FallbackDecoder& fallback, const std::string& formatHint,
                          const LayerSelection& layered, bool straight, WorkMeter* meter) {
    if (bytes.empty()) return failedOutcome("the file is empty");
    if (bytes.size() > pictureFileBound(limit)) {
        if (const auto size = announcedSize(bytes); size && !fitsLimit(*size, limit))
            return tooLargeOutcome(*size, limit);
        return failedOutcome(tooBigAFileReason(limit));
    }
    std::optional<DecodeOutcome> own =
        decodeOwnFormat(pictureFormatOf(bytes), bytes, limit, layered, straight, meter);
    DecodeOutcome outcome;
    if (own) {
        outcome = std::move(*own);
    } else if (fallback) {
        outcome = fallback(bytes, formatHint, limit);
    } else {
        outcome.reason = "not a picture of a format this program reads";
    }
    if (outcome.pixels && !fitsLimit({outcome.pixels->width, outcome.pixels->height}, limit))
        return tooLargeOutcome({outcome.pixels->width, outcome.pixels->height}, limit);
    return outcome;
}

PictureSurface composeOverBackground(const RgbaPixels& pixels) {
    PictureSurface surface(pixels.width, pixels.height);
    // Both hold their rows one after the other, so the picture is one run of pixels.
    composeOverBackground(pixels.bytes, surface.pixelsToFill());
    return surface;
}

void composeOverBackground(std::span<const std::uint8_t> rgba, std::span<ColorValue> out) {
    composeRun(rgba.data(), out.data(), out.size());
}

void composeInPlace(std::span<ColorValue> pixels) {
    composeRun(reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.data(), pixels.size());
}

}  // namespace grivane
