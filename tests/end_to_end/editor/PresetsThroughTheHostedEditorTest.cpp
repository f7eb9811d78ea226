// The built VST3's header and presets bar as a user works with them, in JUCE's VST3 host on a virtual
// display with a window manager (tools/with-display.sh): the pointer is moved and pressed through the
// X server's test extension, so every click travels the way a user's does, into the plug-in's own
// window. A preset is chosen from the presets menu, modified, the change undone, A and B compared, and
// the preset saved over after the question; the files on disk and the host's state are read back. A
// "Save as..." that cannot write is answered in the save dialog with the keyboard, and the editor shows
// the failure. Names starting with "~" are listed, loaded and saved where they lie; a name typed
// without the extension gets it (and the question, when that preset exists); a preset that cannot be
// read says so.

#include "presets/PresetMenus.h"
#include "product/PluginAudioProcessor.h"

#include "host/ScreenCapture.h"

#include "support/HostedEditorFixture.h"
#include "support/HostedOverlay.h"
#include "support/PointerInput.h"
#include "utilities/FileSystem.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using zv::tools::EditorWindow;
using zv::test::writeEditorPicture;
using namespace zv::test; // the overlay's geometry and what is read of the screen

struct PresetsThroughTheEditor : public zv::test::HostedEditorFixture
{
    void SetUp() override
    {
        clearPresetFolders();

        // Three user presets that differ in drive, written by the product's own code.
        zv::Grelm2::PluginAudioProcessor writer;
        for (const auto& [name, drive] : { std::pair<const char*, float> { "Alpha", 0.1f }, { "Beta", 0.35f }, { "Gamma", 0.6f } })
        {
            writer.getParameterTree().getParameter ("drive")->setValueNotifyingHost (drive);
            ASSERT_TRUE (writer.getPresetsManager().savePresetToFile (paths.userPresetsFolder.getChildFile (juce::String (name) + ".zvpreset"), false));
        }
        driveRange = writer.getParameterTree().getParameter ("drive")->getNormalisableRange();

        ASSERT_NO_FATAL_FAILURE (loadPlugin());
        ASSERT_NO_FATAL_FAILURE (openEditor());
    }

    /** Opens the header's menu with a click and clicks its item of this index (0 is "Save"). */
    void chooseHeaderMenuItem (int index)
    {
        const auto geometry = header();
        const auto x = geometry.menu.getX() + 3 * geometry.menu.getHeight();
        juce::Image withMenu;
        const auto top = openMenuWithClick (geometry.menu.getCentre(), x, geometry.menu.getBottom(), withMenu);
        ASSERT_GT (top, 0) << "the header menu did not open";
        click ({ x, top + 3 + index * geometry.menuItemHeight + geometry.menuItemHeight / 2 }, 800);
    }

