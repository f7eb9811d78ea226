/*
 * Puts every parameter at its default, notifying the host, and returns the resulting preset text.
 */
#include "product/InitPreset.h"

namespace zv::Grelm2
{
juce::String createInitPresetText (PluginAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    return processor.getPresetsManager().createPresetText();
}
} // namespace zv::Grelm2
