// Converting the largest picture in every kind and form; BIN builds the bytes without writing.
#include "conversion/file_output.h"
#include "conversion/sprite_layouts.h"

#include <random>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace grivane {
namespace {

// Every grey level and some colours in no slot, from a fixed seed.
const PictureSurface& largestPicture() {
    static const PictureSurface picture = [] {
        const PaletteSlots slots = PaletteSlots::defaults();
        const ColorValue colours[] = {slots.white, slots.lightGray, slots.darkGray, slots.black,
                                      0x00123456};
        std::mt19937 random(1);
        std::uniform_int_distribution<int> pick(0, 4);
        PictureSurface result(kMaxPictureWidth, kMaxPictureHeight);
        for (int y = 0; y < kMaxPictureHeight; ++y) {
            for (int x = 0; x < kMaxPictureWidth; ++x) result.setPixel(x, y, colours[pick(random)]);
        }
        return result;
    }();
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

BENCHMARK_CAPTURE(convert, GenlibBin, SpriteKind::Genlib, OutputFormat::Bin);
BENCHMARK_CAPTURE(convert, GenlibAsm, SpriteKind::Genlib, OutputFormat::Asm);
BENCHMARK_CAPTURE(convert, GenlibC, SpriteKind::Genlib, OutputFormat::C);
BENCHMARK_CAPTURE(convert, GraphlibBin, SpriteKind::Graphlib, OutputFormat::Bin);
BENCHMARK_CAPTURE(convert, GraphlibAsm, SpriteKind::Graphlib, OutputFormat::Asm);
BENCHMARK_CAPTURE(convert, GraphlibC, SpriteKind::Graphlib, OutputFormat::C);
BENCHMARK_CAPTURE(convert, MaskedBin, SpriteKind::GraphlibMasked, OutputFormat::Bin);
BENCHMARK_CAPTURE(convert, MaskedAsm, SpriteKind::GraphlibMasked, OutputFormat::Asm);
BENCHMARK_CAPTURE(convert, MaskedC, SpriteKind::GraphlibMasked, OutputFormat::C);
BENCHMARK(convertAndWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace grivane

BENCHMARK_MAIN();
