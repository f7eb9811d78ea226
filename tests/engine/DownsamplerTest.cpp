/*
 * Tests the downsampler through DistortionEngine and on its own. A two-channel ramp, in which
 * every sample differs from every other, runs through the engine block by block. The sample
 * indices where the output changes are taken as capture points. From these the tests check hold
 * lengths against sample rate and amount, channel lockstep under shared jitter, repeatability
 * after prepare, and modulation by an LFO buffer. The last suite runs Downsampler on random block
 * lengths beside a plain sample-by-sample reference and requires bit-identical output.
 */
#include "engine/DistortionEngine.h"
#include "engine/Downsampler.h"
#include "support/AudioBuffers.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <set>

namespace zv::Grelm2
{
namespace
{
    // Channel 0 rises by 1e-5 per sample from offset and channel 1 is its negation, so no two
    // samples in a channel are equal and every capture of a new input value shows up as a change.
    // Passing the running position as offset keeps the ramp continuous across blocks.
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

    /** Sample indices at which each channel captures a new value, over numBlocks blocks of a ramp. */
    std::array<std::vector<int>, 2> captures (DistortionEngine& engine, int numBlocks, int blockSize = 512)
    {
        std::array<std::vector<int>, 2> result;
        const auto lfo = test::constantBuffer (blockSize, 0.0f);
        // Starting from NaN makes the first sample count as a change on both channels, because NaN
        // compares unequal to everything, including the 0 and -0 at index 0.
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
                        // Indices are absolute across blocks (b * blockSize + i), so a hold that
                        // straddles a block boundary is measured whole.
                        result[(size_t) ch].push_back (b * blockSize + i);
                    }
        }

        return result;
    }
}

// run is the expected distance in samples between consecutive captures; 1 means every sample
// passes through.
struct HoldCase { double sampleRate; float amount; int run; };
class DownsamplerHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P (DownsamplerHold, RunsHaveTheNominalLength)
{
    const auto [rate, amount, run] = GetParam();
    DistortionEngine engine;
    engine.prepare (rate, 512);
    engine.setDownsample (amount);

    // 40 blocks of 512 give 20480 samples, so even the 960-sample case yields more than 20 runs.
    const auto c = captures (engine, 40);

    ASSERT_GT (c[0].size(), 3u);
    EXPECT_EQ (c[0].front(), 0);   // the first sample after prepare is always captured

    for (size_t i = 1; i < c[0].size(); ++i)
        ASSERT_EQ (c[0][i] - c[0][i - 1], run) << "rate " << rate << " amount " << amount;

    // With no jitter both channels must capture at the same indices.
    EXPECT_EQ (c[0], c[1]);
}

const auto holdCaseName = [] (const ::testing::TestParamInfo<HoldCase>& info)
{
    return "fs" + test::numberName (info.param.sampleRate) + "_amount" + test::percentName (info.param.amount);
};

INSTANTIATE_TEST_SUITE_P (Downsampler, DownsamplerHold,
                          ::testing::Values (HoldCase { 44100.0, 1.0f, 441 }, HoldCase { 48000.0, 1.0f, 480 },
                                             HoldCase { 96000.0, 1.0f, 960 }, HoldCase { 48000.0, 0.5f, 61 },
                                             HoldCase { 96000.0, 0.5f, 121 }, HoldCase { 48000.0, 0.0f, 1 }),
                          holdCaseName);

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

    // Preparing again gives the dual run a fresh start, which TwoRendersAfterAPrepareAreIdentical
    // requires of prepare.
    engine.prepare (48000.0, 512);
    engine.setSharedJitter (false);
    const auto dual = captures (engine, 60);
    // With a separate generator per channel the capture indices must diverge.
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
        // The extra 7 blocks advance the generators and countdowns, so the second render can only
        // match the first if prepare restarts them.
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

    // captures records index 0 on both channels whatever happens, so the entries after it are what
    // would differ if switching on did not realign the countdowns.
    engine.setSharedJitter (true);
    const auto after = captures (engine, 30);
    EXPECT_EQ (after[0], after[1]);
}

