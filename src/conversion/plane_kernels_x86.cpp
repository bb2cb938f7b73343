// The vector plane kernels: 8 pixels at a time, SSE2 (4 colours a register) and AVX2 (8).
#include "conversion/plane_kernel_parts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace grivane::planes {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Each group is compared with the four slots at once and the test order applied lane by lane:
// dark = Black or (Dark Gray and not Light Gray), light = Black or Light Gray, mask = any slot.
// The colours are loaded in reverse so that the sign mask of the first pixel lands in bit 7.
// The counts stay in lanes (a match subtracts its -1, adding one) and are summed once at the end.
// An unmatched pixel whose colour differs from the last unmatched colour (at first the Black
// slot, which none can equal) sends the group through tally.lost; one key colour costs a
// comparison a group. Groups that reach past the picture go through the scalar groups.

void lostPixels(const ColorValue* pixels, int x, int y, unsigned mask, CoverageTally& tally) {
    for (int i = 0; i < 8; ++i) {
        if ((mask >> (7 - i) & 1u) == 0) tally.lost(x + i, y, pixels[i]);
    }
}

__attribute__((target("sse2"))) long laneSum16(__m128i lanes) {
    const __m128i pairs = _mm_madd_epi16(lanes, _mm_set1_epi16(1));
    alignas(16) std::int32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), pairs);
    return static_cast<long>(sums[0]) + sums[1] + sums[2] + sums[3];
}

__attribute__((target("avx2"))) long laneSum32(__m256i lanes) {
    alignas(32) std::int32_t sums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), lanes);
    long total = 0;
    for (const std::int32_t sum : sums) total += sum;
    return total;
}

__attribute__((target("sse2"))) inline __m128i equals(__m128i high, __m128i low, __m128i slot) {
    return _mm_packs_epi32(_mm_cmpeq_epi32(high, slot), _mm_cmpeq_epi32(low, slot));
}

__attribute__((target("avx2"))) inline unsigned signs(__m256i lanes) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
}

}  // namespace

// Two registers of 4 colours a group; the comparisons are packed to 8 lanes of 16 bits, which
// count up to 32767 groups, far more than the largest picture's 3,840.
template <typename Store>
__attribute__((target("sse2"))) void sse2Kernel(const PictureSurface& picture,
                                                const PaletteSlots& palette,
                                                const PlaneTarget& target, CoverageTally& tally,
                                                Store store) {
    const __m128i black = _mm_set1_epi32(palette.black);
    const __m128i lightGray = _mm_set1_epi32(palette.lightGray);
    const __m128i darkGray = _mm_set1_epi32(palette.darkGray);
    const __m128i white = _mm_set1_epi32(palette.white);
    __m128i inDark = _mm_setzero_si128(), inLight = inDark, inBoth = inDark, inMask = inDark;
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
            inDark = _mm_sub_epi16(inDark, dark);
            inLight = _mm_sub_epi16(inLight, light);
            inBoth = _mm_sub_epi16(inBoth, b);
            inMask = _mm_sub_epi16(inMask, mask);
            const auto planes =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(dark, light)));
            const __m128i seen = _mm_or_si128(mask, equals(high, low, known));
            const auto checks =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(mask, seen)));
            const GroupBits bits{planes & 0xFFu, planes >> 8, checks & 0xFFu};
            store(rowAt, group, bits);
            if (checks >> 8 != 0xFFu) {
                lostPixels(at, 8 * group, y, bits.mask, tally);
                known = _mm_set1_epi32(tally.lastLost);
            }
        }
        scalarGroups(picture, palette, target, y, fullGroups, tally);
    }
    tally.inDark += laneSum16(inDark);
    tally.inLight += laneSum16(inLight);
    tally.inBoth += laneSum16(inBoth);
    tally.inMask += laneSum16(inMask);
}

// One register of 8 colours a group; counts in 32-bit lanes.
template <typename Store>
__attribute__((target("avx2"))) void avx2Kernel(const PictureSurface& picture,
                                                const PaletteSlots& palette,
                                                const PlaneTarget& target, CoverageTally& tally,
                                                Store store) {
    const __m256i black = _mm256_set1_epi32(palette.black);
    const __m256i lightGray = _mm256_set1_epi32(palette.lightGray);
    const __m256i darkGray = _mm256_set1_epi32(palette.darkGray);
    const __m256i white = _mm256_set1_epi32(palette.white);
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    __m256i inDark = _mm256_setzero_si256(), inLight = inDark, inBoth = inDark, inMask = inDark;
    const int fullGroups = std::min(picture.width() / 8, target.groupsPerRow);
    for (int y = 0; y < picture.height(); ++y) {
        const ColorValue* const pixels = picture.row(y).data();
        const std::size_t rowAt = static_cast<std::size_t>(y) * target.rowStride;
        __m256i known = _mm256_set1_epi32(tally.lastLost);
        for (int group = 0; group < fullGroups; ++group) {
            const ColorValue* const at = pixels + 8 * group;
            const __m256i colors = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), reverse);
            const __m256i b = _mm256_cmpeq_epi32(colors, black);
            const __m256i l = _mm256_cmpeq_epi32(colors, lightGray);
            const __m256i d = _mm256_cmpeq_epi32(colors, darkGray);
            const __m256i dark = _mm256_or_si256(b, _mm256_andnot_si256(l, d));
            const __m256i light = _mm256_or_si256(b, l);
            const __m256i mask =
                _mm256_or_si256(light, _mm256_or_si256(d, _mm256_cmpeq_epi32(colors, white)));
            inDark = _mm256_sub_epi32(inDark, dark);
            inLight = _mm256_sub_epi32(inLight, light);
            inBoth = _mm256_sub_epi32(inBoth, b);
            inMask = _mm256_sub_epi32(inMask, mask);
            const GroupBits bits{signs(dark), signs(light), signs(mask)};
            store(rowAt, group, bits);
            if (signs(_mm256_or_si256(mask, _mm256_cmpeq_epi32(colors, known))) != 0xFFu) {
                lostPixels(at, 8 * group, y, bits.mask, tally);
                known = _mm256_set1_epi32(tally.lastLost);
            }
        }
        scalarGroups(picture, palette, target, y, fullGroups, tally);
    }
    tally.inDark += laneSum32(inDark);
    tally.inLight += laneSum32(inLight);
    tally.inBoth += laneSum32(inBoth);
    tally.inMask += laneSum32(inMask);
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
