// One conversion of the largest picture, repeated, for instruction counts under callgrind:
// conversion_count KIND FORMAT [PATH [REPEATS [exact]]]; only grivane_measured_conversion is
// meant to be collected (bench/instructions_per_pixel.sh).
#include "bench_picture.h"
#include "conversion/sprite_layouts.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifdef GRIVANE_COUNT_PATHS
#include "conversion/sprite_text.h"
#endif

namespace {

using namespace grivane;

struct Job {
    SpriteKind kind;
    OutputFormat format;
    int path;  // -1: the program's default
};

// Returns only the output's size. A path of 0 or more takes effect only when GRIVANE_COUNT_PATHS
// is defined; otherwise the path is ignored and the default conversion runs.
std::size_t convertOnce(const Job& job, const PictureSurface& picture) {
    const PaletteSlots slots = PaletteSlots::defaults();
#ifdef GRIVANE_COUNT_PATHS
    if (job.path >= 0) {
        const Sprite sprite =
            buildSprite(job.kind, picture, slots, static_cast<PlanePath>(job.path));
        if (job.format == OutputFormat::Bin) return sprite.bytes.size();
        return printSpriteText(sprite, textDialectFor(job.format), "sprite").size();
    }
#endif
    if (job.format == OutputFormat::Bin) return spriteBytes(job.kind, picture, slots).size();
    return spriteText(job.kind, picture, slots, job.format, "sprite").size();
}

}  // namespace

// The C linkage gives a plain, unmangled symbol that callgrind can be told to collect by name, and
// noinline keeps the call from being folded into main, where that name would be lost.
extern "C" __attribute__((noinline)) std::size_t grivane_measured_conversion(
    const Job* job, const PictureSurface* picture) {
    return convertOnce(*job, *picture);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: conversion_count genlib|graphlib|masked bin|asm|c "
                     "[default|scalar|sse2|avx2 [REPEATS [exact]]]\n");
        return 2;
    }
    const std::string kind = argv[1], format = argv[2], path = argc > 3 ? argv[3] : "default";
    // The last branch of each choice takes every other word, so "masked", "asm" and "default" are
    // never compared: "genlib c sse2" gives Genlib, C and 1, while an unknown path gives -1.
    Job job{kind == "genlib"     ? SpriteKind::Genlib
            : kind == "graphlib" ? SpriteKind::Graphlib
                                 : SpriteKind::GraphlibMasked,
            format == "bin" ? OutputFormat::Bin
            : format == "c" ? OutputFormat::C
                            : OutputFormat::Asm,
            path == "scalar" ? 0
            : path == "sse2" ? 1
            : path == "avx2" ? 2
                             : -1};
    // Text that is no number counts as 0, which leaves only the warm-up conversion.
    const int repeats = argc > 4 ? std::atoi(argv[4]) : 10;
    const bool exact = argc > 5 && std::strcmp(argv[5], "exact") == 0;
    const PictureSurface picture = bench::largestPicture(exact);
    // Calls convertOnce directly, so that the first-use cost stays outside the collected function.
    // Its size still enters the sum: 10 repeats print 11 times one output's size.
    std::size_t size = convertOnce(job, picture);  // first use: dispatch and tables
    for (int i = 0; i < repeats; ++i) size += grivane_measured_conversion(&job, &picture);
    std::printf("%zu\n", size);
    return 0;
}
