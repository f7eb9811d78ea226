#pragma once

#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/TabAttachment.h"

#include <array>
#include <memory>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The "M o d u l a t i o n s" rows: a depth knob per modulated parameter (drive, crush, downsample,
    filter frequency, filter resonance), each with an LFO A and an LFO B button choosing its source. */
class ModDepthComponent : public juce::Component
{
public:
    static constexpr int numRows = 5;

    explicit ModDepthComponent (PluginAudioProcessor& processor);
    ~ModDepthComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    pluginCore::PluginSliderControl& getDepthControl (int row) { return *depthControls[static_cast<size_t> (row)]; }
    /** Button 0 chooses LFO A, 1 LFO B. */
    juce::ToggleButton& getSourceButton (int row, int lfo) { return sourceButtons[static_cast<size_t> (row * 2 + lfo)]; }
    juce::Label& getTitle() noexcept { return title; }

private:
    void setDepthThumbColour (int row, float sourceValue);

    PluginAudioProcessor& processor;
    juce::Label title;
    std::array<std::unique_ptr<pluginCore::PluginSliderControl>, numRows> depthControls;
    std::array<juce::ToggleButton, numRows * 2> sourceButtons;
    std::unique_ptr<juce::ParameterAttachment> filterEnabledAttachment;
    std::array<std::unique_ptr<pluginCore::TabAttachment>, numRows> sourceTabAttachments;
    std::array<std::unique_ptr<juce::ParameterAttachment>, numRows> sourceColourAttachments;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModDepthComponent)
};
} // namespace zv::Grelm2
