// The footer's tooltips switch, the about panel, the prompt that offers the earlier product's presets
// and the Init preset, in the product editor without a display.

#include "EditorFixture.h"
#include "product/GrelmPresetImport.h"
#include "product/InitPreset.h"
#include "support/ChildProcessMode.h"
#include "support/RecordingLauncher.h"
#include "support/TempFolders.h"
#include "support/Unprivileged.h"
#include "utilities/SafeXml.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
namespace
{
using Fixture = test::ProductEditorFixture;

// Flattens a menu into one line for comparison: section headers in brackets, other items as "<id>
// <text>" with " *" when ticked, joined by " | ".
juce::String menuText (const juce::PopupMenu& menu)
{
    juce::StringArray rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.add (item.isSectionHeader ? "[" + item.text + "]"
                                       : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
    }
    return rows.joinIntoString (" | ");
}

//==============================================================================
TEST_F (Fixture, TheFooterMenuSwitchesTheTooltipStripForEveryEditorOfTheUser)
{
    auto editor = openEditor();
    auto& footer = editor->getFooter();
    // Items 1 and 2 are the IDs footerMenuResult takes; On is ticked because the strip starts
    // shown.
    EXPECT_EQ (menuText (footer.createFooterMenu()), "[ Tooltips ] | 1 On * | 2 Off");

    // The test passes the ID the menu would return, so no popup has to open.
    footer.footerMenuResult (2);
    EXPECT_FALSE (footer.tooltipDisplay.isVisible());
    // The choice is stored in the processor's global settings rather than in this editor, which is
    // how other editors and later processors see it.
    EXPECT_FALSE (getShowTooltipsSetting (*processor));
    EXPECT_EQ (menuText (footer.createFooterMenu()), "[ Tooltips ] | 1 On | 2 Off *");

    // Another editor of the process follows at its next look; a new one starts with the strip hidden.
    auto other = openEditor();
    // A new editor reads the current setting when it is created, so it starts hidden.
    EXPECT_FALSE (other->getFooter().tooltipDisplay.isVisible());

    // Dismissing the menu changes nothing.
    footer.footerMenuResult (0);
    EXPECT_FALSE (footer.tooltipDisplay.isVisible());
    EXPECT_FALSE (getShowTooltipsSetting (*processor));

    footer.footerMenuResult (1);
    EXPECT_TRUE (footer.tooltipDisplay.isVisible());
    // The other editor keeps its old state until refreshTooltipVisibility reads the setting again.
    EXPECT_FALSE (other->getFooter().tooltipDisplay.isVisible());
    other->refreshTooltipVisibility();
    EXPECT_TRUE (other->getFooter().tooltipDisplay.isVisible());

    // The setting is the user's, in the settings file, for every later processor too.
    footer.footerMenuResult (2);
    // The editors are released before the processor that made them; the new processor must then
    // read Off back from the settings file.
    editor.reset();
    other.reset();
    processor.reset();
    processor = createPluginProcessor();
    EXPECT_FALSE (getShowTooltipsSetting (*processor));
}

TEST_F (Fixture, TheFooterStripTakesTheFootersBackground)
{
    auto editor = openEditor();
    auto& footer = editor->getFooter();
    footer.setColour (PluginFooterComponent::backgroundColourId, juce::Colour (0xff203040));
    // No colour is set on the strip itself: its background ID resolves to the colour set on the
    // footer.
    EXPECT_EQ (footer.tooltipDisplay.findColour (pluginCore::TooltipDisplayComponent::backgroundColourId), juce::Colour (0xff203040));
}

//==============================================================================
TEST_F (Fixture, TheAboutPanelNamesTheProductItsVersionTheYearsAndTheMakersSite)
{
    auto editor = openEditor();
    auto& about = editor->getAboutComponent();
    // The panel is built with the editor but stays hidden until showAbout.
    EXPECT_FALSE (about.isVisible());

    EXPECT_EQ (about.nameLabel.getText(), "GRELM2");
    EXPECT_EQ (about.versionLabel.getText(), processor->getVersionInfoText());
    EXPECT_TRUE (about.versionLabel.getText().startsWith ("v1.0.1 - ")) << about.versionLabel.getText();
    // The year range ends at the current year, so the expected text is built at run time.
    EXPECT_TRUE (about.yearsLabel.getText().endsWith (juce::String (juce::Time::getCurrentTime().getYear()) + " Zelvar"))
        << about.yearsLabel.getText();
    EXPECT_EQ (about.linkLabel.getText(), "zelvar.example");
    EXPECT_EQ (about.bottomRightLabel.getText(), "");

    editor->showAbout();
    EXPECT_TRUE (about.isVisible());
    // Once shown, the panel covers the whole editor and stays on top of its siblings.
    EXPECT_EQ (about.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (about.isAlwaysOnTop());

    // The link is only as wide as its text, centred; it lies inside the panel.
    const auto& link = about.linkLabel;
    // On the default 1050-wide editor, the link must be narrower than 525 pixels and centred
    // within 2 pixels.
    EXPECT_LT (link.getWidth(), about.getWidth() / 2);
    EXPECT_NEAR (link.getBounds().getCentreX(), about.getWidth() / 2, 2);
    EXPECT_GT (about.nameLabel.getHeight(), link.getHeight());
    EXPECT_LE (about.nameLabel.getBottom(), about.getHeight());
}

TEST_F (Fixture, AClickOnTheLinkOpensTheHomePageAndAnyClickClosesThePanel)
{
    test::RecordingLauncher launcher;
    auto editor = openEditor();
    auto& about = editor->getAboutComponent();

    editor->showAbout();
    // A click at (5, 5) on the panel, away from the link, closes it and opens nothing.
    about.mouseDown (test::mouseEvent (about, { 5.0f, 5.0f }, test::leftButton));
    EXPECT_FALSE (about.isVisible());
    EXPECT_TRUE (launcher.opened.isEmpty());

    editor->showAbout();
    // The link takes clicks and reports them to the panel, which hears them as the link's.
    bool linkTakesClicks = false, childrenTakeClicks = true;
    // getInterceptsMouseClicks writes into both flags; linkTakesClicks starts false, so if the
    // call left it unchanged the check would fail.
    about.linkLabel.getInterceptsMouseClicks (linkTakesClicks, childrenTakeClicks);
    EXPECT_TRUE (linkTakesClicks);
    // The event's component is the link, at the link's own coordinates, so the panel has to tell
    // this click apart from a click on itself.
    about.mouseDown (test::mouseEvent (about.linkLabel, { 2.0f, 2.0f }, test::leftButton));
    EXPECT_FALSE (about.isVisible());
    // Exactly one address is opened: the label's text with the scheme added.
    EXPECT_EQ (launcher.opened.joinIntoString ("|"), "https://zelvar.example");
}

TEST_F (Fixture, TheAboutPanelTakesTheThemesColours)
{
    auto editor = openEditor();
    auto& about = editor->getAboutComponent();
    EXPECT_EQ (about.nameLabel.findColour (juce::Label::textColourId), processor->getThemesManager().getDefaultColours().mainColour);
    EXPECT_EQ (about.backgroundColour, editor->getProductLookAndFeel().background);
    // The version text is derived from the panel background rather than taken from the theme:
    // background.contrasting (0.75).
    EXPECT_EQ (about.versionLabel.findColour (juce::Label::textColourId), about.backgroundColour.contrasting (0.75f));
}

//==============================================================================
struct ImportPrompt : public Fixture
{
    // Writes a minimal preset of the earlier product under its presets folder, creating the
    // subfolders in the relative path first, as in "Bass/Fat.zvpreset".
    juce::File oldPreset (const juce::String& relative)
    {
        const auto f = getGrelmPresetsFolder().getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<Grelm version=\"1.0\"><PARAMS drive=\"40\" bypassFilter=\"1\"/></Grelm>");
        return f;
    }

    juce::File userPresets() { return processor->getPresetsManager().getPaths().userPresetsFolder; }

    // declined reads the in-memory settings, while declinedOnDisk reads the file, so the tests can
    // tell a stored answer from one that was only remembered.
    bool declined() { return isImportPromptDeclined (processor->getGlobalSettings()); }

    juce::File settingsFile() { return processor->getGlobalSettings()->getSettingsFile(); }

    /** What the settings file on disk says now, while this process still holds the settings. */
    bool declinedOnDisk() { return settingsFile().loadFileAsString().contains ("dontImportGrelmPreset=\"1\""); }
};

TEST_F (ImportPrompt, NothingToImportShowsNoPrompt)
{
    // With no earlier presets, the prompt is neither shown nor recorded as shown.
    auto editor = openEditor();
    EXPECT_FALSE (editor->wasImportPromptShown());
    EXPECT_FALSE (editor->getImportPrompt().isVisible());
}

TEST_F (ImportPrompt, EarlierPresetsWithoutCounterpartShowThePromptInTheMiddleOfTheEditor)
{
    oldPreset ("Bass/Fat.zvpreset");
    oldPreset ("Lead.zvpreset");
    // Lead already has a file of its name among the user presets, whatever its content, so only
    // Fat is left to offer.
    userPresets().getChildFile ("Lead.zvpreset").replaceWithText ("already here");

    auto editor = openEditor (3114, 1226);
    auto& prompt = editor->getImportPrompt();
    EXPECT_TRUE (editor->wasImportPromptShown());
    EXPECT_TRUE (prompt.isVisible());
    ASSERT_EQ (prompt.getFilesToImport().size(), 1);
    EXPECT_EQ (prompt.getFilesToImport()[0].getFileName(), "Fat.zvpreset");
    // Worked numbers at 3114 x 1226: the prompt is half the width, 1557 pixels, placed at x 778 so
    // that it is centred, and 490 pixels tall.
    EXPECT_EQ (prompt.getBounds(), juce::Rectangle<int> (778, 367, 1557, 490));

    EXPECT_EQ (prompt.getDialog().getMessageLabel().getText(), "Do you want to import your Grelm 1 presets ?");
    EXPECT_EQ (prompt.getDialog().getButton1().getButtonText(), "no");
    EXPECT_EQ (prompt.getDialog().getButton2().getButtonText(), "yes");
    EXPECT_EQ (prompt.getDontAskAgainToggle().getButtonText(), "Don't ask me again.");
    EXPECT_EQ (GrelmPresetConverterComponent::getProgressTitle(), "Importing your Grelm Presets...");

    // 5 pixels free at the bottom, the box in the left half of the bottom strip of 16 %.
    EXPECT_EQ (prompt.getDialog().getBounds(), juce::Rectangle<int> (0, 77, 1557, 331));
    // The dialog fills y 77 to 408 and the toggle fills 408 to 485, leaving 5 of the prompt's 490
    // pixels; the toggle is inset 5 pixels and is about half of 1557 wide.
    EXPECT_EQ (prompt.getDontAskAgainToggle().getBounds(), juce::Rectangle<int> (5, 408, 774, 77));
}

// The prompt's toggle is flat: a ring in the toggle's track colour, with a dot in its thumb colour when
// ticked, and nothing else in its square: no shadow, no disc reaching further out.
TEST_F (ImportPrompt, TheToggleIsARingWithADotAndNoShadow)
{
    oldPreset ("Lead.zvpreset");
    auto editor = openEditor (3114, 1226);
    auto& prompt = editor->getImportPrompt();
    ASSERT_TRUE (prompt.isVisible());
    auto& toggle = prompt.getDontAskAgainToggle();
    const auto h = toggle.getHeight();
    // At least 40 pixels, so that the sampled radii below fall on separate pixels.
    ASSERT_GE (h, 40);

    const auto ring = toggle.findColour (juce::Slider::trackColourId);
    const auto dot = toggle.findColour (juce::Slider::thumbColourId);
    const auto centre = juce::Point<float> (0.5f, 0.5f) * static_cast<float> (h);
    const auto ringRadius = 0.25f * static_cast<float> (h);  // inset by two eighths
    const auto dotRadius = 0.125f * static_cast<float> (h);  // inset by three eighths

    // What lies under the toggle's square when it is not there.
    const auto square = toggle.getBounds().withWidth (h);
    toggle.setVisible (false);
    // This is the reference image: the prompt drawn without the toggle, cut to the toggle's left
    // square of h by h pixels.
    const auto without = test::snapshot (prompt).getClippedImage (square);
    toggle.setVisible (true);

    for (const bool ticked : { false, true })
    {
        SCOPED_TRACE (ticked ? "ticked" : "not ticked");
        toggle.setToggleState (ticked, juce::dontSendNotification);
        const auto image = test::snapshot (prompt).getClippedImage (square);
        const auto at = [&] (float radius) { return image.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y + radius)); };

