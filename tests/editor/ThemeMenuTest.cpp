// The "Theme" sub-menu: what it lists, the live preview while the arrow keys walk it, the theme that
// comes back when it closes without a choice, the choice kept per user, and the entries' timers,
// which must never reach a controller that has gone.

#include "EditorFixture.h"
#include "editor/ThemeMenu.h"
#include "framework/PresetActionsMenu.h"
#include "platform/KeyState.h"
#include "product/ThemesManager.h"
#include "utilities/FileSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace zv::Grelm2
{
namespace
{
// Tests the theme sub-menu controller against real theme files written into the factory and user
// theme folders that sit beside the preset folders. writeTheme lays down each file. The ThemeMenu
// fixture builds a header menu with one item and asks the controller, created on first use, to
// append the sub-menu. describe and makeEntries turn the resulting menu data into readable rows or
// into the entry components a popup would hold. arrowOnto stands in for the keyboard through the
// TestKeys override, so that entry polling sees the down key while the highlight moves, and
// themeChanges counts each call the controller makes to its change callback.
juce::File writeTheme (const juce::File& folder, const juce::String& name, juce::uint32 main, juce::uint32 a = 0xff102030,
                       juce::uint32 b = 0xff405060)
{
    // Formats a colour as "0x" plus exactly eight hex digits, padding with zeros on the left, so a
    // value such as 0x00aa0000 is written as 0x00aa0000 rather than 0xaa0000.
    const auto hex = [] (juce::uint32 c) { return "0x" + juce::String::toHexString ((juce::int64) c).paddedLeft ('0', 8); };
    // The folder may not exist yet in a fresh fixture, and replaceWithText needs it to write the
    // file.
    folder.createDirectory();
    const auto file = pluginCore::FileSystem::getChildFile (folder, name + ".xml");
    // Each file is one element with a main colour and two LFO colour attributes; the LFO colours
    // fall back to fixed defaults when a test only cares about the main one.
    file.replaceWithText ("<theme mainColour=\"" + hex (main) + "\" lfoAColour=\"" + hex (a) + "\" lfoBColour=\"" + hex (b) + "\"/>");
    return file;
}

/** Arrow keys as the test says, in place of the keyboard. */
struct TestKeys : public platform::KeyState
{
    // Only the down key is told apart: a query for any other key returns the up flag, so a test
    // only has to drive these two booleans.
    bool isKeyDown (Key key) const override { return key == Key::down ? down : up; }
    bool up = false, down = false;
};

// Shared by every TEST_F below; the controller is created on first use and is destroyed by
// resetting menuController, which the timer test does to make it go away while entries still
// exist.
struct ThemeMenu : public test::ProductEditorFixture
{
    ThemesManager& themes() { return processor->getThemesManager(); }
    // The theme folders are found from the processor's preset paths through getThemesFolderBeside,
    // one beside each preset folder.
    juce::File factoryThemes() const { return getThemesFolderBeside (paths().factoryPresetsFolder); }
    juce::File userThemes() const { return getThemesFolderBeside (paths().userPresetsFolder); }
    const pluginCore::PresetPaths& paths() const { return processor->getPresetsManager().getPaths(); }

    ThemeMenuController& controller()
    {
        // Created with a callback that only counts changes; after menuController is reset, the
        // next call builds a fresh controller with no memory of earlier menus.
        if (menuController == nullptr)
            menuController = std::make_unique<ThemeMenuController> (themes(), [this] { ++themeChanges; });
        return *menuController;
    }

    /** The header's menu so far (one item), then the theme sub-menu; returns the sub-menu. */
    const pluginCore::MenuData& build()
    {
        // Starting from an empty menu each time keeps the header at one item, so the sub-menu is
        // always the last item and the ids always start at 1000.
        parent = {};
        parent.addItem (1, "Save");
        int next = 1000;
        // The controller appends a separator and the "Theme" sub-menu to parent and moves next
        // past the ids it used: 1000 for Default, then one id for each theme file.
        controller().rebuildThemesSubMenu (parent, next);
        nextId = next;
        // The reference points into parent, so it is valid only until the next build() clears
        // parent.
        return parent.items.back().subMenu;
    }

    /** The sub-menu's entries as the user sees them: "*" before a ticked one, "---" for a separator,
        "(dots)" after an entry drawn with its colours. */
    static std::vector<std::string> describe (const pluginCore::MenuData& menu)
    {
        std::vector<std::string> rows;
        for (const auto& item : menu.items)
        {
            // For example, a ticked "Cold" entry that has a component becomes "*Cold (dots)".
            if (item.kind == pluginCore::MenuData::Item::Kind::separator)
                rows.push_back ("---");
            else
                rows.push_back ((item.ticked ? "*" : "") + item.text.toStdString() + (item.makeComponent ? " (dots)" : ""));
        }
        return rows;
    }

    /** The entry components a juce::PopupMenu made of the sub-menu would hold. */
    static std::vector<std::unique_ptr<juce::PopupMenu::CustomComponent>> makeEntries (const pluginCore::MenuData& menu)
    {
        std::vector<std::unique_ptr<juce::PopupMenu::CustomComponent>> entries;
        for (const auto& item : menu.items)
            if (item.makeComponent)
                entries.push_back (item.makeComponent());
        return entries;
    }

    static ThemeMenuItemComponent& entry (std::vector<std::unique_ptr<juce::PopupMenu::CustomComponent>>& entries, size_t i)
    {
        // at() throws past the end and the reference dynamic_cast throws std::bad_cast on another
        // type, so a wrong entry count or kind fails the test instead of crashing it.
        return dynamic_cast<ThemeMenuItemComponent&> (*entries.at (i));
    }

    /** The keyboard moves the highlight onto entry i (the previous entry loses it). */
    void arrowOnto (std::vector<std::unique_ptr<juce::PopupMenu::CustomComponent>>& entries, size_t i)
    {
        // The down flag is set before any poll so every entry sees an arrow key; polling all
        // entries after clearing the highlights lets the entry that lost the highlight notice the
        // change first.
        keys.down = true;
        for (auto& e : entries)
            e->setHighlighted (false);
        for (auto& e : entries)
            dynamic_cast<ThemeMenuItemComponent&> (*e).poll();
        // Highlighting entry i and then polling it is what starts the preview, as the colour
        // checks in the preview tests show.
        entries.at (i)->setHighlighted (true);
        entry (entries, i).poll();
        // Releasing the key here means any later poll, such as the mouse-hover check, sees no
        // arrow key.
        keys.down = false;
    }

    // Reads the stored property as text; a property that is not there reads as an empty string,
    // which the Default and missing-file tests expect.
    juce::String setting (const juce::Identifier& key) { return processor->getGlobalSettings().getTree().getProperty (key).toString(); }

    TestKeys keys;
    // Replaces the key state for the fixture's lifetime. It is declared after keys, so keys is
    // built before it and destroyed after it.
    platform::ScopedKeyStateOverride keyOverride { keys };
    std::unique_ptr<ThemeMenuController> menuController;
    pluginCore::MenuData parent;
    int nextId = 0;
    // Raised by the controller's callback; each test expects an exact count to tell a preview or a
    // reapply from no change.
    int themeChanges = 0;
};

//==============================================================================
struct ListingCase
{
    std::string name;
    // Names are written to each folder in the order given; the expected rows show the menu sorts
    // them so that numbers compare by value, for example t2 before t10.
    std::vector<const char*> factory, user;
    std::vector<std::string> expected;
};

class ThemeMenuListing : public ThemeMenu, public ::testing::WithParamInterface<ListingCase>
{
};

TEST_P (ThemeMenuListing, ListsDefaultThenTheFactoryThenTheUserThemesWithTheirSeparators)
{
    const auto& c = GetParam();
    for (const auto* n : c.factory)
        writeTheme (factoryThemes(), n, 0xff112233);
    for (const auto* n : c.user)
        writeTheme (userThemes(), n, 0xff445566);

    const auto& themesMenu = build();
    EXPECT_EQ (describe (themesMenu), c.expected);

    // On the header's menu: a separator, then the sub-menu; the ids run on from the header's counter.
    ASSERT_EQ (parent.items.size(), 3u);
    EXPECT_EQ (parent.items[1].kind, pluginCore::MenuData::Item::Kind::separator);
    EXPECT_EQ (parent.items[2].text, "Theme");
    EXPECT_EQ (controller().getDefaultItemId(), 1000);
    // With two factory and two user files, ids 1000 to 1004 are used and next ends at 1005.
    EXPECT_EQ (nextId, 1001 + static_cast<int> (c.factory.size() + c.user.size()));
    // getItems lists only the theme files, without Default, numbered from 1001 in menu order.
    for (size_t i = 0; i < controller().getItems().size(); ++i)
        EXPECT_EQ (controller().getItems()[i].itemId, 1001 + static_cast<int> (i));
}

// Every case has a ticked Default because no theme has been selected in a fresh fixture; a
// separator appears only before a group that has files.
INSTANTIATE_TEST_SUITE_P (
    Folders, ThemeMenuListing,
    ::testing::Values (
        ListingCase { "noThemeFiles", {}, {}, { "*Default (dots)" } },
        ListingCase { "onlyUserThemes", {}, { "Mine" }, { "*Default (dots)", "---", "Mine (dots)" } },
        ListingCase { "onlyFactoryThemes", { "t10", "t2" }, {}, { "*Default (dots)", "---", "t2 (dots)", "t10 (dots)" } },
        ListingCase { "both",
                      { "beta", "Alpha" },
                      { "zed", "Mine" },
                      { "*Default (dots)", "---", "Alpha (dots)", "beta (dots)", "---", "Mine (dots)", "zed (dots)" } }),
    test::CaseName());

TEST_F (ThemeMenu, TheThemeInForceIsTickedByItsFullPathAndDefaultIsNot)
{
    writeTheme (factoryThemes(), "Warm", 0xff112233);
    const auto cold = writeTheme (userThemes(), "Cold", 0xff445566);
    // Selecting Cold by its file makes it the theme in force, so Default loses its tick.
    ASSERT_TRUE (themes().selectThemeFile (cold));

    EXPECT_EQ (describe (build()), (std::vector<std::string> { "Default (dots)", "---", "Warm (dots)", "---", "*Cold (dots)" }));

    // Building again replaces parent; separators have no component, so five rows give three
    // entries.
    auto entries = makeEntries (build());
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_FALSE (entry (entries, 0).isTicked());
    EXPECT_TRUE (entry (entries, 2).isTicked());
    // The Cold entry carries the colours read from the file that writeTheme wrote.
    EXPECT_EQ (entry (entries, 2).getColours().mainColour, juce::Colour (0xff445566));
}

// A theme file whose name starts with "~" (no home folder) shows its colours and is chosen like any other.
TEST_F (ThemeMenu, AThemeNamedWithATildeShowsItsColoursAndIsChosen)
{
    const auto dusk = writeTheme (userThemes(), "~Dusk", 0xff203040);
    ASSERT_TRUE (dusk.isAChildOf (userThemes()));

    EXPECT_EQ (describe (build()), (std::vector<std::string> { "*Default (dots)", "---", "~Dusk (dots)" }));
    auto entries = makeEntries (build());
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entry (entries, 1).getColours().mainColour, juce::Colour (0xff203040));

    // getItems skips Default, so index 0 is the only theme file here.
    const auto id = controller().getItems()[0].itemId;
    // The id is claimed by the controller; together with menuClosed on the same id it selects the
    // theme, stores its full path and calls the change callback exactly once.
    EXPECT_TRUE (controller().handleMenuResult (id));
    controller().menuClosed (id);
    EXPECT_EQ (themes().getCurrentTheme().file, dusk.getFullPathName());
    EXPECT_EQ (themes().getCurrentColours().mainColour, juce::Colour (0xff203040));
    EXPECT_EQ (setting (ThemesManager::selectedThemeFileKey), dusk.getFullPathName());
    EXPECT_EQ (themeChanges, 1);
}

//==============================================================================
TEST_F (ThemeMenu, TheDownKeyPreviewsTheHighlightedThemeAndADismissalBringsTheFormerThemeBack)
{
    const auto warm = writeTheme (factoryThemes(), "Warm", 0xffaa0000);
    const auto cold = writeTheme (factoryThemes(), "Cold", 0xff0000aa);
    ASSERT_TRUE (themes().selectThemeFile (warm));
    // The stored path is captured so the test can show that a preview leaves it untouched.
    const auto savedFile = setting (ThemesManager::selectedThemeFileKey);

    // Cold comes before Warm because the menu is sorted by name, not by the order the files were
    // written.
    auto entries = makeEntries (build()); // Default, Cold, Warm
    ASSERT_EQ (entries.size(), 3u);

    arrowOnto (entries, 1);
    EXPECT_EQ (themes().getCurrentColours().mainColour, juce::Colour (0xff0000aa)) << "previewed";
    // The single change is the preview: selectThemeFile before build did not go through the
    // controller's callback.
    EXPECT_EQ (themeChanges, 1);
    EXPECT_EQ (setting (ThemesManager::selectedThemeFileKey), savedFile) << "a preview saves nothing";

    arrowOnto (entries, 0);
    // Moving onto Default previews the built-in colours.
    EXPECT_EQ (themes().getCurrentColours(), themes().getDefaultColours());

    // The mouse takes over: hovering another entry previews nothing.
    entry (entries, 0).mouseMove (test::mouseEvent (entry (entries, 0), {}));
    entries[0]->setHighlighted (false);
    entries[1]->setHighlighted (true);
    entry (entries, 1).poll();
    EXPECT_EQ (themes().getCurrentColours(), themes().getDefaultColours());

    // A result of 0 means nothing was chosen, so the theme that was in force before the menu
    // opened comes back and the preview is no longer armed.
    controller().menuClosed (0);
    EXPECT_EQ (themes().getCurrentTheme().file, warm.getFullPathName());
    EXPECT_EQ (themes().getCurrentColours().mainColour, juce::Colour (0xffaa0000));
    EXPECT_FALSE (controller().isPreviewArmed());
    (void) cold;
}

TEST_F (ThemeMenu, OpeningAndDismissingWithoutTouchingAnythingReappliesTheSameThemeOnce)
{
    const auto warm = writeTheme (factoryThemes(), "Warm", 0xffaa0000);
    ASSERT_TRUE (themes().selectThemeFile (warm));

    build();
    // Even with nothing previewed, the dismissal reapplies the former theme, which counts as one
    // change.
    controller().menuClosed (0);
    EXPECT_EQ (themeChanges, 1);
    EXPECT_EQ (themes().getCurrentTheme().file, warm.getFullPathName());

    // Another item of the header's menu chosen: the same.
    build();
    // Id 1 is the header's "Save" item, not a theme id, so for the theme it counts as a dismissal
    // and reapplies once more.
    controller().menuClosed (1);
    EXPECT_EQ (themeChanges, 2);
}

TEST_F (ThemeMenu, ChoosingThePreviewedThemeKeepsItAndANewProcessorStartsWithIt)
{
    writeTheme (factoryThemes(), "Warm", 0xffaa0000);
    const auto cold = writeTheme (userThemes(), "Cold", 0xff0000aa);

    auto entries = makeEntries (build()); // Default, Warm, Cold
    arrowOnto (entries, 2);

    // getItems skips Default, so index 1 is Cold, the user file, which is entry 2.
    const auto coldId = controller().getItems()[1].itemId;
    EXPECT_TRUE (controller().handleMenuResult (coldId));
    controller().menuClosed (coldId);

    EXPECT_EQ (themes().getCurrentTheme().file, cold.getFullPathName());
    // Both the theme's name and its full path are stored.
    EXPECT_EQ (setting (ThemesManager::selectedThemeKey), "Cold");
    EXPECT_EQ (setting (ThemesManager::selectedThemeFileKey), cold.getFullPathName());

    // A processor created afterwards starts in Cold, which shows that the choice outlives this
    // processor.
    auto another = createPluginProcessor();
    EXPECT_EQ (another->getThemesManager().getCurrentColours().mainColour, juce::Colour (0xff0000aa));
}

TEST_F (ThemeMenu, ChoosingDefaultClearsBothSettings)
{
    const auto warm = writeTheme (factoryThemes(), "Warm", 0xffaa0000);
    ASSERT_TRUE (themes().selectThemeFile (warm));

    build();
    // Default has its own id, 1000 here; choosing it leaves both settings empty rather than
    // storing a name.
    EXPECT_TRUE (controller().handleMenuResult (controller().getDefaultItemId()));
    controller().menuClosed (controller().getDefaultItemId());

    EXPECT_EQ (themes().getCurrentColours(), themes().getDefaultColours());
    EXPECT_EQ (setting (ThemesManager::selectedThemeKey), "");
    EXPECT_EQ (setting (ThemesManager::selectedThemeFileKey), "");
}

TEST_F (ThemeMenu, AThemeFileGoneBeforeItIsChosenChangesNothing)
{
    const auto warm = writeTheme (factoryThemes(), "Warm", 0xffaa0000);
    build();
    const auto id = controller().getItems()[0].itemId;
    // The id was handed out while the file existed; deleting the file before the result arrives
    // tests a stale entry.
    warm.deleteFile();

    // The id is still claimed, but with the file missing there is no change and nothing is stored.
    EXPECT_TRUE (controller().handleMenuResult (id)) << "the id is still the menu's";
    EXPECT_EQ (themeChanges, 0);
    EXPECT_EQ (setting (ThemesManager::selectedThemeFileKey), "");
    // The sub-menu's ids start at 1000, so 5 is not one of them; the controller declines it and
    // leaves it to the header.
    EXPECT_FALSE (controller().handleMenuResult (5)) << "another item of the header's menu";
}

TEST_F (ThemeMenu, TheHeadersPresetMenuReachesTheControllerThroughItsThreeHooks)
{
    const auto warm = writeTheme (factoryThemes(), "Warm", 0xffaa0000);
    pluginCore::PresetActionsMenu header (*processor);
    // Once connected, the header's own addItemsTo appends the Theme sub-menu, and its menuFinished
    // passes the result to the controller, which applies the theme and disarms the preview.
    controller().connectTo (header);

    pluginCore::MenuData menu;
    int next = 1000;
    header.addItemsTo (menu, next);
    ASSERT_FALSE (menu.items.empty());
    EXPECT_EQ (menu.items.back().text, "Theme");

    const auto warmId = controller().getItems()[0].itemId;
    header.menuFinished (warmId);
    EXPECT_EQ (themes().getCurrentTheme().file, warm.getFullPathName());
    EXPECT_FALSE (controller().isPreviewArmed());
}

//==============================================================================
TEST_F (ThemeMenu, EntryTimersStopWhenTheControllerGoesAndNeverReachIt)
{
    writeTheme (factoryThemes(), "Warm", 0xffaa0000);
    const auto themesMenu = build(); // a copy: the menu data outlives the controller
    auto entries = makeEntries (themesMenu);
    ASSERT_EQ (entries.size(), 2u);
    // An entry polls only once it has a parent, so an entry not yet in a window has no running
    // timer.
    EXPECT_FALSE (entry (entries, 1).isPolling()) << "not in a menu window yet";

    juce::Component window; // what a menu window is to its entries: their parent
    for (auto& e : entries)
        window.addChildComponent (*e);
    EXPECT_TRUE (entry (entries, 1).isPolling());
    // Both entries register with the controller while they have a parent; destroying the
    // controller must stop their timers.
    EXPECT_EQ (controller().getLiveItemComponents().size(), 2);

    const auto before = themes().getCurrentTheme();
    menuController.reset();

    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_FALSE (entry (entries, i).isPolling());

    // A late tick (a key down, the highlight arriving) does nothing: no preview, no crash.
    keys.down = true;
    entries[1]->setHighlighted (true);
    // This poll comes after the controller is gone and must touch neither the themes manager nor
    // the callback.
    entry (entries, 1).poll();
    EXPECT_EQ (themes().getCurrentTheme().file, before.file);
    EXPECT_EQ (themeChanges, 0);

    // The menu data asked for entries after the controller went gets none.
    for (const auto& item : themesMenu.items)
    {
        if (item.makeComponent)
        {
            // Once the controller is gone, each factory returns null instead of an entry tied to
            // it.
            EXPECT_EQ (item.makeComponent(), nullptr);
        }
    }

    // Running the message loop past pending timers would reach any timer that still pointed at the
    // destroyed controller.
    test::runMessageLoopPastTimers (100); // timers that should be gone
}

TEST_F (ThemeMenu, EntriesOfAMenuThatClosedLeaveTheControllersListOfLiveEntries)
{
    // With no theme files, only Default has an entry, so one live entry exists while the vector is
    // alive and none once it is destroyed at the end of the block.
    build();
    {
        auto entries = makeEntries (build());
        EXPECT_EQ (controller().getLiveItemComponents().size(), 1);
    }
    EXPECT_EQ (controller().getLiveItemComponents().size(), 0);
}

//==============================================================================
// Through the editor: the theme reaches the look-and-feel and every panel, and a preview does not
// outlive the editor.
TEST_F (ThemeMenu, AChosenThemeRecoloursTheEditorAndAPreviewEndsWithTheEditor)
{
    // Warm gets its own LFO colours so that lfoBColour can be checked apart from the main colour.
    const auto warm = writeTheme (factoryThemes(), "Warm", 0xffaa0000, 0xff00aa00, 0xff0000aa);
    const auto cold = writeTheme (factoryThemes(), "Cold", 0xff00cccc);

    auto editor = openEditor();
    auto& look = editor->getProductLookAndFeel();
    EXPECT_EQ (look.mainColour, themes().getDefaultColours().mainColour);

    auto& menu = editor->getThemeMenuController();
    pluginCore::MenuData data;
    int next = 1000;
    menu.rebuildThemesSubMenu (data, next);
    // Cold sorts before Warm, so Warm is index 1 of getItems.
    const auto warmId = menu.getItems()[1].itemId;
    ASSERT_EQ (menu.getItems()[1].file, warm.getFullPathName());
    menu.handleMenuResult (warmId);
    menu.menuClosed (warmId);

    EXPECT_EQ (look.mainColour, juce::Colour (0xffaa0000));
    EXPECT_EQ (look.lfoBColour, juce::Colour (0xff0000aa));
    // The look-and-feel's slider thumb colour follows the theme's main colour.
    EXPECT_EQ (look.findColour (juce::Slider::thumbColourId), juce::Colour (0xffaa0000));

    // The panels took the colours too: a knob of the main panel has the theme's main colour.
    bool anyPanelControlRecoloured = false;
    // isColourSpecified is true only for a colour set on the component itself, so a match means a
    // panel recoloured that control rather than it inheriting the colour from the look-and-feel.
    for (auto* knob : findAll<juce::Component> (*editor))
        anyPanelControlRecoloured |= knob->isColourSpecified (juce::Slider::thumbColourId)
                                     && knob->findColour (juce::Slider::thumbColourId) == juce::Colour (0xffaa0000);
    EXPECT_TRUE (anyPanelControlRecoloured);

    // A preview with the editor closing: the chosen theme stays in force.
    data = {};
    next = 1000;
    menu.rebuildThemesSubMenu (data, next);
    // data started empty, so its last item is the Theme sub-menu; Default and the two files give
    // three entries.
    auto entries = makeEntries (data.items.back().subMenu);
    arrowOnto (entries, 1); // Cold
    EXPECT_EQ (themes().getCurrentColours().mainColour, juce::Colour (0xff00cccc));
    // Destroying the editor while Cold is previewed must leave the chosen Warm theme in force.
    editor.reset();
    EXPECT_EQ (themes().getCurrentTheme().file, warm.getFullPathName());
    (void) cold;
}
} // namespace
} // namespace zv::Grelm2
