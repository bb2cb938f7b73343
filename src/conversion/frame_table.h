// The tables after a sheet's frames: every frame in order, and each animation's frames and
// durations, in the dialect of each text form. docs/formats.md shows them.
#pragma once

#include "conversion/animation.h"
#include "conversion/sprite_kind.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grivane {

// Where a frame's sprite lies within its cell: 0, 0 but for a frame cut to what it draws.
struct FrameOffset {
    int x = 0;
    int y = 0;
    bool operator==(const FrameOffset&) const = default;
};

// What a frame's entry stores when the frame draws nothing under --crop, which no sprite of 0 x 0
// pixels can be: the null address (null pointer; offset and size 0 in the BIN index). No
// frame's name is "0", since every one ends in _k.
inline constexpr std::string_view kNothingStored = "0";

struct FrameTable {
    // For each frame of the sheet, the name its data is stored under: its own NAME_k, or the
    // first frame of the same bytes (--dedupe); empty for a frame left out (--skip-empty);
    // kNothingStored for one that draws nothing under --crop.
    std::vector<std::string> storedAs;
    int frameWidth = 0;  // the cell of each frame, in pixels
    int frameHeight = 0;
    std::vector<Animation> animations;  // every frame of each one is stored
    // --mirror: for each frame, the name its mirror image is stored under, as storedAs; empty
    // without mirrors.
    std::vector<std::string> mirrorStoredAs;
    // --crop: for each frame (and each mirror), where its sprite lies in the cell; empty
    // without --crop.
    std::vector<FrameOffset> offsets;
    std::vector<FrameOffset> mirrorOffsets;

    // The names of NAME_frames, the frames left out missing; of NAME_frames_mirror.
    std::vector<std::string_view> entries() const;
    std::vector<std::string_view> mirrorEntries() const;
    // The offsets of the entries, and of the mirrors' entries.
    std::vector<FrameOffset> entryOffsets() const;
    std::vector<FrameOffset> mirrorEntryOffsets() const;
};

// What a text dialect puts around a table; "\n" stands for lineEnd, "%N" for the table's or the
// constant's name and "%V" for the constant's value.
struct TableDialect {
    std::string_view lineEnd;
    std::string_view constant;       // a number the program can use, such as a frame count
    std::string_view addressesOpen;  // before a list of addresses
    std::string_view wordsOpen;      // before a list of 16-bit numbers
    std::string_view addressLine;    // before each line of addresses
    std::string_view wordLine;       // before each line of numbers
    std::string_view addressPrefix;  // before each label
    std::string_view rowSeparator;   // after every line of a list but its last
    std::string_view listClose;      // after a list
    std::string_view pairsOpen;      // before a list of x, y pairs of 16-bit numbers
    std::string_view pairOpen;       // before each pair, and after it pairClose
    std::string_view pairClose;
};

// Motorola syntax: equates and dc.l/dc.w lists, each under its label. dc.l aligns its data
// but not a label before it, which even puts on the list.
inline constexpr TableDialect kAsmTable{
    "\r\n",
    "%N equ %V\n",
    " even\n%N:\n",
    " even\n%N:\n",
    " dc.l\t",
    " dc.w\t",
    "",
    "",
    "",
    " even\n%N:\n",
    "",
    "",
};
// Plain GNU as: global symbols, each list on an even address.
inline constexpr TableDialect kGnuAsmTable{
    "\n",
    "\t.globl\t%N\n\t.set\t%N,%V\n",
    "\t.even\n\t.globl\t%N\n%N:\n",
    "\t.even\n\t.globl\t%N\n%N:\n",
    "\t.long\t",
    "\t.word\t",
    "",
    "",
    "",
    "\t.even\n\t.globl\t%N\n%N:\n",
    "",
    "",
};
// C: macros and arrays of pointers to the frames' first initialisers.
inline constexpr TableDialect kCTable{
    "\r\n",
    "#define %N %V\n",
    "const void *const %N[] = {\n",
    "const unsigned short %N[] = {\n",
    "\t",
    "\t",
    "&",
    ",",
    "};\n",
    "const unsigned short %N[][2] = {\n",
    "{",
    "}",
};

// Appends pattern with its "\n" as the dialect's line end, %N as name and %V as value.
void appendPattern(std::string& out, std::string_view pattern, const TableDialect& dialect,
                   std::string_view name, std::string_view value = {});
// Appends a list under its label name: open, then the items eight to a line, each line after
// linePrefix and each item after itemPrefix, then the dialect's close.
void appendList(std::string& out, const TableDialect& dialect, std::string_view open,
                std::string_view linePrefix, std::string_view itemPrefix,
                const std::vector<std::string>& items, std::string_view name);

// The table text that follows a sheet's frames (after one empty line): NAME_FRAME_COUNT,
// NAME_WIDTH, NAME_HEIGHT and NAME_frames, with --crop NAME_offsets (an x, y pair an entry),
// with --mirror NAME_frames_mirror (and NAME_offsets_mirror), then for each animation
// NAME_A_LENGTH, NAME_A_frames and NAME_A_durations. The entries are the frames' first labels
// (NAME_k_light for both Graphlib kinds).
std::string frameTableText(const TableDialect& dialect, SpriteKind kind, const FrameTable& table,
                           std::string_view name);

// One stored frame of a BIN sheet: its name and its sprite file's size, in file order.
struct StoredFrame {
    std::string_view name;
    std::size_t size = 0;
};

// The index of a BIN sheet (--index), big-endian as the sprite files are: the number of
// entries N, the cell's width and height and the number of animations A (four 16-bit words);
// for each entry of NAME_frames its sprite file's byte offset and size (two 32-bit words); for
// each animation its length L (16 bits) and L pairs of 16-bit words, the entry shown and its
// duration in milliseconds. With --mirror the mirrors' entries follow (an offset and a size
// each, as many as the entries), and with --crop last the x and y (16 bits each) of every
// entry, then of every mirror's entry. stored are the sprites in the BIN file, back to back.
std::vector<std::uint8_t> binFrameIndex(const FrameTable& table,
                                        std::span<const StoredFrame> stored);

}  // namespace grivane
