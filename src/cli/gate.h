// A flag that threads wait on until it opens, straight on a futex.
#pragma once

#include <atomic>
#include <chrono>

namespace grivane {

// The standard library's atomic wait first spins through sched_yield, which on a busy machine
// hands the core away again and again, and was most of a batch's system time: this waits in
// the kernel at once. Opening a gate nobody waits on makes no system call, nor does waiting on
// one already open.
class Gate {
public:
    using Clock = std::chrono::steady_clock;

    void open();
    void wait() { waitUntil(Clock::time_point::max()); }
    // True once the gate is open, false when `deadline` came first (max(): no deadline).
    bool waitUntil(Clock::time_point deadline);

private:
    static constexpr int kClosed = 0;
    static constexpr int kOpen = 1;
    static constexpr int kWaitedFor = 2;
    std::atomic<int> state_ = kClosed;
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
};

}  // namespace grivane
