/*
 * Finds the per-user and shared application-data folders from the platform layer, and derives
 * product, preset and designer-preset folders under them. Every nested getter goes through
 * descend, so asking for a folder also creates any missing level of its path. If the platform
 * returns an empty File, the nested getters return an empty File and create nothing.
 */
#include "platform/DataFolders.h"

#include "platform/Platform.h"

#include <initializer_list>

namespace zv::pluginCore
{
namespace
{
    juce::File descend (juce::File folder, std::initializer_list<juce::String> levels)
    {
        // With no base folder there is nothing to descend from, so no directories are made.
        if (folder == juce::File())
            return {};

        for (const auto& level : levels)
        {
            // Levels are taken in order, each inside the one before. For maker M and product P
            // this gives base/M, then base/M/P, then base/M/P/presets.
            folder = folder.getChildFile (level);

            // A level is created before the next one is looked up under it.
            if (! folder.exists())
                folder.createDirectory();
        }

        return folder;
    }
} // namespace

juce::File getUserAppDataFolder()
{
    return platform::Platform::getUserApplicationDataFolder();
}

juce::File getCommonAppDataFolder()
{
    return platform::Platform::getCommonApplicationDataFolder();
}

juce::File getUserProductFolder (const juce::String& maker, const juce::String& product)
{
    return descend (getUserAppDataFolder(), { maker, product });
}

juce::File getCommonProductFolder (const juce::String& maker, const juce::String& product)
{
    return descend (getCommonAppDataFolder(), { maker, product });
}

juce::File getUserPresetsFolder (const juce::String& maker, const juce::String& product)
{
    // This sits beside getUserProductFolder's folder: base/M/P/presets, under the per-user data
    // root.
    return descend (getUserAppDataFolder(), { maker, product, "presets" });
}

juce::File getCommonPresetsFolder (const juce::String& maker, const juce::String& product)
{
    return descend (getCommonAppDataFolder(), { maker, product, "presets" });
}

juce::File getCommonDesignerPresetsFolder (const juce::String& maker, const juce::String& product)
{
    // Designer presets live in the shared root, next to the common presets folder, under
    // DesignersPresets.
    return descend (getCommonAppDataFolder(), { maker, product, "DesignersPresets" });
}
} // namespace zv::pluginCore
