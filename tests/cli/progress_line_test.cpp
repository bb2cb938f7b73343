// The progress line on a pseudo-terminal of the test's own: the bytes a terminal gets, the
// line shown only once the run has gone on long enough, how far the job under way is from its
// meter, and nothing of it where no terminal is.
#include "cli/progress_line.h"

#include "cli/batch.h"
#include "cli/run_progress.h"
#include "picture/png_writer.h"

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

constexpr const char* kClear = "\r\x1b[K";

// A raw pseudo-terminal (no line-end translation) of `columns` columns.
class Terminal {
public:
    explicit Terminal(unsigned short columns = 80) {
        struct winsize size {};
        size.ws_col = columns;
        size.ws_row = 24;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        struct termios raw {};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
    }
    ~Terminal() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool valid() const { return master_ >= 0 && slave_ >= 0; }
    int fd() const { return slave_; }
    // Everything written so far, once `text` is among it or ten seconds have gone by.
    std::string screenWith(const std::string& text) const {
        std::string bytes;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bytes.find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 100) != 1) continue;
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    // Everything written so far.
    std::string screen() const {
        std::string bytes;
        char buffer[4096];
        for (pollfd ready{master_, POLLIN, 0}; ::poll(&ready, 1, 50) == 1;) {
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

TEST(ProgressLine, IsShownRewrittenWithLinesAboveItAndClearedAtTheEnd) {
    const Terminal terminal;
    ASSERT_TRUE(terminal.valid());
    {
        ProgressLine line(terminal.fd(), 3, true, milliseconds(0), milliseconds(0));
        line.advance("a.png");
        EXPECT_EQ(terminal.screen(), std::string(kClear) + "[1/3] a.png");
        line.tell("grivane-convert: b.png: No such file or directory\n");
        EXPECT_EQ(terminal.screen(), std::string(kClear) +
                                         "grivane-convert: b.png: No such file or directory\n" +
                                         kClear + "[1/3] a.png");
        line.advance("b.png");
        line.advance("c.png");
        EXPECT_EQ(terminal.screen(), std::string(kClear) + "[2/3] b.png" + kClear + "[3/3] c.png");
    }
    EXPECT_EQ(terminal.screen(), kClear);
}

// Before the delay nothing is drawn and nothing cleared; within the interval nothing is
// redrawn; the lines told pass as they are.
TEST(ProgressLine, AShortRunShowsNothingAndAFastOneIsNotRedrawnEveryStep) {
    const Terminal terminal;
    ASSERT_TRUE(terminal.valid());
    {
        ProgressLine line(terminal.fd(), 2, true, hours(1));
        line.advance("a.png");
        line.tell("warning\n");
        line.advance("b.png");
    }
    EXPECT_EQ(terminal.screen(), "warning\n");
    {
        ProgressLine line(terminal.fd(), 3, true, milliseconds(0), hours(1));
        line.advance("a.png");
        line.advance("b.png");
        line.tell("warning\n");
    }
    EXPECT_EQ(terminal.screen(), std::string(kClear) + "[1/3] a.png" + kClear + "warning\n" +
                                     kClear + "[2/3] b.png" + kClear);
}

// Cut to one column less than the terminal has, a UTF-8 character counting as one, so that
// the line never wraps onto a second.
TEST(ProgressLine, NeverWrapsOnANarrowTerminal) {
    const Terminal terminal(16);
    ASSERT_TRUE(terminal.valid());
    {
        ProgressLine line(terminal.fd(), 9, true, milliseconds(0), milliseconds(0));
        line.advance("sprites/\xC3\xA9t\xC3\xA9-walk.png");
    }
    EXPECT_EQ(terminal.screen(), std::string(kClear) + "[1/9] sprites/\xC3\xA9" + kClear);
}

TEST(ProgressLine, AStageReadsAsFiguresAShareOrItsWordsAlone) {
    const struct {
        const char* unit;
        std::uint64_t done;
        std::uint64_t total;
        bool share;
        const char* shown;
    } cases[] = {
        {nullptr, 3, 10, false, ""},
        {"frames converted", 1234, 4096, false, "1234/4096 frames converted"},
        {"frames converted", 4096, 4096, false, "4096/4096 frames converted"},
        {"of the text read", 0, 300, true, "0% of the text read"},
        {"of the text read", 299, 300, true, "99% of the text read"},
        {"of the text read", 300, 300, true, "100% of the text read"},
        {"of the text read", 1, 3, true, "33% of the text read"},
        // No product of done and 100 overflows.
        {"of the text read", UINT64_MAX - 1, UINT64_MAX, true, "99% of the text read"},
        {"of the text read", UINT64_MAX / 2, UINT64_MAX, true, "50% of the text read"},
        {"making the PNG", 0, 0, false, "making the PNG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(workText({c.unit, c.done, c.total, c.share}), c.shown) << c.shown;
    }
    WorkMeter meter;
    EXPECT_EQ(workText(meter.read()), "");
    meter.begin("frames read", 10);
    meter.step(3);
    meter.step(20);  // never shown past the total
    EXPECT_EQ(workText(meter.read()), "10/10 frames read");
    meter.beginShare("of the sprites read", 200);
    meter.reach(50);
    EXPECT_EQ(workText(meter.read()), "25% of the sprites read");
}

// The job under way is drawn after the count when a drawing is due, and not drawn again while
// its words stand still; a job that lands puts its name back without figures.
TEST(ProgressLine, TheJobUnderWayIsShownWithHowFarItIs) {
    const Terminal terminal;
    ASSERT_TRUE(terminal.valid());
    {
        ProgressLine line(terminal.fd(), 2, true, milliseconds(0), milliseconds(0));
        line.working("big.png", "1234/4096 frames converted");
        line.working("big.png", "1234/4096 frames converted");
        line.working("big.png", "4096/4096 frames converted");
        line.advance("big.png");
        EXPECT_EQ(terminal.screen(),
                  std::string(kClear) + "[0/2] big.png: 1234/4096 frames converted" + kClear +
                      "[0/2] big.png: 4096/4096 frames converted" + kClear + "[1/2] big.png");
    }
    EXPECT_EQ(terminal.screen(), kClear);
    // Before the delay no drawing is due, and none is at all once the line has ended.
    ProgressLine waiting(terminal.fd(), 1, true, hours(1));
    EXPECT_GT(waiting.nextDrawing(), ProgressLine::Clock::now() + std::chrono::minutes(59));
    waiting.working("big.png", "1/2 frames read");
    waiting.end();
    EXPECT_EQ(waiting.nextDrawing(), ProgressLine::Clock::time_point::max());
    EXPECT_EQ(terminal.screen(), "");
}

// Staging the output of the job whose folder is `held` waits until `whileHeld` has run: a job
// still at work, whose meter the test steps meanwhile.
class HeldFileSystem final : public FileSystem {
public:
    HeldFileSystem(std::string held, std::function<void()> whileHeld)
        : held_(std::move(held)), whileHeld_(std::move(whileHeld)) {}
    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        if (directory == held_ && whileHeld_) std::exchange(whileHeld_, nullptr)();
        return FileSystem::createTemporary(directory, fd, tempPath);
    }

private:
    std::string held_;
    std::function<void()> whileHeld_;
};

class RunProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "grivane-progress-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        const std::vector<std::uint32_t> pixels(16 * 2, 0xFF000000);
        const auto png = encodeArgbPng(16, 2, pixels, 16, false);
        ASSERT_TRUE(png);
        std::ofstream(dir / "p.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()),
                   static_cast<std::streamsize>(png->size()));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Jobs of the one picture, job k writing into folder outK.
    std::vector<ConvertJob> jobsOf(int count) const {
        std::vector<ConvertJob> jobs;
        for (int i = 0; i < count; ++i) {
            const std::filesystem::path folder = dir / ("out" + std::to_string(i));
            std::filesystem::create_directory(folder);
            ConvertJob job;
            job.picture = (dir / "p.png").string();
            job.palette = PaletteSlots::defaults();
            job.output = (folder / "p.asm").string();
            jobs.push_back(job);
        }
        return jobs;
    }

    std::filesystem::path dir;
};

// The first job, held at work with its meter stepped, is shown with its figures while the jobs
// after it wait to land, alone as among others; the line is cleared at the end.
TEST_F(RunProgressTest, TheJobAwaitedIsShownFromItsMeter) {
    for (const int count : {1, 3}) {
        const Terminal terminal;
        ASSERT_TRUE(terminal.valid());
        std::vector<ConvertJob> jobs = jobsOf(count);
        const std::vector<std::string> names = {"walk", "ship", "logo"};
        RunProgress progress(
            terminal.fd(), jobs.size(), [&](std::size_t job) { return names[job]; }, true,
            milliseconds(0), milliseconds(1));
        ASSERT_TRUE(progress.shown());
        for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].meter = progress.meter(i);
        const std::string expected =
            "[0/" + std::to_string(count) + "] walk: 1234/4096 frames converted";
        std::string seen;
        HeldFileSystem fileSystem((dir / "out0").string(), [&] {
            jobs[0].meter->begin("frames converted", 4096);
            jobs[0].meter->step(1234);
            seen = terminal.screenWith(expected);
        });
        std::size_t landed = 0;
        const auto notDurable = runBatch(
            jobs,
            [&](const ConvertJob&, const JobReport& report) {
                EXPECT_TRUE(report.problems.empty());
                ++landed;
                progress.landed();
            },
            2, fileSystem, &progress);
        EXPECT_TRUE(notDurable.empty());
        EXPECT_EQ(landed, jobs.size());
        EXPECT_NE(seen.find(expected), std::string::npos) << count << " jobs: " << seen;
        progress.end();
        EXPECT_TRUE(terminal.screen().ends_with(kClear));
    }
}

