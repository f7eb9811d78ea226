/*
 * Tests the whole-sample delay pair and the dry/processed switch crossfader through their public
 * calls only. Each delay test sizes a SampleDelay::Pair with setMaximumDelay and then setDelay,
 * runs process, processBlock or processSample, and checks that the output is the input shifted by
 * the delay, with zeros first. Each crossfader test calls prepare and setOn before process, which
 * gets dry, processed and output buffers, and traces the gain over several blocks. The last test
 * runs the block path against the per-sample path with random sizes, delays and block lengths.
 */
#include "engine/SampleDelay.h"
#include "engine/SwitchCrossfader.h"
#include "support/AudioBuffers.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
// Each case gives the starting maximum (0 means never set), the requested delay, and the size and
// delay every channel should report afterwards. When the pair must grow, the expected size is the
// request plus one: 2048 asked for 3000 gives 3001, and 2048 asked for 2048 gives 2049. A negative
// request gives delay 0 and keeps size 2048.
struct GrowCase { int startSize, requested, expectedSize, expectedDelay; };
class SampleDelaySizing : public ::testing::TestWithParam<GrowCase> {};

TEST_P (SampleDelaySizing, GrowsToHoldTheRequestedDelay)
{
    const auto [startSize, requested, expectedSize, expectedDelay] = GetParam();
    SampleDelay::Pair pair;

    // A start size of 0 skips setMaximumDelay, so the first case grows a pair that was never
    // sized.
    if (startSize > 0)
        SampleDelay::setMaximumDelay (pair, startSize);

    SampleDelay::setDelay (pair, requested);

    // Both channels of the pair must agree on size and delay.
    for (auto& d : pair)
    {
        EXPECT_EQ (d.getSize(), expectedSize);
        EXPECT_EQ (d.getDelay(), expectedDelay);
    }
}

// Builds each case name from the start size and requested delay through test::numberName.
const auto growCaseName = [] (const ::testing::TestParamInfo<GrowCase>& info)
{
    return "size" + test::numberName (info.param.startSize) + "_delay" + test::numberName (info.param.requested);
};

INSTANTIATE_TEST_SUITE_P (SampleDelay, SampleDelaySizing,
                          ::testing::Values (GrowCase { 0, 5, 6, 5 }, GrowCase { 2048, 3000, 3001, 3000 },
                                             GrowCase { 2048, -1, 2048, 0 }, GrowCase { 2048, 100, 2048, 100 },
                                             GrowCase { 2048, 2048, 2049, 2048 }),
                          growCaseName);

TEST (SampleDelay, DelaysEachChannelByWholeSamples)
{
    SampleDelay::Pair pair;
    SampleDelay::setMaximumDelay (pair, 16);
    SampleDelay::setDelay (pair, 2);

    juce::AudioBuffer<float> buffer (2, 40);

    for (int i = 0; i < 40; ++i)
    {
        // Channel 0 holds 1 to 40 and channel 1 their negatives, so each output value shows which
        // input sample and channel it came from.
        buffer.setSample (0, i, (float) (i + 1));
        buffer.setSample (1, i, -(float) (i + 1));
    }

    // Across blocks too: the write position carries over.
    juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, 13);
    // The second view covers samples 13 to 39 of the same storage, so both calls work in place and
    // the odd split lands mid-stream.
    juce::AudioBuffer<float> second (buffer.getArrayOfWritePointers(), 2, 13, 27);
    SampleDelay::process (pair, first);
    SampleDelay::process (pair, second);

    // With delay 2, the first two outputs come from the empty line; after that, sample i holds
    // input i-2, whose value is i-1.
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);

    for (int i = 2; i < 40; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), (float) (i - 1));
        EXPECT_EQ (buffer.getSample (1, i), -(float) (i - 1));
    }
}

// The delay equals the maximum that was set, the edge case that the sizing cases show grows the
// line by one slot.
TEST (SampleDelay, DelayOfTheWholeBufferLengthIsHonoured)
{
    SampleDelay::Pair pair;
    SampleDelay::setMaximumDelay (pair, 8);
    SampleDelay::setDelay (pair, 8);

    std::vector<float> out;

    for (int i = 0; i < 20; ++i)
        out.push_back (pair[0].processSample ((float) (i + 1)));

    // The first 8 outputs are zero; output i is input i-8, whose value is i-7.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (out[(size_t) i], i < 8 ? 0.0f : (float) (i - 7));
}

// No size and no delay are set, so process must leave every sample as it was.
TEST (SampleDelay, UnsizedDelayPassesTheSignal)
{
    SampleDelay::Pair pair;
    juce::AudioBuffer<float> buffer (2, 8);

    for (int i = 0; i < 8; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, (float) i);

    SampleDelay::process (pair, buffer);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (buffer.getSample (1, i), (float) i);
}

//==============================================================================
using test::constantBuffer;