        // The sample is straight below the centre at (h/8 + h/4) / 2 = 3h/16, between the dot's
        // edge and the ring's; for h = 77 that is about 14 pixels down.
        EXPECT_EQ (at (0.5f * (dotRadius + ringRadius)), ring);
        EXPECT_EQ (at (0.0f), ticked ? dot : ring);

        int outside = 0, unlike = 0;
        // Each pixel whose centre lies beyond the ring radius plus a 1.5-pixel margin for
        // anti-aliasing is compared with the same pixel of the reference image.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < h; ++x)
                if (juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f).getDistanceFrom (centre) > ringRadius + 1.5f)
                {
                    ++outside;
                    unlike += test::countPixelsUnlike (image, without.getPixelAt (x, y), 2, { x, y, 1, 1 });
                }
        // Outside a circle of radius h/4 lies 1 - π/16, about 80 %, of the square; requiring more
        // than half keeps the comparison from shrinking to almost nothing.
        EXPECT_GT (outside, h * h / 2);
        EXPECT_EQ (unlike, 0) << "drawn outside the ring";
    }
}

struct AnswerCase
{
    std::string name;
    // This is the toggle state set before "no" is clicked, and promptReturns says whether the next
    // editor asks again.
    bool dontAskAgain;
    bool promptReturns;
};

