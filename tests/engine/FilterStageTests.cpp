#include "engine/FilterStage.h"
#include "support/AudioBuffers.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <vector>

using namespace zv::Grelm2;

namespace
{
constexpr double fs48 = 48000.0;
constexpr int fadeSteps48 = 479;  // floor (48000 x 0.01f)

std::unique_ptr<FilterStage> makeStage (int type, float cutoff, float resonance, bool active = true, int blockSize = 512)
{
    auto stage = std::make_unique<FilterStage>();
    stage->setType (type);
    stage->setCutoff (cutoff);
    stage->setResonance (resonance);
    stage->setActive (active);
    stage->prepare (fs48, blockSize);
    return stage;
}

// Runs a stereo copy of the signal through the stage in blocks; before each block, the callback
// may change settings (block index given). Returns channel 0.
std::vector<float> runBlocks (FilterStage& stage, const std::vector<float>& signal, int blockSize,
                              const std::function<void (int)>& beforeBlock = {},
                              float freqDepth = 0.0f, float lfoValue = 0.0f)
{
    const auto lfo = zv::test::constantBuffer (blockSize, lfoValue);
    std::vector<float> out;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int start = 0, index = 0; start + blockSize <= (int) signal.size(); start += blockSize, ++index)
    {
        if (beforeBlock)
            beforeBlock (index);

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, signal.data() + start, blockSize);

        stage.process (block, lfo, lfo, freqDepth, 0.0f);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    return out;
}

float lastCutoff (const FilterStage& stage, int blockSize)
{
    return stage.getCutoffBuffer().getSample (0, blockSize - 1);
}
} // namespace

// A glide that is still running must not be cut short when the next block brings the same target.
TEST (FilterStage, CutoffGlideRunsItsFullLengthAcrossBlocks)
{
    constexpr int blockSize = 64;
    auto stage = makeStage (FilterStage::lowPass, 1000.0f, 0.0f, true, blockSize);
    const auto silence = std::vector<float> ((size_t) blockSize * 12, 0.0f);
    const int rampSteps = (int) std::floor (0.01 * fs48);

    std::vector<float> observed;
    runBlocks (*stage, std::vector<float> (blockSize, 0.0f), blockSize);

    stage->setCutoff (5000.0f);
    runBlocks (*stage, silence, blockSize, [&] (int index)
    {
        if (index > 0)
            observed.push_back (lastCutoff (*stage, blockSize));
    });
    observed.push_back (lastCutoff (*stage, blockSize));

    for (size_t k = 0; k < observed.size(); ++k)
    {
        const int samplesDone = (int) (k + 1) * blockSize;
        const float expected = 1000.0f + 4000.0f * (float) std::min (1.0, (double) samplesDone / rampSteps);
        EXPECT_NEAR (observed[k], expected, 0.5f) << "after block " << k;
    }
}

TEST (FilterStage, CutoffMovesOfOneHertzOrLessApplyAtOnce)
{
    constexpr int blockSize = 64;
    auto stage = makeStage (FilterStage::lowPass, 1000.0f, 0.0f, true, blockSize);
    runBlocks (*stage, std::vector<float> (blockSize, 0.0f), blockSize);

    stage->setCutoff (1001.0f);
    runBlocks (*stage, std::vector<float> (blockSize, 0.0f), blockSize);
    EXPECT_EQ (stage->getCutoffBuffer().getSample (0, 0), 1001.0f);
    EXPECT_EQ (stage->getCutoffBuffer().getSample (1, blockSize - 1), 1001.0f);

    stage->setCutoff (1003.0f);
    runBlocks (*stage, std::vector<float> (blockSize, 0.0f), blockSize);
    EXPECT_LT (stage->getCutoffBuffer().getSample (0, 0), 1002.0f);
}