    /** A user preset written by the product's own code, with this drive. */
    juce::File writePreset (const juce::String& relative, float drive)
    {
        zv::Grelm2::PluginAudioProcessor writer;
        writer.getParameterTree().getParameter ("drive")->setValueNotifyingHost (drive);
        const auto file = zv::pluginCore::FileSystem::getChildFile (paths.userPresetsFolder, relative);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writer.getPresetsManager().savePresetToFile (file, false)) << relative;
        return file;
    }

    /** Opens the presets menu with a click on the preset name and finds the row of the user preset
        entry with this text (the menu's structure says which row it is): the middle of that row, and
        the menu's right edge (along its section header), in the editor. */
    std::pair<int, int> openPresetsMenuAtEntry (const juce::String& text)
    {
        zv::pluginCore::PresetsMenuInputs inputs;
        inputs.paths = paths;
        inputs.compact = true;
        const auto menu = zv::pluginCore::buildPresetsMenu (inputs);
        int row = -1;
        for (size_t i = 1; i < menu.menu.items.size(); ++i)
            if (menu.menu.items[i].text == text)
                row = static_cast<int> (i) - 1;
        EXPECT_GE (row, 0) << text << " is not in the presets menu";

        const auto geometry = header();
        const auto column = geometry.name.getRight() - 8;
        juce::Image opened;
        const auto menuTop = openMenuWithClick (geometry.name.getCentre(), column, geometry.name.getBottom() - 4, opened);
        EXPECT_GT (menuTop, 0) << "the presets menu did not open";

        int bandTop = -1, bandBottom = -1;
        for (int y = std::max (menuTop, 0); y < opened.getHeight() - 1 && bandBottom < 0; ++y)
        {
            const bool light = opened.getPixelAt (column, y).getBrightness() > 0.5f;
            if (light && bandTop < 0)
                bandTop = y;
            else if (! light && bandTop >= 0)
                bandBottom = y;
        }
        EXPECT_GT (bandBottom, bandTop);

        int right = column;
        while (right < opened.getWidth() - 1 && opened.getPixelAt (right, (bandTop + bandBottom) / 2).getBrightness() > 0.5f)
            ++right;

        return { bandBottom + geometry.menuItemHeight * row + geometry.menuItemHeight / 2, right };
    }

    /** "Save as..." from the header's menu, the name typed into the save dialog and Return pressed. */
    void saveAs (const std::string& typed)
    {
        ASSERT_NO_FATAL_FAILURE (chooseHeaderMenuItem (1));
        zv::test::ScreenWindow dialog;
        ASSERT_TRUE (waitUntil ([&] { return (dialog = zv::test::findWindowTitled ("save...")).found; })) << "no save dialog";
        ASSERT_TRUE (waitUntilDrawn (dialog)) << "the save dialog was never drawn whole";
        // The file name box lies along the dialog's bottom, above its buttons.
        ASSERT_TRUE (zv::test::clickOnScreen (dialog.x + dialog.width / 2, dialog.y + dialog.height - 62));
        EditorWindow::runFor (300);
        ASSERT_TRUE (zv::test::typeLineOnKeyboard (typed));
        ASSERT_TRUE (waitUntil ([&] { return ! zv::test::findWindowTitled ("save...").found; })) << "the dialog stayed";
    }

    /** Waits until a window of another program on the screen (the save dialog) shows the same
        pixels twice in a row: drawn, and no longer laid out. */
    static bool waitUntilDrawn (const zv::test::ScreenWindow& shown)
    {
        juce::Image last;
        return waitUntil ([&]
        {
            juce::String error;
            auto now = zv::tools::captureScreenArea ({ shown.x, shown.y, shown.width, shown.height }, error);
            const bool same = now.isValid() && last.isValid() && changedPixels (last, now, now.getBounds()) == 0;
            last = now;
            return same;
        });
    }

    /** The mean brightness of a strip left of the overlay's box: it drops while the overlay dims the editor. */
    float besideTheBox()
    {
        const auto [title, closeButton] = failureBox (window->getEditor().getWidth(), window->getEditor().getHeight());
        return meanBrightness (capture(), { 0, 0, title.getX() / 2, window->getEditor().getHeight() });
    }

    /** besideTheBox() with nothing shown, the pointer resting where the box's button will be. */
    float calmBesideTheBox()
    {
        const auto [title, closeButton] = failureBox (window->getEditor().getWidth(), window->getEditor().getHeight());
        return calmBrightness ({ 0, 0, title.getX() / 2, window->getEditor().getHeight() }, closeButton.getCentre());
    }

    /** How many pixels of the area differ between two pictures of the screen. */
    static int changedPixels (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
    {
        int changed = 0;
        for (int y = std::max (area.getY(), 0); y < std::min ({ area.getBottom(), before.getHeight(), after.getHeight() }); ++y)
            for (int x = std::max (area.getX(), 0); x < std::min ({ area.getRight(), before.getWidth(), after.getWidth() }); ++x)
            {
                const auto a = before.getPixelAt (x, y), b = after.getPixelAt (x, y);
                changed += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 24 ? 1 : 0;
            }
        return changed;
    }

    float driveInFile (const juce::File& file) const
    {
        auto xml = juce::parseXML (file);
        if (xml == nullptr || xml->getChildByName ("PARAMS") == nullptr)
            return -1.0f;
        const auto* drive = xml->getChildByName ("PARAMS")->getChildByAttribute ("id", "drive");
        return drive != nullptr ? static_cast<float> (drive->getDoubleAttribute ("value")) : -1.0f;
    }

    /** Turns the drive knob with a drag on its ring (a step of its own) and waits until the whole drag
        has been taken in; the drive the host then reads. */
    float dragDriveKnob()
    {
        const auto& editor = window->getEditor();
        const auto ring = origin() + juce::Point<int> (juce::roundToInt (285.0f * static_cast<float> (editor.getWidth()) / 3114.0f),
                                                       juce::roundToInt (331.0f * static_cast<float> (editor.getHeight()) / 1226.0f));
        EXPECT_TRUE (zv::test::moveOnScreen (ring.x, ring.y));
        EditorWindow::runFor (100);
        const auto before = valueInSavedState ("drive");
        EXPECT_TRUE (zv::test::dragOnScreen (ring.x, ring.y, ring.x, ring.y - 60));
        auto drive = before;
        EXPECT_TRUE (waitUntil ([&]
        {
            EditorWindow::runFor (300);
            const auto previous = std::exchange (drive, valueInSavedState ("drive"));
            return drive != before && drive == previous;
        })) << "the drag did not turn the drive knob";
        return drive;
    }

    /** Where the pointer rests while the header is looked at: below it, lighting none of its buttons. */
    juce::Point<int> away() const { return { window->getEditor().getWidth() / 2, window->getEditor().getHeight() * 3 / 4 }; }

    /** The preset's name as the bar shows it on the screen, once nothing changes there any more. */
    juce::Image nameOnScreen()
    {
        const auto at = origin() + away();
        EXPECT_TRUE (zv::test::moveOnScreen (at.x, at.y));
        juce::Image settled;
        EXPECT_TRUE (waitUntilTheScreenStays (settled));
        return settled.getClippedImage (header().name).createCopy();
    }

    /** The name an editor opened afresh shows: it reads the current preset and its mark from the
        processor, as an editor opened on the host's saved state does. */
    juce::Image nameInAFreshEditor()
    {
        window.reset();
        openEditor();
        return nameOnScreen();
    }

    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        return a.isValid() && a.getBounds() == b.getBounds() && changedPixels (a, b, a.getBounds()) == 0;
    }

    /** Loads a listed user preset with a click in the presets menu; false when it did not load. */
    bool choosePreset (const juce::String& name)
    {
        click ({ header().name.getX() + 40, openPresetsMenuAtEntry (name).first });
        return waitUntil ([&] { return currentPreset() == std::make_pair ("USER:" + name + ".zvpreset", false); });
    }

    /** Chooses an item of the presets bar's right-click menu: 0 copies, 1 pastes. */
    void chooseContextMenuItem (int index)
    {
        const auto geometry = header();
        const auto x = geometry.name.getX() + geometry.name.getWidth() / 2;
        juce::Image withMenu;
        const auto top = openMenuWithClick (geometry.name.getCentre(), x, geometry.name.getBottom() - 4, withMenu, true);
        ASSERT_GT (top, 0) << "the presets bar's menu did not open";
        click ({ x, top + 3 + index * geometry.menuItemHeight + geometry.menuItemHeight / 2 }, 800);
    }

    juce::NormalisableRange<float> driveRange;
};

