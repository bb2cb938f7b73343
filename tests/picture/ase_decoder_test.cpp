// The layered-file decoder: every depth, groups, opacities against a reference composition,
// linked cels, tags, the frame and layer selection, each refusal with its words, and a frame
// read exactly as the same picture stored as PNG.
#include "picture/ase_decoder.h"

#include "conversion/sprite_layouts.h"
#include "picture/picture_decoders.h"
#include "picture/picture_loader.h"
#include "picture/png_writer.h"
#include "support/ase_files.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using namespace test::ase;

// Writes the described file to bytes and decodes them, so a test can state a picture as layers,
// frames and cels. The default limit is the 240 x 128 named in the refusals below, which the small
// canvases here stay within.
DecodeOutcome decoded(const File& file, const LayerSelection& selection = {},
                      PictureSizeLimit limit = {}) {
    return decodeAse(bytesOf(file), limit, selection);
}

// The frame's pixels, or nothing with the reason reported.
std::vector<std::uint8_t> pixelsOf(const DecodeOutcome& outcome) {
    // EXPECT is used because ASSERT cannot return from a function that has a value. After a
    // failure the caller gets an empty vector, which then differs from its expected pixels as
    // well.
    EXPECT_TRUE(outcome.pixels) << outcome.reason;
    return outcome.pixels ? outcome.pixels->bytes : std::vector<std::uint8_t>{};
}

// A default Pixel is transparent black, so {} in an expected list means a pixel nothing was drawn
// on. The channels are ints to keep the arithmetic in the reference from wrapping at 255.
struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
};

// Lays the pixels out as the decoder does: four bytes each in the order red, green, blue, alpha,
// row after row from the top.
std::vector<std::uint8_t> bytesOfPixels(const std::vector<Pixel>& pixels) {
    std::vector<std::uint8_t> bytes;
    for (const Pixel& p : pixels) {
        bytes.insert(bytes.end(),
                     {std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b), std::uint8_t(p.a)});
    }
    return bytes;
}

// Source-over in real numbers: the source's alpha is its own times the cel's and the layer's
// opacity, rounded once to 0..255; the results are rounded to the nearest.
Pixel over(Pixel under, Pixel from, int celOpacity, int layerOpacity) {
    // An opaque source at cel opacity 200 and layer opacity 100 gives 255 * 200 * 100 / 65025 =
    // 78.4, so s is 78. Rounding after each factor instead could give a different alpha.
    const long s = std::lround(from.a * celOpacity * layerOpacity / (255.0 * 255.0));
    // Besides leaving the pixel below untouched, this keeps alpha above zero for the division in
    // mix when both pixels are transparent.
    if (s == 0) return under;
    const double source = s / 255.0;
    const double target = under.a / 255.0;
    const double alpha = source + target * (1 - source);
    // Colours are stored without their alpha multiplied in, so the weighted sum is divided by the
    // resulting alpha. White with s = 128 over opaque black has alpha 1 and gives 255 * 128 / 255
    // = 128.
    const auto mix = [&](int c, int d) {
        return static_cast<int>(std::floor((c * source + d * target * (1 - source)) / alpha + 0.5));
    };
    return {mix(from.r, under.r), mix(from.g, under.g), mix(from.b, under.b),
            static_cast<int>(std::floor(alpha * 255 + 0.5))};
}

// Packs a pixel as 0xRRGGBBAA, the form the cel helpers take: {18, 52, 86, 255} becomes
// 0x123456FF. Each channel is widened to unsigned first, since shifting an int of 128 or more by
// 24 would reach the sign bit.
std::uint32_t rgbaValue(Pixel p) {
    return std::uint32_t(p.r) << 24 | std::uint32_t(p.g) << 16 | std::uint32_t(p.b) << 8 |
           std::uint32_t(p.a);
}

