/*
 * Tests of DistortionEngine that push a mono test signal through it, copied onto both channels,
 * using the render helper, which splits the input into blocks and keeps channel 0. Each test
 * builds fresh engines and calls prepare before any processing, except the test of unprepared use.
 * Tests that need exact agreement run two engines with the same settings and differ in only one
 * thing, such as block sizes, modulation buffer or non-finite samples. The other tests check
 * latency against the delay measured in the output, bypass when every amount is 0, aliasing for
 * each oversampling choice, and allocation during process.
 */
#include "engine/DistortionEngine.h"
#include "support/AllocationCounter.h"
#include "support/AudioBuffers.h"
#include "support/SpectrumHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace zv::Grelm2
{
namespace
{
    constexpr double fs = 48000.0;
    using test::constantBuffer;

    /** Renders a mono signal on both channels through the engine in blocks of the given sizes (cycled). */
    std::vector<float> render (DistortionEngine& engine, const std::vector<float>& input, std::vector<int> blockSizes,
                               const juce::AudioBuffer<float>* lfo = nullptr)
    {
        std::vector<float> out (input.size());
        // The zero buffer is as long as the longest block, so the modulation buffer passed to
        // process always covers the whole block; the supplied lfo buffer must be at least that
        // long as well.
        const int longest = *std::max_element (blockSizes.begin(), blockSizes.end());
        const auto still = constantBuffer (longest, 0.0f);
        // The same modulation buffer goes to all three modulation inputs of process.
        const auto& mod = lfo != nullptr ? *lfo : still;

        // Block sizes repeat in turn, so { 512, 77, 1, 300 } gives 512, 77, 1, 300, 512, ... until
        // the input runs out.
        for (size_t start = 0, b = 0; start < input.size(); ++b)
        {
            // The last block is cut to what is left: 2000 samples in blocks of 300 give six blocks
            // of 300 and then one of 200.
            const int n = std::min (blockSizes[b % blockSizes.size()], (int) (input.size() - start));
            juce::AudioBuffer<float> buffer (2, n);

            for (int ch = 0; ch < 2; ++ch)
                std::copy (input.begin() + (long) start, input.begin() + (long) start + n, buffer.getWritePointer (ch));

            engine.process (buffer, mod, mod, mod);
            // Only channel 0 is kept; channel 1 received the same input.
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) start);
            start += (size_t) n;
        }

        return out;
    }

    std::vector<float> sine (int numSamples, double frequency, float amplitude)
    {
        return test::makeSine (frequency, fs, numSamples, amplitude);
    }
}

TEST (DistortionEngine, LatencyIsTheSelectedOversamplersAndMatchesTheRenderedDelay)
{
    DistortionEngine engine;
    engine.prepare (fs, 512);
    // Before any oversampling choice is made the engine reports no latency.
    EXPECT_EQ (engine.getLatencyInSamples(), 0.0f);

    std::set<float> latencies;

    for (int choice : { 0, 1, 2, 3 })
    {
        engine.setOversamplingChoice (choice);
        const float latency = engine.getLatencyInSamples();
        // The latency must be a whole number because it is compared with the integer lag found
        // below.
        EXPECT_EQ (latency, std::floor (latency)) << "a whole number of samples";
        latencies.insert (latency);

        if (choice == 0)
        {
            EXPECT_EQ (latency, 0.0f);
        }
        else
        {
            EXPECT_GT (latency, 0.0f);
            // Choices 1, 2 and 3 give factors of 2, 4 and 8.
            EXPECT_EQ (engine.getOversamplingFactor(), 1 << choice);
        }

        // Drive 0 and nothing else: the engine is a pure delay at low frequencies.
        engine.reset();
        const auto input = sine (24000, 150.0, 0.5f);
        const auto output = render (engine, input, { 512 });

        int bestLag = -1;
        double bestError = 1.0e9;

        // Lags 0 to 63 are tried, summing the absolute error over the second half of the input so
        // the start-up transient is skipped; the best lag must equal the reported latency, and a
        // mean error under 2e-3 shows the output is a plain delay.
        for (int lag = 0; lag < 64; ++lag)
        {
            double error = 0.0;
            for (size_t i = 12000; i < input.size(); ++i)
                error += std::abs (output[i] - input[i - (size_t) lag]);
            if (error < bestError) { bestError = error; bestLag = lag; }
        }

        EXPECT_EQ ((float) bestLag, latency) << "choice " << choice;
        EXPECT_LT (bestError / 12000.0, 2.0e-3) << "choice " << choice;
    }

}

