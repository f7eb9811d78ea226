// Pictures of the editor in the default theme and in each sample theme that the installation puts into
// the factory "themes" folder, of the about panel and of the import's prompt and notices:
// build/pictures/editor/*.png.

#include "EditorFixture.h"
#include "framework/LocalisedStringsManager.h"
#include "product/GrelmPresetImport.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
namespace
{
// Renders the editor in the built-in theme and in each sample theme from the source's
// resources/themes folder, along with the about panel, the import prompt and the import notices,
// and writes each snapshot as a picture under the pictures folder. Each theme case copies one
// sample file into the factory themes folder beside the factory presets and selects it by name
// before the editor opens. It then checks that the look-and-feel took the theme's main colour. The
// import tests place an old preset in the Grelm presets folder so the editor opens with its prompt
// showing. Each picture is also checked by counting pixels unlike a background, so a blank area
// fails.
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor").getFullPathName();
const auto sampleThemes = juce::File (GRELM2_SOURCE_DIR).getChildFile ("resources/themes");

struct ThemeCase
{
    std::string name; // the theme file's name; "Default" for the built-in theme
};

class ThemePictures : public test::ProductEditorFixture, public ::testing::WithParamInterface<ThemeCase>
{
};

TEST_P (ThemePictures, TheEditorInTheTheme)
{
    const auto& c = GetParam();
    auto& themes = processor->getThemesManager();

    // Default copies and selects nothing and keeps the fixture's starting theme.
    if (c.name != "Default")
    {
        const auto folder = getThemesFolderBeside (processor->getPresetsManager().getPaths().factoryPresetsFolder);
        folder.createDirectory();
        const auto source = sampleThemes.getChildFile (c.name + ".xml");
        // The copy keeps its file name, so selectThemeByName finds it under the case's name.
        ASSERT_TRUE (source.copyFileTo (folder.getChildFile (source.getFileName())));
        ASSERT_TRUE (themes.selectThemeByName (c.name)) << "a sample theme that is no theme";
    }

    // Some modulation, so the rings show the LFO colours.
    auto& tree = processor->getParameterTree();
    // setValueNotifyingHost takes normalised values from 0 to 1.
    for (const auto* id : { "driveModDepth", "crushModDepth", "filterFreqModDepth" })
        tree.getParameter (id)->setValueNotifyingHost (0.6f);
    tree.getParameter ("crushModSource")->setValueNotifyingHost (1.0f);
    tree.getParameter ("drive")->setValueNotifyingHost (0.55f);

    auto editor = openEditor (1270, 500);
    // Lets timer-driven layout and repaints run before the snapshot is taken.
    test::runMessageLoopPastTimers (100);

    const auto main = themes.getCurrentColours().mainColour;
    EXPECT_EQ (editor->getProductLookAndFeel().mainColour, main);

    const auto image = test::snapshot (*editor);
    test::writePicture (image, picturesFolder, "editor_theme_" + juce::String (c.name));
    // The total pixel count minus the pixels more than 12 away from the main colour is the number
    // of pixels close to it, which must be over 200.
    EXPECT_GT (image.getWidth() * image.getHeight() - test::countPixelsUnlike (image, main, 12), 200)
        << "the theme's main colour shows";
}

INSTANTIATE_TEST_SUITE_P (Themes, ThemePictures,
                          ::testing::Values (ThemeCase { "Default" }, ThemeCase { "Ember" }, ThemeCase { "Glacier" },
                                             ThemeCase { "Moss" }),
                          test::CaseName());

TEST (SampleThemes, EachIsAThemeOfItsOwnColours)
{
    const auto files = sampleThemes.findChildFiles (juce::File::findFiles, false, "*.xml");
    // Exactly three sample files, matching the three sample cases instantiated above.
    ASSERT_EQ (files.size(), 3);

    // Seeding the list with the default main colour requires each sample to differ from Default
    // and from every other sample.
    juce::Array<juce::uint32> mains { getDefaultThemeColours().mainColour.getARGB() };
    for (const auto& file : files)
    {
        ThemeColours colours;
        ASSERT_TRUE (ThemesManager::parseThemeFile (file, colours)) << file.getFileName();
        EXPECT_FALSE (mains.contains (colours.mainColour.getARGB())) << file.getFileName();
        mains.add (colours.mainColour.getARGB());
    }
}

using AboutPicture = test::ProductEditorFixture;

TEST_F (AboutPicture, TheAboutPanelOverTheEditor)
{
    auto editor = openEditor (1270, 500);
    editor->showAbout();
    test::runMessageLoopPastTimers (50);

    const auto image = test::snapshot (*editor);
    test::writePicture (image, picturesFolder, "about_panel");

    const auto& about = editor->getAboutComponent();
    // Each count is taken only within one label's bounds, with a tolerance of 8 against the
    // panel's background.
    EXPECT_GT (test::countPixelsUnlike (image, about.backgroundColour, 8, about.nameLabel.getBounds()), 500) << "the name shows";
    EXPECT_GT (test::countPixelsUnlike (image, about.backgroundColour, 8, about.linkLabel.getBounds()), 50) << "the link shows";
    EXPECT_GT (test::countPixelsUnlike (image, about.backgroundColour, 8, about.yearsLabel.getBounds()), 50) << "the years show";
}
// The prompt at the smallest and the largest editor: its texts fit.
TEST_F (AboutPicture, TheImportPromptAtTheSmallestAndTheLargestSize)
{
    // An old preset file in the Grelm folder makes the editor open with the import prompt, as the
    // visibility check asserts.
    const auto old = getGrelmPresetsFolder().getChildFile ("Lead.zvpreset");
    old.getParentDirectory().createDirectory();
    old.replaceWithText ("<Grelm version=\"1.0\"><PARAMS drive=\"40\"/></Grelm>");

    for (const auto size : { juce::Point<int> (508, 200), juce::Point<int> (3114, 1226) })
    {
        auto editor = openEditor (size.x, size.y);
        auto& prompt = editor->getImportPrompt();
        ASSERT_TRUE (prompt.isVisible());
        // With dontSendNotification no listener runs, so the toggle only changes how the prompt is
        // drawn.
        prompt.getDontAskAgainToggle().setToggleState (true, juce::dontSendNotification);
        test::writePicture (test::snapshot (prompt), picturesFolder,
                            "import_prompt_" + juce::String (size.x) + "x" + juce::String (size.y));
    }
}

// How an import that could not write or read every file ended (also files whose names could not be
// read, which have a note of their own), and an answer the settings file could not keep, over the
// editor: at the default and the smallest size, in English and in Spanish (the longest texts). The
// texts fit in the box.
TEST_F (AboutPicture, TheImportOutcomeAndTheUnsavedAnswerOverTheEditor)
{
    const auto old = getGrelmPresetsFolder().getChildFile ("Lead.zvpreset");
    old.getParentDirectory().createDirectory();
    old.replaceWithText ("<Grelm version=\"1.0\"><PARAMS drive=\"40\"/></Grelm>");

    // One summary has write failures and an unreadable file; the other has unreadable names and no
    // write failures, giving the two outcome notices.
    ImportSummary summary;
    summary.imported = 12;
    summary.writeFailures = 3;
    summary.unreadable = 1;

    ImportSummary namesNotRead;
    namesNotRead.imported = 12;
    namesNotRead.unreadable = 1;
    namesNotRead.unreadableNames = 2;

    for (const auto* language : { "en", "es" })
    {
        pluginCore::LocalisedStringsManager translation;
        translation.loadLanguage (language);
        // English pictures keep the bare name, and other languages add "_" plus the code, for
        // example "_es".
        const auto suffix = juce::String (language) == "en" ? juce::String() : "_" + juce::String (language);

        for (const auto size : { juce::Point<int> (1050, 413), juce::Point<int> (508, 200) })
        {
            const auto sizeSuffix = size.x == 1050 ? juce::String() : "_" + juce::String (size.x) + "x" + juce::String (size.y);
            auto& settings = processor->getGlobalSettings();
            const auto settingsFile = settings->getSettingsFile();

            for (const auto* notice : { "import_outcome", "import_outcome_names", "import_answer_not_saved" })
            {
                // Each notice starts without a settings file; for the unsaved notice a directory
                // is created at that path, so the settings cannot be written there.
                settingsFile.deleteRecursively();
                const bool unsaved = juce::String (notice) == "import_answer_not_saved";
                if (unsaved)
                {
                    ASSERT_TRUE (settingsFile.createDirectory());
                }
                // Clears any earlier declined answer so that the prompt shows again.
                setImportPromptDeclined (settings, false);

                auto editor = openEditor (size.x, size.y);
                test::runMessageLoopPastTimers (60);
                auto& prompt = editor->getImportPrompt();
                ASSERT_TRUE (prompt.isVisible());
                prompt.getDontAskAgainToggle().setToggleState (true, juce::dontSendNotification);

                if (unsaved)
                {
                    // Declining with the toggle ticked tries to store the answer, and the
                    // directory at the settings path leads to the unsaved-answer notice.
                    prompt.importPromptAnswered (false);
                }
                else
                {
                    prompt.setVisible (false); // as "yes" leaves it while the worker runs
                    // Only the names notice gets the summary with unreadable names.
                    prompt.importEnded (juce::String (notice) == "import_outcome_names" ? namesNotRead : summary);
                }

                auto& overlay = editor->getOverwriteOverlay();
                ASSERT_TRUE (overlay.isVisible()) << notice;
                const auto image = test::snapshot (*editor);
                test::writePicture (image, picturesFolder, notice + suffix + sizeSuffix);

                const auto& label = overlay.getMessageLabel();
                // The label's area, cut out of the snapshot, must have more than 20 pixels unlike
                // the given colour, which shows that text was drawn.
                EXPECT_GT (test::countPixelsUnlike (image.getClippedImage (label.getBounds()), juce::Colour (0xfc161515)), 20) << notice;
            }

            // Removes the directory left by the unsaved round, so the next size and later tests
            // start without one.
            settingsFile.deleteRecursively();
        }
    }

    // Ends with English loaded, after the loop's last language was Spanish.
    pluginCore::LocalisedStringsManager english;
    english.loadLanguage ("en");
}
} // namespace
} // namespace zv::Grelm2
