/*
 * Declares the compressor section, which owns its controls and keeps a reference to the processor,
 * so the processor must outlive it. The getters expose the controls to other code.
 */
#pragma once

#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/PluginToggleControl.h"

#include <memory>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The compressor section: on/off switch, amount knob and the Phat switch. Off greys the knob and
    the Phat switch. */
class CompressorComponent : public juce::Component
{
public:
    explicit CompressorComponent (PluginAudioProcessor& processor);
    ~CompressorComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    pluginCore::PluginToggleControl& getEnableSwitch() noexcept { return enableSwitch; }
    pluginCore::PluginSliderControl& getAmountKnob() noexcept { return amountKnob; }
    pluginCore::PluginToggleControl& getPhatSwitch() noexcept { return *phatSwitch; }

private:
    PluginAudioProcessor& processor;
    // Declared before phatSwitch, so the destructor resets it explicitly before its callback could
    // reach a destroyed toggle.
    std::unique_ptr<juce::ParameterAttachment> enableAttachment;
    juce::AudioParameterBool* enableParameter = nullptr;
    pluginCore::PluginToggleControl enableSwitch;
    pluginCore::PluginSliderControl amountKnob;
    // Built in the constructor body, so getPhatSwitch is valid only once construction finishes.
    std::unique_ptr<pluginCore::PluginToggleControl> phatSwitch;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorComponent)
};
} // namespace zv::Grelm2
