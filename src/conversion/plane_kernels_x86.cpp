// The vector plane kernels: SSE2, 8 pixels a step in two registers; AVX2, 16 in two.
#include "conversion/plane_kernel_parts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace grivane::planes {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Each step compares its pixels with the four slots at once and applies the test order lane by
// lane: dark = Black or (Dark Gray and not Light Gray), light = Black or Light Gray, mask = any
// slot. The comparisons are packed to 16-bit lanes, in which the counts stay (a match subtracts
// its -1, adding one) until they are summed, well before a lane could overflow.
// A step in which every pixel matched costs one test more. Otherwise an unmatched pixel whose
// colour differs from the last unmatched colour (at first the Black slot, which none can equal)
// sends the step through tally.lost; a single key colour costs a comparison a step. Groups that
// reach past the picture go through the scalar groups.

// Pixel i of the step is bit 7 - i % 8 of byte i / 8 of bits (the layout's bit order).
void lostPixels(const ColorValue* pixels, int count, int x, int y, std::uint32_t bits,
                CoverageTally& tally) {
    for (int i = 0; i < count; ++i) {
        if ((bits >> (i / 8 * 8 + 7 - i % 8) & 1u) == 0) tally.lost(x + i, y, pixels[i]);
    }
}

constexpr long kFlushSteps = 30000;  // below the 32767 a 16-bit lane holds

__attribute__((target("sse2"))) long laneSum16(__m128i lanes) {
    const __m128i pairs = _mm_madd_epi16(lanes, _mm_set1_epi16(1));
    alignas(16) std::int32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), pairs);
    return static_cast<long>(sums[0]) + sums[1] + sums[2] + sums[3];
}

__attribute__((target("avx2"))) long laneSum16(__m256i lanes) {
    const __m256i pairs = _mm256_madd_epi16(lanes, _mm256_set1_epi16(1));
    alignas(32) std::int32_t sums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), pairs);
    long total = 0;
    for (const std::int32_t sum : sums) total += sum;
    return total;
}

// The four counters of a kernel: dark, light, both (Black) and mask lanes.
struct Counts128 {
    __m128i dark = _mm_setzero_si128(), light = dark, both = dark, mask = dark;
    long steps = 0;

    __attribute__((target("sse2"))) void flushInto(CoverageTally& tally) {
        tally.inDark += laneSum16(dark), tally.inLight += laneSum16(light);
        tally.inBoth += laneSum16(both), tally.inMask += laneSum16(mask);
        dark = light = both = mask = _mm_setzero_si128();
        steps = 0;
    }
};

struct Counts256 {
    __m256i dark, light, both, mask;
    long steps = 0;

    __attribute__((target("avx2"))) void clear() {
        dark = light = both = mask = _mm256_setzero_si256();
        steps = 0;
    }
    __attribute__((target("avx2"))) void flushInto(CoverageTally& tally) {
        tally.inDark += laneSum16(dark), tally.inLight += laneSum16(light);
        tally.inBoth += laneSum16(both), tally.inMask += laneSum16(mask);
        clear();
    }
};

__attribute__((target("sse2"))) inline __m128i equals(__m128i high, __m128i low, __m128i slot) {
    return _mm_packs_epi32(_mm_cmpeq_epi32(high, slot), _mm_cmpeq_epi32(low, slot));
}

__attribute__((target("avx2"))) inline __m256i equals(__m256i first, __m256i second, __m256i slot) {
    return _mm256_packs_epi32(_mm256_cmpeq_epi32(first, slot), _mm256_cmpeq_epi32(second, slot));
}

// Two 16-lane results of one AVX2 step as bits: a's 16 pixels in the low half, b's in the high
// half, each half the layout's two bytes. The packs leave the pixels in the order 0-3, 8-11,
// 4-7, 12-15 of each plane within each 128-bit half; the dword permute restores pixel order
// and the byte shuffle reverses each group of 8, so that each byte's first pixel is its top bit.
__attribute__((target("avx2"))) inline std::uint32_t layoutBits(__m256i a, __m256i b) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m256i bytes =
        _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(_mm256_packs_epi16(a, b), order), reverse);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

}  // namespace

