// The PNG writer: pictures of few colours written indexed at the smallest depth, every pixel
// read back as written, by the loader and by ImageMagick.
#include "picture/png_writer.h"

#include "picture/png_decoder.h"
#include "support/apng_frames.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

// Checks the PNG encoders by round trip. A table row describes a picture, from which a fixed
// pseudo-random ARGB pixel list is made and encoded. The header bytes are compared with the row,
// and the decoded bytes with an RGBA list worked out from the same pixels. ImageMagick reads the
// file as a second, independent decoder, so a mistake shared by the encoder and the loader still
// shows. Animations are taken apart frame by frame, and their first frame also goes through both
// still-picture readers.
struct WriterCase {
    const char* name;
    int width;
    int height;
    // Must be at least 1 and no more than width * height, or some values would never appear in the
    // picture.
    int colors;  // distinct pixel values
    bool withAlpha;
    bool transparent;  // one of the colours has alpha 0 (with a colour of its own)
    int depth;         // the IHDR's bit depth
    int colorType;     // 3 indexed, 2 RGB, 6 RGBA
};

// Pixels drawn from `colors` values, the first transparent when asked, in a fixed order.
std::vector<std::uint32_t> picture(const WriterCase& c) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < c.colors; ++i) {
        // The OR keeps alpha at 255 even when the sum passes 24 bits: for i = 16 it is 0x101F3A0,
        // which becomes 0xFF01F3A0, still distinct from the sixteen before it.
        values.push_back(0xFF000000u | static_cast<std::uint32_t>(i * 0x0F1D37 + 0x102030));
    }
    if (c.transparent) values[0] = 0x00123456u;
    // The generator's raw output is used with a plain modulo, since the standard fixes mt19937's
    // sequence but not that of its distributions.
    std::mt19937 random(static_cast<unsigned>(c.width * 131 + c.colors));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height);
    // Every value at least once, the rest at random.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = i < values.size() ? values[i] : values[random() % values.size()];
    }
    return pixels;
}

// Reorders each 0xAARRGGBB value into the bytes R, G, B, A. Without alpha the last byte is 255
// whatever the pixel holds; with it, a transparent pixel keeps its colour, so 0x00123456 gives
// 0x12, 0x34, 0x56, 0.
std::vector<std::uint8_t> expectedRgba(const WriterCase& c, const std::vector<std::uint32_t>& px) {
    std::vector<std::uint8_t> rgba;
    for (const std::uint32_t p : px) {
        rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        rgba.push_back(static_cast<std::uint8_t>(p));
        rgba.push_back(c.withAlpha ? static_cast<std::uint8_t>(p >> 24) : 0xFF);
    }
    return rgba;
}

// Returns an empty list when the pipe can't be opened or convert prints nothing, so a missing
// ImageMagick fails the comparison instead of passing it. The file name is fixed, and each call
// overwrites the last.
std::vector<std::uint8_t> magickRgba(const std::vector<std::uint8_t>& png) {
    const std::string path = testing::TempDir() + "png_writer_test.png";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before convert opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::vector<std::uint8_t> rgba;
    // Depth 8 makes the output four bytes a pixel even for a 1-bit indexed file.
    FILE* pipe = popen(("convert '" + path + "' -depth 8 rgba:- 2>/dev/null").c_str(), "r");
    if (!pipe) return rgba;
    std::uint8_t buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        rgba.insert(rgba.end(), buffer, buffer + got);
    }
    pclose(pipe);
    return rgba;
}

TEST(PngWriterTest, FewColorsAreIndexedAndReadBackExactly) {
    // The depth follows the number of palette entries: up to 2 take one bit, up to 4 two, up to 16
    // four. The last row has 16 colours plus the unused transparent entry, 17 in all, so it no
    // longer fits a palette.
    const WriterCase cases[] = {
        {"two colours, opaque", 13, 5, 2, false, false, 1, 3},
        {"one colour", 8, 1, 1, false, false, 1, 3},
        {"four colours, opaque", 17, 3, 4, false, false, 2, 3},
        {"four with alpha, one transparent", 9, 4, 4, true, true, 2, 3},
        // An opaque picture written with alpha keeps an alpha channel: an unused transparent
        // entry makes five, so four bits.
        {"four with alpha, none transparent", 9, 4, 4, true, false, 4, 3},
        {"five colours, the reversed masked kind", 31, 7, 5, true, true, 4, 3},
        {"sixteen colours", 40, 6, 16, false, false, 4, 3},
        {"seventeen colours stay RGB", 40, 6, 17, false, false, 8, 2},
        {"seventeen with alpha stay RGBA", 40, 6, 17, true, true, 8, 6},
        {"sixteen with alpha, none transparent, stay RGBA", 40, 6, 16, true, false, 8, 6},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> pixels = picture(c);
        const auto png = encodeArgbPng(c.width, c.height, pixels, c.width, c.withAlpha);
        ASSERT_TRUE(png.has_value());
        // The signature takes 8 bytes, the IHDR's length and type 8, width and height 8, which
        // puts the depth at byte 24 and the colour type at 25.
        ASSERT_GT(png->size(), 26u);
        EXPECT_EQ((*png)[24], c.depth);
        EXPECT_EQ((*png)[25], c.colorType);

        const std::vector<std::uint8_t> expected = expectedRgba(c, pixels);
        const DecodeOutcome decoded = decodePng(*png, PictureSizeLimit{});
        ASSERT_TRUE(decoded.pixels.has_value()) << decoded.reason;
        EXPECT_EQ(decoded.pixels->width, c.width);
        EXPECT_EQ(decoded.pixels->height, c.height);
        EXPECT_EQ(decoded.pixels->bytes, expected);
        EXPECT_EQ(magickRgba(*png), expected);
    }
}

