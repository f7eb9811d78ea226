// Pictures of the header, its presets bar and the overwrite question, for people to look at:
// build/pictures/editor/header_*.png. Each test also checks that its picture shows something.

#include "EditorFixture.h"
#include "framework/LocalisedStringsManager.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
namespace
{
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor").getFullPathName();

struct HeaderPictures : public test::ProductEditorFixture
{
    /** A current user preset with a long name, modified. */
    void makeLongModifiedPreset()
    {
        auto& presets = processor->getPresetsManager();
        const auto folder = presets.getPaths().userPresetsFolder;
        folder.createDirectory();
        const auto file = folder.getChildFile ("Overdriven Tape Machine With A Very Long Preset Name 2.zvpreset");
        ASSERT_TRUE (presets.savePresetToFile (file, false));
        presets.loadPresetFile (file, &processor->getUndoManager());
        auto* drive = processor->getParameterTree().getParameter ("drive");
        drive->setValueNotifyingHost (0.7f);
    }

    /** Where a label's text lands when its look-and-feel draws it with nothing clipped (a text too
        long for the label runs past it there): the area of the pixels it touched, in the coordinates
        of the label's parent; empty when nothing was drawn. */
    static juce::Rectangle<int> drawnTextArea (const juce::Label& shown)
    {
        auto& label = const_cast<juce::Label&> (shown);
        const auto w = label.getWidth(), h = label.getHeight();
        EXPECT_TRUE (label.findColour (juce::Label::backgroundColourId).isTransparent()) << "the label fills what it is drawn on";
        EXPECT_TRUE (label.findColour (juce::Label::outlineColourId).isTransparent()) << "the label draws its outline";
        if (w <= 0 || h <= 0)
            return {};

        // Three times the label's size each way, the label in the middle.
        juce::Image image (juce::Image::ARGB, 3 * w, 3 * h, true);
        {
            juce::Graphics g (image);
            g.setOrigin ({ w, h });
            label.getLookAndFeel().drawLabel (g, label);
        }

        juce::Rectangle<int> area;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 24)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

        return area.translated (label.getX() - w, label.getY() - h);
    }

    /** The box shown over the editor, as a picture; its texts fit in it: the title and the message,
        drawn with the fonts and widths their labels use, lie whole within their labels (nothing runs
        past one, where the label would cut it) and inside the box, and the buttons lie inside the box.
        Then the box is closed. */
    static void pictureOfTheBox (PluginAudioProcessorEditor& editor, const char* picture)
    {
        auto& overlay = editor.getOverwriteOverlay();
        ASSERT_TRUE (overlay.isVisible()) << picture;
        const auto image = test::snapshot (editor);
        test::writePicture (image, picturesFolder, picture);

        const auto box = overlay.getBox();
        for (const auto* label : { &overlay.getTitleLabel(), &overlay.getMessageLabel() })
        {
            const auto drawn = drawnTextArea (*label);
            EXPECT_FALSE (drawn.isEmpty()) << picture << ": nothing of \"" << label->getText() << "\" is drawn";
            EXPECT_TRUE (label->getBounds().contains (drawn))
                << picture << ": \"" << label->getText() << "\" drawn at " << drawn.toString() << ", its label at " << label->getBounds().toString();
            EXPECT_TRUE (box.contains (drawn)) << picture << ": \"" << label->getText() << "\" drawn at " << drawn.toString() << ", the box at "
                                               << box.toString();
        }
        for (auto* button : { &overlay.getSaveButton(), &overlay.getCancelButton() })
        {
            if (button->isVisible())
            {
                EXPECT_TRUE (box.contains (button->getBounds())) << picture << ": " << button->getButtonText();
            }
        }

        overlay.close (false);
        EXPECT_FALSE (overlay.isVisible());
    }
};

