// The batch: threads taking jobs in order, as many converting at once as there are cores,
// and renames kept in the jobs' order.
#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <thread>

namespace grivane {

namespace {

// Threads beyond the cores only wait: for a file's fsync, or for their turn to rename. The
// more fsyncs are in flight, the more files each journal commit carries.
constexpr unsigned kThreadsPerCore = 4;
constexpr unsigned kMaxThreads = 64;

// Which jobs have finished, as the length of the leading run of finished ones. Each length
// has its own flag, so that a finished job wakes only those waiting for the lengths it
// completes, not every thread that waits.
class Progress {
public:
    explicit Progress(std::size_t jobs)
        : finished_(jobs, false), reached_(std::make_unique<std::atomic<int>[]>(jobs + 1)) {
        reached_[0] = 1;
    }

    void finish(std::size_t index) {
        const std::lock_guard lock(mutex_);
        finished_[index] = true;
        while (done_ < finished_.size() && finished_[done_]) {
            ++done_;
            reached_[done_].store(1);
            reached_[done_].notify_all();
        }
    }
    // Returns once jobs 0 to count - 1 have all finished.
    void waitForFirst(std::size_t count) { reached_[count].wait(0); }

private:
    std::mutex mutex_;
    std::vector<bool> finished_;
    std::size_t done_ = 0;
    std::unique_ptr<std::atomic<int>[]> reached_;
};

using Cores = std::counting_semaphore<kMaxThreads>;

// The folders the batch renamed into, flushed once at its end rather than after every rename:
// each job would otherwise hold up the next one's rename for a flush of the whole folder.
class FoldersToSync {
public:
    void note(const std::string& folder) {
        const std::lock_guard lock(mutex_);
        folders_.insert(folder);
    }
    void syncAll(FileSystem& fileSystem) {
        for (const std::string& folder : folders_) fileSystem.syncDirectory(folder);
    }

private:
    std::mutex mutex_;
    std::set<std::string> folders_;
};

// Gives the thread's core to another job for as long as it lives.
class CoreHandedOver {
public:
    explicit CoreHandedOver(Cores& cores) : cores_(cores) { cores_.release(); }
    ~CoreHandedOver() { cores_.acquire(); }
    CoreHandedOver(const CoreHandedOver&) = delete;
    CoreHandedOver& operator=(const CoreHandedOver&) = delete;

private:
    Cores& cores_;
};

// The system's calls, except that a job hands its core over while it waits, and its renames
// wait for its turn. Every job before it is already taken by a thread and never waits on a
// later one, so the wait always ends.
class BatchFileSystem final : public FileSystem {
public:
    BatchFileSystem(Progress& progress, Cores& cores, FoldersToSync& folders, std::size_t index)
        : progress_(progress), cores_(cores), folders_(folders), index_(index) {}

    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        return system_.createTemporary(directory, fd, tempPath);
    }
    int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        return system_.write(fd, data, size, written);
    }
    int sync(int fd) override {
        const CoreHandedOver waiting(cores_);
        return system_.sync(fd);
    }
    int close(int fd) override { return system_.close(fd); }
    int rename(const std::string& from, const std::string& to) override {
        const CoreHandedOver waiting(cores_);
        progress_.waitForFirst(index_);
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
        return system_.openInPlace(path, fd);
    }

private:
    FileSystem& system_ = FileSystem::system();
    Progress& progress_;
    Cores& cores_;
    FoldersToSync& folders_;
    std::size_t index_;
};

}  // namespace

void runBatch(const std::vector<ConvertJob>& jobs, const JobReporter& report, unsigned cores) {
    if (cores == 0) cores = std::max(1u, std::thread::hardware_concurrency());
    cores = std::min(cores, kMaxThreads);
    const std::size_t threads =
        std::min<std::size_t>(jobs.size(), std::min(kMaxThreads, cores * kThreadsPerCore));
    if (threads <= 1) {
        for (const ConvertJob& job : jobs) report(job, runJob(job));
        return;
    }

    std::vector<std::optional<JobReport>> reports(jobs.size());
    Progress progress(jobs.size());
    Cores running(cores);
    FoldersToSync folders;
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t index = next++; index < jobs.size(); index = next++) {
            BatchFileSystem fileSystem(progress, running, folders, index);
            running.acquire();
            reports[index] = runJob(jobs[index], fileSystem);
            running.release();
            progress.finish(index);
        }
    };
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) pool.emplace_back(work);
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        progress.waitForFirst(index + 1);
        report(jobs[index], *reports[index]);
    }
    folders.syncAll(FileSystem::system());
}

}  // namespace grivane
