#include "presets/PresetsManager.h"

#include "utilities/AtomicFileWriter.h"
#include "utilities/FileSystem.h"
#include "utilities/SafeXml.h"
#include "presets/FolderScan.h"
#include "presets/PresetLocation.h"

#include <utility>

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
void PresetsManager::setLoadFailureCallback (LoadFailureNotice callback)
{
    loadFailureCallback = std::move (callback);

    if (loadFailureCallback != nullptr && unheardLoadFailure.isNotEmpty())
        loadFailureCallback (std::exchange (unheardLoadFailure, {}));
}

void PresetsManager::tellLoadFailure (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();

    if (loadFailureCallback != nullptr)
        loadFailureCallback (name);
    else
        unheardLoadFailure = name;
}

bool PresetsManager::loadWithoutUndo (const juce::File& file)
{
    loadingPreset.exchange (true);
    bool loaded = false;

    if (auto state = SafeXml::parseFile (file))
    {
        loaded = true;
        currentPresetFile = file;
        processor.loadStateFromXml (*state, false);

        if (dirty.exchange (false))
            listeners.call ([] (Listener& l) { l.presetDirtyStateChanged (false); });
        dirtyNoticePending.store (false);

        listeners.call ([&file] (Listener& l) { l.presetLoaded (file); });
    }

    loadingPreset.exchange (false);
    return loaded;
}

bool PresetsManager::loadPresetFile (const juce::File& file, juce::UndoManager* undoManager)
{
    bool loaded = false;

    if (undoManager == nullptr)
    {
        loaded = loadWithoutUndo (file);
    }
    else
    {
        // Capturing the state flushes pending parameter values into the tree, which the undo manager
        // records; that belongs to the edits before the load, so it happens before the new transaction.
        auto action = std::make_unique<LoadPresetFileAction> (processor, *this, file);
        undoManager->beginNewTransaction();
        loaded = undoManager->perform (action.release());
    }

    if (! loaded)
        tellLoadFailure (file);

    return loaded;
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

    const auto chosen = [this] (const juce::File& folder, const juce::String& name) { saveChosenName (folder, name); };

    if (saveDialog)
    {
        saveDialog (start, pattern, chosen);
        return;
    }

    // Each new dialog replaces the last one (whose answer then never comes).
    fileChooser.reset();
    ownSaveDialog.reset();

    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        ownSaveDialog = std::make_unique<PresetSaveDialog> ("save...", start, pattern, [this, chosen] (const juce::File& folder, const juce::String& name) {
            ownSaveDialog.reset();
            chosen (folder, name);
        });
        return;
    }

    // The system's dialog answers with a whole path: its folder and its last name are what it showed
    // and what was typed.
    fileChooser = std::make_unique<juce::FileChooser> ("save...", start, pattern, true);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [chosen] (const juce::FileChooser& chooser)
                              {
                                  const auto file = chooser.getResult();
                                  chosen (file.getParentDirectory(), file.getFileName());
                              });
}

juce::File PresetsManager::presetFileForTypedName (const juce::File& folder, const juce::String& name) const
{
    for (const auto& part : juce::StringArray::fromTokens (name, "/", ""))
        if (part.startsWithChar ('.'))
            return {};

    const auto file = FileSystem::getChildFile (folder, name);

    if (file == juce::File() || file.hasFileExtension (paths.presetFileExtension))
        return file;

    return FileSystem::getChildFile (file.getParentDirectory(), file.getFileName() + paths.presetFileExtension);
}

void PresetsManager::saveChosenName (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty())
        return;

    const auto file = presetFileForTypedName (folder, name);

    if (file == juce::File())
    {
        if (saveFailureCallback)
            saveFailureCallback (name, SaveFailure::nameRefused);
        return;
    }

    if (isInside (file, paths.userPresetsFolder))
        lastSaveFolder = file.getParentDirectory();

    const auto presetName = file.getFileNameWithoutExtension();

    // The dialog saw only the name as typed: the file really written may be another, which exists.
    if (file.existsAsFile() && overwriteConfirmationCallback)
    {
        overwriteConfirmationCallback (presetName, [this, file] { return savePresetToFile (file, true); });
        return;
    }

    // The user believes the preset saved unless told otherwise.
    if (! savePresetToFile (file, true) && saveFailureCallback)
        saveFailureCallback (presetName, SaveFailure::notWritten);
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
    const bool loaded = manager.loadWithoutUndo (fileToLoad);

    if (! loaded && ! performedBefore)
        return false;

    performedBefore = true;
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