// The whole editor at its default size, with a long preset name that is modified.
TEST_F (HeaderPictures, TheEditorAtItsDefaultSizeWithALongModifiedPresetName)
{
    makeLongModifiedPreset();
    auto editor = openEditor();
    test::runMessageLoopPastTimers (100);

    auto& bar = editor->getHeader().getPresetsBar();
    ASSERT_TRUE (bar.getNameButton().getButtonText().endsWith ("*")) << bar.getNameButton().getButtonText();

    const auto image = test::snapshot (*editor);
    test::writePicture (image, picturesFolder, "header_editor_default_size");

    // The header and its strip, twice the size.
    const auto header = test::snapshot (editor->getHeader(), 2.0f);
    test::writePicture (header, picturesFolder, "header_long_modified_name");
    EXPECT_GT (test::countPixelsUnlike (header, editor->getHeader().findColour (pluginCore::PluginHeaderComponent::backgroundColourId)),
               header.getWidth() * header.getHeight() / 20);

    // The name stays inside its button: the arrows and the A/B buttons keep their places.
    const auto nameBounds = bar.getNameButton().getBoundsInParent();
    EXPECT_LE (nameBounds.getRight(), bar.getPreviousButton().getX());
    EXPECT_LE (bar.getRight(), editor->getHeader().aButton.getX());
    EXPECT_GE (bar.getX(), editor->getHeader().redoButton.getRight());
}

// The header at the design size and at a small one, where the same proportions hold.
TEST_F (HeaderPictures, TheHeaderAtALargeAndASmallSize)
{
    makeLongModifiedPreset();
    for (const auto& size : { juce::Point<int> (2540, 1000), juce::Point<int> (508, 200) })
    {
        auto editor = openEditor (size.x, size.y);
        test::runMessageLoopPastTimers (60);
        const auto header = test::snapshot (editor->getHeader());
        test::writePicture (header, picturesFolder, "header_" + juce::String (size.x) + "x" + juce::String (size.y));
        EXPECT_GT (test::countPixelsUnlike (header, juce::Colour (0xff141313)), header.getWidth() * header.getHeight() / 30);
    }
}

