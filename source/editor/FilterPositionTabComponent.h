#pragma once

#include "editor_framework/TabAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The filter's position: "In" (before the distortion) above "Out" (after it). */
class FilterPositionTabComponent : public juce::Component
{
public:
    explicit FilterPositionTabComponent (PluginAudioProcessor& processor);
    ~FilterPositionTabComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    /** 0 "In", 1 "Out"; null when the position parameter does not exist. */
    juce::TextButton* getButton (int index) const;

private:
    PluginAudioProcessor& processor;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::unique_ptr<pluginCore::TabAttachment> attachment;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterPositionTabComponent)
};
} // namespace zv::Grelm2
