// A run's progress line with its jobs' meters: what grivane-convert shows on a terminal's
// standard error while a batch, a project or a --reverse goes on.
#pragma once

#include "cli/batch.h"
#include "cli/gate.h"
#include "cli/progress_line.h"
#include "conversion/work_meter.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace grivane {

// "[done/total] name: how far", the name that of the job awaited (the first not landed) and
// how far from its meter ("[3/10] big.png: 1234/4096 frames converted"). Jobs get meters only
// when the line can be shown (wanted, and fd a terminal, asked once at the start), and the
// batch a watch only then: a run off a terminal or under -q steps no meter and waits without a
// deadline.
class RunProgress final : public BatchWatch {
public:
    // A job's name as its user knows it (the picture; a project's sprite), as given: escaped here.
    using NameOf = std::function<std::string(std::size_t job)>;

    RunProgress(int fd, std::size_t jobs, NameOf nameOf, bool wanted,
                std::chrono::milliseconds delay = std::chrono::seconds(1),
                std::chrono::milliseconds interval = std::chrono::milliseconds(100));

    // Whether the line can be shown: then the jobs have meters and the batch should be watched.
    bool shown() const { return meters_ != nullptr; }
    // Where job counts off its long steps; nothing when the line cannot be shown.
    WorkMeter* meter(std::size_t job) { return meters_ ? &meters_[job] : nullptr; }

    // The next job in order has landed.
    void landed();
    // A whole line, its line end included, above the progress line.
    void tell(std::string_view line) { line_.tell(line); }
    // Clears the line for good: the run is over.
    void end() { line_.end(); }

    Clock::time_point nextLook() const override { return line_.nextDrawing(); }
    void look(std::size_t awaited) override;

private:
    ProgressLine line_;
    NameOf nameOf_;
    std::unique_ptr<WorkMeter[]> meters_;
    std::size_t landed_ = 0;
};

// Whether any of the jobs writes its data in place to a descriptor that is a terminal (standard
// output, /dev/stdout, /dev/fd/N; asked only for those): the line's redraws would tear the data
// on the same screen, so the line is not shown.
bool dataOnTerminal(std::span<const ConvertJob> jobs);

// Looks at one job through a watch from a thread of its own while it lives, for work done on
// the calling thread (a --reverse). Without a thread (the system's limits) it looks at nothing.
class Lookout {
public:
    Lookout(BatchWatch& watch, std::size_t job);
    ~Lookout();
    Lookout(const Lookout&) = delete;
    Lookout& operator=(const Lookout&) = delete;

private:
    Gate over_;
    std::jthread thread_;
};

}  // namespace grivane
