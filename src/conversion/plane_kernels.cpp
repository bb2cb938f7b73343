// The reference plane kernel, the choice of the fastest path, and the coverage report's tally.
#include "conversion/plane_kernels.h"

#include "conversion/plane_kernel_parts.h"

#include <algorithm>
#include <array>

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
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    coverage.unmatchedColors = std::move(colors);
    return coverage;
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
