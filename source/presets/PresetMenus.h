#pragma once

#include "presets/MenuData.h"
#include "presets/PresetPaths.h"

namespace zv::pluginCore
{
class PresetsManager;

/** Ids of the presets menu and of the preset section of the header's menu. */
namespace PresetMenuIds
{
    constexpr int save = 1;
    constexpr int saveAs = 2;
    constexpr int init = 3;
    constexpr int manual = 4;
    constexpr int revealUserFolder = 5; ///< never shown; reveals the user presets folder
    constexpr int firstPreset = 6;
    constexpr int firstExtraItem = 1000; ///< the header's product items (the theme sub-menu) start here
} // namespace PresetMenuIds

/** Natural order of the two full paths, ignoring case (digit runs compare by value): negative when a
    comes first. With foldersFirst, a folder comes before a file. Paths that differ only in case (two
    files on a case-sensitive file system) still get a fixed order, so only equal paths compare equal. */
int compareFilesNaturally (bool foldersFirst, const juce::File& a, const juce::File& b);

/** An existing folder named "Legacy" directly inside the given folder (both compared ignoring case). */
bool isLegacyPresetFolder (const juce::String& parentFolderPath, const juce::File& f);

/** A preset by the rules of these folders: a path, an existing file that is not hidden and has the
    preset extension. */
bool isPresetFile (const PresetPaths& paths, const juce::File& file);

/** What the presets menu is built from; the caller asks the presets manager. */
struct PresetsMenuInputs
{
    PresetPaths paths;
    juce::File currentPresetFile;
    bool compact = false;   ///< only the preset sections (the header offers the actions)
    bool canSave = false;   ///< the current preset is a user preset that may be overwritten
    bool hasManual = false; ///< the processor has a manual link

    static PresetsMenuInputs from (const PresetsManager& manager, bool compact, bool hasManual);
};

/** The presets menu and the preset files it lists: presetFiles[i] belongs to the item with id
    firstPresetItemId + i, in menu order (depth first), which is also the previous/next order. */
struct PresetsMenu
{
    MenuData menu;
    juce::StringArray presetFiles;
    int firstPresetItemId = PresetMenuIds::firstPreset;

    /** The preset file of an item id; an empty file for any other id. */
    juce::File getPresetFileForItem (int itemId) const;

    /** The preset that previous (-1) or next (+1) loads: the neighbour of the current one, wrapping at
        both ends; the first preset when the current one is not listed; nothing when none is listed. */
    juce::File getNeighbour (const juce::File& currentPresetFile, int direction) const;
};

/** The presets menu of the presets bar: unless compact, "Save", "Save as...", "Init" and "Manual";
    then the sections "User Presets", "Zelvar Presets" and "Designer Presets" for the folders that
    hold presets, each folder level in natural order with the factory "Legacy" folder last. */
PresetsMenu buildPresetsMenu (const PresetsMenuInputs& inputs);

/** One folder level of the presets menu, continuing the running id and the list of files. */
void addPresetFolderToMenu (MenuData& menu, const juce::File& folder, const PresetsMenuInputs& inputs,
                            int& nextItemId, juce::StringArray& presetFiles);

/** What the preset section of the header's menu is built from. */
struct PresetActionsInputs
{
    bool canSave = false;       ///< the current preset is a user preset that may be overwritten
    bool hasInitPreset = false; ///< the Init file is a preset file
    bool hasManual = false;     ///< the processor has a manual link

    static PresetActionsInputs from (const PresetsManager& manager, bool hasManual);
};

/** "Save" (1), "Save as..." (2), "Init" (3) and "Manual" (4), with their separators. */
void addPresetActions (MenuData& menu, const PresetActionsInputs& inputs);

/** Carries out a choice from the presets menu: the actions 1 to 5, or loading the chosen preset as
    one undo step. Nothing for 0 (dismissed) or an id that names nothing. */
void handlePresetsMenuResult (int result, const PresetsMenu& menu, PresetsManager& manager,
                              juce::UndoManager* undoManager, const juce::URL& manualLink);
} // namespace zv::pluginCore
