#include "presets/PresetsManager.h"

#include "utilities/AtomicFileWriter.h"
#include "utilities/SafeXml.h"
#include "presets/FolderScan.h"
#include "presets/PresetLocation.h"

namespace zv::pluginCore
{
namespace
{
    // Notices raised off the message thread are delivered this often while anyone listens.
    constexpr int noticePollMilliseconds = 40;
}

PresetsManager::PresetsManager (PresetHost& owner, PresetPaths presetPaths)
    : processor (owner), paths (std::move (presetPaths))
{
    for (const auto& folder : { paths.factoryPresetsFolder, paths.userPresetsFolder, paths.designerPresetsFolder })
        if (folder.getFullPathName().isNotEmpty())
            folder.createDirectory();
}

PresetsManager::~PresetsManager()
{
    stopTimer();
}

//==============================================================================
bool PresetsManager::isPresetFile (const juce::File& file) const
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile() && ! file.isHidden()
        && file.hasFileExtension (paths.presetFileExtension);
}

bool PresetsManager::folderContainsPresets (const juce::File& folder) const
{
    return containsMatchingFiles (folder, juce::File::findFiles, true, "*" + paths.presetFileExtension);
}

bool PresetsManager::isInside (const juce::File& file, const juce::File& folder) const
{
    return folder.getFullPathName().isNotEmpty() && file.isAChildOf (folder);
}

bool PresetsManager::isCurrentPresetAUserPreset() const
{
    return currentPresetFile.existsAsFile() && isInside (currentPresetFile, paths.userPresetsFolder);
}

bool PresetsManager::canOverwriteCurrentPreset() const
{
    return currentPresetFile.existsAsFile() && currentPresetFile.hasWriteAccess();
}

//==============================================================================
void PresetsManager::setDirty (bool shouldBeDirty)
{
    dirtyNoticePending.store (false);

    if (dirty.exchange (shouldBeDirty) != shouldBeDirty)
        listeners.call ([shouldBeDirty] (Listener& l) { l.presetDirtyStateChanged (shouldBeDirty); });
}

void PresetsManager::markDirtyFromAnyThread() noexcept
{
    bool expected = false;
    if (! dirty.compare_exchange_strong (expected, true))
        return;

    dirtyNoticePending.store (true);

    // On the message thread the listeners can hear it at once; elsewhere the timer hands it over.
    if (juce::MessageManager::existsAndIsCurrentThread())
        deliverPendingNotice();
}

void PresetsManager::deliverPendingNotice()
{
    if (dirtyNoticePending.exchange (false))
    {
        const bool state = dirty.load();
        listeners.call ([state] (Listener& l) { l.presetDirtyStateChanged (state); });
    }
}

void PresetsManager::timerCallback() { deliverPendingNotice(); }

void PresetsManager::addListener (Listener* listener)
{
    listeners.add (listener);
    if (! isTimerRunning())
        startTimer (noticePollMilliseconds);
}

void PresetsManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
    if (listeners.isEmpty())
        stopTimer();
}

//==============================================================================
void PresetsManager::loadWithoutUndo (const juce::File& file)
{
    loadingPreset.exchange (true);

    if (auto state = SafeXml::parseFile (file))
    {
        currentPresetFile = file;
        processor.loadStateFromXml (*state, false);

        if (dirty.exchange (false))
            listeners.call ([] (Listener& l) { l.presetDirtyStateChanged (false); });
        dirtyNoticePending.store (false);

        listeners.call ([&file] (Listener& l) { l.presetLoaded (file); });
    }

    loadingPreset.exchange (false);
}

void PresetsManager::loadPresetFile (const juce::File& file, juce::UndoManager* undoManager)
{
    if (undoManager == nullptr)
    {
        loadWithoutUndo (file);
        return;
    }

    // Capturing the state flushes pending parameter values into the tree, which the undo manager
    // records; that belongs to the edits before the load, so it happens before the new transaction.
    auto action = std::make_unique<LoadPresetFileAction> (processor, *this, file);
    undoManager->beginNewTransaction();
    undoManager->perform (action.release());
}

