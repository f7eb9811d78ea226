#include "editor/DesignLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
// The design functions only ask for an AudioProcessorEditor above the component.
struct BareProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct BareEditor : juce::AudioProcessorEditor
{
    explicit BareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
};
} // namespace

// Rectangles in the 3114 x 1226 design space land in the parent's coordinates at any editor size.
TEST (DesignLayout, DesignRectanglesScaleIntoTheParentsCoordinates)
{
    BareProcessor processor;
    BareEditor editor (processor);
    juce::Component panel, child, orphan;
    editor.addAndMakeVisible (panel);
    panel.addAndMakeVisible (child);

    editor.setSize (1557, 613); // half the design size
    panel.setBounds (100, 50, 1000, 500);

    zv::Grelm2::setBoundsFromDesign (child, 400.0f, 200.0f, 304.0f, 104.0f);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (100, 50, 152, 52)); // 200 - 100, 100 - 50

    EXPECT_FLOAT_EQ (zv::Grelm2::scaleFromDesign (child, 1226.0f, false), 613.0f);
    EXPECT_FLOAT_EQ (zv::Grelm2::scaleFromDesignWidth (child, 3114.0f), 1557.0f);

    // Without an editor above it, nothing is scaled and nothing placed.
    EXPECT_FLOAT_EQ (zv::Grelm2::scaleFromDesign (orphan, 42.0f, true), 42.0f);
    EXPECT_TRUE (zv::Grelm2::getBoundsFromDesign (orphan, 1, 2, 3, 4).isEmpty());
}
