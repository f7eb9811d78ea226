// Where a host's plug-in wrapper gets the processor: here, in the editor layer, so that the processor
// it creates builds the product's editor.

#include "editor/PluginEntry.h"

#include "editor/PluginAudioProcessorEditor.h"

namespace zv::Grelm2
{
std::unique_ptr<PluginAudioProcessor> createPluginProcessor()
{
    auto processor = std::make_unique<PluginAudioProcessor>();
    processor->setEditorFactory ([] (PluginAudioProcessor& p) -> juce::AudioProcessorEditor*
                                 { return new PluginAudioProcessorEditor (p); });
    processor->initialise();
    return processor;
}
} // namespace zv::Grelm2

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return zv::Grelm2::createPluginProcessor().release();
}
