#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <utility>

namespace zv::Grelm2
{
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

    /** The next n values of nextFloat at once, and the seed after each. Four interleaved streams that
        each jump four steps ahead, so the multiplies overlap instead of waiting for each other.
        Consume any number k of them, then setSeed (seedsAfter[k - 1]). */
    void generate (float* values, juce::int64* seedsAfter, int n) const noexcept
    {
        juce::uint64 s[4];
        s[0] = step (static_cast<juce::uint64> (seed), multiplier, increment);

        for (int q = 1; q < 4; ++q)
            s[q] = step (s[q - 1], multiplier, increment);

        const auto jump = jumpAhead (4);
        int k = 0;

        for (; k + 4 <= n; k += 4)
        {
            for (int q = 0; q < 4; ++q)
            {
                values[k + q] = toFloat (s[q]);
                seedsAfter[k + q] = static_cast<juce::int64> (s[q]);
                s[q] = step (s[q], jump.first, jump.second);
            }
        }

        for (int q = 0; k < n; ++k, ++q)
        {
            values[k] = toFloat (s[q]);
            seedsAfter[k] = static_cast<juce::int64> (s[q]);
        }
    }

    void setSeed (juce::int64 newSeed) noexcept { seed = newSeed; }

private:
    static constexpr juce::uint64 multiplier = 0x5deece66dULL, increment = 11, mask = 0xffffffffffffULL;

    static juce::uint64 step (juce::uint64 s, juce::uint64 a, juce::uint64 c) noexcept { return (s * a + c) & mask; }

    /** Multiplier and increment of m steps at once (arithmetic modulo 2^48 throughout). */
    static constexpr std::pair<juce::uint64, juce::uint64> jumpAhead (int m) noexcept
    {
        juce::uint64 a = 1, c = 0;

        for (int i = 0; i < m; ++i)
        {
            a = (a * multiplier) & mask;
            c = (c * multiplier + increment) & mask;
        }

        return { a, c };
    }

    static float toFloat (juce::uint64 s) noexcept
    {
        const auto value = static_cast<juce::uint32> (s >> 16);
        const float result = static_cast<float> (value) / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    juce::Random& owner;
    juce::int64 seed;
};

} // namespace zv::Grelm2
