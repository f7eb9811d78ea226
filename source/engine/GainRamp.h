#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zv::Grelm2
{
/** A gain that glides linearly to each new target over 256 samples (a block moves n/256 of the way
    when shorter). Also serves as the state of a per-sample one-pole follow. Latency 0. */
class GainRamp
{
public:
    static constexpr int rampLength = 256;

    /** Multiplies every channel by the ramp (all starting from the same value); a buffer flagged
        clear is skipped, the ramp advances anyway. Returns true once the target is reached. */
    bool apply (juce::AudioBuffer<float>& buffer, int numSamples, float target) noexcept;
    bool apply (float* data, int numSamples, float target) noexcept;

    /** One step of the per-sample follow: snaps within 1e-5, else moves 1/256 of the way. */
    static float follow (float current, float target) noexcept
    {
        const float difference = target - current;
        return std::abs (difference) < 1.0e-5f ? target : current + difference / static_cast<float> (rampLength);
    }

    float follow (float target) noexcept { return current = follow (current, target); }

    float getCurrent() const noexcept { return current; }
    void setCurrent (float newCurrent) noexcept { current = newCurrent; }

private:
    struct Plan
    {
        float start, step, tail, next;
        int rampSamples;
        bool reached;
    };

    Plan makePlan (int numSamples, float target) const noexcept;
    static void applyPlan (const Plan& plan, float* data, int numSamples) noexcept;

    float current = 1.0f;
};

} // namespace zv::Grelm2
