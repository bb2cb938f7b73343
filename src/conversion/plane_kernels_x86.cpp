// The vector plane kernels, 16 pixels a step: SSE2 in four registers, AVX2 in two.
#include "conversion/plane_kernel_parts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace grivane::planes {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Each step compares its 16 pixels with the four slots at once, lane by lane: dark = Black or
// Dark Gray (darkGrayKey stands in for the test order), light = Black or Light Gray, mask = any
// slot. The comparisons are packed to narrower lanes, in which the counts stay (a match
// subtracts its -1, adding one) until they are summed, before a lane could overflow.
// A step in which every pixel matched costs one test more. Otherwise an unmatched pixel whose
// colour differs from the last unmatched colour (at first the Black slot, which none can equal)
// sends the step through tally.lost; a single key colour costs a comparison a step. Groups that
// reach past the picture, or an odd group left over, go through the scalar groups.

// What a step's rare call needs, behind one pointer so that the loop keeps few registers
// across it: the picture, in which a step's place follows from its pixels, and the tally.
struct StepPlace {
    const PictureView& picture;
    CoverageTally& tally;
};

// The 16 pixels of a step at at, pixel i bit 7 - i % 8 of byte i / 8 of bits (the layout's bit
// order); a step lies within one row.
__attribute__((noinline)) void lostPixels(const StepPlace& place, const ColorValue* at,
                                          std::uint32_t bits) {
    const PictureView& picture = place.picture;
    const auto index = static_cast<std::size_t>(at - picture.row(0).data());
    const auto x = static_cast<int>(index % picture.rowStride());
    const auto y = static_cast<int>(index / picture.rowStride());
    for (int i = 0; i < 16; ++i) {
        if ((bits >> (i / 8 * 8 + 7 - i % 8) & 1u) == 0) place.tally.lost(x + i, y, at[i]);
    }
}

constexpr int kByteLaneSteps = 255;  // what an 8-bit lane holds

// The colour a kernel compares with for Dark Gray, which is tested after Light Gray: a Dark Gray
// slot of Light Gray's colour makes nothing dark, which Black's colour in its place gives as
// Black or Dark Gray. dark is then Black or Dark Gray, with no step for the test order.
ColorValue darkGrayKey(const PaletteSlots& palette) {
    return palette.darkGray == palette.lightGray ? palette.black : palette.darkGray;
}

__attribute__((target("sse2"))) long byteLaneSum(__m128i lanes) {
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

// The four counters of a kernel: dark, light, both (Black) and mask lanes.
struct Counts128 {
    __m128i dark = _mm_setzero_si128(), light = dark, both = dark, mask = dark;

    __attribute__((target("sse2"))) void flushInto(CoverageTally& tally) {
        tally.inDark += byteLaneSum(dark), tally.inLight += byteLaneSum(light);
        tally.inBoth += byteLaneSum(both), tally.inMask += byteLaneSum(mask);
        dark = light = both = mask = _mm_setzero_si128();
    }
};

// AVX2 counts in byte lanes of the packed planes: dark and light in one register, mask and both
// in the other, each 128-bit half holding 8 lanes of the first and then 8 of the second.
struct Counts256 {
    __m256i darkLight, maskBoth;

    __attribute__((target("avx2"))) void clear() { darkLight = maskBoth = _mm256_setzero_si256(); }
    __attribute__((target("avx2"))) void flushInto(CoverageTally& tally) {
        alignas(32) std::uint64_t sums[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums),
                           _mm256_sad_epu8(darkLight, _mm256_setzero_si256()));
        tally.inDark += static_cast<long>(sums[0] + sums[2]);
        tally.inLight += static_cast<long>(sums[1] + sums[3]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums),
                           _mm256_sad_epu8(maskBoth, _mm256_setzero_si256()));
        tally.inMask += static_cast<long>(sums[0] + sums[2]);
        tally.inBoth += static_cast<long>(sums[1] + sums[3]);
        clear();
    }
};

// 16 colours for SSE2, each 4 reversed; equals gives one byte a pixel in the order 7 to 0,
// then 15 to 8. From 16-byte aligned colours the loads are the shuffles' own operands.
template <bool aligned>
struct Colors16 {
    __attribute__((target("sse2"))) explicit Colors16(const ColorValue* at) {
        for (int i = 0; i < 4; ++i) {
            const auto* const from = reinterpret_cast<const __m128i*>(at + 4 * i);
            quarters[i] = _mm_shuffle_epi32(aligned ? _mm_load_si128(from) : _mm_loadu_si128(from),
                                            _MM_SHUFFLE(0, 1, 2, 3));
        }
    }
    __attribute__((target("sse2"))) __m128i equals(__m128i slot) const {
        const __m128i first =
            _mm_packs_epi32(_mm_cmpeq_epi32(quarters[1], slot), _mm_cmpeq_epi32(quarters[0], slot));
        const __m128i second =
            _mm_packs_epi32(_mm_cmpeq_epi32(quarters[3], slot), _mm_cmpeq_epi32(quarters[2], slot));
        return _mm_packs_epi16(first, second);
    }
    __m128i quarters[4];
};