// A name longer than two lines can hold ends in an ellipsis inside its button.
TEST_F (HeaderPictures, ANameTooLongForTwoLinesEndsInsideItsButton)
{
    auto& presets = processor->getPresetsManager();
    const auto folder = presets.getPaths().userPresetsFolder;
    folder.createDirectory();
    const auto file = folder.getChildFile ("An Extremely Long Preset Name That Goes On And On Well Past Any Length "
                                           "A Preset Name Should Have.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (file, false));
    presets.loadPresetFile (file, nullptr);

    auto editor = openEditor();
    test::runMessageLoopPastTimers (60);
    auto& bar = editor->getHeader().getPresetsBar();
    const auto header = test::snapshot (editor->getHeader(), 2.0f);
    test::writePicture (header, picturesFolder, "header_overlong_name");

    // Nothing of the text is drawn between the name button and the arrows.
    const auto name = editor->getHeader().getLocalArea (&bar, bar.getNameButton().getBounds());
    const auto gap = juce::Rectangle<int> (name.getRight(), name.getY(), bar.getPreviousButton().getX() - bar.getNameButton().getRight(),
                                           name.getHeight());
    const auto between = header.getClippedImage ((gap * 2).reduced (0, 4));
    EXPECT_EQ (test::countPixelsUnlike (between, juce::Colour (0xff141313), 24), 0);
}

// The question before a preset is overwritten, over the editor; and how it says that a write failed.
TEST_F (HeaderPictures, TheOverwriteQuestionAndTheFailureOverTheEditor)
{
    makeLongModifiedPreset();
    auto editor = openEditor();
    test::runMessageLoopPastTimers (60);

    auto& overlay = editor->getOverwriteOverlay();
    overlay.show ("Overdriven Tape Machine", [] { return false; });
    ASSERT_TRUE (overlay.isVisible());
    const auto question = test::snapshot (*editor);
    test::writePicture (question, picturesFolder, "overwrite_question");

    overlay.close (true);
    ASSERT_TRUE (overlay.isShowingFailure());
    const auto failure = test::snapshot (*editor);
    test::writePicture (failure, picturesFolder, "overwrite_failed");

    const auto box = overlay.getBox();
    EXPECT_GT (test::countPixelsUnlike (question.getClippedImage (box), juce::Colour (0xfc161515)), box.getWidth() * box.getHeight() / 40);
}

// A "Save as..." that could not write, in English at the default size and in the longest translation
// at the smallest size: the texts fit in the box.
TEST_F (HeaderPictures, AFailedSaveAsOverTheEditor)
{
    struct Case
    {
        const char* language;
        juce::Point<int> size;
        const char* picture;
    };

    for (const auto& c : { Case { "en", { 1050, 413 }, "save_as_failed" }, Case { "es", { 508, 200 }, "save_as_failed_es_508x200" } })
    {
        pluginCore::LocalisedStringsManager language;
        language.loadLanguage (c.language);

        auto editor = openEditor (c.size.x, c.size.y);
        test::runMessageLoopPastTimers (60);
        editor->getOverwriteOverlay().showSaveFailure ("Overdriven Tape Machine");
        pictureOfTheBox (*editor, c.picture);
    }

    pluginCore::LocalisedStringsManager english;
    english.loadLanguage ("en");
}

// A choice that applies but could not be stored (the default preset, a theme), told in the same box:
// in English at the default size and in French, whose texts are the longest, at the smallest size.
TEST_F (HeaderPictures, AChoiceThatCouldNotBeStoredOverTheEditor)
{
    struct Case
    {
        const char* language;
        juce::Point<int> size;
        bool theme;
        const char* picture;
    };

    for (const auto& c : { Case { "en", { 1050, 413 }, true, "setting_not_stored" },
                           Case { "fr", { 508, 200 }, false, "setting_not_stored_fr_508x200" } })
    {
        pluginCore::LocalisedStringsManager language;
        language.loadLanguage (c.language);

        auto editor = openEditor (c.size.x, c.size.y);
        test::runMessageLoopPastTimers (60);
        editor->showSettingNotStored (c.theme ? TRANS ("The theme is in use now, but it could not be stored for next time.")
                                              : TRANS ("The preset \"%preset%\" could not be stored as the default preset.")
                                                    .replace ("%preset%", "Overdriven Tape Machine"));
        EXPECT_FALSE (editor->getOverwriteOverlay().getSaveButton().isVisible());
        pictureOfTheBox (*editor, c.picture);
    }

    pluginCore::LocalisedStringsManager english;
    english.loadLanguage ("en");
}

// A preset that could not be read, and a name "Save as..." refuses, told over the editor: in English at
// the default size and in the longest translations at the smallest size.
TEST_F (HeaderPictures, APresetNotLoadedAndARefusedNameOverTheEditor)
{
    struct Case
    {
        const char* language;
        juce::Point<int> size;
        bool notLoaded;
        const char* picture;
    };

    auto& presets = processor->getPresetsManager();
    presets.setSaveDialog ([] (const juce::File& start, const juce::String&, std::function<void (const juce::File&, const juce::String&)> answer) {
        answer (start, "../Overdriven Tape Machine");
    });

    for (const auto& c : { Case { "en", { 1050, 413 }, true, "preset_not_loaded" }, Case { "pt", { 508, 200 }, true, "preset_not_loaded_pt_508x200" },
                           Case { "en", { 1050, 413 }, false, "save_as_name_refused" },
                           Case { "es", { 508, 200 }, false, "save_as_name_refused_es_508x200" } })
    {
        pluginCore::LocalisedStringsManager language;
        language.loadLanguage (c.language);

        auto editor = openEditor (c.size.x, c.size.y);
        test::runMessageLoopPastTimers (60);
        if (c.notLoaded)
            presets.loadPresetFile (presets.getPaths().userPresetsFolder.getChildFile ("Overdriven Tape Machine.zvpreset"), nullptr);
        else
            presets.savePresetAs();

        EXPECT_FALSE (editor->getOverwriteOverlay().getSaveButton().isVisible());
        pictureOfTheBox (*editor, c.picture);
    }

    pluginCore::LocalisedStringsManager english;
    english.loadLanguage ("en");
}
} // namespace
} // namespace zv::Grelm2
