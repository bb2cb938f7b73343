// Autodetection over small generated pictures: which colour lands in which slot, and the status.
#include "conversion/autodetect.h"

#include "conversion/status_texts.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

constexpr ColorValue W = 0x00FFFFFF;
constexpr ColorValue L = 0x00C0C0C0;
constexpr ColorValue D = 0x00808080;
constexpr ColorValue K = 0x00000000;
constexpr ColorValue kPureBlue = colorFromRgb(0, 0, 255);

// Rows top to bottom; the scan itself runs down the columns, which the cases rely on.
PictureSurface pictureFromRows(const std::vector<std::vector<ColorValue>>& rows) {
    PictureSurface picture(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            picture.setPixel(static_cast<int>(x), static_cast<int>(y), rows[y][x]);
        }
    }
    return picture;
}

struct AutodetectCase {
    std::string name;
    std::vector<std::vector<ColorValue>> rows;
    PaletteSlots expected;
    int distinctColors;
};

void PrintTo(const AutodetectCase& c, std::ostream* out) { *out << c.name; }

class AutodetectTable : public ::testing::TestWithParam<AutodetectCase> {};

TEST_P(AutodetectTable, FillsTheSlotsFromTheScan) {
    const AutodetectCase& c = GetParam();
    const AutodetectResult result = autodetectPalette(pictureFromRows(c.rows));
    EXPECT_EQ(result.palette.white, c.expected.white);
    EXPECT_EQ(result.palette.lightGray, c.expected.lightGray);
    EXPECT_EQ(result.palette.darkGray, c.expected.darkGray);
    EXPECT_EQ(result.palette.black, c.expected.black);
    EXPECT_EQ(result.distinctColors, c.distinctColors);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, AutodetectTable,
    ::testing::Values(
        AutodetectCase{"OneColorFillsAllFour",
                       {{0x123456, 0x123456}, {0x123456, 0x123456}},
                       {0x123456, 0x123456, 0x123456, 0x123456},
                       1},
        AutodetectCase{"OnePixel", {{D}}, {D, D, D, D}, 1},
        // Two colours: the larger, the smaller, then the top-left colour twice.
        AutodetectCase{"TwoColorsTopLeftDarker", {{K, W}, {W, W}}, {W, K, K, K}, 2},
        AutodetectCase{"TwoColorsTopLeftLighter", {{W, W}, {K, W}}, {W, K, W, W}, 2},
        // Three colours: descending in the first three, Black repeats the top-left colour.
        AutodetectCase{"ThreeColorsTopLeftMiddle", {{L, W}, {D, L}}, {W, L, D, L}, 3},
        AutodetectCase{"ThreeColorsTopLeftDarkest", {{D, D, W}, {D, L, W}}, {W, L, D, D}, 3},
        AutodetectCase{"ThreeColorsTopLeftLightest", {{W}, {D}, {L}}, {W, L, D, W}, 3},
        // Exactly four colours give them in descending order, wherever they lie.
        AutodetectCase{"DefaultGreysInARow", {{W, L, D, K}}, PaletteSlots::defaults(), 4},
        AutodetectCase{
            "DefaultGreysDarkestFirstInAColumn", {{K}, {D}, {L}, {W}}, PaletteSlots::defaults(), 4},
        AutodetectCase{"DefaultGreysScatteredWithRepeats",
                       {{D, W, D}, {K, L, K}, {D, D, W}},
                       PaletteSlots::defaults(),
                       4},
        // Numeric order is blue first: a trace of blue beats full green, pure blue light grey.
        AutodetectCase{"FourColorsNotGrey",
                       {{0x0000FF, 0x00FF00}, {0x010203, 0x00FF01}},
                       {0x010203, 0x00FF01, 0x00FF00, 0x0000FF},
                       4},
        AutodetectCase{"PureBlueAboveLightGray", {{W, D}, {L, kPureBlue}}, {W, kPureBlue, L, D}, 4},
        // More than four, the top three first: Black is the last other colour down the
        // columns (0x20), not the smallest one and not the last one along the rows (0x10).
        AutodetectCase{
            "MoreThanFourTopThreeFirst", {{W, D, 0x20}, {L, 0x10, D}}, {W, L, D, 0x20}, 4},
        // More than four, a larger colour late: the last firing of rule C sorts 0x40 to the
        // top and pushes 0x10 down into Black, though 0x05 is the smallest colour.
        AutodetectCase{"MoreThanFourLastFiringLeavesBlack",
                       {{0x30, 0x10, 0x20, 0x05, 0x40}},
                       {0x40, 0x30, 0x20, 0x10},
                       4}),
    [](const ::testing::TestParamInfo<AutodetectCase>& info) { return info.param.name; });

TEST(AutodetectTest, ReadsEveryPixelOfTheLargestPicture) {
    PictureSurface picture(kMaxPictureWidth, kMaxPictureHeight, D);
    picture.setPixel(kMaxPictureWidth - 1, kMaxPictureHeight - 1, 0x00000001);
    picture.setPixel(0, kMaxPictureHeight - 1, W);
    picture.setPixel(kMaxPictureWidth - 1, 0, L);
    const AutodetectResult result = autodetectPalette(picture);
    EXPECT_EQ(result.palette, (PaletteSlots{W, L, D, 0x00000001}));
    EXPECT_EQ(result.distinctColors, 4);
}

