// The header and its presets bar on the product's processor, and the question before a preset is
// overwritten: what each control does to the processor, its presets and its undo history. Headless.

#include "EditorFixture.h"
#include "framework/LocalisedStringsManager.h"
#include "support/MenuText.h"
#include "support/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace zv::Grelm2
{
namespace
{
using pluginCore::PresetsBar;

struct HeaderAndPresets : public test::ProductEditorFixture
{
    void SetUp() override
    {
        editor = openEditor (1270, 500);
        ASSERT_NE (editor, nullptr);
        test::runMessageLoopPastTimers (30);
    }

    pluginCore::PresetsManager& presets() { return processor->getPresetsManager(); }
    pluginCore::PluginHeaderComponent& header() { return editor->getHeader(); }
    PresetsBar& bar() { return header().getPresetsBar(); }
    juce::File userFolder() { return presets().getPaths().userPresetsFolder; }

    juce::RangedAudioParameter& drive() { return *processor->getParameterTree().getParameter ("drive"); }
    float driveValue() { return drive().convertFrom0to1 (drive().getValue()); }
    void setDrive (float plain) { drive().setValueNotifyingHost (drive().convertTo0to1 (plain)); }

    /** A user preset holding the given drive. */
    juce::File makePreset (const juce::String& name, float driveValue)
    {
        userFolder().createDirectory();
        setDrive (driveValue);
        const auto file = userFolder().getChildFile (name + ".zvpreset");
        EXPECT_TRUE (presets().savePresetToFile (file, false));
        return file;
    }

    juce::String shownName()
    {
        bar().updateNameNow();
        return bar().getNameButton().getButtonText();
    }

    std::unique_ptr<PluginAudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (HeaderAndPresets, TheNameShowsPresetsUntilAPresetIsCurrentThenItsNameAndAStarWhileModified)
{
    EXPECT_EQ (shownName(), "Presets...");
    setDrive (40.0f);
    test::runMessageLoopPastTimers (30);
    EXPECT_EQ (shownName(), "Presets...") << "no current file yet";

    const auto file = makePreset ("Warm Fuzz", 30.0f);
    presets().loadPresetFile (file, &processor->getUndoManager());
    test::runMessageLoopPastTimers (30);
    EXPECT_EQ (shownName(), "Warm Fuzz");

    setDrive (70.0f);
    test::runMessageLoopPastTimers (30);
    EXPECT_EQ (shownName(), "Warm Fuzz*");

    ASSERT_TRUE (presets().savePresetToFile (file, false));
    test::runMessageLoopPastTimers (30);
    EXPECT_EQ (shownName(), "Warm Fuzz");
}

// With no preset current, a first load undone leaves no preset current: the bar shows what an editor
// opened afresh shows, not the name of the preset whose values went ("F1*"), also when the sound was
// modified before the load ("F1").
struct FirstLoadUndone : public HeaderAndPresets, public ::testing::WithParamInterface<bool>
{
};

TEST_P (FirstLoadUndone, TheBarShowsWhatAFreshEditorShows)
{
    const bool modifiedBefore = GetParam();
    const auto file = makePreset ("F1", 12.0f);
    setDrive (0.0f);
    presets().setCurrentPresetFile ({});
    presets().setDirty (false);
    if (modifiedBefore)
    {
        auto& oversampling = *processor->getParameterTree().getParameter ("oversampling");
        oversampling.setValueNotifyingHost (oversampling.convertTo0to1 (2.0f)); // x4
    }
    test::runMessageLoopPastTimers (60);
    processor->getUndoManager().clearUndoHistory();

    bar().rebuildPresetsMenu();
    bar().getNextButton().triggerClick(); // no preset current: the first listed
    test::runMessageLoopPastTimers (60);
    ASSERT_EQ (shownName(), "F1");
    processor->undo();
    test::runMessageLoopPastTimers (60);
    ASSERT_EQ (presets().getCurrentPresetFile(), juce::File());
    EXPECT_FLOAT_EQ (driveValue(), 0.0f);

    const auto shownLive = shownName();
    editor.reset();
    editor = openEditor (1270, 500);
    test::runMessageLoopPastTimers (60);
    EXPECT_EQ (shownName(), "Presets...");
    EXPECT_EQ (shownLive, shownName()) << "the live bar against an editor opened afresh";
}

INSTANTIATE_TEST_SUITE_P (HeaderAndPresets, FirstLoadUndone, ::testing::Bool(),
                          [] (const auto& testCase) { return testCase.param ? std::string ("modifiedBefore") : std::string ("clean"); });

// After every undo and redo of a load, the bar names the preset whose values are shown, as the host's
// saved state does (and so an editor opened on it): load P1, load P2 with the arrow, edit, then undo
// and redo, from a clean and from a modified P1.
struct UndoneLoadCase
{
    const char* name;
    bool modifyFirst;
    std::vector<const char*> presses;
    const char* shown;
};

struct UndoneLoads : public HeaderAndPresets, public ::testing::WithParamInterface<UndoneLoadCase>
{
    /** A knob's edit: a step of its own. */
    void edit (const char* id, float value)
    {
        auto& parameter = *processor->getParameterTree().getParameter (id);
        processor->getUndoManager().beginNewTransaction();
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
        parameter.endChangeGesture();
    }

    /** The preset the host's saved state names, as the bar would show it. */
    juce::String nameInSavedState()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        const auto* last = xml != nullptr ? xml->getChildByName ("lastPreset") : nullptr;
        if (last == nullptr)
            return "(none)";
        return juce::File::createFileWithoutCheckingPath (last->getStringAttribute ("path")).getFileNameWithoutExtension()
             + (last->getBoolAttribute ("dirty") ? "*" : "");
    }
};

TEST_P (UndoneLoads, TheBarNamesThePresetWhoseValuesAreShown)
{
    const auto p1 = makePreset ("P1", 20.0f);
    makePreset ("P2", 40.0f);
    makePreset ("P3", 60.0f);
    presets().setCurrentPresetFile ({});
    bar().rebuildPresetsMenu();

    presets().loadPresetFile (p1, &processor->getUndoManager());
    if (GetParam().modifyFirst)
        edit ("drive", 25.0f);
    test::runMessageLoopPastTimers (30);
    bar().getNextButton().triggerClick();
    test::runMessageLoopPastTimers (30);
    ASSERT_EQ (shownName(), "P2");
    edit ("crush", 30.0f);
    test::runMessageLoopPastTimers (30);
    ASSERT_EQ (shownName(), "P2*");

    for (const auto* press : GetParam().presses)
    {
        juce::String (press) == "undo" ? processor->undo() : processor->redo();
        test::runMessageLoopPastTimers (30);
    }

    EXPECT_EQ (shownName(), GetParam().shown);
    EXPECT_EQ (nameInSavedState(), GetParam().shown);

    editor.reset();
    editor = openEditor (1270, 500);
    test::runMessageLoopPastTimers (30);
    EXPECT_EQ (shownName(), GetParam().shown) << "in an editor opened afresh";
}

INSTANTIATE_TEST_SUITE_P (
    FromP1, UndoneLoads,
    ::testing::Values (UndoneLoadCase { "cleanUndoUndo", false, { "undo", "undo" }, "P1*" },
                       UndoneLoadCase { "modifiedUndoUndo", true, { "undo", "undo" }, "P1*" },
                       UndoneLoadCase { "cleanUndoUndoRedo", false, { "undo", "undo", "redo" }, "P2" },
                       UndoneLoadCase { "modifiedUndoUndoRedoRedo", true, { "undo", "undo", "redo", "redo" }, "P2*" },
                       UndoneLoadCase { "cleanUndoUndoRedoUndo", false, { "undo", "undo", "redo", "undo" }, "P1*" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// "Save as..." saves and then loads the file as one undo step: its undo goes back to the preset before
// it, modified, with the sound saved (not to the new file, marked modified). The same over an existing
// preset, after the question is answered.
TEST_F (HeaderAndPresets, UndoAfterSaveAsGoesBackToThePresetBefore)
{
    for (const bool overExisting : { false, true })
    {
        SCOPED_TRACE (overExisting ? "over an existing preset" : "under a new name");
        const auto p1 = makePreset ("P1", 20.0f);
        const auto p2 = makePreset ("P2", 40.0f);
        const auto target = overExisting ? p2 : userFolder().getChildFile ("Mine.zvpreset");
        target.getSiblingFile ("Mine.zvpreset").deleteFile();

        presets().loadPresetFile (p1, nullptr);
        auto& undo = processor->getUndoManager();
        undo.clearUndoHistory();
        undo.beginNewTransaction();
        drive().beginChangeGesture();
        setDrive (68.0f);
        drive().endChangeGesture();
        test::runMessageLoopPastTimers (30);
        ASSERT_EQ (shownName(), "P1*");

        presets().setSaveDialog ([&target] (const juce::File&, const juce::String&,
                                            std::function<void (const juce::File&, const juce::String&)> answer) {
            answer (target.getParentDirectory(), target.getFileNameWithoutExtension());
        });
        header().handleBurgerMenuResult (pluginCore::PresetMenuIds::saveAs);
        test::runMessageLoopPastTimers (30);
        if (overExisting)
        {
            auto& overlay = editor->getOverwriteOverlay();
            ASSERT_TRUE (overlay.isVisible());
            overlay.getSaveButton().triggerClick();
            test::runMessageLoopPastTimers (30);
        }
        ASSERT_EQ (shownName(), target.getFileNameWithoutExtension());
        ASSERT_FALSE (presets().isDirty());

        processor->undo();
        test::runMessageLoopPastTimers (30);
        EXPECT_EQ (presets().getCurrentPresetFile(), p1);
        EXPECT_TRUE (presets().isDirty());
        EXPECT_EQ (shownName(), "P1*");
        EXPECT_FLOAT_EQ (driveValue(), 68.0f);
        EXPECT_TRUE (target.loadFileAsString().contains ("value=\"68.0\"")) << "the save itself stays";

        processor->redo();
        test::runMessageLoopPastTimers (30);
        EXPECT_EQ (presets().getCurrentPresetFile(), target);
        EXPECT_EQ (shownName(), target.getFileNameWithoutExtension());
        presets().setSaveDialog ({});
    }
}

// Previous and next step through the menu's list and wrap at both ends; from a preset that is not in
// the list both load the first. Each step is one undo step.
TEST_F (HeaderAndPresets, PreviousAndNextWrapAndEachStepIsOneUndoStep)
{
    const auto a = makePreset ("A 1", 10.0f);
    const auto b = makePreset ("A 2", 20.0f);
    const auto c = makePreset ("A 10", 30.0f);
    presets().setCurrentPresetFile ({});
    bar().rebuildPresetsMenu();
    ASSERT_EQ (bar().getPresetsMenu().presetFiles,
               juce::StringArray (a.getFullPathName(), b.getFullPathName(), c.getFullPathName()));

    auto& undo = processor->getUndoManager();
    undo.clearUndoHistory();

    struct Step
    {
        juce::Button* button;
        juce::File expected;
    };
    const Step steps[] = { { &bar().getPreviousButton(), a }, // not listed: the first
                           { &bar().getPreviousButton(), c }, // wraps to the last
                           { &bar().getNextButton(), a },     // wraps to the first
                           { &bar().getNextButton(), b } };

    int index = 0;
    for (const auto& step : steps)
    {
        step.button->triggerClick();
        test::runMessageLoopPastTimers (20);
        EXPECT_EQ (presets().getCurrentPresetFile(), step.expected) << "step " << index;
        ++index;
    }
    EXPECT_EQ (test::countUndoTransactions (undo), 4);
    EXPECT_FLOAT_EQ (driveValue(), 20.0f);

    undo.undo();
    EXPECT_EQ (presets().getCurrentPresetFile(), a);
    EXPECT_FLOAT_EQ (driveValue(), 10.0f);
}

// The folders are walked for the menu when it is needed: never just because an editor opened (they
// were walked twice as every editor opened), and once for previous and next when the menu was not
// opened before. (Each opening of the menu walks them once: the header menus' window test.)
TEST_F (HeaderAndPresets, TheFoldersAreWalkedOnlyWhenTheMenuOrAnArrowNeedsThem)
{
    const auto a = makePreset ("A", 10.0f);
    const auto b = makePreset ("B", 20.0f);
    presets().setCurrentPresetFile ({});

    auto fresh = openEditor (1270, 500);
    auto& freshBar = fresh->getHeader().getPresetsBar();
    test::runMessageLoopPastTimers (50);
    EXPECT_EQ (freshBar.getMenuBuildCount(), 0);
    EXPECT_TRUE (freshBar.isCompactMenu());

    freshBar.getNextButton().triggerClick();
    freshBar.getNextButton().triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_EQ (presets().getCurrentPresetFile(), b);
    EXPECT_EQ (freshBar.getMenuBuildCount(), 1);

    freshBar.getNextButton().triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_EQ (presets().getCurrentPresetFile(), a);
    EXPECT_EQ (freshBar.getMenuBuildCount(), 1);
    EXPECT_EQ (freshBar.getPresetsMenu().presetFiles, juce::StringArray (a.getFullPathName(), b.getFullPathName()));
}

TEST_F (HeaderAndPresets, APresetChosenFromTheBarsMenuLoadsAsOneUndoStep)
{
    const auto a = makePreset ("Alpha", 11.0f);
    const auto b = makePreset ("Beta", 22.0f);
    presets().loadPresetFile (a, nullptr);
    setDrive (50.0f);
    ASSERT_TRUE (test::waitForTreeToCatchUp (processor->getParameterTree(), "drive"));

    bar().rebuildPresetsMenu();
    const auto& menu = bar().getPresetsMenu();
    // Compact: the header offers the actions; the bar lists presets only.
    EXPECT_EQ (test::menuText (menu.menu), "== User Presets ==\n6 Alpha [x]\n7 Beta");

    auto& undo = processor->getUndoManager();
    undo.clearUndoHistory();
    bar().presetsMenuItemChosen (7);
    EXPECT_EQ (presets().getCurrentPresetFile(), b);
    EXPECT_FLOAT_EQ (driveValue(), 22.0f);
    EXPECT_EQ (test::countUndoTransactions (undo), 1);

    bar().presetsMenuItemChosen (0); // dismissed
    bar().presetsMenuItemChosen (99); // names nothing
    EXPECT_EQ (presets().getCurrentPresetFile(), b);

    undo.undo();
    EXPECT_EQ (presets().getCurrentPresetFile(), a);
    EXPECT_FLOAT_EQ (driveValue(), 50.0f);
}

//==============================================================================
TEST_F (HeaderAndPresets, TheContextMenuOffersItsFourItemsAndSetAsDefaultOnlyForAPresetFile)
{
    // Texts as the installed translation gives them.
    const auto copyText = TRANS ("Copy to clipboard"), pasteText = TRANS ("Paste from clipboard");
    const auto defaultText = TRANS ("Set as Default Preset"), showText = TRANS ("Show preset in Finder");
    const auto pasteFlag = juce::String (juce::SystemClipboard::getTextFromClipboard().isEmpty() ? " (disabled)" : "");

    EXPECT_EQ (test::menuText (bar().buildRightClickMenu()),
               "1 " + copyText + "\n2 " + pasteText + pasteFlag + "\n---\n3 " + defaultText + " (disabled)\n4 " + showText);

    const auto file = makePreset ("Default Me", 33.0f);
    EXPECT_EQ (test::menuText (bar().buildRightClickMenu()),
               "1 " + copyText + "\n2 " + pasteText + pasteFlag + "\n---\n3 " + defaultText + "\n4 " + showText);

    bar().rightClickMenuItemChosen (PresetsBar::setAsDefault, file);
    const auto stored = processor->getGlobalSettings().getTree().getProperty ("defaultPreset").toString();
    EXPECT_TRUE (stored.contains ("Default Me")) << stored;
}

// "Show preset" opens the kept file's folder view through the platform's opener (no shell); with no
// preset it opens the user presets folder.
TEST_F (HeaderAndPresets, ShowPresetRevealsTheKeptFileOrTheUserFolder)
{
    const auto oddFolder = userFolder().getChildFile ("it's $(touch x) \"odd\"");
    ASSERT_TRUE (oddFolder.createDirectory());
    const auto odd = oddFolder.getChildFile ("Odd.zvpreset");
    ASSERT_TRUE (presets().savePresetToFile (odd, false));
    test::RecordingLauncher launcher;

    bar().rightClickMenuItemChosen (PresetsBar::showPresetFile, odd);
    bar().rightClickMenuItemChosen (PresetsBar::showPresetFile, juce::File());
    bar().rightClickMenuItemChosen (0, odd);
    ASSERT_EQ (launcher.opened.size(), 2) << launcher.opened.joinIntoString ("\n");
    EXPECT_EQ (launcher.opened[0], oddFolder.getFullPathName());
    EXPECT_TRUE (launcher.opened[1].startsWith (userFolder().getFullPathName())) << launcher.opened[1];
}

//==============================================================================
TEST_F (HeaderAndPresets, ABSwitchAndCopyActOnTheProcessorsSlots)
{
    auto& a = header().aButton;
    auto& b = header().bButton;
    EXPECT_TRUE (a.getToggleState());
    EXPECT_FALSE (b.getToggleState());

    setDrive (10.0f);
    a.triggerClick(); // already active: nothing changes
    test::runMessageLoopPastTimers (20);
    EXPECT_TRUE (processor->isSlotAActive());
    EXPECT_FLOAT_EQ (driveValue(), 10.0f);

    b.triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_FALSE (processor->isSlotAActive());
    EXPECT_TRUE (b.getToggleState());
    setDrive (90.0f);

    a.triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_TRUE (processor->isSlotAActive());
    EXPECT_FLOAT_EQ (driveValue(), 10.0f);

    b.triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_FLOAT_EQ (driveValue(), 90.0f);

    // Copy the active state (B) to A, then switch: A holds B's values.
    header().copyABButton.triggerClick();
    test::runMessageLoopPastTimers (20);
    a.triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_FLOAT_EQ (driveValue(), 90.0f);
}

// Which slot is in use after each kind of load with B active: a preset load and its undo keep B (the
// loaded sound is B's until the user leaves it); what resets the slots (a host restore, also on another
// thread; a paste too, which needs a clipboard and so a display) makes A active. The header shows that
// slot, and a click on the slot it shows changes nothing.
struct SlotCase
{
    const char* name;
    std::function<void (pluginCore::PluginProcessor&, const juce::File& preset)> load;
    bool slotAAfter;

    friend void PrintTo (const SlotCase& c, std::ostream* os) { *os << c.name; }
};

const SlotCase slotCases[] = {
    { "presetLoadKeepsB", [] (pluginCore::PluginProcessor& p, const juce::File& preset)
      { p.getPresetsManager().loadPresetFile (preset, &p.getUndoManager()); }, false },
    { "undoOfAPresetLoadKeepsB", [] (pluginCore::PluginProcessor& p, const juce::File& preset)
      {
          p.getPresetsManager().loadPresetFile (preset, &p.getUndoManager());
          p.undo();
      }, false },
    { "hostRestoreGivesA", [] (pluginCore::PluginProcessor& p, const juce::File&)
      {
          juce::MemoryBlock state;
          p.getStateInformation (state);
          p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
      }, true },
    { "hostRestoreOnAnotherThreadGivesA", [] (pluginCore::PluginProcessor& p, const juce::File&)
      {
          juce::MemoryBlock state;
          p.getStateInformation (state);
          std::thread host ([&] { p.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
          host.join();
      }, true },
};

struct HeaderShowsTheSlotInUse : public HeaderAndPresets, public ::testing::WithParamInterface<SlotCase>
{
};

TEST_P (HeaderShowsTheSlotInUse, AfterALoadWithBActive)
{
    const auto& c = GetParam();
    const auto file = makePreset ("Any", 40.0f);
    setDrive (10.0f);
    header().bButton.triggerClick();
    test::runMessageLoopPastTimers (20);
    ASSERT_FALSE (processor->isSlotAActive());
    ASSERT_TRUE (header().bButton.getToggleState());
    setDrive (90.0f);

    c.load (*processor, file);
    test::runMessageLoopPastTimers (30);
    EXPECT_EQ (processor->isSlotAActive(), c.slotAAfter);
    EXPECT_EQ (header().aButton.getToggleState(), processor->isSlotAActive());
    EXPECT_EQ (header().bButton.getToggleState(), ! processor->isSlotAActive());

    const auto sound = driveValue();
    (header().aButton.getToggleState() ? header().aButton : header().bButton).triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_FLOAT_EQ (driveValue(), sound) << "a click on the slot shown as selected changed the sound";
    EXPECT_EQ (processor->isSlotAActive(), c.slotAAfter);
}

INSTANTIATE_TEST_SUITE_P (Loads, HeaderShowsTheSlotInUse, ::testing::ValuesIn (slotCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A knob's step reaches the history while an editor shows it, though nothing else uses the history:
// the undo button lights up soon after the gesture ends, and dims again once the step is undone.
TEST_F (HeaderAndPresets, AKnobsStepLightsTheUndoButtonSoonAfter)
{
    auto& undo = processor->getUndoManager();
    undo.clearUndoHistory();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! header().undoButton.isEnabled(); }));

    undo.beginNewTransaction();
    drive().beginChangeGesture();
    setDrive (33.0f);
    drive().endChangeGesture();
    // The button may light a moment before the step is in (an undo would record it first).
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return header().undoButton.isEnabled() && test::countUndoTransactions (undo) == 1; }));
    EXPECT_EQ (test::countUndoTransactions (undo), 1);

    header().undoButton.triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! header().undoButton.isEnabled() && header().redoButton.isEnabled(); }));
}