class ImportPromptNo : public ImportPrompt, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P (ImportPromptNo, NoStoresTheBoxHidesThePromptAndImportsNothing)
{
    const auto& c = GetParam();
    oldPreset ("Lead.zvpreset");

    {
        auto editor = openEditor();
        auto& prompt = editor->getImportPrompt();
        ASSERT_TRUE (prompt.isVisible());
        // sendNotificationSync delivers the toggle's state to the prompt before the click below.
        prompt.getDontAskAgainToggle().setToggleState (c.dontAskAgain, juce::sendNotificationSync);
        // Button1 is the "no" button, as the button texts checked earlier show.
        prompt.getDialog().getButton1().triggerClick();
        // The prompt hides through messages, so the loop runs until it does.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! prompt.isVisible(); }));
        EXPECT_FALSE (prompt.isVisible());
        EXPECT_EQ (declined(), c.dontAskAgain);
        EXPECT_EQ (prompt.getConverter(), nullptr);

        // Written when answered, not when the host closes: a host that dies keeps it.
        EXPECT_EQ (declinedOnDisk(), c.dontAskAgain);
        EXPECT_FALSE (editor->getOverwriteOverlay().isVisible());
    }

    // After "no", nothing has reached the user presets.
    EXPECT_FALSE (userPresets().getChildFile ("Lead.zvpreset").exists());
    auto next = openEditor();
    EXPECT_EQ (next->getImportPrompt().isVisible(), c.promptReturns);
}

