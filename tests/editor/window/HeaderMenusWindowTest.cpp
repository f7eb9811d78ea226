// The header's menus on a real display: the presets menu and the header menu open inside the editor
// (pictures of both), and a menu still open when the editor goes is closed without acting.
// Labelled "window" (tools/with-display.sh).

#include "editor/PluginAudioProcessorEditor.h"
#include "editor/PluginEntry.h"
#include "support/EditorTestUtils.h"
#include "support/TestPlatform.h"
#include "support/WindowTests.h"

#include <gtest/gtest.h>

#include <functional>

namespace zv::Grelm2
{
namespace
{
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor").getFullPathName();

using test::openModals;

struct HeaderMenus : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (test::requireVirtualScreen());
        makePresets();
        editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        ASSERT_NO_FATAL_FAILURE (test::showOnScreen (*editor));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        test::deliverPendingMessages();
    }

    // User presets in a sub-folder too, factory presets with a "Legacy" folder, designer presets; the
    // current one has a long name and is modified.
    void makePresets()
    {
        auto& presets = processor->getPresetsManager();
        const auto& paths = presets.getPaths();
        const auto save = [&presets] (const juce::File& file)
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (presets.savePresetToFile (file, false));
        };

        for (const auto* name : { "Bass Crunch", "Lo-Fi Drums 2", "Lo-Fi Drums 10" })
            save (paths.userPresetsFolder.getChildFile (juce::String (name) + ".zvpreset"));
        current = paths.userPresetsFolder.getChildFile ("Mixes/Overdriven Tape Machine With A Very Long Preset Name.zvpreset");
        save (current);
        save (paths.userPresetsFolder.getChildFile ("Mixes/Glue.zvpreset"));
        for (const auto* name : { "Legacy/Old Fuzz", "Broken Radio", "Warm", "Zither" })
            save (paths.factoryPresetsFolder.getChildFile (juce::String (name) + ".zvpreset"));
        save (paths.initPresetFile);
        save (paths.designerPresetsFolder.getChildFile ("Guest/Wide Crush.zvpreset"));

        presets.loadPresetFile (current, &processor->getUndoManager());
        auto* drive = processor->getParameterTree().getParameter ("drive");
        drive->setValueNotifyingHost (0.4f);
    }

    /** Opens a menu and waits until it stays open: JUCE closes a menu at once while the window has
        not yet heard that it is active, so a menu closed that way is opened again. */
    juce::Component* openAndKeep (const std::function<void()>& show)
    {
        openings = 0;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            show();
            ++openings;
            test::runMessageLoopUntil ([] { return openModals() > 0; });
            test::runMessageLoopPastTimers (menuPollMs); // a menu's own poll closes it then
            if (auto* menu = openMenuWindow())
                return menu;
            editor->toFront (true);
            test::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); });
        }
        return nullptr;
    }

    juce::Component* openMenuWindow() { return test::findMenuWindow (*editor); }

    /** Longer than the time between two looks of an open menu at whether its window is active. */
    static constexpr int menuPollMs = 100;
    int openings = 0; // by the last openAndKeep

    test::ScopedTestPlatform platform;
    std::unique_ptr<PluginAudioProcessor> processor = createPluginProcessor();
    std::unique_ptr<PluginAudioProcessorEditor> editor;
    juce::File current;
};

TEST_F (HeaderMenus, ThePresetsMenuOpensUnderTheNameInsideTheEditor)
{
    auto& bar = editor->getHeader().getPresetsBar();
    const auto buildsBefore = bar.getMenuBuildCount();
    auto* menu = openAndKeep ([&bar] { bar.showPresetsMenu(); });
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (bar.getMenuBuildCount(), buildsBefore + openings) << "each opening walks the folders once";
    EXPECT_TRUE (editor->getLocalBounds().contains (menu->getBounds()));
    const auto name = editor->getLocalArea (&bar, bar.getNameButton().getBounds());
    EXPECT_GE (menu->getY(), name.getBottom() - 1);
    EXPECT_GE (menu->getWidth(), name.getWidth());

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    test::writePicture (image, picturesFolder, "menu_presets_open");
    test::writePicture (editor->createComponentSnapshot (menu->getBounds().expanded (6), true, 2.0f), picturesFolder,
                        "menu_presets_closeup");
    EXPECT_GT (test::countPixelsUnlike (image.getClippedImage (menu->getBounds()), juce::Colour (0xfc161515)),
               menu->getWidth() * menu->getHeight() / 20);
}

TEST_F (HeaderMenus, TheHeaderMenuOpensUnderItsButtonInsideTheEditor)
{
    auto& header = editor->getHeader();
    auto* menu = openAndKeep ([&header] { header.showBurgerMenu(); });
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (editor->getLocalBounds().contains (menu->getBounds()));
    EXPECT_GE (menu->getWidth(), juce::roundToInt (8.0 * header.menuButton.getHeight()));

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    test::writePicture (image, picturesFolder, "menu_header_open");
    EXPECT_GT (test::countPixelsUnlike (image.getClippedImage (menu->getBounds()), juce::Colour (0xfc161515)),
               menu->getWidth() * menu->getHeight() / 20);
}

// The menus close with the editor; their answers, which JUCE delivers later, act on nothing.
TEST_F (HeaderMenus, MenusOpenWhenTheEditorGoesAreClosedAndTheirAnswersDoNothing)
{
    ASSERT_NE (openAndKeep ([this] { editor->getHeader().showBurgerMenu(); }), nullptr);

    // Every answer of the open menu, a dismissal too, would reach this hook.
    int afterResults = 0;
    editor->getHeader().setBurgerMenuCallbacks (nullptr, nullptr,
                                                [&afterResults] (int, pluginCore::PluginProcessor&) { ++afterResults; });
    editor.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return openModals() == 0; }));
    EXPECT_TRUE (test::runMessageLoopPastTimers (menuPollMs)); // the answers JUCE delivers later
    EXPECT_EQ (afterResults, 0);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (processor->getPresetsManager().getCurrentPresetFile(), current);

    // The same for the presets bar's menu in a new editor.
    editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (processor->createEditor()));
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return editor->isShowing(); }));
    editor->getHeader().getPresetsBar().showPresetsMenu();
    EXPECT_GT (openModals(), 0);
    EXPECT_TRUE (test::deliverPendingMessages());
    editor.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return openModals() == 0; }));
    EXPECT_EQ (processor->getPresetsManager().getCurrentPresetFile(), current);
}
} // namespace
} // namespace zv::Grelm2