TEST_F (PresetsThroughTheEditor, ChooseModifyUndoCompareAndSaveOverWithConfirmation)
{
    const auto geometry = header();
    auto& drive = parameter ("drive");

    // 1. The presets menu, as its structure says: the section header, then the presets in order.
    zv::pluginCore::PresetsMenuInputs inputs;
    inputs.paths = paths;
    inputs.compact = true;
    const auto menu = zv::pluginCore::buildPresetsMenu (inputs);
    ASSERT_GE (menu.menu.items.size(), 4u);
    ASSERT_EQ (menu.menu.items[0].kind, zv::pluginCore::MenuData::Item::Kind::sectionHeader);
    int row = -1;
    for (size_t i = 1; i < menu.menu.items.size(); ++i)
        if (menu.menu.items[i].text == "Beta")
            row = static_cast<int> (i) - 1;
    ASSERT_EQ (row, 1);

    // The section header is the light band at the menu's top (read at the menu's right, clear of its
    // title); the presets follow it row by row.
    const auto column = geometry.name.getRight() - 8;
    juce::Image opened;
    const auto menuTop = openMenuWithClick (geometry.name.getCentre(), column, geometry.name.getBottom() - 4, opened);
    ASSERT_GT (menuTop, 0) << "the presets menu did not open";
    writeEditorPicture (opened, "hosted_presets_menu_open");
    int bandTop = -1, bandBottom = -1;
    for (int y = menuTop; y < opened.getHeight() - 1 && bandBottom < 0; ++y)
    {
        const bool light = opened.getPixelAt (column, y).getBrightness() > 0.5f;
        if (light && bandTop < 0)
            bandTop = y;
        else if (! light && bandTop >= 0)
            bandBottom = y;
    }
    ASSERT_GT (bandBottom, bandTop);
    ASSERT_GT (bandBottom - bandTop, geometry.menuItemHeight / 2) << "no section header at the menu's top";
    click ({ geometry.name.getX() + 40, bandBottom + geometry.menuItemHeight * row + geometry.menuItemHeight / 2 });

    const auto beta = driveRange.convertTo0to1 (driveRange.convertFrom0to1 (0.35f));
    const auto driveIs = [&drive] (float expected) { return [&drive, expected] { return std::abs (drive.getValue() - expected) < 1.0e-4f; }; };
    EXPECT_TRUE (waitUntil (driveIs (beta)));
    EXPECT_NEAR (drive.getValue(), beta, 1.0e-4f);
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:Beta.zvpreset"), false));
    const auto betaValues = allValues();

    // 2. Randomise changes the parameters and marks the preset modified; undo takes it back at once.
    click (geometry.randomize.getCentre());
    const auto countChanged = [&] (const std::vector<float>& values)
    {
        int changed = 0;
        for (size_t i = 0; i < values.size(); ++i)
            changed += std::abs (values[i] - betaValues[i]) > 1.0e-4f ? 1 : 0;
        return changed;
    };
    EXPECT_TRUE (waitUntil ([&] { return countChanged (allValues()) > 10; }));
    EXPECT_TRUE (waitUntil ([&] { return currentPreset().second; }));
    juce::Image randomised;
    EXPECT_TRUE (waitUntilTheScreenStays (randomised));
    writeEditorPicture (randomised, "hosted_randomised_modified");

    click (geometry.undo.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return countChanged (allValues()) == 0; }));
    const auto undone = allValues();
    for (size_t i = 0; i < undone.size(); ++i)
        EXPECT_NEAR (undone[i], betaValues[i], 1.0e-4f) << "parameter " << i;

    // 3. A and B: B starts as a copy; a change there, and A brings Beta's drive back.
    click (geometry.bButton.getCentre());
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (0.9f);
    drive.endChangeGesture();
    EditorWindow::runFor (300);
    click (geometry.aButton.getCentre());
    EXPECT_TRUE (waitUntil (driveIs (beta))) << drive.getValue();
    click (geometry.bButton.getCentre());
    EXPECT_TRUE (waitUntil (driveIs (0.9f))) << drive.getValue();
    click (geometry.aButton.getCentre());
    EXPECT_TRUE (waitUntil (driveIs (beta))) << drive.getValue();

    // 4. Modify, then "Save" from the header's menu: the question first. Cancel writes nothing.
    const auto betaFile = paths.userPresetsFolder.getChildFile ("Beta.zvpreset");
    const auto before = betaFile.loadFileAsString();
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (0.8f);
    drive.endChangeGesture();
    ASSERT_TRUE (waitUntil ([&] { return currentPreset().second; }));

    const auto [saveButton, cancelButton] = overlayButtons (window->getEditor().getWidth(), window->getEditor().getHeight());
    const auto chooseSave = [this] { chooseHeaderMenuItem (0); };

    chooseSave();
    juce::Image question;
    EXPECT_TRUE (waitUntilTheScreenStays (question));
    writeEditorPicture (question, "hosted_overwrite_question");
    click (cancelButton.getCentre());
    EXPECT_EQ (betaFile.loadFileAsString(), before);
    EXPECT_TRUE (currentPreset().second);

    chooseSave();
    click (saveButton.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return ! currentPreset().second; }));
    EXPECT_NE (betaFile.loadFileAsString(), before);
    EXPECT_NEAR (driveInFile (betaFile), driveRange.convertFrom0to1 (0.8f), 1.0e-3f);
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:Beta.zvpreset"), false));
    juce::Image saved;
    EXPECT_TRUE (waitUntilTheScreenStays (saved));
    writeEditorPicture (saved, "hosted_after_save");

    // The other presets are untouched, and no stray file was left in the folder.
    EXPECT_NEAR (driveInFile (paths.userPresetsFolder.getChildFile ("Alpha.zvpreset")), driveRange.convertFrom0to1 (0.1f), 1.0e-3f);
    EXPECT_NEAR (driveInFile (paths.userPresetsFolder.getChildFile ("Gamma.zvpreset")), driveRange.convertFrom0to1 (0.6f), 1.0e-3f);
    EXPECT_EQ (paths.userPresetsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 3);
    EXPECT_EQ (paths.userPresetsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}
