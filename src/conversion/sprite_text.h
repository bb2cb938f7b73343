// Source text printed from a sprite's BIN bytes, in a dialect described by one table row.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_layouts.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace grivane {

// Lines of hexadecimal values: opener, the first value behind firstPrefix, every later one
// behind laterPrefix, rowSeparator on every line but the last, lineEnd. Values are one byte
// (two digits) or a big-endian pair of bytes (four digits), upper-case, leading zeros kept.
// The pieces are copied as blocks: opener, separator and line end at most 16 characters, each
// prefix at most 6.
struct DataLineForm {
    std::string_view opener;
    std::string_view firstPrefix;
    std::string_view laterPrefix;
    std::string_view rowSeparator;
    std::string_view lineEnd;
};

// Appends bytes as data lines of valuesPerLine values (the last line may be shorter), each value
// bytesPerValue (1 or 2) bytes; bytes.size() must be a multiple of bytesPerValue. Each value is
// one lookup in a 256-entry table per byte, written into out's one buffer.
void appendDataLines(std::string& out, std::span<const std::uint8_t> bytes, int bytesPerValue,
                     int valuesPerLine, const DataLineForm& form);

// One row of the dialect table: everything a text dialect puts around the values.
//
// The pieces named ...Head, ...Tail and ...Separator are patterns: "\n" stands for lineEnd,
// "%L" for the block's label (the sprite name, followed by "_light" or "_dark" in the Graphlib
// kinds), "%N" for the sprite name alone, "%H" for the height, "%G" for the groups per row (Ww
// or Wb), "%W" for the picture's own width in pixels, "%S" for the BIN file's size in bytes and
// "%%" for a percent sign; numbers in plain decimal.
//
// A Genlib text is genlibHead, the word-pair rows as wordLines (2 x Ww words a line, in BIN
// order: dark word, light word), genlibTail. A Graphlib text is the light block, spriteSeparator
// and the dark block; a block is graphlibHead, the plane's rows as byteLines (Wb bytes a line),
// for the masked kind maskSeparator and the mask's rows, then graphlibTail.
//
// To add a dialect, add a row below and give it a name where the callers choose one.
struct TextDialect {
    std::string_view lineEnd;
    std::string_view genlibHead;
    std::string_view genlibTail;
    std::string_view graphlibHead;
    std::string_view maskSeparator;
    std::string_view graphlibTail;
    std::string_view spriteSeparator;
    DataLineForm byteLines;
    DataLineForm wordLines;
};

// " dc.b"/" dc.w" lines with "$" hexadecimal, CR LF.
inline constexpr TextDialect kAsmDialect{
    "\r\n",
    "%L:\n dc.b\t%H,%G\n",
    "",
    "%L:\n dc.w\t%H,%G\n",
    "\n",
    "",
    "\n",
    {" dc.b\t", "$", ",$", "", "\r\n"},
    {" dc.w\t", "$", ",$", "", "\r\n"},
};

// Initialisers with "0x" hexadecimal, CR LF; the Genlib type BGS is the library's own.
inline constexpr TextDialect kCDialect{
    "\r\n",
    "BGS %L = {\n\t%H,%G,\n{",
    "}};\n",
    "%L = {\n\t%H,%G,\n{",
    "},\n{",
    "}};\n",
    "\n",
    {"\t", "0x", ",0x", ",", "\r\n"},
    {"\t", "0x", ",0x", ",", "\r\n"},
};

// The ASM text for GNU as without MRI mode (grivane-convert --syntax gnu; the windows do not
// write it), LF. The lines of kAsmDialect with ".byte"/".word" in "0x" hexadecimal, and each
// label global and on an even address: without MRI mode .word does not align by itself, and
// the 68000 faults on a word at an odd address. So plain GNU as for a big-endian 68000 target
// assembles the BIN bytes, with a zero byte before the dark sprite where the light one has odd
// length, exactly as MRI mode's dc.w puts it.
inline constexpr TextDialect kGnuAsmDialect{
    "\n",
    "\t.even\n\t.globl\t%L\n%L:\n\t.byte\t%H,%G\n",
    "",
    "\t.even\n\t.globl\t%L\n%L:\n\t.word\t%H,%G\n",
    "\n",
    "",
    "\n",
    {"\t.byte\t", "0x", ",0x", "", "\n"},
    {"\t.word\t", "0x", ",0x", "", "\n"},
};

// The dialect of the ASM and C output forms (anything but C is ASM).
const TextDialect& textDialectFor(OutputFormat format);

// Appends pattern (see TextDialect) with its placeholders filled in.
void appendPattern(std::string& out, std::string_view pattern, const TextDialect& dialect,
                   std::string_view label, std::string_view spriteName,
                   const SpriteGeometry& geometry, std::size_t byteCount);

// The text of a sprite of this kind and geometry from its BIN bytes, which must be a sprite
// file of that kind (as buildSprite makes it).
std::string printSpriteText(SpriteKind kind, const SpriteGeometry& geometry,
                            std::span<const std::uint8_t> bytes, const TextDialect& dialect,
                            std::string_view spriteName);
inline std::string printSpriteText(const Sprite& sprite, const TextDialect& dialect,
                                   std::string_view spriteName) {
    return printSpriteText(sprite.kind, sprite.geometry, sprite.bytes, dialect, spriteName);
}

// The text of the picture's sprite in the ASM or C form: buildSprite, then printSpriteText.
std::string spriteText(SpriteKind kind, const PictureSurface& picture, const PaletteSlots& palette,
                       OutputFormat format, std::string_view spriteName);

}  // namespace grivane
