// The batch on several threads: the same reports and files as one thread, in the jobs' order.
#include "cli/batch.h"

#include "support/failing_file_system.h"
#include "support/test_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <sched.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace grivane {
namespace {

class BatchTest : public ::testing::Test {
protected:
    // Pictures of growing sizes, every seventh one missing, so that jobs finish out of order
    // and some fail; the outputs replace files already there.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
        for (int i = 0; i < kJobs; ++i) {
            const std::string name = "p" + std::to_string(100 + i);
            ConvertJob job;
            job.picture = path(name + ".png");
            job.kind = SpriteKind::GraphlibMasked;
            job.form = &outputForm(i % 2 ? OutputFormat::Bin : OutputFormat::C);
            job.palette = PaletteSlots::defaults();
            job.spriteName = name;
            job.output = path("out/" + name + (i % 2 ? ".bin" : ".h"));
            test::writeFile(QString::fromStdString(job.output), "old");
            if (i % 7 != 3) {
                const int size = 8 + (i * 37) % 200;
                QImage image(size, 1 + size % 120, QImage::Format_RGB32);
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        image.setPixel(x, y, (x * y + i) % 3 ? 0xFF000000 : 0xFFC0C0C0);
                    }
                }
                ASSERT_TRUE(image.save(QString::fromStdString(job.picture)));
            }
            jobs.push_back(job);
        }
    }
    std::string path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    static constexpr int kJobs = 60;
    QTemporaryDir dir;
    std::vector<ConvertJob> jobs;
};

std::vector<std::string> problemLines(const JobReport& report) {
    std::vector<std::string> lines;
    for (const JobProblem& problem : report.problems)
        lines.push_back(problem.path + ": " + problem.reason);
    return lines;
}

TEST_F(BatchTest, ReportsAndFilesAreThoseOfOneThreadInTheJobsOrder) {
    std::vector<JobReport> alone;
    std::vector<QByteArray> aloneFiles;
    for (const ConvertJob& job : jobs) {
        alone.push_back(runJob(job));
        aloneFiles.push_back(test::readFile(QString::fromStdString(job.output)));
    }
    for (const unsigned threads : {1u, 3u, 8u}) {
        for (const ConvertJob& job : jobs)
            test::writeFile(QString::fromStdString(job.output), "old");
        std::size_t next = 0;
        runBatch(
            jobs,
            [&](const ConvertJob& job, const JobReport& report) {
                ASSERT_LT(next, jobs.size());
                EXPECT_EQ(job.picture, jobs[next].picture);
                EXPECT_EQ(report.statusLines, alone[next].statusLines) << job.picture;
                EXPECT_EQ(problemLines(report), problemLines(alone[next])) << job.picture;
                ++next;
            },
            threads);
        EXPECT_EQ(next, jobs.size()) << threads << " threads";
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(test::readFile(QString::fromStdString(jobs[i].output)), aloneFiles[i])
                << jobs[i].output << ", " << threads << " threads";
        }
        EXPECT_TRUE(QDir(dir.filePath("out"))
                        .entryList(QStringList{".grivane-*"}, QDir::Files | QDir::Hidden)
                        .isEmpty());
    }
    // The missing pictures fail and leave their old files; the others are written.
    EXPECT_FALSE(alone[3].problems.empty());
    EXPECT_EQ(aloneFiles[3], "old");
    EXPECT_TRUE(alone[4].problems.empty());
}

// The threads that stage the jobs, each seen where it makes a temporary file.
class ThreadRecordingFileSystem : public FileSystem {
public:
    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        {
            const std::lock_guard lock(mutex_);
            threads.insert(std::this_thread::get_id());
        }
        return FileSystem::createTemporary(directory, fd, tempPath);
    }
    std::set<std::thread::id> threads;

private:
    std::mutex mutex_;
};

// The calling thread's CPUs for a while, as taskset would give them to the process: the
// batch's threads take its mask.
class AffinityHeld {
public:
    explicit AffinityHeld(int cpus) {
        CPU_ZERO(&previous_);
        held_ = ::sched_getaffinity(0, sizeof previous_, &previous_) == 0 &&
                CPU_COUNT(&previous_) >= cpus;
        if (!held_) return;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
            if (!CPU_ISSET(cpu, &previous_)) continue;
            CPU_SET(cpu, &fewer);
            ++taken;
        }
        held_ = ::sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    ~AffinityHeld() {
        if (held_) ::sched_setaffinity(0, sizeof previous_, &previous_);
    }
    AffinityHeld(const AffinityHeld&) = delete;
    AffinityHeld& operator=(const AffinityHeld&) = delete;
    bool held() const { return held_; }

private:
    cpu_set_t previous_;
    bool held_ = false;
};

