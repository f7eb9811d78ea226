#pragma once

// Time a thread takes itself, for bounds on how long something holds a thread: on a busy machine a
// thread that could run waits for a CPU, and that wait is the other programs', not the code's.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace zv::test
{
/** Nanoseconds the thread has spent so far waiting for a CPU while it could have run (the kernel's
    scheduler statistics); nothing where the kernel does not keep them. */
inline std::optional<std::int64_t> cpuWaitNanoseconds (pid_t thread = ::gettid())
{
    std::ifstream in ("/proc/self/task/" + std::to_string (thread) + "/schedstat");
    std::int64_t running = 0, waiting = 0;
    if (! (in >> running >> waiting))
        return std::nullopt;
    return waiting;
}

/** Wall-clock time from its start, less what the thread waited for a CPU meanwhile: its running, and
    its blocking on anything (a lock, a join, a disk, another thread), count; a crowded CPU does not.
    Plain wall-clock time where the kernel keeps no figures. The kernel counts a wait once it is over:
    watching another thread, a wait under way at the start counts whole, so the figure can come out
    short by that much (never below zero); the thread's own figure is exact. */
class OwnTimeStopwatch
{
public:
    using Clock = std::chrono::steady_clock;

    explicit OwnTimeStopwatch (pid_t threadToWatch = ::gettid())
        : thread (threadToWatch), startedAt (Clock::now()), waitAtStart (cpuWaitNanoseconds (threadToWatch))
    {
    }

    double elapsedMilliseconds() const
    {
        const auto wallMs = std::chrono::duration<double, std::milli> (Clock::now() - startedAt).count();
        const auto waitNow = cpuWaitNanoseconds (thread);
        if (! waitAtStart.has_value() || ! waitNow.has_value())
            return wallMs;
        return std::max (0.0, wallMs - static_cast<double> (*waitNow - *waitAtStart) / 1.0e6);
    }

    /** What the CPU wait took from the wall-clock time, in milliseconds. */
    double waitedForCpuMilliseconds() const
    {
        const auto waitNow = cpuWaitNanoseconds (thread);
        return waitAtStart.has_value() && waitNow.has_value() ? static_cast<double> (*waitNow - *waitAtStart) / 1.0e6 : 0.0;
    }

private:
    pid_t thread;
    Clock::time_point startedAt;
    std::optional<std::int64_t> waitAtStart;
};
} // namespace zv::test
