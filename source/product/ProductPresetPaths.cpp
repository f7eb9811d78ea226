/*
 * Builds the preset locations from the platform data-folder helpers for a single maker and product
 * name pair, then derives the init preset from the factory folder.
 */
#include "product/ProductPresetPaths.h"

#include "platform/DataFolders.h"

namespace zv::Grelm2
{
pluginCore::PresetPaths createPresetPaths()
{
    const juce::String maker ("Zelvar");
    const juce::String product ("Grelm2");

    pluginCore::PresetPaths paths;
    paths.factoryPresetsFolder = pluginCore::getCommonPresetsFolder (maker, product);
    paths.userPresetsFolder = pluginCore::getUserPresetsFolder (maker, product);
    paths.designerPresetsFolder = pluginCore::getCommonDesignerPresetsFolder (maker, product);
    paths.presetFileExtension = ".zvpreset";
    // With no factory folder the init preset stays empty instead of becoming a child of an empty
    // path.
    paths.initPresetFile = paths.factoryPresetsFolder == juce::File()
                               ? juce::File()
                               : paths.factoryPresetsFolder.getChildFile ("Init" + paths.presetFileExtension);
    return paths;
}
} // namespace zv::Grelm2
