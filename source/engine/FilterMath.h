#pragma once

#include "engine/VectorMath.h"

#include <cmath>

// What the filter models share: the cutoff limits, the feedback scale of the ladders and their
// tangent and one-pole coefficients.

namespace zv::Grelm2
{
/** Highest working cutoff of the models, as a fraction of the sample rate. At half the rate the
    single-precision tangent of the ladders turns negative (poles leave the unit circle) and the
    band-pass tangent has no finite value; just below it everything stays stable. */
inline constexpr float maximumCutoffRatio = 0.49f;

namespace detail
{
    constexpr float ladderFeedbackScale = 3.99999f;  // just below self-oscillation at 4
    constexpr float floatPi = 3.1415927f;

    // Working cutoff: never negative (NaN counts as 0), never above the stable limit.
    inline float limitCutoff (float hz, float maximumCutoff) noexcept
    {
        return hz > 0.0f ? (hz < maximumCutoff ? hz : maximumCutoff) : 0.0f;
    }

    struct OnePoleCoefficients
    {
        float G, B;
    };

    inline float cutoffTangent (float usedCutoff, float inverseSampleRate) noexcept
    {
        return std::tan (floatPi * usedCutoff * inverseSampleRate);
    }

    /** tan (x) for four x in 0..pi/2 (exclusive), within a few ulp of the single-precision library
        tangent: a polynomial on 0..pi/4, and 1 / tan (pi/2 - x) above it (pi/2 - x in two parts so the
        difference stays exact). Lets a moving cutoff take a tangent per sample at little cost. */
    inline vmath::Vec4 tangentVector (vmath::Vec4 x) noexcept
    {
        using namespace vmath;
        const auto upper = greaterThan (x, Vec4::broadcast (0.78539819f));
        const auto reflected = (Vec4::broadcast (1.57079637f) - x) + Vec4::broadcast (-4.37113900e-8f);
        const auto y = select (upper, reflected, x);
        const auto z = y * y;
        auto p = Vec4::broadcast (9.38540185543e-3f) * z + Vec4::broadcast (3.11992232697e-3f);
        p = p * z + Vec4::broadcast (2.44301354525e-2f);
        p = p * z + Vec4::broadcast (5.34112807005e-2f);
        p = p * z + Vec4::broadcast (1.33387994085e-1f);
        p = p * z + Vec4::broadcast (3.33331568548e-1f);
        const auto t = p * z * y + y;
        return select (upper, Vec4::broadcast (1.0f) / t, t);
    }

    // Bilinear one-pole from t = tan (pi fc / fs): G = t / (1 + t) and B = (t - 1) / (t + 1).
    inline OnePoleCoefficients makeOnePole (float t) noexcept
    {
        const float d = 2.0f * t;
        const float scale = 1.0f / (d + 2.0f);  // one division for both: this runs per sample under modulation
        return { d * scale, (d - 2.0f) * scale };
    }
} // namespace detail
} // namespace zv::Grelm2