INSTANTIATE_TEST_SUITE_P (Answers, ImportPromptNo,
                          ::testing::Values (AnswerCase { "boxTickedNeverAgain", true, false },
                                             AnswerCase { "boxClearAskedAgain", false, true }),
                          test::CaseName());

// "Don't ask me again" that the settings file cannot keep is told at once, in the box a failed save
// uses, instead of seeming to work until the next run has forgotten it.
TEST_F (ImportPrompt, DontAskAgainThatCannotBeWrittenIsTold)
{
    oldPreset ("Lead.zvpreset");
    auto editor = openEditor();
    auto& prompt = editor->getImportPrompt();
    ASSERT_TRUE (prompt.isVisible());

    // A folder with the settings file's name takes its place, so writing the file fails.
    settingsFile().deleteFile();
    ASSERT_TRUE (settingsFile().createDirectory()); // a folder where the file should be

    prompt.getDontAskAgainToggle().setToggleState (true, juce::sendNotificationSync);
    prompt.getDialog().getButton1().triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! prompt.isVisible(); }));

    auto& overlay = editor->getOverwriteOverlay();
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTitleLabel().getText(), "Setting not saved");
    EXPECT_EQ (overlay.getMessageLabel().getText(),
               "\"Don't ask me again\" could not be stored: the settings file could not be written.\n\n"
               "The folder may be read-only or the disk full.");
    // The overwrite overlay serves as a notice here: Save is hidden and Cancel reads "Close".
    EXPECT_FALSE (overlay.getSaveButton().isVisible());
    EXPECT_EQ (overlay.getCancelButton().getButtonText(), "Close");
    // The answer is still kept in memory for the rest of this run, even though the disk did not
    // take it.
    EXPECT_TRUE (declined()); // for the rest of this run
}

