#pragma once

#include "engine/VectorMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace zv::Grelm2
{
namespace detail
{
    constexpr juce::uint64 randomMultiplier = 0x5deece66dULL, randomIncrement = 11, randomMask = 0xffffffffffffULL;

    /** Multiplier and increment of m steps of juce::Random at once, m up to maxJump (modulo 2^48). */
    struct RandomJumps
    {
        static constexpr int maxJump = 256;
        juce::uint64 a[maxJump + 1] {}, c[maxJump + 1] {};

        constexpr RandomJumps()
        {
            a[0] = 1;
            c[0] = 0;

            for (int m = 1; m <= maxJump; ++m)
            {
                a[m] = (a[m - 1] * randomMultiplier) & randomMask;
                c[m] = (c[m - 1] * randomMultiplier + randomIncrement) & randomMask;
            }
        }

        constexpr std::pair<juce::uint64, juce::uint64> of (int m) const { return { a[m], c[m] }; }
    };

    inline constexpr RandomJumps randomJumps {};
}

/** The sequence of a juce::Random, generated inline for the length of one block: it takes the
    generator's seed on construction and hands the advanced seed back when it goes. nextFloat gives
    exactly what juce::Random::nextFloat would, without a call per draw. */
class InlineRandom
{
public:
    explicit InlineRandom (juce::Random& generatorToAdvance) noexcept
        : owner (generatorToAdvance), seed (generatorToAdvance.getSeed())
    {
    }

    ~InlineRandom() { owner.setSeed (seed); }

    InlineRandom (const InlineRandom&) = delete;
    InlineRandom& operator= (const InlineRandom&) = delete;

    float nextFloat() noexcept
    {
        seed = static_cast<juce::int64> ((static_cast<juce::uint64> (seed) * multiplier + increment) & mask);
        return toFloat (static_cast<juce::uint64> (seed));
    }

    /** The next n values of nextFloat at once, leaving the seed where it was: four interleaved
        streams that each jump four steps ahead, so the multiplies overlap instead of waiting for
        each other. Consume any number k of them, then skip (k). */
    void generate (float* values, int n) const noexcept
    {
        constexpr int batch = 64;
        juce::uint32 raw[batch];
        juce::uint64 s[4];
        s[0] = step (static_cast<juce::uint64> (seed), multiplier, increment);

        for (int q = 1; q < 4; ++q)
            s[q] = step (s[q - 1], multiplier, increment);

        const auto jump = jumps.of (4);

        for (int start = 0; start < n; start += batch)
        {
            const int count = std::min (batch, n - start);

            for (int k = 0; k < count; k += 4)
            {
                for (int q = 0; q < 4; ++q)
                {
                    raw[k + q] = static_cast<juce::uint32> (s[q] >> 16);
                    s[q] = step (s[q], jump.first, jump.second);
                }
            }

            toFloats (raw, values + start, count);
        }
    }

    /** Moves the sequence on by n values without producing them. */
    void skip (int n) noexcept
    {
        for (; n > 0; n -= maxJump)
        {
            const auto jump = jumps.of (std::min (n, maxJump));
            seed = static_cast<juce::int64> (step (static_cast<juce::uint64> (seed), jump.first, jump.second));
        }
    }

    void setSeed (juce::int64 newSeed) noexcept { seed = newSeed; }

private:
    static constexpr juce::uint64 multiplier = detail::randomMultiplier, increment = detail::randomIncrement, mask = detail::randomMask;
    static constexpr int maxJump = detail::RandomJumps::maxJump;
    static constexpr const detail::RandomJumps& jumps = detail::randomJumps;

    static juce::uint64 step (juce::uint64 s, juce::uint64 a, juce::uint64 c) noexcept { return (s * a + c) & mask; }

    static float toFloat (juce::uint64 s) noexcept
    {
        const auto value = static_cast<juce::uint32> (s >> 16);
        const float result = static_cast<float> (value) / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    /** toFloat over raw 32-bit values, four at a time. */
    static void toFloats (const juce::uint32* raw, float* out, int n) noexcept
    {
        using vmath::Vec4;
        const auto scale = Vec4::broadcast (1.0f / 4294967296.0f);
        const auto one = Vec4::broadcast (1.0f);
        const auto belowOne = Vec4::broadcast (1.0f - std::numeric_limits<float>::epsilon());
        int k = 0;

        for (; k + 4 <= n; k += 4)
        {
            const auto r = vmath::fromUnsigned (raw + k) * scale;
            vmath::select (vmath::equalTo (r, one), belowOne, r).store (out + k);
        }

        for (; k < n; ++k)
            out[k] = toFloat (static_cast<juce::uint64> (raw[k]) << 16);
    }

    juce::Random& owner;
    juce::int64 seed;
};

} // namespace zv::Grelm2
