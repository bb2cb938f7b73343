// --check: the data a conversion gives compared with a data file, nothing written.
#pragma once

#include "cli/job_description.h"

#include <cstdint>
#include <span>

namespace grivane {

// Reads job.check and compares it with expected, the job's data in its form: " Done!" when they
// are the same, the problem with where they first differ otherwise.
void checkData(const ConvertJob& job, std::span<const std::uint8_t> expected, JobReport& report);

}  // namespace grivane