TEST (Downsampler, ModulatedAmountShortensHoldsWhereTheLfoIsHigh)
{
    DistortionEngine engine;
    // A block size of 4800 lets the whole test run as one processDownsample call.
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

    // Captures fall at 0 and 480, so samples 0 to 479 hold one value.
    EXPECT_EQ (buffer.getSample (0, 479), buffer.getSample (0, 0));
    EXPECT_NE (buffer.getSample (0, 480), buffer.getSample (0, 479));

    // Checking starts 500 samples after the LFO step. From there each sample must be the untouched
    // ramp value, which for channel 0 is exactly (float) i * 1e-5f.
    for (int i = 2900; i < 4800; ++i)
        ASSERT_EQ (buffer.getSample (0, i), (float) i * 1.0e-5f);
}

namespace
{
    /** The downsampler one sample at a time (sample by sample, channel by channel), with its own
        generators: what the run-skipping downsampler must reproduce exactly. */
    struct ReferenceDownsampler
    {
        // One generator per channel with fixed seeds. When shared, only generators[0] is drawn
        // from, in the order samples and channels are processed, and the code under test must
        // consume it in that same order.
        std::vector<juce::Random> generators { juce::Random (222), juce::Random (323) };
        // countdown counts fractional samples down to the next capture, and its start value of 1
        // makes the first sample a capture. factor is each channel's rate factor, where 1 means
        // every sample. offset is the jitter offset, kept until a random draw replaces it.
        float held[2] {}, factor[2] { 1.0f, 1.0f }, countdown[2] { 1.0f, 1.0f }, offset[2] {};
        float jitter = 0.0f, amount = 0.0f;
        bool shared = true;

        // The hold is 1/f, plus an offset when jitter is on and f is below 1. The offset is
        // redrawn with probability jitter² × (0.1 × amount + 0.05); for example, jitter 0.8 and
        // amount 0.6 give 0.64 × 0.11 ≈ 0.07 per hold. nextFloat lies in [0, 1), so the offset is
        // never negative and the hold stays within [length, 2 × length].
        float nextHoldLength (float rateFactor, int channel)
        {
            // The 1e-6 floor keeps 1/f finite when a per-sample factor reaches 0, capping the hold
            // at a million samples.
            const float f = std::max (rateFactor, 1.0e-6f);
            const float length = 1.0f / f;
            float hold = length;

            if (jitter > 0.0f && f < 1.0f)
            {
                const int k = shared ? 0 : channel;

                if (generators[(size_t) k].nextFloat() < jitter * jitter * (0.1f * amount + 0.05f))
                    offset[k] = generators[(size_t) k].nextFloat() * std::max (0.2f * jitter * length, 1.0f);

                hold = length + juce::jlimit (-length, length, offset[k]);
            }

            // Holds under one sample are raised to 1, so each sample has at most one capture.
            return std::max (hold, 1.0f);
        }

        // The countdown is reset to the hold rather than added to the remainder, so captures are
        // spaced by the hold rounded up. With factor 0.013 the hold is about 76.92, and captures
        // fall 77 samples apart.
        void process (juce::AudioBuffer<float>& buffer, const float* const* factors)
        {
            // A single countdown drives both channels only when they cannot diverge: shared or no
            // jitter, no per-sample factors, and equal constant factors.
            const bool lockstep = (shared || jitter == 0.0f) && factors == nullptr && factor[0] == factor[1];

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (lockstep)
                {
                    countdown[0] -= 1.0f;
                    const bool capture = countdown[0] <= 0.0f;

                    if (capture)
                        countdown[0] = nextHoldLength (factor[0], 0);

                    for (int ch = 0; ch < 2; ++ch)
                    {
                        if (capture)
                            held[ch] = buffer.getSample (ch, i);
                        else
                            buffer.setSample (ch, i, held[ch]);
                    }

                    // Copying the countdown keeps channel 1 in step, so a later block on the
                    // per-channel path continues from the same position on both channels.
                    countdown[1] = countdown[0];
                    continue;
                }

                // The loop runs channel 0 before channel 1 for each sample. Under shared jitter,
                // both channels draw from generators[0] in this interleaved order.
                for (int ch = 0; ch < 2; ++ch)
                {
                    countdown[ch] -= 1.0f;

                    if (countdown[ch] <= 0.0f)
                    {
                        countdown[ch] = nextHoldLength (factors != nullptr ? factors[ch][i] : factor[ch], ch);
                        held[ch] = buffer.getSample (ch, i);
                    }
                    else
                    {
                        buffer.setSample (ch, i, held[ch]);
                    }
                }
            }
        }
    };

    // perSample picks factor buffers over constant factors. left and right are the channels'
    // factor peaks, and only left is used when perSample is false.
    struct DownsampleCase { bool shared; float jitter; bool perSample; float left, right; };
    class DownsamplerEquivalence : public ::testing::TestWithParam<DownsampleCase> {};
}

