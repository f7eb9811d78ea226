#include "presets/PresetsManager.h"

#include "utilities/AtomicFileWriter.h"
#include "utilities/FileSystem.h"
#include "utilities/SafeXml.h"
#include "presets/FolderScan.h"
#include "presets/PresetLocation.h"

#include <optional>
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

    processor.getStateLock().addClient (this);
}

PresetsManager::~PresetsManager()
{
    processor.getStateLock().removeClient (this);
    stopTimer();
}

juce::File PresetsManager::getCurrentPresetFile() const
{
    const juce::SpinLock::ScopedLockType lock (fileLock);
    return currentPresetFile;
}

void PresetsManager::setCurrentPresetFile (const juce::File& file)
{
    const juce::SpinLock::ScopedLockType lock (fileLock);
    currentPresetFile = file;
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
    const auto file = getCurrentPresetFile();
    return file.existsAsFile() && isInside (file, paths.userPresetsFolder);
}

bool PresetsManager::canOverwriteCurrentPreset() const
{
    const auto file = getCurrentPresetFile();
    return file.existsAsFile() && file.hasWriteAccess();
}

//==============================================================================
void PresetsManager::setDirty (bool shouldBeDirty)
{
    if (dirty.exchange (shouldBeDirty) == shouldBeDirty)
        return;

    dirtyNoticePending.store (true);
    processor.getStateLock().noticeRaised();
    deliverPendingNoticesIfFree();
}

void PresetsManager::markDirtyFromAnyThread() noexcept
{
    bool expected = false;
    if (! dirty.compare_exchange_strong (expected, true))
        return;

    // The listeners hear of it at the end of the action it is part of, else from the timer: never
    // here, where JUCE may hold the lock the audio thread takes to deliver automation.
    dirtyNoticePending.store (true);
    processor.getStateLock().noticeRaised();
}

void PresetsManager::noteParameterChange() noexcept
{
    if (stateApplier.load() == juce::Thread::getCurrentThreadId())
        return;

    // While a state is applied on another thread: it marks the preset when it ends, unless it had
    // ended before it could see this (then this marks it, after the state's own mark).
    if (const auto running = applications.load(); (running & 1u) != 0)
    {
        changedInApplication.store (running);
        if (applications.load() == running)
            return;
    }

    markDirtyFromAnyThread();
}

void PresetsManager::parameterChangeBegins() noexcept
{
    changesUnderway.fetch_add (1);
    noteParameterChange();
}

void PresetsManager::parameterChangeEnded() noexcept
{
    changesUnderway.fetch_sub (1);
}

PresetsManager::ScopedStateApplication::ScopedStateApplication (PresetsManager& managerToUse)
    : manager (managerToUse), outermost (manager.stateApplier.load() != juce::Thread::getCurrentThreadId())
{
    if (! outermost)
        return;

    manager.stateApplier.store (juce::Thread::getCurrentThreadId());
    application = manager.applications.load() + 1;
    manager.applications.store (application);
}

PresetsManager::ScopedStateApplication::~ScopedStateApplication()
{
    if (! outermost)
        return;

    manager.applications.store (application + 1);
    manager.stateApplier.store (nullptr);

    // Read after it is over: a change that came too late to be seen here marks the preset itself. One
    // that another thread began before the state was applied, and whose value lands after, was marked
    // before the state cleared the mark: it is still being told, so the mark comes back.
    if (manager.changedInApplication.load() == application || manager.changesUnderway.load() > 0)
        manager.setDirty (true);
}

void PresetsManager::deliverPendingNoticesIfFree()
{
    if (juce::MessageManager::existsAndIsCurrentThread() && ! processor.getStateLock().isHeldByCurrentThread())
        deliverPendingNotices();
}

void PresetsManager::deliverPendingNotices()
{
    // What a listener reads is the state now, so one notice stands for every change since the last.
    if (dirtyNoticePending.exchange (false))
    {
        const bool state = dirty.load();
        listeners.call ([state] (Listener& l) { l.presetDirtyStateChanged (state); });
    }

    if (std::exchange (loadedNoticePending, false))
    {
        const auto file = loadedNotice;
        listeners.call ([&file] (Listener& l) { l.presetLoaded (file); });
    }
}

void PresetsManager::timerCallback()
{
    if (! processor.getStateLock().isHeldByCurrentThread())
        deliverPendingNotices();
}

void PresetsManager::stateActionsEnded() { deliverPendingNotices(); }

