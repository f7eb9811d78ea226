#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zv::pluginCore
{
/** Keys of the per-user settings tree. Other keys ("defaultHeight", "showTooltips", "selectedTheme",
    "selectedThemeFile", "dontImportGrelmPreset") are written where they are used. Values read back from
    the file are text: every reader passes a default and converts the value itself. */
namespace SettingsKeys
{
    inline const juce::Identifier settings { "settings" }; // type of the tree, and its key in the file
    inline const juce::Identifier defaultPreset { "defaultPreset" };
    inline const juce::Identifier checkForUpdates { "checkForUpdates" };
    inline const juce::Identifier lastChangeLogTime { "lastChangeLogTime" };
    inline const juce::Identifier defaultWidth { "defaultWidth" };
} // namespace SettingsKeys

/** A share of the process-wide per-user settings.

    Every holder in the process works on the same settings tree. The file
    (<user application data>/Zelvar/Grelm2/Grelm2.settings) is read when the first holder is created and
    written, atomically, when the last one goes; in between, nothing touches the disk.
    The tree is for the message thread; only creating and dropping holders may happen on any thread. */
class PluginGlobalSettings
{
public:
    class InnerData : public juce::PropertiesFile
    {
    public:
        /** Reads the settings file of the current user. */
        InnerData();

        /** Reads the given file (tests, or another location). */
        explicit InnerData (const juce::File& settingsFile);

        /** Writes the tree back to the file. */
        ~InnerData() override;

        static juce::PropertiesFile::Options getPropertiesFileOptions();

        /** Where the options put the file: user application data / folderName / applicationName.suffix.
            Empty when the platform names no user application-data folder. */
        static juce::File getDefaultSettingsFile();

        const juce::File& getSettingsFile() const noexcept { return settingsFile; }

        /** Writes the tree and the other keys now; the destructor does the same. False when the file could
            not be written (the old file, if any, is then left as it was). */
        bool writeToFile();

        juce::ValueTree settingsTree { SettingsKeys::settings };

    private:
        void readFromFile();
        juce::String createFileText();

        const juce::File settingsFile;
        juce::String textOnDisk;

        JUCE_DECLARE_NON_COPYABLE (InnerData)
    };

    PluginGlobalSettings();
    ~PluginGlobalSettings();

    PluginGlobalSettings (const PluginGlobalSettings&) = default;
    PluginGlobalSettings& operator= (const PluginGlobalSettings&) = default;

    /** The process's shared settings, created (and the file read) when none is alive. */
    static std::shared_ptr<InnerData> getInstance();

    InnerData& getData() const noexcept { return *data; }
    juce::ValueTree& getTree() const noexcept { return data->settingsTree; }
    InnerData* operator->() const noexcept { return data.get(); }

private:
    std::shared_ptr<InnerData> data;
};
} // namespace zv::pluginCore
