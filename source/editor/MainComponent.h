#pragma once

#include "product/PluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::Grelm2
{
/** The panel between the header and the footer, where the effect sections and the LFO panel go. For
    now it holds nothing and shows the panel's background. */
class MainComponent : public juce::Component
{
public:
    explicit MainComponent (PluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    PluginAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace zv::Grelm2
