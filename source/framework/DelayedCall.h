#pragma once

#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>

namespace zv::pluginCore
{
/** Calls back once, on the message thread, no sooner than the time given: JUCE's timer can call back
    early when its thread was idle before. Starting again begins the wait anew. */
class DelayedCall : private juce::Timer
{
public:
    explicit DelayedCall (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
    ~DelayedCall() override { stopTimer(); }

    void start (int milliseconds)
    {
        endsAt = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        startTimer (juce::jmax (1, milliseconds));
    }

    void stop() { stopTimer(); }

private:
    void timerCallback() override
    {
        if (const auto left = endsAt - juce::Time::getMillisecondCounterHiRes(); left > 0.0)
            return startTimer (juce::jmax (1, static_cast<int> (std::ceil (left))));

        stopTimer();
        callback();
    }

    std::function<void()> callback;
    double endsAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DelayedCall)
};
} // namespace zv::pluginCore