// The count the batch runs on: -j's when given, else the CPUs of the affinity mask rather than
// the machine's, and never more than the jobs; the staging threads are that many.
TEST_F(BatchTest, ThreadsAreTheAffinityMasksCpusOrTheCountAskedForAtMostOneAJob) {
    struct Case {
        int cpus;  // in the mask
        unsigned requested;
        std::size_t jobs;
        unsigned threads;
    };
    const Case cases[] = {
        {1, 0, 60, 1}, {2, 0, 60, 2}, {3, 0, 2, 2}, {2, 5, 60, 5},
        {1, 4, 3, 3},  {2, 1, 60, 1}, {2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.cpus << " CPUs, -j " << c.requested << ", " << c.jobs << " jobs");
        const AffinityHeld mask(c.cpus);
        if (!mask.held()) continue;  // a machine of fewer CPUs
        EXPECT_EQ(batchThreads(c.requested, c.jobs), c.threads);
        if (c.jobs == 0) continue;
        std::vector<ConvertJob> some(jobs.begin(), jobs.begin() + static_cast<long>(c.jobs));
        ThreadRecordingFileSystem recording;
        runBatch(
            some, [](const ConvertJob&, const JobReport&) {}, c.requested, recording);
        // One thread runs the jobs on the calling thread; more stage them on threads of their
        // own, each of which stages a job when there are as many jobs as threads or more.
        const bool called = recording.threads.count(std::this_thread::get_id()) != 0;
        EXPECT_EQ(called, c.threads == 1);
        EXPECT_LE(recording.threads.size(), c.threads);
    }
}

// The folder cannot be flushed once the files are in place: each file is there, whole, and
// the failure is told so. A batch on threads flushes its folders at the end and returns the
// folder; one thread tells each job's files.
TEST_F(BatchTest, AFolderThatCannotBeFlushedIsToldWithItsFilesInPlace) {
    jobs.resize(4);
    jobs[3] = jobs[2];  // no missing picture
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        for (const ConvertJob& job : jobs)
            test::writeFile(QString::fromStdString(job.output), "old");
        FailingFileSystem failing(FailingFileSystem::Step::SyncDirectory, EIO);
        std::vector<std::string> problems;
        const std::vector<FileError> folders = runBatch(
            jobs,
            [&](const ConvertJob&, const JobReport& report) {
                for (const std::string& line : problemLines(report)) problems.push_back(line);
            },
            threads, failing);
        for (const ConvertJob& job : jobs)
            EXPECT_NE(test::readFile(QString::fromStdString(job.output)), "old") << job.output;
        if (threads == 1) {
            EXPECT_TRUE(folders.empty());
            ASSERT_EQ(problems.size(), jobs.size());
            EXPECT_EQ(problems.front(), jobs.front().output +
                                            ": flushing its folder failed (Input/output error): "
                                            "the file is in place but not yet durable");
        } else {
            EXPECT_TRUE(problems.empty());
            ASSERT_EQ(folders.size(), 1u);
            EXPECT_EQ(folders.front().path, path("out"));
            EXPECT_EQ(folders.front().reason,
                      "flushing the folder failed (Input/output error): its files are in place "
                      "but not yet durable");
        }
    }
}

// The real calls, except that the fsync of one folder's files waits until so many other
// folders have had one, so that its job finishes after the jobs behind it, and that one
// folder's fsync or one target's rename can be made to fail. Every rename is recorded.
class ScriptedFileSystem : public FileSystem {
public:
    explicit ScriptedFileSystem(std::size_t otherFolders) : otherFolders_(otherFolders) {}

    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        const int error = FileSystem::createTemporary(directory, fd, tempPath);
        const std::lock_guard lock(mutex_);
        if (error == 0) folderOf_[fd] = directory;
        return error;
    }
    int sync(int fd) override {
        std::unique_lock lock(mutex_);
        const std::string folder = folderOf_[fd];
        if (folder == heldFolder) {
            // Should the batch wait for this job before taking the others, the wait times out
            // and the test fails rather than hangs.
            if (!synced_.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return syncedFolders_.size() >= otherFolders_; })) {
                heldInVain = true;
            }
        }
        syncedFolders_.insert(folder);
        lock.unlock();
        synced_.notify_all();
        return folder == failingSyncFolder ? EIO : FileSystem::sync(fd);
    }
    int rename(const std::string& from, const std::string& to) override {
        {
            const std::lock_guard lock(mutex_);
            renamed.push_back(to);
        }
        return to == failingRenameTarget ? EBUSY : FileSystem::rename(from, to);
    }

    std::string heldFolder;
    std::string failingSyncFolder;
    std::string failingRenameTarget;
    std::vector<std::string> renamed;  // the targets, in the order of the renames
    bool heldInVain = false;

