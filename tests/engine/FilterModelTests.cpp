#include "engine/FeedbackComb.h"
#include "engine/LadderHighPass.h"
#include "engine/LadderLowPass.h"
#include "engine/StateVariableBandPass.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <random>

using namespace zv::Grelm2;
using zv::test::measureSineGain;
using zv::test::toDecibels;

namespace
{
constexpr double fs48 = 48000.0;

template <typename Model>
double gainAt (Model& model, double frequency, double sampleRate, float amplitude = 0.001f)
{
    model.reset();
    return measureSineGain ([&] (float x) { return model.processSample (x); }, frequency, sampleRate, amplitude);
}

// Frequency between lo and hi where the measured gain crosses the given level (gain falling with
// frequency when falling is true).
template <typename Model>
double findLevelCrossing (Model& model, double levelDb, double lo, double hi, bool falling)
{
    for (int i = 0; i < 30; ++i)
    {
        const double mid = std::sqrt (lo * hi);
        const bool above = toDecibels (gainAt (model, mid, fs48)) > levelDb;
        ((above == falling) ? lo : hi) = mid;
    }
    return std::sqrt (lo * hi);
}

// Where four cascaded bilinear one-poles at fc are 3 dB down: each pole 0.75 dB.
double ladderMinus3dB (double fc, double sampleRate, bool highPass)
{
    const double w = std::sqrt (std::pow (10.0, 0.075) - 1.0);
    const double ratio = highPass ? 1.0 / w : w;
    return sampleRate / juce::MathConstants<double>::pi * std::atan (ratio * std::tan (juce::MathConstants<double>::pi * fc / sampleRate));
}

template <typename Model>
std::unique_ptr<Model> makePrepared (double sampleRate, float cutoff, float resonance)
{
    auto model = std::make_unique<Model>();
    model->prepare ((float) sampleRate, 512);
    model->setCutoff (cutoff, false);
    model->setResonance (resonance);
    return model;
}

// A comb settled at 1000 Hz on a constant input, then ten samples into its crossfade to 2000 Hz.
std::unique_ptr<FeedbackComb> makeCombTenSamplesIntoCrossfade (float resonance, float input)
{
    auto comb = makePrepared<FeedbackComb> (fs48, 1000.0f, resonance);
    for (int i = 0; i < 2000; ++i)
        comb->processSample (input);

    comb->setCutoff (2000.0f, false);
    for (int i = 0; i < 10; ++i)
        comb->processSample (input);

    return comb;
}

template <typename Model>
float largestOutputForNoise (Model& model, int numSamples, float amplitude = 0.5f)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    float largest = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float y = model.processSample (dist (rng));
        if (! std::isfinite (y))
            return std::numeric_limits<float>::infinity();
        largest = std::max (largest, std::abs (y));
    }

    return largest;
}
} // namespace

TEST (FilterModels, LadderLowPassAtResonanceZero)
{
    // The feedback estimate carries the input with G^3 instead of G^4, which lifts the response a
    // little at high cutoffs (0.4 dB at 4 kHz); at low cutoffs it is the plain 4-pole ladder.
    for (const float fc : { 500.0f, 1000.0f, 4000.0f })
    {
        auto lp = makePrepared<LadderLowPass> (fs48, fc, 0.0f);
        EXPECT_NEAR (toDecibels (gainAt (*lp, fc, fs48)), -12.0, fc < 2000.0f ? 0.1 : 0.5) << fc;
        EXPECT_NEAR (gainAt (*lp, 20.0, fs48), 1.0, fc < 2000.0f ? 0.005 : 0.02) << fc;

        const double minus3 = findLevelCrossing (*lp, -3.0, fc * 0.1, (double) fc, true);
        EXPECT_NEAR (minus3 / ladderMinus3dB (fc, fs48, false), 1.0, 0.03) << fc;
    }
}

TEST (FilterModels, LadderHighPassAtResonanceZero)
{
    for (const float fc : { 500.0f, 1000.0f, 4000.0f })
    {
        auto hp = makePrepared<LadderHighPass> (fs48, fc, 0.0f);
        EXPECT_NEAR (toDecibels (gainAt (*hp, fc, fs48)), -12.0, 0.3) << fc;
        EXPECT_NEAR (gainAt (*hp, 20000.0, fs48), 1.0, 0.02) << fc;

        const double minus3 = findLevelCrossing (*hp, -3.0, (double) fc, 20000.0, false);
        EXPECT_NEAR (minus3 / ladderMinus3dB (fc, fs48, true), 1.0, 0.03) << fc;
    }
}

