#pragma once

#include "presets/PresetHost.h"
#include "presets/PresetPaths.h"
#include "presets/PresetSaveDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace zv::pluginCore
{
/** Keeper of the current preset, its modified ("dirty") flag and every operation on preset files.

    Message thread, except noteParameterChange() and markDirtyFromAnyThread(), which a parameter's
    change calls on any thread (host automation on the audio thread, under the parameter's lock): they
    only touch atomics, and the listeners hear of it on the message thread. A load,
    paste or save is one whole state action under the host's state lock, as is a host's restore on
    any thread; listeners hear of any of them on the message thread once the action has ended. */
class PresetsManager : private juce::Timer, private StateLock::Client
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void presetLoaded (const juce::File&) {}
        virtual void presetDirtyStateChanged (bool /*dirty*/) {}
    };

    /** Asked before "Save" writes over the current preset; `confirm` writes it and answers whether the
        file was written. */
    using OverwriteConfirmation = std::function<void (const juce::String& presetName, std::function<bool()> confirm)>;

    /** Why "Save as..." saved nothing. */
    enum class SaveFailure
    {
        notWritten, ///< the file could not be written (the name is the preset's)
        nameRefused ///< the name typed would leave the folder shown or make a hidden file (the name as typed)
    };

    /** Told when a preset could not be stored as the default preset (the settings could not be written),
        with the preset's name. */
    using DefaultPresetFailureNotice = std::function<void (const juce::String& presetName)>;

    /** Told when "Save as..." saved nothing, with the name and why. */
    using SaveFailureNotice = std::function<void (const juce::String& name, SaveFailure reason)>;

    /** Told when a preset could not be loaded (missing, unreadable, not XML), with its name. */
    using LoadFailureNotice = std::function<void (const juce::String& presetName)>;

    /** Asks the user where "Save as..." writes: from the start folder, files matching the pattern;
        answers through `chosen` with the folder the dialog shows and the name typed there, as typed
        (an empty name when cancelled). */
    using SaveDialog = std::function<void (const juce::File& start, const juce::String& pattern,
                                           std::function<void (const juce::File& folder, const juce::String& name)> chosen)>;

    PresetsManager (PresetHost& owner, PresetPaths presetPaths);
    ~PresetsManager() override;

    const PresetPaths& getPaths() const noexcept { return paths; }

    /** Any thread. */
    juce::File getCurrentPresetFile() const;
    /** Inside a state action (a restore or an undo sets it); nobody is told. */
    void setCurrentPresetFile (const juce::File& file);

    bool isPresetFile (const juce::File& file) const;
    bool folderContainsPresets (const juce::File& folder) const;
    bool isCurrentPresetAUserPreset() const;
    bool canOverwriteCurrentPreset() const;

    bool isDirty() const noexcept { return dirty.load(); }
    /** Whether a preset or a host's state is being applied now, on any thread. */
    bool isLoadingPreset() const noexcept { return stateApplier.load() != nullptr; }

    /** Stores the flag and tells the listeners when it changed (once the state action it is part of
        has ended, on the message thread). */
    void setDirty (bool shouldBeDirty);

    /** Any thread, lock- and allocation-free: marks the preset modified when it was not. The listeners
        hear of it on the message thread, later (it may run where JUCE holds a parameter's lock). */
    void markDirtyFromAnyThread() noexcept;

    /** Any thread, lock- and allocation-free: a parameter changed. It marks the preset modified, unless
        it is part of a state being applied on this thread; one another thread makes meanwhile marks it
        once that state is in place. */
    void noteParameterChange() noexcept;

    /** Any thread, lock- and allocation-free: a parameter's change is being told to its listeners, before
        the value a save reads changes. It is noted as above, so that no save sees the new value without
        the mark. parameterChangeEnded() follows once every listener has heard it; a state applied
        meanwhile leaves the preset marked modified. */
    void parameterChangeBegins() noexcept;
    void parameterChangeEnded() noexcept;

    /** A preset's or a host's state being applied by this thread, inside its state action: the changes
        it makes mark nothing; a change another thread makes meanwhile (the host's automation) leaves
        the preset marked modified when it ends, whatever the state said. */
    class ScopedStateApplication
    {
    public:
        explicit ScopedStateApplication (PresetsManager& managerToUse);
        ~ScopedStateApplication();

    private:
        PresetsManager& manager;
        const bool outermost;
        juce::uint32 application = 0;
        JUCE_DECLARE_NON_COPYABLE (ScopedStateApplication)
    };

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void setOverwriteConfirmationCallback (OverwriteConfirmation callback) { overwriteConfirmationCallback = std::move (callback); }
    void setSaveFailureCallback (SaveFailureNotice callback) { saveFailureCallback = std::move (callback); }
    void setDefaultPresetFailureCallback (DefaultPresetFailureNotice callback) { defaultPresetFailureCallback = std::move (callback); }

    /** Replaces the load-failure callback. A load that failed while none was set (the default preset,
        loaded before any editor opens) is told to the next one set, once. */
    void setLoadFailureCallback (LoadFailureNotice callback);

    /** Replaces the operating system's save dialog (an empty function brings it back). */
    void setSaveDialog (SaveDialog dialog) { saveDialog = std::move (dialog); }

    /** The component the save dialog opens over (the editor); none: the middle of the screen. */
    void setSaveDialogOwner (juce::Component* owner) { saveDialogOwner = owner; }

    //==============================================================================
    /** Applies a preset file; one undo step when an undo manager is given. A file that cannot be read
        or parsed changes nothing, adds no undo step, is told to the load-failure callback, and gives
        false. */
    bool loadPresetFile (const juce::File& file, juce::UndoManager* undoManager);
    void loadInitPreset();

    /** Writes the current state to the file. Returns false, and changes nothing, when it cannot be written. */
    bool savePresetToFile (const juce::File& file, bool loadAfterSaving);

    /** "Save as...": the save dialog, then the file the typed name gives (presetFileForTypedName) is
        written and loaded with undo; when it exists, only after the overwrite confirmation. A name that
        gives no file, or a file that cannot be written, changes nothing and is reported through the
        save-failure callback. */
    void savePresetAs();

    /** The file "Save as..." writes for a name typed in a folder: each part of the name stays a name
        inside the folder ("~Lead" is no home folder), and ".zvpreset" is appended when the name lacks
        it ("a.b" gives "a.b.zvpreset"). An empty file for a name that would leave the folder ("..", an
        absolute path) or has a part starting with a dot (hidden, so the presets menu would not list it). */
    juce::File presetFileForTypedName (const juce::File& folder, const juce::String& name) const;
    void resaveCurrentPreset();

    void copyPresetToClipboard();
    void pastePresetFromClipboard();

    /** Stores a preset of the three folders as the default; false when the file is no such preset or
        the settings could not be written (then told through the default-preset failure callback). */
    bool setAsDefaultPreset (const juce::File& file);

    /** The preset text: the state without host-only parts, in JUCE's default XML text form. */
    juce::String createPresetText() const;

