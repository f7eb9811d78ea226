// The editor base where a real display and window matter: a virtual X display of 1920 x 1080 with a
// window manager (tools/with-display.sh). Labelled "window".

#include "editor_framework/ComponentVisibilityObserver.h"
#include "platform/ForegroundWindow.h"
#include "product/PluginAudioProcessor.h"
#include "support/EditorTestUtils.h"
#include "support/TestEditor.h"
#include "support/TestPlatform.h"
#include "support/WindowTests.h"

#include <gtest/gtest.h>

namespace zv::pluginCore
{
namespace
{
using test::screenHeight;
using test::screenWidth;
using test::showOnScreen;
using test::TestEditor;

struct MoveRecorder : public PluginMoveDetector::Listener
{
    void pluginMoved() override { ++moves; }
    void hostFocusChanged (bool inBackground) override { backgroundReports.push_back (inBackground); }
    void evenScaleChanged (bool) override {}

    int moves = 0;
    std::vector<bool> backgroundReports;
};

struct EditorWindow : ::testing::Test
{
    void SetUp() override { test::requireVirtualScreen(); }

    std::unique_ptr<TestEditor> openEditor (int width, int height, double ratio = 0.0)
    {
        processor.setEditorSize (width, height);
        auto editor = std::make_unique<TestEditor> (processor, PluginEditor::UpdateServices {}, ratio);
        editor->finishCreation();
        return editor;
    }

    /** Waits until the editor has been on the screen long enough for the host's resizes to be the
        user's: its window's poll (40 ms) has seen it shown, and the quiet time that follows is over. */
    static void waitUntilSettled()
    {
        ASSERT_TRUE (test::runMessageLoopPastTimers (windowPollMs));
        ASSERT_TRUE (test::runMessageLoopPastTimers (PluginEditor::userSizeSettleMs));
    }

    /** The editor shown on the screen, and a visibility observer of its knob that keeps its reports. */
    struct KnobWatch
    {
        explicit KnobWatch (TestEditor& editor) : observer (editor.knob)
        {
            observer.callback = [this] (bool visible) { reports.push_back (visible); };
            showOnScreen (editor);
        }

        /** Whether the last report said shown. */
        bool saysShown() const { return ! reports.empty() && reports.back(); }

        std::vector<bool> reports;
        GuiUtils::ComponentVisibilityObserver observer;
    };

    /** The editor's window is polled this often for being shown and for the tooltip under the mouse. */
    static constexpr int windowPollMs = 40;

    /** Moves the pointer and waits until the editor's window has heard of it (JUCE learns of a move
        from the X server a little later). */
    static void moveMouseTo (juce::Component& editor, juce::Point<int> screenPosition)
    {
        struct Tracker : public juce::MouseListener
        {
            void mouseMove (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }
            void mouseEnter (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }
            void mouseExit (const juce::MouseEvent&) override { exited = true; }
            juce::Point<int> last;
            bool exited = false;
        } tracker;

        const bool inside = editor.getScreenBounds().contains (screenPosition);
        editor.addMouseListener (&tracker, true);

        juce::ChildProcess warp;
        ASSERT_TRUE (warp.start (juce::StringArray { GRELM2_OTHER_APPLICATION, "warp", juce::String (screenPosition.x),
                                                     juce::String (screenPosition.y) }, 0));
        ASSERT_TRUE (warp.waitForProcessToFinish (test::defaultWaitMs));
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return inside ? tracker.last == screenPosition : tracker.exited; }))
            << "the pointer did not reach " << screenPosition.toString();
        editor.removeMouseListener (&tracker);
        EXPECT_TRUE (test::deliverPendingMessages());
    }

    test::ScopedTestPlatform platform;
    Grelm2::PluginAudioProcessor processor;
};

//==============================================================================
struct FitCase
{
    const char* name;
    double ratio;
    int width, height;
    int fittedWidth, fittedHeight;