TEST (FilterStage, FullModulationReachesTwentyHertzAndZeroResonance)
{
    auto stage = makeStage (FilterStage::lowPass, 8000.0f, 0.7f);
    const auto lfo = zv::test::constantBuffer (512, 1.0f);
    juce::AudioBuffer<float> block (2, 512);

    for (int i = 0; i < 4; ++i)  // past the 10 ms glides
    {
        block.clear();
        stage->process (block, lfo, lfo, 1.0f, 1.0f);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_FLOAT_EQ (stage->getCutoffBuffer().getSample (ch, 511), 20.0f);
        EXPECT_FLOAT_EQ (stage->getResonanceBuffer().getSample (ch, 511), 0.0f);
    }

    // Half depth with the LFO at 0.5: (1 - 0.25) (8000 - 20) + 20.
    const auto half = zv::test::constantBuffer (512, 0.5f);
    stage->process (block, half, half, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ (stage->getCutoffBuffer().getSample (0, 511), 0.75f * 7980.0f + 20.0f);
}

TEST (FilterStage, ReservedTypeFadesOutThenPassesUnchanged)
{
    auto stage = makeStage (FilterStage::highPass, 2000.0f, 0.3f);
    const auto signal = zv::test::makeSine (300.0, fs48, 4096, 0.5f);
    runBlocks (*stage, signal, 512);

    stage->setType (4);
    const auto faded = runBlocks (*stage, signal, 512);
    EXPECT_EQ (stage->getModelLevel (FilterStage::highPass, 0), 0.0f);
    EXPECT_FALSE (stage->isProcessing());

    const auto after = runBlocks (*stage, signal, 512);
    EXPECT_EQ (after, signal);
    EXPECT_NE (faded, signal);
}

TEST (FilterStage, DisablingTheCombFadesItOutOverTenMilliseconds)
{
    constexpr int blockSize = 1;
    auto stage = makeStage (FilterStage::comb, 1000.0f, 0.8f, true, blockSize);
    const auto signal = zv::test::makeSine (500.0, fs48, 2000, 0.5f);
    runBlocks (*stage, signal, blockSize);

    stage->setActive (false);
    std::vector<float> levels;
    runBlocks (*stage, std::vector<float> (fadeSteps48 + 5, 0.1f), blockSize,
               [&] (int index) { if (index > 0) levels.push_back (stage->getModelLevel (FilterStage::comb, 0)); });

    EXPECT_GT (levels[fadeSteps48 - 2], 0.0f);
    EXPECT_EQ (levels[fadeSteps48 - 1], 0.0f);
    EXPECT_FALSE (stage->isProcessing());
    EXPECT_EQ (runBlocks (*stage, signal, 500), std::vector<float> (signal.begin(), signal.begin() + 2000));
}

// Switching the filter type or the filter position glides: no output step larger than the signal's
// own steps plus a little for the fade, where an instant switch jumps by most of the amplitude.
TEST (FilterStage, TypeAndPositionSwitchesGlide)
{
    const auto signal = zv::test::makeSine (100.0, fs48, 48000, 0.5f);
    const float signalStep = zv::test::largestStep (signal.data(), (int) signal.size());
    const float allowed = signalStep + 0.5f * 4.0f / fadeSteps48;

    for (const auto& [from, to] : { std::pair { 0, 2 }, std::pair { 2, 0 }, std::pair { 0, 3 }, std::pair { 3, 1 }, std::pair { 1, 0 } })
    {
        auto stage = makeStage (from, 4000.0f, 0.2f, true, 256);
        const int target = to;
        const auto out = runBlocks (*stage, signal, 256, [&] (int index) { if (index == 40) stage->setType (target); });
        EXPECT_LT (zv::test::largestStep (out.data() + 2048, (int) out.size() - 2048), allowed) << from << " -> " << to;
    }

    // Position: the input stage hands over to the output stage (identity between them).
    auto input = makeStage (FilterStage::highPass, 3000.0f, 0.2f, true, 256);
    auto output = makeStage (FilterStage::highPass, 3000.0f, 0.2f, false, 256);
    const auto lfo = zv::test::constantBuffer (256, 0.0f);
    juce::AudioBuffer<float> block (2, 256);
    std::vector<float> out;

    for (int start = 0, index = 0; start + 256 <= (int) signal.size(); start += 256, ++index)
    {
        if (index == 40)
        {
            input->setActive (false);
            output->setActive (true);
        }

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, signal.data() + start, 256);

        input->process (block, lfo, lfo, 0.0f, 0.0f);
        output->process (block, lfo, lfo, 0.0f, 0.0f);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 256);
    }

    EXPECT_LT (zv::test::largestStep (out.data() + 2048, (int) out.size() - 2048), allowed);
}

TEST (FilterStage, SwitchingAwayAndBackStartsTheModelAgainCleared)
{
    // A slow low-pass settled on a small DC level, then the high-pass long enough for the low-pass to
    // fade out and rest, then the low-pass again: it starts from a cleared state (what it held is
    // the audio of before), so it rises from 0 toward the level over tens of ms.
    constexpr float level = 0.002f;
    auto stage = makeStage (FilterStage::lowPass, 20.0f, 0.0f, true, 512);
    runBlocks (*stage, std::vector<float> (96256, level), 512);

    stage->setType (FilterStage::highPass);
    runBlocks (*stage, std::vector<float> (4096, level), 512);
    stage->setType (FilterStage::lowPass);
    const auto back = runBlocks (*stage, std::vector<float> (2048, level), 512);

    // The high-pass has faded out by then; the low-pass alone is still far below the level.
    EXPECT_LT (back[fadeSteps48 + 1], 0.5f * level);
    EXPECT_GT (back.back(), back[fadeSteps48 + 1]);
}

