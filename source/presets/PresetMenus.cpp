/*
 * Builds the presets menu as MenuData from walks of the user, factory and designer preset folders,
 * and carries out the user's choice from it. Each walk's tree is first scanned once by
 * PresetFolders to mark which folders hold presets. addFolderLevel then turns each tree level into
 * items and sub-menus. It hands out item ids from a running counter and appends each listed file
 * to presetFiles at the same moment. That pairing is what lets getPresetFileForItem and
 * getNeighbour map ids and previous/next back to files.
 */
#include "presets/PresetMenus.h"

#include "platform/Launcher.h"
#include "presets/FolderScan.h"
#include "presets/PresetsManager.h"
#include "utilities/FolderListing.h"

#include <algorithm>
#include <unordered_map>

namespace zv::pluginCore
{
namespace
{
    bool isSameFolder (const juce::File& a, const juce::File& b)
    {
        // Two empty paths never count as the same folder, so an unset factory folder never marks a
        // folder as the factory top.
        return a.getFullPathName().isNotEmpty() && a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
    }

    /** Which folders of one walk hold a preset at any depth (hidden ones and those behind links
        included), found in one pass over the tree. */
    class PresetFolders
    {
    public:
        // The map is keyed by node addresses, so contains answers only while the walked tree is
        // alive.
        PresetFolders (const FolderTree& tree, const juce::String& extension) : presetExtension (extension)
        {
            holds (tree.top);
        }

        bool contains (const FolderTree::Node* node) const
        {
            const auto found = folders.find (node);
            // Nodes the walk never entered, including nullptr, have no entry and count as holding
            // nothing.
            return found != folders.end() && found->second;
        }

    private:
        bool holds (const FolderTree::Node& node)
        {
            bool result = false;

            for (const auto& entry : node.entries)
            {
                // The recursion is written first so every subfolder is visited and marked even
                // after result is already true; with the operands swapped, short-circuiting would
                // leave later subfolders unmarked.
                if (entry.contents != nullptr)
                    result = holds (*entry.contents) || result;
                else if (isFileWithExtension (entry.entry, presetExtension))
                    result = true;
            }

            folders[&node] = result;
            return result;
        }

        juce::String presetExtension;
        std::unordered_map<const FolderTree::Node*, bool> folders;
    };

    // The id counter and the file list are shared by reference through the recursion, so ids keep
    // running across folders and sections.
    struct MenuBuild
    {
        const PresetsMenuInputs& inputs;
        const PresetFolders& presetFolders;
        int& nextItemId;
        juce::StringArray& presetFiles;
    };

    void addFolderLevel (MenuData& menu, const FolderTree::Node& node, bool isFactoryTop, MenuBuild& build)
    {
        const auto& paths = build.inputs.paths;

        // Entries come in natural order of their names; in the factory folder "Legacy" goes last.
        std::vector<const FolderTree::Entry*> children;

        for (const auto& entry : node.entries)
            if (! entry.entry.isHidden())
                children.push_back (&entry);

        // stable_partition keeps the natural order inside both groups: for example, Bass, Legacy,
        // Lead becomes Bass, Lead, Legacy.
        if (isFactoryTop)
            std::stable_partition (children.begin(), children.end(), [] (const FolderTree::Entry* e) {
                return ! (e->entry.isFolder() && e->entry.name.equalsIgnoreCase ("Legacy"));
            });

        for (const auto* child : children)
        {
            const auto& file = child->file;

            if (child->entry.isFolder())
            {
                // A folder the walk did not enter (met before by another way, or too deep) is not listed.
                if (! build.presetFolders.contains (child->contents.get()))
                    continue;

                // If Legacy is the only folder listed at the top, MenuData drops this separator as
                // the first entry.
                if (isFactoryTop && child->entry.name.equalsIgnoreCase ("Legacy"))
                    menu.addSeparator();

                MenuData subMenu;
                addFolderLevel (subMenu, *child->contents, false, build);
                // A folder is ticked when the current preset lies anywhere below it.
                menu.addSubMenu (child->entry.name, std::move (subMenu), build.inputs.currentPresetFile.isAChildOf (file));
            }
            else if (isFileWithExtension (child->entry, paths.presetFileExtension) && file != paths.initPresetFile)
            {
                // The id and the path are added together, which keeps presetFiles[i] paired with
                // id firstPresetItemId + i.
                menu.addItem (build.nextItemId++, file.getFileNameWithoutExtension(), true, file == build.inputs.currentPresetFile);
                build.presetFiles.add (file.getFullPathName());
            }
        }
    }

