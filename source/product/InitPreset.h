#pragma once

#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
/** The "Init" preset: every parameter at its default, in the preset text form the presets manager
    writes. The processor's parameters are set to their defaults on the way. */
juce::String createInitPresetText (PluginAudioProcessor& processor);
} // namespace zv::Grelm2