TEST (FilterStage, UnpreparedStageLeavesAudioAlone)
{
    FilterStage stage;
    stage.setCutoff (1000.0f);
    stage.setType (FilterStage::comb);
    const auto signal = zv::test::makeSine (440.0, fs48, 1024, 0.5f);
    EXPECT_EQ (runBlocks (stage, signal, 256), signal);
}

// Under cutoff modulation the ladders and the band-pass take their tangents a chunk ahead of the
// recursion; the result must be that of setting cutoff and resonance and filtering sample by sample.
TEST (FilterStage, ModulatedVectorModelsMatchSampleBySampleControl)
{
    constexpr int blockSize = 200;  // not a multiple of the chunk

    for (const int type : { (int) FilterStage::lowPass, (int) FilterStage::highPass, (int) FilterStage::bandPass })
    {
        auto stage = makeStage (type, 3000.0f, 0.4f, true, blockSize);
        LadderLowPass lowPass;
        LadderHighPass highPass;
        auto bandPass = std::make_unique<StateVariableBandPass>();
        FilterBase& reference = type == FilterStage::lowPass ? static_cast<FilterBase&> (lowPass)
                              : type == FilterStage::highPass ? static_cast<FilterBase&> (highPass) : *bandPass;
        auto& control = dynamic_cast<FreqResControlledFilter&> (reference);
        reference.prepare ((float) fs48, blockSize);
        reference.level.reset (fadeSteps48);
        reference.level.setTargetValue (1.0f);

        juce::AudioBuffer<float> lfo (2, blockSize), block (2, blockSize);
        const auto input = zv::test::makeSine (440.0, fs48, blockSize * 12, 0.3f);

        for (int b = 0; b < 12; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float phase = (float) (b * blockSize + i) / 4000.0f;
                lfo.setSample (0, i, 0.5f + 0.5f * std::sin (phase));
                lfo.setSample (1, i, 0.5f + 0.5f * std::cos (phase));
                // Some stretches repeat a value: unchanged cutoffs must be skipped the same way.
                if (i % 50 > 40)
                    lfo.setSample (0, i, lfo.getSample (0, i - 1));
            }

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input.data() + b * blockSize, blockSize);

            stage->process (block, lfo, lfo, 0.7f, 0.5f);

            for (int i = 0; i < blockSize; ++i)
            {
                const float f = juce::jlimit (20.0f, (float) fs48 * 0.5f, stage->getCutoffBuffer().getSample (0, i));
                control.setCutoff (f, false);
                control.setResonance (stage->getResonanceBuffer().getSample (0, i));
                const float x = input[(size_t) (b * blockSize + i)];
                const float g = reference.level.getNextValue();
                const float expected = g * reference.processSample (x) + (1.0f - g) * x;
                ASSERT_NEAR (block.getSample (0, i), expected, 1.0e-6f) << "type " << type << ", block " << b << ", sample " << i;
            }
        }
    }
}

// The ladders and the band-pass run both channels in one vector; a mono buffer must give exactly the
// left channel of the same stereo run, steady and modulated, with and without a fade.
TEST (FilterStage, MonoVectorModelsEqualLeftChannelOfStereo)
{
    for (const int type : { (int) FilterStage::lowPass, (int) FilterStage::highPass, (int) FilterStage::bandPass })
    {
        for (const float depth : { 0.0f, 0.6f })
        {
            auto mono = makeStage (type, 1500.0f, 0.8f, true, 160);
            auto stereo = makeStage (type, 1500.0f, 0.8f, true, 160);
            const auto input = zv::test::makeSine (300.0, fs48, 160 * 20, 0.7f);
            juce::AudioBuffer<float> lfo (2, 160), m (1, 160), s (2, 160);

            for (int b = 0; b < 20; ++b)
            {
                if (b == 10)  // a type change: the fade runs through the same path
                    for (auto* stage : { mono.get(), stereo.get() })
                        stage->setType (type == FilterStage::lowPass ? FilterStage::highPass : FilterStage::lowPass);

                for (int i = 0; i < 160; ++i)
                {
                    lfo.setSample (0, i, 0.5f + 0.5f * std::sin ((float) (b * 160 + i) * 0.003f));
                    lfo.setSample (1, i, 0.2f);
                }

                m.copyFrom (0, 0, input.data() + b * 160, 160);
                s.copyFrom (0, 0, input.data() + b * 160, 160);
                s.copyFrom (1, 0, input.data() + b * 160, 160);
                s.applyGain (1, 0, 160, -0.5f);

                mono->process (m, lfo, lfo, depth, 0.0f);
                stereo->process (s, lfo, lfo, depth, 0.0f);

                for (int i = 0; i < 160; ++i)
                    ASSERT_EQ (m.getSample (0, i), s.getSample (0, i)) << "type " << type << " depth " << depth << " block " << b << " sample " << i;
            }
        }
    }
}