// All amounts 0, settled: every stage is at rest and the block comes out exactly as it went in
// (the crusher at rest no longer rounds to its 24-bit grid, a change of at most 2^-24). Once the
// crush moves off 0 the grid is back.
TEST (DistortionEngine, AllAmountsZeroLeaveTheSignalUntouched)
{
    DistortionEngine engine;
    engine.prepare (fs, 512);
    engine.setCharacter (0.7f);
    render (engine, sine (2048, 100.0, 0.5f), { 512 });   // let the wet gain fade out

    const auto input = sine (4096, 997.0, 0.8f);
    // Uneven block sizes, down to a single sample, must not disturb the exact pass-through.
    const auto output = render (engine, input, { 512, 77, 1, 300 });

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (output[i], input[i]) << i;

    engine.setCrush (1.0e-6f);
    const auto crushed = render (engine, input, { 512 });
    // The step of channel 0 is read back; every crushed sample must then equal
    // BitCrusher::quantise with that step.
    const float step = engine.getBitCrusher().getStep (0);
    EXPECT_GT (step, 1000.0f);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (crushed[i], BitCrusher::quantise (input[i], step)) << i;
}

TEST (DistortionEngine, OversamplingReducesAliasingOfADrivenSine)
{
    // n is 16384, and bin 1501 at 48 kHz is 1501 x 48000 / 16384, about 4398 Hz; the input lasts
    // 3n and only the last n samples are analysed.
    constexpr int order = 14, n = 1 << order, k = 1501;   // about 4.4 kHz, driven 24 dB into the clipper
    const auto input = test::binSine (3 * n, n, k, 0.3f);

    std::array<double, 4> db {};

    for (int choice : { 0, 1, 2, 3 })
    {
        DistortionEngine engine;
        engine.prepare (fs, 512);
        engine.setDrive (1.0f);
        engine.setCharacter (0.0f);
        engine.setOversamplingChoice (choice);

        const auto output = render (engine, input, { 512 });
        db[(size_t) choice] = test::nonHarmonicEnergyDb (output.data() + 2 * n, order, k);
    }

    // Going from off to 2x and from 2x to 4x must each cut non-harmonic energy by at least 15 dB;
    // 8x only has to be lower than 4x.
    EXPECT_LT (db[1], db[0] - 15.0) << "off " << db[0] << " dB, 2x " << db[1] << " dB";
    EXPECT_LT (db[2], db[1] - 15.0) << "2x " << db[1] << " dB, 4x " << db[2] << " dB";
    EXPECT_LT (db[3], db[2]) << "4x " << db[2] << " dB, 8x " << db[3] << " dB";
}

TEST (DistortionEngine, LongerBlockAfterAShorterOneDoesNotRestartTheOversampler)
{
    // Blocks of 512, 256, 512, ... must sound exactly like blocks of 256: nothing is reset.
    const auto input = sine (48000, 330.0, 0.7f);

    for (int choice : { 1, 2, 3 })
    {
        // Both engines get identical settings; only the block pattern differs, and the outputs
        // must agree sample for sample.
        DistortionEngine a, b;

        for (auto* e : { &a, &b })
        {
            e->prepare (fs, 512);
            e->setDrive (0.7f);
            e->setCharacter (0.4f);
            e->setOversamplingChoice (choice);
        }

        const auto mixed = render (a, input, { 512, 256 });
        const auto even = render (b, input, { 256 });

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (mixed[i], even[i]) << "choice " << choice << " sample " << i;
    }
}

TEST (DistortionEngine, BlocksLongerThanPreparedAreProcessedAndThenCostNoAllocation)
{
    DistortionEngine engine;
    // The engine is prepared for blocks of 256 and then given blocks of 2048, which it must
    // process; afterwards its capacity reports 2048.
    engine.prepare (fs, 256);
    engine.setDrive (0.5f);
    engine.setDriveModDepth (0.5f);
    engine.setOversamplingChoice (3);

    const auto lfo = constantBuffer (2048, 0.5f);
    const auto input = sine (2048 * 4, 500.0, 0.5f);
    auto output = render (engine, input, { 2048 }, &lfo);

    EXPECT_EQ (engine.getCapacity(), 2048);

    for (auto v : output)
        ASSERT_TRUE (std::isfinite (v));

    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();
    // Counting starts only after the capacity has grown, so only the later blocks, including
    // switching the oversampling choice, must allocate nothing.
    zv::test::ScopedAllocationCount count;

    for (int choice : { 0, 1, 2, 3, 2 })
    {
        engine.setOversamplingChoice (choice);
        engine.process (buffer, lfo, lfo, lfo);
    }

    EXPECT_EQ (count.count(), 0u);
}

