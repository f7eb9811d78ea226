#pragma once

#include <juce_core/juce_core.h>

namespace zv::Grelm2
{
/** The 1 kHz one-pole low-pass that rounds off an LFO's steps, for both channels of one LFO.
    The arithmetic is that of JUCE's first-order IIR filter (transposed direct form II, coefficients
    normalised by a0), with the two channels' recurrences interleaved so they run side by side.
    Latency: none (a first-order filter's group delay only). No allocation. */
class LfoSmoothingFilter
{
public:
    /** Bilinear-transform coefficients b0 = b1 = k, a0 = k + 1, a1 = k - 1, with k = tan (pi fc / fs). */
    void setCoefficients (float k) noexcept
    {
        const float a0Inverse = 1.0f / (k + 1.0f);
        b0 = k * a0Inverse;
        b1 = k * a0Inverse;
        a1 = (k - 1.0f) * a0Inverse;
    }

    void reset() noexcept { stateLeft = stateRight = 0.0f; }

    /** Filters both channels in place, then clamps them to 0..1. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        if (numSamples > 0 && isSettledFor (left, right, numSamples))
        {
            // A held LFO into a filter that has reached it: every sample comes out the same.
            std::fill (left, left + numSamples, juce::jlimit (0.0f, 1.0f, left[0] * b0 + stateLeft));
            std::fill (right, right + numSamples, juce::jlimit (0.0f, 1.0f, right[0] * b0 + stateRight));
            return;
        }

        float sl = stateLeft, sr = stateRight;
        for (int i = 0; i < numSamples; ++i)
        {
            const float xl = left[i], xr = right[i];
            const float yl = xl * b0 + sl;
            const float yr = xr * b0 + sr;
            sl = xl * b1 - yl * a1;
            sr = xr * b1 - yr * a1;
            left[i] = juce::jlimit (0.0f, 1.0f, yl);
            right[i] = juce::jlimit (0.0f, 1.0f, yr);
        }

        // As JUCE's filters do once per block: no denormal tails in the state.
        stateLeft = std::abs (sl) < 1.0e-8f ? 0.0f : sl;
        stateRight = std::abs (sr) < 1.0e-8f ? 0.0f : sr;
    }

private:
    /** Both inputs hold one value for the whole block, and one step of the filter leaves each state
        exactly as it was (so every later step does too). */
    bool isSettledFor (const float* left, const float* right, int numSamples) const noexcept
    {
        const float xl = left[0], xr = right[0];

        if (xl * b1 - (xl * b0 + stateLeft) * a1 != stateLeft || xr * b1 - (xr * b0 + stateRight) * a1 != stateRight)
            return false;

        bool constant = true;

        for (int i = 1; i < numSamples; ++i)
            constant &= (left[i] == xl) & (right[i] == xr);

        return constant;
    }

    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float stateLeft = 0.0f, stateRight = 0.0f;
};
} // namespace zv::Grelm2