TEST_P (DownsamplerEquivalence, MatchesTheSampleBySampleDownsamplerExactly)
{
    const auto c = GetParam();
    Downsampler downsampler;
    downsampler.prepare (2);
    downsampler.setJitter (c.jitter);
    downsampler.setAmount (0.6f);
    downsampler.setSharedJitter (c.shared);

    ReferenceDownsampler reference;
    reference.jitter = c.jitter;
    reference.amount = 0.6f;
    reference.shared = c.shared;

    if (! c.perSample)
    {
        // Different factors per channel take the per-channel path; equal ones may take the lockstep path.
        downsampler.setConstantFactor (c.left);
        reference.factor[0] = reference.factor[1] = c.left;
    }

    // Block lengths from 1 to 700, drawn from a fixed seed, give both holds that span many blocks
    // and blocks shorter than one hold.
    juce::Random rng (5);
    int position = 0;

    for (int block = 0; block < 40; ++block)
    {
        const int n = 1 + rng.nextInt (700);
        juce::AudioBuffer<float> a (2, n), factors (2, n);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                // Each value is position + i plus 0.25 or 0.75. These values are distinct per
                // channel and sample and exact in float at these sizes, so a correctly copied held
                // value compares equal.
                a.setSample (ch, i, (float) (position + i) + (ch == 0 ? 0.25f : 0.75f));
                // Factors swing between 0 and the channel's peak along a slow sine of the absolute
                // position. They are continuous across blocks and can approach zero, where the
                // 1e-6 floor applies.
                factors.setSample (ch, i, (ch == 0 ? c.left : c.right) * (0.5f + 0.5f * std::sin (0.001f * (float) (position + i))));
            }

        auto b = a;
        const float* const* perSample = c.perSample ? factors.getArrayOfReadPointers() : nullptr;
        downsampler.process (a, perSample, c.perSample ? 2 : 0);
        reference.process (b, perSample);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << " channel " << ch << " sample " << i;

        position += n;
    }
}

const auto downsampleCaseName = [] (const ::testing::TestParamInfo<DownsampleCase>& info)
{
    const auto& c = info.param;
    const auto factors = c.perSample ? "_perSampleFactors" + test::numberName (c.left) + "_" + test::numberName (c.right)
                                     : "_factor" + test::numberName (c.left);
    return (c.shared ? "sharedJitter" : "ownJitter") + test::percentName (c.jitter) + factors;
};

// The cases cover the lockstep path with and without jitter, and equal constant factors under own
// jitter, which takes the per-channel path. They also cover factor 1, and per-sample factors with
// shared, own and no jitter.
INSTANTIATE_TEST_SUITE_P (Downsampler, DownsamplerEquivalence,
                          ::testing::Values (DownsampleCase { true, 0.0f, false, 0.02f, 0.02f },
                                             DownsampleCase { true, 0.8f, false, 0.013f, 0.013f },
                                             DownsampleCase { false, 0.8f, false, 0.013f, 0.013f },
                                             DownsampleCase { false, 0.0f, false, 1.0f, 1.0f },
                                             DownsampleCase { true, 0.8f, true, 0.05f, 0.01f },
                                             DownsampleCase { false, 0.8f, true, 0.05f, 0.01f },
                                             DownsampleCase { false, 0.0f, true, 0.3f, 0.002f }),
                          downsampleCaseName);

} // namespace zv::Grelm2
