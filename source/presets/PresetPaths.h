#pragma once

#include <juce_core/juce_core.h>

namespace zv::pluginCore
{
/** The folders and names of a product's presets. A plain value: the presets manager keeps its own copy. */
struct PresetPaths
{
    juce::File factoryPresetsFolder;  ///< shared by all users
    juce::File userPresetsFolder;     ///< the user's own; "save as" starts here
    juce::File designerPresetsFolder; ///< shared, sound designers' sets
    juce::File initPresetFile;        ///< the neutral preset offered as "Init" when it exists
    juce::String presetFileExtension; ///< with its leading dot
};
} // namespace zv::pluginCore
