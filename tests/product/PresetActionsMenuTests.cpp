// The preset section of the header's menu with the real processor: its items and enabled states,
// the product's items from id 1000, and what each result does.

#include "framework/PresetActionsMenu.h"
#include "support/MenuText.h"
#include "support/ProcessorFixture.h"
#include "support/RecordingLauncher.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

using zv::pluginCore::MenuData;
using zv::pluginCore::PluginProcessor;
using zv::pluginCore::PresetActionsMenu;
using zv::test::lines;
using zv::test::menuText;

namespace
{
// Each test gets its own temporary platform, a processor and a preset actions menu wired to that
// processor, so nothing carries over from one test to the next.
class PresetActionsMenuTest : public ::testing::Test
{
protected:
    zv::pluginCore::PresetsManager& presets() { return fixture->processor.getPresetsManager(); }
    const zv::pluginCore::PresetPaths& paths() { return presets().getPaths(); }

    // Saves the processor's current parameters to the file, fails the test if the save fails, and
    // returns the same file so that a save can feed setCurrentPresetFile in one expression.
    juce::File save (const juce::File& file)
    {
        EXPECT_TRUE (presets().savePresetToFile (file, false));
        return file;
    }

    // Fills a fresh MenuData from the actions. nextItemId is advanced past every id that the
    // product's extra items take, so a caller can check how many ids were used.
    MenuData build (int& nextItemId)
    {
        MenuData menu;
        actions.addItemsTo (menu, nextItemId);
        return menu;
    }

    // The common case: extra ids start at the shared firstExtraItem constant, and the advanced
    // counter is dropped.
    MenuData build()
    {
        int next = zv::pluginCore::PresetMenuIds::firstExtraItem;
        return build (next);
    }

    // Members are built in declaration order: the platform, then the fixture, then the menu, which
    // is given the fixture's processor. The fixture must therefore be declared before the menu.
    zv::test::ScopedTestPlatform platform;
    std::unique_ptr<zv::test::ProcessorFixture> fixture = std::make_unique<zv::test::ProcessorFixture>();
    PresetActionsMenu actions { fixture->processor };
};
} // namespace

TEST_F (PresetActionsMenuTest, HoldsTheActionsAndTheProductsItemsFrom1000)
{
    // The processor has a manual link; no Init file yet, no current preset.
    EXPECT_EQ (menuText (build()), lines ({ "1 Save (disabled)", "2 Save as...", "---", "4 Manual" }));

    // Once an Init file exists and a user preset is current, Save becomes enabled and an Init item
    // with id 3 appears between its own separators. Before that, id 3 was absent rather than
    // disabled.
    save (paths().initPresetFile);
    presets().setCurrentPresetFile (save (paths().userPresetsFolder.getChildFile ("Mine.zvpreset")));

    // The hook receives the running id counter and must advance it for each item it adds. Here its
    // two items take 1000 and 1001, so the counter ends at 1002.
    actions.addExtraItems = [] (MenuData& menu, int& nextItemId, PluginProcessor&) {
        MenuData themes;
        themes.addItem (nextItemId++, "Default", true, true);
        themes.addSeparator();
        themes.addItem (nextItemId++, "Dusk");
        menu.addSubMenu ("Theme", std::move (themes));
    };

    int next = 1000;
    EXPECT_EQ (menuText (build (next)), lines ({
                                            "1 Save",
                                            "2 Save as...",
                                            "---",
                                            "3 Init",
                                            "---",
                                            "4 Manual",
                                            "---",
                                            "> Theme",
                                            "  1000 Default [x]",
                                            "  ---",
                                            "  1001 Dusk",
                                        }));
    EXPECT_EQ (next, 1002);

    // The PopupMenu overload must give the same items, ids and states as the MenuData one. The two
    // are compared through their text forms.
    juce::PopupMenu popup;
    next = 1000;
    actions.addItemsTo (popup, next);
    EXPECT_EQ (zv::test::popupMenuText (popup), menuText (build()));
}

// Save is disabled for a preset in the factory folder and enabled for one anywhere under the user
// folder, a subfolder included.
TEST_F (PresetActionsMenuTest, SaveIsOnlyForAUserPreset)
{
    presets().setCurrentPresetFile (save (paths().factoryPresetsFolder.getChildFile ("Factory.zvpreset")));
    EXPECT_FALSE (build().findItem (1)->enabled);

    presets().setCurrentPresetFile (save (paths().userPresetsFolder.getChildFile ("Sub/Mine.zvpreset")));
    EXPECT_TRUE (build().findItem (1)->enabled);
}

TEST_F (PresetActionsMenuTest, ResultsDoWhatTheirItemsSay)
{
    // The recording launcher captures the URL that the Manual item opens.
    zv::test::RecordingLauncher launcher;
    auto& undo = fixture->processor.getUndoManager();

    // 3: the Init preset, as one undo step.
    fixture->set ("drive", 50.0f);
    save (paths().initPresetFile);
    fixture->set ("drive", 10.0f);
    // Clearing the history here means that canUndo below can only come from the Init load itself.
    undo.clearUndoHistory();
    EXPECT_TRUE (actions.handleMenuResult (3));
    EXPECT_NEAR (fixture->real ("drive"), 50.0f, 1.0e-4f);
    EXPECT_EQ (presets().getCurrentPresetFile(), paths().initPresetFile);
    EXPECT_TRUE (undo.canUndo());

    // 1: saves over a modified user preset (no confirmation callback is set here).
    const auto mine = save (paths().userPresetsFolder.getChildFile ("Mine.zvpreset"));
    fixture->set ("drive", 77.0f);
    ASSERT_TRUE (presets().isDirty());
    EXPECT_TRUE (actions.handleMenuResult (1));
    EXPECT_FALSE (presets().isDirty());
    EXPECT_TRUE (mine.loadFileAsString().contains ("77"));

    // 4: the manual, through the launcher.
    EXPECT_TRUE (actions.handleMenuResult (4));
    ASSERT_EQ (launcher.opened.size(), 1);
    EXPECT_EQ (launcher.opened[0], fixture->processor.getManualURL().toString (true));

    // Other ids go to the product's hook, whose answer is returned; without it they are not handled.
    EXPECT_FALSE (actions.handleMenuResult (1000));
    juce::Array<int> extra;
    // The hook sees every id, as the recorded list shows, and its return value passes straight
    // through: true for 1000, false for 1500.
    actions.handleExtraItem = [&extra] (int id, PluginProcessor&) {
        extra.add (id);
        return id == 1000;
    };
    EXPECT_TRUE (actions.handleMenuResult (1000));
    EXPECT_FALSE (actions.handleMenuResult (1500));
    EXPECT_EQ (extra, juce::Array<int> ({ 1000, 1500 }));
}

TEST_F (PresetActionsMenuTest, EveryEndOfTheMenuReachesAfterMenuResultDismissalIncluded)
{
    juce::Array<int> handled, after;
    actions.handleExtraItem = [&handled] (int id, PluginProcessor&) {
        handled.add (id);
        return true;
    };
    actions.afterMenuResult = [&after] (int result, PluginProcessor&) { after.add (result); };

    // 0 is a dismissed menu. It skips handleExtraItem, as the handled list shows, yet it still
    // reaches afterMenuResult like the chosen 1001.
    actions.menuFinished (0);
    actions.menuFinished (1001);

    EXPECT_EQ (handled, juce::Array<int> ({ 1001 }));
    EXPECT_EQ (after, juce::Array<int> ({ 0, 1001 }));
}
