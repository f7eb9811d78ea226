#include "presets/PresetMenus.h"

#include "platform/Launcher.h"
#include "presets/FolderScan.h"
#include "presets/PresetsManager.h"
#include "utilities/FileSystem.h"

#include <algorithm>

namespace zv::pluginCore
{
namespace
{
    bool folderContainsPresets (const PresetPaths& paths, const juce::File& folder)
    {
        return containsMatchingFiles (folder, juce::File::findFiles, true, "*" + paths.presetFileExtension);
    }

    bool isSameFolder (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().isNotEmpty() && a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
    }

    void sortFolderLevel (juce::Array<juce::File>& children, const juce::File& folder, const PresetPaths& paths)
    {
        const auto natural = [] (const juce::File& a, const juce::File& b) { return compareFilesNaturally (false, a, b) < 0; };

        if (! isSameFolder (folder, paths.factoryPresetsFolder))
        {
            std::sort (children.begin(), children.end(), natural);
            return;
        }

        const auto factoryPath = paths.factoryPresetsFolder.getFullPathName();
        std::sort (children.begin(), children.end(), [&] (const juce::File& a, const juce::File& b) {
            const bool aLegacy = isLegacyPresetFolder (factoryPath, a);
            const bool bLegacy = isLegacyPresetFolder (factoryPath, b);
            return aLegacy == bLegacy ? natural (a, b) : bLegacy;
        });
    }

    /** The real folders on the way down, so that a link back up the tree is not entered again. */
    using FolderPath = juce::StringArray;

    juce::String realPath (const juce::File& folder)
    {
        const auto canonical = FileSystem::getCanonicalFile (folder);
        return canonical != juce::File() ? canonical.getFullPathName() : folder.getFullPathName();
    }

    void addFolderLevel (MenuData& menu, const juce::File& folder, const PresetsMenuInputs& inputs, int& nextItemId,
                         juce::StringArray& presetFiles, FolderPath& ancestors)
    {
        const auto real = realPath (folder);
        ancestors.add (real);

        const auto& paths = inputs.paths;
        auto children = folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*");
        sortFolderLevel (children, folder, paths);

        const bool isFactoryTop = isSameFolder (folder, paths.factoryPresetsFolder);

        for (const auto& child : children)
        {
            if (child.isDirectory())
            {
                // A link back to a folder on the way down would repeat the tree without end.
                if (ancestors.contains (realPath (child)) || ! folderContainsPresets (paths, child))
                    continue;

                if (isFactoryTop && child.getFileName().equalsIgnoreCase ("Legacy"))
                    menu.addSeparator();

                MenuData subMenu;
                addFolderLevel (subMenu, child, inputs, nextItemId, presetFiles, ancestors);
                menu.addSubMenu (child.getFileName(), std::move (subMenu), inputs.currentPresetFile.isAChildOf (child));
            }
            else if (isPresetFile (paths, child) && child != paths.initPresetFile)
            {
                menu.addItem (nextItemId++, child.getFileNameWithoutExtension(), true, child == inputs.currentPresetFile);
                presetFiles.add (child.getFullPathName());
            }
        }

        ancestors.removeString (real);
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

    const auto& pathA = a.getFullPathName();
    const auto& pathB = b.getFullPathName();

    if (const int ignoringCase = pathA.compareNatural (pathB, false); ignoringCase != 0)
        return ignoringCase;

    if (const int withCase = pathA.compareNatural (pathB, true); withCase != 0)
        return withCase;

    return pathA.compare (pathB);
}

bool isLegacyPresetFolder (const juce::String& parentFolderPath, const juce::File& f)
{
    return f.isDirectory() && f.getFileName().equalsIgnoreCase ("Legacy")
        && f.getParentDirectory().getFullPathName().equalsIgnoreCase (parentFolderPath);
}

bool isPresetFile (const PresetPaths& paths, const juce::File& file)
{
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
    inputs.canSave = manager.isCurrentPresetAUserPreset() && manager.canOverwriteCurrentPreset();
    inputs.hasManual = hasManual;
    return inputs;
}

juce::File PresetsMenu::getPresetFileForItem (int itemId) const
{
    const int index = itemId - firstPresetItemId;
    return juce::isPositiveAndBelow (index, presetFiles.size()) ? juce::File (presetFiles[index]) : juce::File();
}

juce::File PresetsMenu::getNeighbour (const juce::File& currentPresetFile, int direction) const
{
    const int count = presetFiles.size();

    if (count == 0)
        return {};

    const int index = presetFiles.indexOf (currentPresetFile.getFullPathName(), false);

    if (index < 0)
        return juce::File (presetFiles[0]);

    return juce::File (presetFiles[((index + direction) % count + count) % count]);
}

void addPresetFolderToMenu (MenuData& menu, const juce::File& folder, const PresetsMenuInputs& inputs,
                            int& nextItemId, juce::StringArray& presetFiles)
{
    FolderPath ancestors;
    addFolderLevel (menu, folder, inputs, nextItemId, presetFiles, ancestors);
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

        menu.addSeparator();
    }

    result.firstPresetItemId = PresetMenuIds::firstPreset;
    int nextItemId = result.firstPresetItemId;

    const std::pair<const char*, juce::File> sections[] = {
        { "User Presets", paths.userPresetsFolder },
        { "Zelvar Presets", paths.factoryPresetsFolder },
        { "Designer Presets", paths.designerPresetsFolder },
    };

    for (const auto& [title, folder] : sections)
    {
        if (! folderContainsPresets (paths, folder))
            continue;

        menu.addSectionHeader (juce::translate (title));
        addPresetFolderToMenu (menu, folder, inputs, nextItemId, result.presetFiles);
    }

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

    if (file != juce::File())
        manager.loadPresetFile (file, undoManager);
}
} // namespace zv::pluginCore