private:
    std::size_t otherFolders_;
    std::mutex mutex_;
    std::condition_variable synced_;
    std::map<int, std::string> folderOf_;
    std::set<std::string> syncedFolders_;
};

// Jobs each writing into a folder of its own, out/0 to out/7; job 4 is a sheet writing one BIN
// file a frame as it runs, the others single pictures whose outputs are staged.
class BatchOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (std::size_t i = 0; i < kJobs; ++i) {
            const std::string folder = "out/" + std::to_string(i);
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromStdString(folder)));
            ConvertJob job;
            job.picture = path("p" + std::to_string(i) + ".png");
            job.kind = SpriteKind::Genlib;
            job.palette = PaletteSlots::defaults();
            job.spriteName = "walk";
            int width = 8 + static_cast<int>(i) * 24;
            int height = 1 + static_cast<int>(i);
            if (i == kSheet) {
                width = 16;
                height = 1;
                job.form = &outputForm(OutputFormat::Bin);
                job.frames = FrameSize{8, 1};
                job.frameDir = path(folder);
                targets.push_back({path(folder + "/walk_0.bin"), path(folder + "/walk_1.bin")});
            } else {
                job.form = &outputForm(i % 2 ? OutputFormat::Bin : OutputFormat::Asm);
                job.output = path(folder + (i % 2 ? "/walk.bin" : "/walk.asm"));
                targets.push_back({job.output});
            }
            QImage image(width, height, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    image.setPixel(x, y, (x + y) % 3 ? 0xFF000000 : 0xFFC0C0C0);
                }
            }
            ASSERT_TRUE(image.save(QString::fromStdString(job.picture)));
            jobs.push_back(job);
        }
    }
    std::string path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string folder(std::size_t job) const { return path("out/" + std::to_string(job)); }
    void resetOutputs() {
        for (const auto& files : targets) {
            for (const std::string& file : files)
                test::writeFile(QString::fromStdString(file), "old");
        }
    }
    QByteArray contents(std::size_t job) const {
        return test::readFile(QString::fromStdString(targets[job].front()));
    }
    // The job a rename's target belongs to.
    std::size_t jobOf(const std::string& target) const {
        for (std::size_t i = 0; i < kJobs; ++i) {
            if (target.starts_with(folder(i) + "/")) return i;
        }
        ADD_FAILURE() << "renamed into no job's folder: " << target;
        return kJobs;
    }
    bool temporaryFilesLeft() const {
        for (std::size_t i = 0; i < kJobs; ++i) {
            if (!QDir(QString::fromStdString(folder(i)))
                     .entryList(QStringList{".grivane-*"}, QDir::Files | QDir::Hidden)
                     .isEmpty()) {
                return true;
            }
        }
        return false;
    }

    static constexpr std::size_t kJobs = 8;
    static constexpr std::size_t kSheet = 4;
    QTemporaryDir dir;
    std::vector<ConvertJob> jobs;
    std::vector<std::vector<std::string>> targets;  // each job's files, in the order written
};

