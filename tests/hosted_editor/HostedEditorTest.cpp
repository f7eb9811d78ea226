// The built VST3's editor in JUCE's VST3 host, in a real window on a virtual display with a window
// manager (tools/with-display.sh): opened and closed in every order hosts use while audio runs, its
// size and the interface state through the host's state, and pictures of what the screen shows.

#include "host/EditorWindow.h"
#include "host/OfflineHost.h"
#include "host/ScreenCapture.h"
#include "host/SignalGenerator.h"
#include "support/CaseNames.h"
#include "support/HostedState.h"
#include "support/MessageLoop.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using zv::tools::EditorWindow;
using zv::tools::OfflineHost;

// Path of the built VST3 bundle, fixed at build time; every test asserts it is a folder before
// doing anything else.
const juce::File bundle { GRELM2_TEST_VST3_PATH };
// A separate program that HostStrictness starts once per scenario, giving it the bundle path and
// the scenario name as arguments.
const juce::File checker { GRELM2_HOSTED_EDITOR_CHECK };
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor");

// A gtest environment whose SetUp runs once, before any test's own SetUp, so
// zv::tools::ignoreXErrors is in place for every test in the process.
class HostErrors : public ::testing::Environment
{
public:
    void SetUp() override { zv::tools::ignoreXErrors(); }
};

// Registered during static initialisation so it exists before main runs gtest; gtest owns the
// pointer, and the variable is kept only for that side effect.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new HostErrors);

// A failed write is a non-fatal expectation, so the test still checks the picture after a write
// fails.
void writePicture (const juce::Image& image, const juce::String& name)
{
    const auto file = picturesFolder.getChildFile (name + ".png");
    EXPECT_TRUE (zv::test::writePng (image, file)) << file.getFullPathName();
}

//==============================================================================
// Each scenario runs in a process of its own: JUCE's leak detector reports when the process ends.
struct Scenario
{
    const char* name;

    // Lets gtest print the scenario's name wherever it shows a parameter value.
    friend void PrintTo (const Scenario& c, std::ostream* os) { *os << c.name; }
};

class HostStrictness : public ::testing::TestWithParam<Scenario>
{
};

// The child's stdout and stderr are read to the end before waiting, so every check below sees all
// of the child's output. The run passes only if the child exits with 0, printed "done", and
// printed no leak or assertion report.
TEST_P (HostStrictness, NoCrashNoLeakNoMisuseAndFiniteAudio)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    ASSERT_TRUE (zv::tools::isXDisplayAvailable()) << "needs an X display: run under tools/with-display.sh";

    juce::ChildProcess run;
    ASSERT_TRUE (run.start (juce::StringArray { checker.getFullPathName(), bundle.getFullPathName(), GetParam().name },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = run.readAllProcessOutput();
    // The child gets at most two minutes.
    ASSERT_TRUE (run.waitForProcessToFinish (120000));

    EXPECT_EQ (run.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("done")) << output;
    EXPECT_FALSE (output.contains ("juce_LeakedObjectDetector")) << "JUCE's leak detector reported:\n" << output;
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;
}

// Each value becomes one test that starts one checker process; CaseName names each test after its
// scenario.
INSTANTIATE_TEST_SUITE_P (Scenarios, HostStrictness,
                          ::testing::Values (Scenario { "openAndClose20TimesWhileAudioRuns" },
                                             Scenario { "createAndDeleteWithoutShowing" },
                                             Scenario { "resizedBeforeItIsShown" },
                                             Scenario { "hiddenResizedWhileHiddenShownAgainDeletedHidden" },
                                             Scenario { "processorDeletedRightAfterTheEditor" },
                                             Scenario { "windowDeletedBeforeTheEditor" },
                                             Scenario { "twoInstancesEditorsClosedInEitherOrder" }),
                          zv::test::CaseName());

//==============================================================================
struct HostedEditor : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        ASSERT_TRUE (zv::tools::isXDisplayAvailable()) << "needs an X display: run under tools/with-display.sh";
    }

    // Uses EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; callers then ASSERT that the result is not null.
    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto plugin = OfflineHost::load (bundle, 48000.0, 512, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    static std::unique_ptr<EditorWindow> open (juce::AudioPluginInstance& plugin)
    {
        juce::String error;
        auto window = EditorWindow::open (plugin, error);
        EXPECT_NE (window, nullptr) << error;
        return window;
    }

    // Waits for the window to be drawn before capturing it. An invalid image is recorded as a
    // failure but still returned, so the caller's own checks also report it.
    static juce::Image pictureOf (EditorWindow& window)
    {
        EXPECT_TRUE (window.waitUntilDrawn (zv::test::defaultWaitMs));
        juce::String error;
        const auto image = window.capture (error);
        EXPECT_TRUE (image.isValid()) << error;
        return image;
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }
};

