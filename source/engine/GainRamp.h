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

/** One-pole DC blocker with a 3 Hz corner at the rate it was prepared for. Latency 0. */
class DcBlocker
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept { x1 = y1 = 0.0f; }

    float processSample (float x) noexcept
    {
        const float y = x - x1 + R * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void process (float* data, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = processSample (data[i]);
    }

    float getCoefficient() const noexcept { return R; }

    /** The previous input and output, for paths that run the recursion themselves. */
    float getLastInput() const noexcept  { return x1; }
    float getLastOutput() const noexcept { return y1; }
    void setState (float lastInput, float lastOutput) noexcept { x1 = lastInput; y1 = lastOutput; }

private:
    double sampleRate = 0.0;
    double cutoff = 3.0;
    float x1 = 0.0f, y1 = 0.0f;
    float R = 0.0f;
};

} // namespace zv::Grelm2