TEST(AseDecoderTest, EveryDepthReadsItsPixels) {
    const std::uint32_t colors[] = {0x123456FF, 0xFFFFFF80, 0x00000000, 0xC0C0C0FF};
    // x and y count from the cel's corner, not the canvas's. The cel sits at column 1, so canvas
    // pixel (2, 1) is cel pixel (1, 1), which takes colors[3], 0xC0C0C0FF.
    const auto pattern = [&](int x, int y) { return colors[(x + 2 * y) % 4]; };
    File rgba{3, 2};
    rgba.layers = {{"figure"}};
    rgba.frames = {{100, {rgbaCel(0, 1, 0, 2, 2, pattern)}}};
    // Column 0 lies outside the cel and stays transparent.
    const std::vector<std::uint8_t> rgbaExpected = {0,    0,    0,    0,    0x12, 0x34, 0x56, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0x80, 0,    0,    0,    0,
                                                    0x00, 0x00, 0x00, 0x00, 0xC0, 0xC0, 0xC0, 0xFF};
    // Only the storage differs from the compressed file, so both share one expected result.
    File raw = rgba;
    raw.frames[0].cels[0].storage = Storage::Raw;

    File grey{2, 1, 16};
    grey.layers = {{"grey"}};
    // A 16-bit pixel is a grey value followed by its alpha: 0x40, 0xFF spreads to 40 40 40 FF.
    grey.frames = {{100, {{0, 0, 0, 2, 1, {0x40, 0xFF, 0x90, 0x80}}}}};
    const std::vector<std::uint8_t> greyExpected = {0x40, 0x40, 0x40, 0xFF, 0x90, 0x90, 0x90, 0x80};

    // Index 3 is transparent on the figure's layer but black on the background layer.
    File indexed{3, 1, 8};
    indexed.transparentIndex = 3;
    indexed.palette = {{255, 255, 255}, {192, 192, 192}, {128, 128, 128, 100}, {0, 0, 0}};
    indexed.layers = {{"background", 0, 0, kVisible | kBackground}, {"figure"}};
    // The figure's indices 0, 3, 1 give white, a hole through which the background's black shows,
    // and 192 grey.
    indexed.frames = {{100, {{0, 0, 0, 3, 1, {3, 3, 3}}, {1, 0, 0, 3, 1, {0, 3, 1}}}}};
    const std::vector<std::uint8_t> indexedExpected = {255, 255, 255, 255, 0,   0,
                                                       0,   255, 192, 192, 192, 255};
    File oldPalette = indexed;
    // Entry 2, the one with an alpha of its own, is not used by these pixels, so either form of
    // palette must give the same picture.
    oldPalette.oldPalette = true;
    File translucentIndex = indexed;
    translucentIndex.layers[0].flags = 0;  // the background hidden
    // With nothing beneath, entry 2 must keep its alpha of 100 and index 3 must come out fully
    // transparent.
    translucentIndex.frames[0].cels[1].pixels = {2, 3, 2};
    const std::vector<std::uint8_t> translucentExpected = {128, 128, 128, 100, 0,   0,
                                                           0,   0,   128, 128, 128, 100};

    const struct {
        const char* name;
        File file;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"RGBA, compressed", rgba, rgbaExpected},
        {"RGBA, raw", raw, rgbaExpected},
        {"grayscale", grey, greyExpected},
        {"indexed, new palette", indexed, indexedExpected},
        {"indexed, old palette", oldPalette, indexedExpected},
        {"indexed, palette alpha", translucentIndex, translucentExpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeOutcome outcome = decoded(c.file);
        EXPECT_EQ(pixelsOf(outcome), c.expected);
        // pixelsOf() reports a refusal but does not stop the test, so this guards the two
        // dereferences below.
        ASSERT_TRUE(outcome.pixels);
        EXPECT_EQ(outcome.pixels->width, c.file.width);
        EXPECT_EQ(outcome.pixels->height, c.file.height);
    }
}

