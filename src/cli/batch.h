// Many pictures at once: the jobs spread over the processor's cores, reported in their order.
#pragma once

#include "cli/convert_job.h"

#include <functional>
#include <vector>

namespace grivane {

// Called on the calling thread for each job, in the order of the jobs, as soon as that job and
// every one before it have finished.
using JobReporter = std::function<void(const ConvertJob& job, const JobReport& report)>;

// Runs the jobs on `threads` threads (0: one per core), each taking the next job. Each output
// is still written whole or not at all by its own job, and durably: the fsyncs of the jobs in
// flight overlap, so the file system can commit them together, and each folder written into is
// flushed once when the last job has finished. The files take their places as their jobs
// finish: keeping the renames in the jobs' order made each job wait for the one before it,
// which on a busy machine doubled a batch's time in memory.
void runBatch(const std::vector<ConvertJob>& jobs, const JobReporter& report, unsigned threads = 0);

}  // namespace grivane
