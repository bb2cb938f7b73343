// The line that shows how far a long run is, rewritten in place on a terminal's standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace grivane {

// "[done/total] the file last done", one line rewritten as the run goes on, as ninja shows its
// work: it first appears once the run has gone on for `delay` (a run of a second or less shows
// nothing), is rewritten at most every `interval`, cut to the terminal's width so that it never
// wraps, and is cleared when the run ends. Lines told meanwhile appear whole above it. Shown
// only when `wanted` (no -q) and fd is a terminal, which is asked only once the delay is over;
// otherwise every call only passes the lines on.
class ProgressLine {
public:
    ProgressLine(int fd, std::size_t total, bool wanted,
                 std::chrono::milliseconds delay = std::chrono::seconds(1),
                 std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // One more done, `current` its name as it may reach the terminal (escaped).
    void advance(std::string_view current);
    // A whole line, its line end included, above the progress line.
    void tell(std::string_view line);
    // Clears the line for good, as the destructor does: the run is over.
    void end();

private:
    void draw();
    void clear();
    void put(std::string_view bytes) const;
    bool onTerminal();

    using Clock = std::chrono::steady_clock;
    int fd_;
    std::size_t total_;
    bool wanted_;
    Clock::time_point shownFrom_;
    std::chrono::milliseconds interval_;
    Clock::time_point drawn_{};
    std::size_t done_ = 0;
    std::string current_;
    std::size_t columns_ = 80;
    bool shown_ = false;
    bool terminalKnown_ = false;  // whether fd was asked if it is a terminal
};

}  // namespace grivane