// The same with a data folder the user may not write to, as that user (root writes everywhere).
namespace
{
// This runs in a child process, so the privilege drop does not touch the test runner. The
// arguments are the user-data and common-data folders. Exit 1 means wrong arguments or a failed
// drop, 2 means no prompt; otherwise the child sends the overlay's title, or "nothing".
const test::ChildMode answerNoAsUnprivileged ("answer-no-as-unprivileged", [] (const juce::StringArray& args) -> int
{
    if (args.size() != 2 || ! test::dropToUnprivilegedUser())
        return 1;

    // Points the child's processor at the parent's temporary folders, with language "en".
    platform::ScopedPlatformOverride folders { juce::File (args[0]), juce::File (args[1]), "en" };
    juce::String shown;
    {
        auto processor = createPluginProcessor();
        std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
        auto* editor = dynamic_cast<PluginAudioProcessorEditor*> (created.get());
        if (editor == nullptr || ! editor->getImportPrompt().isVisible())
            return 2;

        auto& prompt = editor->getImportPrompt();
        prompt.getDontAskAgainToggle().setToggleState (true, juce::sendNotificationSync);
        prompt.getDialog().getButton1().triggerClick();
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! prompt.isVisible(); }));

        const auto& overlay = editor->getOverwriteOverlay();
        shown = overlay.isVisible() ? overlay.getTitleLabel().getText() : juce::String ("nothing");
    }
    // Editor and processor were destroyed when the block ended, so whatever they write on teardown
    // has been tried before the result is sent.
    test::tellParent (shown);
    return 0;
});
} // namespace

TEST_F (ImportPrompt, DontAskAgainWithAReadOnlyDataFolderIsToldToAnUnprivilegedUser)
{
    test::ScopedTempFolder temp;
    const auto userData = temp / "user";
    const auto commonData = temp / "common";
    // The earlier preset is placed where the child's processor looks for it, so the prompt appears
    // in the child.
    temp.makeFile ("user/Zelvar/Grelm/presets/Lead.zvpreset", "<Grelm version=\"1.0\"><PARAMS drive=\"40\" bypassFilter=\"1\"/></Grelm>");
    ASSERT_TRUE (commonData.createDirectory());

    auto child = test::startChild ("answer-no-as-unprivileged", { userData.getFullPathName(), commonData.getFullPathName() });
    ASSERT_NE (child, nullptr);
    const auto output = child->readAllProcessOutput();
    // readAllProcessOutput reads until the child's output closes, before the exit code is checked;
    // the output is attached to any failure.
    ASSERT_EQ (test::waitForChild (child.get(), 60000), 0) << output;
    EXPECT_EQ (test::resultFromChild (output), "Setting not saved") << output;
    // The settings file never came into existence under the user-data folder.
    EXPECT_FALSE (userData.getChildFile ("Zelvar/Grelm2/Grelm2.settings").exists());
}