TEST_F (HeaderAndPresets, UndoAndRedoAreEnabledByTheHistoryAndRandomiseIsOneUndoStep)
{
    auto& undo = processor->getUndoManager();
    undo.clearUndoHistory();
    test::runMessageLoopPastTimers (20);
    EXPECT_FALSE (header().undoButton.isEnabled());
    EXPECT_FALSE (header().redoButton.isEnabled());

    const auto before = processor->getParameterTree().copyState().createCopy();
    header().randomizeButton.triggerClick();
    test::runMessageLoopPastTimers (50);
    EXPECT_TRUE (header().undoButton.isEnabled());
    EXPECT_EQ (test::countUndoTransactions (undo), 1);

    // Excluded parameters keep their values; the others mostly change.
    const auto* randomizer = processor->getParameterRandomizer();
    ASSERT_NE (randomizer, nullptr);
    int changed = 0;
    for (auto* parameter : processor->getParameters())
    {
        auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        const auto old = static_cast<float> (before.getChildWithProperty ("id", withID->paramID).getProperty ("value"));
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto now = ranged->convertFrom0to1 (ranged->getValue());
        if (randomizer->isExcluded (withID->paramID))
            EXPECT_FLOAT_EQ (now, old) << withID->paramID;
        else if (now != old)
            ++changed;
    }
    EXPECT_GT (changed, 20);

    header().undoButton.triggerClick();
    test::runMessageLoopPastTimers (50);
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto old = static_cast<float> (before.getChildWithProperty ("id", ranged->paramID).getProperty ("value"));
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), old, 1.0e-4f) << ranged->paramID;
    }
    EXPECT_TRUE (header().redoButton.isEnabled());
}

