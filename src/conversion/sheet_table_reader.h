// A sheet's frame table read back: which stored sprite each frame shows, and where in its cell.
#pragma once

#include "conversion/data_position.h"
#include "conversion/frame_table.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_reader.h"
#include "conversion/work_meter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace grivane {

// An entry that shows no sprite: a frame that draws nothing, cut away by --crop.
inline constexpr std::size_t kNoSprite = static_cast<std::size_t>(-1);

// What the table of a sheet says: its cell, and for each entry of NAME_frames the stored sprite
// it shows (counted from 0 in the order of the data, or kNoSprite) and where that sprite lies in
// the cell.
struct SheetTable {
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<std::size_t> entries;
    std::vector<FrameOffset> offsets;  // one an entry
    bool operator==(const SheetTable&) const = default;
};

// The table of a text of the ASM, GNU as, C or header form that holds spriteCount sprites, as
// grivane-convert --table (or -f h) writes it; nothing for a text without one, and for BIN data.
// The entries are the stored sprites' first labels (the header's arrays), the cell is
// NAME_WIDTH x NAME_HEIGHT, and the offsets come from NAME_offsets (the header's NAME_k_X and
// NAME_k_Y); a table naming a label the data has not is refused at its line. The meter, when
// given, counts off the share of the text looked through.
std::variant<std::optional<SheetTable>, SpriteDataError> readTextTable(
    SpriteKind kind, std::span<const std::uint8_t> data, std::size_t spriteCount,
    WorkMeter* meter = nullptr);

// The bytes of the sprite's BIN file: the size its head and width give.
std::size_t binSpriteSize(SpriteKind kind, const SpriteImage& sprite);

// The index of a BIN sheet (binFrameIndex in conversion/frame_table.h) for the sprites read from
// that BIN file: each entry is the sprite at its offset, which must be where a sprite starts
// and of its size. The words of an index that is none, with the byte where it goes wrong.
std::variant<SheetTable, SpriteDataError> readBinIndex(SpriteKind kind,
                                                       std::span<const std::uint8_t> index,
                                                       const std::vector<SpriteImage>& sprites);

// Every entry's frame as a sprite of the whole cell: its stored sprite at its offset, cut to
// the cell, on nothing (White, or transparent in the masked kind); an entry of kNoSprite is
// nothing only. The words when a sprite does not fit its cell. The meter, when given, counts
// off the frames.
std::variant<std::vector<SpriteImage>, std::string> framesInCells(
    SpriteKind kind, const SheetTable& table, const std::vector<SpriteImage>& stored,
    WorkMeter* meter = nullptr);

}  // namespace grivane
