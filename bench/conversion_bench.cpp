// Converting the largest picture in every kind and form; BIN builds the bytes without writing.
#include "bench_picture.h"
#include "conversion/output_form.h"
#include "conversion/palette_coverage.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_sheet.h"
#include "conversion/sprite_text.h"
#include "files/file_output.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

namespace grivane {
namespace {

const PictureSurface& largestPicture() {
    static const PictureSurface picture = bench::largestPicture();
    return picture;
}

void convert(benchmark::State& state, SpriteKind kind, OutputFormat format) {
    const PictureSurface& picture = largestPicture();
    const PaletteSlots slots = PaletteSlots::defaults();
    std::size_t size = 0;
    for (auto _ : state) {
        if (format == OutputFormat::Bin) {
            auto bytes = spriteBytes(kind, picture, slots);
            size = bytes.size();
            benchmark::DoNotOptimize(bytes.data());
        } else {
            auto text = spriteText(kind, picture, slots, format, "sprite");
            size = text.size();
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// One layout through each plane path this processor runs (0 scalar, 1 SSE2, 2 AVX2), with the
// text printed from the bytes; skipped where the processor lacks the path.
void convertOnPath(benchmark::State& state, SpriteKind kind, OutputFormat format) {
    const auto path = static_cast<PlanePath>(state.range(0));
    const auto paths = supportedPlanePaths();
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    state.SetLabel(std::string(planePathName(path)));
    for (auto _ : state) {
        Sprite sprite = buildSprite(kind, largestPicture(), PaletteSlots::defaults(), path);
        if (format == OutputFormat::Bin) {
            benchmark::DoNotOptimize(sprite.bytes.data());
        } else {
            std::string text = printSpriteText(sprite, textDialectFor(format), "sprite");
            benchmark::DoNotOptimize(text.data());
        }
    }
}

// The coverage report alone, as a preview would ask for it.
void coverageOnly(benchmark::State& state) {
    for (auto _ : state) {
        PaletteCoverage coverage = paletteCoverage(largestPicture(), PaletteSlots::defaults());
        benchmark::DoNotOptimize(coverage.unmatched);
    }
}

// The largest picture with no pixel in any slot, as a photograph opened with the default
// palette: each pixel one of `colors` colours drawn at random from a fixed seed, or with 0 each
// pixel a colour of its own drawn from all 2^24.
const PictureSurface& offPalettePicture(int colors) {
    static std::map<int, PictureSurface> made;
    auto [at, added] = made.try_emplace(colors, kMaxPictureWidth, kMaxPictureHeight);
    if (!added) return at->second;
    std::mt19937 random(7);
    std::vector<ColorValue> chosen(static_cast<std::size_t>(colors));
    std::uniform_int_distribution<ColorValue> anyColor(0, 0xFFFFFF);
    const PaletteSlots slots = PaletteSlots::defaults();
    const auto offPalette = [&] {
        const ColorValue color = anyColor(random);
        const bool inSlot = color == slots.white || color == slots.lightGray ||
                            color == slots.darkGray || color == slots.black;
        return inSlot ? color ^ 1 : color;
    };
    for (ColorValue& color : chosen) color = offPalette();
    std::uniform_int_distribution<int> pick(0, std::max(colors - 1, 0));
    for (int y = 0; y < kMaxPictureHeight; ++y) {
        for (int x = 0; x < kMaxPictureWidth; ++x)
            at->second.setPixel(x, y, colors == 0 ? offPalette() : chosen[pick(random)]);
    }
    return at->second;
}

// The coverage report of such a picture: every pixel unmatched, its colours listed once.
void coverageOffPalette(benchmark::State& state) {
    const PictureSurface& picture = offPalettePicture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PaletteCoverage coverage = paletteCoverage(picture, PaletteSlots::defaults());
        benchmark::DoNotOptimize(coverage.unmatchedColors.data());
    }
}

// Such a picture converted, Graphlib BIN: the conversion counts its coverage as it goes.
void convertOffPalette(benchmark::State& state) {
    const PictureSurface& picture = offPalettePicture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto bytes = spriteBytes(SpriteKind::Graphlib, picture, PaletteSlots::defaults());
        benchmark::DoNotOptimize(bytes.data());
    }
}

// The BIN form as the user gets it: bytes built, then written and flushed atomically to /tmp.
void convertAndWrite(benchmark::State& state) {
    const std::string path = "/tmp/grivane-bench-" + std::to_string(::getpid()) + ".bin";
    for (auto _ : state) {
        const auto bytes =
            spriteBytes(SpriteKind::GraphlibMasked, largestPicture(), PaletteSlots::defaults());
        if (writeFileAtomically(path, bytes)) state.SkipWithError("the write failed");
    }
    ::unlink(path.c_str());
}

// The largest sheet, 4096 x 4096, cut into 65,536 frames of 16 x 16 and joined into one output.
void convertSheet(benchmark::State& state, SpriteKind kind, OutputFormat format) {
    static const PictureSurface sheet = [] {
        const PaletteSlots slots = PaletteSlots::defaults();
        const ColorValue colors[] = {slots.white, slots.lightGray, slots.darkGray, slots.black,
                                     0x00123456};
        std::mt19937 random(15);
        std::uniform_int_distribution<int> pick(0, 4);
        PictureSurface result(kMaxSheetWidth, kMaxSheetHeight);
        for (int y = 0; y < kMaxSheetHeight; ++y) {
            for (int x = 0; x < kMaxSheetWidth; ++x) result.setPixel(x, y, colors[pick(random)]);
        }
        return result;
    }();
    const auto grid = sheetGrid(sheet.width(), sheet.height(), {16, 16});
    const std::vector<FrameCell> cells = frameCells(*grid);
    const OutputForm& form = outputForm(format);
    const SpriteGeometry geometry = spriteGeometry(kind, grid->frame.width, grid->frame.height);
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> joined;
        FramesWriter writer(form, [&joined](std::span<const std::uint8_t> part) {
            joined.insert(joined.end(), part.begin(), part.end());
        });
        convertSheet(sheet, cells, kind, PaletteSlots::defaults(), "frame",
                     [&](SheetFrame&& frame) {
                         writer.addFrame(kind, geometry, frame.sprite.bytes, frame.name);
                     });
        size = joined.size();
        benchmark::DoNotOptimize(joined.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK_CAPTURE(convert, GenlibBin, SpriteKind::Genlib, OutputFormat::Bin);
BENCHMARK_CAPTURE(convert, GenlibAsm, SpriteKind::Genlib, OutputFormat::Asm);
BENCHMARK_CAPTURE(convert, GenlibC, SpriteKind::Genlib, OutputFormat::C);
BENCHMARK_CAPTURE(convert, GraphlibBin, SpriteKind::Graphlib, OutputFormat::Bin);
BENCHMARK_CAPTURE(convert, GraphlibAsm, SpriteKind::Graphlib, OutputFormat::Asm);
BENCHMARK_CAPTURE(convert, GraphlibC, SpriteKind::Graphlib, OutputFormat::C);
BENCHMARK_CAPTURE(convert, MaskedBin, SpriteKind::GraphlibMasked, OutputFormat::Bin);
BENCHMARK_CAPTURE(convert, MaskedAsm, SpriteKind::GraphlibMasked, OutputFormat::Asm);
BENCHMARK_CAPTURE(convert, MaskedC, SpriteKind::GraphlibMasked, OutputFormat::C);
BENCHMARK_CAPTURE(convertOnPath, GenlibBin, SpriteKind::Genlib, OutputFormat::Bin)
    ->DenseRange(0, 2);
BENCHMARK_CAPTURE(convertOnPath, GraphlibBin, SpriteKind::Graphlib, OutputFormat::Bin)
    ->DenseRange(0, 2);
BENCHMARK_CAPTURE(convertOnPath, MaskedBin, SpriteKind::GraphlibMasked, OutputFormat::Bin)
    ->DenseRange(0, 2);
BENCHMARK_CAPTURE(convertOnPath, MaskedAsm, SpriteKind::GraphlibMasked, OutputFormat::Asm)
    ->DenseRange(0, 2);
BENCHMARK(coverageOnly);
BENCHMARK(coverageOffPalette)->Arg(0)->Arg(16)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(convertOffPalette)->Arg(0)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(convertAndWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convertSheet, MaskedBin, SpriteKind::GraphlibMasked, OutputFormat::Bin)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertSheet, MaskedAsm, SpriteKind::GraphlibMasked, OutputFormat::Asm)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace grivane

BENCHMARK_MAIN();
