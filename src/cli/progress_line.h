// The line that shows how far a long run is, rewritten in place on a terminal's standard error.
#pragma once

#include "conversion/work_meter.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace grivane {

// How far a job's stage is, as the line shows it after the job's name: "1234/4096 frames
// converted", for a stage begun as a share "37% of the text read", for one of no steps its
// words alone; empty before a stage.
std::string workText(const WorkMeter::Reading& reading);

// "[done/total] the file last done", one line rewritten as the run goes on, as ninja shows its
// work: it first appears once the run has gone on for `delay` (a run of a second or less shows
// nothing), is rewritten at most every `interval`, cut to the terminal's width so that it never
// wraps, and is cleared when the run ends. Lines told meanwhile appear whole above it. Shown
// only when `wanted` (no -q) and fd is a terminal, which is asked once the delay is over, or
// when canShow() asks; otherwise every call only passes the lines on.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    ProgressLine(int fd, std::size_t total, bool wanted,
                 std::chrono::milliseconds delay = std::chrono::seconds(1),
                 std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Whether the line may ever be shown: wanted, and fd a terminal (asked now).
    bool canShow();
    // When a drawing is due next (the delay's end, or the interval's after the last drawing);
    // Clock::time_point::max() once the line can no longer be shown.
    Clock::time_point nextDrawing() const;

    // One more done, `current` its name as it may reach the terminal (escaped).
    void advance(std::string_view current);
    // The job under way, `current` (escaped) at `work` (workText), shown after the done count
    // when a drawing is due and the words differ from those shown.
    void working(std::string_view current, std::string_view work);
    // A whole line, its line end included, above the progress line.
    void tell(std::string_view line);
    // Clears the line for good, as the destructor does: the run is over.
    void end();

private:
    bool due(Clock::time_point now) const;
    void draw();
    void clear();
    void put(std::string_view bytes) const;
    bool onTerminal();

    int fd_;
    std::size_t total_;
    bool wanted_;
    Clock::time_point shownFrom_;
    std::chrono::milliseconds interval_;
    Clock::time_point drawn_{};
    std::size_t done_ = 0;
    std::string current_;
    std::string work_;       // how far the job under way is; empty: current_ is the job last done
    std::string shownText_;  // the words last drawn, before they were cut to the width
    std::size_t columns_ = 80;
    bool shown_ = false;
    bool terminalKnown_ = false;  // whether fd was asked if it is a terminal
};

}  // namespace grivane
