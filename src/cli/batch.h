// Many pictures at once: the jobs spread over the processor's cores, reported in their order.
#pragma once

#include "cli/convert_job.h"

#include <functional>
#include <vector>

namespace grivane {

// Called on the calling thread for each job, in the order of the jobs, as soon as that job and
// every one before it have finished.
using JobReporter = std::function<void(const ConvertJob& job, const JobReport& report)>;

// Runs the jobs with at most `cores` of them converting at once (0: the processor's cores);
// a job that waits for its fsync or its turn hands its core to another, so that many fsyncs
// are in flight and the file system can commit them together. Each output is still written
// whole or not at all by its own job, and the files take their places in the order of the
// jobs: a job renames only once every earlier job has finished, so a batch stopped part way
// leaves the outputs of a leading run of its pictures, as one thread would.
void runBatch(const std::vector<ConvertJob>& jobs, const JobReporter& report, unsigned cores = 0);

}  // namespace grivane