// The stage's tangent approximation against the library tangent over the whole working range.
TEST (FilterStage, TangentApproximationIsWithinAFewUlp)
{
    float worst = 0.0f;

    for (int i = 1; i <= 200000; ++i)
    {
        const float x = 1.5393804f * (float) i / 200000.0f;  // up to pi x 0.49
        alignas (16) float lanes[4] = { x, x, x, x };
        detail::tangentVector (vmath::Vec4::load (lanes)).store (lanes);
        const double exact = std::tan ((double) x);
        worst = juce::jmax (worst, (float) std::abs ((lanes[0] - exact) / exact));
    }

    EXPECT_LT (worst, 1.0e-6f);
}

// The stage's ladder recursion is the models' arithmetic regrouped for a short dependency chain, so
// it may differ from them in rounding only. Measured against the models sample by sample at strong
// feedback, with the clippers driven hard, with a quiet input and with a huge one (where the clippers
// saturate to exactly +-1), over steady and modulated cutoffs: the largest difference was 5.5e-6 of
// the output's peak (resonance 0.97 rings long and carries each rounding step far; the grouping
// used before the chain was shortened measured 3.5e-6 here). The bound leaves room for other compilers.
TEST (FilterStage, LadderVectorPathMatchesTheModelsWithinRounding)
{
    constexpr int blockSize = 256;
    constexpr int numBlocks = 16;
    float worst = 0.0f;

    for (const int type : { (int) FilterStage::lowPass, (int) FilterStage::highPass })
    {
        for (const float amplitude : { 1.0e-4f, 0.5f, 4.0f, 1.0e8f })
        {
            for (const float depth : { 0.0f, 0.8f })
            {
                auto stage = makeStage (type, 1200.0f, 0.97f, true, blockSize);
                LadderLowPass lowPass;
                LadderHighPass highPass;
                FilterBase& reference = type == FilterStage::lowPass ? static_cast<FilterBase&> (lowPass) : static_cast<FilterBase&> (highPass);
                auto& control = dynamic_cast<FreqResControlledFilter&> (reference);
                reference.prepare ((float) fs48, blockSize);
                reference.level.reset (fadeSteps48);
                reference.level.setTargetValue (1.0f);

                juce::AudioBuffer<float> lfo (2, blockSize), block (2, blockSize);
                juce::Random random (7);
                std::vector<float> expected, actual;

                for (int b = 0; b < numBlocks; ++b)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float phase = (float) (b * blockSize + i) / 700.0f;
                        lfo.setSample (0, i, 0.5f + 0.5f * std::sin (phase));
                        lfo.setSample (1, i, 0.5f + 0.5f * std::sin (phase));
                        const float x = amplitude * (0.7f * std::sin (phase * 9.0f) + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
                        block.setSample (0, i, x);
                        block.setSample (1, i, x);
                    }

                    const juce::AudioBuffer<float> input (block);
                    stage->process (block, lfo, lfo, depth, 0.0f);

                    for (int i = 0; i < blockSize; ++i)
                    {
                        control.setCutoff (juce::jlimit (20.0f, (float) fs48 * 0.5f, stage->getCutoffBuffer().getSample (0, i)), false);
                        control.setResonance (stage->getResonanceBuffer().getSample (0, i));
                        const float x = input.getSample (0, i);
                        const float g = reference.level.getNextValue();
                        expected.push_back (g * reference.processSample (x) + (1.0f - g) * x);
                        actual.push_back (block.getSample (0, i));
                    }
                }

                float peak = 0.0f, difference = 0.0f;

                for (size_t i = 0; i < expected.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (actual[i])) << "type " << type << ", amplitude " << amplitude << ", sample " << i;
                    peak = juce::jmax (peak, std::abs (expected[i]));
                    difference = juce::jmax (difference, std::abs (actual[i] - expected[i]));
                }

                worst = juce::jmax (worst, difference / peak);
            }
        }
    }

    RecordProperty ("largestRelativeDifference", std::to_string (worst));
    EXPECT_LT (worst, 1.0e-5f);
}
