// Cutting a sheet into frames, converting each, and joining their outputs.
#include "conversion/sprite_sheet.h"

#include "conversion/plane_set.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"

#include <algorithm>

namespace grivane {

namespace {

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::optional<SheetGrid> sheetGrid(int sheetWidth, int sheetHeight, FrameSize frame,
                                   std::string* reason) {
    auto refuse = [&](std::string words) -> std::optional<SheetGrid> {
        if (reason) *reason = std::move(words);
        return std::nullopt;
    };
    if (frame.width < 1 || frame.height < 1 || frame.width > kMaxPictureWidth ||
        frame.height > kMaxPictureHeight) {
        return refuse("frames of " + sizeText(frame.width, frame.height) +
                      " pixels are outside 1x1 to " +
                      sizeText(kMaxPictureWidth, kMaxPictureHeight));
    }
    if (sheetWidth < 1 || sheetHeight < 1 || sheetWidth % frame.width != 0 ||
        sheetHeight % frame.height != 0) {
        return refuse("the sheet is " + sizeText(sheetWidth, sheetHeight) +
                      " pixels, not a whole number of " + sizeText(frame.width, frame.height) +
                      " frames");
    }
    return SheetGrid{frame, sheetWidth / frame.width, sheetHeight / frame.height};
}

void cutFrame(const PictureSurface& sheet, const SheetGrid& grid, int index,
              PictureSurface& frame) {
    if (frame.width() != grid.frame.width || frame.height() != grid.frame.height) {
        frame = PictureSurface(grid.frame.width, grid.frame.height);
    }
    const int left = index % grid.columns * grid.frame.width;
    const int top = index / grid.columns * grid.frame.height;
    for (int y = 0; y < grid.frame.height; ++y) {
        const auto row = sheet.row(top + y).subspan(static_cast<std::size_t>(left),
                                                    static_cast<std::size_t>(grid.frame.width));
        for (int x = 0; x < grid.frame.width; ++x)
            frame.setPixel(x, y, row[static_cast<std::size_t>(x)]);
    }
}

bool drawsNothing(SpriteKind kind, const PictureSurface& picture, const PaletteSlots& palette) {
    const PlaneSet set = planeSetFor(kind);
    for (int y = 0; y < picture.height(); ++y) {
        for (const ColorValue color : picture.row(y)) {
            const PlaneBits bits = classify(color, palette, set);
            if (set == PlaneSet::Masked ? bits.mask : bits.dark || bits.light) return false;
        }
    }
    return true;
}

std::vector<FrameOutput> convertFrames(const PictureSurface& sheet, const SheetGrid& grid,
                                       SpriteKind kind, OutputFormat format,
                                       const PaletteSlots& palette, std::string_view baseName,
                                       bool skipEmpty) {
    std::vector<FrameOutput> frames;
    frames.reserve(static_cast<std::size_t>(grid.count()));
    PictureSurface frame;
    for (int index = 0; index < grid.count(); ++index) {
        cutFrame(sheet, grid, index, frame);
        if (skipEmpty && drawsNothing(kind, frame, palette)) continue;
        FrameOutput output{index, std::string(baseName) + "_" + std::to_string(index), {}};
        if (format == OutputFormat::Bin) {
            output.data = spriteBytes(kind, frame, palette);
        } else {
            const std::string text = spriteText(kind, frame, palette, format, output.name);
            output.data.assign(text.begin(), text.end());
        }
        frames.push_back(std::move(output));
    }
    return frames;
}

std::vector<std::uint8_t> joinFrames(const std::vector<FrameOutput>& frames, OutputFormat format) {
    const bool text = format != OutputFormat::Bin;
    std::size_t size = 0;
    for (const FrameOutput& frame : frames) size += frame.data.size() + (text ? 2 : 0);
    std::vector<std::uint8_t> joined;
    joined.reserve(size);
    for (const FrameOutput& frame : frames) {
        if (text && !joined.empty()) joined.insert(joined.end(), {'\r', '\n'});
        joined.insert(joined.end(), frame.data.begin(), frame.data.end());
    }
    return joined;
}

}  // namespace grivane