//==============================================================================
// The header's menu: the preset actions (Save only for a user preset that may be overwritten), then
// the product's items from id 1000; every answer, dismissal included, reaches the after-result hook.
TEST_F (HeaderAndPresets, TheHeaderMenuHoldsThePresetActionsThenTheProductsItems)
{
    const auto lines = juce::StringArray::fromLines (test::menuText (header().buildBurgerMenu()));
    EXPECT_EQ (lines[0], "1 Save (disabled)");
    EXPECT_EQ (lines[1], "2 Save as...");

    std::vector<int> handled, after;
    header().setBurgerMenuCallbacks (
        [] (pluginCore::MenuData& menu, int& nextItemId, pluginCore::PluginProcessor&)
        {
            pluginCore::MenuData themes;
            themes.addItem (nextItemId++, "Dark");
            themes.addItem (nextItemId++, "Light");
            menu.addSubMenu ("Theme", std::move (themes));
        },
        [&handled] (int id, pluginCore::PluginProcessor&) { handled.push_back (id); return id >= 1000; },
        [&after] (int result, pluginCore::PluginProcessor&) { after.push_back (result); });

    const auto file = makePreset ("Mine", 20.0f);
    presets().loadPresetFile (file, nullptr);
    setDrive (25.0f);
    test::runMessageLoopPastTimers (30);

    const auto text = test::menuText (header().buildBurgerMenu());
    EXPECT_TRUE (text.startsWith ("1 Save\n2 Save as...\n")) << text;
    EXPECT_TRUE (text.endsWith ("---\n> Theme\n  1000 Dark\n  1001 Light")) << text;

    header().handleBurgerMenuResult (1001);
    header().handleBurgerMenuResult (0);
    EXPECT_EQ (handled, std::vector<int> { 1001 });
    EXPECT_EQ (after, (std::vector<int> { 1001, 0 }));
}

