/*
 * Tests the bit crusher both through DistortionEngine's crush stage and on its own: the mapping
 * from crush amount to bit depth, rounding with ties to even, large samples, the dither's
 * statistics, silence, shared against per-channel dither and LFO modulation of the depth. A sample
 * x lands on round(x * step) / step, so step is the number of grid points per unit. The last part
 * checks that InlineRandom reproduces juce::Random and hands its state back. It then compares the
 * batched crusher with ReferenceCrusher, a one-sample-at-a-time version seeded alike, and requires
 * identical samples and the same final seed.
 */
#include "engine/BitCrusher.h"
#include "engine/DistortionEngine.h"
#include "engine/InlineRandom.h"
#include "engine/VectorMath.h"
#include "support/AudioBuffers.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
using test::constantBuffer;

struct RoundCase { float in, out; };
class CrushToOneBit : public ::testing::TestWithParam<RoundCase> {};

TEST_P (CrushToOneBit, RoundsToWholeStepsTiesToEven)
{
    // Full crush without dither through the engine: 1 bit, a step of 1.
    DistortionEngine engine;
    engine.prepare (48000.0, 64);
    engine.setCrush (1.0f);
    engine.setDitherAmount (0.0f);

    // The right channel gets the negated input, so each case also checks that rounding is
    // symmetric: 2.5 gives 2 and -2.5 gives -2.
    auto buffer = constantBuffer (64, GetParam().in, -GetParam().in);
    const auto lfo = constantBuffer (64, 0.0f);
    engine.processCrush (buffer, lfo);

    // Crush 1 gives 24 - 23 * 1 = 1 bit under the mapping checked in
    // OutputLiesOnTheQuantisationGrid, and a step of 2^1 * 0.5 = 1, so the grid is the whole
    // numbers.
    EXPECT_EQ (engine.getBitCrusher().getStep (0), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 10), GetParam().out);
    EXPECT_EQ (buffer.getSample (1, 10), -GetParam().out);
}

// -0.5 rounds to -0, which EXPECT_EQ accepts as 0.0f; 3e9 and -2.5e10 are already whole floats and
// must come back unchanged.
INSTANTIATE_TEST_SUITE_P (BitCrusher, CrushToOneBit,
                          ::testing::Values (RoundCase { 0.4f, 0.0f }, RoundCase { 0.6f, 1.0f }, RoundCase { 1.5f, 2.0f },
                                             RoundCase { -0.5f, 0.0f }, RoundCase { 2.5f, 2.0f }, RoundCase { 3.5f, 4.0f },
                                             RoundCase { 3.0e9f, 3.0e9f }, RoundCase { -2.5e10f, -2.5e10f }),
                          test::inToOutName<RoundCase>);

TEST (BitCrusher, LargeSamplesAtFullDepthDoNotWrap)
{
    // At 24 bits a sample of 300 is 2.5e9 steps, beyond a 32-bit integer.
    BitCrusher crusher;
    // 24 bits gives a step of 2^24 * 0.5 = 8388608, so 300 becomes 2516582400 steps, above 2^31.
    crusher.setBits (0, 24.0f);
    crusher.setBits (1, 24.0f);

    auto buffer = constantBuffer (8, 300.0f, -1234.5f);
    crusher.process (buffer);
    // Both inputs already lie on the grid, so any change here comes from the size of the product
    // and not from rounding.
    EXPECT_EQ (buffer.getSample (0, 3), 300.0f);
    EXPECT_EQ (buffer.getSample (1, 3), -1234.5f);
}

