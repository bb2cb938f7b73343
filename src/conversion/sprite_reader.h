// Reading sprite data back: BIN bytes or a Grivane ASM or C text to the grey level of each pixel.
#pragma once

#include "conversion/data_position.h"
#include "conversion/sprite_kind.h"
#include "conversion/work_meter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace grivane {

// A pixel whose mask bit is 0 (masked kind only); levels 0 to 3 are White to Black.
inline constexpr std::uint8_t kTransparentLevel = 4;

// The most that one data file is read back into: enough for a 4096 x 4096 sheet of frames of
// 4 x 4 pixels, or of 16 x 16 frames at any padding.
inline constexpr std::size_t kMaxSprites = std::size_t{1} << 20;
inline constexpr std::size_t kMaxSpritePixels = std::size_t{1} << 26;

// One sprite as its data holds it, at its padded width.
struct SpriteImage {
    int width = 0;  // the padded width: 16 pixels a Genlib word, 8 a Graphlib byte
    int height = 0;
    std::vector<std::uint8_t> levels;  // row by row from the top, kTransparentLevel or 0 to 3
    int pictureWidth = 0;  // the picture's own width where the data records it (a header), or 0

    std::uint8_t levelAt(int x, int y) const {
        return levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    bool operator==(const SpriteImage&) const = default;
};

// The data may be a BIN sprite file of the kind or an ASM or C text as Grivane writes it, told
// apart by content, holding one sprite or several one after another. Text is read as its
// numbers in order, one head line and one line a row, with labels and names ignored; lines may
// end in CR LF or LF. Counts and sizes are checked as for a picture of at most 240 x 128
// pixels. A masked sprite is read with the light sprite's copy of the mask, as the preview is.
// The C header of grivane-convert -f h is read by the bytes of its arrays, and its NAME_WIDTH
// gives each sprite's pictureWidth when it lies in the sprite's last group. The meter, when
// given, counts off the share of the text read, then that of the sprites read.
std::variant<std::vector<SpriteImage>, SpriteDataError> readSprites(
    SpriteKind kind, std::span<const std::uint8_t> data, WorkMeter* meter = nullptr);

// The row of a sprite that line `line` (from 1) of a text of the ASM, GNU as or C form holds,
// counted from 1 within its plane or mask; nothing for a line that holds no row (a label, a
// head line) and for data that is no such text.
std::optional<int> rowAtLine(SpriteKind kind, std::span<const std::uint8_t> text, std::size_t line);

// The reader column of the form table (conversion/output_form.h): how a text of one form is told
// apart by its first line that is not empty, and read back whole.
struct TextReader {
    bool (*opens)(std::string_view firstLine);
    std::variant<std::vector<SpriteImage>, SpriteDataError> (*read)(SpriteKind kind,
                                                                    std::string_view text,
                                                                    WorkMeter* meter);
};
extern const TextReader kAsmReader;
extern const TextReader kCReader;
extern const TextReader kGnuAsmReader;
extern const TextReader kHeaderReader;

}  // namespace grivane