TEST (FilterModels, LadderLowPassKeepsUnityDcGainAtAnyResonance)
{
    // Averaged over the last 100 ms: near full resonance the ladder rings for a long time.
    for (const float r : { 0.0f, 0.5f, 0.9f, 1.0f })
    {
        auto lp = makePrepared<LadderLowPass> (fs48, 1000.0f, r);
        double sum = 0.0;
        for (int i = 0; i < 96000; ++i)
        {
            const float y = lp->processSample (0.001f);
            if (i >= 91200)
                sum += y;
        }
        EXPECT_NEAR (sum / 4800.0 / 0.001, 1.0, 0.01) << r;
    }

    auto lp = makePrepared<LadderLowPass> (fs48, 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ (lp->getFeedback(), 3.99999f);
    EXPECT_FLOAT_EQ (lp->getInputGain(), 1.0f / 4.99999f);
    EXPECT_FLOAT_EQ (lp->getOutputGain(), 4.99999f * 4.99999f);
}

TEST (FilterModels, LadderResonancePeaksNearTheCutoff)
{
    auto lp = makePrepared<LadderLowPass> (fs48, 1000.0f, 0.9f);
    const double atCutoff = gainAt (*lp, 1000.0, fs48);
    EXPECT_GT (atCutoff, gainAt (*lp, 500.0, fs48));
    EXPECT_GT (atCutoff, 2.0);
}

TEST (FilterModels, BandPassPeakGainFollowsResonance)
{
    for (const float r : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        auto bp = makePrepared<StateVariableBandPass> (fs48, 2000.0f, r);
        const double q = 0.4 + 24.6 * r;
        EXPECT_NEAR (gainAt (*bp, 2000.0, fs48, 1.0e-4f) / q, 1.0, 0.02) << r;
        EXPECT_LT (gainAt (*bp, 500.0, fs48, 1.0e-4f), gainAt (*bp, 2000.0, fs48, 1.0e-4f));
    }
}

// The band-pass is a TPT state-variable filter with the maths of JUCE's: against JUCE's own, fed the
// clipped input, with cutoff and Q moving per sample (and holding), across a rate change.
TEST (FilterModels, BandPassMatchesJuceStateVariableFilter)
{
    auto bp = std::make_unique<StateVariableBandPass>();
    juce::dsp::StateVariableTPTFilter<float> reference;
    reference.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    const SoftClipper clipper;
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.2f, 1.2f);
    float worst = 0.0f;

    for (const double fs : { 48000.0, 44100.0 })
    {
        bp->prepare ((float) fs, 512);
        reference.prepare ({ fs, 512, 1 });

        for (int i = 0; i < 20000; ++i)
        {
            // A sweep up to beyond the working limit, a resonance that steps every 1000 samples.
            const float cutoff = i % 3000 < 2000 ? 30.0f * std::pow (1.004f, (float) (i % 3000)) : 5000.0f;
            const float resonance = (float) ((i / 1000) % 5) * 0.24f;
            bp->setCutoff (cutoff, false);
            bp->setResonance (resonance);
            reference.setCutoffFrequency (juce::jmin (cutoff, 0.49f * (float) fs));
            reference.setResonance (StateVariableBandPass::qFor (resonance));

            const float x = noise (rng);
            const float expected = reference.processSample (0, clipper.processSample (x));
            worst = juce::jmax (worst, std::abs (bp->processSample (x) - expected));
        }
    }

    EXPECT_LT (worst, 1.0e-6f);
}

// At exactly half the rate the float tangent of the ladders turns negative and their poles leave the
// unit circle, and the band-pass tangent has no finite value. The working cutoff stops at 0.49 fs.
TEST (FilterModels, CutoffAtNyquistStaysStable)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const float nyquist = (float) (fs * 0.5);

        for (const float r : { 0.0f, 1.0f })
        {
            auto lp = makePrepared<LadderLowPass> (fs, nyquist, r);
            auto hp = makePrepared<LadderHighPass> (fs, nyquist, r);
            auto bp = makePrepared<StateVariableBandPass> (fs, nyquist, r);

            EXPECT_LT (largestOutputForNoise (*lp, 48000), 30.0f) << fs << " r " << r;
            EXPECT_LT (largestOutputForNoise (*hp, 48000), 30.0f) << fs << " r " << r;
            EXPECT_LT (largestOutputForNoise (*bp, 48000), 30.0f) << fs << " r " << r;
            EXPECT_FLOAT_EQ (lp->getUsedCutoff(), (float) (0.49f * fs));
            EXPECT_FLOAT_EQ (hp->getUsedCutoff(), (float) (0.49f * fs));
        }

        // Below the limit the request is used as it is.
        auto lp = makePrepared<LadderLowPass> (fs, (float) (0.45 * fs), 0.0f);
        EXPECT_FLOAT_EQ (lp->getUsedCutoff(), (float) (0.45 * fs));
    }
}

