#pragma once

#include "support/EditorTestUtils.h"
#include "support/SectionsTestEditor.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <memory>

namespace zv::test
{
/** A processor as a host makes it and the main panel in a test editor of a given size. */
struct SectionsFixture : public ::testing::Test
{
    SectionsFixture() { processor.initialise(); }

    std::unique_ptr<SectionsTestEditor> openEditor (int width = 1270, int height = 500,
                                                    SectionsTestEditor::Look look = SectionsTestEditor::Look::ringKnobs)
    {
        return std::make_unique<SectionsTestEditor> (processor, width, height, look);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        if (p == nullptr)
            ADD_FAILURE() << "no parameter " << id;
        return *p;
    }

    /** Sets a parameter to a value in its own range, as the host would (on this thread). */
    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float get (const juce::String& id) { auto& p = parameter (id); return p.convertFrom0to1 (p.getValue()); }

    juce::UndoManager& undo() { return processor.getUndoManager(); }

    ScopedTestPlatform platform;
    Grelm2::PluginAudioProcessor processor;
};

/** Renders a few blocks of silence so that the processor's LFOs publish fresh outputs. */
inline void runAudio (Grelm2::PluginAudioProcessor& processor, int blocks, int blockSize = 480)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

inline void prepare (Grelm2::PluginAudioProcessor& processor, double sampleRate = 48000.0, int blockSize = 480)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** The open popup menu's window answers as a user would with the keyboard: `downs` steps down from
    the top, then return. */
inline void chooseMenuItem (juce::Component& menuWindow, int downs)
{
    for (int i = 0; i < downs; ++i)
        menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace zv::test
