#include "editor/GrelmPresetConverterComponent.h"

#include "framework/BackgroundWork.h"

namespace zv::Grelm2
{
namespace
{
    juce::String getProgressTitleFor (const juce::String& plugin)
    {
        return TRANS ("Importing your %plugin% Presets...").replace ("%plugin%", plugin);
    }
} // namespace

GrelmPresetConverter::GrelmPresetConverter (PluginAudioProcessor& processor, ImportFolders foldersToUse,
                                            juce::Rectangle<int> screenAreaToCentreOn)
    : juce::ThreadWithProgressWindow (getProgressTitleFor ("Grelm"), true, false, 1000, {}, nullptr),
      stamp (ImportTarget::of (processor)),
      folders (std::move (foldersToUse))
{
    // Centred here, once, by position: a window given a component to centre around keeps it, and
    // lays itself out around it again whenever its look-and-feel changes, the editor long gone.
    auto* window = getAlertWindow();
    if (window == nullptr || screenAreaToCentreOn.isEmpty())
        return;

    auto bounds = window->getBounds().withCentre (screenAreaToCentreOn.getCentre());
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenAreaToCentreOn))
        bounds = bounds.constrainedWithin (display->userArea);
    window->setBounds (bounds);
}

GrelmPresetConverter::~GrelmPresetConverter()
{
    // The run looks at the request while listing and between files, so it ends within one file.
    // Never stopped by force (JUCE's stopThread kills a thread that outlasts its time-out): a killed
    // write could leave half a preset behind.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

bool GrelmPresetConverter::stopWithin (int milliseconds)
{
    signalThreadShouldExit();
    return waitForThreadToExit (milliseconds);
}

void GrelmPresetConverter::run()
{
    const auto result = importPresets (
        folders, stamp, [this] (double done) { setProgress (done); }, [this] { return threadShouldExit(); },
        [this] (int index)
        {
            if (beforeEachFile)
                beforeEachFile (index);
        });

    const juce::ScopedLock lock (summaryLock);
    summary = result;
}

void GrelmPresetConverter::threadComplete (bool)
{
    sendChangeMessage();

    // Taken out first: it may destroy this object, and the function with it.
    if (const auto ended = std::exchange (onEnded, nullptr))
        ended();
}

ImportSummary GrelmPresetConverter::getSummary() const
{
    const juce::ScopedLock lock (summaryLock);
    return summary;
}

//==============================================================================
juce::String GrelmPresetConverterComponent::getPromptMessage()
{
    return TRANS ("Do you want to import your %plugin% presets").replace ("%plugin%", "Grelm 1") + " ?";
}

juce::String GrelmPresetConverterComponent::getProgressTitle()
{
    return getProgressTitleFor ("Grelm");
}

GrelmPresetConverterComponent::GrelmPresetConverterComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse),
      folders (ImportFolders::of (processorToUse)),
      dialog (std::make_unique<pluginCore::ConfirmDialogComponent> (getPromptMessage(), TRANS ("no"), TRANS ("yes")))
{
    dialog->onResult = [this] (bool yes) { importPromptAnswered (yes); };
    addAndMakeVisible (*dialog);

    dontAskAgainToggle.setButtonText (TRANS ("Don't ask me again") + ".");
    dontAskAgainToggle.getProperties().set ("flatToggle", true);
    dontAskAgainToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::black);
    dontAskAgainToggle.setColour (juce::Slider::trackColourId, juce::Colours::white);
    dontAskAgainToggle.setColour (juce::Slider::thumbColourId, juce::Colours::black);

    using Stage = pluginCore::ComponentMouseAnimator::Stage;
    auto& animator = dontAskAgainToggle.getAnimator();
    for (auto stage : { Stage::enter, Stage::exit, Stage::down, Stage::up, Stage::shown })
    {
        animator.setDuration (stage, 120);
        animator.setElapsed (stage, 120);
    }
    addAndMakeVisible (dontAskAgainToggle);

    setVisible (false);
}

GrelmPresetConverterComponent::~GrelmPresetConverterComponent()
{
    if (converter == nullptr)
        return;

    converter->removeChangeListener (this);

    // Closing waits at most a second. A worker still inside one file after that (a disk that does
    // not answer) finishes it on its own; its object goes once it has.
    if (! converter->stopWithin (1000))
    {
        keepUntilEnded (std::move (converter));
        return;
    }

    // A run that ended before its change message arrived still decides the answer (a stopped one
    // leaves files to import, so the offer stays); nobody is left to be told.
    if (! importFinished)
        storeAnswer (dontAskAgainToggle.getToggleState() && converter->getSummary().isComplete(), false);
}

