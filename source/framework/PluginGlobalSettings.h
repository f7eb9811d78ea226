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
    (<user application data>/Zelvar/Grelm2/Grelm2.settings) is read when the first holder is created.
    What this process changes is written into the file as it then is, when asked (writeToFile) and when
    the last holder goes, so that several processes sharing the file keep each other's settings.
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

        /** Writes what this process changed (writeToFile); a failure is not reported. */
        ~InnerData() override;

        static juce::PropertiesFile::Options getPropertiesFileOptions();

        /** Where the options put the file: user application data / folderName / applicationName.suffix.
            Empty when the platform names no user application-data folder. */
        static juce::File getDefaultSettingsFile();

        const juce::File& getSettingsFile() const noexcept { return settingsFile; }

        /** Where a settings file that could not be read, or was refused, is moved before this process
            writes its own: beside it, "<name>.unreadable" (an older one is replaced). */
        juce::File getSetAsideFile() const;

        enum class FileState
        {
            missing,    // no file (or an empty one): the tree started empty
            read,       // read, with its "settings" value
            unreadable, // there, but not readable by this user or refused by the reader
            notAFile    // a folder or a device where the file should be: never written over
        };

        /** What the file was when this process read it. */
        FileState getStateWhenRead() const noexcept { return stateWhenRead; }

        /** Writes now the settings this process changed (set or removed, in the tree or among the file's
            other keys) since it read the file or last wrote it, merged into the file as it is on disk at
            this moment, under a lock shared with the other processes; their changes to other settings
            stay, and for a setting changed by both the later write wins. The tree is not refreshed from
            the file.
            A file that cannot be read or is refused is first moved to getSetAsideFile(), then this
            process's settings are written whole. With nothing changed, nothing is written.
            True when the changes are on disk (also when there were none); false leaves them pending
            and the file as it was. */
        bool writeToFile();

        juce::ValueTree settingsTree { SettingsKeys::settings };

    private:
        const juce::File settingsFile;
        FileState stateWhenRead = FileState::missing;

        // As read, or as this process last wrote them: what is changed is what differs from these.
        juce::StringPairArray valuesWritten { false };
        juce::ValueTree treeWritten { SettingsKeys::settings };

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