    friend void PrintTo (const FitCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayFitting : public EditorWindow, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P (DisplayFitting, KeepsTheEditorWithinTheDisplayAndRemembersOnlyWhatFits)
{
    const auto& c = GetParam();
    std::vector<juce::Point<int>> remembered;

    auto editor = openEditor (c.width, c.height, c.ratio);

    EXPECT_EQ (editor->getWidth(), c.fittedWidth);
    EXPECT_EQ (editor->getHeight(), c.fittedHeight);
    EXPECT_EQ (processor.getEditorWidth(), c.fittedWidth);
    EXPECT_EQ (processor.getEditorHeight(), c.fittedHeight);
    ASSERT_TRUE (editor->getCurrentDisplay().has_value());

    // On the screen, the user makes it smaller through the host, then larger than the display: fitted
    // again, and only the fitted size reaches the per-user settings.
    showOnScreen (*editor);
    ASSERT_NO_FATAL_FAILURE (waitUntilSettled());
    PluginGlobalSettings settings;
    const auto rememberedIsTheEditorsSize = [&]
    {
        return test::runMessageLoopUntil ([&]
        {
            return settings.getTree().getProperty ("defaultWidth").toString() == juce::String (editor->getWidth())
                && settings.getTree().getProperty ("defaultHeight").toString() == juce::String (editor->getHeight());
        });
    };

    editor->setSize (600, 300);
    ASSERT_TRUE (rememberedIsTheEditorsSize());

    editor->setSize (c.width + 1, c.height + 1);
    EXPECT_LE (editor->getWidth(), screenWidth);
    EXPECT_LE (editor->getHeight(), screenHeight);
    EXPECT_TRUE (rememberedIsTheEditorsSize()) << editor->getBounds().toString();
}

INSTANTIATE_TEST_SUITE_P (
    OnA1920x1080Screen, DisplayFitting,
    ::testing::Values (FitCase { "freeFits", 0.0, 1200, 800, 1200, 800 },
                       FitCase { "freeFillsTheDisplayExactly", 0.0, 1920, 1080, 1920, 1080 },
                       FitCase { "freeTooWide", 0.0, 2400, 700, 1910, 700 },
                       FitCase { "freeTooWideAndTooHigh", 0.0, 2400, 1200, 1910, 980 },
                       FitCase { "freeTooHigh", 0.0, 1000, 1200, 1000, 980 },
                       FitCase { "fixedFits", 2.54, 1524, 600, 1524, 600 },
                       FitCase { "fixedTooWide", 2.54, 2540, 1000, 1910, 752 },
                       FitCase { "fixedTooHigh", 2.54, 1000, 1200, 1910, 752 }),
    test::CaseName());

// Only sizes the user chose become the default for new instances. While a host window is being shown,
// the window manager may configure it to a passing size; JUCE's VST3 host hands that on as a resize,
// and adopts the limited size the editor answers with. Such sizes, and transients the host reverts,
// stay out of the per-user settings; the processor keeps whatever size the editor has.
TEST_F (EditorWindow, OnlySizesTheUserChoseBecomeTheDefault)
{
    auto editor = openEditor (1270, 500, 2.54);
    PluginGlobalSettings settings;
    const auto remembered = [&]
    {
        const auto& tree = settings.getTree();
        return tree.getProperty ("defaultWidth", "none").toString() + " x " + tree.getProperty ("defaultHeight", "none").toString();
    };

    // Resized before the window is shown: kept by the processor, not remembered for the user. (A
    // resize while the window appears is the hosted test's: there the window manager makes it.)
    editor->setSize (508, 200);
    ASSERT_NO_FATAL_FAILURE (showOnScreen (*editor));
    ASSERT_NO_FATAL_FAILURE (waitUntilSettled());
    EXPECT_EQ (editor->getBounds().getWidth(), 508);
    EXPECT_EQ (processor.getEditorWidth(), 508);
    EXPECT_EQ (remembered(), "none x none");

    // Once settled, a size the host passes through and reverts is not remembered either.
    editor->setSize (800, 315);
    EXPECT_TRUE (test::deliverPendingMessages());
    editor->setSize (508, 200);
    EXPECT_TRUE (test::runMessageLoopPastTimers (PluginEditor::userSizeHoldMs));
    EXPECT_EQ (remembered(), "none x none");

    // A size that stays is the user's.
    editor->setSize (1524, 600);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return remembered() == "1524 x 600"; }));

    // Hidden and shown again (a host closing and reopening its window): settling starts over.
    editor->setVisible (false);
    EXPECT_TRUE (test::runMessageLoopPastTimers (windowPollMs)); // its poll has seen it hidden
    editor->setVisible (true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return editor->isShowing(); }));
    editor->setSize (1016, 400);
    EXPECT_TRUE (test::runMessageLoopPastTimers (PluginEditor::userSizeHoldMs));
    EXPECT_EQ (remembered(), "1524 x 600");
    ASSERT_NO_FATAL_FAILURE (waitUntilSettled());
    editor->setSize (1270, 500);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return remembered() == "1270 x 500"; }));
}

TEST_F (EditorWindow, TheDisplayLimitsTheConstrainer)
{
    auto editor = openEditor (1000, 500, 2.54);
    editor->setSize (1001, 500); // a resize after creation sets the display's limits
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMaximumWidth(), screenWidth);
    EXPECT_EQ (constrainer->getMaximumHeight(), screenHeight - 90);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 2.54, 1e-9);
}