void PresetsManager::addListener (Listener* listener)
{
    // What nobody was listening for is not told to the first who comes: a listener reads the state
    // as it starts (a change after this is told to it).
    if (listeners.isEmpty())
    {
        dirtyNoticePending.store (false);
        loadedNoticePending = false;
    }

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

void PresetsManager::applyLoadedState (const juce::File& file, const juce::XmlElement& state)
{
    {
        const ScopedStateApplication loading (*this);
        setCurrentPresetFile (file);
        processor.loadStateFromXml (state, false);
        setDirty (false);
    }

    tellCurrentPresetChanged();
}

void PresetsManager::tellCurrentPresetChanged()
{
    loadedNotice = getCurrentPresetFile();
    loadedNoticePending = true;
    processor.getStateLock().noticeRaised();
}

bool PresetsManager::loadWithoutUndo (const juce::File& file)
{
    auto state = SafeXml::parseFile (file);

    if (state != nullptr)
    {
        const StateLock::ScopedAction action (processor.getStateLock());
        applyLoadedState (file, *state);
    }

    return state != nullptr;
}

bool PresetsManager::loadPresetFile (const juce::File& file, juce::UndoManager* undoManager)
{
    // Read before the action: a slow disk holds nobody else's state action.
    auto state = SafeXml::parseFile (file);
    const bool loaded = state != nullptr && loadState (file, std::move (state), undoManager);

    if (! loaded)
        tellLoadFailure (file);

    return loaded;
}

bool PresetsManager::loadState (const juce::File& file, std::unique_ptr<juce::XmlElement> state, juce::UndoManager* undoManager)
{
    const StateLock::ScopedAction action (processor.getStateLock());

    if (undoManager == nullptr)
    {
        applyLoadedState (file, *state);
        return true;
    }

    // A step of its own, holding the state from just before it, in the history as it stands now: the
    // edits made so far are in it, and an end a host's restore asked for is applied (after the step,
    // it would take the step away).
    processor.updateUndoHistory();
    auto undoable = std::make_unique<LoadPresetFileAction> (processor, *this, file, std::move (state));
    undoManager->beginNewTransaction();
    return undoManager->perform (undoable.release());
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
    // Whole, the write included: the file written, named current and marked not modified all hold
    // the same sound for a host that saves meanwhile, which waits for the write.
    const StateLock::ScopedAction action (processor.getStateLock());

    // Another thread's change while the values are read and written leaves the preset modified.
    std::optional<ScopedStateApplication> saving (std::in_place, *this);
    auto state = processor.getStateAsXml (false);

    // A failed write keeps the old file, the current preset and the modified mark.
    if (state == nullptr || ! writeXmlFileAtomically (file, *state))
        return false;

    // The load is the step an undo takes back, to the preset before it: it makes the file current.
    // It loads what was just written, without reading it back.
    if (loadAfterSaving)
    {
        saving.reset();
        return loadState (file, std::move (state), &processor.getUndoManager());
    }

    setCurrentPresetFile (file);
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
        start = getCurrentPresetFile().getParentDirectory();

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
        }, saveDialogOwner.getComponent());
        return;
    }

    // The system's dialog answers with a whole path: its folder and its last name are what it showed
    // and what was typed.
    fileChooser = std::make_unique<juce::FileChooser> ("save...", start, pattern, true, false, saveDialogOwner.getComponent());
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

    const auto file = getCurrentPresetFile();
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

    const StateLock::ScopedAction action (processor.getStateLock());
    processor.loadStateFromXml (*state, false);
    processor.resetStateSlots();
    // No step of its own: undone, a step from before would mix its values with the pasted sound.
    processor.endUndoHistory();
    setDirty (true);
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
LoadPresetFileAction::LoadPresetFileAction (PresetHost& owner, PresetsManager& presets, const juce::File& file,
                                            std::unique_ptr<juce::XmlElement> stateOfFile)
    : processor (owner), manager (presets), fileToLoad (file), firstState (std::move (stateOfFile)),
      previousPresetFile (presets.getCurrentPresetFile()), previousDirty (presets.isDirty()),
      previousState (owner.getStateAsXml (true))
{
}

bool LoadPresetFileAction::perform()
{
    bool loaded = false;

    if (firstState != nullptr)
    {
        const StateLock::ScopedAction action (processor.getStateLock());
        manager.applyLoadedState (fileToLoad, *firstState);
        firstState.reset();
        loaded = true;
    }
    else
    {
        loaded = manager.loadWithoutUndo (fileToLoad);
    }

    if (! loaded && ! performedBefore)
        return false;

    performedBefore = true;
    return true;
}

bool LoadPresetFileAction::undo()
{
    // The live sound only: the other A/B slot and which one is active stay (a switch ends the history,
    // so no load undone here was made to the other slot).
    const StateLock::ScopedAction action (processor.getStateLock());
    manager.setCurrentPresetFile (previousPresetFile);
    if (previousState != nullptr)
        processor.loadStateFromXml (*previousState, false);

    // A changed parameter marks it modified; so does a sound that was modified before the load,
    // though the parameters now happen to hold it already (a host restored it meanwhile): the file
    // named again is not what they hold.
    if (previousDirty)
        manager.setDirty (true);

    // The preset before is current again, whether or not the mark changed.
    manager.tellCurrentPresetChanged();
    return true;
}
} // namespace zv::pluginCore