    /** Adds the folder's presets; false (nothing added) when it holds none. */
    bool addPresetFolder (MenuData& menu, const juce::File& folder, const PresetsMenuInputs& inputs, int& nextItemId,
                          juce::StringArray& presetFiles, const juce::String& sectionTitle = {})
    {
        const auto tree = walkFolderTree (folder);
        const PresetFolders presetFolders (tree, inputs.paths.presetFileExtension);

        // A folder without any preset adds nothing, not even its section header.
        if (! presetFolders.contains (&tree.top))
            return false;

        if (sectionTitle.isNotEmpty())
            menu.addSectionHeader (sectionTitle);

        MenuBuild build { inputs, presetFolders, nextItemId, presetFiles };
        addFolderLevel (menu, tree.top, isSameFolder (folder, inputs.paths.factoryPresetsFolder), build);
        return true;
    }
} // namespace

int compareFilesNaturally (bool foldersFirst, const juce::File& a, const juce::File& b)
{
    if (foldersFirst)
    {
        const bool aIsFolder = a.isDirectory();

        if (aIsFolder != b.isDirectory())
            return aIsFolder ? -1 : 1;
    }

    // With foldersFirst, the check reads the disk; only the final ordering comes from the path
    // text.
    return comparePathsNaturally (a.getFullPathName(), b.getFullPathName());
}

bool isLegacyPresetFolder (const juce::String& parentFolderPath, const juce::File& f)
{
    return f.isDirectory() && f.getFileName().equalsIgnoreCase ("Legacy")
        && f.getParentDirectory().getFullPathName().equalsIgnoreCase (parentFolderPath);
}

bool isPresetFile (const PresetPaths& paths, const juce::File& file)
{
    // An empty path returns false before the file system is asked.
    return file.getFullPathName().isNotEmpty() && file.existsAsFile() && ! file.isHidden()
        && file.hasFileExtension (paths.presetFileExtension);
}

//==============================================================================
PresetsMenuInputs PresetsMenuInputs::from (const PresetsManager& manager, bool compact, bool hasManual)
{
    PresetsMenuInputs inputs;
    inputs.paths = manager.getPaths();
    inputs.currentPresetFile = manager.getCurrentPresetFile();
    inputs.compact = compact;
    // Save is enabled only when the preset is a user preset and may also be overwritten.
    inputs.canSave = manager.isCurrentPresetAUserPreset() && manager.canOverwriteCurrentPreset();
    inputs.hasManual = hasManual;
    return inputs;
}

juce::File PresetsMenu::getPresetFileForItem (int itemId) const
{
    const int index = itemId - firstPresetItemId;
    // isPositiveAndBelow rejects both ends: with first id 6, id 6 gives index 0, while id 0 gives
    // -6 and an empty file.
    return juce::isPositiveAndBelow (index, presetFiles.size()) ? juce::File (presetFiles[index]) : juce::File();
}

juce::File PresetsMenu::getNeighbour (const juce::File& currentPresetFile, int direction) const
{
    const int count = presetFiles.size();

    if (count == 0)
        return {};

    // The match is case-sensitive, so a path that differs only in case counts as not listed.
    const int index = presetFiles.indexOf (currentPresetFile.getFullPathName(), false);

    if (index < 0)
        return juce::File (presetFiles[0]);

    // C++'s % can be negative, so count is added before the second %: with index 0, direction -1
    // and count 5, (-1 % 5 + 5) % 5 is 4, the last preset.
    return juce::File (presetFiles[((index + direction) % count + count) % count]);
}

void addPresetFolderToMenu (MenuData& menu, const juce::File& folder, const PresetsMenuInputs& inputs,
                            int& nextItemId, juce::StringArray& presetFiles)
{
    // The section header is left out, and the result of addPresetFolder is ignored.
    addPresetFolder (menu, folder, inputs, nextItemId, presetFiles);
}

PresetsMenu buildPresetsMenu (const PresetsMenuInputs& inputs)
{
    PresetsMenu result;
    auto& menu = result.menu;
    const auto& paths = inputs.paths;

    if (! inputs.compact)
    {
        menu.addItem (PresetMenuIds::save, TRANS ("Save"), inputs.canSave);
        menu.addItem (PresetMenuIds::saveAs, TRANS ("Save as") + "...");
        menu.addSeparator();

        if (isPresetFile (paths, paths.initPresetFile))
        {
            menu.addItem (PresetMenuIds::init, TRANS ("Init"));
            menu.addSeparator();
        }

        if (inputs.hasManual)
            menu.addItem (PresetMenuIds::manual, TRANS ("Manual"));

        // Without a manual, this separator follows the one after Init, and MenuData drops it as a
        // repeat.
        menu.addSeparator();
    }

    result.firstPresetItemId = PresetMenuIds::firstPreset;
    int nextItemId = result.firstPresetItemId;

    // Ids run on across the sections in this order, so previous/next moves through user, then
    // factory, then designer presets.
    const std::pair<const char*, juce::File> sections[] = {
        { "User Presets", paths.userPresetsFolder },
        { "Zelvar Presets", paths.factoryPresetsFolder },
        { "Designer Presets", paths.designerPresetsFolder },
    };

    for (const auto& [title, folder] : sections)
        addPresetFolder (menu, folder, inputs, nextItemId, result.presetFiles, juce::translate (title));

    return result;
}

//==============================================================================
PresetActionsInputs PresetActionsInputs::from (const PresetsManager& manager, bool hasManual)
{
    PresetActionsInputs inputs;
    inputs.canSave = manager.isCurrentPresetAUserPreset() && manager.canOverwriteCurrentPreset();
    inputs.hasInitPreset = manager.isPresetFile (manager.getPaths().initPresetFile);
    inputs.hasManual = hasManual;
    return inputs;
}

void addPresetActions (MenuData& menu, const PresetActionsInputs& inputs)
{
    menu.addItem (PresetMenuIds::save, TRANS ("Save"), inputs.canSave);
    menu.addItem (PresetMenuIds::saveAs, TRANS ("Save as") + "...");

    // Save items always come first, so these separators are never at the start of the menu and are
    // never dropped.
    if (inputs.hasInitPreset)
    {
        menu.addSeparator();
        menu.addItem (PresetMenuIds::init, TRANS ("Init"));
    }

    if (inputs.hasManual)
    {
        menu.addSeparator();
        menu.addItem (PresetMenuIds::manual, TRANS ("Manual"));
    }
}

void handlePresetsMenuResult (int result, const PresetsMenu& menu, PresetsManager& manager,
                              juce::UndoManager* undoManager, const juce::URL& manualLink)
{
    // The fixed action ids return here, so they are never looked up as preset items.
    switch (result)
    {
        case PresetMenuIds::save: manager.resaveCurrentPreset(); return;
        case PresetMenuIds::saveAs: manager.savePresetAs(); return;
        case PresetMenuIds::init: manager.loadInitPreset(); return;
        case PresetMenuIds::manual:
            if (! manualLink.isEmpty())
                platform::openURL (manualLink);
            return;
        case PresetMenuIds::revealUserFolder: platform::revealInFileManager (manager.getPaths().userPresetsFolder); return;
        default: break;
    }

    // Ids that name no listed preset (0 for a dismissed menu among them) do nothing.
    const auto file = menu.getPresetFileForItem (result);

    // The undo manager is passed on so that loading the preset is recorded as one step.
    if (file != juce::File())
        manager.loadPresetFile (file, undoManager);
}
} // namespace zv::pluginCore
