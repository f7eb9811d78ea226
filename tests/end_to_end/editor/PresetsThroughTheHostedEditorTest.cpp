// The built VST3's header and presets bar as a user works with them, in JUCE's VST3 host on a virtual
// display with a window manager (tools/with-display.sh): the pointer is moved and pressed through the
// X server's test extension, so every click travels the way a user's does, into the plug-in's own
// window. A preset is chosen from the presets menu, modified, the change undone, A and B compared, and
// the preset saved over after the question; the files on disk and the host's state are read back. A
// "Save as..." that cannot write is answered in the save dialog with the keyboard, and the editor shows
// the failure.

#include "host/EditorWindow.h"
#include "host/OfflineHost.h"
#include "host/ScreenCapture.h"
#include "presets/PresetMenus.h"
#include "product/PluginAudioProcessor.h"
#include "product/ProductPresetPaths.h"
#include "support/HostedState.h"

#include "PointerClicks.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using zv::tools::EditorWindow;
using zv::tools::OfflineHost;

const juce::File bundle { GRELM2_TEST_VST3_PATH };
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor");

class HostErrors : public ::testing::Environment
{
public:
    void SetUp() override { zv::tools::ignoreXErrors(); }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new HostErrors);

/** Where the product lays out its header for an editor of this size (integer pixels, as it does). */
struct HeaderGeometry
{
    explicit HeaderGeometry (int w, int editorHeight)
    {
        const auto h = static_cast<int> (0.15f * static_cast<float> (editorHeight));
        const auto cx0 = static_cast<int> (0.2 * w);
        const auto cw0 = std::max (w - 2 * cx0, 0);
        const auto ix = static_cast<int> (0.18 * cw0);
        const auto cx = cx0 + ix, cw = std::max (cw0 - 2 * ix, 0);
        const auto cy0 = static_cast<int> (0.15 * h);
        const auto ch0 = std::max (h - 2 * cy0, 0);
        const auto iy = static_cast<int> (0.1 * ch0);
        const auto cy = cy0 + iy, ch = std::max (ch0 - 2 * iy, 0);

        const auto s = std::min (cw, ch);
        menu = { cx + s / 6, cy + ch / 6, s - 2 * (s / 6), ch - 2 * (ch / 6) };
        auto rest = cw - s;
        rest -= std::min (rest, ch);
        const auto gap = std::min (juce::roundToInt (0.2 * s), rest);
        bar = { cx + s + gap, cy, rest - gap, ch };

        const auto u = juce::roundToInt (0.65 * ch);
        undo = { bar.getX() - 5 * u, cy, u, ch };
        const auto x0 = bar.getRight() + u;
        const auto a = juce::roundToInt (0.7 * u);
        aButton = { x0 + (u - a) / 2, cy + (ch - a) / 2, a, a };
        bButton = { x0 + 2 * u + (u - a) / 2, cy + (ch - a) / 2, a, a };
        randomize = { bar.getRight() + 5 * u, cy, static_cast<int> (0.8 * ch), ch };

        // The bar's compact layout: both arrows at its right end, the name before them.
        const auto arrow = juce::roundToInt (0.7 * ch);
        const auto nameWidth = bar.getWidth() - 2 * arrow - juce::roundToInt (0.1 * ch);
        name = { bar.getX(), cy, nameWidth, ch };
        menuItemHeight = juce::roundToInt (0.7 * ch);
    }

    juce::Rectangle<int> menu, bar, undo, aButton, bButton, randomize, name;
    int menuItemHeight = 0;
};

/** Where the overwrite question puts its "Save" and "Cancel" buttons. */
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> overlayButtons (int w, int h)
{
    const auto mx = juce::roundToInt (0.08 * w), my = juce::roundToInt (0.08 * h);
    const auto iw = w - 2 * mx, ih = h - 2 * my;
    const auto bw = juce::roundToInt (0.45 * iw), bh = juce::roundToInt (0.5 * ih);
    const juce::Rectangle<int> box (mx + iw / 2 - bw / 2, my + ih / 2 - bh / 2, bw, bh);
    const auto px = juce::roundToInt (0.07 * bw), py = juce::roundToInt (0.08 * bh);
    const auto x0 = box.getX() + px, y0 = box.getY() + py;
    const auto cw = bw - 2 * px, ch = bh - 2 * py;
    const auto th = std::min (ch, juce::roundToInt (0.24 * ch));
    const auto rh = std::min (ch - th, juce::roundToInt (0.22 * ch));
    const auto s = juce::roundToInt (0.025 * bw);
    const auto lw = std::min (cw, (cw - s) / 2);
    const auto gs = std::min (cw - lw, s);
    return { { x0, y0 + ch - rh, lw, rh }, { x0 + lw + gs, y0 + ch - rh, cw - lw - gs, rh } };
}

