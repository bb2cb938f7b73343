// The progress line: drawn with a carriage return and cleared with the erase-to-end sequence.
#include "cli/progress_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/ioctl.h>
#include <unistd.h>

namespace grivane {

namespace {

// Back to the line's start, and the rest of the line erased (EL).
constexpr std::string_view kClear = "\r\x1b[K";

// The text cut to `columns` characters, counting a UTF-8 sequence as one.
std::string cutToColumns(const std::string& text, std::size_t columns) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        if (seen++ == columns) return text.substr(0, at);
    }
    return text;
}

}  // namespace

std::string workText(const WorkMeter::Reading& reading) {
    if (!reading.unit) return {};
    if (reading.total == 0) return reading.unit;
    if (!reading.share) {
        return std::to_string(reading.done) + "/" + std::to_string(reading.total) + " " +
               reading.unit;
    }
    // Whole percents, rounded down: 100% only once the stage is done.
    std::uint64_t percent = 100;
    if (reading.done < reading.total) {
        percent = reading.total > UINT64_MAX / 100 ? reading.done / (reading.total / 100)
                                                   : reading.done * 100 / reading.total;
        percent = std::min<std::uint64_t>(percent, 99);
    }
    return std::to_string(percent) + "% " + reading.unit;
}

ProgressLine::ProgressLine(int fd, std::size_t total, bool wanted, std::chrono::milliseconds delay,
                           std::chrono::milliseconds interval)
    : fd_(fd),
      total_(total),
      wanted_(wanted),
      shownFrom_(Clock::now() + delay),
      interval_(interval) {}

// Asked once the line is due, so that a short run makes no call for it.
bool ProgressLine::onTerminal() {
    if (!terminalKnown_) {
        terminalKnown_ = true;
        struct winsize size {};
        wanted_ = ::isatty(fd_) == 1;
        if (wanted_ && ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            columns_ = size.ws_col;
    }
    return wanted_;
}

bool ProgressLine::canShow() { return wanted_ && onTerminal(); }

ProgressLine::Clock::time_point ProgressLine::nextDrawing() const {
    if (!wanted_) return Clock::time_point::max();
    return shown_ ? std::max(shownFrom_, drawn_ + interval_) : shownFrom_;
}

bool ProgressLine::due(Clock::time_point now) const {
    return now >= shownFrom_ && (!shown_ || now - drawn_ >= interval_);
}

ProgressLine::~ProgressLine() { end(); }

void ProgressLine::end() {
    clear();
    wanted_ = false;
}

void ProgressLine::advance(std::string_view current) {
    ++done_;
    if (!wanted_) return;
    current_ = current;
    work_.clear();
    const Clock::time_point now = Clock::now();
    if (!due(now) || !onTerminal()) return;
    drawn_ = now;
    draw();
}

void ProgressLine::working(std::string_view current, std::string_view work) {
    if (!wanted_) return;
    const Clock::time_point now = Clock::now();
    if (!due(now) || !onTerminal()) return;
    current_ = current;
    work_ = work;
    drawn_ = now;
    draw();
}

void ProgressLine::tell(std::string_view line) {
    if (!shown_) {
        put(line);
        return;
    }
    std::string bytes(kClear);
    bytes += line;
    put(bytes);
    shown_ = false;
    draw();
}

void ProgressLine::draw() {
    std::string text = "[" + std::to_string(done_) + "/" + std::to_string(total_) + "] " + current_;
    if (!work_.empty()) text += ": " + work_;
    // Words drawn already are not drawn again: a stage that stands still costs no writes.
    if (shown_ && text == shownText_) return;
    shownText_ = text;
    // One column is left free: a terminal that wraps at the last column would start a line.
    std::string bytes(kClear);
    bytes += cutToColumns(text, columns_ > 1 ? columns_ - 1 : columns_);
    put(bytes);
    shown_ = true;
}

void ProgressLine::clear() {
    if (!shown_) return;
    put(kClear);
    shown_ = false;
}

void ProgressLine::put(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // a closed terminal loses the line, as it loses messages
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace grivane
