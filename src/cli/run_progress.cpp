// The progress line's looks at the job under way.
#include "cli/run_progress.h"

#include "cli/cli_host.h"
#include "cli/message_text.h"
#include "files/file_output.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace grivane {

RunProgress::RunProgress(int fd, std::size_t jobs, NameOf nameOf, bool wanted,
                         std::chrono::milliseconds delay, std::chrono::milliseconds interval)
    : line_(fd, jobs, wanted, delay, interval), nameOf_(std::move(nameOf)) {
    // Left null otherwise, which is what shown() and meter() test. The array is not resized, so
    // pointers from meter() stay good while this object lives.
    if (line_.canShow()) meters_ = std::make_unique<WorkMeter[]>(jobs);
}

// The count rises after its use as an index: the first call names job 0, the second job 1.
void RunProgress::landed() { line_.advance(escapedForMessage(nameOf_(landed_++))); }

void RunProgress::look(std::size_t awaited) {
    const WorkMeter::Reading reading = meters_ ? meters_[awaited].read() : WorkMeter::Reading{};
    line_.working(escapedForMessage(nameOf_(awaited)), workText(reading));
}

bool dataOnTerminal(std::span<const ConvertJob> jobs) {
    return std::any_of(jobs.begin(), jobs.end(), [](const ConvertJob& job) {
        if (!job.check.empty() || job.listOnly) return false;
        const std::optional<int> fd = OutputTarget{job.output}.descriptor();
        return fd && ::isatty(*fd) == 1;
    });
}

Lookout::Lookout(BatchWatch& watch, std::size_t job) {
    try {
        // The gate is declared before the thread, so it exists when the first wait begins; each
        // wait that ends with the gate still closed brings one look.
        thread_ = std::jthread([this, &watch, job] {
            const EndingSignalsHeld forGood;  // the handler runs on the thread at work
            while (!over_.waitUntil(watch.nextLook())) watch.look(job);
        });
    } catch (const std::system_error&) {
        // The work goes on unwatched.
    }
}

Lookout::~Lookout() {
    // Opened before the join, since the loop ends only once the gate is open and the join would
    // otherwise not return.
    over_.open();
    if (thread_.joinable()) thread_.join();
}

}  // namespace grivane
