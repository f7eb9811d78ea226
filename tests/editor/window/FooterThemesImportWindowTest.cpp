// The footer's tooltips menu and strip, the theme menu open over the editor and the import of the
// earlier product's presets with its progress window, in a real window (menus and the progress window
// need a display). Pictures go to build/pictures/editor.

#include "editor/PluginAudioProcessorEditor.h"
#include "editor/PluginEntry.h"
#include "platform/KeyState.h"
#include "product/GrelmPresetImport.h"
#include "support/ChildProcessMode.h"
#include "support/EditorTestUtils.h"
#include "support/OwnTime.h"
#include "support/SlowFileWrites.h"
#include "support/TempFolders.h"
#include "support/TestPlatform.h"
#include "support/TimeScale.h"
#include "support/WindowTests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace zv::Grelm2
{
namespace
{
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor").getFullPathName();

using test::movePointerTo;
using test::openModals;
using test::showOnScreen;

struct HeldKeys : public platform::KeyState
{
    bool isKeyDown (Key key) const override { return key == Key::down && down; }
    bool down = false;
};

struct FooterThemesImportWindow : public ::testing::Test
{
    void SetUp() override { test::requireVirtualScreen(); }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test::deliverPendingMessages();
    }

    std::unique_ptr<PluginAudioProcessorEditor> openEditor (int width = 1270, int height = 500)
    {
        processor->setEditorSize (width, height);
        return std::unique_ptr<PluginAudioProcessorEditor> (dynamic_cast<PluginAudioProcessorEditor*> (processor->createEditor()));
    }


    /** A press and release through the window's own dispatch, at the centre of a component. */
    static void click (juce::Component& editor, juce::Component& target, juce::ModifierKeys button)
    {
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = editor.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, button, 0.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now + 50);
        EXPECT_TRUE (test::deliverPendingMessages()); // what the click posted
    }

    /** The editor's child that is a modal menu window, if any. */
    static juce::Component* findMenu (juce::Component& editor)
    {
        auto* window = test::findMenuWindow (editor);
        return window != nullptr && window->getName() == "menu" ? window : nullptr;
    }

    test::ScopedTestPlatform platform;
    std::unique_ptr<PluginAudioProcessor> processor = createPluginProcessor();
};

//==============================================================================
TEST_F (FooterThemesImportWindow, ARightClickOnTheStripOrTheComboBoxOpensTheTooltipsMenuALeftClickDoesNot)
{
    auto editor = openEditor();
    showOnScreen (*editor);
    auto& footer = editor->getFooter();

    click (*editor, footer.tooltipDisplay, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (findMenu (*editor), nullptr);

    click (*editor, footer.tooltipDisplay, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return findMenu (*editor) != nullptr; }));
    auto* menu = findMenu (*editor);
    const auto image = test::snapshot (*editor);
    test::writePicture (image, picturesFolder, "footer_tooltips_menu");

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return openModals() == 0; }));
    EXPECT_TRUE (footer.tooltipDisplay.isVisible()) << "dismissed: nothing changed";
    (void) menu;

    click (*editor, footer.oversamplingControl.comboControl.getComboBox(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return findMenu (*editor) != nullptr; }));

    // Closing the editor with the menu open changes nothing.
    editor.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return openModals() == 0; }));
    EXPECT_TRUE (test::runMessageLoopPastTimers (100)); // the menu's answer, which JUCE delivers later
    EXPECT_TRUE (getShowTooltipsSetting (*processor));
}

// The footer hears its children's clicks and its own: a right click in its margin opens one menu, not two.
TEST_F (FooterThemesImportWindow, ARightClickInTheFootersOwnMarginOpensOneMenu)
{
    auto editor = openEditor();
    showOnScreen (*editor);
    auto& footer = editor->getFooter();

    juce::Component margin;
    margin.setBounds (footer.getWidth() - footer.getHeight() / 2 - 2, 4, 2, 2); // right of the choice
    ASSERT_GT (margin.getX(), footer.oversamplingControl.getRight());
    footer.addChildComponent (margin); // only to name the point; hidden, so the footer gets the click
    click (*editor, margin, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    footer.removeChildComponent (&margin);

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return findMenu (*editor) != nullptr; }));
    EXPECT_TRUE (test::runMessageLoopPastTimers (100)); // a second menu would be on its way
    int menus = 0;
    for (auto* child : editor->getChildren())
        menus += child->getName() == "menu" && child->isVisible() ? 1 : 0;
    EXPECT_EQ (menus, 1);
}