// The question before "Save" writes over the preset answers the keyboard as its buttons do: Escape
// cancels and writes nothing; Return answers with its default, "Save".
TEST_F (PresetsThroughTheEditor, TheOverwriteQuestionAnswersEscapeAndReturn)
{
    const auto betaFile = paths.userPresetsFolder.getChildFile ("Beta.zvpreset");
    const auto before = betaFile.loadFileAsString();
    auto state = savedState();
    ASSERT_NE (state, nullptr);
    auto* last = state->getChildByName ("lastPreset");
    if (last == nullptr)
        last = state->createNewChildElement ("lastPreset");
    last->setAttribute ("root", "USER");
    last->setAttribute ("path", "Beta.zvpreset");
    last->setAttribute ("dirty", 1);
    auto* params = state->getChildByName ("PARAMS");
    ASSERT_NE (params, nullptr);
    if (auto* drive = params->getChildByAttribute ("id", "drive"))
        drive->setAttribute ("value", 80.0);
    restoreState (*state);
    ASSERT_TRUE (waitUntil ([&] { return currentPreset() == std::make_pair (juce::String ("USER:Beta.zvpreset"), true); }));

    const auto [title, closeButton] = failureBox (window->getEditor().getWidth(), window->getEditor().getHeight());
    const juce::Rectangle<int> beside (0, 0, title.getX() / 2, window->getEditor().getHeight());
    const auto undimmed = calmBrightness (beside, closeButton.getCentre());
    ASSERT_GT (undimmed, 0.05f);

    ASSERT_NO_FATAL_FAILURE (chooseHeaderMenuItem (0));
    ASSERT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) < 0.7f * undimmed; })) << "no question";
    juce::Image question;
    EXPECT_TRUE (waitUntilTheScreenStays (question));
    ASSERT_TRUE (pressKeyOnKeyboard (Key::escape));
    EXPECT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) > 0.9f * undimmed; })) << "Escape left the question up";
    EditorWindow::runFor (300); // a save, were one made, would be written by now
    EXPECT_EQ (betaFile.loadFileAsString(), before);
    EXPECT_TRUE (currentPreset().second);

    ASSERT_NO_FATAL_FAILURE (chooseHeaderMenuItem (0));
    ASSERT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) < 0.7f * undimmed; })) << "no question";
    EXPECT_TRUE (waitUntilTheScreenStays (question));
    ASSERT_TRUE (pressKeyOnKeyboard (Key::enter));
    EXPECT_TRUE (waitUntil ([&] { return ! currentPreset().second; })) << "Return saved nothing";
    EXPECT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) > 0.9f * undimmed; })) << "the question stayed";
    EXPECT_NEAR (driveInFile (betaFile), 80.0f, 1.0e-3f);
}