//==============================================================================
// The header menu's "Save" asks first; the answer decides what reaches the disk.
TEST_F (HeaderAndPresets, SaveOverAPresetAsksFirstCancelWritesNothingSaveWritesAndClearsTheMark)
{
    const auto file = makePreset ("Keeper", 20.0f);
    presets().loadPresetFile (file, nullptr);
    const auto before = file.loadFileAsString();
    auto& overlay = editor->getOverwriteOverlay();

    setDrive (60.0f);
    test::runMessageLoopPastTimers (30);
    header().handleBurgerMenuResult (pluginCore::PresetMenuIds::save);
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getMessageLabel().getText(), "The preset \"Keeper\" already exists.\n\nDo you want to replace it?");
    EXPECT_LT (overlay.getSaveButton().getX(), overlay.getCancelButton().getX()) << "Save is on the left";

    overlay.getCancelButton().triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_TRUE (presets().isDirty());

    header().handleBurgerMenuResult (pluginCore::PresetMenuIds::save);
    header().handleBurgerMenuResult (pluginCore::PresetMenuIds::save); // a second request while asking is dropped
    overlay.getSaveButton().triggerClick();
    test::runMessageLoopPastTimers (30);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_FALSE (presets().isDirty());
    EXPECT_EQ (shownName(), "Keeper");

    auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    auto* params = saved->getChildByName ("PARAMS");
    ASSERT_NE (params, nullptr);
    EXPECT_NEAR (params->getChildByAttribute ("id", "drive")->getDoubleAttribute ("value"), 60.0, 1.0e-4);
}

