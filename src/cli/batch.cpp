// The batch: a thread per core staging jobs in order, and each job landing in that order.
#include "cli/batch.h"

#include "cli/gate.h"
#include "files/file_output.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace grivane {

namespace {

// How many jobs may be taken beyond the last one landed. Each holds up to three temporary
// files (the output, the preview and the changes picture) until it lands, and two more for each
// other form of its sprite (a file and an index), and the signal handler must know of every
// one; the job landing adds its backups.
std::size_t jobsAhead(const std::vector<ConvertJob>& jobs) {
    std::size_t most = 3;
    for (const ConvertJob& job : jobs) most = std::max(most, 3 + 2 * job.sameSprite.size());
    return std::max<std::size_t>(1, kTemporaryFilesKnownToSignals / (most + 1));
}
// A thread that got that far ahead waits until this many more have landed, so that the
// reporting thread wakes the waiting threads together rather than one with every job.
constexpr std::size_t kLandingsPerWake = 32;

// Where the batch stands: which jobs are staged, and how many have landed (their files in
// place and their report handed on). Each has its gate, so that a step wakes only the thread
// waiting for it.
class Progress {
public:
    explicit Progress(std::size_t jobs)
        : jobs_(jobs),
          staged_(std::make_unique<Gate[]>(jobs)),
          landed_(std::make_unique<Gate[]>(jobs + 1)) {
        landed_[0].open();
    }

    void staged(std::size_t index) { staged_[index].open(); }
    // True once the job is staged, false when the deadline came first.
    bool waitForStaged(std::size_t index, Gate::Clock::time_point deadline) {
        return staged_[index].waitUntil(deadline);
    }
    // Jobs 0 to count - 1 have landed.
    void landed(std::size_t count) {
        landedCount_.store(count);
        landed_[count].open();
    }
    void waitForLanded(std::size_t count) { landed_[count].wait(); }
    // A landed job no thread has claimed yet, for the claiming thread to release.
    std::optional<std::size_t> claimLanded() {
        std::size_t index = released_.load();
        while (index < landedCount_.load()) {
            if (released_.compare_exchange_weak(index, index + 1)) return index;
        }
        return std::nullopt;
    }
    // Lets every thread go on, should the reporting thread leave before the end.
    void openAll() {
        for (std::size_t count = 0; count <= jobs_; ++count) landed_[count].open();
    }

private:
    std::size_t jobs_;
    std::unique_ptr<Gate[]> staged_;
    std::unique_ptr<Gate[]> landed_;
    std::atomic<std::size_t> landedCount_ = 0;
    std::atomic<std::size_t> released_ = 0;
};

// The folders the batch renamed into, flushed once at its end rather than after every rename:
// each job would otherwise hold up the next one's rename for a flush of the whole folder.
class FoldersToSync {
public:
    void note(const std::string& folder) {
        const std::lock_guard lock(mutex_);
        folders_.insert(folder);
    }
    // The folders whose flush failed, with the reason.
    std::vector<FileError> syncAll(FileSystem& fileSystem) {
        std::vector<FileError> failures;
        for (const std::string& folder : folders_) {
            if (const int error = fileSystem.syncDirectory(folder))
                failures.push_back({folder, notDurableReason(error, true), true});
        }
        return failures;
    }

private:
    std::mutex mutex_;
    std::set<std::string> folders_;
};

// One job's calls, passed on, except that the folder flushes are left to the end of the batch
// and that nothing reaches a target before the jobs ahead of this one have landed. A staged
// job touches its targets only when the reporting thread commits it, in its turn; a sheet
// writes its frames while it runs, and so waits here. Every job ahead of it is already taken by
// a thread and never waits on a later one, so the wait always ends.
class BatchFileSystem final : public FileSystem {
public:
    BatchFileSystem(FileSystem& system, FoldersToSync& folders, Progress& progress,
                    std::size_t index)
        : system_(system), folders_(folders), progress_(progress), index_(index) {}

    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        return system_.createTemporary(directory, fd, tempPath);
    }
    int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        return system_.write(fd, data, size, written);
    }
    int sync(int fd) override { return system_.sync(fd); }
    int close(int fd) override { return system_.close(fd); }
    int rename(const std::string& from, const std::string& to) override {
        progress_.waitForLanded(index_);
        return system_.rename(from, to);
    }
    int remove(const std::string& path) override { return system_.remove(path); }
    int link(const std::string& from, const std::string& to) override {
        return system_.link(from, to);
    }
    int setOwner(int fd, uid_t owner, gid_t group) override {
        return system_.setOwner(fd, owner, group);
    }
    int syncDirectory(const std::string& directory) override {
        folders_.note(directory);
        return 0;
    }
    int setMode(int fd, mode_t mode) override { return system_.setMode(fd, mode); }
    int checkWritable(const std::string& path) override { return system_.checkWritable(path); }
    int openInPlace(const std::string& path, int& fd) override {
        progress_.waitForLanded(index_);
        return system_.openInPlace(path, fd);
    }
    // In its turn, as the renames: a sheet's set waits for the jobs ahead before it takes the
    // lock, so that the landing thread never waits for a lock a waiting thread holds.
    int lockFolder(const std::string& directory, int& fd) override {
        progress_.waitForLanded(index_);
        return system_.lockFolder(directory, fd);
    }

private:
    FileSystem& system_;
    FoldersToSync& folders_;
    Progress& progress_;
    std::size_t index_;
};

// One batch on several threads: the jobs staged on the threads, landed in order on the calling
// one.
class ThreadedBatch {
public:
    ThreadedBatch(const std::vector<ConvertJob>& jobs, std::size_t ahead, FileSystem& fileSystem,
                  BatchWatch* watch)
        : jobs_(jobs),
          ahead_(ahead),
          fileSystem_(fileSystem),
          watch_(watch),
          staged_(jobs.size()),
          progress_(jobs.size()) {}