void GrelmPresetConverterComponent::keepUntilEnded (std::unique_ptr<GrelmPresetConverter> running)
{
    struct Kept final : pluginCore::BackgroundWork::Job
    {
        explicit Kept (std::unique_ptr<GrelmPresetConverter> c) : converter (std::move (c)) {}

        void stop() override { converter->signalThreadShouldExit(); }
        bool hasEnded() const override { return ! converter->isThreadRunning(); }

        std::unique_ptr<GrelmPresetConverter> converter;
    };

    auto kept = std::make_unique<Kept> (std::move (running));
    auto& job = *kept;

    // Its window closes when the thread has ended; then it goes (unless the last instance went first
    // and took it down with the rest of the background work).
    job.converter->onEnded = [&job] { pluginCore::BackgroundWork::release (job); };

    // The same bound as the close's wait: a disk that does not answer is not waited for longer.
    pluginCore::BackgroundWork::keep (std::move (kept), 1000);
}

juce::Array<juce::File> GrelmPresetConverterComponent::findPresetsToImport() const
{
    return Grelm2::findPresetsToImport (folders);
}

bool GrelmPresetConverterComponent::shouldShowImportPrompt()
{
    if (isImportPromptDeclined (settings))
        return false;

    filesToImport = findPresetsToImport();
    return ! filesToImport.isEmpty();
}

void GrelmPresetConverterComponent::importPromptAnswered (bool yes)
{
    setVisible (false);

    if (! yes)
    {
        storeAnswer (dontAskAgainToggle.getToggleState(), true);
        return;
    }

    // The box is stored when the import has ended: only an import that left nothing behind may end
    // the offer.
    if (converter == nullptr)
    {
        // Built only now: its progress window is a window of its own on the desktop.
        converter = std::make_unique<GrelmPresetConverter> (processor, folders, getTopLevelComponent()->getScreenBounds());
        converter->beforeEachFile = beforeEachFile;
        converter->addChangeListener (this);
        converter->launchThread();
    }
}

void GrelmPresetConverterComponent::storeAnswer (bool dontAskAgain, bool tellFailure)
{
    setImportPromptDeclined (settings, dontAskAgain);

    // An answer that ends the offer is written now, not when the host closes: a settings file that
    // cannot be written would otherwise lose it unseen, and the offer would come back.
    if (! dontAskAgain || settings->writeToFile())
        return;

    if (tellFailure && onAnswerNotStored)
        onAnswerNotStored (TRANS ("\"%option%\" could not be stored: the settings file could not be written.")
                               .replace ("%option%", TRANS ("Don't ask me again")));
}

void GrelmPresetConverterComponent::importEnded (const ImportSummary& summary)
{
    importFinished = true;
    storeAnswer (dontAskAgainToggle.getToggleState() && summary.isComplete(), true);

    if (summary.failed() > 0 && onNotice)
    {
        const auto [title, message] = describeOutcome (summary);
        onNotice (title, message);
    }

    if (onImportFinished)
        onImportFinished();
}

std::pair<juce::String, juce::String> GrelmPresetConverterComponent::describeOutcome (const ImportSummary& summary)
{
    const auto line = [] (const char* text, int count) { return TRANS (text).replace ("%count%", juce::String (count)); };

    juce::StringArray counts { line ("Presets imported: %count%", summary.imported) };

    if (summary.writeFailures > 0)
        counts.add (line ("Could not be written: %count%", summary.writeFailures));

    if (summary.notRead() > 0)
        counts.add (line ("Could not be read: %count%", summary.notRead()));

    // One note, so that the box keeps a readable size in a small editor: why writes fail, else what
    // becomes of the files left (a file whose name cannot be read is not offered until renamed).
    const auto note = summary.writeFailures > 0     ? TRANS ("The folder may be read-only or the disk full.")
                    : summary.unreadableNames > 0 ? TRANS ("Some file names could not be read: once renamed, those presets are offered again.")
                                                  : TRANS ("The presets not imported are offered again next time.");

    return { summary.imported > 0 ? TRANS ("Import incomplete") : TRANS ("Presets not imported"),
             counts.joinIntoString ("\n") + "\n\n" + note };
}

void GrelmPresetConverterComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (converter != nullptr && ! importFinished)
        importEnded (converter->getSummary());
}

void GrelmPresetConverterComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto b = h - juce::jmin (h, 5);
    const auto r = static_cast<int> (0.16 * b);
    const auto tr = juce::jmin (b, r);
    const auto top = juce::jmin (b - tr, r);
    dialog->setBounds (0, top, w, b - tr - top);

    const auto half = w - juce::jmin (w, static_cast<int> (0.5 * w));
    const auto x = juce::jmin (half, 5);
    dontAskAgainToggle.setBounds (x, b - tr, half - x, tr);
}

void GrelmPresetConverterComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (pluginCore::ConfirmDialogComponent::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.05f * static_cast<float> (getHeight()));
}
} // namespace zv::Grelm2