// How the worker's run decides the answer: "Don't ask me again" ends the offer only when nothing is
// left to import; files it could not write or read are told, and offered again.
struct OutcomeCase
{
    std::string name;
    ImportSummary summary;
    bool ticked;
    bool declinedAfter;
    // When title is null, no notice may appear, and message goes unused.
    const char* title; // the notice shown, null for none
    const char* message;
};

class ImportOutcome : public ImportPrompt, public ::testing::WithParamInterface<OutcomeCase>
{
};

// Builds a summary with the given counts; stopped marks a run that ended before finishing.
ImportSummary summaryOf (int imported, int notPresets, int unreadable, int writeFailures, bool stopped = false)
{
    ImportSummary s;
    s.imported = imported;
    s.notPresets = notPresets;
    s.unreadable = unreadable;
    s.writeFailures = writeFailures;
    s.stopped = stopped;
    return s;
}

ImportSummary withUnreadableNames (ImportSummary s, int count)
{
    // unreadableNames is kept apart from unreadable, but both add up into the one "Could not be
    // read" count.
    s.unreadableNames = count;
    return s;
}

TEST_P (ImportOutcome, StoresTheBoxOnlyWhenNothingIsLeftAndTellsWhatFailed)
{
    const auto& c = GetParam();
    oldPreset ("Lead.zvpreset");

    {
        auto editor = openEditor();
        auto& prompt = editor->getImportPrompt();
        ASSERT_TRUE (prompt.isVisible());
        prompt.getDontAskAgainToggle().setToggleState (c.ticked, juce::sendNotificationSync);
        // The prompt is hidden by hand, then importEnded is called directly with the case's
        // summary, as the worker's run would end.
        prompt.setVisible (false); // as "yes" leaves it while the worker runs

        prompt.importEnded (c.summary);
        EXPECT_TRUE (prompt.isImportFinished());
        EXPECT_EQ (declined(), c.declinedAfter);
        // The answer is checked in memory and on disk alike, since the outcome is written when the
        // run ends.
        EXPECT_EQ (declinedOnDisk(), c.declinedAfter);

        auto& overlay = editor->getOverwriteOverlay();
        EXPECT_EQ (overlay.isVisible(), c.title != nullptr);
        if (c.title != nullptr)
        {
            EXPECT_EQ (overlay.getTitleLabel().getText(), c.title);
            EXPECT_EQ (overlay.getMessageLabel().getText(), c.message);
        }
    }

    // The earlier preset is still without counterpart here: the next editor offers it unless declined.
    auto next = openEditor();
    // No preset was actually imported, so Lead is still without counterpart and is offered again
    // unless the answer was stored.
    EXPECT_EQ (next->getImportPrompt().isVisible(), ! c.declinedAfter);
}