TEST(AseDecoderTest, HiddenLayersGroupsAndReferenceLayersAreNotDrawn) {
    File file{4, 1};
    // After the name come the type (1 for a group), the nesting level and the flags. A layer
    // belongs to the group above it that is one level shallower, and cels number layers by their
    // place in this list, groups included.
    file.layers = {
        {"ground"},                               // 0
        {"figure", 1},                            // 1: a group
        {"arm", 0, 1},                            // 2
        {"ghost", 0, 1, 0},                       // 3: hidden, inside the visible group
        {"stored away", 1, 0, 0},                 // 4: a hidden group
        {"cloak", 0, 1},                          // 5: visible, inside the hidden group
        {"sketch", 0, 0, kVisible | kReference},  // 6
        {"Reference Layer 2", 0, 0, kVisible},    // 7
    };
    // Each cel that must not appear has a column where it would show over the white ground: ghost
    // in 1, cloak in 2, both reference layers in 3. Layer 7 lacks the reference flag, so its name
    // alone has to keep it out. Only the arm's black in column 0 remains.
    file.frames = {{100,
                    {solidCel(0, 0, 0, 4, 1, 0xFFFFFFFF), solidCel(2, 0, 0, 1, 1, 0x000000FF),
                     solidCel(3, 1, 0, 1, 1, 0xFF0000FF), solidCel(5, 2, 0, 1, 1, 0x00FF00FF),
                     solidCel(6, 3, 0, 1, 1, 0x0000FFFF), solidCel(7, 3, 0, 1, 1, 0x0000FFFF)}}};
    EXPECT_EQ(
        pixelsOf(decoded(file)),
        bytesOfPixels(
            {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}));

    // Named layers are drawn whatever their flags; a named group brings its visible layers.
    LayerSelection cloak;
    // The cloak sits in a hidden group and the sketch is a reference layer, yet both are drawn
    // when named. The ground was not asked for, so columns 0 and 1 stay transparent.
    cloak.layers = {"cloak", "sketch"};
    EXPECT_EQ(pixelsOf(decoded(file, cloak)),
              bytesOfPixels({{}, {}, {0, 255, 0, 255}, {0, 0, 255, 255}}));
    LayerSelection figure;
    // The group brings the arm but not the hidden ghost, so column 1 is empty.
    figure.layers = {"figure"};
    EXPECT_EQ(pixelsOf(decoded(file, figure)), bytesOfPixels({{0, 0, 0, 255}, {}, {}, {}}));
}

// Layers of many colours and alphas over each other at opacities of 50% and others, and a
// translucent group composed on its own first, each pixel against the reference.
TEST(AseDecoderTest, OpacitiesComposeAsTheReferenceDoes) {
    constexpr int kSize = 16;
    // The remainders spread colours and alphas over the 256 pixels, from fully transparent at (0,
    // 0) to nearly opaque.
    const auto bottom = [](int x, int y) {
        return Pixel{(x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13) % 256,
                     (x * 16 + y * 3) % 256};
    };
    const auto top = [](int x, int y) {
        return Pixel{(x * 91 + 7) % 256, (y * 53 + 3) % 256, (x * 17 + y * 29) % 256,
                     (y * 16 + x * 5) % 256};
    };
    // Takes either pattern, since the pixel function's type is left open, and packs its pixels for
    // a cel that covers the whole canvas.
    const auto cel = [](int layer, auto pixel) {
        return rgbaCel(layer, 0, 0, kSize, kSize,
                       [pixel](int x, int y) { return rgbaValue(pixel(x, y)); });
    };
    // The first two pairs exchange the cel's and the layer's opacity and must agree. The last
    // tests the rounding edge: at cel opacity 1 a source alpha of 127 gives 0.498 and vanishes,
    // while 128 gives 0.502 and counts as 1.
    const struct {
        int celOpacity;
        int layerOpacity;
    } opacities[] = {{255, 128}, {128, 255}, {200, 100}, {255, 255}, {1, 255}};
    for (const auto& o : opacities) {
        SCOPED_TRACE(std::to_string(o.celOpacity) + " x " + std::to_string(o.layerOpacity));
        File file{kSize, kSize};
        file.layers = {{"under"}, {"over", 0, 0, kVisible, 0, o.layerOpacity}};
        file.frames = {{100, {cel(0, bottom), cel(1, top)}}};
        // The opacity is set on cel 1 alone; the layer under it stays fully opaque, which is why
        // the reference passes 255, 255 for it.
        file.frames[0].cels[1].opacity = o.celOpacity;
        std::vector<Pixel> expected;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // The layers go down in file order, starting from an empty canvas. At (0, 0) the
                // top pixel has a colour but alpha 0, so it must leave no trace.
                expected.push_back(over(over({}, bottom(x, y), 255, 255), top(x, y), o.celOpacity,
                                        o.layerOpacity));
            }
        }
        EXPECT_EQ(pixelsOf(decoded(file)), bytesOfPixels(expected));
    }

    // The group's two layers are composed together, then drawn at the group's opacity; without
    // the header's flag for it, a group's opacity means nothing.
    File group{kSize, kSize};
    // Flags of 3 and 1 differ in the bit worth 2, the one that gives a group's opacity its
    // meaning. The file is otherwise the same in both checks.
    group.flags = 3;
    group.layers = {{"under"}, {"figure", 1, 0, kVisible, 0, 128}, {"a", 0, 1}, {"b", 0, 1}};
    group.frames = {{100, {cel(0, bottom), cel(2, top), cel(3, bottom)}}};
    std::vector<Pixel> apart;
    std::vector<Pixel> flat;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Layer a holds the top pattern and b the bottom one, so a goes down first. The
            // group's 128 is applied once to the finished pair; applying it to each layer in turn
            // would let more of the canvas show through.
            const Pixel inside = over(over({}, top(x, y), 255, 255), bottom(x, y), 255, 255);
            apart.push_back(over(over({}, bottom(x, y), 255, 255), inside, 255, 128));
            // The same three layers straight onto the canvas, with the group's 128 left out.
            flat.push_back(over(over(over({}, bottom(x, y), 255, 255), top(x, y), 255, 255),
                                bottom(x, y), 255, 255));
        }
    }
    EXPECT_EQ(pixelsOf(decoded(group)), bytesOfPixels(apart));
    group.flags = 1;
    EXPECT_EQ(pixelsOf(decoded(group)), bytesOfPixels(flat));
}