/** Where the box that tells of a failed write puts its title and its one button, "Close". */
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> failureBox (int w, int h)
{
    const auto mx = juce::roundToInt (0.08 * w), my = juce::roundToInt (0.08 * h);
    const auto iw = w - 2 * mx, ih = h - 2 * my;
    const auto bw = juce::roundToInt (0.45 * iw), bh = juce::roundToInt (0.5 * ih);
    const juce::Rectangle<int> box (mx + iw / 2 - bw / 2, my + ih / 2 - bh / 2, bw, bh);
    const auto px = juce::roundToInt (0.07 * bw), py = juce::roundToInt (0.08 * bh);
    const auto x0 = box.getX() + px, y0 = box.getY() + py;
    const auto cw = bw - 2 * px, ch = bh - 2 * py;
    const auto th = std::min (ch, juce::roundToInt (0.24 * ch));
    const auto rh = std::min (ch - th, juce::roundToInt (0.22 * ch));
    const auto s = juce::roundToInt (0.025 * bw);
    const auto lw = std::min (cw, (cw - s) / 2);
    return { { x0, y0, cw, th }, { x0 + (cw - lw) / 2, y0 + ch - rh, lw, rh } };
}

/** Pixels of the area near the product's default main colour (the failure's title is drawn in it). */
int countMainColour (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Colour main (0xffb91b18);
    int count = 0;
    for (int y = area.getY(); y < std::min (area.getBottom(), image.getHeight()); ++y)
        for (int x = area.getX(); x < std::min (area.getRight(), image.getWidth()); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += std::abs (c.getRed() - main.getRed()) + std::abs (c.getGreen() - main.getGreen())
                             + std::abs (c.getBlue() - main.getBlue()) < 60 ? 1 : 0;
        }
    return count;
}

/** The mean brightness (0 to 1) of an area. */
float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int count = 0;
    for (int y = area.getY(); y < std::min (area.getBottom(), image.getHeight()); ++y)
        for (int x = area.getX(); x < std::min (area.getRight(), image.getWidth()); ++x, ++count)
            sum += image.getPixelAt (x, y).getBrightness();
    return count > 0 ? static_cast<float> (sum / count) : 0.0f;
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    picturesFolder.createDirectory();
    const auto file = picturesFolder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (image, stream)) << file.getFullPathName();
}