void PresetsManager::loadInitPreset()
{
    loadPresetFile (paths.initPresetFile, &processor.getUndoManager());
}

juce::String PresetsManager::createPresetText() const
{
    if (auto state = processor.getStateAsXml (false))
        return state->toString();
    return {};
}

bool PresetsManager::savePresetToFile (const juce::File& file, bool loadAfterSaving)
{
    auto state = processor.getStateAsXml (false);

    // A failed write keeps the old file, the current preset and the modified mark.
    if (state == nullptr || ! writeXmlFileAtomically (file, *state))
        return false;

    currentPresetFile = file;

    if (loadAfterSaving)
        loadPresetFile (file, &processor.getUndoManager());
    else
        setDirty (false);

    return true;
}

void PresetsManager::savePresetAs()
{
    const auto pattern = "*" + paths.presetFileExtension;

    juce::File start = paths.userPresetsFolder;
    if (lastSaveFolder.isDirectory())
        start = lastSaveFolder;
    else if (isCurrentPresetAUserPreset())
        start = currentPresetFile.getParentDirectory();

    if (saveDialog)
    {
        saveDialog (start, pattern, [this] (const juce::File& file) { saveChosenFile (file); });
        return;
    }

    fileChooser = std::make_unique<juce::FileChooser> ("save...", start, pattern, true);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [this] (const juce::FileChooser& chooser) { saveChosenFile (chooser.getResult()); });
}

void PresetsManager::saveChosenFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return;

    if (isInside (file, paths.userPresetsFolder))
        lastSaveFolder = file.getParentDirectory();

    // The user believes the preset saved unless told otherwise.
    if (! savePresetToFile (file, true) && saveFailureCallback)
        saveFailureCallback (file.getFileNameWithoutExtension());
}

void PresetsManager::resaveCurrentPreset()
{
    if (! (isDirty() && isCurrentPresetAUserPreset() && canOverwriteCurrentPreset()))
        return;

    const auto file = currentPresetFile;
    if (overwriteConfirmationCallback)
        overwriteConfirmationCallback (file.getFileNameWithoutExtension(), [this, file] { return savePresetToFile (file, false); });
    else
        savePresetToFile (file, false);
}

void PresetsManager::copyPresetToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (createPresetText());
}

void PresetsManager::pastePresetFromClipboard()
{
    const auto text = juce::SystemClipboard::getTextFromClipboard();
    if (text.isEmpty())
        return;

    auto state = SafeXml::parse (text);
    if (state == nullptr)
        return;

    processor.loadStateFromXml (*state, false);
    processor.resetStateSlots();

    if (! dirty.exchange (true))
        listeners.call ([] (Listener& l) { l.presetDirtyStateChanged (true); });
}

bool PresetsManager::setAsDefaultPreset (const juce::File& file)
{
    if (! isPresetFile (file))
        return false;

    if (! (isInside (file, paths.factoryPresetsFolder) || isInside (file, paths.userPresetsFolder)
           || isInside (file, paths.designerPresetsFolder)))
        return false;

    if (processor.storeDefaultPreset (file))
        return true;

    if (defaultPresetFailureCallback)
        defaultPresetFailureCallback (file.getFileNameWithoutExtension());

    return false;
}

//==============================================================================
LoadPresetFileAction::LoadPresetFileAction (PresetHost& owner, PresetsManager& presets, const juce::File& file)
    : processor (owner), manager (presets), fileToLoad (file),
      previousPresetFile (presets.getCurrentPresetFile()), previousState (owner.getStateAsXml (true))
{
}

bool LoadPresetFileAction::perform()
{
    manager.loadWithoutUndo (fileToLoad);
    return true;
}

bool LoadPresetFileAction::undo()
{
    manager.setCurrentPresetFile (previousPresetFile);
    if (previousState != nullptr)
        processor.loadStateFromXml (*previousState, false);
    processor.resetStateSlots();
    return true;
}
} // namespace zv::pluginCore
