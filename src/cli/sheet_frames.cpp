// The pass over a sheet's frames, and each frame or mirror image converted from the sheet.
#include "cli/sheet_frames.h"

#include "conversion/work_meter.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace grivane {

Sprite SheetSource::convert(const FrameCell& cell, bool mirror) const {
    const PictureSurface& sheet = picture_.surface();
    if (!mirror) return buildSprite(job_.kind, frameView(sheet, cell), picture_.palette);
    const PictureSurface turned = mirroredCell(sheet, grid_, cell.index);
    const int left = cell.index % grid_.columns * grid_.frame.width;
    const int top = cell.index / grid_.columns * grid_.frame.height;
    return buildSprite(
        job_.kind,
        PictureView(turned).part(cell.left - left, cell.top - top, cell.width, cell.height),
        picture_.palette);
}

SpriteGeometry SheetSource::geometryOf(const Sprite& sprite) const {
    return job_.crop ? sprite.geometry
                     : spriteGeometry(job_.kind, grid_.frame.width, grid_.frame.height);
}

namespace {

// FNV-1a: a repeat is confirmed byte for byte, so the hash need only be quick and spread well.
std::uint64_t hashOf(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

bool anyDedupe(const ConvertJob& job) {
    return job.dedupe || std::any_of(job.sameSprite.begin(), job.sameSprite.end(),
                                     [](const ConvertJob& other) { return other.dedupe; });
}

// The sheet's coverage from its frames' as they come: counts added, the first unmatched pixel in
// the sheet's own row-major order, the colours merged.
void addCoverage(PaletteCoverage& sheet, const PaletteCoverage& part, const FrameCell& cell) {
    sheet.black += part.black;
    sheet.lightGray += part.lightGray;
    sheet.darkGray += part.darkGray;
    sheet.white += part.white;
    sheet.unmatched += part.unmatched;
    if (part.firstUnmatched) {
        UnmatchedPixel first = *part.firstUnmatched;
        first.x += cell.left;
        first.y += cell.top;
        if (!sheet.firstUnmatched ||
            std::pair(first.y, first.x) <
                std::pair(sheet.firstUnmatched->y, sheet.firstUnmatched->x)) {
            sheet.firstUnmatched = first;
        }
    }
    sheet.unmatchedColors.insert(sheet.unmatchedColors.end(), part.unmatchedColors.begin(),
                                 part.unmatchedColors.end());
}

void mergeColors(std::vector<ColorValue>& colors) {
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
}

class Pass {
public:
    Pass(const SheetSource& source, bool withPreview, const StorePiece& store)
        : source_(source), job_(source.job()), store_(store), dedupe_(anyDedupe(job_)) {
        if (!withPreview) return;
        const PictureSurface& sheet = source.picture().surface();
        pass_.preview = PreviewImage{
            sheet.width(), sheet.height(),
            std::vector<std::uint32_t>(
                static_cast<std::size_t>(sheet.width()) * static_cast<std::size_t>(sheet.height()),
                job_.kind == SpriteKind::GraphlibMasked ? 0u : 0xFFFFFFFFu)};
    }

    void take(const FrameCell& whole, bool mirror);
    SheetPass finish() {
        mergeColors(pass_.coverage.unmatchedColors);
        return std::move(pass_);
    }

private:
    std::optional<std::size_t> repeated(const Piece& piece, const Sprite& sprite) const;
    void keep(Piece piece, const Sprite& sprite);
    void show(const FrameCell& cell, const Sprite& sprite);

    const SheetSource& source_;
    const ConvertJob& job_;
    const StorePiece& store_;
    const bool dedupe_;
    SheetPass pass_;
    std::unordered_multimap<std::uint64_t, std::size_t> firsts_;  // hash: a first's index
    std::size_t colorsMerged_ = 0;
};

void Pass::take(const FrameCell& whole, bool mirror) {
    FrameCell cell = whole;
    Sprite sprite = source_.convert(cell, mirror);
    if (!mirror) {
        addCoverage(pass_.coverage, sprite.coverage, cell);
        // Merged now and then, so that a sheet of many colours of no slot holds each once.
        if (pass_.coverage.unmatchedColors.size() > 2 * colorsMerged_ + 4096) {
            mergeColors(pass_.coverage.unmatchedColors);
            colorsMerged_ = pass_.coverage.unmatchedColors.size();
        }
    }
    if (job_.crop) {
        // Each frame that draws converted again from the part it draws.
        SheetFrame frame{cell, {}, std::move(sprite)};
        const std::optional<FrameCell> part = drawnPart(frame);
        const std::size_t size = frame.sprite.bytes.size();
        sprite = std::move(frame.sprite);
        if (part) {
            cell = *part;
            sprite = source_.convert(cell, mirror);
            pass_.cropped += size - sprite.bytes.size();
        } else if (!job_.skipEmpty) {
            pass_.cropped += size;
        }
    }
    if (!mirror && pass_.preview) show(cell, sprite);
    stepWork(job_.meter);
    if ((job_.skipEmpty || job_.crop) && drawsNothing(job_.kind, sprite.coverage)) return;
    const SheetGrid& grid = source_.grid();
    Piece piece{cell,
                job_.spriteName + "_" + std::to_string(cell.index) + (mirror ? "_mirror" : ""),
                mirror,
                {cell.left - cell.index % grid.columns * grid.frame.width,
                 cell.top - cell.index / grid.columns * grid.frame.height},
                sprite.bytes.size(),
                hashOf(sprite.bytes)};
    keep(std::move(piece), sprite);
}

// The first kept piece with the same bytes and offset, found by the hash and confirmed against
// its bytes converted again, so that two pieces whose hashes collide are never merged.
std::optional<std::size_t> Pass::repeated(const Piece& piece, const Sprite& sprite) const {
    const auto [from, to] = firsts_.equal_range(piece.hash);
    for (auto it = from; it != to; ++it) {
        const Piece& earlier = pass_.kept[it->second];
        if (earlier.size == piece.size && earlier.offset == piece.offset &&
            source_.convert(earlier).bytes == sprite.bytes) {
            return it->second;
        }
    }
    return std::nullopt;
}

void Pass::keep(Piece piece, const Sprite& sprite) {
    const std::size_t index = pass_.kept.size();
    piece.first = index;
    if (dedupe_) {
        if (const std::optional<std::size_t> first = repeated(piece, sprite)) {
            piece.first = *first;
        } else {
            firsts_.emplace(piece.hash, index);
        }
    }
    if (!piece.mirror) ++pass_.keptFrames;
    pass_.kept.push_back(std::move(piece));
    if (storedBy(job_.dedupe, pass_.kept.back(), index)) store_(pass_.kept.back(), sprite);
}

// The frame's sprite decoded and put in its place, so that the preview shows what the frame's
// data will look like; what no sprite covers (a cropped frame's margins) draws nothing.
void Pass::show(const FrameCell& cell, const Sprite& sprite) {
    const std::optional<PreviewImage> decoded = decodeSprite(sprite.kind, sprite.bytes);
    if (!decoded) {
        pass_.preview.reset();
        return;
    }
    PreviewImage& image = *pass_.preview;
    for (int y = 0; y < cell.height; ++y) {
        const auto from = decoded->pixels.begin() + static_cast<std::ptrdiff_t>(y) * decoded->width;
        std::copy(from, from + cell.width,
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(cell.top + y) * image.width +
                      cell.left);
    }
}

}  // namespace

SheetPass convertPieces(const SheetSource& source, bool withPreview, const StorePiece& store) {
    const std::vector<FrameCell> cells = frameCells(source.grid());
    const bool mirror = source.job().mirror;
    beginWork(source.job().meter, "frames converted", cells.size() * (mirror ? 2 : 1));
    Pass pass(source, withPreview, store);
    for (const FrameCell& cell : cells) pass.take(cell, false);
    if (mirror) {
        for (const FrameCell& cell : cells) pass.take(cell, true);
    }
    return pass.finish();
}

}  // namespace grivane