TEST_F (FooterThemesImportWindow, TheStripShowsTheTooltipUnderThePointerWithItsEmphasis)
{
    auto editor = openEditor();
    auto& footer = editor->getFooter();
    auto& box = footer.oversamplingControl.comboControl.getComboBox();
    const juce::String tooltip ("Drive Oversample: **x2**, **x4** or **x8** against aliasing");
    box.setTooltip (tooltip);
    showOnScreen (*editor);

    movePointerTo (box.getScreenBounds().getCentre());
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return footer.tooltipDisplay.getTooltipText() == tooltip; }))
        << footer.tooltipDisplay.getTooltipText();
    EXPECT_TRUE (test::deliverPendingMessages());

    const auto image = test::snapshot (footer, 2.0f);
    test::writePicture (image, picturesFolder, "footer_tooltip_emphasis");
    movePointerTo ({ 1915, 1075 });
}

//==============================================================================
TEST_F (FooterThemesImportWindow, TheThemeMenuOpenPreviewsTheEntryTheKeyboardReached)
{
    const auto factoryThemes = getThemesFolderBeside (processor->getPresetsManager().getPaths().factoryPresetsFolder);
    factoryThemes.createDirectory();
    for (const auto& file : juce::File (GRELM2_SOURCE_DIR).getChildFile ("resources/themes").findChildFiles (juce::File::findFiles, false, "*.xml"))
        ASSERT_TRUE (file.copyFileTo (factoryThemes.getChildFile (file.getFileName())));

    auto editor = openEditor();
    showOnScreen (*editor);
    auto& controller = editor->getThemeMenuController();

    pluginCore::MenuData data;
    int next = 1000;
    controller.rebuildThemesSubMenu (data, next);
    ASSERT_EQ (controller.getItems().size(), 3u);

    // The pointer away from where the menu opens, so no entry starts highlighted.
    movePointerTo ({ 1915, 1075 });

    int result = -1;
    const auto area = editor->getLocalArea (&editor->getMainComponent(), juce::Rectangle<int> (40, 10, 1, 1));
    toPopupMenu (data.items.back().subMenu)
        .showMenuAsync (juce::PopupMenu::Options().withParentComponent (editor.get()).withTargetScreenArea (editor->localAreaToGlobal (area)),
                        [&result] (int r) { result = r; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return findMenu (*editor) != nullptr; }));

    // The Down key held while the pointer rests on "Glacier": it is previewed on the editor.
    HeldKeys keys;
    platform::ScopedKeyStateOverride held (keys);
    auto live = controller.getLiveItemComponents();
    ASSERT_EQ (live.size(), 4);
    auto* glacier = live[2];
    ASSERT_EQ (glacier->getThemeName(), "Glacier");
    keys.down = true;
    movePointerTo (glacier->getScreenBounds().getCentre());
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        return processor->getThemesManager().getCurrentColours().mainColour == juce::Colour (0xff3fb8c9);
    }));
    keys.down = false;
    EXPECT_TRUE (test::deliverPendingMessages());

    test::writePicture (test::snapshot (*editor), picturesFolder, "theme_menu_open");

    // Dismissed: the theme in force before comes back.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return result == 0; }));
    controller.menuClosed (result);
    EXPECT_EQ (processor->getThemesManager().getCurrentColours(), processor->getThemesManager().getDefaultColours());
    movePointerTo ({ 1915, 1075 });
}

