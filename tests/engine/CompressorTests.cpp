#include "engine/Compressor.h"
#include "support/CaseNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace zv::Grelm2;
using zv::test::toDecibels;

namespace
{
constexpr double fs48 = 48000.0;
constexpr int blockSize = 512;

struct Settings
{
    bool enabled = true;
    bool phat = false;
    float amount = 0.0f;
};

std::unique_ptr<Compressor> makeCompressor (const Settings& s)
{
    auto comp = std::make_unique<Compressor>();
    comp->prepare (fs48, blockSize, 2);
    comp->setPhatEnabled (s.phat);
    comp->setAmount (s.amount, true);
    comp->setEnabled (s.enabled);
    return comp;
}

// Runs a signal (the same on both channels) through the compressor in blocks, applying the
// settings before every block as the processor does; the callback may change them per block.
std::vector<float> run (Compressor& comp, const std::vector<float>& signal, Settings settings,
                        const std::function<void (int, Settings&)>& beforeBlock = {})
{
    std::vector<float> out;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int start = 0, index = 0; start + blockSize <= (int) signal.size(); start += blockSize, ++index)
    {
        if (beforeBlock)
            beforeBlock (index, settings);

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, signal.data() + start, blockSize);

        comp.setEnabled (settings.enabled);
        comp.setPhatEnabled (settings.phat);
        comp.setAmount (settings.amount, false);
        comp.process (block);

        EXPECT_EQ (block.getSample (0, 100), block.getSample (1, 100));
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    return out;
}

double settledGainDb (const Settings& settings, double peakDb, double frequency = 1000.0)
{
    auto comp = makeCompressor (settings);
    const int total = (int) (3.5 * fs48) / blockSize * blockSize;
    const auto input = zv::test::makeSine (frequency, fs48, total, (float) juce::Decibels::decibelsToGain (peakDb));
    const auto output = run (*comp, input, settings);
    const int measure = 24000;  // 0.5 s, whole periods of 1 kHz
    return toDecibels (zv::test::rms (output.data() + total - measure, measure) / zv::test::rms (input.data() + total - measure, measure));
}
} // namespace

// Expected: the static curve of the amount (threshold T, ratio R, make-up M) on the sine's RMS level
// L, plus the uncompressed parallel blend of 0.05 x amount: 20 log10 (10^((M - max (0, L - T) (R - 1) / R) / 20) + 0.05 amount).
struct LevelCase
{
    float amount;
    double peakDb;
    double expectedGainDb;
};

class CompressorSettledLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P (CompressorSettledLevel, OneKilohertzSine)
{
    const auto& c = GetParam();
    EXPECT_NEAR (settledGainDb ({ true, false, c.amount }, c.peakDb), c.expectedGainDb, 0.15)
        << "amount " << c.amount << ", peak " << c.peakDb << " dBFS";
}

const auto levelCaseName = [] (const ::testing::TestParamInfo<LevelCase>& info)
{
    return "amount" + zv::test::percentName (info.param.amount) + "_peak" + zv::test::numberName (info.param.peakDb) + "dB";
};

INSTANTIATE_TEST_SUITE_P (Compressor, CompressorSettledLevel, ::testing::Values (
    LevelCase { 0.0f, -20.0, 1.31 },   // below the threshold: make-up only
    LevelCase { 0.0f, 0.0, -0.47 },
    LevelCase { 0.5f, -20.0, 5.74 },
    LevelCase { 0.5f, -6.0, 0.23 },
    LevelCase { 0.5f, 0.0, -4.48 },
    LevelCase { 1.0f, -20.0, 4.20 },
    LevelCase { 1.0f, -6.0, -7.95 },
    LevelCase { 1.0f, 0.0, -12.61 }),
    levelCaseName);

