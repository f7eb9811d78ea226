#pragma once

// Waiting on the message thread for what a test expects. A busy machine delays everything (timers,
// other threads, the X server), so a test waits for the condition itself, with a deadline of seconds
// that ends as soon as it holds, never for a fixed while. A check that something does NOT happen waits
// for what would have caused it instead: the messages already posted, the timers already due.

#include <juce_events/juce_events.h>

#include "support/TimeScale.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace zv::test
{
/** How long a test waits for something that must come: long enough for a loaded machine, and only
    spent when it never comes. */
constexpr int defaultWaitMs = 10'000 * timeScale;

/** Runs the message loop for a while (timers, asynchronous updates). Only where nothing is checked
    afterwards: a check waits with runMessageLoopUntil, or for what would have caused it. */
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds or the time is up; true when it held. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = defaultWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        runMessageLoop (5);
    }
    return true;
}

/** Runs the message loop until everything posted to it before this call has been delivered (the
    queue keeps its order); true unless the deadline passed. */
inline bool deliverPendingMessages (int timeoutMs = defaultWaitMs)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return runMessageLoopUntil ([&] { return delivered->load(); }, timeoutMs);
}

/** Runs the message loop until every timer due within `milliseconds` from now has been called, and
    what its callback posted delivered; true unless the deadline passed. JUCE calls every timer that
    is due in one pass of its timer thread, so once the time has passed on the clock, one more pass
    seen through a timer of our own leaves none of them behind, however late a busy machine makes
    them all. For checks that something does not happen (a timer that should be gone, a notice that
    must not come). */
inline bool runMessageLoopPastTimers (int milliseconds, int timeoutMs = defaultWaitMs)
{
    struct Waiter : private juce::Timer
    {
        explicit Waiter (int ms) : endsAt (juce::Time::getMillisecondCounterHiRes() + ms) { startTimer (juce::jmax (1, ms)); }
        ~Waiter() override { stopTimer(); }

        void timerCallback() override
        {
            // JUCE's timer may call back early: the clock decides.
            if (const auto left = endsAt - juce::Time::getMillisecondCounterHiRes(); left > 0.0)
                return startTimer (juce::jmax (1, static_cast<int> (std::ceil (left))));

            // Restarted from inside a pass, this timer comes only in a later one.
            if (++passes < 2)
                return startTimer (1);

            stopTimer();
            done = true;
        }

        double endsAt;
        int passes = 0;
        bool done = false;
    };

    Waiter waiter (milliseconds + 20);
    return runMessageLoopUntil ([&] { return waiter.done; }, milliseconds + timeoutMs) && deliverPendingMessages (timeoutMs);
}
} // namespace zv::test
