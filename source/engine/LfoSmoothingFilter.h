#pragma once

#include "engine/VectorMath.h"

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

    /** a.process (aLeft, aRight) and b.process (bLeft, bRight): where both move, the four
        recursions side by side in the lanes of one vector, the same arithmetic lane by lane. */
    static void processPair (LfoSmoothingFilter& a, float* aLeft, float* aRight,
                             LfoSmoothingFilter& b, float* bLeft, float* bRight, int numSamples) noexcept
    {
        if (numSamples < 4 || a.isSettledFor (aLeft, aRight, numSamples) || b.isSettledFor (bLeft, bRight, numSamples))
        {
            a.process (aLeft, aRight, numSamples);
            b.process (bLeft, bRight, numSamples);
            return;
        }

        using vmath::Vec4;
        const auto lanes = [] (float x, float y, float z, float w) noexcept
        {
            alignas (16) const float v[4] = { x, y, z, w };
            return Vec4::load (v);
        };

        const auto b0 = lanes (a.b0, a.b0, b.b0, b.b0);
        const auto b1 = lanes (a.b1, a.b1, b.b1, b.b1);
        const auto a1 = lanes (a.a1, a.a1, b.a1, b.a1);
        const auto zero = Vec4::broadcast (0.0f), one = Vec4::broadcast (1.0f);
        auto s = lanes (a.stateLeft, a.stateRight, b.stateLeft, b.stateRight);
        float* const channels[4] = { aLeft, aRight, bLeft, bRight };
        int i = 0;

        const auto step = [&] (Vec4 x) noexcept
        {
            const auto y = x * b0 + s;
            s = x * b1 - y * a1;
            return vmath::vmin (vmath::vmax (y, zero), one);
        };

        // Four samples of each channel at a time, turned so that each vector holds one sample of
        // all four channels, and back.
        for (; i + 4 <= numSamples; i += 4)
        {
            auto r0 = Vec4::load (aLeft + i), r1 = Vec4::load (aRight + i), r2 = Vec4::load (bLeft + i), r3 = Vec4::load (bRight + i);
            vmath::transpose (r0, r1, r2, r3);
            r0 = step (r0);
            r1 = step (r1);
            r2 = step (r2);
            r3 = step (r3);
            vmath::transpose (r0, r1, r2, r3);
            r0.store (aLeft + i);
            r1.store (aRight + i);
            r2.store (bLeft + i);
            r3.store (bRight + i);
        }

        alignas (16) float state[4];
        s.store (state);

        for (; i < numSamples; ++i)
        {
            for (int ch = 0; ch < 4; ++ch)
            {
                const float x = channels[ch][i];
                const auto& filter = ch < 2 ? a : b;
                const float y = x * filter.b0 + state[ch];
                state[ch] = x * filter.b1 - y * filter.a1;
                channels[ch][i] = juce::jlimit (0.0f, 1.0f, y);
            }
        }

        const auto snapped = [] (float x) noexcept { return std::abs (x) < 1.0e-8f ? 0.0f : x; };
        a.stateLeft = snapped (state[0]);
        a.stateRight = snapped (state[1]);
        b.stateLeft = snapped (state[2]);
        b.stateRight = snapped (state[3]);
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