TEST (Compressor, AmountSetsTheDocumentedCurve)
{
    struct Row { float amount, threshold, ratio, makeUp, makeUpPhat, attackMs, releaseMs; };
    const Row rows[] = {
        { 0.0f,  -7.00f,  1.80f, 1.31f, 1.81f, 22.0f, 230.0f },
        { 0.25f, -10.63f, 3.12f, 3.08f, 3.58f, 19.0f, 204.2f },
        { 0.5f,  -15.93f, 5.29f, 5.63f, 6.13f, 12.5f, 147.5f },
        { 0.75f, -22.14f, 7.95f, 8.58f, 9.08f, 6.0f,  90.8f },
        { 1.0f,  -29.00f, 14.50f, 9.50f, 9.50f, 3.0f, 65.0f },
    };

    for (const auto& row : rows)
    {
        for (const bool phat : { false, true })
        {
            // A few blocks first: the switches start on, so Phat off fades out (and keeps its
            // make-up) for the first 10 ms after prepare.
            auto comp = makeCompressor ({ true, phat, row.amount });
            run (*comp, std::vector<float> (blockSize * 3, 0.0f), { true, phat, row.amount });

            EXPECT_NEAR (comp->getThresholdTargetDb(), row.threshold, 0.006f);
            EXPECT_NEAR (comp->getRatioTarget(), row.ratio, 0.006f);
            EXPECT_NEAR (comp->getMakeUpTargetDb(), phat ? row.makeUpPhat : row.makeUp, 0.006f);
            EXPECT_NEAR (comp->getAttackSeconds() * 1000.0f, row.attackMs, 0.06f);
            EXPECT_NEAR (comp->getReleaseSeconds() * 1000.0f, row.releaseMs, 0.06f);
        }
    }
}

TEST (Compressor, AlwaysDelaysByExactlyTwoSamples)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> noise ((size_t) blockSize * 20);
    for (auto& v : noise)
        v = dist (rng);

    // Off, once the fade that follows prepare has ended: the input two samples later, bit for bit.
    auto off = makeCompressor ({ false, false, 0.7f });
    const auto bypassed = run (*off, noise, { false, false, 0.7f });
    for (size_t i = blockSize; i < bypassed.size(); ++i)
        ASSERT_EQ (bypassed[i], noise[i - 2]) << i;

    // On, below the threshold: make-up gain on the same two-sample delay, with and without Phat at
    // amount 0 (Phat adds its 0.5 dB of make-up and otherwise passes the signal).
    std::vector<float> quiet (noise);
    for (auto& v : quiet)
        v *= 0.001f;

    for (const bool phat : { false, true })
    {
        auto on = makeCompressor ({ true, phat, 0.0f });
        const auto out = run (*on, quiet, { true, phat, 0.0f });
        const float makeUp = (float) juce::Decibels::decibelsToGain (phat ? 1.8067 : 1.3067);

        for (size_t i = blockSize * 8; i < out.size(); ++i)  // past the 50 ms make-up glide that follows the fade
            ASSERT_NEAR (out[i], quiet[i - 2] * makeUp, 2.0e-3f * std::abs (quiet[i - 2]) + 1.0e-7f) << "phat " << phat << " at " << i;
    }
}

// Phat blends in its saturated path (0.3 x amount of the signal driven by 8 amount^2 + 1) and adds
// 0.5 dB of make-up (up to the 9.5 dB ceiling); the compressor's own parallel blend (0.05 x amount)
// takes the signal before Phat. On a quiet 1 kHz sine, below every threshold, that is a fixed gain:
// amount 0.5: (2.0262 x 1.2990 + 0.025) / (1.9128 + 0.025); amount 1: (2.9854 x 3.3942 + 0.05) / (2.9854 + 0.05).
TEST (Compressor, PhatAddsItsGain)
{
    const std::pair<float, double> cases[] = { { 0.0f, 0.5 }, { 0.5f, 2.742 }, { 1.0f, 10.513 } };

    for (const auto& [amount, expectedDb] : cases)
    {
        const double with = settledGainDb ({ true, true, amount }, -50.0);
        const double without = settledGainDb ({ true, false, amount }, -50.0);
        EXPECT_NEAR (with - without, expectedDb, 0.03) << amount;
    }
}

TEST (Compressor, SwitchingDuringPlaybackCrossfades)
{
    const auto signal = zv::test::makeSine (100.0, fs48, blockSize * 60, 0.32f);
    const float ownStep = zv::test::largestStep (signal.data(), (int) signal.size());

    auto comp = makeCompressor ({ true, false, 0.5f });
    const auto out = run (*comp, signal, { true, false, 0.5f }, [] (int index, Settings& s)
    {
        s.enabled = (index / 10) % 2 == 0;  // off at 10, on at 20, ...
        s.phat = (index / 15) % 2 == 1;      // on at 15, off at 30, ...
    });

    EXPECT_LT (zv::test::largestStep (out.data() + blockSize * 5, (int) out.size() - blockSize * 5), 2.0f * ownStep);
}