struct PresetsThroughTheEditor : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        ASSERT_TRUE (zv::tools::isXDisplayAvailable()) << "needs an X display: run under tools/with-display.sh";

        // Fresh preset folders, as the plug-in finds them through the same data root.
        paths = zv::Grelm2::createPresetPaths();
        for (const auto& folder : { paths.userPresetsFolder, paths.factoryPresetsFolder, paths.designerPresetsFolder })
        {
            folder.deleteRecursively();
            folder.createDirectory();
        }

        // Three user presets that differ in drive, written by the product's own code.
        zv::Grelm2::PluginAudioProcessor writer;
        for (const auto& [name, drive] : { std::pair<const char*, float> { "Alpha", 0.1f }, { "Beta", 0.35f }, { "Gamma", 0.6f } })
        {
            writer.getParameterTree().getParameter ("drive")->setValueNotifyingHost (drive);
            ASSERT_TRUE (writer.getPresetsManager().savePresetToFile (paths.userPresetsFolder.getChildFile (juce::String (name) + ".zvpreset"), false));
        }
        driveRange = writer.getParameterTree().getParameter ("drive")->getNormalisableRange();

        juce::String error;
        plugin = OfflineHost::load (bundle, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        window = EditorWindow::open (*plugin, error);
        ASSERT_NE (window, nullptr) << error;
        ASSERT_TRUE (window->waitUntilDrawn());

        // JUCE closes a menu at once while its window is not the active one.
        window->getWindow().toFront (true);
        ASSERT_TRUE (waitUntil ([] { return juce::Process::isForegroundProcess(); }, 5000)) << "the host's window never became active";
        EditorWindow::runFor (500);
    }

    void TearDown() override
    {
        window.reset();
        plugin.reset();
    }

    juce::Point<int> origin() const { return window->getEditor().getScreenPosition(); }
    HeaderGeometry header() const { return HeaderGeometry (window->getEditor().getWidth(), window->getEditor().getHeight()); }

    void click (juce::Point<int> inEditor, int waitMs = 300)
    {
        const auto at = origin() + inEditor;
        ASSERT_TRUE (zv::test::clickOnScreen (at.x, at.y)) << "the X server has no test extension";
        EditorWindow::runFor (waitMs);
    }

    /** Runs the host's message loop until the condition holds (true) or the time is up (false). */
    static bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 4000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            if (condition())
                return true;
            EditorWindow::runFor (50);
        }
        return condition();
    }

    /** Waits until a menu shows below `fromY` in column x (compared with the screen before); its top row. */
    int waitForMenu (const juce::Image& before, int x, int fromY, juce::Image& after) const
    {
        int top = -1;
        waitUntil ([&]
        {
            after = capture();
            top = firstChangedRow (before, after, x, fromY);
            return top > 0;
        });
        EditorWindow::runFor (200); // the menu's first paint may still be on its way
        after = capture();
        return top;
    }

    juce::Image capture() const
    {
        juce::String error;
        const auto image = window->capture (error);
        EXPECT_TRUE (image.isValid()) << error;
        return image;
    }

    juce::AudioProcessorParameter& parameter (const char* id) const
    {
        auto* p = OfflineHost::findParameter (*plugin, id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    std::vector<float> allValues() const
    {
        std::vector<float> values;
        for (auto* p : plugin->getParameters())
            values.push_back (p->getValue());
        return values;
    }

    /** The plug-in's current preset and its modified flag, from the host's state. */
    std::pair<juce::String, bool> currentPreset() const
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        zv::test::HostedState hosted (state);
        if (hosted.ours == nullptr)
            return {};
        const auto* last = hosted.ours->getChildByName ("lastPreset");
        if (last == nullptr)
            return {};
        return { last->getStringAttribute ("root") + ":" + last->getStringAttribute ("path"), last->getBoolAttribute ("dirty") };
    }

    float driveInFile (const juce::File& file) const
    {
        auto xml = juce::parseXML (file);
        if (xml == nullptr || xml->getChildByName ("PARAMS") == nullptr)
            return -1.0f;
        const auto* drive = xml->getChildByName ("PARAMS")->getChildByAttribute ("id", "drive");
        return drive != nullptr ? static_cast<float> (drive->getDoubleAttribute ("value")) : -1.0f;
    }

    /** The first row below `fromY` in column x where the screen now differs from `before`. */
    static int firstChangedRow (const juce::Image& before, const juce::Image& after, int x, int fromY)
    {
        for (int y = fromY; y < std::min (before.getHeight(), after.getHeight()); ++y)
        {
            const auto a = before.getPixelAt (x, y), b = after.getPixelAt (x, y);
            if (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 24)
                return y;
        }
        return -1;
    }

    zv::pluginCore::PresetPaths paths;
    juce::NormalisableRange<float> driveRange;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<EditorWindow> window;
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

    const auto closed = capture();
    click (geometry.name.getCentre());

    // The section header is the light band at the menu's top (read at the menu's right, clear of its
    // title); the presets follow it row by row.
    const auto column = geometry.name.getRight() - 8;
    juce::Image opened;
    const auto menuTop = waitForMenu (closed, column, geometry.name.getBottom() - 4, opened);
    ASSERT_GT (menuTop, 0) << "the presets menu did not open";
    writePicture (opened, "hosted_presets_menu_open");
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
    EditorWindow::runFor (300);
    EXPECT_TRUE (currentPreset().second);
    writePicture (capture(), "hosted_randomised_modified");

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
    const auto chooseSave = [&]
    {
        const auto beforeMenu = capture();
        click (geometry.menu.getCentre());
        const auto x = geometry.menu.getX() + 3 * geometry.menu.getHeight();
        juce::Image withMenu;
        const auto top = waitForMenu (beforeMenu, x, geometry.menu.getBottom(), withMenu);
        ASSERT_GT (top, 0) << "the header menu did not open";
        click ({ x, top + 3 + geometry.menuItemHeight / 2 }, 800); // "Save", the first item
    };

    chooseSave();
    writePicture (capture(), "hosted_overwrite_question");
    click (cancelButton.getCentre());
    EXPECT_EQ (betaFile.loadFileAsString(), before);
    EXPECT_TRUE (currentPreset().second);

    chooseSave();
    click (saveButton.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return ! currentPreset().second; }));
    EXPECT_NE (betaFile.loadFileAsString(), before);
    EXPECT_NEAR (driveInFile (betaFile), driveRange.convertFrom0to1 (0.8f), 1.0e-3f);
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:Beta.zvpreset"), false));
    writePicture (capture(), "hosted_after_save");

    // The other presets are untouched, and no stray file was left in the folder.
    EXPECT_NEAR (driveInFile (paths.userPresetsFolder.getChildFile ("Alpha.zvpreset")), driveRange.convertFrom0to1 (0.1f), 1.0e-3f);
    EXPECT_NEAR (driveInFile (paths.userPresetsFolder.getChildFile ("Gamma.zvpreset")), driveRange.convertFrom0to1 (0.6f), 1.0e-3f);
    EXPECT_EQ (paths.userPresetsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 3);
    EXPECT_EQ (paths.userPresetsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

// "Save as..." from the header's menu, a name typed into the save dialog that no folder can hold (too
// long for the file system, which stops root too): the editor shows that the preset was not saved, and
// nothing claims it was.
TEST_F (PresetsThroughTheEditor, SaveAsThatCannotWriteShowsTheFailureInTheEditor)
{
    const auto geometry = header();
    const auto presetBefore = currentPreset();
    const auto filesBefore = paths.userPresetsFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                                     juce::File::FollowSymlinks::no).size();
    const auto [title, closeButton] = failureBox (window->getEditor().getWidth(), window->getEditor().getHeight());
    // The dimmed layer shows beside the box too: in the strip left of it, the header's logo included.
    const juce::Rectangle<int> beside (0, 0, title.getX() / 2, window->getEditor().getHeight());
    const auto undimmed = meanBrightness (capture(), beside);
    ASSERT_GT (undimmed, 0.05f);

    // The header's menu; "Save as..." is its second item.
    const auto beforeMenu = capture();
    click (geometry.menu.getCentre());
    const auto x = geometry.menu.getX() + 3 * geometry.menu.getHeight();
    juce::Image withMenu;
    const auto top = waitForMenu (beforeMenu, x, geometry.menu.getBottom(), withMenu);
    ASSERT_GT (top, 0) << "the header menu did not open";
    click ({ x, top + 3 + geometry.menuItemHeight + geometry.menuItemHeight / 2 }, 800);

    zv::test::ScreenWindow dialog;
    ASSERT_TRUE (waitUntil ([&] { return (dialog = zv::test::findWindowTitled ("save...")).found; }, 5000))
        << "no save dialog";
    EditorWindow::runFor (500);
    {
        juce::String error;
        writePicture (zv::tools::captureScreenArea ({ dialog.x, dialog.y, dialog.width, dialog.height }, error),
                      "hosted_save_as_dialog");
    }

    // The file name box lies along the dialog's bottom, above its buttons.
    ASSERT_TRUE (zv::test::clickOnScreen (dialog.x + dialog.width / 2, dialog.y + dialog.height - 62));
    EditorWindow::runFor (300);
    ASSERT_TRUE (zv::test::typeLineOnKeyboard (std::string (300, 'n')));

    EXPECT_TRUE (waitUntil ([&] { return ! zv::test::findWindowTitled ("save...").found; }, 5000)) << "the dialog stayed";
    EXPECT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) < 0.7f * undimmed; }, 5000)) << "nothing shown";
    EditorWindow::runFor (300);
    const auto shown = capture();
    writePicture (shown, "hosted_save_as_failed");
    EXPECT_GT (countMainColour (shown, title), 100) << "no title in the box";

    EXPECT_EQ (currentPreset(), presetBefore);
    EXPECT_EQ (paths.userPresetsFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no).size(),
               filesBefore);

    click (closeButton.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return meanBrightness (capture(), beside) > 0.9f * undimmed; }, 3000)) << "the failure did not close";
}
} // namespace