// "Save as..." from the header's menu, a name typed into the save dialog that no folder can hold (too
// long for the file system, which stops root too): the editor shows that the preset was not saved, and
// nothing claims it was.
TEST_F (PresetsThroughTheEditor, SaveAsThatCannotWriteShowsTheFailureInTheEditor)
{
    const auto presetBefore = currentPreset();
    const auto filesBefore = paths.userPresetsFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                                     juce::File::FollowSymlinks::no).size();
    const auto [title, closeButton] = failureBox (window->getEditor().getWidth(), window->getEditor().getHeight());
    // The dimmed layer shows beside the box too: in the strip left of it, the header's logo included.
    const juce::Rectangle<int> beside (0, 0, title.getX() / 2, window->getEditor().getHeight());
    const auto undimmed = calmBrightness (beside, closeButton.getCentre());
    ASSERT_GT (undimmed, 0.05f);

    // The header's menu; "Save as..." is its second item.
    ASSERT_NO_FATAL_FAILURE (chooseHeaderMenuItem (1));

    zv::test::ScreenWindow dialog;
    ASSERT_TRUE (waitUntil ([&] { return (dialog = zv::test::findWindowTitled ("save...")).found; })) << "no save dialog";
    ASSERT_TRUE (waitUntilDrawn (dialog)) << "the save dialog was never drawn whole";
    {
        juce::String error;
        writeEditorPicture (zv::tools::captureScreenArea ({ dialog.x, dialog.y, dialog.width, dialog.height }, error),
                            "hosted_save_as_dialog");
    }

    // The file name box lies along the dialog's bottom, above its buttons.
    ASSERT_TRUE (zv::test::clickOnScreen (dialog.x + dialog.width / 2, dialog.y + dialog.height - 62));
    EditorWindow::runFor (300);
    ASSERT_TRUE (zv::test::typeLineOnKeyboard (std::string (300, 'n')));

    EXPECT_TRUE (waitUntil ([&] { return ! zv::test::findWindowTitled ("save...").found; })) << "the dialog stayed";
    EXPECT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) < 0.7f * undimmed; })) << "nothing shown";
    juce::Image shown;
    EXPECT_TRUE (waitUntilTheScreenStays (shown));
    writeEditorPicture (shown, "hosted_save_as_failed");
    EXPECT_GT (countMainColour (shown, title), 100) << "no title in the box";

    EXPECT_EQ (currentPreset(), presetBefore);
    EXPECT_EQ (paths.userPresetsFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no).size(),
               filesBefore);

    click (closeButton.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) > 0.9f * undimmed; })) << "the failure did not close";
}
// Presets and folders whose names start with "~" are listed where they lie, not in a home folder, and
// load when chosen: one at the top level, one in a sub-menu.
TEST_F (PresetsThroughTheEditor, NamesStartingWithATildeAreListedAndLoadWhenChosen)
{
    writePreset ("~Pad.zvpreset", 0.8f);
    writePreset ("~Favourites/Soft.zvpreset", 0.2f);
    auto& drive = parameter ("drive");
    const auto driveIs = [this, &drive] (float normalised)
    {
        const auto expected = driveRange.convertTo0to1 (driveRange.convertFrom0to1 (normalised));
        return [&drive, expected] { return std::abs (drive.getValue() - expected) < 1.0e-4f; };
    };
    const auto geometry = header();

    click ({ geometry.name.getX() + 40, openPresetsMenuAtEntry ("~Pad").first });
    EXPECT_TRUE (waitUntil (driveIs (0.8f))) << drive.getValue();
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:~Pad.zvpreset"), false));

    // The sub-menu opens beside its row; its one entry is level with it.
    const auto entry = openPresetsMenuAtEntry ("~Favourites");
    const auto folderRow = entry.first, menuRight = entry.second;
    const auto beforeSubMenu = capture();
    click ({ geometry.name.getX() + 40, folderRow }, 600);
    const juce::Point<int> soft (menuRight + 30, folderRow);
    const juce::Rectangle<int> beside (menuRight, folderRow - geometry.menuItemHeight / 2, 80, geometry.menuItemHeight);
    EXPECT_TRUE (waitUntil ([&] { return changedPixels (beforeSubMenu, capture(), beside) > 20; })) << "no sub-menu";
    juce::Image withSubMenu;
    EXPECT_TRUE (waitUntilTheScreenStays (withSubMenu));
    writeEditorPicture (withSubMenu, "hosted_presets_menu_tilde_folder");
    click (soft);
    EXPECT_TRUE (waitUntil (driveIs (0.2f))) << drive.getValue();
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:~Favourites/Soft.zvpreset"), false));
}