TEST(AutodetectTest, StatusTextSaysSuccessOnlyWithFourOrMoreColors) {
    const struct {
        int distinctColors;
        const char* text;
    } cases[] = {
        {1, " Only 1 color found: check the palette before Create!"},
        {2, " Only 2 colors found: check the palette before Create!"},
        {3, " Only 3 colors found: check the palette before Create!"},
        {4, " Colors detected!"},
    };
    for (const auto& c : cases) {
        AutodetectResult result;
        result.distinctColors = c.distinctColors;
        EXPECT_EQ(autodetectStatusText(result), c.text) << c.distinctColors << " colors";
    }
}

TEST(AutodetectTest, CountsEveryColorOfThePicture) {
    const struct {
        const char* name;
        std::vector<std::vector<ColorValue>> rows;
        int pictureColors;
    } cases[] = {
        {"three", {{W, L, D}}, 3},
        {"four with repeats", {{D, W, D}, {K, L, K}}, 4},
        {"five", {{W, D, 0x20}, {L, 0x10, D}}, 5},
        // Rule C overwrote 0x05 in candidate 4; it is still counted.
        {"five, one lost from the slots", {{0x30, 0x10, 0x20, 0x05, 0x40}}, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(autodetectPalette(pictureFromRows(c.rows)).pictureColors, c.pictureColors)
            << c.name;
    }
    PictureSurface noisy(kMaxPictureWidth, kMaxPictureHeight, W);
    for (int x = 0; x < kMaxPictureWidth; ++x) noisy.setPixel(x, 7, colorFromRgb(x, x, x));
    EXPECT_EQ(autodetectPalette(noisy).pictureColors, 241);  // 240 greys and the white
}

TEST(AutodetectTest, MoreThanFourColorsSaySoAndKeepTheSlotsFound) {
    const AutodetectResult result =
        autodetectPalette(pictureFromRows({{W, D, 0x20}, {L, 0x10, D}}));
    EXPECT_EQ(result.palette, (PaletteSlots{W, L, D, 0x20}));
    EXPECT_EQ(autodetectStatusText(result),
              " 5 colors found: only four are used, check the palette before Create!");
}

// Rows of colours with their alpha; frequency counts only pixels of alpha 128 and more.
struct FrequencyCase {
    std::string name;
    std::vector<ColorValue> colors;
    std::vector<std::uint8_t> alpha;
    PaletteSlots expected;
    int distinctColors;
    int pictureColors;
};

void PrintTo(const FrequencyCase& c, std::ostream* out) { *out << c.name; }

class FrequencyTable : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyTable, TakesTheFourMostFrequentColorsInDescendingOrder) {
    const FrequencyCase& c = GetParam();
    PictureSurface stored(static_cast<int>(c.colors.size()), 1);
    for (std::size_t x = 0; x < c.colors.size(); ++x)
        stored.setPixel(static_cast<int>(x), 0, c.colors[x]);
    const AutodetectResult result = autodetectByFrequency(stored, c.alpha);
    EXPECT_EQ(result.palette, c.expected);
    EXPECT_EQ(result.distinctColors, c.distinctColors);
    EXPECT_EQ(result.pictureColors, c.pictureColors);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FrequencyTable,
    ::testing::Values(
        // A noisy picture: the four greys outnumber their noise, wherever it lies.
        FrequencyCase{"NoiseLoses",
                      {W, 0xFEFEFE, L, L, D, W, 0xFDFDFD, D, K, K, 0x010101, W},
                      {},
                      PaletteSlots::defaults(),
                      4,
                      7},
        // The order of the slots is by value, not by count: the rarest kept colour may be White.
        FrequencyCase{
            "OrderedByValue", {K, K, K, K, D, D, D, L, L, W}, {}, PaletteSlots::defaults(), 4, 4},
        // 0x40, 0x30 and 0x10 are seen twice each, 0x20 and 0x05 once: the larger of those wins.
        FrequencyCase{"EqualCountsLargerFirst",
                      {0x10, 0x05, 0x30, 0x10, 0x20, 0x30, 0x40, 0x40},
                      {},
                      {0x40, 0x30, 0x20, 0x10},
                      4,
                      5},
        // Alpha 127 does not count, or 0x123456 would be the most frequent; 128 does.
        FrequencyCase{"AlphaThreshold",
                      {W, L, D, K, 0x123456, 0x123456, 0x123456, 0x654321, 0x654321},
                      {255, 255, 255, 255, 127, 127, 127, 128, 128},
                      {W, L, D, 0x654321},
                      4,
                      5},
        FrequencyCase{
            "FewerThanFour", {W, W, K, 0x123456}, {255, 255, 255, 0}, {W, K, K, K}, 2, 2}),
    [](const ::testing::TestParamInfo<FrequencyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace grivane
