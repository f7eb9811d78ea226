/*
 * Checks HalfBandOversampler against juce::dsp::Oversampling built with the same half-band
 * polyphase IIR design. makeJuce builds the reference, and runSideBySide feeds both the same
 * random blocks of varying length, keeping the largest up and down differences in a Worst. The
 * parameterised test does this for one, two and three stages. A separate test checks that reset
 * leaves the oversampler as a fresh one would be.
 */
#include "engine/CpuDispatch.h"
#include "engine/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <iostream>

using namespace zv::Grelm2;

namespace
{
using JuceOversampling = juce::dsp::Oversampling<float>;

// Arguments follow the library constructor: channel count, number of 2x stages, filter type, false
// for not maximum quality and true for integer latency. initProcessing then sizes it for blocks of
// up to capacity samples.
std::unique_ptr<JuceOversampling> makeJuce (int stages, int numChannels, int capacity)
{
    auto os = std::make_unique<JuceOversampling> ((size_t) numChannels, (size_t) stages, JuceOversampling::filterHalfBandPolyphaseIIR, false, true);
    os->initProcessing ((size_t) capacity);
    return os;
}

// Largest absolute sample difference seen so far on the up path and on the down path.
struct Worst
{
    float up = 0.0f, down = 0.0f;
};

/** Ours and JUCE's on the same input, block after block of varying length, with the same shaping
    applied to both oversampled blocks in between (so that the down path sees what the up path
    did not make). */
Worst runSideBySide (int stages, int numChannels, int numBlocks)
{
    constexpr int capacity = 512;
    // Lengths cycle through full, one-sample, odd and near-capacity blocks, so filter state must
    // carry across block boundaries of any size.
    constexpr int lengths[] = { 512, 1, 77, 300, 2, 511, 64, 3 };

    HalfBandOversampler ours (stages);
    ours.initProcessing (capacity);
    auto theirs = makeJuce (stages, numChannels, capacity);
    // Each stage doubles the rate: 3 stages give 8 oversampled samples per input sample.
    const int factor = 1 << stages;

    juce::Random random (42);
    Worst worst;

    for (int b = 0; b < numBlocks; ++b)
    {
        const int n = lengths[b % (int) std::size (lengths)];
        juce::AudioBuffer<float> input (numChannels, n);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                input.setSample (ch, i, 0.9f * (2.0f * random.nextFloat() - 1.0f) + (b == 3 ? 1.0e-9f : 0.0f));

        // Each side gets its own copy of the input, because both process in place.
        juce::AudioBuffer<float> a, c;
        a.makeCopyOf (input);
        c.makeCopyOf (input);

        // Returns per-channel pointers to n times factor oversampled samples, which the loop below
        // reads and then overwrites.
        auto* const* upOurs = ours.processSamplesUp (a.getArrayOfReadPointers(), numChannels, n);
        juce::dsp::AudioBlock<float> block (c);
        auto upTheirs = theirs->processSamplesUp (block);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < n * factor; ++i)
            {
                float& x = upOurs[ch][i];
                float& y = upTheirs.getChannelPointer ((size_t) ch)[i];
                worst.up = juce::jmax (worst.up, std::abs (x - y));
                // The same tanh shaping on both sides keeps the inputs of the two down paths equal
                // while the up paths agree. It also gives the down filters content that the up
                // filters did not produce.
                x = std::tanh (3.0f * x);
                y = std::tanh (3.0f * y);
            }
        }

        // Filters and decimates the shaped oversampled data back into a, n samples per channel.
        ours.processSamplesDown (a.getArrayOfWritePointers(), numChannels, n);
        theirs->processSamplesDown (block);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                worst.down = juce::jmax (worst.down, std::abs (a.getSample (ch, i) - c.getSample (ch, i)));
    }

    return worst;
}
} // namespace

class HalfBandOversamplerMatchesJuce : public ::testing::TestWithParam<int>
{
};

// The same design as juce::dsp::Oversampling (half-band polyphase IIR, not maximum quality, integer
// latency): the same factor and latency, and the same samples up and down (to the last bit, in each
// kernel build: well within the 1e-6 asked for).
TEST_P (HalfBandOversamplerMatchesJuce, SameLatencyAndSamplesUpAndDown)
{
    const int stages = GetParam();
    HalfBandOversampler ours (stages);
    const auto theirs = makeJuce (stages, 2, 512);

    EXPECT_EQ (ours.getOversamplingFactor(), (int) theirs->getOversamplingFactor());
    EXPECT_EQ (ours.getLatencyInSamples(), theirs->getLatencyInSamples());
    // Integer latency was requested, so the latency must be a whole number of samples.
    EXPECT_EQ (ours.getLatencyInSamples(), std::round (ours.getLatencyInSamples()));

    for (const int channels : { 2, 1 })
    {
        const auto worst = runSideBySide (stages, channels, 40);
        SCOPED_TRACE (juce::String (channels) + " channel(s), kernels " + kernels::active().name);
        std::cout << "x" << (1 << stages) << ", " << channels << " channel(s), " << kernels::active().name
                  << " kernels: largest difference up " << worst.up << ", down " << worst.down << std::endl;
        EXPECT_LE (worst.up, 1.0e-6f);
        EXPECT_LE (worst.down, 1.0e-6f);
        // Bit equality is what is required; the 1e-6 checks above still report the size of any
        // difference.
        EXPECT_EQ (worst.up, 0.0f);
        EXPECT_EQ (worst.down, 0.0f);
    }
}

// Names the instances by factor: x2, x4 and x8.
INSTANTIATE_TEST_SUITE_P (HalfBandOversampler, HalfBandOversamplerMatchesJuce, ::testing::Values (1, 2, 3),
                          [] (const ::testing::TestParamInfo<int>& param) { return "x" + std::to_string (1 << param.param); });

// After a reset the oversampler starts again from silence: the same input gives the same output.
TEST (HalfBandOversampler, ResetForgetsEverything)
{
    for (const int stages : { 1, 2, 3 })
    {
        HalfBandOversampler os (stages);
        os.initProcessing (256);
        const int factor = os.getOversamplingFactor();

        juce::AudioBuffer<float> input (2, 256);
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                input.setSample (ch, i, random.nextFloat() - 0.5f);

        std::vector<float> first;

        // Pass 0 runs from a fresh object and pass 1 from the state reset left behind, so equal
        // outputs mean reset restores the initial state.
        for (int pass = 0; pass < 2; ++pass)
        {
            juce::AudioBuffer<float> block;
            block.makeCopyOf (input);
            auto* const* up = os.processSamplesUp (block.getArrayOfReadPointers(), 2, 256);
            // Keeps channel 1 of the oversampled block and, below, channel 0 of the downsampled
            // result, so both paths are compared.
            std::vector<float> out (up[1], up[1] + 256 * factor);
            os.processSamplesDown (block.getArrayOfWritePointers(), 2, 256);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 256);

            if (pass == 0)
                first = out;
            else
                EXPECT_EQ (out, first) << stages;

            os.reset();
        }
    }
}
