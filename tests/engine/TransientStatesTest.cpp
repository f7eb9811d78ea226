// The stages at the moments between steady states: a fresh stage that settles at once, a stage
// that starts again after a rest, and a stage whose state turned non-finite.

#include "engine/Compressor.h"
#include "engine/DistortionEngine.h"
#include "engine/FilterStage.h"
#include "support/AudioBuffers.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace zv::Grelm2;

namespace
{
constexpr double fs48 = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> noiseBlock (int seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return block;
}

juce::AudioBuffer<float> silentBlock()
{
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    // A cleared flag would let stages skip the block; real silence is written.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.0f, blockSize);
    return block;
}

float peak (const juce::AudioBuffer<float>& b)
{
    return juce::jmax (b.getMagnitude (0, 0, b.getNumSamples()), b.getMagnitude (1, 0, b.getNumSamples()));
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

struct StageCase
{
    const char* name;
    int type;
    float cutoff;
    float resonance;

    friend void PrintTo (const StageCase& c, std::ostream* os) { *os << c.name; }
};

const StageCase lowPassCase { "LowPass", FilterStage::lowPass, 900.0f, 0.8f };
const StageCase bandPassCase { "BandPass", FilterStage::bandPass, 600.0f, 0.6f };
const StageCase highPassCase { "HighPass", FilterStage::highPass, 400.0f, 0.8f };
const StageCase combCase { "Comb", FilterStage::comb, 220.0f, 0.95f };

std::unique_ptr<FilterStage> makeStage (const StageCase& c)
{
    auto stage = std::make_unique<FilterStage>();
    stage->setType (c.type);
    stage->setCutoff (c.cutoff);
    stage->setResonance (c.resonance);
    stage->prepare (fs48, blockSize);
    return stage;
}

void run (FilterStage& stage, juce::AudioBuffer<float>& block)
{
    const auto lfo = zv::test::constantBuffer (blockSize, 0.0f);
    stage.process (block, lfo, lfo, 0.0f, 0.0f);
}

struct FilterModel : ::testing::TestWithParam<StageCase> {};
struct FreshFilterModel : ::testing::TestWithParam<StageCase> {};
} // namespace

TEST_P (FilterModel, StartsAgainClearedAfterItRested)
{
    auto stage = makeStage (GetParam());

    for (int b = 0; b < 40; ++b)
    {
        auto block = noiseBlock (b);
        run (*stage, block);
    }

    // Another type long enough for this one to fade out and rest, then back on silence.
    stage->setType (7);
    for (int b = 0; b < 4; ++b)
    {
        auto block = silentBlock();
        run (*stage, block);
    }

    stage->setType (GetParam().type);
    auto block = silentBlock();
    run (*stage, block);
    EXPECT_LT (peak (block), 1.0e-6f);
}

TEST_P (FilterModel, StateThatTurnedNonFiniteRecoversWithinOneBlock)
{
    auto stage = makeStage (GetParam());
    auto spoilt = noiseBlock (1);
    spoilt.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    spoilt.setSample (1, 200, std::numeric_limits<float>::infinity());
    run (*stage, spoilt);

    auto next = noiseBlock (2);
    run (*stage, next);
    EXPECT_TRUE (zv::test::allFiniteAndNormal (next));
    EXPECT_GT (peak (next), 0.01f);
}

TEST_P (FreshFilterModel, SettledSoundsLikeAWarmedOne)
{
    auto fresh = makeStage (GetParam());
    auto warmed = makeStage (GetParam());

    for (int b = 0; b < 4; ++b)
    {
        auto block = silentBlock();
        run (*warmed, block);
    }

    fresh->settle();
    auto a = noiseBlock (3), b = noiseBlock (3);
    run (*fresh, a);
    run (*warmed, b);
    EXPECT_LT (largestDifference (a, b), 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (TransientStates, FilterModel, ::testing::Values (lowPassCase, bandPassCase, highPassCase, combCase),
                          zv::test::CaseName {});
// Not the comb: a new comb crossfades its delay in over 1024 samples, as every new delay does.
INSTANTIATE_TEST_SUITE_P (TransientStates, FreshFilterModel, ::testing::Values (lowPassCase, bandPassCase, highPassCase),
                          zv::test::CaseName {});

//==============================================================================
namespace
{
std::unique_ptr<Compressor> makeCompressor (float amount)
{
    auto comp = std::make_unique<Compressor>();
    comp->prepare (fs48, blockSize, 2);
    comp->setPhatEnabled (true);
    comp->setAmount (amount, true);
    comp->setEnabled (true);
    return comp;
}

void run (Compressor& comp, bool enabled, juce::AudioBuffer<float>& block)
{
    comp.setEnabled (enabled);
    comp.setPhatEnabled (true);
    comp.setAmount (comp.getAmount(), false);
    comp.process (block);
}
} // namespace

TEST (TransientStates, CompressorBackFromRestHoldsNothingOfBefore)
{
    // Two compressors switched off, one during a loud passage and one during silence, both on
    // again in the same quiet passage: what they heard before their rest makes no difference.
    auto afterLoud = makeCompressor (0.8f);
    auto afterSilence = makeCompressor (0.8f);

    for (int b = 0; b < 60; ++b)
    {
        auto loud = noiseBlock (b, 0.9f);
        auto silence = silentBlock();

        // The 2-sample delay, which runs on while the unit rests, holds the same at the switch.
        if (b == 59)
            for (int ch = 0; ch < 2; ++ch)
                loud.clear (ch, blockSize - Compressor::latencyInSamples, Compressor::latencyInSamples);

        run (*afterLoud, b < 40, loud);
        run (*afterSilence, b < 40, silence);
    }

    for (int b = 0; b < 20; ++b)
    {
        auto quiet = noiseBlock (100 + b, 0.03f), alsoQuiet = quiet;
        run (*afterLoud, true, quiet);
        run (*afterSilence, true, alsoQuiet);

        ASSERT_LT (largestDifference (quiet, alsoQuiet), 1.0e-6f) << "block " << b;
    }
}

// Switched on in a steady passage, it meets the signal with the gain it settles at: once its 10 ms
// fade from the dry signal is over, no swell of make-up gain while the detector would catch up
// from nothing (at this amount the attack takes 12.5 ms).
TEST (TransientStates, CompressorSwitchedOnMeetsASteadySignalAtItsSettledLevel)
{
    auto switched = makeCompressor (0.5f);
    auto always = makeCompressor (0.5f);
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> switchedOut, alwaysOut;

    for (int b = 0; b < 64; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, 0.5f * std::sin (0.02f * (float) (b * blockSize + i)));

        auto other = block;
        run (*switched, b < 20 || b >= 60, block);
        run (*always, true, other);

        if (b >= 60)
        {
            switchedOut.insert (switchedOut.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            alwaysOut.insert (alwaysOut.end(), other.getReadPointer (0), other.getReadPointer (0) + blockSize);
        }
    }

    const auto peakFrom = [] (const std::vector<float>& v, int start)
    {
        float largest = 0.0f;
        for (size_t i = (size_t) start; i < v.size(); ++i)
            largest = juce::jmax (largest, std::abs (v[i]));
        return largest;
    };

    const int fadeEnd = (int) std::floor (fs48 * (double) 0.01f);
    EXPECT_LT (juce::Decibels::gainToDecibels (peakFrom (switchedOut, fadeEnd) / peakFrom (alwaysOut, fadeEnd)), 0.3f);
}

TEST (TransientStates, CompressorRecoversFromAbsurdInputWithinOneBlock)
{
    auto comp = makeCompressor (0.6f);
    auto spoilt = noiseBlock (1);
    spoilt.setSample (0, 10, 1.0e20f);
    spoilt.setSample (1, 11, -3.0e38f);
    run (*comp, true, spoilt);

    auto next = noiseBlock (2);
    run (*comp, true, next);
    EXPECT_TRUE (zv::test::allFiniteAndNormal (next));
    EXPECT_GT (peak (next), 0.01f);
}

TEST (TransientStates, SettledFreshCompressorStartsAtItsMakeUp)
{
    // Amount set after preparing, as a host's first parameter change does: without settling the
    // make-up would glide in over 50 ms.
    auto fresh = std::make_unique<Compressor>();
    fresh->prepare (fs48, blockSize, 2);
    fresh->setAmount (0.6f, false);
    fresh->settle();
    auto warmed = makeCompressor (0.6f);

    // Long enough for the ratio's 500 ms glide to end.
    for (int b = 0; b < 600; ++b)
    {
        auto block = silentBlock();
        run (*warmed, true, block);
    }

    auto a = noiseBlock (4), b = noiseBlock (4);
    run (*fresh, true, a);
    run (*warmed, true, b);
    EXPECT_LT (largestDifference (a, b), 1.0e-5f);
}

//==============================================================================
TEST (TransientStates, DistortionEngineTakesAbsurdLevelsAt8x)
{
    DistortionEngine engine;
    engine.prepare (fs48, blockSize);
    engine.setOversamplingChoice (3);
    engine.setDrive (0.6f);
    const auto lfo = zv::test::constantBuffer (blockSize, 0.0f);

    auto spoilt = noiseBlock (1);
    spoilt.setSample (0, 10, 3.0e38f);
    spoilt.setSample (1, 20, -std::numeric_limits<float>::infinity());
    engine.process (spoilt, lfo, lfo, lfo);
    EXPECT_TRUE (zv::test::allFiniteAndNormal (spoilt));

    auto next = noiseBlock (2);
    engine.process (next, lfo, lfo, lfo);
    EXPECT_TRUE (zv::test::allFiniteAndNormal (next));
    EXPECT_GT (peak (next), 0.01f);
}

TEST (TransientStates, SettledDriveStartsAtItsTargets)
{
    // A new engine at drive 0: without settling, the wet gain would fade out from 1 over 256 samples.
    DistortionEngine engine;
    engine.prepare (fs48, blockSize);
    engine.setCharacter (0.0f);
    engine.settle();
    const auto lfo = zv::test::constantBuffer (blockSize, 0.0f);

    const auto input = noiseBlock (5);
    auto block = input;
    engine.process (block, lfo, lfo, lfo);
    EXPECT_LT (largestDifference (block, input), 1.0e-7f);
}