// The editor closes while its theme menu is open and the Down key is held: the menu goes, its entries'
// timers never reach the controller that went with the editor, and the theme in force before stays.
TEST_F (FooterThemesImportWindow, ClosingTheEditorWithTheThemeMenuOpenEndsThePreviewAndTheEntriesTimers)
{
    const auto factoryThemes = getThemesFolderBeside (processor->getPresetsManager().getPaths().factoryPresetsFolder);
    factoryThemes.createDirectory();
    for (const auto& file : juce::File (GRELM2_SOURCE_DIR).getChildFile ("resources/themes").findChildFiles (juce::File::findFiles, false, "*.xml"))
        ASSERT_TRUE (file.copyFileTo (factoryThemes.getChildFile (file.getFileName())));
    ASSERT_TRUE (processor->getThemesManager().selectThemeByName ("Moss"));

    auto editor = openEditor();
    showOnScreen (*editor);
    auto& controller = editor->getThemeMenuController();
    pluginCore::MenuData data;
    int next = 1000;
    controller.rebuildThemesSubMenu (data, next);
    movePointerTo ({ 1915, 1075 });
    toPopupMenu (data.items.back().subMenu).showMenuAsync (juce::PopupMenu::Options().withParentComponent (editor.get()));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return findMenu (*editor) != nullptr; }));

    HeldKeys keys;
    platform::ScopedKeyStateOverride held (keys);
    keys.down = true;
    auto live = controller.getLiveItemComponents();
    ASSERT_EQ (live.size(), 4);
    juce::Array<juce::Component::SafePointer<ThemeMenuItemComponent>> entries;
    for (auto* e : live)
        entries.add (e);
    movePointerTo (live[1]->getScreenBounds().getCentre()); // Ember
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        return processor->getThemesManager().getCurrentColours().mainColour == juce::Colour (0xffe8772e);
    }));

    editor.reset();
    for (auto& e : entries)
    {
        if (auto* entry = e.getComponent())
        {
            EXPECT_FALSE (entry->isPolling());
        }
    }
    EXPECT_TRUE (test::runMessageLoopPastTimers (100)); // ticks that must not come
    EXPECT_EQ (openModals(), 0);
    EXPECT_EQ (processor->getThemesManager().getCurrentTheme().name, "Moss");
    movePointerTo ({ 1915, 1075 });
}

//==============================================================================
struct ImportWindow : public FooterThemesImportWindow
{
    void writeOldPresets (int count)
    {
        const auto folder = getGrelmPresetsFolder();
        for (int i = 0; i < count; ++i)
        {
            const auto file = folder.getChildFile ((i % 2 == 0 ? "Bass/" : "") + juce::String ("Old ") + juce::String (i) + ".zvpreset");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<Grelm version=\"1.0\"><PARAMS drive=\"" + juce::String (10 * i) + "\" bypassFilter=\"1\"/></Grelm>");
        }
    }

    juce::File userPresets() { return processor->getPresetsManager().getPaths().userPresetsFolder; }
    int importedCount() { return userPresets().findChildFiles (juce::File::findFiles, true, "*.zvpreset").size(); }

    /** An editor on the screen whose prompt was answered "yes" with "Don't ask me again" ticked, once
        its import has finished. */
    void importWithDontAskAgain (std::unique_ptr<PluginAudioProcessorEditor>& editorOut)
    {
        auto editor = openEditor();
        auto& prompt = editor->getImportPrompt();
        ASSERT_TRUE (prompt.isVisible());
        showOnScreen (*editor);

        prompt.getDontAskAgainToggle().setToggleState (true, juce::sendNotificationSync);
        prompt.getDialog().getButton2().triggerClick();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return prompt.isImportFinished(); }, 10000));
        editorOut = std::move (editor);
    }
};

TEST_F (ImportWindow, YesImportsBehindAProgressWindowThatClosesWhenDone)
{
    writeOldPresets (6);
    auto editor = openEditor();
    auto& prompt = editor->getImportPrompt();
    ASSERT_TRUE (prompt.isVisible());
    showOnScreen (*editor);
    test::writePicture (test::snapshot (*editor), picturesFolder, "import_prompt");

    // The worker waits before its fourth file until the picture is taken.
    juce::WaitableEvent release;
    std::atomic<int> reached { 0 };
    prompt.beforeEachFile = [&] (int done)
    {
        reached = done;
        if (done == 3)
            release.wait (10000);
    };

    prompt.getDialog().getButton2().triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return prompt.getConverter() != nullptr; }));
    auto* converter = prompt.getConverter();
    auto* window = converter->getAlertWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_FALSE (isImportPromptDeclined (processor->getGlobalSettings()));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reached.load() == 3 && window->isShowing(); }));
    EXPECT_TRUE (test::runMessageLoopPastTimers (300)); // the bar catches up on its window's timer

    EXPECT_EQ (window->getName(), "Importing your Grelm Presets...");
    EXPECT_TRUE (window->isCurrentlyModal (false));
    test::writePicture (test::snapshot (*window), picturesFolder, "import_progress");

    release.signal();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return prompt.isImportFinished(); }));
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (importedCount(), 6);
    EXPECT_EQ (converter->getSummary().imported, 6);
    EXPECT_TRUE (userPresets().getChildFile ("Bass/Old 0.zvpreset").existsAsFile());

    // Everything has its counterpart now: the next editor asks nothing.
    editor.reset();
    auto next = openEditor();
    EXPECT_FALSE (next->getImportPrompt().isVisible());
}