TEST (DistortionEngine, ProcessAllocatesNothingAfterPrepare)
{
    DistortionEngine engine;
    engine.prepare (fs, 512);
    engine.setDrive (0.8f);
    engine.setDriveModDepth (0.6f);
    engine.setCharacter (0.5f);
    engine.setCrush (0.5f);
    engine.setCrushModDepth (0.5f);
    engine.setDitherAmount (0.5f);
    engine.setDownsample (0.4f);
    engine.setDownsampleModDepth (0.5f);
    engine.setJitter (0.7f);

    juce::AudioBuffer<float> lfo (2, 512), buffer (2, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            lfo.setSample (ch, i, 0.5f + 0.5f * std::sin (0.01f * (float) i + (float) ch));

    zv::test::ScopedAllocationCount count;

    for (int block = 0; block < 400; ++block)
    {
        // The choice changes every 7 blocks, and the length n cycles through 512, 412, 312 and 212
        // samples.
        engine.setOversamplingChoice ((block / 7) % 4);
        engine.setSharedJitter (block % 3 == 0);
        engine.setSharedDither (block % 5 == 0);
        engine.setDriveModDepth (block % 11 == 0 ? 0.0f : 0.6f);

        const int n = 512 - (block % 4) * 100;
        // view uses the first n samples of buffer's own channels.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                view.setSample (ch, i, 0.5f * std::sin (0.03f * (float) (block * 512 + i)));

        engine.process (view, lfo, lfo, lfo);
    }

    EXPECT_EQ (count.count(), 0u);
}

TEST (DistortionEngine, NonFiniteInputActsLikeSilenceAndDoesNotLatch)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    for (int choice : { 0, 1, 2, 3 })
    {
        DistortionEngine a, b;

        for (auto* e : { &a, &b })
        {
            e->prepare (fs, 256);
            e->setDrive (0.6f);
            e->setCharacter (0.5f);
            e->setDownsample (0.3f);
            e->setOversamplingChoice (choice);
        }

        auto dirty = sine (4096, 700.0, 0.5f);
        auto clean = dirty;

        // Samples 100, 700 and 1500 become NaN and 101 becomes -inf, while the clean copy holds 0
        // at the same places.
        for (size_t i : { 100u, 101u, 700u, 1500u })
        {
            dirty[i] = (i % 2 == 0) ? nan : (i == 101 ? -inf : inf);
            clean[i] = 0.0f;
        }

        const auto fromDirty = render (a, dirty, { 256 });
        const auto fromClean = render (b, clean, { 256 });

        // Exact agreement over the whole render shows non-finite samples act like zeros and leave
        // no state behind.
        for (size_t i = 0; i < dirty.size(); ++i)
            ASSERT_EQ (fromDirty[i], fromClean[i]) << "choice " << choice << " sample " << i;
    }
}

TEST (DistortionEngine, UseBeforePrepareIsHarmless)
{
    DistortionEngine engine;
    engine.setDrive (0.5f);
    engine.setCrush (0.3f);
    engine.setDownsample (0.3f);
    engine.setOversamplingChoice (2);

    // With no prepare, only finite output is required, not any particular value.
    const auto output = render (engine, sine (2000, 440.0, 0.5f), { 300 });

    for (auto v : output)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (DistortionEngine, DriveModulationDepthZeroIgnoresTheLfo)
{
    const auto input = sine (8192, 440.0, 0.5f);
    const auto lfoA = constantBuffer (512, 0.0f);
    const auto lfoB = constantBuffer (512, 1.0f);

    DistortionEngine a, b;

    for (auto* e : { &a, &b })
    {
        e->prepare (fs, 512);
        e->setDrive (0.7f);
        e->setCharacter (0.3f);
    }

    // The drive modulation depth is never set, so an LFO held at 0 and one held at 1 must give
    // identical output.
    EXPECT_EQ (render (a, input, { 512 }, &lfoA), render (b, input, { 512 }, &lfoB));
}

TEST (DistortionEngine, FullModulationWithTheLfoAtOneRemovesTheDrive)
{
    DistortionEngine engine;
    engine.prepare (fs, 512);
    engine.setDrive (1.0f);
    engine.setDriveModDepth (1.0f);
    engine.setCharacter (0.5f);

    const auto lfo = constantBuffer (512, 1.0f);
    const auto input = sine (96000, 440.0, 0.5f);
    // Drive 1, depth 1 and an LFO held at 1 take the drive away entirely; after two seconds the
    // last 2000 samples must be within 1e-5 of the input.
    const auto output = render (engine, input, { 512 }, &lfo);

    for (size_t i = input.size() - 2000; i < input.size(); ++i)
        ASSERT_NEAR (output[i], input[i], 1.0e-5f);
}

} // namespace zv::Grelm2
