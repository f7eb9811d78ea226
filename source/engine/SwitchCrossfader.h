#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace zv::Grelm2
{
/** Turns an on/off switch into a 10 ms linear crossfade between a dry and a processed buffer
    (the two gains always sum to 1). Latency 0. */
class SwitchCrossfader
{
public:
    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Starts a fade when the state changes; an interrupted fade reverses from where it is. */
    void setOn (bool shouldBeOn) noexcept;
    bool isOn() const noexcept      { return ! off.load (std::memory_order_relaxed); }
    bool isSettled() const noexcept { return ! processedGain.isSmoothing(); }

    /** Ends a fade at once: both gains at their targets. */
    void settle() noexcept
    {
        processedGain.setCurrentAndTargetValue (processedGain.getTargetValue());
        dryGain.setCurrentAndTargetValue (dryGain.getTargetValue());
    }

    /** out may be the same buffer as processed (or dry). */
    void process (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed, juce::AudioBuffer<float>& out) noexcept;

private:
    static void copyInto (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int numSamples) noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> processedGain { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryGain { 0.0f };
    std::atomic<bool> off { false };
    juce::AudioBuffer<float> work;
};
} // namespace zv::Grelm2
