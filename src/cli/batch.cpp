// The batch: a fixed pool of threads taking jobs in order, and renames kept in that order.
#include "cli/batch.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace grivane {

namespace {

// Which jobs have finished, as the length of the leading run of finished ones.
class Progress {
public:
    explicit Progress(std::size_t jobs) : finished_(jobs, false) {}

    void finish(std::size_t index) {
        {
            const std::lock_guard lock(mutex_);
            finished_[index] = true;
            while (done_ < finished_.size() && finished_[done_]) ++done_;
        }
        changed_.notify_all();
    }
    // Returns once jobs 0 to count - 1 have all finished.
    void waitForFirst(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> finished_;
    std::size_t done_ = 0;
};

// The system's calls, except that a job's renames wait for its turn. Every job before it is
// already taken by a thread and never waits on a later one, so the wait always ends.
class InTurnFileSystem final : public FileSystem {
public:
    InTurnFileSystem(Progress& progress, std::size_t index) : progress_(progress), index_(index) {}

    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        return system_.createTemporary(directory, fd, tempPath);
    }
    int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        return system_.write(fd, data, size, written);
    }
    int sync(int fd) override { return system_.sync(fd); }
    int close(int fd) override { return system_.close(fd); }
    int rename(const std::string& from, const std::string& to) override {
        progress_.waitForFirst(index_);
        return system_.rename(from, to);
    }
    int remove(const std::string& path) override { return system_.remove(path); }
    int setMode(int fd, mode_t mode) override { return system_.setMode(fd, mode); }
    int checkWritable(const std::string& path) override { return system_.checkWritable(path); }
    int openInPlace(const std::string& path, int& fd) override {
        return system_.openInPlace(path, fd);
    }

private:
    FileSystem& system_ = FileSystem::system();
    Progress& progress_;
    std::size_t index_;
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
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t index = next++; index < jobs.size(); index = next++) {
            InTurnFileSystem fileSystem(progress, index);
            reports[index] = runJob(jobs[index], fileSystem);
            progress.finish(index);
        }
    };
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        progress.waitForFirst(index + 1);
        report(jobs[index], *reports[index]);
    }
}

}  // namespace grivane