// Traced rules: the answer is stored only when the box is ticked and there were no write failures,
// unreadable files or names, and no stop; non-presets do not count (1, 2, 0, 0 still declines).
// The title is "Presets not imported" when nothing was imported, otherwise "Import incomplete".
// The read-only hint takes priority over the rename hint.
INSTANTIATE_TEST_SUITE_P (
    Runs, ImportOutcome,
    ::testing::Values (
        OutcomeCase { "allImportedBoxTicked", summaryOf (3, 0, 0, 0), true, true, nullptr, nullptr },
        OutcomeCase { "allImportedBoxClear", summaryOf (3, 0, 0, 0), false, false, nullptr, nullptr },
        OutcomeCase { "notPresetsAreHandled", summaryOf (1, 2, 0, 0), true, true, nullptr, nullptr },
        OutcomeCase { "someNotWritten", summaryOf (2, 0, 0, 3), true, false, "Import incomplete",
                      "Presets imported: 2\nCould not be written: 3\n\n"
                      "The folder may be read-only or the disk full." },
        OutcomeCase { "noneWritten", summaryOf (0, 0, 0, 6), true, false, "Presets not imported",
                      "Presets imported: 0\nCould not be written: 6\n\n"
                      "The folder may be read-only or the disk full." },
        OutcomeCase { "someNotRead", summaryOf (4, 1, 2, 0), true, false, "Import incomplete",
                      "Presets imported: 4\nCould not be read: 2\n\nThe presets not imported are offered again next time." },
        OutcomeCase { "notWrittenAndNotRead", summaryOf (0, 0, 1, 1), false, false, "Presets not imported",
                      "Presets imported: 0\nCould not be written: 1\nCould not be read: 1\n\n"
                      "The folder may be read-only or the disk full." },
        OutcomeCase { "namesNotRead", withUnreadableNames (summaryOf (4, 0, 0, 0), 2), true, false, "Import incomplete",
                      "Presets imported: 4\nCould not be read: 2\n\n"
                      "Some file names could not be read: once renamed, those presets are offered again." },
        OutcomeCase { "namesAndFilesNotRead", withUnreadableNames (summaryOf (0, 0, 1, 0), 1), true, false, "Presets not imported",
                      "Presets imported: 0\nCould not be read: 2\n\n"
                      "Some file names could not be read: once renamed, those presets are offered again." },
        OutcomeCase { "stoppedByClosing", summaryOf (1, 0, 0, 0, true), true, false, nullptr, nullptr }),
    test::CaseName());

//==============================================================================
TEST_F (Fixture, TheInitPresetHoldsEveryParameterAtItsDefault)
{
    auto& tree = processor->getParameterTree();
    auto* drive = tree.getParameter ("drive");
    ASSERT_NE (drive, nullptr);
    // Drive is moved away first, so a preset that held current values instead of defaults would
    // fail.
    drive->setValueNotifyingHost (0.9f);

    const auto text = createInitPresetText (*processor);
    const auto xml = pluginCore::SafeXml::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Grelm2");

    const auto* params = xml->getChildByName ("PARAMS");
    ASSERT_NE (params, nullptr);
    int count = 0;
    for (const auto* param : params->getChildIterator())
    {
        auto* p = tree.getParameter (param->getStringAttribute ("id"));
        ASSERT_NE (p, nullptr) << param->getStringAttribute ("id");
        EXPECT_NEAR (param->getDoubleAttribute ("value"), p->convertFrom0to1 (p->getDefaultValue()), 1e-6)
            << param->getStringAttribute ("id");
        ++count;
    }
    // There is one PARAMS child for each parameter, neither missing nor extra.
    EXPECT_EQ (count, processor->getParameters().size());

    // Loaded into a processor whose values were moved, it brings every default back.
    auto other = createPluginProcessor();
    for (auto* p : other->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
    const auto file = platform.root().getChildFile ("Init.zvpreset");
    ASSERT_TRUE (file.replaceWithText (text));
    other->getPresetsManager().loadPresetFile (file, nullptr);
    for (auto* p : other->getParameters())
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6) << p->getName (64);
}
// What the installation writes: the tool's file, put where the presets expect "Init", loads every default.
TEST_F (Fixture, TheInstalledInitPresetLoadsEveryDefault)
{
    const auto initFile = processor->getPresetsManager().getPaths().initPresetFile;
    ASSERT_NE (initFile, juce::File());

    juce::ChildProcess tool;
    // Runs the tool whose path the build defines, with the target file as its argument; it must
    // finish within 30 s and exit with 0.
    ASSERT_TRUE (tool.start (juce::StringArray { GRELM2_INIT_PRESET_TOOL, initFile.getFullPathName() }, 0));
    ASSERT_TRUE (tool.waitForProcessToFinish (30000));
    ASSERT_EQ (tool.getExitCode(), 0u);
    ASSERT_TRUE (initFile.existsAsFile());

    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.7f : 0.3f);
    processor->getPresetsManager().loadInitPreset();
    for (auto* p : processor->getParameters())
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6) << p->getName (64);
    // loadInitPreset also makes the init file the current preset.
    EXPECT_EQ (processor->getPresetsManager().getCurrentPresetFile(), initFile);
}
} // namespace
} // namespace zv::Grelm2
