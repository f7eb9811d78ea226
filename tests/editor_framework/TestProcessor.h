/*
 * Builds a framework PluginProcessor with six parameters for the control tests and lets tests read
 * and write them in plain units rather than 0..1. createLayout supplies the layout to the base
 * constructor, and initialise() runs once construction is done. parameter() dereferences the
 * tree's lookup, so only IDs from createLayout may be passed. setPlainValue converts to the
 * normalised range and notifies the host, so controls attached to the parameter follow; plainValue
 * converts back. The remaining overrides do no audio work and create no editor.
 */
#pragma once

#include "framework/PluginProcessor.h"

namespace zv::test
{
/** A small processor of the framework for the control tests: a float with a unit, a switch, a choice
    list with empty entries (one in the middle), a four-way choice and a pair for a range slider. */
class TestProcessor : public pluginCore::PluginProcessor
{
public:
    TestProcessor() : PluginProcessor (createLayout(), {}, nullptr, nullptr) { initialise(); }

    // Index 1 and index 4 are empty strings, so the choice box has to cope with blank entries both
    // inside the list and at its end.
    static juce::StringArray modeChoices() { return { "Soft", "", "Hard", "Fold", "" }; }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // Gain runs from -24 to 24 in 0.1 steps, defaults to 0 and carries a "dB" label.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("dB")));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "enabled", 1 }, "Enabled", false));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode", modeChoices(), 0));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "tab", 1 }, "Tab",
                                                                  juce::StringArray { "One", "Two", "Three", "Four" }, 0));
        // Low and high both span 0..100 in whole steps, with defaults 20 and 80, for the two-value
        // slider.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "low", 1 }, "Low",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 20.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "high", 1 }, "High",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 80.0f));
        return layout;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *getParameterTree().getParameter (id); }

    float plainValue (const juce::String& id)
    {
        auto& p = parameter (id);
        // getValue is normalised, and convertFrom0to1 maps it back. For gain, 0.625 becomes -24 +
        // 0.625 × 48 = 6.
        return p.convertFrom0to1 (p.getValue());
    }

    void setPlainValue (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // The normalised value goes through setValueNotifyingHost, so parameter listeners are told
        // of the change; for example, gain 6 becomes 0.625.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    juce::String getWebBaseURL() const override { return "https://example.invalid/updates/"; }
    juce::String getProductPageURL() const override { return {}; }
    // These stubs keep the processor silent and without latency, which is all the control tests
    // need.
    void prepareToPlayInternal (double, int) override {}
    int getMaxLatencySamples (const juce::dsp::ProcessSpec&) const override { return 0; }
    void processBlockInternal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    int getProductYear() const override { return 2026; }
    juce::AudioProcessorEditor* createPluginEditor() override { return nullptr; }
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
};
} // namespace zv::test
