#pragma once

#include "editor/KnobDrawingSources.h"
#include "editor/KnobRingGeometry.h"
#include "editor_framework/PluginSliderControl.h"

#include <atomic>
#include <memory>

namespace zv::Grelm2
{
class PluginAudioProcessor;
class StereoComplexLFO;

/** The knob of a parameter that an LFO can modulate. Besides the plain binding it publishes for the
    look-and-feel how far the selected LFO sweeps the value (the slider's property "mod", 0 to 1, and
    its colour as juce::Slider::rotarySliderFillColourId) and where the LFO's left and right outputs
    are now (the LFO dots), refreshed at the display's vertical blank while the knob is on screen.
    A refresh repaints only the area its dots covered before and cover now, and nothing while the
    LFO's outputs stand still or the knob is not modulated. */
class ModulatedKnobControl : public pluginCore::PluginSliderControl,
                             public ModulationDotsSource
{
public:
    ModulatedKnobControl (PluginAudioProcessor& processor, const StereoComplexLFO& lfoA, const StereoComplexLFO& lfoB,
                          const juce::String& valueParameterId, const juce::String& depthParameterId,
                          const juce::String& sourceParameterId, const juce::String& caption, bool bigKnob);
    ~ModulatedKnobControl() override;

    void paint (juce::Graphics& g) override;

    /** Theme colours: the main colour as the thumb, the selected LFO's as the modulation colour. */
    void updateColours();
    void setModulationSourceColour (float sourceValue);
    void updateModulationAmount();
    /** The vertical-blank callback: takes the selected LFO's latest outputs. */
    void refreshModulationDisplay();

    /** The ring as drawn now, in the slider's coordinates. */
    KnobRingGeometry getRingGeometry();
    /** The dots of channel 0 (left) or 1 (right) on a ring, from the published values below. */
    LfoDotTrail getLfoDots (const KnobRingGeometry& ring, int channel) const;
    /** The area of this control the last refresh repainted (empty when it repainted nothing). */
    juce::Rectangle<int> getLastRepaintArea() const noexcept { return lastRepaintArea; }

    bool usesSecondLfo() const noexcept { return usesLfoB; }

    /** The values below, for the look-and-feel's drawing. */
    ModulationDots getModulationDots() const override;

    // Published for the drawing (message thread).
    float displayedLeft = 0.0f, displayedRight = 0.0f;
    float previousLeft = 0.0f, previousRight = 0.0f;
    bool hasPrevious = false;
    std::atomic<bool> trailAllowed { false };
    int lfoWaveform = 0;
    std::atomic<int> snapPending { 0 };

private:
    const StereoComplexLFO& selectedLfo() const noexcept;
    juce::Rectangle<int> getDotsArea();

    PluginAudioProcessor& processor;
    const StereoComplexLFO& lfoA;
    const StereoComplexLFO& lfoB;
    juce::String sourceParameterId;
    float modDepth = 0.0f;
    juce::AudioParameterFloat* lfoADepthParameter = nullptr;
    juce::AudioParameterFloat* lfoBDepthParameter = nullptr;
    bool usesLfoB = false;
    std::unique_ptr<juce::ParameterAttachment> lfoADepthAttachment, lfoBDepthAttachment, depthAttachment, sourceAttachment;
    std::unique_ptr<juce::VBlankAttachment> vblankAttachment;
    int lastTransportJumpCount = 0;
    juce::Rectangle<int> dotsArea, lastRepaintArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatedKnobControl)
};
} // namespace zv::Grelm2