    std::vector<FileError> run(const JobReporter& report, unsigned threads) {
        {
            // Before the threads are joined every gate opens, so that none is left waiting
            // should this thread leave early (a thread that cannot be started, a reporter that
            // throws).
            struct Pool {
                Progress& progress;
                std::vector<std::jthread> threads;
                ~Pool() { progress.openAll(); }
            } pool{progress_, {}};
            pool.threads.reserve(threads);
            for (unsigned i = 0; i < threads; ++i) {
                // A thread the system cannot start (its limits of processes or address space)
                // leaves the batch to the threads that did; without any it is the run's error.
                try {
                    pool.threads.emplace_back([this] { work(); });
                } catch (const std::system_error&) {
                    if (pool.threads.empty()) throw;
                    break;
                }
            }
            for (std::size_t index = 0; index < jobs_.size(); ++index) {
                awaitStaged(index);
                // A signal comes between two jobs, and none lands once it has come.
                const EndingSignalsDeferred landing;
                BatchFileSystem inTurn(fileSystem_, folders_, progress_, index);
                const JobReport landed = commitJob(*staged_[index], inTurn);
                report(jobs_[index], landed);
                progress_.landed(index + 1);  // from here on a thread may release the job
            }
            // The thread waiting for the last landing takes a while to wake: this one, already
            // running, takes its share of the last releases meanwhile.
            release(jobs_.size());
        }
        return folders_.syncAll(fileSystem_);
    }

private:
    // The watch looks at the job awaited whenever it asks to, while the job is at work; without
    // one the wait has no deadline.
    void awaitStaged(std::size_t index) {
        if (!watch_) {
            progress_.waitForStaged(index, Gate::Clock::time_point::max());
            return;
        }
        while (!progress_.waitForStaged(index, watch_->nextLook())) watch_->look(index);
    }

    // The files the landed jobs replaced are freed by the threads, off the reporting thread's
    // path: up to two for each job taken, so that they never pile up.
    void release(std::size_t most) {
        for (std::size_t i = 0; i < most; ++i) {
            const std::optional<std::size_t> landed = progress_.claimLanded();
            if (!landed) return;
            staged_[*landed].reset();
        }
    }

    void work() {
        const EndingSignalsHeld forGood;  // the handler runs on the landing thread
        std::optional<std::size_t> last;  // the last job this thread staged
        for (std::size_t index = next_++; index < jobs_.size(); index = next_++) {
            if (index >= ahead_) {
                const std::size_t landed = index + 1 - ahead_;
                progress_.waitForLanded(std::min(
                    jobs_.size(),
                    (landed + kLandingsPerWake - 1) / kLandingsPerWake * kLandingsPerWake));
            }
            release(2);
            BatchFileSystem inTurn(fileSystem_, folders_, progress_, index);
            staged_[index] = stageJob(jobs_[index], inTurn);
            progress_.staged(index);
            last = index;
        }
        // Each thread stays until its own last job has landed, releasing what landed meanwhile:
        // so the threads leave one by one, as their jobs land, and the last releases are shared.
        // Leaving all at once, each thread's exit would flush the others' TLBs at the same time.
        if (last) {
            progress_.waitForLanded(*last + 1);
            release(jobs_.size());
        }
    }

    const std::vector<ConvertJob>& jobs_;
    std::size_t ahead_;  // see jobsAhead
    FileSystem& fileSystem_;
    BatchWatch* watch_;  // nothing: none
    std::vector<std::optional<StagedJob>> staged_;
    Progress progress_;
    FoldersToSync folders_;
    std::atomic<std::size_t> next_ = 0;
};

}  // namespace

unsigned batchThreads(unsigned requested, std::size_t jobs) {
    unsigned threads = requested;
    if (threads == 0 && jobs > 1) {
        // std::thread::hardware_concurrency() counts the machine's processors, not those this
        // process may use: under taskset -c 0 a thread per core would share the one.
        cpu_set_t mask;
        CPU_ZERO(&mask);
        threads = ::sched_getaffinity(0, sizeof mask, &mask) == 0
                      ? static_cast<unsigned>(CPU_COUNT(&mask))
                      : std::thread::hardware_concurrency();
    }
    return static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, std::max(threads, 1u)));
}

std::vector<FileError> runBatch(const std::vector<ConvertJob>& jobs, const JobReporter& report,
                                unsigned threads, FileSystem& fileSystem, BatchWatch* watch) {
    const std::size_t ahead = jobsAhead(jobs);
    threads =
        static_cast<unsigned>(std::min<std::size_t>(batchThreads(threads, jobs.size()), ahead));
    std::optional<ProcessIdsFixed> ids;  // no job changes them
    if (jobs.size() > 1) ids.emplace();
    // A watch needs the calling thread free to look while a job is at work: the batch then
    // runs on one thread beside it, as on more.
    if (threads <= 1 && !watch) {
        for (const ConvertJob& job : jobs) {
            StagedJob staged = stageJob(job, fileSystem);
            // A signal that comes meanwhile ends the run once the job's set is in place and
            // told, never between two of its files.
            const EndingSignalsDeferred landing;
            report(job, commitJob(staged, fileSystem));
        }
        return {};
    }
    // A thread's picture, its temporary files and a sheet's frame in flight at once.
    reserveDescriptors(static_cast<int>(4 * threads));
    return ThreadedBatch(jobs, ahead, fileSystem, watch).run(report, threads);
}

}  // namespace grivane