TEST (FilterModels, LadderSkipsRecomputationForTheSameCutoffUnlessForced)
{
    auto lp = makePrepared<LadderLowPass> (fs48, 1000.0f, 0.0f);
    const double before = gainAt (*lp, 1000.0, fs48);
    lp->setCutoff (1000.0f, false);
    EXPECT_DOUBLE_EQ (gainAt (*lp, 1000.0, fs48), before);
    lp->setCutoff (1000.0f, true);
    EXPECT_DOUBLE_EQ (gainAt (*lp, 1000.0, fs48), before);
}

TEST (FilterModels, HighPassPrepareAtRateZeroChangesNothing)
{
    auto hp = makePrepared<LadderHighPass> (fs48, 1000.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        hp->processSample (1.0f);

    auto copy = std::make_unique<LadderHighPass> (*hp);
    hp->prepare (0.0f, 512);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (hp->processSample (0.3f), copy->processSample (0.3f));
}

// Used before any prepare (sample rate 0), with any cutoff, every model gives finite output.
TEST (FilterModels, UnpreparedModelsAreHarmless)
{
    for (const float cutoff : { 0.0f, 1000.0f, 30000.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        LadderLowPass lp;
        LadderHighPass hp;
        auto bp = std::make_unique<StateVariableBandPass>();
        auto comb = std::make_unique<FeedbackComb>();

        for (FreqResControlledFilter* f : std::initializer_list<FreqResControlledFilter*> { &lp, &hp, bp.get(), comb.get() })
        {
            f->setCutoff (cutoff, false);
            f->setResonance (1.0f);
        }

        EXPECT_TRUE (std::isfinite (largestOutputForNoise (lp, 2000))) << cutoff;
        EXPECT_TRUE (std::isfinite (largestOutputForNoise (hp, 2000))) << cutoff;
        EXPECT_TRUE (std::isfinite (largestOutputForNoise (*bp, 2000))) << cutoff;
        EXPECT_TRUE (std::isfinite (largestOutputForNoise (*comb, 2000))) << cutoff;

        float block[64] = {};
        block[0] = 1.0f;
        hp.processBlock (block, 64);  // unprepared block form: untouched
        EXPECT_EQ (block[0], 1.0f);
    }

    // A comb prepared at rate 0 or given a cutoff of 0 afterwards is no worse.
    auto comb = std::make_unique<FeedbackComb>();
    comb->prepare (0.0f, 512);
    comb->setCutoff (0.0f, false);
    comb->setResonance (1.0f);
    EXPECT_TRUE (std::isfinite (largestOutputForNoise (*comb, 2000)));
    comb->prepare (48000.0f, 512);
    EXPECT_TRUE (std::isfinite (largestOutputForNoise (*comb, 2000)));
}

// y[n] = x[n] - 0.999 r clip(y[n - T]): peaks at odd multiples of half the cutoff, notches at its multiples.
TEST (CombFilter, PeaksAtOddHalfMultiplesNotchesAtMultiples)
{
    for (const float cutoff : { 1000.0f, 1100.0f })  // an integer and a fractional period
    {
        auto comb = makePrepared<FeedbackComb> (fs48, cutoff, 0.5f);
        const double fb = 0.999 * 0.5;

        for (const double m : { 0.5, 1.5, 2.5 })
            EXPECT_NEAR (gainAt (*comb, m * cutoff, fs48), 1.0 / (1.0 - fb), 0.06) << cutoff << " x " << m;

        for (const double m : { 1.0, 2.0 })
            EXPECT_NEAR (gainAt (*comb, m * cutoff, fs48), 1.0 / (1.0 + fb), 0.02) << cutoff << " x " << m;
    }

    // Reaching the cutoff through a queued change (1000 Hz, then 2000 Hz, then 1600 Hz while the
    // first crossfade runs) tunes the comb exactly as a fresh one.
    auto fresh = makePrepared<FeedbackComb> (fs48, 1600.0f, 0.9f);
    auto queued = makeCombTenSamplesIntoCrossfade (0.9f, 0.0f);
    queued->setCutoff (1600.0f, false);
    for (int i = 0; i < 3000; ++i)
        queued->processSample (0.0f);
    ASSERT_FALSE (queued->getDelayBuffer().isCrossfading());

    for (const double f : { 800.0, 4000.0, 4800.0 })
    {
        const double expected = measureSineGain ([&] (float x) { return fresh->processSample (x); }, f, fs48, 0.001f);
        EXPECT_NEAR (measureSineGain ([&] (float x) { return queued->processSample (x); }, f, fs48, 0.001f) / expected, 1.0, 0.01) << f;
    }

    auto exact = makePrepared<FeedbackComb> (fs48, 1000.0f, 0.5f);
    exact->processSample (0.0f);
    EXPECT_EQ (exact->getIntegerDelay(), 48);
    EXPECT_EQ (exact->getFractionalDelay(), 0.0f);
}

TEST (CombFilter, ResonanceZeroPassesTheInput)
{
    auto comb = makePrepared<FeedbackComb> (fs48, 700.0f, 0.0f);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (int i = 0; i < 5000; ++i)
    {
        const float x = dist (rng);
        ASSERT_EQ (comb->processSample (x), x);
    }
}

TEST (CombFilter, FullResonanceStaysBounded)
{
    auto comb = makePrepared<FeedbackComb> (fs48, 300.0f, 1.0f);
    EXPECT_LT (largestOutputForNoise (*comb, 96000, 1.0f), 3.0f);
}

// The delay line never jumps: a new delay crossfades over the crossfade length, and changes arriving
// meanwhile wait; only the last one is applied when the crossfade ends.
TEST (CombFilter, DelayChangesCrossfadeAndQueue)
{
    CombDelayBuffer line;
    line.setSize (1, 1000);
    line.setCrossfadeLength (100);

    int written = 0;
    auto step = [&]
    {
        const float y = line.readInterpolated (0, 0.0f);
        line.pushSample (0, (float) ++written);
        return y;
    };

    line.setDelay (10.0f);
    for (int i = 0; i < 300; ++i)
        step();

    ASSERT_FALSE (line.isCrossfading());
    const float expectedBefore = (float) (written + 1 - 10);
    EXPECT_EQ (step(), expectedBefore);

    line.setDelay (20.0f);
    EXPECT_TRUE (line.isCrossfading());

    std::vector<float> during;
    for (int i = 0; i < 50; ++i)
    {
        const float y = step();
        during.push_back (y - (float) written);  // minus the delay being read
    }

    line.setDelay (30.0f);
    line.setDelay (40.0f);
    EXPECT_TRUE (line.hasPendingDelay());
    EXPECT_EQ (line.getCurrentDelay(), 20.0f);

    // Halfway through the first crossfade the read sits between delays 10 and 20.
    EXPECT_FLOAT_EQ (during[0], -10.0f);
    EXPECT_FLOAT_EQ (during[25], -(10.0f * 0.75f + 20.0f * 0.25f));

    for (int i = 0; i < 50; ++i)
        step();

    EXPECT_EQ (line.getCurrentDelay(), 40.0f);  // the pending change started
    EXPECT_FALSE (line.hasPendingDelay());

    for (int i = 0; i < 100; ++i)
        step();

    EXPECT_FALSE (line.isCrossfading());
    const float expectedAfter = (float) (written + 1 - 40);
    EXPECT_EQ (step(), expectedAfter);
}

TEST (CombFilter, ResetMidCrossfadeLetsItFinish)
{
    auto comb = makeCombTenSamplesIntoCrossfade (0.5f, 0.1f);
    ASSERT_TRUE (comb->getDelayBuffer().isCrossfading());
    comb->reset();
    EXPECT_TRUE (comb->getDelayBuffer().isCrossfading());

    for (int i = 0; i < FeedbackComb::crossfadeSamples; ++i)
        comb->processSample (0.0f);

    EXPECT_FALSE (comb->getDelayBuffer().isCrossfading());
    EXPECT_EQ (comb->getDelayBuffer().getCurrentDelay(), 24.0f);
}
