// The packing functions, classification, padded widths and the order of the plane walk.
#include "conversion/packing.h"
#include "conversion/plane_set.h"
#include "conversion/plane_walk.h"
#include "conversion/test_pictures.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

TEST(Packing, EightPixelGroups) {
    struct Case {
        const char* bits;
        int byte;
        const char* hex;
    };
    const Case cases[] = {
        {"10100101", 165, "A5"}, {"10000000", 128, "80"}, {"00000001", 1, "01"},
        {"00000000", 0, "00"},   {"11111111", 255, "FF"}, {"00001110", 14, "0E"},
    };
    for (const Case& c : cases) {
        const BitGroup group(c.bits);
        EXPECT_EQ(bin2str8(group), c.byte) << c.bits;
        EXPECT_EQ(bin2hex8(group), c.hex) << c.bits;
        EXPECT_EQ(group.text(), c.bits);
    }
}

TEST(Packing, SixteenPixelGroupsAreBigEndian) {
    struct Case {
        const char* bits;
        std::array<std::uint8_t, 2> bytes;
        const char* hex;
    };
    const Case cases[] = {
        {"0000000000000000", {0, 0}, "0000"},   {"1111111111111111", {255, 255}, "FFFF"},
        {"1100000000000001", {192, 1}, "C001"}, {"0000111100001010", {15, 10}, "0F0A"},
        {"1000000000000000", {128, 0}, "8000"},
    };
    for (const Case& c : cases) {
        const BitGroup group(c.bits);
        EXPECT_EQ(bin2str(group), c.bytes) << c.bits;
        EXPECT_EQ(bin2hex(group), c.hex) << c.bits;
        EXPECT_EQ(group.text(), c.bits);
    }
}

TEST(PaddedWidth, RoundsUpToWholeGroups) {
    const std::pair<int, int> genlib[] = {{1, 16},  {8, 16},  {15, 16},  {16, 16},
                                          {17, 32}, {20, 32}, {240, 240}};
    const std::pair<int, int> graphlib[] = {{1, 8},   {8, 8},   {15, 16},  {16, 16},
                                            {17, 24}, {20, 24}, {240, 240}};
    for (const auto& [width, padded] : genlib) EXPECT_EQ(paddedWidth(width, 16), padded) << width;
    for (const auto& [width, padded] : graphlib) EXPECT_EQ(paddedWidth(width, 8), padded) << width;
    EXPECT_EQ(groupSize(SpriteKind::Genlib), 16);
    EXPECT_EQ(groupSize(SpriteKind::Graphlib), 8);
    EXPECT_EQ(groupSize(SpriteKind::GraphlibMasked), 8);
}

TEST(Classify, DefaultSlotsAndOtherColours) {
    const PaletteSlots slots = PaletteSlots::defaults();
    struct Case {
        ColorValue color;
        PlaneBits twoPlane;
        PlaneBits masked;
    };
    const Case cases[] = {
        {slots.black, {true, true, false}, {true, true, true}},
        {slots.lightGray, {false, true, false}, {false, true, true}},
        {slots.darkGray, {true, false, false}, {true, false, true}},
        {slots.white, {false, false, false}, {false, false, true}},
        {test::kOther, {false, false, false}, {false, false, false}},
        {kNoColor, {false, false, false}, {false, false, false}},
        // Exact integer equality: a colour one step off a slot is no match.
        {slots.lightGray + 1, {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify(c.color, slots, PlaneSet::TwoPlane), c.twoPlane) << std::hex << c.color;
        EXPECT_EQ(classify(c.color, slots, PlaneSet::Masked), c.masked) << std::hex << c.color;
    }
}

constexpr ColorValue kShared = 0x00445566;

// When slots share a colour the earlier test wins: Black, Light Gray, Dark Gray, then White.
TEST(Classify, SharedSlotsFollowTheTestOrder) {
    constexpr ColorValue shared = kShared;
    struct Case {
        const char* name;
        PaletteSlots slots;
        PlaneSet set;
        PlaneBits expected;
        ColorValue color = kShared;
    };
    const Case cases[] = {
        {"black and light",
         {0xFFFFFF, shared, 0x808080, shared},
         PlaneSet::TwoPlane,
         {true, true, false}},
        {"black and dark",
         {0xFFFFFF, 0xC0C0C0, shared, shared},
         PlaneSet::TwoPlane,
         {true, true, false}},
        {"light and dark", {0xFFFFFF, shared, shared, 0}, PlaneSet::TwoPlane, {false, true, false}},
        {"white and light, white unused",
         {shared, shared, 0x808080, 0},
         PlaneSet::TwoPlane,
         {false, true, false}},
        {"white only, two planes",
         {shared, 0xC0C0C0, 0x808080, 0},
         PlaneSet::TwoPlane,
         {false, false, false}},
        {"white and dark, masked",
         {shared, 0xC0C0C0, shared, 0},
         PlaneSet::Masked,
         {true, false, true}},
        {"white and black, masked",
         {shared, 0xC0C0C0, 0x808080, shared},
         PlaneSet::Masked,
         {true, true, true}},
        {"a slot of -1 matches outside",
         {0xFFFFFF, kNoColor, 0x808080, 0},
         PlaneSet::Masked,
         {false, true, true},
         kNoColor},
    };
    for (const Case& c : cases) {
        const ColorValue color = c.name[0] == 'a' ? kNoColor : shared;
        EXPECT_EQ(classify(color, c.slots, c.set), c.expected) << c.name;
    }
}

// The row Black, Dark Gray, Light Gray, White and four other colours, in both plane sets.
TEST(PlaneWalk, OneRowOfEveryLevel) {
    const PictureSurface picture = test::drawPicture({"BDLW...."});
    std::vector<GroupStep> steps;
    for (const PlaneSet set : {PlaneSet::TwoPlane, PlaneSet::Masked}) {
        steps.clear();
        walkPlanes(
            picture, PaletteSlots::defaults(), set, 8, 8,
            [&](const GroupStep& step) { steps.push_back(step); }, [](int) {});
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].dark.text(), "11000000");
        EXPECT_EQ(steps[0].light.text(), "10100000");
        EXPECT_EQ(steps[0].mask.text(), set == PlaneSet::Masked ? "11110000" : "");
    }
}

// Groups arrive row by row with their index, a row end after each row's last group, and the
// added columns beyond the picture give zero bits.
TEST(PlaneWalk, DeliversGroupsInOrderWithRowEnds) {
    const PictureSurface picture = test::filledPicture(20, 2, 'B');
    std::vector<std::string> events;
    walkPlanes(
        picture, PaletteSlots::defaults(), PlaneSet::Masked, 8, 24,
        [&](const GroupStep& step) {
            events.push_back(std::to_string(step.row) + "." + std::to_string(step.index) + " " +
                             step.dark.text() + " " + step.mask.text());
        },
        [&](int row) { events.push_back("end " + std::to_string(row)); });
    const std::vector<std::string> expected = {
        "0.0 11111111 11111111", "0.1 11111111 11111111", "0.2 11110000 11110000", "end 0",
        "1.0 11111111 11111111", "1.1 11111111 11111111", "1.2 11110000 11110000", "end 1",
    };
    EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace grivane
