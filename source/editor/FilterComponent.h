/*
 * Declares the filter section's component: an enable switch, type buttons drawn from a four-entry
 * icon array, position tabs and two modulated knobs, with the parameter pointers and attachments
 * that bind them. The getters hand out these child controls by reference, so callers can reach and
 * lay them out directly. The processor is held by reference and must outlive the component.
 */
#pragma once

#include "editor/FilterPositionTabComponent.h"
#include "editor/ModulatedKnobControl.h"
#include "editor_framework/AnimatedFilledPathButton.h"
#include "editor_framework/PluginToggleControl.h"
#include "editor_framework/TabAttachment.h"

#include <array>
#include <memory>
#include <vector>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The filter section: on/off switch, type buttons (low-pass, band-pass, high-pass, comb), position
    tabs and the modulated frequency and resonance knobs. Off greys everything but the switch. */
class FilterComponent : public juce::Component
{
public:
    explicit FilterComponent (PluginAudioProcessor& processor);
    ~FilterComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    pluginCore::PluginToggleControl& getEnableSwitch() noexcept { return enableSwitch; }
    ModulatedKnobControl& getFreqKnob() noexcept { return freqKnob; }
    ModulatedKnobControl& getResKnob() noexcept { return resKnob; }
    // No bounds check: index must be within typeButtons, or the cast to size_t and the dereference
    // go out of range.
    pluginCore::AnimatedFilledPathButton& getTypeButton (int index) { return *typeButtons[static_cast<size_t> (index)]; }
    FilterPositionTabComponent& getPositionTabs() noexcept { return positionTabs; }

private:
    // Held by reference, so the processor must outlive this component.
    PluginAudioProcessor& processor;
    std::unique_ptr<juce::ParameterAttachment> enableAttachment;
    juce::AudioParameterBool* enableParameter = nullptr;
    pluginCore::PluginToggleControl enableSwitch;
    ModulatedKnobControl freqKnob, resKnob;
    std::array<juce::Path, 4> icons;
    std::vector<std::unique_ptr<pluginCore::AnimatedFilledPathButton>> typeButtons;
    juce::AudioParameterChoice* typeParameter = nullptr;
    // Declared after typeButtons, so by C++ member order it is destroyed before the buttons it was
    // built from.
    std::unique_ptr<pluginCore::TabAttachment> typeAttachment;
    FilterPositionTabComponent positionTabs;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
};
} // namespace zv::Grelm2
