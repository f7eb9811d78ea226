#pragma once

#include "engine/StereoPairs.h"
#include "engine/VectorMath.h"

#include <array>

namespace zv::Grelm2
{
/** Two channels of a biquad in JUCE's transposed direct form II, with the coefficients JUCE's
    IIR::Coefficients would hold for the same six raw values (normalised by a0) and the same
    operations in the same order, so each channel equals juce::dsp::IIR::Filter<float> bit for bit.
    Both channels share one vector. Latency: none. No allocation. */
class StereoBiquad
{
public:
    void setCoefficients (const std::array<float, 6>& raw) noexcept;
    void reset() noexcept;
    /** Flushes tiny states to zero, as JUCE's snapToZero does. */
    void snapToZero() noexcept;

    vmath::Vec4 step (vmath::Vec4 x) noexcept
    {
        const auto out = b0 * x + s0;
        s0 = (b1 * x - a1 * out) + s1;
        s1 = b2 * x - a2 * out;
        return out;
    }

    void process (float* left, float* right, int numSamples) noexcept
    {
        processStereoPairs (left, right, nullptr, nullptr, numSamples, [this] (vmath::Vec4 x, vmath::Vec4, int) { return step (x); });
    }

    /** Two stereo biquads in series, first then second, as one: lanes 0 and 1 run the first on
        sample i while lanes 2 and 3 run the second on sample i - 1. The unused half of each vector
        does the other filter's work, and the two recursions share one chain of instructions. Per
        lane the arithmetic is that of step, so the result equals second.step (first.step (x)).
        input (Vec4 (left, right, *, *), int i) gives sample i for the first filter; output (Vec4
        (*, *, left, right), int i) receives sample i of the second. */
    template <typename Input, typename Output>
    static void processCascade (StereoBiquad& first, StereoBiquad& second, int numSamples, Input&& input, Output&& output) noexcept
    {
        using namespace vmath;

        if (numSamples <= 0)
            return;

        // Sample 0 through the first filter alone, so the second has an input from the start.
        auto previous = first.step (input (0));

        const auto b0 = lowHalves (first.b0, second.b0), b1 = lowHalves (first.b1, second.b1), b2 = lowHalves (first.b2, second.b2);
        const auto a1 = lowHalves (first.a1, second.a1), a2 = lowHalves (first.a2, second.a2);
        auto s0 = lowHalves (first.s0, second.s0), s1 = lowHalves (first.s1, second.s1);

        for (int i = 1; i < numSamples; ++i)
        {
            const auto x = lowHalves (input (i), previous);
            const auto out = b0 * x + s0;
            s0 = (b1 * x - a1 * out) + s1;
            s1 = b2 * x - a2 * out;
            output (out, i - 1);
            previous = out;
        }

        // Hand the state back (lanes 2 and 3 of each side are not used by step's callers), then the
        // last sample through the second filter alone.
        first.s0 = s0;
        first.s1 = s1;
        second.s0 = highToLow (s0);
        second.s1 = highToLow (s1);
        output (lowToHigh (second.step (previous)), numSamples - 1);
    }

private:
    static vmath::Vec4 highToLow (vmath::Vec4 a) noexcept  { return vmath::lowHalves (vmath::highHalves (a, a), a); }
    static vmath::Vec4 lowToHigh (vmath::Vec4 a) noexcept  { return vmath::lowHalves (a, a); }

    vmath::Vec4 b0 = vmath::Vec4::broadcast (1.0f), b1 = vmath::Vec4::broadcast (0.0f), b2 = vmath::Vec4::broadcast (0.0f);
    vmath::Vec4 a1 = vmath::Vec4::broadcast (0.0f), a2 = vmath::Vec4::broadcast (0.0f);
    vmath::Vec4 s0 = vmath::Vec4::broadcast (0.0f), s1 = vmath::Vec4::broadcast (0.0f);
};
} // namespace zv::Grelm2