// "Save as..." with names typed as a user types them: without the extension it is added (and the
// preset is then listed and named in the header); a name whose preset exists is asked about first; a
// name starting with "~" lands in the folder the dialog shows.
TEST_F (PresetsThroughTheEditor, SaveAsAddsTheExtensionAsksBeforeOverwritingAndKeepsATildeNameInItsFolder)
{
    const auto user = paths.userPresetsFolder;
    const auto undimmed = calmBesideTheBox();

    setFromHost ("drive", "30");
    ASSERT_NO_FATAL_FAILURE (saveAs ("Lead1"));
    const auto lead = user.getChildFile ("Lead1.zvpreset");
    EXPECT_TRUE (waitUntil ([&] { return lead.existsAsFile(); })) << "not saved as Lead1.zvpreset";
    EXPECT_FALSE (user.getChildFile ("Lead1").exists());
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:Lead1.zvpreset"), false));
    EXPECT_NEAR (driveInFile (lead), 30.0f, 1.0e-3f);

    // Gamma.zvpreset exists: the question comes, and only "Save" writes.
    const auto gamma = user.getChildFile ("Gamma.zvpreset");
    const auto gammaBefore = gamma.loadFileAsString();
    setFromHost ("drive", "90");
    ASSERT_NO_FATAL_FAILURE (saveAs ("Gamma"));
    EXPECT_TRUE (waitUntil ([&] { return besideTheBox() < 0.7f * undimmed; })) << "no question";
    juce::Image question;
    EXPECT_TRUE (waitUntilTheScreenStays (question));
    writeEditorPicture (question, "hosted_save_as_overwrite_question");
    EXPECT_EQ (gamma.loadFileAsString(), gammaBefore);
    const auto [saveButton, cancelButton] = overlayButtons (window->getEditor().getWidth(), window->getEditor().getHeight());
    click (saveButton.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return gamma.loadFileAsString() != gammaBefore; }));
    EXPECT_NEAR (driveInFile (gamma), 90.0f, 1.0e-3f);
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:Gamma.zvpreset"), false));
    EXPECT_FALSE (user.getChildFile ("Gamma").exists());

    ASSERT_NO_FATAL_FAILURE (saveAs ("~lead"));
    const auto tilde = zv::pluginCore::FileSystem::getChildFile (user, "~lead.zvpreset");
    EXPECT_TRUE (waitUntil ([&] { return tilde.existsAsFile(); })) << "not saved in the folder shown";
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:~lead.zvpreset"), false));

    juce::StringArray names;
    for (const auto& f : user.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Alpha.zvpreset", "Beta.zvpreset", "Gamma.zvpreset", "Lead1.zvpreset", "~lead.zvpreset" }));
}

// A preset that cannot be read (here not XML at all, which stops root too) says so when chosen, and
// nothing changes.
TEST_F (PresetsThroughTheEditor, APresetThatCannotBeReadShowsTheFailureWhenChosen)
{
    ASSERT_TRUE (paths.userPresetsFolder.getChildFile ("Broken.zvpreset").replaceWithText ("not a preset"));
    const auto undimmed = calmBesideTheBox();
    const auto before = currentPreset();
    const auto values = allValues();

    click ({ header().name.getX() + 40, openPresetsMenuAtEntry ("Broken").first });
    EXPECT_TRUE (waitUntil ([&] { return besideTheBox() < 0.7f * undimmed; })) << "nothing shown";
    juce::Image shown;
    EXPECT_TRUE (waitUntilTheScreenStays (shown));
    writeEditorPicture (shown, "hosted_preset_not_loaded");
    const auto [title, closeButton] = failureBox (window->getEditor().getWidth(), window->getEditor().getHeight());
    EXPECT_GT (countMainColour (shown, title), 100) << "no title in the box";
    EXPECT_EQ (currentPreset(), before);
    EXPECT_EQ (allValues(), values);

    click (closeButton.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return besideTheBox() > 0.9f * undimmed; })) << "the failure did not close";
}