// The file's place is taken by a folder while the question shows: the write fails, the overlay says so
// and never reports success, and the preset keeps its modified mark.
TEST_F (HeaderAndPresets, AFailedOverwriteShowsTheFailureAndKeepsTheModifiedMark)
{
    const auto file = makePreset ("Fragile", 20.0f);
    presets().loadPresetFile (file, nullptr);
    setDrive (70.0f);
    test::runMessageLoopPastTimers (30);

    auto& overlay = editor->getOverwriteOverlay();
    header().handleBurgerMenuResult (pluginCore::PresetMenuIds::save);
    ASSERT_TRUE (overlay.isVisible());

    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    overlay.getSaveButton().triggerClick();
    test::runMessageLoopPastTimers (30);

    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isShowingFailure());
    EXPECT_FALSE (overlay.getSaveButton().isVisible());
    EXPECT_TRUE (overlay.getMessageLabel().getText().contains ("could not be written")) << overlay.getMessageLabel().getText();
    EXPECT_TRUE (presets().isDirty());
    EXPECT_EQ (shownName(), "Fragile*");
    EXPECT_TRUE (file.isDirectory());

    overlay.getCancelButton().triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (presets().isDirty());
}

// "Save as..." from the header's menu to a file that cannot be written (its folder is a file, which
// stops root too): the editor says so as a failed overwrite does, and nothing claims success.
TEST_F (HeaderAndPresets, AFailedSaveAsShowsTheFailureAndKeepsThePresetAndItsMark)
{
    const auto file = makePreset ("Steady", 20.0f);
    presets().loadPresetFile (file, nullptr);
    setDrive (70.0f);
    test::runMessageLoopPastTimers (30);
    const auto notAFolder = userFolder().getChildFile ("Notes.txt");
    ASSERT_TRUE (notAFolder.replaceWithText ("not a folder"));

    juce::File chosen = notAFolder.getChildFile ("Brand New.zvpreset");
    presets().setSaveDialog ([&chosen] (const juce::File&, const juce::String&,
                                        std::function<void (const juce::File&, const juce::String&)> answer) {
        answer (chosen.getParentDirectory(), chosen.getFileName());
    });

    auto& overlay = editor->getOverwriteOverlay();
    header().handleBurgerMenuResult (pluginCore::PresetMenuIds::saveAs);
    test::runMessageLoopPastTimers (30);

    ASSERT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isShowingFailure());
    EXPECT_EQ (overlay.getTitleLabel().getText(), "Preset not saved");
    EXPECT_EQ (overlay.getMessageLabel().getText(),
               "The preset \"Brand New\" could not be written.\n\nThe folder may be read-only or the disk full.");
    EXPECT_FALSE (overlay.getSaveButton().isVisible());
    EXPECT_TRUE (overlay.getCancelButton().isVisible());
    EXPECT_EQ (overlay.getCancelButton().getButtonText(), "Close");
    EXPECT_FALSE (chosen.exists());
    EXPECT_EQ (presets().getCurrentPresetFile(), file);
    EXPECT_TRUE (presets().isDirty());
    EXPECT_EQ (shownName(), "Steady*");

    overlay.getCancelButton().triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_FALSE (overlay.isVisible());

    // A file that can be written afterwards saves as before, with no failure shown.
    chosen = userFolder().getChildFile ("Brand New.zvpreset");
    header().handleBurgerMenuResult (pluginCore::PresetMenuIds::saveAs);
    test::runMessageLoopPastTimers (30);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_FALSE (presets().isDirty());
    EXPECT_EQ (shownName(), "Brand New");
}