// Rows pixelsPerRow apart: only each row's first width pixels are written.
TEST(PngWriterTest, RowsAreReadThroughTheirStride) {
    const std::vector<std::uint32_t> pixels = {0xFF000000, 0xFFFFFFFF, 0xFF00FF00,
                                               0xFFFFFFFF, 0xFF000000, 0xFF0000FF};
    // Width 2 with a stride of 3 takes indices 0, 1 and 3, 4; the green at 2 and the blue at 5
    // must not appear.
    const auto png = encodeArgbPng(2, 2, pixels, 3, false);
    ASSERT_TRUE(png.has_value());
    const DecodeOutcome decoded = decodePng(*png, PictureSizeLimit{});
    ASSERT_TRUE(decoded.pixels.has_value());
    const std::vector<std::uint8_t> expected = {0,   0,   0,   255, 255, 255, 255, 255,
                                                255, 255, 255, 255, 0,   0,   0,   255};
    EXPECT_EQ(decoded.pixels->bytes, expected);
}

// Frames of their own pixels and durations, with and without alpha: each decodes to exactly what
// was given, in a loop, each replacing the whole picture; an ordinary PNG reader sees frame 0.
TEST(PngWriterTest, AnAnimatedPngHoldsEveryFrameAndItsDuration) {
    for (const bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha ? "RGBA" : "RGB");
        const int width = 19;
        const int height = 7;
        std::mt19937 random(withAlpha ? 5 : 6);
        std::vector<std::vector<std::uint32_t>> pixels(4);
        // 1 and 65535 are the ends of the range accepted for a duration.
        const int durations[] = {80, 1, 65535, 250};
        std::vector<AnimatedPngFrame> frames;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            for (int p = 0; p < width * height; ++p) {
                const std::uint32_t rgb = random() & 0xFFFFFFu;
                // With alpha, every third pixel is transparent but keeps its random colour, so a
                // writer that blanked hidden colours would fail.
                pixels[i].push_back((withAlpha && p % 3 == 0 ? 0u : 0xFF000000u) | rgb);
            }
            frames.push_back({pixels[i], durations[i]});
        }
        const auto png = encodeAnimatedPng(width, height, frames, withAlpha);
        ASSERT_TRUE(png.has_value());
        const test::ApngFrames read = test::readApng(*png);
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.width, width);
        EXPECT_EQ(read.height, height);
        // In an APNG, 0 plays means looping without end.
        EXPECT_EQ(read.plays, 0);
        ASSERT_EQ(read.frames.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const test::ApngFrame& frame = read.frames[i];
            EXPECT_EQ(frame.pixels, pixels[i]) << i;
            EXPECT_EQ(frame.delayNumerator, durations[i]);
            EXPECT_EQ(frame.delayDenominator, 1000);
            // Blend 0 is "source": a frame's transparent pixels overwrite the earlier ones instead
            // of letting them show through.
            EXPECT_EQ(frame.xOffset + frame.yOffset + frame.dispose + frame.blend, 0);
        }
        const DecodeOutcome first = decodePng(*png, PictureSizeLimit{});
        ASSERT_TRUE(first.pixels.has_value()) << first.reason;
        // Only withAlpha matters here, as expectedRgba reads nothing else. Don't pass this case to
        // picture(): with 0 colours its modulo would divide by zero.
        WriterCase asWritten{"frame 0", width, height, 0, withAlpha, false, 8, 2};
        EXPECT_EQ(first.pixels->bytes, expectedRgba(asWritten, pixels[0]));
        EXPECT_EQ(magickRgba(*png), expectedRgba(asWritten, pixels[0]));
    }
}

TEST(PngWriterTest, AnAnimatedPngRefusesWhatItCannotHold) {
    // Six pixels fill 3 x 2, the size used except in the wrong-size case, where 2 x 2 needs four.
    const std::vector<std::uint32_t> pixels(6, 0xFF000000u);
    const AnimatedPngFrame frame{pixels, 100};
    const struct {
        const char* name;
        int width;
        std::vector<AnimatedPngFrame> frames;
    } cases[] = {
        {"no frames", 3, {}},
        {"a frame of another size", 2, {frame}},
        {"a duration of 0", 3, {frame, {pixels, 0}}},
        {"a duration past 16 bits", 3, {{pixels, 65536}}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(encodeAnimatedPng(c.width, 2, c.frames, false).has_value()) << c.name;
    }
    EXPECT_TRUE(encodeAnimatedPng(3, 2, std::vector<AnimatedPngFrame>{frame}, false).has_value());
}

}  // namespace
}  // namespace grivane