TEST_F (ImportWindow, ClosingTheEditorDuringTheImportStopsItBetweenTwoFilesAtOnce)
{
    writeOldPresets (6);
    auto editor = openEditor();
    auto& prompt = editor->getImportPrompt();
    showOnScreen (*editor);

    std::atomic<int> reached { 0 };
    prompt.beforeEachFile = [&] (int done)
    {
        reached = done;
        if (done >= 2)
            juce::Thread::sleep (50); // a slow disk
    };
    prompt.getDialog().getButton2().triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reached.load() >= 2; }));

    // Closing waits a second at most for the worker; one that stops between two files ends well
    // before. The time the message thread waited for a CPU (a busy machine) is not the close's.
    const test::OwnTimeStopwatch closing;
    editor.reset();
    EXPECT_LT (closing.elapsedMilliseconds(), 1000.0);

    EXPECT_TRUE (test::runMessageLoopUntil ([] { return openModals() == 0; }));
    EXPECT_LT (importedCount(), 6);

    // Whatever is left is offered again by the next editor.
    auto next = openEditor();
    EXPECT_TRUE (next->getImportPrompt().isVisible());
}
// A web of links below the earlier product's folder (each folder linking twice to the next: thousands
// of ways to one preset) made the worker's listing run for seconds, deaf to the stop request, and the
// editor waited for it without limit. Closing now returns within a second.
TEST_F (ImportWindow, ClosingTheEditorWhileTheWorkerListsALinkedTreeReturnsWithinASecond)
{
    writeOldPresets (6);
    const auto web = getGrelmPresetsFolder().getSiblingFile ("web");
    constexpr int levels = 14;
    for (int i = 0; i <= levels; ++i)
        web.getChildFile ("L" + juce::String (i)).createDirectory();
    for (int i = 0; i < levels; ++i)
        for (const auto* link : { "a", "b" })
            ASSERT_TRUE (web.getChildFile ("L" + juce::String (i + 1)).createSymbolicLink (web.getChildFile ("L" + juce::String (i)).getChildFile (link), true));
    web.getChildFile ("L" + juce::String (levels)).getChildFile ("Deep.zvpreset").replaceWithText ("<Grelm version=\"1.0\"><PARAMS/></Grelm>");
    ASSERT_TRUE (web.getChildFile ("L0").createSymbolicLink (getGrelmPresetsFolder().getChildFile ("web"), true));

    auto editor = openEditor();
    auto& prompt = editor->getImportPrompt();
    ASSERT_TRUE (prompt.isVisible());
    showOnScreen (*editor);

    prompt.getDialog().getButton2().triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return prompt.getConverter() != nullptr; })); // its worker starts with the listing

    const test::OwnTimeStopwatch closing;
    editor.reset();
    EXPECT_LT (closing.elapsedMilliseconds(), 1000.0);
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return openModals() == 0; }));

    // The one preset below the web is offered once, not once for each way to it.
    const ImportFolders folders { getGrelmPresetsFolder(), userPresets(), ".zvpreset" };
    EXPECT_EQ (listOldPresets (folders).size(), 7);
}