// The first job finishes last, yet every file takes its place in the jobs' order, each job's
// files together with its report: when a job is reported its files are in place and the next
// job's are not yet. The sheet's frames wait for its turn while it runs.
TEST_F(BatchOrderTest, FilesLandInTheOrderGivenWithTheirReports) {
    std::vector<JobReport> alone;
    std::vector<QByteArray> written;
    resetOutputs();
    for (const ConvertJob& job : jobs) alone.push_back(runJob(job));
    for (std::size_t i = 0; i < kJobs; ++i) written.push_back(contents(i));
    std::vector<std::string> inOrder;
    for (const auto& files : targets) inOrder.insert(inOrder.end(), files.begin(), files.end());

    resetOutputs();
    ScriptedFileSystem fileSystem(kJobs - 1);
    fileSystem.heldFolder = folder(0);
    std::size_t next = 0;
    runBatch(
        jobs,
        [&](const ConvertJob& job, const JobReport& report) {
            ASSERT_LT(next, kJobs);
            EXPECT_EQ(job.picture, jobs[next].picture);
            EXPECT_EQ(report.statusLines, alone[next].statusLines);
            EXPECT_EQ(contents(next), written[next]) << "job " << next << " not yet in place";
            if (next + 1 < kJobs) {
                EXPECT_EQ(contents(next + 1), "old") << "job " << next + 1;
            }
            ++next;
        },
        4, fileSystem);
    EXPECT_EQ(next, kJobs);
    EXPECT_FALSE(fileSystem.heldInVain);
    EXPECT_EQ(fileSystem.renamed, inOrder);
    EXPECT_FALSE(temporaryFilesLeft());
}

// A job in the middle that fails, while its picture is read, while its file is written, or
// when its file is to take its place: it reports as it would alone and keeps its old file; the
// jobs before and after it land in order all the same.
TEST_F(BatchOrderTest, AFailingJobInTheMiddleKeepsItsOldFileAndHoldsUpNoOther) {
    constexpr std::size_t kFailing = 2;
    enum class Fault { MissingPicture, FailingSync, FailingRename };
    // The missing picture last: it stays missing.
    for (const Fault fault : {Fault::FailingSync, Fault::FailingRename, Fault::MissingPicture}) {
        SCOPED_TRACE(static_cast<int>(fault));
        if (fault == Fault::MissingPicture) {
            ASSERT_TRUE(QFile::remove(QString::fromStdString(jobs[kFailing].picture)));
        }
        const auto script = [&](ScriptedFileSystem& fileSystem) {
            if (fault == Fault::FailingSync) fileSystem.failingSyncFolder = folder(kFailing);
            if (fault == Fault::FailingRename) {
                fileSystem.failingRenameTarget = targets[kFailing].front();
            }
        };
        std::vector<JobReport> alone;
        std::vector<QByteArray> written;
        resetOutputs();
        for (const ConvertJob& job : jobs) {
            ScriptedFileSystem fileSystem(0);
            script(fileSystem);
            alone.push_back(runJob(job, fileSystem));
        }
        for (std::size_t i = 0; i < kJobs; ++i) written.push_back(contents(i));
        ASSERT_EQ(alone[kFailing].problems.size(), 1u);
        const std::string reason = fault == Fault::MissingPicture ? "No such file or directory"
                                   : fault == Fault::FailingSync  ? std::strerror(EIO)
                                                                  : std::strerror(EBUSY);
        EXPECT_EQ(alone[kFailing].problems[0].reason, reason);
        if (fault != Fault::MissingPicture) {
            EXPECT_EQ(alone[kFailing].statusLines.back(), " Could not write " +
                                                              targets[kFailing].front() + ": " +
                                                              reason + ". Nothing was changed.");
        }

        resetOutputs();
        // A picture that cannot be read writes nothing: one folder less has an fsync.
        ScriptedFileSystem fileSystem(fault == Fault::MissingPicture ? kJobs - 2 : kJobs - 1);
        fileSystem.heldFolder = folder(0);
        script(fileSystem);
        std::size_t next = 0;
        runBatch(
            jobs,
            [&](const ConvertJob&, const JobReport& report) {
                ASSERT_LT(next, kJobs);
                EXPECT_EQ(report.statusLines, alone[next].statusLines) << "job " << next;
                EXPECT_EQ(problemLines(report), problemLines(alone[next])) << "job " << next;
                ++next;
            },
            4, fileSystem);
        EXPECT_EQ(next, kJobs);
        EXPECT_FALSE(fileSystem.heldInVain);
        EXPECT_EQ(contents(kFailing), "old");
        for (std::size_t i = 0; i < kJobs; ++i) {
            EXPECT_EQ(contents(i), written[i]) << "job " << i;
            if (i != kFailing) {
                EXPECT_NE(contents(i), "old") << "job " << i;
            }
        }
        std::vector<std::size_t> order;
        for (const std::string& target : fileSystem.renamed) order.push_back(jobOf(target));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        EXPECT_FALSE(temporaryFilesLeft());
    }
}

}  // namespace
}  // namespace grivane
