#pragma once

#include "product/PluginAudioProcessor.h"

#include <gtest/gtest.h>

namespace zv::test
{
/** A processor created as the host creates it, with parameter helpers. */
struct ProcessorFixture
{
    ProcessorFixture() { processor.initialise(); }

    void set (const char* id, float realValue)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }

    /** A parameter's value in its own range. */
    float real (const char* id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    /** At defaults only the output filter colours the wet path; without it the path is a pure delay. */
    void makeWetPathTransparent() { set ("filterEnabled", 0.0f); }

    /** The drive stage fades its wet part out over its first blocks after construction. */
    void settle (int blockSize)
    {
        juce::AudioBuffer<float> silence (2, 4096);
        silence.clear();
        render (silence, blockSize);
    }

    void prepare (double sampleRate, int blockSize, bool monoInput = false)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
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
        for (int start = 0; start < out.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, out.getNumSamples() - start);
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

/** A host's play head that reports whatever the test puts in info. */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace zv::test
