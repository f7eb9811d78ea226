// The built VST3's editor with the user's data folder on a read-only mount (a read-only disk or share;
// it stops root too): "Set as Default Preset" from the presets bar's right-click menu and a theme
// chosen from the header's menu are worked with the pointer and the keyboard, and each tells in the
// editor that the choice could not be stored. The settings file is left as it was.
//
// The test runs this program again with only itself, inside a private mount namespace where the folder
// is read-only; that run opens the editor, the first one prepares the folder and reads the outcome.

#include "product/PluginAudioProcessor.h"
#include "product/ProductPresetPaths.h"

#include "support/HostedEditorFixture.h"
#include "support/HostedOverlay.h"
#include "support/PointerInput.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using zv::tools::EditorWindow;
using namespace zv::test;

constexpr const char* readOnlyRunVariable = "GRELM2_TEST_READ_ONLY_DATA";

bool isReadOnlyRun() { return std::getenv (readOnlyRunVariable) != nullptr; }

juce::File userData() { return juce::File (juce::String::fromUTF8 (std::getenv ("GRELM2_DATA_ROOT"))).getChildFile ("user"); }
juce::File settingsFile() { return userData().getChildFile ("Zelvar/Grelm2/Grelm2.settings"); }
juce::File userThemes() { return userData().getChildFile ("Zelvar/Grelm2/themes"); }

const juce::Colour harbour (0xff3355aa);

struct SettingsThroughTheEditor : public HostedEditorFixture
{
    /** Waits for the overlay's notice, keeps a picture of it, checks its title is drawn in the theme's
        main colour and closes it. */
    void expectNoticeThenClose (const juce::String& pictureName, juce::Colour mainColour)
    {
        const auto w = window->getEditor().getWidth(), h = window->getEditor().getHeight();
        const auto [title, closeButton] = failureBox (w, h);
        const juce::Rectangle<int> beside (0, 0, title.getX() / 2, h);

        EXPECT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) < 0.7f * undimmed; })) << "nothing shown";
        juce::Image shown;
        EXPECT_TRUE (waitUntilTheScreenStays (shown));
        writeEditorPicture (shown, pictureName);
        EXPECT_GT (countColour (shown, title, mainColour), 100) << "no title in the box";

        click (closeButton.getCentre());
        EXPECT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) > 0.9f * undimmed; })) << "it did not close";
    }

    float undimmed = 0.0f;
};

TEST_F (SettingsThroughTheEditor, ChoicesThatCannotBeStoredAreToldInTheEditor)
{
    if (! isReadOnlyRun())
    {
        // A user preset and a user theme, and a settings file that holds an earlier choice.
        clearPresetFolders();
        {
            zv::Grelm2::PluginAudioProcessor writer;
            ASSERT_TRUE (writer.getPresetsManager().savePresetToFile (paths.userPresetsFolder.getChildFile ("Keep.zvpreset"), false));
        }
        userThemes().createDirectory();
        ASSERT_TRUE (userThemes().getChildFile ("Harbour.xml")
                         .replaceWithText ("<theme mainColour=\"0xff3355aa\" lfoAColour=\"0xff00ff00\" lfoBColour=\"0xff0000ff\"/>"));
        ASSERT_TRUE (settingsFile().replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\">\n"
            "    <settings showTooltips=\"1\" defaultWidth=\"1050\" defaultHeight=\"413\"/>\n  </VALUE>\n</PROPERTIES>\n"));
        const auto before = settingsFile().loadFileAsString();

        juce::String output;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        const auto result = runWithReadOnlyFolder (userData(),
                                                   { "env", juce::String (readOnlyRunVariable) + "=1", self,
                                                     "--gtest_filter=SettingsThroughTheEditor.ChoicesThatCannotBeStoredAreToldInTheEditor" },
                                                   &output, 120000);
        if (result == readOnlyRunUnavailable)
            GTEST_SKIP() << "no mount namespace here: " << output;

        EXPECT_EQ (result, 0) << output;
        EXPECT_EQ (settingsFile().loadFileAsString(), before);
        return;
    }

    paths = zv::Grelm2::createPresetPaths();
    ASSERT_NO_FATAL_FAILURE (loadPlugin());
    ASSERT_NO_FATAL_FAILURE (openEditor());

    // The host restores a state that names the user preset as the current one.
    auto state = savedState();
    ASSERT_NE (state, nullptr);
    state->deleteAllChildElementsWithTagName ("lastPreset");
    auto* last = state->createNewChildElement ("lastPreset");
    last->setAttribute ("root", "USER");
    last->setAttribute ("path", "Keep.zvpreset");
    last->setAttribute ("dirty", 0);
    restoreState (*state);
    ASSERT_TRUE (waitUntil ([this] { return currentPreset().first == "USER:Keep.zvpreset"; }));
    const auto geometry = header();
    const auto [title, closeButton] = failureBox (window->getEditor().getWidth(), window->getEditor().getHeight());
    undimmed = calmBrightness ({ 0, 0, title.getX() / 2, window->getEditor().getHeight() }, closeButton.getCentre());
    ASSERT_GT (undimmed, 0.05f);

    // 1. The presets bar's right-click menu; "Set as Default Preset" is the one before its last item.
    {
        juce::Image opened;
        ASSERT_GT (openMenuWithClick (geometry.name.getCentre(), geometry.name.getX() + 20, geometry.name.getBottom() - 4, opened, true), 0)
            << "no menu";
        ASSERT_TRUE (pressKeyOnKeyboard (Key::up));
        ASSERT_TRUE (pressKeyOnKeyboard (Key::up));
        juce::Image chosen;
        EXPECT_TRUE (waitUntilTheScreenStays (chosen));
        writeEditorPicture (chosen, "hosted_set_default_menu");
        ASSERT_TRUE (pressKeyOnKeyboard (Key::enter));
        expectNoticeThenClose ("hosted_default_preset_not_stored", juce::Colour (0xffb91b18));
    }

    // 2. The header's menu: its last item is the "Theme" sub-menu, whose last entry is the user's theme.
    {
        juce::Image opened;
        ASSERT_GT (openMenuWithClick (geometry.menu.getCentre(), geometry.menu.getX() + 3 * geometry.menu.getHeight(), geometry.menu.getBottom(),
                                      opened),
                   0)
            << "no menu";
        for (auto key : { Key::up, Key::right, Key::up })
        {
            ASSERT_TRUE (pressKeyOnKeyboard (key));
            EditorWindow::runFor (50); // each key is read before the next is pressed
        }
        juce::Image chosen;
        EXPECT_TRUE (waitUntilTheScreenStays (chosen));
        writeEditorPicture (chosen, "hosted_theme_menu_choice");
        ASSERT_TRUE (pressKeyOnKeyboard (Key::enter));
        // The theme is in force for this run all the same: the notice is drawn in its colours.
        expectNoticeThenClose ("hosted_theme_not_stored", harbour);
    }
}
} // namespace