// One group of 8 a step: the low and high 4 colours reversed, packed high first, so that the
// first pixel lands in bit 7 of each movemask byte.
template <typename Store>
__attribute__((target("sse2"))) void sse2Kernel(const PictureSurface& picture,
                                                const PaletteSlots& palette,
                                                const PlaneTarget& target, CoverageTally& tally,
                                                Store store) {
    const __m128i black = _mm_set1_epi32(palette.black);
    const __m128i lightGray = _mm_set1_epi32(palette.lightGray);
    const __m128i darkGray = _mm_set1_epi32(palette.darkGray);
    const __m128i white = _mm_set1_epi32(palette.white);
    Counts128 counts;
    const int fullGroups = std::min(picture.width() / 8, target.groupsPerRow);
    for (int y = 0; y < picture.height(); ++y) {
        const ColorValue* const pixels = picture.row(y).data();
        const std::size_t rowAt = static_cast<std::size_t>(y) * target.rowStride;
        __m128i known = _mm_set1_epi32(tally.lastLost);
        for (int group = 0; group < fullGroups; ++group) {
            const ColorValue* const at = pixels + 8 * group;
            const __m128i low = _mm_shuffle_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _MM_SHUFFLE(0, 1, 2, 3));
            const __m128i high = _mm_shuffle_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4)), _MM_SHUFFLE(0, 1, 2, 3));
            const __m128i b = equals(high, low, black), l = equals(high, low, lightGray),
                          d = equals(high, low, darkGray);
            const __m128i dark = _mm_or_si128(b, _mm_andnot_si128(l, d));
            const __m128i light = _mm_or_si128(b, l);
            const __m128i mask = _mm_or_si128(light, _mm_or_si128(d, equals(high, low, white)));
            counts.dark = _mm_sub_epi16(counts.dark, dark);
            counts.light = _mm_sub_epi16(counts.light, light);
            counts.both = _mm_sub_epi16(counts.both, b);
            counts.mask = _mm_sub_epi16(counts.mask, mask);
            const auto planes =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(dark, light)));
            const __m128i seen = _mm_or_si128(mask, equals(high, low, known));
            const auto checks =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(mask, seen)));
            const GroupBits bits{planes & 0xFFu, planes >> 8, checks & 0xFFu};
            store(rowAt, group, bits);
            if (checks >> 8 != 0xFFu) {
                lostPixels(at, 8, 8 * group, y, bits.mask, tally);
                known = _mm_set1_epi32(tally.lastLost);
            }
        }
        counts.steps += fullGroups;
        if (counts.steps > kFlushSteps) counts.flushInto(tally);
        scalarGroups(picture, palette, target, y, fullGroups, tally);
    }
    counts.flushInto(tally);
}

// Two groups of 8 a step, as 16 colours in two registers.
template <typename Store>
__attribute__((target("avx2"))) void avx2Kernel(const PictureSurface& picture,
                                                const PaletteSlots& palette,
                                                const PlaneTarget& target, CoverageTally& tally,
                                                Store store) {
    const __m256i black = _mm256_set1_epi32(palette.black);
    const __m256i lightGray = _mm256_set1_epi32(palette.lightGray);
    const __m256i darkGray = _mm256_set1_epi32(palette.darkGray);
    const __m256i white = _mm256_set1_epi32(palette.white);
    Counts256 counts;
    counts.clear();
    const int pairs = std::min(picture.width() / 16, target.groupsPerRow / 2);
    for (int y = 0; y < picture.height(); ++y) {
        const ColorValue* const pixels = picture.row(y).data();
        const std::size_t rowAt = static_cast<std::size_t>(y) * target.rowStride;
        __m256i known = _mm256_set1_epi32(tally.lastLost);
        for (int pair = 0; pair < pairs; ++pair) {
            const ColorValue* const at = pixels + 16 * pair;
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8));
            const __m256i b = equals(first, second, black);
            const __m256i l = equals(first, second, lightGray);
            const __m256i d = equals(first, second, darkGray);
            const __m256i dark = _mm256_or_si256(b, _mm256_andnot_si256(l, d));
            const __m256i light = _mm256_or_si256(b, l);
            const __m256i mask =
                _mm256_or_si256(light, _mm256_or_si256(d, equals(first, second, white)));
            counts.dark = _mm256_sub_epi16(counts.dark, dark);
            counts.light = _mm256_sub_epi16(counts.light, light);
            counts.both = _mm256_sub_epi16(counts.both, b);
            counts.mask = _mm256_sub_epi16(counts.mask, mask);
            std::uint32_t maskBits = 0;
            if constexpr (Store::masked) maskBits = layoutBits(mask, mask);
            if (_mm256_movemask_epi8(mask) != -1) {
                const __m256i seen = _mm256_or_si256(mask, equals(first, second, known));
                if (_mm256_movemask_epi8(seen) != -1) {
                    lostPixels(at, 16, 16 * pair, y, layoutBits(mask, mask), tally);
                    known = _mm256_set1_epi32(tally.lastLost);
                }
            }
            store.pair(rowAt, pair, layoutBits(dark, light), maskBits);
        }
        counts.steps += pairs;
        if (counts.steps > kFlushSteps) counts.flushInto(tally);
        scalarGroups(picture, palette, target, y, 2 * pairs, tally);
    }
    counts.flushInto(tally);
}

// One instance of a kernel per layout shape: Genlib's word pairs or byte rows, with or without
// a mask plane.
template <typename Run>
void withStore(const PlaneTarget& target, Run&& run) {
    if (target.wordPairs) {
        if (target.mask) {
            run(GroupStore<true, true>(target));
        } else {
            run(GroupStore<true, false>(target));
        }
    } else if (target.mask) {
        run(GroupStore<false, true>(target));
    } else {
        run(GroupStore<false, false>(target));
    }
}

void buildPlanesSse2(const PictureSurface& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally) {
    withStore(target, [&](auto store) { sse2Kernel(picture, palette, target, tally, store); });
}

void buildPlanesAvx2(const PictureSurface& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally) {
    withStore(target, [&](auto store) { avx2Kernel(picture, palette, target, tally, store); });
}

#else

// Elsewhere only the scalar path is offered; these are never chosen.
void buildPlanesSse2(const PictureSurface& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally) {
    for (int y = 0; y < picture.height(); ++y) scalarGroups(picture, palette, target, y, 0, tally);
}
void buildPlanesAvx2(const PictureSurface& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally) {
    buildPlanesSse2(picture, palette, target, tally);
}

#endif

}  // namespace grivane::planes