// "Save as..." with a name that would leave the folder the dialog shows: the editor says why, and nothing
// is written anywhere.
TEST_F (HeaderAndPresets, ANameThatWouldLeaveTheFolderIsRefusedAndTheEditorSaysWhy)
{
    const auto file = makePreset ("Steady", 20.0f);
    presets().loadPresetFile (file, nullptr);
    setDrive (70.0f);
    test::runMessageLoopPastTimers (30);
    presets().setSaveDialog ([this] (const juce::File&, const juce::String&,
                                     std::function<void (const juce::File&, const juce::String&)> answer) {
        answer (userFolder(), "../Elsewhere");
    });

    auto& overlay = editor->getOverwriteOverlay();
    header().handleBurgerMenuResult (pluginCore::PresetMenuIds::saveAs);
    test::runMessageLoopPastTimers (30);

    ASSERT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isShowingFailure());
    EXPECT_EQ (overlay.getTitleLabel().getText(), "Preset not saved");
    EXPECT_EQ (overlay.getMessageLabel().getText(),
               "The name \"../Elsewhere\" cannot be used for a preset.\n\nChoose a name inside the folder shown, not starting with a dot.");
    EXPECT_FALSE (overlay.getSaveButton().isVisible());
    EXPECT_EQ (overlay.getCancelButton().getButtonText(), "Close");
    EXPECT_FALSE (userFolder().getSiblingFile ("Elsewhere.zvpreset").exists());
    EXPECT_FALSE (userFolder().getSiblingFile ("Elsewhere").exists());
    EXPECT_EQ (presets().getCurrentPresetFile(), file);
    EXPECT_EQ (shownName(), "Steady*");

    overlay.getCancelButton().triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_FALSE (overlay.isVisible());
}