TEST(AseDecoderTest, LinkedCelsTagsAndDurations) {
    File file{4, 2};
    file.extras = true;  // a colour profile, user data and a slice, all read over
    file.layers = {{"figure"}};
    // The numbers are the first frame, the last frame, which is included, and the direction: 1
    // reads back as Reverse and 2 as PingPong.
    file.tags = {{"walk", 0, 3, 0}, {"bounce", 1, 2, 2}, {"back", 2, 3, 1}};
    const Cel first = solidCel(0, 0, 0, 2, 2, 0x808080FF);
    // A linked cel has a position of its own but borrows its pixels from the same layer in another
    // frame. The 2 x 2 square at column 0 in frame 0 therefore appears at column 2 in frame 1.
    Cel linked{0, 2, 0};
    linked.storage = Storage::Linked;
    linked.linkedFrame = 0;
    // Points at frame 1, which is itself a link, so the decoder has to follow the chain back to
    // frame 0 for the pixels.
    Cel linkToLink = linked;
    linkToLink.linkedFrame = 1;
    // Frame 2 has no duration of its own, and frame 3 has no cels and must come out as eight
    // transparent pixels rather than a copy of the frame before.
    file.frames = {{80, {first}}, {120, {linked}}, {0, {linkToLink}}, {90, {}}};

    LayerSelection every;
    every.everyFrame = true;
    const DecodeOutcome outcome = decoded(file, every);
    ASSERT_TRUE(outcome.pixels) << outcome.reason;
    ASSERT_TRUE(outcome.layered);
    const LayeredPicture& layered = *outcome.layered;
    EXPECT_EQ(layered.frameCount, 4);
    // A duration of 0 is the header's old speed.
    EXPECT_EQ(layered.durations, (std::vector<int>{80, 120, 100, 90}));
    ASSERT_EQ(layered.tags.size(), 3u);
    EXPECT_EQ(layered.tags[1].name, "bounce");
    EXPECT_EQ(layered.tags[1].from, 1);
    EXPECT_EQ(layered.tags[1].to, 2);
    EXPECT_EQ(layered.tags[1].direction, TagDirection::PingPong);
    EXPECT_EQ(layered.tags[2].direction, TagDirection::Reverse);
    EXPECT_EQ(layered.notes, std::vector<std::string>{
                                 "the colour profile is ignored; colours are read as stored"});

    const Pixel g{128, 128, 128, 255};
    const Pixel o{};
    ASSERT_EQ(layered.frames.size(), 4u);
    EXPECT_EQ(layered.frames[0].bytes, bytesOfPixels({g, g, o, o, g, g, o, o}));
    EXPECT_EQ(layered.frames[1].bytes, bytesOfPixels({o, o, g, g, o, o, g, g}));
    EXPECT_EQ(layered.frames[2].bytes, layered.frames[1].bytes);
    EXPECT_EQ(layered.frames[3].bytes, bytesOfPixels(std::vector<Pixel>(8)));
    // The selection left its frame at the default, so the single picture is frame 0 even though
    // every frame was composed.
    EXPECT_EQ(outcome.pixels->bytes, layered.frames[0].bytes);

    LayerSelection second;
    second.frame = 2;
    const DecodeOutcome picked = decoded(file, second);
    EXPECT_EQ(pixelsOf(picked), layered.frames[2].bytes);
    ASSERT_TRUE(picked.layered);
    // Without everyFrame the chosen frame is delivered through pixels only, while the facts about
    // the file are still filled in.
    EXPECT_TRUE(picked.layered->frames.empty());

    // Handed over one at a time as they are composed, the same frames in order, none kept.
    LayerSelection handed = second;
    // The selection still names frame 2, so this also shows that the single picture is independent
    // of the frames handed over.
    handed.everyFrame = true;
    std::vector<std::vector<std::uint8_t>> taken;
    // The index must equal the number already taken, which proves the order 0, 1, 2, 3 with no gap
    // or repeat. The bytes are copied because the decoder keeps no frames in this mode.
    handed.takeFrame = [&taken](int index, int count, const RgbaPixels& frame) {
        EXPECT_EQ(index, static_cast<int>(taken.size()));
        EXPECT_EQ(count, 4);
        taken.push_back(frame.bytes);
    };
    const DecodeOutcome streamed = decoded(file, handed);
    ASSERT_TRUE(streamed.layered);
    EXPECT_TRUE(streamed.layered->frames.empty());
    ASSERT_EQ(taken.size(), 4u);
    for (std::size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k], layered.frames[k].bytes);
    EXPECT_EQ(pixelsOf(streamed), layered.frames[2].bytes);
}

