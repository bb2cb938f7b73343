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

struct FrameTable {
    // For each frame of the sheet, the name its data is stored under: its own NAME_k, or the
    // first frame of the same bytes (--dedupe); empty for a frame left out (--skip-empty).
    std::vector<std::string> storedAs;
    int frameWidth = 0;  // the cell of each frame, in pixels
    int frameHeight = 0;
    std::vector<Animation> animations;  // every frame of each one is stored

    // The names of NAME_frames, the frames left out missing.
    std::vector<std::string_view> entries() const;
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
};

// Motorola syntax: equates and dc.l/dc.w lists, each under its label. dc.l aligns its data
// but not a label before it, which even puts on the list.
inline constexpr TableDialect kAsmTable{
    "\r\n", "%N equ %V\n", " even\n%N:\n", " even\n%N:\n", " dc.l\t", " dc.w\t", "", "", "",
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
// NAME_WIDTH, NAME_HEIGHT and NAME_frames, then for each animation NAME_A_LENGTH,
// NAME_A_frames and NAME_A_durations. The entries are the frames' first labels (NAME_k_light
// for both Graphlib kinds).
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
// duration in milliseconds. stored are the frames in the BIN file, back to back.
std::vector<std::uint8_t> binFrameIndex(const FrameTable& table,
                                        std::span<const StoredFrame> stored);

}  // namespace grivane