// A worker still inside a file when its editor closes (every write to the user presets folder takes
// 1.8 s: a slow disk) outlives the editor's wait of a second; it finishes that file and ends, and its
// window hides. An editor opened right then (here: the moment the window hides) installs the shared
// look-and-feel anew, and JUCE lays out every window on the desktop again, the hidden progress window
// too: that window was centred over the closed editor once, by position, and keeps nothing of it.
// Round after round, as a user who closes and opens the plug-in quickly; the sanitizer build sees a
// window that reads the closed editor.
TEST_F (ImportWindow, AnEditorOpenedAsAWorkerThatOutlivedItsEditorEndsFindsNothingOfTheClosedOne)
{
    writeOldPresets (8);

    struct SlowDisk
    {
        explicit SlowDisk (const juce::File& folder)
        {
            test::slowDownFileWrites (std::chrono::milliseconds (1800), folder.getFullPathName().toStdString());
        }
        ~SlowDisk() { test::slowDownFileWrites (std::chrono::microseconds (0)); }
    } slowDisk (userPresets());

    /** Calls back once, when the window it watches hides. */
    struct WhenHidden : juce::ComponentListener
    {
        WhenHidden (juce::Component& c, std::function<void()> f) : window (&c), onHidden (std::move (f)) { c.addComponentListener (this); }
        ~WhenHidden() override
        {
            if (window != nullptr)
                window->removeComponentListener (this);
        }

        void componentVisibilityChanged (juce::Component& c) override
        {
            if (! c.isVisible())
                if (const auto f = std::exchange (onHidden, nullptr))
                    f();
        }

        juce::Component::SafePointer<juce::Component> window;
        std::function<void()> onHidden;
    };

    constexpr int rounds = 4;
    auto editor = openEditor();

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto& prompt = editor->getImportPrompt();
        ASSERT_TRUE (prompt.isVisible());
        showOnScreen (*editor, { 100 + 150 * round, 80 + 60 * round });
        const auto closedEditorCentre = editor->getScreenBounds().getCentre();

        const auto begun = test::slowedWritesBegun();
        prompt.getDialog().getButton2().triggerClick();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return prompt.getConverter() != nullptr; }));
        juce::Component::SafePointer<juce::AlertWindow> progress (prompt.getConverter()->getAlertWindow());
        ASSERT_NE (progress, nullptr);
        EXPECT_EQ (progress->getBounds().getCentre(), closedEditorCentre);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return test::slowedWritesBegun() > begun; }));

        editor.reset();
        ASSERT_GT (test::slowedWritesBegun(), test::slowedWritesEnded()) << "the file ended before the editor had closed";
        ASSERT_NE (progress, nullptr);

        std::optional<juce::Point<int>> laidOutAt;
        WhenHidden reopen (*progress, [&]
        {
            editor = openEditor();
            if (progress != nullptr)
                laidOutAt = progress->getBounds().getCentre();
        });

        // The file is finished, then the worker stops, its window hides and the next editor opens.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return editor != nullptr; }));
        ASSERT_TRUE (laidOutAt.has_value());
        EXPECT_NE (*laidOutAt, closedEditorCentre) << "the hidden window was laid out around the closed editor";
        EXPECT_EQ (importedCount(), round + 1);

        // The worker's object goes once it has ended, with its window.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return progress == nullptr; }));
    }

    EXPECT_EQ (openModals(), 0);
    EXPECT_TRUE (editor->getImportPrompt().isVisible());
}

// The last instance goes, and the program ends, while a worker that outlived its editor is inside a
// file (each write takes 1.5 s: past the editor's wait of a second, within the wait at shutdown): a
// process of its own, as a host that closes the plug-in and exits.
namespace
{
const test::ChildMode lastInstanceGoesMidFile ("last-instance-goes-mid-file", [] (const juce::StringArray& args) -> int
{
    if (args.size() != 2)
        return 1;

    juce::String userPresetsFolder;
    {
        platform::ScopedPlatformOverride folders { juce::File (args[0]), juce::File (args[1]), "en" };
        auto processor = createPluginProcessor();
        userPresetsFolder = processor->getPresetsManager().getPaths().userPresetsFolder.getFullPathName();
        test::slowDownFileWrites (std::chrono::milliseconds (1500), userPresetsFolder.toStdString());

        std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
        auto* editor = dynamic_cast<PluginAudioProcessorEditor*> (created.get());
        if (editor == nullptr || ! editor->getImportPrompt().isVisible())
            return 2;

        auto& prompt = editor->getImportPrompt();
        prompt.getDialog().getButton2().triggerClick();
        if (! test::runMessageLoopUntil ([] { return test::slowedWritesBegun() > 0; }))
            return 3;

        created.reset();
        if (test::slowedWritesEnded() != 0)
            return 4; // the file ended before the editor had closed
    }

    test::tellParent (userPresetsFolder);
    return 0;
});
} // namespace