// 44100 times 0.01f widened to double is just under 441, which gives 440 steps of 1/440 each. The
// first output sample is already one step down from the processed level.
TEST (SwitchCrossfader, FadesOverTenMillisecondsWithGainsSummingToOne)
{
    SwitchCrossfader fader;
    fader.prepare (44100.0, 128, 2);
    const auto dry = constantBuffer (128, 1.0f);
    const auto processed = constantBuffer (128, 3.0f);
    juce::AudioBuffer<float> out (2, 128);

    // Turning off after prepare starts a fade from processed (gain 1) toward dry.
    fader.setOn (false);
    std::vector<float> trace;

    for (int block = 0; block < 5; ++block)
    {
        fader.process (dry, processed, out);
        for (int i = 0; i < 128; ++i)
            trace.push_back (out.getSample (0, i));
    }

    // out = 3 g + 1 (1 - g): g falls from 1 to 0 over 440 samples.
    EXPECT_NEAR (trace[0], 3.0f - 2.0f / 440.0f, 1.0e-4f);
    // Halfway through, g is about 0.5, so 3g + (1 - g) is about 2.
    EXPECT_NEAR (trace[219], 2.0f, 1.0e-2f);
    EXPECT_EQ (trace[439], 1.0f);
    EXPECT_EQ (trace.back(), 1.0f);
    // 640 samples have run, so the 440-step fade has ended by now.
    EXPECT_TRUE (fader.isSettled());

    // The output never rises, so the fade stays monotone across block boundaries.
    for (size_t i = 1; i < trace.size(); ++i)
        EXPECT_LE (trace[i], trace[i - 1]);
}

TEST (SwitchCrossfader, SwitchingBackMidFadeReversesFromWhereItIs)
{
    SwitchCrossfader fader;
    fader.prepare (48000.0, 100, 2);
    const auto dry = constantBuffer (100, 0.0f);
    const auto processed = constantBuffer (100, 1.0f);
    juce::AudioBuffer<float> out (2, 100);

    fader.setOn (false);
    fader.process (dry, processed, out);
    // Dry is 0 and processed is 1, so the output equals g: after 100 of 479 steps, 1 - 100/479 is
    // about 0.791.
    const float reached = out.getSample (0, 99);
    // floor (48000 x 0.01f widened to double) = 479 steps
    EXPECT_NEAR (reached, 1.0f - 100.0f / 479.0f, 1.0e-5f);

    // Switching on mid-fade must carry on from g. The first sample rises by one step (1/479, about
    // 0.0021, under the 0.01 bound) rather than jumping to 1.
    fader.setOn (true);
    fader.process (dry, processed, out);
    EXPECT_GT (out.getSample (0, 0), reached);
    EXPECT_LT (out.getSample (0, 0), reached + 0.01f);
    EXPECT_GT (out.getSample (0, 99), out.getSample (0, 0));
}

// setOn (false) comes before prepare, and the test expects fully dry output on the first block
// with no fade. The cleared flag of the dry buffer must reach out, which started filled with 0.25.
TEST (SwitchCrossfader, OffWithAClearedDryInputGivesAClearedOutput)
{
    SwitchCrossfader fader;
    fader.setOn (false);
    fader.prepare (48000.0, 64, 2);

    juce::AudioBuffer<float> dry (2, 64);
    dry.clear();
    const auto processed = constantBuffer (64, 0.5f);
    auto out = constantBuffer (64, 0.25f);

    fader.process (dry, processed, out);
    EXPECT_TRUE (out.hasBeenCleared());
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
}

// Right after prepare the fader passes the processed buffer unchanged, whether out is the
// processed buffer itself or a separate buffer.
TEST (SwitchCrossfader, OnPassesTheProcessedBufferEvenInPlace)
{
    SwitchCrossfader fader;
    fader.prepare (48000.0, 64, 2);
    const auto dry = constantBuffer (64, 1.0f);
    auto processed = constantBuffer (64, 0.5f);

    fader.process (dry, processed, processed);
    EXPECT_EQ (processed.getSample (1, 10), 0.5f);

    juce::AudioBuffer<float> out (2, 64);
    fader.process (dry, processed, out);
    EXPECT_EQ (out.getSample (1, 10), 0.5f);
}

} // namespace zv::Grelm2

// The block path must give exactly what one sample at a time gives, whatever the block lengths.
TEST (SampleDelay, BlocksMatchSampleBySample)
{
    // A fixed seed makes every trial repeat identically.
    juce::Random random (4);
    for (const int size : { 1, 2, 3, 8, 64, 2048 })
    {
        for (int trial = 0; trial < 6; ++trial)
        {
            // The delay is drawn from 0 to size-1, so it always fits the maximum that was set.
            const int delay = random.nextInt (size);
            zv::Grelm2::SampleDelay::Pair blockwise, reference;
            zv::Grelm2::SampleDelay::setMaximumDelay (blockwise, size);
            zv::Grelm2::SampleDelay::setMaximumDelay (reference, size);
            zv::Grelm2::SampleDelay::setDelay (blockwise, delay);
            zv::Grelm2::SampleDelay::setDelay (reference, delay);

            for (int block = 0; block < 20; ++block)
            {
                // Block lengths run from 1 to 3*size+5, so some blocks are shorter than the line
                // and some wrap it more than once.
                const int n = 1 + random.nextInt (3 * size + 5);
                std::vector<float> a ((size_t) n), b ((size_t) n);
                for (auto& x : a)
                    x = random.nextFloat();
                b = a;

                blockwise[0].processBlock (a.data(), n);
                for (auto& x : b)
                    x = reference[0].processSample (x);

                // ASSERT stops at the first mismatch and reports the size, delay and block that
                // caused it.
                ASSERT_EQ (a, b) << "size " << size << ", delay " << delay << ", block " << block;
            }
        }
    }
}
