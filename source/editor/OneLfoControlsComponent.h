/*
 * Declares one LFO's control panel: the parameter-bound knobs and buttons, the attachments that
 * follow the sync and waveform parameters, and accessors for the parent to reach each control. The
 * member order matters, because initialisation follows declaration.
 */
#pragma once

#include "editor/TimeNoteSlider.h"
#include "editor/WaveformButton.h"
#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/PluginToggleControl.h"
#include "product/Grelm2Params.h"

#include <memory>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** One LFO's controls: free rate or note value (by the sync switch), stereo phase offset and the
    waveform picker with previous and next buttons. */
class OneLfoControlsComponent : public juce::Component
{
public:
    OneLfoControlsComponent (PluginAudioProcessor& processor, const Grelm2Params::LfoParams& ids, juce::Colour colour);
    ~OneLfoControlsComponent() override;

    /** Shows the free-rate knob, or the note-value knob while synced. */
    void updateRateControlVisibility();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    // Applied to the knobs and waveform button only when colourChanged runs.
    juce::Colour colour;

    pluginCore::PluginSliderControl& getFreeRateKnob() noexcept { return freeRateKnob; }
    TimeNoteSlider& getSyncedPeriodKnob() noexcept { return syncedPeriodKnob; }
    pluginCore::PluginSliderControl& getPhaseKnob() noexcept { return phaseKnob; }
    pluginCore::PluginToggleControl& getSyncToggle() noexcept { return *syncToggle; }
    WaveformButton& getWaveformButton() noexcept { return waveformButton; }
    juce::DrawableButton& getPrevWaveformButton() noexcept { return prevWaveformButton; }
    juce::DrawableButton& getNextWaveformButton() noexcept { return nextWaveformButton; }

private:
    // Moves the waveform choice by step, wrapping around at either end.
    void stepWaveform (int step);

    PluginAudioProcessor& processor;
    // Held by reference: the LfoParams passed in must outlive this component.
    const Grelm2Params::LfoParams& ids;
    std::unique_ptr<juce::ParameterAttachment> syncAttachment;
    pluginCore::PluginSliderControl freeRateKnob;
    TimeNoteSlider syncedPeriodKnob;
    // Declared before phaseKnob, whose caption is built from them during construction.
    juce::String captionDelta, captionPhi;
    pluginCore::PluginSliderControl phaseKnob;
    std::unique_ptr<pluginCore::PluginToggleControl> syncToggle;
    WaveformButton waveformButton;
    juce::DrawableButton prevWaveformButton, nextWaveformButton;
    // Null if the waveform parameter is missing or is not a choice; stepWaveform then does
    // nothing.
    juce::AudioParameterChoice* waveformParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> waveformAttachment;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OneLfoControlsComponent)
};
} // namespace zv::Grelm2
