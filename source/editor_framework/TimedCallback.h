#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace zv::pluginCore
{
/** A message-thread timer that calls a function: JUCE 7 has no juce::TimedCallback. */
class TimedCallback : public juce::Timer
{
public:
    TimedCallback() = default;
    explicit TimedCallback (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
    ~TimedCallback() override { stopTimer(); }

    std::function<void()> callback;

private:
    void timerCallback() override
    {
        if (callback)
            callback();
    }

    JUCE_DECLARE_NON_COPYABLE (TimedCallback)
};
} // namespace zv::pluginCore