TEST (Compressor, EmptyBlocksAndUnpreparedUseLeaveAudioAlone)
{
    auto comp = std::make_unique<Compressor>();
    juce::AudioBuffer<float> block (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 64);

    comp->setAmount (1.0f, false);
    comp->process (block);  // never prepared
    EXPECT_EQ (block.getSample (0, 0), 0.5f);
    EXPECT_EQ (block.getSample (1, 63), 0.5f);

    comp->prepare (fs48, 512, 2);
    juce::AudioBuffer<float> empty (2, 0);
    comp->process (empty);
    EXPECT_EQ (empty.getNumSamples(), 0);
}

namespace zv::Grelm2
{
struct CompressorTestAccess
{
    static void usePerSampleDetector (Compressor& c) { c.blockDetector = false; }
};
} // namespace zv::Grelm2

// The detector runs in passes over the block (vectorised logarithms and gains); the result must be
// that of the per-sample detector to float rounding, through transients, holds, release and
// stretches of silence, for stereo and mono blocks of odd lengths.
TEST (Compressor, BlockDetectorMatchesPerSampleDetector)
{
    for (const int numChannels : { 2, 1 })
    {
        Compressor fast, reference;
        zv::Grelm2::CompressorTestAccess::usePerSampleDetector (reference);

        for (auto* c : { &fast, &reference })
        {
            c->prepare (48000.0, 512, numChannels);
            c->setPhatEnabled (false);
            c->setAmount (0.7f, true);
            c->setEnabled (true);
        }

        juce::Random random (3);
        juce::AudioBuffer<float> a (numChannels, 301), b (numChannels, 301);
        float worst = 0.0f;

        for (int block = 0; block < 400; ++block)
        {
            // Bursts (transients), quiet stretches and silence in turn.
            const float level = block % 40 < 8 ? 0.9f : (block % 40 < 30 ? 0.05f : 0.0f);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    a.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f) * (ch == 0 ? 1.0f : 0.6f));

            b.makeCopyOf (a, true);
            fast.process (a);
            reference.process (b);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

            EXPECT_EQ (fast.getCurrentRatio() > 3.0f, reference.getCurrentRatio() > 3.0f) << "block " << block;
        }

        EXPECT_LT (worst, 2.0e-6f) << numChannels << " channel(s)";
    }
}

// The Phat path's own building blocks must give what the JUCE classes they replace give, bit for
// bit, over noise: the alignment allpass against JUCE's Thiran delay line, the shelves against
// JUCE's IIR filter, and the shaper against the table's own (virtual) block form.
namespace
{
juce::AudioBuffer<float> makeStereoNoise (int numSamples, int seed, float level)
{
    juce::AudioBuffer<float> noise (2, numSamples);
    juce::Random random (seed);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));

    return noise;
}
} // namespace

TEST (CompressorParts, AllpassDelayMatchesJuceThiranDelayLine)
{
    // 1.5 is the compressor's; the others cover the split of whole and fraction, and no fraction.
    for (const float delay : { 1.5f, 0.3f, 0.618f, 1.0f, 1.2f, 1.6f, 0.0f })
    {
        const auto input = makeStereoNoise (3000, 5, 0.8f);
        auto ours = input;
        StereoThiranAllpass allpass;
        allpass.setDelay (delay);
        allpass.reset();

        // In blocks of odd length, so the pair chunks do not line up with them.
        for (int start = 0; start < ours.getNumSamples(); start += 333)
        {
            const int n = juce::jmin (333, ours.getNumSamples() - start);
            allpass.process (ours.getWritePointer (0, start), ours.getWritePointer (1, start), n);
        }

        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> reference (16);
        reference.prepare ({ 48000.0, 512, 2 });
        reference.setDelay (delay);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                reference.pushSample (ch, input.getSample (ch, i));
                ASSERT_EQ (ours.getSample (ch, i), reference.popSample (ch)) << "delay " << delay << ", channel " << ch << ", sample " << i;
            }
        }
    }
}

