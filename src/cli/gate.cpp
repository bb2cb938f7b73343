// The gate's futex: woken by open(), or by the clock at a waiter's deadline.
#include "cli/gate.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace grivane {

void Gate::open() {
    if (state_.exchange(kOpen) == kWaitedFor) {
        ::syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}

bool Gate::waitUntil(Clock::time_point deadline) {
    // The steady clock is CLOCK_MONOTONIC, the clock of FUTEX_WAIT_BITSET's absolute deadlines.
    const bool timed = deadline != Clock::time_point::max();
    timespec until{};
    if (timed) {
        const auto since = deadline.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        until.tv_sec = static_cast<time_t>(seconds.count());
        until.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    }
    int state = state_.load();
    while (state != kOpen) {
        if (state == kClosed && !state_.compare_exchange_weak(state, kWaitedFor)) continue;
        // Returns at once should open() have come in between: the futex no longer holds
        // kWaitedFor.
        const long waited = ::syscall(SYS_futex, &state_, FUTEX_WAIT_BITSET_PRIVATE, kWaitedFor,
                                      timed ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
        state = state_.load();
        if (waited != 0 && errno == ETIMEDOUT) return state == kOpen;
    }
    return true;
}

}  // namespace grivane