//==============================================================================
TEST_F (EditorWindow, MovingTheWindowIsReportedAndMovingWithinADisplayKeepsTheLimits)
{
    auto editor = openEditor (800, 500);
    showOnScreen (*editor);

    MoveRecorder recorder;
    editor->getMoveDetector().addListener (&recorder);
    editor->getConstrainer()->setSizeLimits (200, 200, 5000, 5000);

    const auto pollMs = editor->getMoveDetector().getTimerInterval();
    EXPECT_TRUE (test::runMessageLoopPastTimers (2 * pollMs)); // what showing it moved is told
    const auto stillMoves = recorder.moves;

    editor->setTopLeftPosition (300, 250);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.moves > stillMoves; }));

    // Same display: the limits are not applied again.
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 5000);

    const auto afterMove = recorder.moves;
    EXPECT_TRUE (test::runMessageLoopPastTimers (2 * pollMs));
    EXPECT_EQ (recorder.moves, afterMove);
    editor->getMoveDetector().removeListener (&recorder);
}

TEST_F (EditorWindow, AnotherApplicationInFrontIsReportedAndPausesTracking)
{
    auto editor = openEditor (800, 500);
    showOnScreen (*editor);

    MoveRecorder recorder;
    editor->getMoveDetector().addListener (&recorder);
    EXPECT_TRUE (editor->getMoveDetector().isHostInFront());

    juce::ChildProcess other;
    ASSERT_TRUE (other.start (GRELM2_OTHER_APPLICATION, 0));
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return ! platform::ForegroundWindow::belongsToThisProcess(); }));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! editor->getMoveDetector().isHostInFront(); }));
    ASSERT_EQ (recorder.backgroundReports, (std::vector<bool> { true }));

    // Position tracking pauses while another application is in front.
    const auto moves = recorder.moves;
    editor->setTopLeftPosition (400, 300);
    EXPECT_TRUE (test::runMessageLoopPastTimers (2 * editor->getMoveDetector().getTimerInterval()));
    EXPECT_EQ (recorder.moves, moves);

    other.kill();
    EXPECT_TRUE (test::askUntil ([&] { editor->toFront (true); }, [&] { return editor->getMoveDetector().isHostInFront(); }));
    EXPECT_EQ (recorder.backgroundReports, (std::vector<bool> { true, false }));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.moves > moves; })); // the missed move
    editor->getMoveDetector().removeListener (&recorder);
}

TEST_F (EditorWindow, TheHostGoingToTheBackgroundOrMovingClosesMenus)
{
    auto editor = openEditor (800, 500);
    showOnScreen (*editor);

    const auto openMenu = [&]
    {
        juce::PopupMenu menu;
        menu.addItem (1, "One");
        menu.addItem (2, "Two");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor->choice).withParentComponent (editor.get()));
        return test::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
    };
    const auto menusClosed = []
    {
        return test::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    };

    ASSERT_TRUE (openMenu());
    editor->hostFocusChanged (false); // coming to the front closes nothing
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    editor->hostFocusChanged (true);
    EXPECT_TRUE (menusClosed());

    ASSERT_TRUE (openMenu());
    editor->setTopLeftPosition (350, 200);
    EXPECT_TRUE (menusClosed());
}

//==============================================================================
// Idle editors cost nothing: with the mouse away, nothing repaints and no animation runs; only the
// host-window poll stays (it repaints nothing), and the tooltip strip's poll.
TEST_F (EditorWindow, AnIdleEditorRepaintsNothingAndRunsNoAnimation)
{
    auto editor = openEditor (900, 500);
    editor->paintCounter.setVisible (true);
    showOnScreen (*editor);

    // Hover and press a few controls first, so that their animations have run once.
    const auto buttonCentre = editor->button.getScreenBounds().getCentre();
    moveMouseTo (*editor, buttonCentre);
    moveMouseTo (*editor, editor->knob.getScreenBounds().getCentre());
    moveMouseTo (*editor, { screenWidth - 5, screenHeight - 5 });

    // Their animations end, and the window paints what they last asked for.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return ! editor->button.getAnimator().isTimerRunning() && ! editor->knob.getSlider().getAnimator().isTimerRunning()
            && ! editor->knob.getSlider().isWheelGestureOpen();
    }));
    EXPECT_TRUE (test::runMessageLoopPastTimers (100));

    editor->paintCounter.paints = 0;
    int animatorTicks = 0;
    for (int i = 0; i < 50; ++i)
    {
        test::runMessageLoop (20);
        animatorTicks += editor->button.getAnimator().isTimerRunning() ? 1 : 0;
        animatorTicks += editor->knob.getSlider().getAnimator().isTimerRunning() ? 1 : 0;
    }

    EXPECT_EQ (editor->paintCounter.paints.load(), 0);
    EXPECT_EQ (animatorTicks, 0);
    EXPECT_TRUE (editor->getMoveDetector().isTimerRunning());
    EXPECT_EQ (editor->getMoveDetector().getTimerInterval(), 59);
    EXPECT_FALSE (editor->knob.getSlider().isWheelGestureOpen());
}

