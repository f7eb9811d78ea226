#pragma once

#include "editor_framework/ComponentMouseAnimator.h"
#include "editor_framework/ConfirmDialogComponent.h"
#include "framework/PluginGlobalSettings.h"
#include "product/GrelmPresetImport.h"
#include "product/PluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace zv::Grelm2
{
/** The worker of the import: a thread behind a modal progress window (a bar, no cancel button) that
    converts every earlier preset without a counterpart into the user presets folder. When the thread
    ends, the window closes and a change message goes out. A stop request is looked at while listing
    and between files; destroying it waits for the file in progress; the thread is never killed. The
    window is centred on the given screen area once, when built, and keeps nothing of what it came
    from (a worker may outlive its editor). */
class GrelmPresetConverter : public juce::ThreadWithProgressWindow,
                             public juce::ChangeBroadcaster
{
public:
    GrelmPresetConverter (PluginAudioProcessor& processor, ImportFolders folders,
                          juce::Rectangle<int> screenAreaToCentreOn = {});
    ~GrelmPresetConverter() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    /** Asks the run to stop and waits for it this long; false when it still runs. */
    bool stopWithin (int milliseconds);

    /** What the last run did (complete once the change message went out). */
    ImportSummary getSummary() const;

    /** Tests hold a run between files with this (any thread); empty by default. */
    std::function<void (int filesDone)> beforeEachFile;

    /** Called once the thread has ended and the window has closed, after the change message was
        sent; it may destroy this worker. */
    std::function<void()> onEnded;

private:
    ImportTarget stamp;
    ImportFolders folders;
    mutable juce::CriticalSection summaryLock;
    ImportSummary summary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrelmPresetConverter)
};

/** The prompt that offers the earlier product's presets: a question with "no" and "yes" and a
    "Don't ask me again" box. Every answer hides the prompt. "no" stores the box as the setting
    "dontImportGrelmPreset" at once; "yes" starts the worker with its progress window, and the box is
    stored as ticked only when the import left nothing behind, so that files it could not read or
    write are offered again. What went wrong (files not imported, a settings file that could not be
    written) is told through onNotice and onAnswerNotStored. Message thread. */
class GrelmPresetConverterComponent : public juce::Component,
                                      public juce::ChangeListener
{
public:
    explicit GrelmPresetConverterComponent (PluginAudioProcessor& processor);
    ~GrelmPresetConverterComponent() override;

    /** False when declined for good; otherwise looks for presets to import and answers whether any. */
    bool shouldShowImportPrompt();

    juce::Array<juce::File> findPresetsToImport() const;

    /** The dialog's answer. */
    void importPromptAnswered (bool yes);

    /** What the worker did, once it ended: stores the box and tells what failed. The worker's change
        message calls it. */
    void importEnded (const ImportSummary& summary);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    pluginCore::ConfirmDialogComponent& getDialog() noexcept { return *dialog; }
    juce::ToggleButton& getDontAskAgainToggle() noexcept { return dontAskAgainToggle; }
    const juce::Array<juce::File>& getFilesToImport() const noexcept { return filesToImport; }
    /** The worker of the last "yes", while the prompt lives; null before. */
    GrelmPresetConverter* getConverter() noexcept { return converter.get(); }
    bool isImportFinished() const noexcept { return importFinished; }

    /** Called after the worker finished and its window closed (the editor may refresh its presets). */
    std::function<void()> onImportFinished;

    /** Tells the user how an import with failed files ended: a title and a message (the editor shows
        it over everything). */
    std::function<void (const juce::String& title, const juce::String& message)> onNotice;

    /** Tells the user that "Don't ask me again" could not be written to the settings file (what was
        not stored, in a sentence). */
    std::function<void (const juce::String& what)> onAnswerNotStored;

    /** Handed to the worker when "yes" builds it (see GrelmPresetConverter::beforeEachFile). */
    std::function<void (int filesDone)> beforeEachFile;

    /** The question the prompt asks. */
    static juce::String getPromptMessage();
    /** The progress window's title. */
    static juce::String getProgressTitle();

    /** The title and the message that tell how an import with failed files ended. */
    static std::pair<juce::String, juce::String> describeOutcome (const ImportSummary& summary);

private:
    /** Hands a worker that is still inside a file to the plug-in's background work, which destroys
        it once it has ended (at the latest when the last instance goes). */
    static void keepUntilEnded (std::unique_ptr<GrelmPresetConverter> running);

    /** Stores the answer, and writes it to the settings file at once when it ends the offer. */
    void storeAnswer (bool dontAskAgain, bool tellFailure);

    pluginCore::PluginGlobalSettings settings;
    PluginAudioProcessor& processor;
    ImportFolders folders;
    juce::Array<juce::File> filesToImport;
    std::unique_ptr<GrelmPresetConverter> converter;
    std::unique_ptr<pluginCore::ConfirmDialogComponent> dialog;
    pluginCore::AnimatedComponent<juce::ToggleButton> dontAskAgainToggle;
    bool importFinished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrelmPresetConverterComponent)
};
} // namespace zv::Grelm2