TEST(AseDecoderTest, ZIndexMovesACelInAFileWithoutGroups) {
    File file{1, 1};
    file.layers = {{"low"}, {"high"}};
    // Both cels are opaque and cover the single pixel, so its colour tells which was drawn last:
    // blue while the list order holds.
    file.frames = {
        {100, {solidCel(0, 0, 0, 1, 1, 0xFF0000FF), solidCel(1, 0, 0, 1, 1, 0x0000FFFF)}}};
    EXPECT_EQ(pixelsOf(decoded(file)), bytesOfPixels({{0, 0, 255, 255}}));
    file.frames[0].cels[0].zIndex = 1;  // drawn after the layer above it
    EXPECT_EQ(pixelsOf(decoded(file)), bytesOfPixels({{255, 0, 0, 255}}));
}

// What the decoder refuses, each with its words; the bytes of a good file changed in one
// place for each damage.
TEST(AseDecoderTest, RefusalsNameTheLayerOrTheFrameAndChunk) {
    File good{4, 4};
    good.layers = {{"body"}, {"shade"}};
    good.frames = {
        {100, {solidCel(0, 0, 0, 4, 4, 0x808080FF)}},
        {100, {solidCel(0, 0, 0, 4, 4, 0x000000FF), solidCel(1, 1, 1, 2, 2, 0xFFFFFFFF)}}};
    const Bytes goodBytes = bytesOf(good);
    // The base file has to decode, or the refusals below could come from something other than the
    // one change each case makes.
    ASSERT_TRUE(decodeAse(goodBytes, {}).pixels);

    File multiply = good;
    multiply.layers[1].blendMode = 1;
    File hiddenMultiply = multiply;
    // The flags are cleared, which hides the layer that carries the unsupported mode.
    hiddenMultiply.layers[1].flags = 0;
    File groupMultiply = good;
    groupMultiply.flags = 3;
    // Here the mode is on the group, not on a layer with pixels, and the refusal must name the
    // group.
    groupMultiply.layers = {{"body"}, {"glow", 1, 0, kVisible, 16}, {"shade", 0, 1}};
    File tilemap = good;
    tilemap.layers[1].type = 2;
    tilemap.layers[1].name = "tiles";
    // The layer's image cel is removed, so the refusal has to come from the layer's type and not
    // from a cel that does not fit it.
    tilemap.frames[1].cels.pop_back();
    File wide = good;
    // One more than the default width of 240, the smallest excess that must be refused.
    wide.width = 241;
    File huge = good;
    // One past the decoder's own maximum of 4096. Its case passes a limit of 8192 x 8192, so the
    // caller's limit cannot be what refuses it.
    huge.width = 4097;
    File paletteless{2, 1, 8};
    paletteless.palette = {{0, 0, 0}, {255, 255, 255}};
    paletteless.layers = {{"dots"}};
    // Index 1 is the last valid one in a palette of two, so the message must name the second
    // pixel's 7.
    paletteless.frames = {{100, {{0, 0, 0, 2, 1, {1, 7}}}}};

    // Frame 1's second cel, its compressed pixels from the zlib header on.
    const std::size_t lastCel = goodBytes.size() - deflated(good.frames[1].cels[1].pixels).size();
    Bytes badZlib = goodBytes;
    // The first two bytes of a zlib stream are checked together, so a zero here fails before any
    // pixel is unpacked.
    badZlib[lastCel] = 0x00;
    Bytes manyFrames = goodBytes;
    // The frame count is stored low byte first in bytes 6 and 7: 0x01 + 0x10 * 256 = 4097, one
    // over the most that is read.
    manyFrames[6] = 0x01;
    manyFrames[7] = 0x10;  // 4097
    Bytes notAFrame = goodBytes;
    // The first frame starts after the 128-byte file header, and its marker follows the four bytes
    // of its size. Clearing one marker byte is enough.
    notAFrame[128 + 4] = 0;

    const auto layered = [](const File& file) { return bytesOf(file); };
    const struct {
        const char* name;
        Bytes bytes;
        PictureSizeLimit limit;
        PictureError::Kind kind;
        std::string reason;
    } cases[] = {
        {"blend mode",
         layered(multiply),
         {},
         PictureError::Kind::NotAPicture,
         "layer 'shade' uses blend mode Multiply; only Normal is read"},
        {"group's blend mode",
         layered(groupMultiply),
         {},
         PictureError::Kind::NotAPicture,
         "layer 'glow' uses blend mode Addition; only Normal is read"},
        {"tilemap",
         layered(tilemap),
         {},
         PictureError::Kind::NotAPicture,
         "layer 'tiles' is a tilemap; only image layers are read"},
        {"wider than the limit",
         layered(wide),
         {},
         PictureError::Kind::TooLarge,
         "the picture is 241 x 4 pixels; at most 240 x 128 are accepted"},
        {"wider than any canvas",
         layered(huge),
         {8192, 8192},
         PictureError::Kind::TooLarge,
         "the picture is 4097 x 4 pixels; at most 4096 x 4096 are accepted"},
        {"too many frames",
         manyFrames,
         {},
         PictureError::Kind::NotAPicture,
         "the file has 4097 frames; at most 4096 are read"},
        {"cut in the last cel",
         Bytes(goodBytes.begin(), goodBytes.end() - 5),
         {},
         PictureError::Kind::NotAPicture,
         "frame 1, chunk 1 (cel): the file ends before the picture does"},
        {"cut in the frame headers",
         Bytes(goodBytes.begin(), goodBytes.begin() + 150),
         {},
         PictureError::Kind::NotAPicture,
         "the file ends before the picture does"},
        {"damaged zlib data",
         badZlib,
         {},
         PictureError::Kind::NotAPicture,
         "frame 1, chunk 1 (cel): the compressed pixels are damaged (incorrect header check)"},
        {"not a frame",
         notAFrame,
         {},
         PictureError::Kind::NotAPicture,
         "frame 0: not a frame header"},
        {"index past the palette",
         layered(paletteless),
         {},
         PictureError::Kind::NotAPicture,
         "frame 0, chunk 2 (cel): a pixel has colour 7, beyond the 2 colours of the palette"},
    };
    // Some of the damage lies in frame 1. Asking for every frame makes the decoder reach it, where
    // composing frame 0 alone might not.
    LayerSelection every;
    every.everyFrame = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeOutcome outcome = decodeAse(c.bytes, c.limit, every);
        // The whole outcome is compared: no pixels, even when an earlier frame was good, then the
        // kind and the exact words. Chunks are counted from 0 within their frame, so frame 1's
        // second cel is chunk 1.
        EXPECT_FALSE(outcome.pixels);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.reason, c.reason);
    }
    // A hidden layer's blend mode is never looked at.
    EXPECT_TRUE(decoded(hiddenMultiply).pixels);
}

