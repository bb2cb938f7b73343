// The index of a project's sprites: one header, or one assembler file, that takes in every
// sprite's own file and lists the sprites with their sizes.
#pragma once

#include "conversion/frame_table.h"
#include "conversion/sprite_kind.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace grivane {

// One sprite of the index: a picture's, or one stored frame of a sheet, under its own name.
struct IndexedSprite {
    std::string name;
    SpriteKind kind = SpriteKind::Graphlib;
    std::size_t size = 0;  // the bytes of its BIN data
};

// The header: a #include of each file, in order, then the enum NAME_id of the ids NAME_ID_s
// (0 up, in order), NAME_COUNT, and NAME_data and NAME_size, each sprite's bytes and their
// count, by id. LF line ends; the guard is made from guardName. docs/formats.md shows one.
std::string indexHeaderText(std::span<const std::string> includes,
                            std::span<const IndexedSprite> sprites, std::string_view name,
                            std::string_view guardName);

// The assembler file in the dialect of kAsmTable or kGnuAsmTable: an include of each file
// (unquoted in Motorola syntax: GNU as in MRI mode takes quotes as part of the name),
// then NAME_COUNT and NAME_ID_s as numbers, and the lists NAME_data (each sprite's first
// label, as the frame tables have it) and NAME_size (32-bit counts of bytes).
std::string indexAsmText(const TableDialect& dialect, std::span<const std::string> includes,
                         std::span<const IndexedSprite> sprites, std::string_view name);

}  // namespace grivane