TEST (BitCrusher, OutputLiesOnTheQuantisationGrid)
{
    DistortionEngine engine;
    engine.prepare (48000.0, 512);

    for (float crush : { 0.0f, 0.2f, 0.5f, 0.9f })
    {
        engine.setCrush (crush);
        // The dither is added before rounding, so the output must still land exactly on the grid.
        engine.setDitherAmount (0.7f);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::Random r (7);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, r.nextFloat() * 2.0f - 1.0f);

        engine.processCrush (buffer, constantBuffer (512, 0.0f));

        for (int ch = 0; ch < 2; ++ch)
        {
            // For crush 0.5: 0.5^0.25 is about 0.841, giving 24 - 19.34, about 4.66 bits, and a
            // step of 2^4.66 / 2, about 12.6.
            const double step = engine.getBitCrusher().getStep (ch);
            EXPECT_NEAR (std::log2 (step * 2.0), 24.0 - 23.0 * std::pow (crush, 0.25), 1.0e-4);

            for (int i = 0; i < 512; ++i)
            {
                const double units = buffer.getSample (ch, i) * step;
                // The tolerance grows with the size of units because a float sample times a large
                // step loses absolute precision.
                ASSERT_NEAR (units, std::round (units), 1.0e-3 * std::max (1.0, std::abs (units))) << crush;
            }
        }
    }
}

TEST (BitCrusher, DitherIsTriangularAndWhiteWithTheStatedVariance)
{
    // 24-bit grid, dither of 4096 steps: the error, in units of the dither level, is u1 - u2.
    BitCrusher crusher;
    crusher.setBits (0, 24.0f);
    crusher.setBits (1, 24.0f);
    const float level = 4096.0f;
    // The level is in steps. The error in steps is level * draw plus at most half a step of
    // rounding, so dividing by level leaves about u1 - u2, a triangle on (-1, 1).
    crusher.setDitherLevel (level);

    constexpr int n = 1 << 17;
    auto buffer = constantBuffer (n, 0.5f, 0.5f);
    crusher.process (buffer);

    const double step = crusher.getStep (0);
    std::vector<double> e (n);
    double mean = 0.0, variance = 0.0, lag1 = 0.0, lag2 = 0.0;
    int inner = 0;

    for (int i = 0; i < n; ++i)
    {
        e[(size_t) i] = (buffer.getSample (0, i) - 0.5) * step / level;
        mean += e[(size_t) i];
        inner += std::abs (e[(size_t) i]) < 0.5 ? 1 : 0;
        // |u1 - u2| stays below 1 and rounding adds at most 0.5 / level, so 1 + 1 / level leaves
        // room.
        EXPECT_LE (std::abs (e[(size_t) i]), 1.0 + 1.0 / level);
    }

    mean /= n;

    for (int i = 0; i < n; ++i)
    {
        variance += e[(size_t) i] * e[(size_t) i];
        if (i >= 1) lag1 += e[(size_t) i] * e[(size_t) i - 1];
        if (i >= 2) lag2 += e[(size_t) i] * e[(size_t) i - 2];
    }

    variance /= n;
    EXPECT_NEAR (mean, 0.0, 0.01);
    EXPECT_NEAR (variance, 1.0 / 6.0 + 1.0 / (12.0 * level * level), 0.005);  // TPDF plus rounding
    // Near-zero correlation at lags 1 and 2 shows that successive draws are independent.
    EXPECT_NEAR (lag1 / n / variance, 0.0, 0.02);
    EXPECT_NEAR (lag2 / n / variance, 0.0, 0.02);
    EXPECT_NEAR ((double) inner / n, 0.75, 0.01);  // a triangle holds 3/4 within half its width; a rectangle 1/2
}

TEST (BitCrusher, TinySamplesStayExactlyZeroUnderFullDither)
{
    DistortionEngine engine;
    engine.prepare (48000.0, 256);
    engine.setCrush (1.0f);
    engine.setDitherAmount (1.0f);

    // ReferenceCrusher rounds samples below BitCrusher::silenceThreshold without dither. At one
    // bit, 9e-6 then rounds to 0 in both dither modes, and the silent right channel must stay 0
    // too.
    for (bool shared : { true, false })
    {
        engine.setSharedDither (shared);
        juce::AudioBuffer<float> buffer (2, 256);

        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, (i % 3 - 1) * 9.0e-6f);
            buffer.setSample (1, i, 0.0f);
        }

        engine.processCrush (buffer, constantBuffer (256, 0.0f));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f);
    }
}

