// How far one long piece of work is: the thread doing it says how many steps it has and counts
// them off; another thread reads the count to show it (grivane-convert's progress line).
#pragma once

#include <atomic>
#include <cstdint>

namespace grivane {

// Lock-free and cheap enough to step once a frame or a sprite. A reading taken while a new stage
// begins may mix the two stages' figures for a moment; it is for showing only, so done is never
// shown past total.
class WorkMeter {
public:
    // A new stage of `total` steps. `unit` names what is counted, as it reads after the figures
    // ("frames converted", "sprites read"), and must live as long as the meter (a literal). A
    // stage of no steps (total 0) is shown by its words alone ("making the PNG").
    void begin(const char* unit, std::uint64_t total) noexcept { start(unit, total, false); }
    // A stage counted in steps too many and too alike to read as figures (bytes, lines), shown
    // as the share done: `unit` reads after the percentage ("of the text read").
    void beginShare(const char* unit, std::uint64_t total) noexcept { start(unit, total, true); }
    void step(std::uint64_t steps = 1) noexcept {
        done_.fetch_add(steps, std::memory_order_relaxed);
    }
    // The stage is `done` steps far: for one thread that knows where it is (an offset in the
    // data), a plain store rather than step's read-modify-write.
    void reach(std::uint64_t done) noexcept { done_.store(done, std::memory_order_relaxed); }

    struct Reading {
        const char* unit = nullptr;  // nothing: no stage has begun
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        bool share = false;  // begun with beginShare
    };
    Reading read() const noexcept {
        Reading reading;
        reading.unit = unit_.load(std::memory_order_acquire);
        reading.share = share_.load(std::memory_order_relaxed);
        reading.total = total_.load(std::memory_order_relaxed);
        reading.done = done_.load(std::memory_order_relaxed);
        if (reading.done > reading.total) reading.done = reading.total;
        return reading;
    }

private:
    void start(const char* unit, std::uint64_t total, bool share) noexcept {
        done_.store(0, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
        share_.store(share, std::memory_order_relaxed);
        unit_.store(unit, std::memory_order_release);
    }

    std::atomic<const char*> unit_{nullptr};
    std::atomic<bool> share_{false};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
};

// The meter's steps where there may be no meter: the work then counts for nobody.
inline void beginWork(WorkMeter* meter, const char* unit, std::uint64_t total) noexcept {
    if (meter) meter->begin(unit, total);
}
inline void stepWork(WorkMeter* meter, std::uint64_t steps = 1) noexcept {
    if (meter) meter->step(steps);
}
inline void beginWorkShare(WorkMeter* meter, const char* unit, std::uint64_t total) noexcept {
    if (meter) meter->beginShare(unit, total);
}
inline void reachWork(WorkMeter* meter, std::uint64_t done) noexcept {
    if (meter) meter->reach(done);
}

}  // namespace grivane