// A preset that cannot be read, chosen from the bar's menu: the editor says so, and nothing changes: no
// state, no name, no undo step.
TEST_F (HeaderAndPresets, APresetThatCannotBeReadSaysSoWhenChosenAndAddsNoUndoStep)
{
    const auto alpha = makePreset ("Alpha", 11.0f);
    ASSERT_TRUE (userFolder().getChildFile ("Broken.zvpreset").replaceWithText ("not a preset"));
    presets().loadPresetFile (alpha, nullptr);
    test::runMessageLoopPastTimers (30);
    bar().rebuildPresetsMenu();
    ASSERT_EQ (test::menuText (bar().getPresetsMenu().menu), "== User Presets ==\n6 Alpha [x]\n7 Broken");

    auto& undo = processor->getUndoManager();
    undo.clearUndoHistory();
    auto& overlay = editor->getOverwriteOverlay();
    bar().presetsMenuItemChosen (7);
    test::runMessageLoopPastTimers (30);

    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTitleLabel().getText(), "Preset not loaded");
    EXPECT_EQ (overlay.getMessageLabel().getText(),
               "The preset \"Broken\" could not be read.\n\nThe file may be damaged or not readable for your user.");
    EXPECT_EQ (overlay.getCancelButton().getButtonText(), "Close");
    EXPECT_EQ (presets().getCurrentPresetFile(), alpha);
    EXPECT_FLOAT_EQ (driveValue(), 11.0f);
    EXPECT_EQ (shownName(), "Alpha");
    EXPECT_FALSE (undo.canUndo());
}

// A default preset that could not be read when the processor started: no editor was there to say it, so
// the first editor says it as it opens, and the next one does not again.
TEST (DefaultPresetThatCannotBeRead, IsToldOnceWhenAnEditorFirstOpens)
{
    test::ScopedTestPlatform platform;
    juce::File file;
    {
        auto first = createPluginProcessor();
        auto& presets = first->getPresetsManager();
        file = presets.getPaths().userPresetsFolder.getChildFile ("Start.zvpreset");
        ASSERT_TRUE (presets.savePresetToFile (file, false));
        ASSERT_TRUE (presets.setAsDefaultPreset (file));
    }
    ASSERT_TRUE (file.replaceWithText ("damaged"));

    auto processor = createPluginProcessor();
    EXPECT_EQ (processor->getPresetsManager().getCurrentPresetFile(), juce::File());

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        auto* product = dynamic_cast<PluginAudioProcessorEditor*> (editor.get());
        ASSERT_NE (product, nullptr);
        test::runMessageLoopPastTimers (30);
        auto& overlay = product->getOverwriteOverlay();
        ASSERT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.getTitleLabel().getText(), "Preset not loaded");
        EXPECT_TRUE (overlay.getMessageLabel().getText().startsWith ("The preset \"Start\" could not be read.")) << overlay.getMessageLabel().getText();
        EXPECT_GT (overlay.getBox().getWidth(), 0);
        overlay.getCancelButton().triggerClick();
        test::runMessageLoopPastTimers (20);
        EXPECT_FALSE (overlay.isVisible());
    }

    std::unique_ptr<juce::AudioProcessorEditor> again (processor->createEditor());
    auto* product = dynamic_cast<PluginAudioProcessorEditor*> (again.get());
    ASSERT_NE (product, nullptr);
    test::runMessageLoopPastTimers (30);
    EXPECT_FALSE (product->getOverwriteOverlay().isVisible());
}

// The overlay's message, in every language, asking or telling of a failure, fits between the title and
// the buttons even in the smallest editor: drawn into a picture three times the label's height, with
// the label in the middle third, nothing of it reaches the other two.
struct MessageFitCase
{
    const char* language;
    bool failure;
    const char* notice = nullptr; // "notLoaded" or "nameRefused": that notice instead

    friend void PrintTo (const MessageFitCase& c, std::ostream* os)
    {
        *os << c.language << (c.notice != nullptr ? c.notice : (c.failure ? " failure" : " question"));
    }
};

class OverlayMessageFits : public test::ProductEditorFixture, public ::testing::WithParamInterface<MessageFitCase>
{
protected:
    void TearDown() override
    {
        pluginCore::LocalisedStringsManager english;
        english.loadLanguage ("en");
    }
};

