// Redrawing the preview window for the largest picture: the drawing alone, and a whole redraw
// as a palette change causes it (convert, read back, draw, paint the window).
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
    PreviewWindow window([kind] {
        return PreviewWindow::Input{largestPicture(), PaletteSlots::defaults(), kind};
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
BENCHMARK_CAPTURE(redraw, GraphlibMasked, SpriteKind::GraphlibMasked)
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