TEST (BitCrusher, SharedDitherGivesIdenticalChannelsAndDualDitherDoesNot)
{
    for (bool modulated : { false, true })
    {
        DistortionEngine engine;
        engine.prepare (48000.0, 512);
        engine.setCrush (0.6f);
        engine.setDitherAmount (1.0f);
        engine.setCrushModDepth (modulated ? 0.5f : 0.0f);

        // Both channels get the same LFO and the same input, so any difference between them can
        // come only from the dither.
        auto lfo = constantBuffer (512, 0.3f, 0.3f);

        for (bool shared : { true, false })
        {
            engine.setSharedDither (shared);
            juce::AudioBuffer<float> buffer (2, 512);

            for (int i = 0; i < 512; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) i));

            engine.processCrush (buffer, lfo);

            int differing = 0;

            for (int i = 0; i < 512; ++i)
                differing += buffer.getSample (0, i) != buffer.getSample (1, i) ? 1 : 0;

            if (shared)
                EXPECT_EQ (differing, 0) << (modulated ? "modulated" : "constant");
            else
                EXPECT_GT (differing, 100) << (modulated ? "modulated" : "constant");
        }
    }
}

TEST (BitCrusher, ModulationAtFullDepthWithTheLfoAtOneGivesTwentyFourBits)
{
    DistortionEngine engine;
    engine.prepare (48000.0, 64);
    engine.setCrush (1.0f);
    engine.setCrushModDepth (1.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    // Channel 0's LFO at 1 lifts full depth to 24 bits, where 0.123456 keeps within 1e-7. Channel
    // 1's LFO at 0 leaves the single bit of crush 1, a step of 1.
    auto lfo = constantBuffer (64, 1.0f, 0.0f);

    for (int i = 0; i < 64; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.123456f);

    engine.processCrush (buffer, lfo);
    EXPECT_NEAR (buffer.getSample (0, 5), 0.123456f, 1.0e-7f);   // 24 bits
    EXPECT_EQ (std::abs (buffer.getSample (1, 5)), 0.0f);       // about 1 bit: rounds to 0
}

TEST (BitCrusher, InlineGeneratorReproducesJuceRandom)
{
    juce::Random a (12345), b (12345);

    {
        InlineRandom fast (a);

        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ (fast.nextFloat(), b.nextFloat()) << i;
    }

    // The block has closed, so these checks see the state InlineRandom left in a. After 10000
    // draws it must equal b's.
    EXPECT_EQ (a.getSeed(), b.getSeed());
    EXPECT_EQ (a.nextInt(), b.nextInt());
}

TEST (BitCrusher, BatchGeneratorGivesTheSameSequenceAndSkipsExactly)
{
    // The crusher draws its dither from a batch of values generated ahead and then skips the ones it
    // used: batch and skip must give exactly the one-at-a-time sequence and seed, for any length.
    for (int n : { 1, 3, 4, 7, 64, 129, 300 })
    {
        juce::Random reference (987654321), owner (987654321);
        std::vector<float> values ((size_t) n);

        {
            InlineRandom batch (owner);
            batch.generate (values.data(), n);

            for (int k = 0; k < n; ++k)
                ASSERT_EQ (values[(size_t) k], reference.nextFloat()) << n << " / " << k;

            batch.skip (n);
        }

        EXPECT_EQ (owner.getSeed(), reference.getSeed()) << n;
        EXPECT_EQ (owner.nextInt(), reference.nextInt()) << n;
    }

    // Values next to 1 come out as JUCE gives them (1 itself is replaced by the largest float below).
    juce::Random a (0), b (0);
    std::vector<float> values (4096);
    {
        InlineRandom batch (a);
        batch.generate (values.data(), 4096);
    }

    for (float v : values)
        ASSERT_EQ (v, b.nextFloat());
}

namespace
{
    /** The crusher one sample at a time, drawing from its own generator: what the batched and
        vectorised crusher must reproduce bit for bit. */
    struct ReferenceCrusher
    {
        // Seeded like the crusher's generator, so each draw must match in value and in order.
        juce::Random random;
        // Dither level in steps; 0 or less turns dither off and takes no draws.
        float level = 0.0f;
        bool shared = false;

        static double roundEven (double v)
        {
            const double r = std::nearbyint (v);   // default mode: nearest, ties to even
            // At and above 2^52 every double is already whole, so the value passes through as it
            // is.
            return std::abs (v) < 4503599627370496.0 ? r : v;
        }

        static float quantise (float x, float step)
        {
            // The value is rounded in double, cast to float and then divided by step in float; the
            // crusher must follow the same order to match bit for bit.
            return (float) roundEven ((double) x * (double) step) / step;
        }

        float dithered (float x, float step, float draw) const
        {
            // In shared mode a draw has already been taken for a silent sample; it is simply
            // ignored here.
            if (std::abs (x) < BitCrusher::silenceThreshold)
                return quantise (x, step);

            // level / step * draw turns the dither from steps into signal units. With level 0.7
            // and a step of 78.8 the offset stays within about ±0.0089.
            return (float) roundEven ((double) (level / step * draw + x) * (double) step) / step;
        }

        float nextDraw()
        {
            // u1 is drawn before u2; swapping them flips the sign of every draw.
            const float u1 = random.nextFloat();
            const float u2 = random.nextFloat();
            return u1 - u2;
        }

        /** steps[ch][i]: the step of each sample. */
        void process (std::vector<std::vector<float>>& data, const std::vector<std::vector<float>>& steps, bool perSampleOrder)
        {
            const size_t n = data[0].size();

            // One draw per sample index serves every channel, taken even when the samples are
            // silent, so the seed advances exactly n draws.
            if (shared && level > 0.0f)
            {
                for (size_t i = 0; i < n; ++i)
                {
                    const float d = nextDraw();
                    for (size_t ch = 0; ch < data.size(); ++ch)
                        data[ch][i] = dithered (data[ch][i], steps[ch][i], d);
                }
                return;
            }

            const auto one = [&] (size_t ch, size_t i)
            {
                float& x = data[ch][i];
                // With its own dither, each channel draws only for loud samples, and a level of 0
                // draws nothing.
                x = (level <= 0.0f || std::abs (x) < BitCrusher::silenceThreshold) ? quantise (x, steps[ch][i])
                                                                                    : dithered (x, steps[ch][i], nextDraw());
            };

            // Sample order interleaves the channels' draws; channel order lets channel 0 take all
            // its draws first. The test pairs sample order with processWithBitBuffers and channel
            // order with process.
            if (perSampleOrder)
            {
                for (size_t i = 0; i < n; ++i)
                    for (size_t ch = 0; ch < data.size(); ++ch)
                        one (ch, i);
            }
            else
            {
                for (size_t ch = 0; ch < data.size(); ++ch)
                    for (size_t i = 0; i < n; ++i)
                        one (ch, i);
            }
        }
    };

    // mostlyLoud: long loud stretches with a rare silent sample, so whole groups of samples draw.
    struct CrushCase { bool perSampleBits, shared; float level; int numSamples; bool mostlyLoud = false; };
    class CrusherEquivalence : public ::testing::TestWithParam<CrushCase> {};
}

TEST_P (CrusherEquivalence, MatchesTheOneSampleAtATimeCrusherExactly)
{
    const auto c = GetParam();
    BitCrusher crusher;
    // 7.3 bits gives a step of 2^7.3 / 2, about 78.8, which is not a power of two, so the division
    // by step is inexact and the order of operations matters.
    crusher.setBits (0, 7.3f);
    crusher.setBits (1, 11.0f);
    crusher.setDitherLevel (c.level);
    crusher.setSharedDither (c.shared);
    crusher.getRandom().setSeed (4242);

    ReferenceCrusher reference;
    reference.random.setSeed (4242);
    reference.level = c.level;
    reference.shared = c.shared;

    // Loud, silent (below 1e-5), exactly zero, negative zero, ties and large samples.
    juce::Random signal (99);
    std::vector<std::vector<float>> data (2, std::vector<float> ((size_t) c.numSamples));
    std::vector<std::vector<float>> bits (2, std::vector<float> ((size_t) c.numSamples));
    std::vector<std::vector<float>> steps (2, std::vector<float> ((size_t) c.numSamples));

    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (size_t i = 0; i < data[ch].size(); ++i)
        {
            // nextInt (8) yields 0 to 7, so kinds 5, 6 and 7 all fall to the loud ±1.1 range;
            // mostlyLoud makes about one sample in 61 silent and the rest loud.
            const int kind = c.mostlyLoud ? (signal.nextInt (61) == 0 ? 2 : 5) : signal.nextInt (8);
            float& x = data[ch][i];
            // Kind 3 puts x * step at k / 2 for k from 0 to 8, so odd k are exact ties at the
            // channel's fixed step.
            x = kind == 0 ? 0.0f
              : kind == 1 ? -0.0f
              : kind == 2 ? (signal.nextFloat() - 0.5f) * 1.5e-5f
              : kind == 3 ? 0.5f * (float) signal.nextInt (9) / crusher.getStep ((int) ch)
              : kind == 4 ? (signal.nextFloat() - 0.5f) * 300.0f
              : (signal.nextFloat() - 0.5f) * 2.2f;

            // With per-sample bits each sample gets a depth between 1 and 24 bits, and the
            // reference gets the matching step.
            bits[ch][i] = c.perSampleBits ? 1.0f + 23.0f * signal.nextFloat() : crusher.getBits ((int) ch);
            steps[ch][i] = c.perSampleBits ? vmath::exp2 (bits[ch][i]) * 0.5f : crusher.getStep ((int) ch);
        }
    }

    juce::AudioBuffer<float> buffer (2, c.numSamples);

    for (int ch = 0; ch < 2; ++ch)
        std::copy (data[(size_t) ch].begin(), data[(size_t) ch].end(), buffer.getWritePointer (ch));

    if (c.perSampleBits)
    {
        const float* bitPointers[2] = { bits[0].data(), bits[1].data() };
        crusher.processWithBitBuffers (buffer, bitPointers, 2);
    }
    else
    {
        crusher.process (buffer);
    }

    reference.process (data, steps, c.perSampleBits);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.numSamples; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), data[(size_t) ch][(size_t) i]) << "channel " << ch << " sample " << i;

    // Equal seeds mean the crusher took exactly as many draws as the reference, in any mode.
    EXPECT_EQ (crusher.getRandom().getSeed(), reference.random.getSeed()) << "the generator continues where the draws ended";
}

const auto crushCaseName = [] (const ::testing::TestParamInfo<CrushCase>& info)
{
    const auto& c = info.param;
    return std::string (c.perSampleBits ? "bitsPerSample" : "fixedBits") + (c.shared ? "_sharedDither" : "_ownDither")
         + test::percentName (c.level) + "_" + std::to_string (c.numSamples) + "samples" + (c.mostlyLoud ? "_mostlyLoud" : "");
};

// The two cases with level 0 take no draws, so the seed must stay where setSeed put it.
INSTANTIATE_TEST_SUITE_P (BitCrusher, CrusherEquivalence,
                          ::testing::Values (CrushCase { false, false, 0.0f, 333 }, CrushCase { false, false, 0.7f, 517 },
                                             CrushCase { false, true, 0.7f, 130 }, CrushCase { true, false, 0.0f, 67 },
                                             CrushCase { true, false, 0.9f, 515 }, CrushCase { true, true, 0.9f, 3 },
                                             CrushCase { true, false, 0.9f, 515, true }, CrushCase { true, true, 0.9f, 515, true }),
                          crushCaseName);

} // namespace zv::Grelm2