TEST(AseDecoderTest, ACompressedCelShorterThanItsSizeIsRefused) {
    File file{2, 2};
    file.layers = {{"body"}};
    Cel cel = solidCel(0, 0, 0, 2, 2, 0xFFFFFFFF);
    // The cel still declares 2 x 2, which needs 16 bytes. The shortened pixels are compressed as
    // usual, so the stream itself is sound and only its length can give the fault away.
    cel.pixels.resize(12);  // three pixels of the four its size says
    file.frames = {{100, {cel}}};
    const DecodeOutcome outcome = decoded(file);
    EXPECT_FALSE(outcome.pixels);
    EXPECT_EQ(outcome.reason,
              "frame 0, chunk 1 (cel): the compressed pixels end before the cel's last row");
}

TEST(AseDecoderTest, TheFrameAndTheLayersAskedForMustExist) {
    File file{1, 1};
    file.layers = {{"body"}};
    file.frames = {{100, {solidCel(0, 0, 0, 1, 1, 0xFFFFFFFF)}}, {100, {}}};
    LayerSelection frame;
    // Frames count from 0, so 2 is the first number past the end of a file with two.
    frame.frame = 2;
    EXPECT_EQ(decoded(file, frame).reason, "the file has 2 frames; there is no frame 2");
    LayerSelection layer;
    // One unknown name refuses the request even though body exists. The message lists the names
    // the file does have.
    layer.layers = {"body", "arm"};
    EXPECT_EQ(decoded(file, layer).reason, "no layer is named 'arm' (its layers: body)");
}