// Under -q, or off a terminal, no job gets a meter and a look shows nothing.
TEST_F(RunProgressTest, NoMetersNorLinesUnderQuietOrOffATerminal) {
    const Terminal terminal;
    ASSERT_TRUE(terminal.valid());
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC | O_NONBLOCK), 0);
    for (const auto& [fd, wanted] : {std::pair{terminal.fd(), false}, std::pair{pipe[1], true}}) {
        RunProgress progress(
            fd, 1, [](std::size_t) { return std::string("walk"); }, wanted, milliseconds(0),
            milliseconds(0));
        EXPECT_FALSE(progress.shown());
        EXPECT_EQ(progress.meter(0), nullptr);
        EXPECT_EQ(progress.nextLook(), BatchWatch::Clock::time_point::max());
        progress.look(0);
        progress.landed();
    }
    EXPECT_EQ(terminal.screen(), "");
    char buffer[64];
    EXPECT_EQ(::read(pipe[0], buffer, sizeof buffer), -1);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// Data written in place to a terminal keeps the line away: its redraws would tear the data on
// the screen. A file, a check, a listing or a pipe write nothing there.
TEST(RunProgress, DataOnTheTerminalKeepsTheLineAway) {
    const Terminal terminal;
    ASSERT_TRUE(terminal.valid());
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ConvertJob toFile;
    toFile.output = "walk.asm";
    ConvertJob toTerminal;
    toTerminal.output = "/dev/fd/" + std::to_string(terminal.fd());
    ConvertJob toPipe;
    toPipe.output = "/proc/self/fd/" + std::to_string(pipe[1]);
    ConvertJob checked = toTerminal;
    checked.check = "walk.asm";
    ConvertJob listed = toTerminal;
    listed.listOnly = true;
    const struct {
        std::vector<ConvertJob> jobs;
        bool onTerminal;
    } cases[] = {
        {{toTerminal}, true},
        {{toFile, toPipe, toTerminal}, true},
        {{toPipe}, false},
        {{toFile, checked, listed}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(dataOnTerminal(c.jobs), c.onTerminal);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST(ProgressLine, OnlyOnATerminalAndNeverWithQuiet) {
    const Terminal terminal;
    ASSERT_TRUE(terminal.valid());
    {
        ProgressLine quiet(terminal.fd(), 2, false, milliseconds(0), milliseconds(0));
        quiet.advance("a.png");
        quiet.tell("warning\n");
        quiet.advance("b.png");
    }
    EXPECT_EQ(terminal.screen(), "warning\n");
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC | O_NONBLOCK), 0);
    {
        ProgressLine line(pipe[1], 2, true, milliseconds(0), milliseconds(0));
        line.advance("a.png");
        line.tell("warning\n");
        line.advance("b.png");
    }
    char buffer[64];
    const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "warning\n");
    ::close(pipe[0]);
    ::close(pipe[1]);
}

}  // namespace
}  // namespace grivane
