#include "editor/MainComponent.h"

namespace zv::Grelm2
{
MainComponent::MainComponent (PluginAudioProcessor& processorToUse) : processor (processorToUse)
{
    setOpaque (true);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff171616));
}
} // namespace zv::Grelm2