// Load Alpha, step to Beta with the arrow, turn the drive knob, undo, undo: Alpha's sound is back, and
// the bar names Alpha (modified: its values changed back), as the host's saved state and an editor
// opened afresh do.
TEST_F (PresetsThroughTheEditor, UndoingALoadNamesThePresetWhoseValuesAreShown)
{
    const auto geometry = header();
    ASSERT_TRUE (choosePreset ("Alpha"));
    click (geometry.nextArrow.getCentre());
    ASSERT_TRUE (waitUntil ([&] { return currentPreset().first == "USER:Beta.zvpreset"; })) << "next did not load Beta";
    const auto beta = valueInSavedState ("drive");
    dragDriveKnob();

    click (geometry.undo.getCentre());
    ASSERT_TRUE (waitUntil ([&] { return valueInSavedState ("drive") == beta; })) << "the drag was not undone";
    click (geometry.undo.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return currentPreset().first == "USER:Alpha.zvpreset"; })) << "the load was not undone";
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:Alpha.zvpreset"), true));
    EXPECT_NEAR (valueInSavedState ("drive"), driveRange.convertFrom0to1 (0.1f), 1.0e-3f);

    const auto shown = nameOnScreen();
    writeEditorPicture (shown, "hosted_name_after_undoing_a_load");
    EXPECT_TRUE (samePixels (shown, nameInAFreshEditor())) << "the bar names another preset than the state does";
}

// "Save as...": the dialog opens over the editor with the keyboard in its name box, so a name typed at
// once is taken; an undo then goes back to the preset before, modified, with the sound saved.
TEST_F (PresetsThroughTheEditor, SaveAsOpensOverTheEditorTakesTheTypedNameAndUndoGoesBackToThePresetBefore)
{
    ASSERT_TRUE (choosePreset ("Alpha"));
    const auto dragged = dragDriveKnob();

    ASSERT_NO_FATAL_FAILURE (chooseHeaderMenuItem (1));
    zv::test::ScreenWindow dialog;
    ASSERT_TRUE (waitUntil ([&] { return (dialog = zv::test::findWindowTitled ("save...")).found; })) << "no save dialog";
    ASSERT_TRUE (waitUntilDrawn (dialog)) << "the save dialog was never drawn whole";
    const juce::Rectangle<int> dialogArea (dialog.x, dialog.y, dialog.width, dialog.height);
    {
        juce::String error;
        const auto editorArea = window->getEditor().getLocalBounds() + origin();
        writeEditorPicture (zv::tools::captureScreenArea (editorArea.getUnion (dialogArea), error), "hosted_save_as_dialog_over_editor");
        EXPECT_LT (editorArea.getCentre().getDistanceFrom (dialogArea.getCentre()), 60)
            << "editor " << editorArea.toString() << ", dialog " << dialogArea.toString();
    }

    // Typed as soon as the system has given the dialog the keyboard: no click into the box first.
    const auto centre = dialogArea.getCentre();
    ASSERT_TRUE (waitUntil ([&] { return zv::test::keyboardFocusIsAtScreenPosition (centre.x, centre.y); })) << "the dialog never got the keyboard";
    ASSERT_TRUE (zv::test::typeLineOnKeyboard ("Mine"));
    const auto mine = paths.userPresetsFolder.getChildFile ("Mine.zvpreset");
    EXPECT_TRUE (waitUntil ([&] { return ! zv::test::findWindowTitled ("save...").found; })) << "the dialog stayed: the name went nowhere";
    ASSERT_TRUE (waitUntil ([&] { return mine.existsAsFile(); })) << "not saved as Mine";
    ASSERT_TRUE (waitUntil ([&] { return currentPreset() == std::make_pair (juce::String ("USER:Mine.zvpreset"), false); }));

    click (header().undo.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return currentPreset() == std::make_pair (juce::String ("USER:Alpha.zvpreset"), true); }))
        << currentPreset().first << (currentPreset().second ? "*" : "");
    EXPECT_EQ (valueInSavedState ("drive"), dragged);
    EXPECT_NEAR (driveInFile (mine), dragged, 1.0e-3f) << "the save itself stays";
    EXPECT_TRUE (samePixels (nameOnScreen(), nameInAFreshEditor())) << "the bar names another preset than the state does";
}

