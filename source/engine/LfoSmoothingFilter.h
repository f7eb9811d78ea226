#pragma once

#include "engine/VectorMath.h"

#include <juce_core/juce_core.h>

#include <array>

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

        // The state alone runs s' = g x + p s, with g = b1 - a1 b0 and p = -a1: after L samples it
        // is the sum of g p^k x[n-1-k] over k < L, plus p^L times where it started. follow takes
        // the L for which p^L is below 1e-8 and that sum as a dot product.
        const double g = (double) b1 - (double) a1 * (double) b0, p = -(double) a1;
        const double pole = std::abs (p);
        tailLength = pole > 0.0 && pole < 1.0 ? (int) std::ceil (std::log (1.0e-8) / std::log (pole)) : maximumTail;
        tailLength = juce::jlimit (1, maximumTail, tailLength);

        double w = g;
        for (auto& weight : tailWeights)
        {
            weight = (float) w;
            w *= p;
        }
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

    /** The state process would leave (to within float rounding), without filtering the block or
        writing to it: for an LFO whose smoothed values nobody reads. From the last samples only
        (about 150 at 48 kHz), as a dot product; blocks shorter than that run the recursion. */
    void follow (const float* left, const float* right, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        if (numSamples < tailLength)
        {
            float sl = stateLeft, sr = stateRight;

            for (int i = 0; i < numSamples; ++i)
            {
                const float xl = left[i], xr = right[i];
                sl = xl * b1 - (xl * b0 + sl) * a1;
                sr = xr * b1 - (xr * b0 + sr) * a1;
            }

            stateLeft = std::abs (sl) < 1.0e-8f ? 0.0f : sl;
            stateRight = std::abs (sr) < 1.0e-8f ? 0.0f : sr;
            return;
        }

        // The last tailLength samples weighted by g p^k, newest first; where the state stood
        // before them no longer counts (p^L < 1e-8).
        using vmath::Vec4;
        auto sumLeft = Vec4::broadcast (0.0f), sumRight = Vec4::broadcast (0.0f);
        const float* const newestLeft = left + numSamples - 1;
        const float* const newestRight = right + numSamples - 1;
        int k = 0;

        for (; k + 4 <= tailLength; k += 4)
        {
            alignas (16) float l[4] = { newestLeft[-k], newestLeft[-k - 1], newestLeft[-k - 2], newestLeft[-k - 3] };
            alignas (16) float r[4] = { newestRight[-k], newestRight[-k - 1], newestRight[-k - 2], newestRight[-k - 3] };
            const auto w = Vec4::load (tailWeights.data() + k);
            sumLeft = sumLeft + w * Vec4::load (l);
            sumRight = sumRight + w * Vec4::load (r);
        }

        alignas (16) float partsLeft[4], partsRight[4];
        sumLeft.store (partsLeft);
        sumRight.store (partsRight);
        float sl = (partsLeft[0] + partsLeft[1]) + (partsLeft[2] + partsLeft[3]);
        float sr = (partsRight[0] + partsRight[1]) + (partsRight[2] + partsRight[3]);

        for (; k < tailLength; ++k)
        {
            sl += tailWeights[(size_t) k] * newestLeft[-k];
            sr += tailWeights[(size_t) k] * newestRight[-k];
        }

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

    static constexpr int maximumTail = 1024;   // enough up to 384 kHz

    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    int tailLength = maximumTail;
    std::array<float, maximumTail> tailWeights {};
    float stateLeft = 0.0f, stateRight = 0.0f;
};
} // namespace zv::Grelm2