__attribute__((target("avx2"))) inline __m256i equals(__m256i first, __m256i second, __m256i slot) {
    return _mm256_packs_epi32(_mm256_cmpeq_epi32(first, slot), _mm256_cmpeq_epi32(second, slot));
}

// Two 16-lane results of one AVX2 step, packed to bytes (_mm256_packs_epi16(a, b)), as bits:
// a's 16 pixels in the low half, b's in the high half, each half the layout's two bytes. The
// packs leave the pixels in the order 0-3, 8-11, 4-7, 12-15 of each plane within each 128-bit
// half; the dword permute restores pixel order and the byte shuffle reverses each group of 8,
// so that each byte's first pixel is its top bit.
__attribute__((target("avx2"))) inline std::uint32_t layoutBits(__m256i packed) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m256i bytes = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(packed, order), reverse);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

}  // namespace

// The walk both vector kernels share: the rows in steps of 16 pixels, the byte-lane counts
// summed before a lane could overflow, and the scalar groups left at the end of each row, after
// which the kernel's copy of the last unmatched colour is renewed (tallyChanged).
template <typename Kernel>
inline void walkSteps(const PictureView& picture, const PaletteSlots& palette,
                      const PlaneTarget& target, CoverageTally& tally, Kernel& kernel) {
    const int pairs = std::min(picture.width() / 16, target.groupsPerRow / 2);
    const bool partial = 2 * pairs < target.groupsPerRow;
    // Rows that follow one another with no gap, in the picture and in the layout, and leave
    // nothing to the scalar groups are walked as one.
    const bool joined = !partial && picture.isContiguous() &&
                        target.rowStride == static_cast<std::size_t>(target.groupsPerRow *
                                                                     (target.wordPairs ? 2 : 1));
    const int rows = joined ? std::min(picture.height(), 1) : picture.height();
    const int rowPairs = joined ? pairs * picture.height() : pairs;
    int room = kByteLaneSteps;  // steps the lanes can still count
    for (int y = 0; y < rows; ++y) {
        const ColorValue* const pixels = picture.row(y).data();
        const std::size_t rowAt = static_cast<std::size_t>(y) * target.rowStride;
        for (int pair = 0; pair < rowPairs;) {
            if (room == 0) kernel.flushInto(tally), room = kByteLaneSteps;
            const int end = pair + std::min(room, rowPairs - pair);
            room -= end - pair;
            for (; pair < end; ++pair) kernel.step(pixels + 16 * pair, rowAt, pair);
        }
        if (partial) {
            scalarGroups(picture, palette, target, y, 2 * pairs, tally);
            kernel.tallyChanged(tally);
        }
    }
    kernel.flushInto(tally);
}

// Two groups of 8 a step, as 16 colours in four registers, each reversed and packed high first
// down to one byte a pixel, so that each movemask byte has its first pixel in the top bit.
template <typename Store, bool aligned>
struct Sse2Kernel {
    // The keys live in memory, read as the comparisons' second operands, which leaves the
    // registers to the colours and the counts.
    struct alignas(16) Keys {
        __m128i black, lightGray, darkGray, white, known;
    };

    __attribute__((target("sse2")))
    Sse2Kernel(const StepPlace& at, const PaletteSlots& palette, Keys& keySpace, Store to)
        : place(at), keys(keySpace), store(to) {
        keys = {_mm_set1_epi32(palette.black), _mm_set1_epi32(palette.lightGray),
                _mm_set1_epi32(darkGrayKey(palette)), _mm_set1_epi32(palette.white),
                _mm_set1_epi32(place.tally.lastLost)};
    }

    __attribute__((target("sse2"))) void tallyChanged(const CoverageTally& tally) {
        keys.known = _mm_set1_epi32(tally.lastLost);
    }

    __attribute__((target("sse2"))) void step(const ColorValue* at, std::size_t rowAt, int pair) {
        __asm__("" : "+m"(keys));
        const Colors16<aligned> colors(at);
        const __m128i b = colors.equals(keys.black), l = colors.equals(keys.lightGray),
                      d = colors.equals(keys.darkGray);
        const __m128i dark = _mm_or_si128(b, d);
        const __m128i light = _mm_or_si128(b, l);
        const __m128i mask = _mm_or_si128(_mm_or_si128(colors.equals(keys.white), dark), light);
        counts.dark = _mm_sub_epi8(counts.dark, dark);
        counts.light = _mm_sub_epi8(counts.light, light);
        counts.both = _mm_sub_epi8(counts.both, b);
        counts.mask = _mm_sub_epi8(counts.mask, mask);
        const auto maskBits = static_cast<std::uint32_t>(_mm_movemask_epi8(mask));
        if (maskBits != 0xFFFFu) {
            const __m128i seen = _mm_or_si128(mask, colors.equals(keys.known));
            if (_mm_movemask_epi8(seen) != 0xFFFF) {
                lostPixels(place, at, maskBits);
                tallyChanged(place.tally);
            }
        }
        store.pair(rowAt, pair, static_cast<std::uint32_t>(_mm_movemask_epi8(dark)),
                   static_cast<std::uint32_t>(_mm_movemask_epi8(light)), maskBits);
    }

