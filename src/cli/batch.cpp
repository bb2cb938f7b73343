// The batch: a thread per core taking jobs in order, and their reports handed on in that order.
#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <linux/futex.h>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace grivane {

namespace {

// A flag that threads wait on until it opens, straight on a futex: the standard library's
// atomic wait first spins through sched_yield, which on a busy machine hands the core away
// again and again, and was most of the batch's system time.
class Gate {
public:
    void open() {
        state_.store(1);
        ::syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
    void wait() {
        // A wait that starts after open() returns at once: the futex no longer holds 0.
        while (state_.load() == 0) {
            ::syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
        }
    }

private:
    std::atomic<int> state_ = 0;
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
};

// Which jobs have finished, as the length of the leading run of finished ones. Each length
// has its own gate, so that a finished job wakes the reporting thread only when it waits for
// a length that job completes.
class Progress {
public:
    explicit Progress(std::size_t jobs)
        : finished_(jobs, false), reached_(std::make_unique<Gate[]>(jobs + 1)) {
        reached_[0].open();
    }

    void finish(std::size_t index) {
        const std::lock_guard lock(mutex_);
        finished_[index] = true;
        while (done_ < finished_.size() && finished_[done_]) reached_[++done_].open();
    }
    // Returns once jobs 0 to count - 1 have all finished.
    void waitForFirst(std::size_t count) { reached_[count].wait(); }

private:
    std::mutex mutex_;
    std::vector<bool> finished_;
    std::size_t done_ = 0;
    std::unique_ptr<Gate[]> reached_;
};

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

// The system's calls, except that the folder flushes are left to the end of the batch.
class BatchFileSystem final : public FileSystem {
public:
    explicit BatchFileSystem(FoldersToSync& folders) : folders_(folders) {}

    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        return system_.createTemporary(directory, fd, tempPath);
    }
    int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        return system_.write(fd, data, size, written);
    }
    int sync(int fd) override { return system_.sync(fd); }
    int close(int fd) override { return system_.close(fd); }
    int rename(const std::string& from, const std::string& to) override {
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
    FoldersToSync& folders_;
};

}  // namespace

void runBatch(const std::vector<ConvertJob>& jobs, const JobReporter& report, unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads > jobs.size()) threads = static_cast<unsigned>(jobs.size());
    if (threads <= 1) {
        for (const ConvertJob& job : jobs) report(job, runJob(job));
        return;
    }

    std::vector<std::optional<JobReport>> reports(jobs.size());
    Progress progress(jobs.size());
    FoldersToSync folders;
    BatchFileSystem fileSystem(folders);
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t index = next++; index < jobs.size(); index = next++) {
            reports[index] = runJob(jobs[index], fileSystem);
            progress.finish(index);
        }
    };
    {
        std::vector<std::jthread> pool;
        pool.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
        for (std::size_t index = 0; index < jobs.size(); ++index) {
            progress.waitForFirst(index + 1);
            report(jobs[index], *reports[index]);
        }
    }
    folders.syncAll(FileSystem::system());
}

}  // namespace grivane