TEST_P (OverlayMessageFits, InTheSmallestEditor)
{
    pluginCore::LocalisedStringsManager language;
    ASSERT_TRUE (language.loadLanguage (GetParam().language));

    auto editor = openEditor (508, 200);
    ASSERT_NE (editor, nullptr);
    auto& overlay = editor->getOverwriteOverlay();
    auto& presets = processor->getPresetsManager();
    const juce::String notice (GetParam().notice != nullptr ? GetParam().notice : "");
    if (notice == "notLoaded")
    {
        presets.loadPresetFile (presets.getPaths().userPresetsFolder.getChildFile ("Overdriven Tape Machine.zvpreset"), nullptr);
    }
    else if (notice == "nameRefused")
    {
        presets.setSaveDialog ([] (const juce::File& start, const juce::String&, std::function<void (const juce::File&, const juce::String&)> answer) {
            answer (start, "../Overdriven Tape Machine");
        });
        presets.savePresetAs();
    }
    else if (GetParam().failure)
        overlay.showSaveFailure ("Overdriven Tape Machine");
    else
        overlay.show ("Overdriven Tape Machine", [] { return true; });
    ASSERT_TRUE (overlay.isVisible());

    auto& label = const_cast<juce::Label&> (overlay.getMessageLabel());
    const auto w = label.getWidth(), h = label.getHeight();
    ASSERT_GT (w, 0);
    ASSERT_GT (h, 0);
    juce::Image image (juce::Image::RGB, w, 3 * h, true);
    {
        juce::Graphics g (image);
        g.setOrigin ({ 0, h });
        label.getLookAndFeel().drawLabel (g, label);
    }

    const auto drawn = [&] (int top, int bottom) { return test::countPixelsUnlike (image, juce::Colours::black, 24, { 0, top, w, bottom - top }); };
    EXPECT_GT (drawn (h, 2 * h), 100) << "the message shows";
    EXPECT_EQ (drawn (0, h), 0) << "above the label: " << label.getText();
    EXPECT_EQ (drawn (2 * h, 3 * h), 0) << "below the label: " << label.getText();
}

INSTANTIATE_TEST_SUITE_P (Languages, OverlayMessageFits,
                          ::testing::Values (MessageFitCase { "en", false }, MessageFitCase { "en", true }, MessageFitCase { "fr", false },
                                             MessageFitCase { "fr", true }, MessageFitCase { "es", false }, MessageFitCase { "es", true },
                                             MessageFitCase { "it", false }, MessageFitCase { "it", true }, MessageFitCase { "pt", false },
                                             MessageFitCase { "pt", true }, MessageFitCase { "en", true, "notLoaded" },
                                             MessageFitCase { "en", true, "nameRefused" }, MessageFitCase { "fr", true, "notLoaded" },
                                             MessageFitCase { "fr", true, "nameRefused" }, MessageFitCase { "es", true, "notLoaded" },
                                             MessageFitCase { "es", true, "nameRefused" }, MessageFitCase { "it", true, "notLoaded" },
                                             MessageFitCase { "it", true, "nameRefused" }, MessageFitCase { "pt", true, "notLoaded" },
                                             MessageFitCase { "pt", true, "nameRefused" }),
                          [] (const ::testing::TestParamInfo<MessageFitCase>& c) {
                              if (c.param.notice != nullptr)
                                  return std::string (c.param.language) + (std::string (c.param.notice) == "notLoaded" ? "NotLoaded" : "NameRefused");
                              return std::string (c.param.language) + (c.param.failure ? "Failure" : "Question");
                          });

struct NameCase
{
    const char* name;
    const char* presetName;
    const char* expected;

    friend void PrintTo (const NameCase& c, std::ostream* os) { *os << c.name; }
};

class OverlayMessage : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (OverlayMessage, NamesThePresetOnceAsItIs)
{
    PresetOverwriteConfirmationOverlay overlay;
    overlay.show (GetParam().presetName, [] { return true; });
    EXPECT_EQ (overlay.getMessageLabel().getText(),
               juce::String (GetParam().expected) + "\n\nDo you want to replace it?");
}

INSTANTIATE_TEST_SUITE_P (Names, OverlayMessage,
                          ::testing::Values (NameCase { "plain", "Bright", "The preset \"Bright\" already exists." },
                                             NameCase { "placeholder", "%preset%", "The preset \"%preset%\" already exists." },
                                             NameCase { "quotes", "a \"b\"", "The preset \"a \"b\"\" already exists." },
                                             NameCase { "empty", "", "The preset \"\" already exists." }),
                          [] (const ::testing::TestParamInfo<NameCase>& testCase) { return std::string (testCase.param.name); });

TEST (OverwriteOverlay, LayoutAt1000x500AndAFirstQuestionKeepsItsAction)
{
    PresetOverwriteConfirmationOverlay overlay;
    overlay.setSize (1000, 500);
    EXPECT_EQ (overlay.getBox(), juce::Rectangle<int> (311, 145, 378, 210));
    EXPECT_EQ (overlay.getSaveButton().getBounds().getY(), overlay.getCancelButton().getBounds().getY());
    EXPECT_LT (overlay.getSaveButton().getRight(), overlay.getCancelButton().getX());

    int first = 0, second = 0;
    overlay.show ("One", [&first] { ++first; return true; });
    overlay.show ("Two", [&second] { ++second; return true; });
    EXPECT_TRUE (overlay.getMessageLabel().getText().contains ("\"One\""));
    overlay.close (true);
    overlay.close (true);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
    EXPECT_FALSE (overlay.isVisible());
}
} // namespace
} // namespace zv::Grelm2