TEST_F (EditorWindow, HoverAnimatesThenStopsAndAChildOfTheControlIsNoExit)
{
    auto editor = openEditor (900, 500);
    showOnScreen (*editor);
    auto& slider = editor->knob.getSlider();
    auto& animator = slider.getAnimator();

    moveMouseTo (*editor, slider.getScreenBounds().getCentre().translated (0, -10));
    ASSERT_TRUE (animator.isMouseOverTarget());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! animator.isTimerRunning(); }));
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (slider, 0.0f), 1.0f);

    // The value box is a child of the slider: going onto it starts neither exit nor enter.
    juce::Component* textBox = nullptr;
    for (auto* child : slider.getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr && child->isVisible())
            textBox = child;
    ASSERT_NE (textBox, nullptr);
    moveMouseTo (*editor, textBox->getScreenBounds().getCentre());
    EXPECT_TRUE (animator.isMouseOverTarget());
    EXPECT_FALSE (animator.isTimerRunning());

    moveMouseTo (*editor, { screenWidth - 5, screenHeight - 5 });
    EXPECT_FALSE (animator.isMouseOverTarget());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! animator.isTimerRunning(); }));
}

TEST_F (EditorWindow, TheTooltipStripFollowsTheMouseWithinItsEditor)
{
    auto editor = openEditor (900, 500);
    auto& strip = editor->tooltips;
    strip.setFonts (dynamic_cast<LookAndFeel&> (editor->getLookAndFeel()).regularFont,
                    dynamic_cast<LookAndFeel&> (editor->getLookAndFeel()).boldFont);
    showOnScreen (*editor);

    moveMouseTo (*editor, editor->knob.getSlider().getScreenBounds().getCentre());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return strip.getTooltipText() == "Turns the **drive** up"; }));
    EXPECT_EQ (strip.getAttributedText().getText(), "Turns the drive up");

    // A picture of the whole window as it is now.
    test::writePicture (editor->createComponentSnapshot (editor->getLocalBounds()), juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor_framework").getFullPathName(), "editor-window");

    // The editor's own background leaves the strip as it is.
    moveMouseTo (*editor, editor->getScreenBounds().getTopLeft().translated (5, editor->getHeight() / 2 + 40));
    EXPECT_TRUE (test::runMessageLoopPastTimers (2 * windowPollMs));
    EXPECT_EQ (strip.getTooltipText(), "Turns the **drive** up");

    // The switch's tooltip says what a click does: the filter is on at the product's defaults.
    ASSERT_TRUE (editor->toggle.getButton().getToggleState());
    moveMouseTo (*editor, editor->toggle.getButton().getScreenBounds().getCentre());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return strip.getTooltipText() == "Switch the filter off"; })) << strip.getTooltipText();

    moveMouseTo (*editor, editor->named.getScreenBounds().getCentre()); // no tooltip: clears
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return strip.getTooltipText().isEmpty(); }));
}

TEST_F (EditorWindow, TheVisibilityObserverFollowsMinimisingAndRestoring)
{
    auto editor = openEditor (800, 500);
    KnobWatch watch (*editor);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return watch.saysShown(); }));

    editor->getPeer()->setMinimised (true);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! watch.saysShown(); }));
    EXPECT_TRUE (test::askUntil ([&] { editor->getPeer()->setMinimised (false); editor->toFront (true); }, [&] { return watch.saysShown(); }));

    editor->knob.setVisible (false);
    EXPECT_FALSE (watch.saysShown());
}

// A control hidden and shown again while the window is minimised (a panel switching what it shows):
// once the window is restored, the observer reports it shown, and hidden again at once when it is.
TEST_F (EditorWindow, TheVisibilityObserverFollowsARestoreAfterAChangeWhileMinimised)
{
    auto editor = openEditor (800, 500);
    KnobWatch watch (*editor);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return watch.saysShown(); }));

    editor->getPeer()->setMinimised (true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return editor->getPeer()->isMinimised() && ! watch.saysShown(); }));
    editor->knob.setVisible (false);
    editor->knob.setVisible (true);

    EXPECT_TRUE (test::askUntil ([&] { editor->getPeer()->setMinimised (false); editor->toFront (true); },
                                 [&] { return ! editor->getPeer()->isMinimised() && watch.saysShown(); }))
        << "minimised " << editor->getPeer()->isMinimised();

    editor->knob.setVisible (false);
    EXPECT_FALSE (watch.saysShown());
}
} // namespace
} // namespace zv::pluginCore
