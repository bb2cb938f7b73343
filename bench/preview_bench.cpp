// Redrawing the preview window: for the largest picture the drawing alone, and a whole redraw
// as a palette change causes it (convert, read back, draw, paint the window), also for the
// small sprites that the preview zooms furthest.
#include "bench_picture.h"
#include "preview/preview_picture.h"
#include "preview/preview_window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace grivane {
namespace {

const PictureSurface& largestPicture() {
    static const PictureSurface picture = bench::largestPicture();
    return picture;
}

void draw(benchmark::State& state, SpriteKind kind) {
    const PaletteSlots palette = PaletteSlots::defaults();
    for (auto _ : state) {
        PreviewPicture preview = drawPreview(largestPicture(), palette, kind);
        benchmark::DoNotOptimize(preview.image.constBits());
    }
}

void redraw(benchmark::State& state, SpriteKind kind) {
    // The largest picture, or a random one of the size given (range 0 by range 1).
    const PictureSurface picture =
        state.range(0) == 0 ? largestPicture()
                            : bench::randomPicture(int(state.range(0)), int(state.range(1)));
    PreviewWindow window([kind, &picture] {
        return PreviewWindow::Input{picture, PaletteSlots::defaults(), kind};
    });
    window.show();
    for (auto _ : state) {
        window.refresh();
        window.repaint();  // painted now, not at the next turn of an event loop
    }
}

BENCHMARK_CAPTURE(draw, Genlib, SpriteKind::Genlib)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(draw, Graphlib, SpriteKind::Graphlib)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(draw, GraphlibMasked, SpriteKind::GraphlibMasked)->Unit(benchmark::kMicrosecond);
// 240 x 128 at 2x; 16 x 16 at 16x; 16 x 8 at 30x (480 x 240, the most screen pixels); 1 x 1
// at 60x.
BENCHMARK_CAPTURE(redraw, GraphlibMasked, SpriteKind::GraphlibMasked)
    ->Args({0, 0})
    ->Args({16, 16})
    ->Args({16, 8})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace grivane

int main(int argc, char** argv) {
    // The window is painted into memory; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