TEST_F (ImportWindow, TheLastInstanceGoingWhileAWorkerIsInsideAFileEndsTheProgramWithTheFileWhole)
{
    test::ScopedTempFolder temp;
    for (int i = 0; i < 3; ++i)
        temp.makeFile ("user/Zelvar/Grelm/presets/Old " + juce::String (i) + ".zvpreset",
                       "<Grelm version=\"1.0\"><PARAMS drive=\"" + juce::String (10 * i) + "\" bypassFilter=\"1\"/></Grelm>");
    ASSERT_TRUE ((temp / "common").createDirectory());

    auto child = test::startChild ("last-instance-goes-mid-file", { (temp / "user").getFullPathName(), (temp / "common").getFullPathName() });
    ASSERT_NE (child, nullptr);

    // Read as it comes, to time the end of the process from the result, which the child gives just
    // before it returns (JUCE's shutdown follows).
    using Clock = std::chrono::steady_clock;
    std::string text;
    std::optional<Clock::time_point> toldAt;
    char c = 0;
    while (child->readProcessOutput (&c, 1) == 1)
    {
        text.push_back (c);
        if (! toldAt.has_value() && juce::String (text).endsWith ("]]") && juce::String (text).contains ("[[result:"))
            toldAt = Clock::now();
    }
    const auto endedAt = Clock::now();
    const auto output = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));

    ASSERT_EQ (test::waitForChild (child.get(), 10000), 0) << output;
    ASSERT_TRUE (toldAt.has_value()) << output;
    const auto afterMs = std::chrono::duration<double, std::milli> (endedAt - *toldAt).count();
    EXPECT_LT (afterMs, 1200.0 * test::timeScale) << output;
    std::cout << "[ figures  ] the program ended " << afterMs << " ms after its last instance went\n";

    // What the program printed once its last instance had gone (JUCE's shutdown, its leak detector).
    const auto atTheEnd = output.fromFirstOccurrenceOf ("[[result:", false, false).fromFirstOccurrenceOf ("]]", false, false);
    EXPECT_FALSE (atTheEnd.contains ("Leaked objects")) << output;
    EXPECT_FALSE (atTheEnd.contains ("JUCE Assertion failure")) << output;

    // The file the worker was inside was finished before the program ended; nothing cut is left.
    const juce::File userPresetsFolder (test::resultFromChild (output));
    const auto written = userPresetsFolder.findChildFiles (juce::File::findFiles, true, "*");
    EXPECT_EQ (written.size(), 1) << output;
    for (const auto& file : written)
    {
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr) << file.getFullPathName() << " is cut: " << file.loadFileAsString();
        EXPECT_EQ (xml->getTagName(), "Grelm2");
    }
}

// After "yes" the prompt never comes back, whatever became of single files: what could not be
// converted counts as handled.
TEST_F (ImportWindow, AfterYesThePromptNeverComesBackEvenForFilesThatCouldNotBeConverted)
{
    writeOldPresets (2);
    const auto folder = getGrelmPresetsFolder();
    folder.getChildFile ("Broken.zvpreset").replaceWithText ("<Grelm><PARAMS");
    folder.getChildFile ("Foreign.zvpreset").replaceWithText ("<Other/>");
    folder.getChildFile ("Empty.zvpreset").replaceWithText ({});

    auto editor = openEditor();
    auto& prompt = editor->getImportPrompt();
    ASSERT_TRUE (prompt.isVisible());
    showOnScreen (*editor);
    prompt.getDialog().getButton2().triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return prompt.isImportFinished(); }));
    EXPECT_EQ (prompt.getConverter()->getSummary().imported, 2);
    EXPECT_EQ (prompt.getConverter()->getSummary().notPresets, 3);

    editor.reset();
    auto next = openEditor();
    EXPECT_FALSE (next->getImportPrompt().isVisible());
}