// The loader tells the format by its bytes and gives the first frame; the same picture
// stored as PNG loads to the same pixels and converts to the same sprite bytes.
TEST(AseDecoderTest, AFrameLoadsAsTheSamePictureStoredAsPng) {
    constexpr int kWidth = 24;
    constexpr int kHeight = 10;
    const auto stripes = greyStripes;
    // Opaque black on every third diagonal and transparent elsewhere, so the figure has holes
    // through which the stripes must show.
    const auto figure = [](int x, int y) -> std::uint32_t {
        return (x + y) % 3 == 0 ? 0x000000FF : 0x00000000;
    };
    File file{kWidth, kHeight};
    file.layers = {{"ground"}, {"figure"}};
    file.frames = {
        {100, {rgbaCel(0, 0, 0, kWidth, kHeight, stripes), rgbaCel(1, 5, 2, 6, 6, figure)}},
        {100, {rgbaCel(0, 0, 0, kWidth, kHeight, stripes)}}};
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The cel is 6 x 6 at (5, 2), so it covers columns 5 to 10 and rows 2 to 7. Canvas
            // pixel (6, 4) is cel pixel (1, 2), whose sum of 3 makes it black.
            const bool onFigure = x >= 5 && x < 11 && y >= 2 && y < 8 && figure(x - 5, y - 2) != 0;
            const std::uint32_t rgba = onFigure ? figure(x - 5, y - 2) : stripes(x, y);
            // Shifts of 24, 16 and 8 give red, green and blue. The loop stops before the alpha
            // byte because the encoder is told to expect three channels.
            for (int shift = 24; shift > 0; shift -= 8)
                samples.push_back(std::uint8_t(rgba >> shift));
        }
    }
    const std::optional<std::vector<std::uint8_t>> png =
        encodePng(kWidth, kHeight, PngChannels::Rgb, samples);
    ASSERT_TRUE(png);

    const Bytes bytes = bytesOf(file);
    EXPECT_EQ(pictureFormatOf(bytes), PictureFormat::Ase);
    const PictureLoadResult fromAse = decodePicture(bytes, "walk.aseprite");
    const PictureLoadResult fromPng = decodePicture(*png, "walk.png");
    // The error is read only when the assertion fails, so a successful load never touches it.
    ASSERT_TRUE(fromAse.picture) << fromAse.error->reason;
    ASSERT_TRUE(fromPng.picture) << fromPng.error->reason;
    EXPECT_EQ(fromAse.picture->pixels.bytes, fromPng.picture->pixels.bytes);
    ASSERT_TRUE(fromAse.picture->layered);
    EXPECT_EQ(fromAse.picture->layered->frameCount, 2);
    EXPECT_FALSE(fromPng.picture->layered);
    const PaletteSlots palette;
    // Equal pixels should mean equal sprites; running the three kinds over both surfaces checks
    // that the loaded format leaves no difference behind for the conversion.
    for (SpriteKind kind : {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
        EXPECT_EQ(spriteBytes(kind, fromAse.picture->surface, palette),
                  spriteBytes(kind, fromPng.picture->surface, palette));
    }

    // A header announcing a canvas over the limit is refused on its first bytes.
    File large = file;
    large.width = 5000;
    const Bytes header = bytesOf(large);
    // The 128 bytes are the file header alone, so the size is known before any frame is read or
    // canvas allocated.
    const std::optional<PictureSize> size =
        announcedSize(std::span<const std::uint8_t>(header).first(128));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 5000);
    EXPECT_EQ(size->height, kHeight);
}

