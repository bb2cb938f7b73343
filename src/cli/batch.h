// Many pictures at once: the jobs spread over the processor's cores, landing in their order.
#pragma once

#include "cli/convert_job.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace grivane {

// Called on the calling thread for each job, in the order of the jobs, as soon as that job has
// finished and its files are in place, before the next job's files take their places.
using JobReporter = std::function<void(const ConvertJob& job, const JobReport& report)>;

// What looks at the batch from the thread that lands its jobs while it waits for the next one
// (the progress line, looking at that job's meter).
class BatchWatch {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~BatchWatch() = default;
    // When to look next; Clock::time_point::max(): not again.
    virtual Clock::time_point nextLook() const = 0;
    // A look while jobs[awaited], the first not landed, is still at work.
    virtual void look(std::size_t awaited) = 0;
};

// The threads a batch of `jobs` runs on: `requested` (-j) when given, else one per CPU this
// process may run on (its affinity mask, as taskset or a container's cpuset leave it), never
// more than there are jobs.
unsigned batchThreads(unsigned requested, std::size_t jobs);

// Runs the jobs on batchThreads(threads, jobs) threads, each taking the next job, and lands
// their results in the jobs' order: the threads decode, convert, write and fsync each job's
// outputs to temporary files (stageJob), and the calling thread then puts each job's files in
// place (commitJob), one job after the other, and reports it. So the fsyncs of the jobs in
// flight overlap, letting the file system commit them together, while every output is still
// replaced whole or not at all, as by runJob; a job that fails holds up no other. The threads
// also free the files the renames replaced, which on a disk mounted with discard is slow. Each
// folder written into is flushed once, when the last job has landed; the folders whose flush
// failed are returned, their files in place but not yet durable. With a watch, the calling
// thread looks whenever it asks while it waits for a job, even in a batch of one job; without
// one its waits have no deadline.
std::vector<FileError> runBatch(const std::vector<ConvertJob>& jobs, const JobReporter& report,
                                unsigned threads = 0, FileSystem& fileSystem = FileSystem::system(),
                                BatchWatch* watch = nullptr);

}  // namespace grivane
