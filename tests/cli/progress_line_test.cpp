// The progress line on a pseudo-terminal of the test's own: the bytes a terminal gets, the
// line shown only once the run has gone on long enough, and nothing of it where no terminal is.
#include "cli/progress_line.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