// Under a tag, every frame asked for is the tag's alone: composed from its first, the picture
// that first one, the meter counting them; a tag the file lacks composes the picture alone.
TEST(AseDecoderTest, ATagsFramesAloneAreComposed) {
    const File walk = walkCycle(6, 4);
    LayerSelection every;
    // Decoded without a tag, this gives the three frames against which the tagged runs are
    // compared.
    every.everyFrame = true;
    const DecodeOutcome all = decoded(walk, every);
    ASSERT_TRUE(all.layered);
    ASSERT_EQ(all.layered->frames.size(), 3u);
    struct Case {
        const char* tag;
        int first;          // the first frame composed
        std::size_t count;  // 0: none kept, the picture alone
    };
    const Case cases[] = {{"walk", 0, 3}, {"stand", 0, 1}, {"run", 0, 0}};
    File later = walk;
    // This tag starts after frame 0, which tells a frame's number in the file from its place in
    // the tag: frames[0] must be the file's frame 1, and firstFrame must say 1.
    later.tags = {{"step", 1, 2, 0}};
    for (const auto& [file, c] :
         {std::pair(walk, cases[0]), std::pair(walk, cases[1]), std::pair(walk, cases[2]),
          std::pair(later, Case{"step", 1, 2})}) {
        SCOPED_TRACE(c.tag);
        LayerSelection tagged = every;
        tagged.tag = c.tag;
        // A new meter for each case, so its counts come from this decode alone.
        WorkMeter meter;
        const DecodeOutcome outcome = decodeAse(bytesOf(file), {}, tagged, &meter);
        ASSERT_TRUE(outcome.pixels) << outcome.reason;
        ASSERT_TRUE(outcome.layered);
        // The frame count and the durations still describe the whole file; the tag narrows only
        // the frames composed.
        EXPECT_EQ(outcome.layered->frameCount, 3);
        EXPECT_EQ(outcome.layered->durations.size(), 3u);
        ASSERT_EQ(outcome.layered->frames.size(), c.count);
        EXPECT_EQ(outcome.layered->firstFrame, c.count ? c.first : 0);
        for (std::size_t k = 0; k < c.count; ++k) {
            EXPECT_EQ(outcome.layered->frames[k].bytes,
                      all.layered->frames[static_cast<std::size_t>(c.first) + k].bytes);
        }
        // For the missing tag, first is 0, so the picture falls back to the frame the selection
        // names by default.
        EXPECT_EQ(outcome.pixels->bytes,
                  all.layered->frames[static_cast<std::size_t>(c.first)].bytes);
        const WorkMeter::Reading reading = meter.read();
        // With no frames composed under the tag, the meter is never given a unit and both its
        // counts stay at 0.
        EXPECT_EQ(reading.unit != nullptr, c.count > 0);
        EXPECT_EQ(reading.total, c.count);
        EXPECT_EQ(reading.done, c.count);
    }
}

// The fuzz seeds are good files, every frame of them.
TEST(AseDecoderTest, TheFuzzSeedsDecode) {
    LayerSelection every;
    // A damaged frame leaves the outcome without pixels when every frame is asked for, so the
    // single check below covers the later frames too.
    every.everyFrame = true;
    for (const auto& [name, bytes] : seedFiles()) {
        SCOPED_TRACE(name);
        const DecodeOutcome outcome = decodeAse(bytes, {}, every);
        EXPECT_TRUE(outcome.pixels) << outcome.reason;
    }
}

}  // namespace
}  // namespace grivane
