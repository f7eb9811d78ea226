/*
 * Test helpers for driving the product's processor: the fixture builds and prepares it as a host
 * would, sets parameters in their real ranges and renders buffers through it block by block, while
 * the free functions make deterministic test signals and check outputs for NaN, infinity and
 * denormals. Call prepare before settle or render, since both process audio.
 */
#pragma once

#include "product/PluginAudioProcessor.h"
#include "host/SignalGenerator.h"

#include <gtest/gtest.h>

namespace zv::test
{
/** A processor created as the host creates it, with parameter helpers. */
struct ProcessorFixture
{
    ProcessorFixture() { processor.initialise(); }

    // The value is given in the parameter's own range and converted to 0..1 first; an unknown id
    // fails the test and returns before the null pointer is used.
    void set (const char* id, float realValue)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }

    /** At defaults only the output filter colours the wet path; without it the path is a pure delay. */
    void makeWetPathTransparent() { set ("filterEnabled", 0.0f); }

    /** The drive stage fades its wet part out over its first blocks after construction. */
    void settle (int blockSize)
    {
        // 4096 stereo samples of silence are rendered and discarded, so later renders start after
        // the drive stage's fade.
        juce::AudioBuffer<float> silence (2, 4096);
        silence.clear();
        render (silence, blockSize);
    }

    void prepare (double sampleRate, int blockSize, bool monoInput = false)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        // Layout, then rate and block size, then prepareToPlay: the processor is prepared for the
        // buses it will actually be given.
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Runs a signal through in blocks; returns the output. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize, bool bypassed = false)
    {
        juce::AudioBuffer<float> out;
        out.makeCopyOf (input);
        juce::MidiBuffer midi;
        // The last block may be shorter: 1000 samples at a block size of 512 go through as 512,
        // then 488.
        for (int start = 0; start < out.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, out.getNumSamples() - start);
            // The block refers into out's own channel data, so each call processes the copy in
            // place.
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
            if (bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
        }
        return out;
    }

    zv::Grelm2::PluginAudioProcessor processor;
};

// A deterministic test signal: sample i is 0.001 × (i + 1), positive on channel 0 and negated on
// every other channel, so i = 0 gives ±0.001 and i = 999 gives ±1.0.
inline juce::AudioBuffer<float> ramp (int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, 0.001f * static_cast<float> (i + 1) * (ch == 0 ? 1.0f : -1.0f));
    return b;
}

// Passes the seed through to the generator; the default of 3 keeps every call without one on the
// same seed.
inline juce::AudioBuffer<float> noise (int numSamples, float amplitude = 0.5f, int numChannels = 2, juce::int64 seed = 3)
{
    return zv::tools::SignalGenerator::whiteNoise (amplitude, numSamples, numChannels, seed);
}

inline bool allFiniteAndNormal (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float x = b.getSample (ch, i);
            // A single NaN, infinity or subnormal sample in any channel fails the check.
            if (! std::isfinite (x) || (x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL))
                return false;
        }
    return true;
}
} // namespace zv::test
