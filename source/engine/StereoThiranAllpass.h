#pragma once

#include "engine/StereoPairs.h"
#include "engine/VectorMath.h"

namespace zv::Grelm2
{
/** Two channels of a first-order Thiran allpass delay of 0 to 1.618 samples, computed exactly as
    JUCE's Thiran delay line does for such delays: y[n] = x[n - 1] + a (x[n] - y[n - 1]) with
    a = (1 - d) / (1 + d), and a plain copy for a delay of 0. Both channels share one vector.
    Latency: the delay (fractional). No allocation. */
class StereoThiranAllpass
{
public:
    static constexpr float maximumDelay = 1.618f;

    /** Clamped to 0..maximumDelay. */
    void setDelay (float samples) noexcept;
    void reset() noexcept { previousInput = previousOutput = vmath::Vec4::broadcast (0.0f); }

    vmath::Vec4 step (vmath::Vec4 x) noexcept
    {
        const auto y = passThrough ? x : previousInput + alpha * (x - previousOutput);
        previousInput = x;
        previousOutput = y;
        return y;
    }

    void process (float* left, float* right, int numSamples) noexcept
    {
        processStereoPairs (left, right, nullptr, nullptr, numSamples, [this] (vmath::Vec4 x, vmath::Vec4, int) { return step (x); });
    }

private:
    vmath::Vec4 alpha = vmath::Vec4::broadcast (0.0f);
    vmath::Vec4 previousInput = vmath::Vec4::broadcast (0.0f);
    vmath::Vec4 previousOutput = vmath::Vec4::broadcast (0.0f);
    bool passThrough = true;
};
} // namespace zv::Grelm2