    __attribute__((target("sse2"))) void flushInto(CoverageTally& tally) {
        counts.flushInto(tally);
    }

    const StepPlace& place;
    Keys& keys;
    Counts128 counts;
    Store store;
};

// Two groups of 8 a step, as 16 colours in two registers.
template <typename Store>
struct Avx2Kernel {
    __attribute__((target("avx2")))
    Avx2Kernel(const StepPlace& at, const PaletteSlots& palette, Store to)
        : black(_mm256_set1_epi32(palette.black)),
          lightGray(_mm256_set1_epi32(palette.lightGray)),
          darkGray(_mm256_set1_epi32(darkGrayKey(palette))),
          white(_mm256_set1_epi32(palette.white)),
          known(_mm256_set1_epi32(at.tally.lastLost)),
          place(at),
          store(to) {
        counts.clear();
    }

    __attribute__((target("avx2"))) void tallyChanged(const CoverageTally& tally) {
        known = _mm256_set1_epi32(tally.lastLost);
    }

    __attribute__((target("avx2"))) void step(const ColorValue* at, std::size_t rowAt, int pair) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8));
        const __m256i b = equals(first, second, black);
        const __m256i l = equals(first, second, lightGray);
        const __m256i d = equals(first, second, darkGray);
        const __m256i dark = _mm256_or_si256(b, d);
        const __m256i light = _mm256_or_si256(b, l);
        const __m256i mask =
            _mm256_or_si256(light, _mm256_or_si256(d, equals(first, second, white)));
        const __m256i darkLight = _mm256_packs_epi16(dark, light);
        const __m256i maskBoth = _mm256_packs_epi16(mask, b);
        counts.darkLight = _mm256_sub_epi8(counts.darkLight, darkLight);
        counts.maskBoth = _mm256_sub_epi8(counts.maskBoth, maskBoth);
        std::uint32_t maskBits = 0;
        if constexpr (Store::masked) maskBits = layoutBits(maskBoth);
        if (_mm256_movemask_epi8(mask) != -1) {
            const __m256i seen = _mm256_or_si256(mask, equals(first, second, known));
            if (_mm256_movemask_epi8(seen) != -1) {
                lostPixels(place, at, layoutBits(maskBoth));
                tallyChanged(place.tally);
            }
        }
        store.pair(rowAt, pair, layoutBits(darkLight), maskBits);
    }

    __attribute__((target("avx2"))) void flushInto(CoverageTally& tally) {
        counts.flushInto(tally);
    }

    __m256i black, lightGray, darkGray, white, known;
    Counts256 counts;
    const StepPlace& place;
    Store store;
};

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

template <typename Store, bool aligned>
__attribute__((target("sse2"), flatten)) void runSse2(const PictureView& picture,
                                                      const PaletteSlots& palette,
                                                      const PlaneTarget& target,
                                                      CoverageTally& tally, Store store) {
    const StepPlace place{picture, tally};
    typename Sse2Kernel<Store, aligned>::Keys keys;
    Sse2Kernel<Store, aligned> kernel(place, palette, keys, store);
    walkSteps(picture, palette, target, tally, kernel);
}

template <typename Store>
__attribute__((target("avx2"), flatten)) void runAvx2(const PictureView& picture,
                                                      const PaletteSlots& palette,
                                                      const PlaneTarget& target,
                                                      CoverageTally& tally, Store store) {
    const StepPlace place{picture, tally};
    Avx2Kernel<Store> kernel(place, palette, store);
    walkSteps(picture, palette, target, tally, kernel);
}

void buildPlanesSse2(const PictureView& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally) {
    // Rows that all start on a 16-byte boundary (as the picture's own storage does, for strides
    // of whole quarters) have every step's colours there too.
    const bool aligned = !picture.isEmpty() &&
                         reinterpret_cast<std::uintptr_t>(picture.row(0).data()) % 16 == 0 &&
                         picture.rowStride() % 4 == 0;
    withStore(target, [&](auto store) {
        if (aligned) {
            runSse2<decltype(store), true>(picture, palette, target, tally, store);
        } else {
            runSse2<decltype(store), false>(picture, palette, target, tally, store);
        }
    });
}

void buildPlanesAvx2(const PictureView& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally) {
    withStore(target, [&](auto store) { runAvx2(picture, palette, target, tally, store); });
}

#else

// Elsewhere only the scalar path is offered; these are never chosen.
void buildPlanesSse2(const PictureView& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally) {
    for (int y = 0; y < picture.height(); ++y) scalarGroups(picture, palette, target, y, 0, tally);
}
void buildPlanesAvx2(const PictureView& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally) {
    buildPlanesSse2(picture, palette, target, tally);
}

#endif

}  // namespace grivane::planes