private:
    friend class LoadPresetFileAction;

    /** Inside a state action: applies a parsed preset and makes its file current. */
    void applyLoadedState (const juce::File& file, const juce::XmlElement& state);
    /** A parsed preset applied as one whole action; one undo step when an undo manager is given. */
    bool loadState (const juce::File& file, std::unique_ptr<juce::XmlElement> state, juce::UndoManager* undoManager);
    /** Inside a state action: the listeners hear, once it has ended, that the current preset is another
        (presetLoaded with it), so that what they show names the preset whose values are shown. */
    void tellCurrentPresetChanged();
    bool loadWithoutUndo (const juce::File& file);
    void saveChosenName (const juce::File& folder, const juce::String& name);
    void tellLoadFailure (const juce::File& file);
    void timerCallback() override;
    void stateActionsEnded() override;
    /** Tells the listeners what is pending, on the message thread and outside any state action;
        elsewhere it stays pending for the action's end or the timer. */
    void deliverPendingNoticesIfFree();
    void deliverPendingNotices();
    bool isInside (const juce::File& file, const juce::File& folder) const;

    std::unique_ptr<juce::FileChooser> fileChooser;       ///< the system's save dialog, where there is one
    std::unique_ptr<PresetSaveDialog> ownSaveDialog;      ///< else ours
    juce::ListenerList<Listener> listeners;
    PresetHost& processor;
    PresetPaths paths;
    juce::File currentPresetFile;          ///< written inside state actions, read anywhere: under fileLock
    mutable juce::SpinLock fileLock;
    std::atomic<bool> dirty { false };
    std::atomic<bool> dirtyNoticePending { false };
    juce::File loadedNotice;               ///< message thread: a load to tell when its action ends
    bool loadedNoticePending = false;
    juce::File lastSaveFolder;
    // The thread applying a state now, and which application that is (odd while one runs; the last
    // one another thread changed a parameter in): read where parameters change, on any thread.
    std::atomic<juce::Thread::ThreadID> stateApplier { nullptr };
    std::atomic<juce::uint32> applications { 0 };
    std::atomic<juce::uint32> changedInApplication { 0 };
    std::atomic<int> changesUnderway { 0 }; // parameter changes still being told to their listeners
    OverwriteConfirmation overwriteConfirmationCallback;
    SaveFailureNotice saveFailureCallback;
    DefaultPresetFailureNotice defaultPresetFailureCallback;
    LoadFailureNotice loadFailureCallback;
    juce::String unheardLoadFailure;
    SaveDialog saveDialog;
    juce::Component::SafePointer<juce::Component> saveDialogOwner;

    JUCE_DECLARE_NON_COPYABLE (PresetsManager)
};

/** The undo record of one preset load: the file before it and the whole state before it. Its first
    perform fails when the file cannot be loaded, so the undo manager keeps no step for it; a redo
    never fails (that would clear the whole history), it just changes nothing. Made, performed and
    undone inside state actions; a redo reads the file again, inside the redo's action. */
class LoadPresetFileAction : public juce::UndoableAction
{
public:
    /** `firstState`: the file as already read for the first perform (a redo reads it again). */
    LoadPresetFileAction (PresetHost& processor, PresetsManager& manager, const juce::File& fileToLoad,
                          std::unique_ptr<juce::XmlElement> firstState = {});

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 10; }

private:
    PresetHost& processor;
    PresetsManager& manager;
    juce::File fileToLoad;
    std::unique_ptr<juce::XmlElement> firstState;
    juce::File previousPresetFile;
    bool previousDirty = false;
    std::unique_ptr<juce::XmlElement> previousState;
    bool performedBefore = false;
};
} // namespace zv::pluginCore
