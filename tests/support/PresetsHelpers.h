#pragma once

#include "presets/PresetsManager.h"
#include "support/TestPlatform.h"

#include <vector>

namespace zv::test
{
/** A product's preset folders inside the test platform's data folders, created. */
inline zv::pluginCore::PresetPaths makePresetPaths (const ScopedTestPlatform& folders)
{
    zv::pluginCore::PresetPaths p;
    p.factoryPresetsFolder = folders.commonData().getChildFile ("Maker/Product/presets");
    p.userPresetsFolder = folders.userData().getChildFile ("Maker/Product/presets");
    p.designerPresetsFolder = folders.commonData().getChildFile ("Maker/Product/DesignersPresets");
    p.initPresetFile = p.factoryPresetsFolder.getChildFile ("Init.zvpreset");
    p.presetFileExtension = ".zvpreset";
    for (const auto& folder : { p.factoryPresetsFolder, p.userPresetsFolder, p.designerPresetsFolder })
        folder.createDirectory();
    return p;
}

/** What a presets manager tells its listeners, and whether it told them on the message thread. */
struct RecordingPresetListener : zv::pluginCore::PresetsManager::Listener
{
    void presetLoaded (const juce::File& f) override { loaded.add (f); }
    void presetDirtyStateChanged (bool d) override
    {
        dirtyNotices.push_back (d);
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    juce::Array<juce::File> loaded;
    std::vector<bool> dirtyNotices;
    bool onMessageThread = true;
};
} // namespace zv::test
