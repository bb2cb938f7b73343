// How a failed comparison of coverage reports shows them.
#pragma once

#include "conversion/coverage_report.h"

#include <ostream>

namespace grivane {

// Prints a coverage report on one line when a GoogleTest comparison fails; the framework finds it
// by argument-dependent lookup, so it has to stay in the report type's namespace.
inline void PrintTo(const PaletteCoverage& c, std::ostream* out) {
    *out << "black " << c.black << " light " << c.lightGray << " dark " << c.darkGray << " white "
         << c.white << " unmatched " << c.unmatched;
    // The position is optional. Hex is switched back to decimal afterwards because the stream
    // keeps that setting, and the count that follows would otherwise print in hex.
    if (c.firstUnmatched) {
        *out << " first " << c.firstUnmatched->x << "," << c.firstUnmatched->y << " colour "
             << std::hex << c.firstUnmatched->color << std::dec;
    }
    *out << " colours " << c.unmatchedColors.size();
}

}  // namespace grivane
