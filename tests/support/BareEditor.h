#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::test
{
/** The cheapest processor an editor may stand on: no parameters, no state, no sound. */
struct BareProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Bare"; }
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

namespace detail
{
struct HeldBareProcessor
{
    BareProcessor bareProcessor;
};
} // namespace detail

/** An empty AudioProcessorEditor with a processor of its own, for tests that only need an editor
    above their components (text sizes, design scaling). JUCE's editor holds a reference to its
    processor, so it never gets a null one; the processor is a base listed first, so it is built
    before the editor and outlives it. */
struct BareEditor : private detail::HeldBareProcessor, public juce::AudioProcessorEditor
{
    BareEditor() : juce::AudioProcessorEditor (bareProcessor) {}
};
} // namespace zv::test
