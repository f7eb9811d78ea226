#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zv::Grelm2
{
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
