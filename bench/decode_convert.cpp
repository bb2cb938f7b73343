// Decode plus convert of one picture file in memory, natively, for the page's figures
// (bench/web_timings.py times the same file in the page): the loader's decodePicture, then
// Graphlib BIN, RUNS times. Prints the medians in microseconds of both together and of the
// conversion alone. "sheet" reads the file within the sheet's limit of 4096 x 4096, "metered"
// the same with a meter counting the decoder's rows or frames, to show what counting costs.
// Usage: decode_convert FILE [RUNS] [sheet|metered]
#include "conversion/palette_slots.h"
#include "conversion/sprite_layouts.h"
#include "picture/picture_loader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_convert FILE [RUNS] [sheet|metered]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 100);
    const std::string mode = argc > 3 ? argv[3] : "";
    grivane::WorkMeter meter;
    grivane::PictureLoadOptions options;
    if (mode == "sheet" || mode == "metered") options.limit = {4096, 4096};
    if (mode == "metered") options.meter = &meter;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    std::vector<double> whole;
    std::vector<double> alone;
    std::size_t size = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const grivane::PictureLoadResult loaded = grivane::decodePicture(bytes, argv[1], options);
        if (!loaded.picture) {
            std::fprintf(stderr, "decode_convert: %s: %s\n", argv[1], loaded.error->reason.c_str());
            return 1;
        }
        const auto converting = Clock::now();
        size += grivane::spriteBytes(grivane::SpriteKind::Graphlib, loaded.picture->surface,
                                     grivane::PaletteSlots::defaults())
                    .size();
        alone.push_back(since(converting));
        whole.push_back(since(start));
    }
    const auto median = [runs](std::vector<double>& times) {
        std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
        return times[static_cast<std::size_t>(runs / 2)];
    };
    std::printf("%.1f %.1f\n", median(whole), median(alone));
    return size > 0 ? 0 : 1;
}
