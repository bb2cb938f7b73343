// The reference plane kernel, the choice of the fastest path, and the coverage report's tally.
#include "conversion/plane_kernels.h"

#include "conversion/plane_kernel_parts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace grivane {

namespace planes {

PaletteCoverage CoverageTally::finish(int pixels) {
    PaletteCoverage coverage;
    coverage.black = static_cast<int>(inBoth);
    coverage.lightGray = static_cast<int>(inLight - inBoth);
    coverage.darkGray = static_cast<int>(inDark - inBoth);
    coverage.white = static_cast<int>(inMask - inDark - inLight + inBoth);
    coverage.unmatched = pixels - static_cast<int>(inMask);
    coverage.firstUnmatched = first;
    coverage.unmatchedColors = std::move(colors).sorted();
    return coverage;
}

void DistinctColors::grow(ColorValue color) {
    const std::size_t size = table_.empty() ? 64 : 4 * table_.size();
    if (size > kMaxTable) {
        listed_ = true;
        table_ = {};
        colors_.push_back(color);
        return;
    }
    table_.assign(size, never_);
    shift_ = 32 - std::countr_zero(size);
    const std::size_t mask = size - 1;
    for (const ColorValue kept : colors_) {
        std::size_t at = placeOf(kept);
        while (table_[at] != never_) at = (at + 1) & mask;
        table_[at] = kept;
    }
    add(color);
}

namespace {

// Sorts colours in ascending order of their signed values: by their bytes from the lowest, each
// a stable counting pass, which takes a few steps a colour where a comparison sort of tens of
// thousands takes a few dozen. A byte that all colours share (the top byte of 0x00BBGGRR) needs
// no pass.
void sortColors(std::vector<ColorValue>& colors) {
    if (colors.size() < 512) return std::sort(colors.begin(), colors.end());
    std::vector<std::uint32_t> keys(colors.size()), other(colors.size());
    // The sign bit flipped, the unsigned order of the keys is the signed order of the colours.
    std::transform(colors.begin(), colors.end(), keys.begin(), [](ColorValue color) {
        return static_cast<std::uint32_t>(color) ^ 0x80000000u;
    });
    for (int shift = 0; shift < 32; shift += 8) {
        std::array<std::size_t, 257> starts{};
        for (const std::uint32_t key : keys) ++starts[(key >> shift & 0xFFu) + 1];
        if (std::find(starts.begin(), starts.end(), keys.size()) != starts.end()) continue;
        for (std::size_t byte = 1; byte < starts.size(); ++byte) starts[byte] += starts[byte - 1];
        for (const std::uint32_t key : keys) other[starts[key >> shift & 0xFFu]++] = key;
        keys.swap(other);
    }
    std::transform(keys.begin(), keys.end(), colors.begin(),
                   [](std::uint32_t key) { return static_cast<ColorValue>(key ^ 0x80000000u); });
}

}  // namespace

std::vector<ColorValue> DistinctColors::sorted() && {
    sortColors(colors_);
    if (listed_) colors_.erase(std::unique(colors_.begin(), colors_.end()), colors_.end());
    return std::move(colors_);
}

}  // namespace planes

PaletteCoverage buildPlanes(const PictureView& picture, const PaletteSlots& palette,
                            const PlaneTarget& target, PlanePath path) {
    planes::CoverageTally tally(palette);
    switch (path) {
        case PlanePath::Scalar:
            for (int y = 0; y < picture.height(); ++y)
                planes::scalarGroups(picture, palette, target, y, 0, tally);
            break;
#if defined(__x86_64__) || defined(__i386__)
        case PlanePath::Sse2:
            planes::buildPlanesSse2(picture, palette, target, tally);
            break;
        case PlanePath::Avx2:
            planes::buildPlanesAvx2(picture, palette, target, tally);
            break;
#else
        // Never supported off x86: the vector paths exist only there.
        case PlanePath::Sse2:
        case PlanePath::Avx2:
            break;
#endif
    }
    return tally.finish(picture.width() * picture.height());
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Asked of CPUID directly rather than through __builtin_cpu_supports, which links a second copy
// of libgcc's whole processor survey into the program, run at every start: a dozen CPUID
// instructions, each a trap to the hypervisor on a virtual machine.
// Every x86-64 processor has SSE2: only a 32-bit build asks.
bool hasSse2() {
#if defined(__x86_64__)
    return true;
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2) != 0;
#endif
}

bool hasAvx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    // The system must save the YMM registers on a task switch: XCR0's SSE and AVX bits.
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 0x6) != 0x6) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0;
}
#endif

struct PathList {
    std::array<PlanePath, 3> paths{};
    std::size_t size = 0;
};

const PathList& pathList() {
    static const PathList list = [] {
        PathList result;
        result.paths[result.size++] = PlanePath::Scalar;
#if defined(__x86_64__) || defined(__i386__)
        if (hasSse2()) result.paths[result.size++] = PlanePath::Sse2;
        if (hasAvx2()) result.paths[result.size++] = PlanePath::Avx2;
#endif
        return result;
    }();
    return list;
}

}  // namespace

std::span<const PlanePath> supportedPlanePaths() {
    const PathList& list = pathList();
    return {list.paths.data(), list.size};
}

PlanePath fastestPlanePath() {
    static const PlanePath fastest = supportedPlanePaths().back();
    return fastest;
}

std::string_view planePathName(PlanePath path) {
    switch (path) {
        case PlanePath::Scalar:
            return "scalar";
        case PlanePath::Sse2:
            return "sse2";
        case PlanePath::Avx2:
            return "avx2";
    }
    return "";
}

}  // namespace grivane
