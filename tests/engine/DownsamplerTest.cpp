#include "engine/DistortionEngine.h"

#include <gtest/gtest.h>

#include <set>

namespace zv::Grelm2
{
namespace
{
    juce::AudioBuffer<float> ramp (int numSamples, int offset)
    {
        juce::AudioBuffer<float> b (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            b.setSample (0, i, (float) (offset + i) * 1.0e-5f);
            b.setSample (1, i, -(float) (offset + i) * 1.0e-5f);
        }

        return b;
    }

    juce::AudioBuffer<float> zeros (int numSamples)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        b.clear();
        return b;
    }

    /** Sample indices at which each channel captures a new value, over numBlocks blocks of a ramp. */
    std::array<std::vector<int>, 2> captures (DistortionEngine& engine, int numBlocks, int blockSize = 512)
    {
        std::array<std::vector<int>, 2> result;
        const auto lfo = zeros (blockSize);
        std::array<float, 2> last { std::nanf (""), std::nanf ("") };

        for (int b = 0; b < numBlocks; ++b)
        {
            auto buffer = ramp (blockSize, b * blockSize);
            engine.processDownsample (buffer, lfo);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (buffer.getSample (ch, i) != last[(size_t) ch])
                    {
                        last[(size_t) ch] = buffer.getSample (ch, i);
                        result[(size_t) ch].push_back (b * blockSize + i);
                    }
        }

        return result;
    }
}

struct HoldCase { double sampleRate; float amount; int run; };
class DownsamplerHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P (DownsamplerHold, RunsHaveTheNominalLength)
{
    const auto [rate, amount, run] = GetParam();
    DistortionEngine engine;
    engine.prepare (rate, 512);
    engine.setDownsample (amount);

    const auto c = captures (engine, 40);

    ASSERT_GT (c[0].size(), 3u);
    EXPECT_EQ (c[0].front(), 0);   // the first sample after prepare is always captured

    for (size_t i = 1; i < c[0].size(); ++i)
        ASSERT_EQ (c[0][i] - c[0][i - 1], run) << "rate " << rate << " amount " << amount;

    EXPECT_EQ (c[0], c[1]);
}

INSTANTIATE_TEST_SUITE_P (Downsampler, DownsamplerHold,
                          ::testing::Values (HoldCase { 44100.0, 1.0f, 441 }, HoldCase { 48000.0, 1.0f, 480 },
                                             HoldCase { 96000.0, 1.0f, 960 }, HoldCase { 48000.0, 0.5f, 61 },
                                             HoldCase { 96000.0, 0.5f, 121 }, HoldCase { 48000.0, 0.0f, 1 }));

TEST (Downsampler, SharedJitterKeepsTheChannelsInLockstepAndDualJitterDoesNot)
{
    DistortionEngine engine;
    engine.prepare (48000.0, 512);
    engine.setDownsample (0.6f);
    engine.setJitter (1.0f);

    engine.setSharedJitter (true);
    const auto shared = captures (engine, 60);
    EXPECT_EQ (shared[0], shared[1]);

    // Jitter actually varies the holds.
    std::set<int> lengths;
    for (size_t i = 1; i < shared[0].size(); ++i)
        lengths.insert (shared[0][i] - shared[0][i - 1]);
    EXPECT_GT (lengths.size(), 1u);

    engine.prepare (48000.0, 512);
    engine.setSharedJitter (false);
    const auto dual = captures (engine, 60);
    EXPECT_NE (dual[0], dual[1]);
}

TEST (Downsampler, TwoRendersAfterAPrepareAreIdentical)
{
    for (bool shared : { true, false })
    {
        DistortionEngine engine;
        engine.setDownsample (0.7f);
        engine.setJitter (0.8f);
        engine.setSharedJitter (shared);

        engine.prepare (48000.0, 512);
        const auto first = captures (engine, 50);
        captures (engine, 7);   // run the generators on
        engine.prepare (48000.0, 512);
        const auto second = captures (engine, 50);

        EXPECT_EQ (first, second);
    }
}

TEST (Downsampler, SwitchingSharedJitterOnRealignsTheChannels)
{
    DistortionEngine engine;
    engine.prepare (48000.0, 512);
    engine.setDownsample (0.6f);
    engine.setJitter (1.0f);
    engine.setSharedJitter (false);
    captures (engine, 30);

    engine.setSharedJitter (true);
    const auto after = captures (engine, 30);
    EXPECT_EQ (after[0], after[1]);
}

TEST (Downsampler, ModulatedAmountShortensHoldsWhereTheLfoIsHigh)
{
    DistortionEngine engine;
    engine.prepare (48000.0, 4800);
    engine.setDownsample (1.0f);
    engine.setDownsampleModDepth (1.0f);

    // LFO 0 on the first half (480-sample holds), 1 on the second (amount 0: every sample).
    juce::AudioBuffer<float> lfo (2, 4800);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4800; ++i)
            lfo.setSample (ch, i, i < 2400 ? 0.0f : 1.0f);

    auto buffer = ramp (4800, 0);
    engine.processDownsample (buffer, lfo);

    EXPECT_EQ (buffer.getSample (0, 479), buffer.getSample (0, 0));
    EXPECT_NE (buffer.getSample (0, 480), buffer.getSample (0, 479));

    for (int i = 2900; i < 4800; ++i)
        ASSERT_EQ (buffer.getSample (0, i), (float) i * 1.0e-5f);
}

} // namespace zv::Grelm2