// "Yes" with "Don't ask me again" ticked and a presets folder that takes no file, or only some: the
// outcome is shown when the progress window has gone, the box is not stored, and the next editor
// offers what is left. (A file stands where a folder is needed, which stops root too; the product's
// tests show the same for a folder without write permission, as an unprivileged user.)
TEST_F (ImportWindow, YesWithAPresetsFolderThatTakesNoFileTellsWhatFailedAndOffersItAgain)
{
    struct Case
    {
        const char* blocked; // a file made at this path below the user presets folder's parent
        const char* title;
        const char* message;
    };

    const Case cases[] {
        { "presets", "Presets not imported", "Presets imported: 0\nCould not be written: 6\n\n" },
        { "presets/Bass", "Import incomplete", "Presets imported: 3\nCould not be written: 3\n\n" },
    };

    writeOldPresets (6);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blocked);
        const auto blocked = userPresets().getParentDirectory().getChildFile (c.blocked);
        userPresets().deleteRecursively();
        if (blocked != userPresets())
            userPresets().createDirectory();
        ASSERT_TRUE (blocked.replaceWithText ("not a folder"));

        std::unique_ptr<PluginAudioProcessorEditor> editor;
        ASSERT_NO_FATAL_FAILURE (importWithDontAskAgain (editor));
        EXPECT_EQ (openModals(), 0);

        auto& overlay = editor->getOverwriteOverlay();
        ASSERT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.getTitleLabel().getText(), c.title);
        EXPECT_TRUE (overlay.getMessageLabel().getText().startsWith (c.message)) << overlay.getMessageLabel().getText();
        EXPECT_FALSE (isImportPromptDeclined (processor->getGlobalSettings()));

        // Closed with its one button.
        overlay.getCancelButton().triggerClick();
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! overlay.isVisible(); }));

        editor.reset();
        auto next = openEditor();
        EXPECT_TRUE (next->getImportPrompt().isVisible());
    }
}

// An earlier preset whose name is not valid UTF-8 (a Latin-1 "Café") is never offered by itself, but
// an import that comes across it tells it among the files it could not read. "Don't ask me again" is
// then not stored, so that the preset is offered once renamed.
TEST_F (ImportWindow, APresetWhoseNameIsNotUtf8IsToldAmongTheFilesNotRead)
{
    writeOldPresets (2);
    const auto folder = getGrelmPresetsFolder().getFullPathName().toStdString();
    const std::string latin1 = folder + "/Caf\xe9.zvpreset";
    const std::string text = "<Grelm version=\"1.0\"><PARAMS drive=\"40\" bypassFilter=\"1\"/></Grelm>";
    const int fd = ::open (latin1.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, text.data(), text.size()), static_cast<ssize_t> (text.size()));
    ::close (fd);

    {
        std::unique_ptr<PluginAudioProcessorEditor> editor;
        ASSERT_NO_FATAL_FAILURE (importWithDontAskAgain (editor));
        EXPECT_EQ (importedCount(), 2);

        auto& overlay = editor->getOverwriteOverlay();
        ASSERT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.getTitleLabel().getText(), "Import incomplete");
        EXPECT_EQ (overlay.getMessageLabel().getText(),
                   "Presets imported: 2\nCould not be read: 1\n\nSome file names could not be read: once renamed, those presets are offered again.");
        EXPECT_FALSE (isImportPromptDeclined (processor->getGlobalSettings()));
        overlay.getCancelButton().triggerClick();
        EXPECT_TRUE (test::deliverPendingMessages());
    }

    // Nothing the listing can name is left: no offer.
    EXPECT_FALSE (openEditor()->getImportPrompt().isVisible());

    // Renamed, it is offered, and imports.
    ASSERT_EQ (::rename (latin1.c_str(), (folder + "/Caf\xc3\xa9.zvpreset").c_str()), 0);
    auto editor = openEditor();
    ASSERT_TRUE (editor->getImportPrompt().isVisible());
    EXPECT_EQ (editor->getImportPrompt().getFilesToImport().size(), 1);
}

} // namespace
} // namespace zv::Grelm2