// A paste makes no step of its own and ends the history: load Beta, copy it, turn the drive knob,
// With no preset current, the arrow loads the first listed one; undone, no preset is current again, and
// the bar shows what an editor opened afresh shows ("Presets..."), not the undone preset's name.
TEST_F (PresetsThroughTheEditor, UndoingTheFirstLoadShowsWhatAFreshEditorShows)
{
    ASSERT_EQ (currentPreset().first, "");
    const auto noPreset = nameOnScreen();
    click (header().nextArrow.getCentre());
    ASSERT_TRUE (waitUntil ([&] { return currentPreset().first == "USER:Alpha.zvpreset"; })) << "next did not load Alpha";
    click (header().undo.getCentre());
    ASSERT_TRUE (waitUntil ([&] { return currentPreset().first.isEmpty(); })) << "the load was not undone";

    const auto shown = nameOnScreen();
    EXPECT_TRUE (samePixels (shown, noPreset)) << "the bar still names the undone preset";
    EXPECT_TRUE (samePixels (shown, nameInAFreshEditor())) << "the bar shows another name than an editor opened afresh";
}

// The host closes the editor while the user still holds the drive knob: the host hears the gesture end
// (every one it heard begin), and a change the host makes afterwards from its own side is no step of
// the user's. In an editor opened again, the first click (on undo; the release of the old drag never
// reached the plug-in) is taken, and one undo takes back the drag and leaves the host's crush.
TEST_F (PresetsThroughTheEditor, AKnobHeldWhileTheEditorClosesEndsItsGestureForTheHostAndForUndo)
{
    struct GestureCount : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int index, bool starting) override { open[index] += starting ? 1 : -1; }
        std::map<int, int> open;
    } gestures;
    for (auto* p : plugin->getParameters())
        p->addListener (&gestures);

    const auto driveBefore = valueInSavedState ("drive");
    const auto& editor = window->getEditor();
    const auto ring = origin() + juce::Point<int> (juce::roundToInt (285.0f * static_cast<float> (editor.getWidth()) / 3114.0f),
                                                   juce::roundToInt (331.0f * static_cast<float> (editor.getHeight()) / 1226.0f));
    ASSERT_TRUE (zv::test::moveOnScreen (ring.x, ring.y));
    EditorWindow::runFor (100);
    ASSERT_TRUE (zv::test::pressButtonOnScreen (true));
    for (int step = 1; step <= 30; ++step)
        ASSERT_TRUE (zv::test::moveOnScreen (ring.x, ring.y - 2 * step));
    ASSERT_TRUE (waitUntil ([&] { return valueInSavedState ("drive") != driveBefore && ! gestures.open.empty(); }))
        << "the drag did not turn the drive knob";

    window.reset(); // the button still held
    ASSERT_TRUE (zv::test::pressButtonOnScreen (false));
    EditorWindow::runFor (100);
    for (const auto& [index, open] : gestures.open)
        EXPECT_EQ (open, 0) << plugin->getParameters()[index]->getName (100) << " is left in a gesture";
    const auto dragged = valueInSavedState ("drive");

    setFromHost ("crush", "40");
    ASSERT_TRUE (waitUntil ([&] { return std::abs (valueInSavedState ("crush") - 40.0f) < 0.5f; }));
    openEditor();
    click (header().undo.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return valueInSavedState ("drive") == driveBefore; })) << "the drag was not undone: " << dragged;
    EditorWindow::runFor (300);
    EXPECT_NEAR (valueInSavedState ("crush"), 40.0f, 0.5f) << "the host's change was undone with the drag";

    for (auto* p : plugin->getParameters())
        p->removeListener (&gestures);
}

// paste, then undo twice: Beta's sound stays, and undo is no longer offered.
TEST_F (PresetsThroughTheEditor, UndoAfterAPasteKeepsThePastedSound)
{
    ASSERT_TRUE (choosePreset ("Beta"));
    const auto beta = valueInSavedState ("drive");
    ASSERT_NO_FATAL_FAILURE (chooseContextMenuItem (0));
    dragDriveKnob();
    const auto undoOffered = calmBrightness (header().undo, away());

    ASSERT_NO_FATAL_FAILURE (chooseContextMenuItem (1));
    ASSERT_TRUE (waitUntil ([&] { return valueInSavedState ("drive") == beta; })) << "the paste did not bring Beta's drive back";
    EditorWindow::runFor (600); // a user's pause: anything done late would be done by now

    for (int press = 0; press < 2; ++press)
    {
        click (header().undo.getCentre(), 600);
        EXPECT_EQ (valueInSavedState ("drive"), beta) << "undo " << press + 1;
    }
    float undoAfter = 0.0f;
    EXPECT_TRUE (waitUntil ([&] { return (undoAfter = calmBrightness (header().undo, away())) < 0.8f * undoOffered; }))
        << "undo is still offered after the paste: " << undoAfter << " against " << undoOffered;
}
} // namespace
