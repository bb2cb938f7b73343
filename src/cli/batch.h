// Many pictures at once: the jobs spread over the processor's cores, reported in their order.
#pragma once

#include "cli/convert_job.h"

#include <functional>
#include <vector>

namespace grivane {

// Called on the calling thread for each job, in the order of the jobs, as soon as that job and
// every one before it have finished.
using JobReporter = std::function<void(const ConvertJob& job, const JobReport& report)>;

// Runs the jobs on up to `threads` threads (0: one per core). Each output is still written
// whole or not at all by its own job, and the files take their places in the order of the
// jobs: a job's rename waits until every earlier job has finished, so a batch that is stopped
// part way leaves the outputs of a leading run of its pictures, as one thread would. The fsyncs
// of the jobs in flight overlap, so the file system can commit them together.
void runBatch(const std::vector<ConvertJob>& jobs, const JobReporter& report, unsigned threads = 0);

}  // namespace grivane