TEST (CompressorParts, StereoBiquadMatchesJuceIirFilter)
{
    using Raw = juce::dsp::IIR::ArrayCoefficients<float>;
    const std::array<float, 6> designs[] = {
        Raw::makeLowShelf (48000.0, 150.0f, 0.707f, 1.0839f),
        Raw::makeHighShelf (44100.0, 6000.0f, 0.707f, 1.0471f),
        Raw::makeLowPass (96000.0, 40.0f, 4.0f),  // a sharp resonance: tiny states, long ringing
    };

    for (size_t d = 0; d < std::size (designs); ++d)
    {
        const auto input = makeStereoNoise (5000, 7, 0.9f);
        auto ours = input;
        StereoBiquad biquad;
        biquad.setCoefficients (designs[d]);

        for (int start = 0; start < ours.getNumSamples(); start += 257)
        {
            const int n = juce::jmin (257, ours.getNumSamples() - start);
            biquad.process (ours.getWritePointer (0, start), ours.getWritePointer (1, start), n);
            biquad.snapToZero();
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            juce::dsp::IIR::Filter<float> reference (new juce::dsp::IIR::Coefficients<float> (designs[d]));
            reference.reset();

            for (int start = 0; start < input.getNumSamples(); start += 257)
            {
                const int n = juce::jmin (257, input.getNumSamples() - start);

                for (int i = start; i < start + n; ++i)
                    ASSERT_EQ (ours.getSample (ch, i), reference.processSample (input.getSample (ch, i)))
                        << "design " << d << ", channel " << ch << ", sample " << i;

                reference.snapToZero();
            }
        }
    }
}

// The Phat shelves run as one cascade (each filter in half of a vector, one sample apart); it must
// give the two filters in series bit for bit, across blocks of odd lengths down to one sample.
TEST (CompressorParts, BiquadCascadeMatchesTwoBiquadsInSeries)
{
    using Raw = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto input = makeStereoNoise (3000, 11, 0.9f);
    auto ours = input, reference = input;
    StereoBiquad low, high, lowReference, highReference;

    for (auto* f : { &low, &lowReference })
        f->setCoefficients (Raw::makeLowShelf (48000.0, 150.0f, 0.707f, 1.0839f));
    for (auto* f : { &high, &highReference })
        f->setCoefficients (Raw::makeHighShelf (48000.0, 6000.0f, 0.707f, 1.0471f));

    int start = 0;

    for (const int length : { 1, 2, 3, 257, 1, 64, 511, 5 })
    {
        float* l = ours.getWritePointer (0, start);
        float* r = ours.getWritePointer (1, start);
        StereoBiquad::processCascade (low, high, length,
                                      [&] (int i) { return vmath::loadPair (l + i, r + i); },
                                      [&] (vmath::Vec4 y, int i) { vmath::storeHighPair (y, l + i, r + i); });

        lowReference.process (reference.getWritePointer (0, start), reference.getWritePointer (1, start), length);
        highReference.process (reference.getWritePointer (0, start), reference.getWritePointer (1, start), length);
        start += length;
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < start; ++i)
            ASSERT_EQ (ours.getSample (ch, i), reference.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (CompressorParts, ShaperChannelMatchesTheTablesBlockForm)
{
    auto table = std::make_unique<TanhAdaaChannel::Table>();
    auto reference = std::make_unique<TanhAdaaChannel::Table>();
    TanhAdaaChannel channel;

    // Loud noise (beyond the table), held values (the midpoint rule) and a non-finite sample.
    auto input = makeStereoNoise (4000, 9, 24.0f);
    auto* x = input.getWritePointer (0);
    for (int i = 1000; i < 1100; ++i)
        x[i] = x[999];
    x[2000] = std::numeric_limits<float>::quiet_NaN();
    x[2001] = std::numeric_limits<float>::infinity();

    auto ours = input;
    channel.process (*table, ours.getWritePointer (0), 4000);
    reference->process (input.getWritePointer (0), 4000);

    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ (ours.getSample (0, i), input.getSample (0, i)) << "sample " << i;
}