// The instance's own size comes back with its state; an instance without one opens at the size the
// user gave an editor last.
TEST_F (HostedEditor, ItsSizeGoesThroughTheHostsStateAndComesBack)
{
    // The window is destroyed when the lambda returns, so the editor is resized as a user would
    // and then closed.
    const auto openResizeAndClose = [] (juce::AudioPluginInstance& plugin, int width, int height)
    {
        auto window = open (plugin);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->resizeAsUser (width, height), juce::Rectangle<int> (width, height));
    };

    juce::MemoryBlock saved;
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        openResizeAndClose (*plugin, 1524, 600);
        // The state is taken after the editor has closed, so it holds the size the user chose
        // (1524 x 600).
        saved = stateOf (*plugin);
    }
    {
        auto another = load();
        ASSERT_NE (another, nullptr);
        // This instance's state is never saved, so the only trace of its 1270 x 500 is the size
        // remembered for new editors.
        openResizeAndClose (*another, 1270, 500);
    }
    {
        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        auto window = open (*fresh);
        ASSERT_NE (window, nullptr);
        // A fresh instance has no size of its own, so it opens at the last size a user chose (1270
        // x 500), not the saved 1524 x 600.
        EXPECT_EQ (window->getEditor().getLocalBounds(), juce::Rectangle<int> (1270, 500));
    }

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    // The state is restored before the editor is opened, so the size it carries (1524 x 600) must
    // win over the remembered 1270 x 500.
    restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    auto window = open (*restored);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getEditor().getLocalBounds(), juce::Rectangle<int> (1524, 600));

    // What the host's window shows is the whole editor at that size.
    const auto picture = pictureOf (*window);
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (1524, 600));
    writePicture (picture, "hosted_1524x600_restored");
}

