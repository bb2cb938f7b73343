// The self-contained C header form: a sprite's BIN bytes as an array with its size macros.
#pragma once

#include "conversion/frame_table.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_layouts.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grivane {

// bytes are the sprite's BIN bytes of the given kind, exactly as the file holds them. The
// header declares them as `static const unsigned char NAME[]`, with NAME_WIDTH (the picture's
// own width in pixels, before the rows were padded), NAME_HEIGHT, NAME_SIZE and, for both Graphlib
// kinds, NAME_light and NAME_dark pointing at the two sprites. Lines end in LF; the name is used
// verbatim (the caller warns when it is no identifier). The include guard is made from guardName
// (see headerGuardName), or from the name when guardName is empty. docs/formats.md shows a whole
// header.
std::string headerText(SpriteKind kind, const SpriteGeometry& geometry,
                       std::span<const std::uint8_t> bytes, std::string_view name,
                       std::string_view guardName = {});
inline std::string headerText(const Sprite& sprite, std::string_view name) {
    return headerText(sprite.kind, sprite.geometry, sprite.bytes, name);
}

// A sheet's frames in one header: NAME_WIDTH, NAME_HEIGHT and NAME_SIZE of each frame,
// NAME_FRAME_COUNT, one array (and for Graphlib NAME_k_light and NAME_k_dark) a frame under its
// own name, and NAME_frames[], the arrays in order. Every frame has frameGeometry. With a table,
// NAME_frames[] lists the table's entries (a frame stored once may appear twice), and each
// animation adds NAME_A_LENGTH, NAME_A_frames[] and NAME_A_durations[], and all of them one
// enum NAME_animation of NAME_A_ANIMATION values and NAME_ANIMATION_COUNT. With mirrors in the
// table, NAME_frames_mirror[] follows NAME_frames[].
struct HeaderFrame {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
    // A frame of another geometry than the sheet's (--crop); nothing: the sheet's.
    const SpriteGeometry* geometry = nullptr;
    // --crop: where the frame's sprite lies in its cell, as NAME_k_X and NAME_k_Y.
    std::optional<FrameOffset> offset = std::nullopt;
};
std::string sheetHeaderText(SpriteKind kind, const SpriteGeometry& frameGeometry,
                            std::span<const HeaderFrame> frames, std::string_view name,
                            const FrameTable* table = nullptr, std::string_view guardName = {});

// sheetHeaderText in its three parts, so that a sheet's frames can be printed as they come: the
// opening (largest: the largest frame's BIN bytes; entries: the entries of NAME_frames[]), each
// frame, and the lists and animations that close it.
std::string sheetHeaderOpening(SpriteKind kind, const SpriteGeometry& frameGeometry,
                               std::size_t largest, std::size_t entries, std::string_view name,
                               std::string_view guardName);
std::string sheetHeaderFrame(SpriteKind kind, const HeaderFrame& frame);
std::string sheetHeaderClosing(const std::vector<std::string_view>& entries, std::string_view name,
                               const FrameTable* table);

// The include guard for a name: GRIVANE_, the name's letters and digits in upper case with
// every other run of characters as one '_', then _H ("hero-walk" gives GRIVANE_HERO_WALK_H).
std::string includeGuard(std::string_view name);

// What the include guard of a header written to a file is made from: the file's own name (without
// its folders) and the sprite name, so that two header files differ in their guards unless both
// their names and their sprites' names are alike ("gfx/ship.h" and "sprite" give
// GRIVANE_SHIP_H_SPRITE_H). A header with no file (standard output) has the name alone.
std::string headerGuardName(std::string_view filePath, std::string_view name);

}  // namespace grivane
