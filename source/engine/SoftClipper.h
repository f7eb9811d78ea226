#pragma once

#include "engine/VectorMath.h"

#include <cstdint>
#include <cstring>

#include <juce_audio_basics/juce_audio_basics.h>

namespace zv::Grelm2
{
/** Cheap tanh-like rational clipper, slightly asymmetric, single precision.
    y = p / (p + 12) with p = u^3 + 3u^2 + 6u and u = x times the gain of its side, so slope 1 at 0 and limits
    of +-1 that are never passed; huge or infinite inputs give exactly +-1. Stateless; latency 0. */
class SoftClipper
{
public:
    explicit SoftClipper (float asymmetry = 1.0e-5f) noexcept
        : positiveGain (2.0f * (1.0f - asymmetry)),
          negativeGain (-2.0f * (1.0f + asymmetry))
    {
    }

    float processSample (float x) const noexcept
    {
        // Branch-free (the sign of noise is unpredictable): the magnitude with the gain of its side,
        // then the sign put back, which is the same arithmetic as x times the signed gain.
        std::uint32_t bits, positiveBits, negativeBits;
        std::memcpy (&bits, &x, sizeof (bits));
        const float negativeMagnitude = -negativeGain;
        std::memcpy (&positiveBits, &positiveGain, sizeof (bits));
        std::memcpy (&negativeBits, &negativeMagnitude, sizeof (bits));
        const std::uint32_t sign = bits & 0x80000000u;
        const std::uint32_t negativeMask = 0u - (sign >> 31);
        const std::uint32_t gainBits = (negativeBits & negativeMask) | (positiveBits & ~negativeMask);
        const std::uint32_t magnitudeBits = bits & 0x7fffffffu;
        float gain, magnitude;
        std::memcpy (&gain, &gainBits, sizeof (gain));
        std::memcpy (&magnitude, &magnitudeBits, sizeof (magnitude));

        // Beyond 1e6 the rational part is exactly 1 in single precision; capping u keeps p finite.
        const float u = std::min (magnitude * gain, maxArgument);
        const float p = ((u + 3.0f) * u + 6.0f) * u;
        const float y = p / (p + 12.0f);

        std::uint32_t yBits;
        std::memcpy (&yBits, &y, sizeof (yBits));
        yBits |= sign;
        float result;
        std::memcpy (&result, &yBits, sizeof (result));
        return result;
    }

    vmath::Vec4 processVector (vmath::Vec4 x) const noexcept
    {
        using namespace vmath;
        const auto negative = signMask (x);
        const auto gain = select (negative, Vec4::broadcast (negativeGain), Vec4::broadcast (positiveGain));
        const auto u = vmin (x * gain, Vec4::broadcast (maxArgument));
        const auto p = ((u + Vec4::broadcast (3.0f)) * u + Vec4::broadcast (6.0f)) * u;
        const auto y = p / (p + Vec4::broadcast (12.0f));
        return xorBits (y, signBits (x));
    }

    void processBlock (float* data, int numSamples) const noexcept;

    /** Clips every channel in place; a buffer flagged clear is left alone (and stays flagged). */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) const noexcept;

    float getPositiveGain() const noexcept { return positiveGain; }
    float getNegativeGain() const noexcept { return negativeGain; }

private:
    static constexpr float maxArgument = 1.0e6f;

    float positiveGain;
    float negativeGain;
};

} // namespace zv::Grelm2