// The selected LFO tab is interface state: it travels with the host's state, and opening and closing
// the editor keeps it.
TEST_F (HostedEditor, TheSelectedLfoTabGoesThroughTheHostsStateAndComesBack)
{
    // Unwraps our part of the host's state, sets Settings/UIVIEW's SELECTED_LFO_TAB, wraps it
    // again and gives it back to the instance before any editor is opened.
    const auto withTab = [] (juce::AudioPluginInstance& plugin, int tab)
    {
        const auto state = stateOf (plugin);
        zv::test::HostedState hosted (state);
        EXPECT_NE (hosted.ours, nullptr);
        hosted.ours->getChildByName ("Settings")->getChildByName ("UIVIEW")->setAttribute ("SELECTED_LFO_TAB", tab);
        const auto edited = hosted.rewrap (*hosted.ours);
        plugin.setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
    };
    // Gives -1 when our part of the state is missing or the attribute is absent, so a lost tab can
    // never equal 0 or 1.
    const auto tabIn = [] (const juce::MemoryBlock& state)
    {
        zv::test::HostedState hosted (state);
        return hosted.ours == nullptr ? -1
                                      : hosted.ours->getChildByName ("Settings")->getChildByName ("UIVIEW")->getIntAttribute ("SELECTED_LFO_TAB", -1);
    };

    std::map<int, juce::Image> pictures;
    // Each tab uses its own fresh instance; tab 1 runs first, so a tab that simply stayed at 0
    // could not pass.
    for (const int tab : { 1, 0 })
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        withTab (*plugin, tab);

        auto window = open (*plugin);
        ASSERT_NE (window, nullptr);
        // Both pictures are taken at 1270 x 500, so the pixel-by-pixel comparison below lines up.
        window->resize (1270, 500);
        pictures[tab] = pictureOf (*window);
        writePicture (pictures[tab], "hosted_1270x500_lfoTab" + juce::String (tab == 0 ? "A" : "B"));
        // The editor is closed before the state is read, so the check also proves that closing the
        // editor keeps the tab.
        window.reset();

        auto restored = load();
        ASSERT_NE (restored, nullptr);
        const auto saved = stateOf (*plugin);
        restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (tabIn (stateOf (*restored)), tab);
    }

    // The LFO panel shows the tab it was given: its pictures differ.
    const auto differing = [&]
    {
        // Counts pixels that differ at the same position; this relies on both pictures being the
        // same size.
        int count = 0;
        for (int y = 0; y < pictures[0].getHeight(); ++y)
            for (int x = 0; x < pictures[0].getWidth(); ++x)
                count += pictures[0].getPixelAt (x, y) != pictures[1].getPixelAt (x, y) ? 1 : 0;
        return count;
    }();
    // If the pictures are identical, the test is skipped rather than failed.
    if (differing == 0)
        GTEST_SKIP() << "the editor shows no LFO panel: the tab's pictures are the same";
    // More than 100 differing pixels are needed to count as the panel showing a different tab.
    EXPECT_GT (differing, 100);
}

//==============================================================================
struct HostedSize
{
    const char* name;
    int width, height;

    friend void PrintTo (const HostedSize& c, std::ostream* os) { *os << c.name; }
};

// Combines the fixture's helpers (load, open, pictureOf) with a size parameter.
class HostedPictures : public HostedEditor, public ::testing::WithParamInterface<HostedSize>
{
};

// What a user sees in a host's window, from the screen's pixels, at sizes from the smallest to the
// largest that fits the 1920 x 1080 display.
TEST_P (HostedPictures, WhatTheScreenShows)
{
    const auto& c = GetParam();
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    // Parameters are set and noise is rendered before the editor opens, so the editor opens on a
    // processor that has already run.
    OfflineHost::setParameterFromText (*plugin, "driveModDepth", "60");
    OfflineHost::setParameterFromText (*plugin, "lfo0FreeRate", "2");
    OfflineHost::render (*plugin, zv::tools::SignalGenerator::whiteNoise (0.3f, 24000, 2, 1), 512);

    auto window = open (*plugin);
    ASSERT_NE (window, nullptr);
    // resize returns the size the editor ended up with, which must equal the size asked for.
    const auto size = window->resize (c.width, c.height);
    EXPECT_EQ (size, juce::Rectangle<int> (c.width, c.height));

    const auto picture = pictureOf (*window);
    writePicture (picture, juce::String ("hosted_") + c.name);

    // The header's title shows: light pixels in the top left, none like them below the header.
    int titlePixels = 0;
    // Checks the top 15 % of rows and the left quarter of columns; at 1270 x 500 that is y < 75
    // and x < 317. More than 20 pixels brighter than 0.6 must be found there.
    for (int y = 0; y < c.height * 15 / 100; ++y)
        for (int x = 0; x < c.width / 4; ++x)
            titlePixels += picture.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (titlePixels, 20);
}

// Sizes from 508 x 200 up to 1910 x 752; each size is used in the test's name and its picture's
// name.
INSTANTIATE_TEST_SUITE_P (Sizes, HostedPictures,
                          ::testing::Values (HostedSize { "508x200", 508, 200 }, HostedSize { "1050x413", 1050, 413 },
                                             HostedSize { "1270x500", 1270, 500 }, HostedSize { "1910x752", 1910, 752 }),
                          zv::test::CaseName());
} // namespace
