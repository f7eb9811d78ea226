/*
 * Tests the mouse animator that animated buttons carry, the path buttons, a helper that builds
 * button images from paths, and a timer that runs a function. Most animator tests call
 * timerCallback by hand instead of waiting, so each call is one step and progress can be checked
 * exactly after each one. Hover and press progress are read through GenericComponentAnimator's
 * static getters, which return the caller's fallback for a component with no animator. The fixture
 * gives the button the framework look-and-feel and 40 by 40 bounds before any event is sent.
 */
#include "editor_framework/AnimatedFilledPathButton.h"
#include "editor_framework/ComponentMouseAnimator.h"
#include "editor_framework/GuiUtils.h"
#include "editor_framework/Icons.h"
#include "editor_framework/LookAndFeel.h"
#include "editor_framework/TimedCallback.h"
#include "support/EditorTestUtils.h"

#include <gtest/gtest.h>

#include <new>

namespace zv::pluginCore
{
namespace
{
using Stage = ComponentMouseAnimator::Stage;

// The look-and-feel is taken off the button in the destructor, so the button never holds one that
// is gone.
struct AnimatedButtonTest : ::testing::Test
{
    AnimatedButtonTest()
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 40, 40);
    }
    ~AnimatedButtonTest() override { button.setLookAndFeel (nullptr); }

    // Enter and press land at 20,20, the middle of the 40 by 40 button; exit lands at 60,60,
    // outside it.
    void enter() { button.getAnimator().mouseEnter (test::mouseEvent (button, { 20, 20 })); }
    void exit() { button.getAnimator().mouseExit (test::mouseEvent (button, { 60, 60 })); }
    void press() { button.getAnimator().mouseDown (test::mouseEvent (button, { 20, 20 }, test::leftButton)); }
    void release() { button.getAnimator().mouseUp (test::mouseEvent (button, { 20, 20 }, test::leftButton)); }

    LookAndFeel lookAndFeel;
    AnimatedFilledPathButton button { "dice", Icons::dice() };
};

TEST_F (AnimatedButtonTest, NothingRunsUntilTheMouseActs)
{
    auto& animator = button.getAnimator();
    EXPECT_FALSE (animator.isTimerRunning());
    EXPECT_EQ (animator.getStage(), ComponentMouseAnimator::idle);
    EXPECT_TRUE (button.getTriggeredOnMouseDown());

    // Every stage starts complete, so the hover and press progress are settled values.
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 0.5f), 0.0f);
    // The button has an animator, so the fallback 0.5 is ignored in both calls and the settled
    // values come back.
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseDownProgress (button, 0.5f), 1.0f);
}

TEST_F (AnimatedButtonTest, PressRunsThreeTicksThenTheTimerStopsWithFullHover)
{
    auto& animator = button.getAnimator();
    enter();
    press();
    EXPECT_EQ (animator.getStage(), ComponentMouseAnimator::down);
    // A press starts the down stage from 0.
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseDownProgress (button, 0.0f), 0.0f);

    // Ticks are driven by hand: 120 ms are three ticks of 40 ms.
    animator.timerCallback();
    // Each hand-driven tick moves progress by a third: 0, then 1/3, then 2/3, then 1 on the third
    // tick, which also stops the timer.
    EXPECT_NEAR (GenericComponentAnimator::getMouseDownProgress (button, 0.0f), 1.0f / 3.0f, 1e-6);
    animator.timerCallback();
    EXPECT_TRUE (animator.isTimerRunning());
    animator.timerCallback();

    EXPECT_FALSE (animator.isTimerRunning());
    EXPECT_EQ (animator.getStage(), ComponentMouseAnimator::idle);
    // Hover, begun by enter, was advanced by the same three ticks, so it is full as well.
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseDownProgress (button, 0.0f), 1.0f);
}

TEST_F (AnimatedButtonTest, TheRealTimerStopsWhenTheAnimationEnds)
{
    enter();
    ASSERT_TRUE (button.getAnimator().isTimerRunning());
    // Here the real timer runs in the message loop rather than being ticked by hand.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! button.getAnimator().isTimerRunning(); }));
    EXPECT_EQ (button.getAnimator().getStage(), ComponentMouseAnimator::idle);
}

TEST_F (AnimatedButtonTest, HoverRisesOnEnterAndFallsOnExit)
{
    auto& animator = button.getAnimator();
    enter();
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 0.0f), 0.0f);
    animator.timerCallback();
    EXPECT_NEAR (GenericComponentAnimator::getMouseOverProgress (button, 0.0f), 1.0f / 3.0f, 1e-6);
    animator.timerCallback();
    animator.timerCallback();
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 0.0f), 1.0f);

    exit();
    EXPECT_FALSE (animator.isMouseOverTarget());
    // Straight after exit hover is still full; it falls by thirds, to 2/3 after one tick and to 0
    // after three.
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 0.0f), 1.0f);
    animator.timerCallback();
    EXPECT_NEAR (GenericComponentAnimator::getMouseOverProgress (button, 0.0f), 2.0f / 3.0f, 1e-6);
    animator.timerCallback();
    animator.timerCallback();
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 0.0f), 0.0f);
    EXPECT_FALSE (animator.isTimerRunning());
}

TEST_F (AnimatedButtonTest, AnEnterOnAChildWhileOverTheButtonRestartsNothing)
{
    auto& animator = button.getAnimator();
    enter();
    for (int i = 0; i < 3; ++i)
        animator.timerCallback();
    ASSERT_FALSE (animator.isTimerRunning());

    juce::Component child;
    button.addAndMakeVisible (child);
    // Hover is already full, so an enter that targets a child starts no new animation.
    animator.mouseEnter (test::mouseEvent (child, { 1, 1 }));

    EXPECT_FALSE (animator.isTimerRunning());
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 0.0f), 1.0f);
}

TEST_F (AnimatedButtonTest, ShowingTheButtonStartsTheShownStage)
{
    button.setVisible (false);
    button.getAnimator().timerCallback();
    button.setVisible (true);
    // Making the button visible starts the shown stage and, with it, the timer.
    EXPECT_EQ (button.getAnimator().getStage(), ComponentMouseAnimator::shown);
    EXPECT_TRUE (button.getAnimator().isTimerRunning());
}

TEST_F (AnimatedButtonTest, DisabledButtonReportsNoHoverAndFullPress)
{
    enter();
    press();
    button.setEnabled (false);
    // Disabled, hover reads 0 even with a fallback of 1 and the mouse still over it, while press
    // reads fully released.
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseDownProgress (button, 0.0f), 1.0f);

    // A disabled ancestor counts too.
    button.setEnabled (true);
    juce::Component parent;
    parent.addAndMakeVisible (button);
    parent.setEnabled (false);
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (button, 1.0f), 0.0f);
    // Taken back out before the test ends, so the button is not left as a child of this local
    // parent.
    parent.removeChildComponent (&button);
}

TEST (ComponentMouseAnimator, AZeroDurationCompletesAtOnce)
{
    juce::Component target;
    ComponentMouseAnimator animator;
    animator.setTarget (&target);

    animator.mouseDown (test::mouseEvent (target, {}, test::leftButton));
    // With no durations set, a press reports full progress at once.
    EXPECT_FLOAT_EQ (animator.getProgress (ComponentMouseAnimator::down), 1.0f);

    // Every duration is 0: the first tick ends the animation.
    animator.timerCallback();
    EXPECT_FALSE (animator.isTimerRunning());
    EXPECT_EQ (animator.getStage(), ComponentMouseAnimator::idle);
}

TEST (ComponentMouseAnimator, WithoutAnAnimatorTheFallbackIsReturned)
{
    juce::Component plain;
    // Each getter hands back its own fallback unchanged for a component with no animator.
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseOverProgress (plain, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseDownProgress (plain, 0.75f), 0.75f);
}

TEST (ComponentMouseAnimator, ListenersMoveWithTheTarget)
{
    juce::Component first, second;
    ComponentMouseAnimator animator;
    animator.setTarget (&first);
    // Retargeting moves the listeners: showing the first target changes nothing, and showing the
    // second starts the shown stage.
    animator.setTarget (&second);

    first.setVisible (true);
    EXPECT_EQ (animator.getStage(), ComponentMouseAnimator::idle);
    second.setVisible (true);
    EXPECT_EQ (animator.getStage(), ComponentMouseAnimator::shown);
}

// An animator that left its listeners on a longer-lived target would be called after it is gone.
// The animator is built in storage that is wiped after its destructor, so a call through a dangling
// listener would jump through a null table and crash here.
TEST (ComponentMouseAnimator, LeavesNoListenerOnTheTargetWhenDestroyed)
{
    juce::Component target;
    // Raw storage, aligned and sized for the animator, so it can be built in place and wiped after
    // destruction.
    alignas (ComponentMouseAnimator) unsigned char storage[sizeof (ComponentMouseAnimator)];

    auto* animator = new (storage) ComponentMouseAnimator();
    animator->setTarget (&target);
    animator->mouseEnter (test::mouseEvent (target, {}));
    // Destroyed by an explicit destructor call, since the object lives in a stack array and was
    // never allocated with new.
    animator->~ComponentMouseAnimator();
    std::fill (std::begin (storage), std::end (storage), static_cast<unsigned char> (0));

    // Visibility and bounds changes are what a listener left on the target would be called for.
    target.setVisible (true);
    target.setVisible (false);
    target.setBounds (0, 0, 10, 10);
    // Reaching this line is the pass.
    SUCCEED();
}

//==============================================================================
TEST (FilledPathButton, DrawsNothingWithoutTheFrameworkLookAndFeel)
{
    FilledPathButton button ("b", Icons::padlock());
    juce::LookAndFeel_V4 plain;
    button.setLookAndFeel (&plain);
    button.setBounds (0, 0, 30, 30);

    const auto image = test::snapshot (button);
    // A tolerance of 0 counts any pixel that is not exactly transparent black, so the count must
    // be exactly zero.
    EXPECT_EQ (test::countPixelsUnlike (image, juce::Colours::transparentBlack, 0), 0);
    button.setLookAndFeel (nullptr);
}

TEST (FilledPathButton, SetPathsReplacesAllThree)
{
    FilledPathButton button ("b", Icons::padlock());
    button.setPaths (Icons::letterA(), Icons::letterB(), Icons::copy());
    // Paths are compared by their bounds.
    EXPECT_EQ (button.getNormalPath().getBounds(), Icons::letterA().getBounds());
    EXPECT_EQ (button.getOverPath().getBounds(), Icons::letterB().getBounds());
    EXPECT_EQ (button.getDownPath().getBounds(), Icons::copy().getBounds());
}

//==============================================================================
const juce::Colour offColour (0xff102030), onColour (0xff405060), overColour (0xff708090), overOnColour (0xffa0b0c0);

// Gives the fill colour of a DrawablePath, and transparent black for null or any other kind of
// drawable.
juce::Colour fillOf (const juce::Drawable* drawable)
{
    auto* path = dynamic_cast<const juce::DrawablePath*> (drawable);
    return path != nullptr ? path->getFill().colour : juce::Colours::transparentBlack;
}

TEST (SetButtonImagesFromPaths, GivesEachStateItsPathAndColour)
{
    juce::DrawableButton button ("b", juce::DrawableButton::ImageFitted);
    // Arguments are the off path and colour, the on path and colour, then the hover colours for
    // off and for on.
    GuiUtils::setButtonImagesFromPaths (button, Icons::undo(), offColour, Icons::redo(), onColour, overColour, overOnColour);

    EXPECT_EQ (fillOf (button.getNormalImage()), offColour);
    EXPECT_EQ (fillOf (button.getOverImage()), overColour);
    EXPECT_EQ (fillOf (button.getDownImage()), onColour);

    button.setToggleState (true, juce::dontSendNotification);
    // Once toggled on, the normal image takes the on colour and the hover image takes the over-on
    // colour.
    EXPECT_EQ (fillOf (button.getNormalImage()), onColour);
    EXPECT_EQ (fillOf (button.getOverImage()), overOnColour);
}

TEST (SetButtonImagesFromPaths, AButtonThatTogglesOnPressShowsItsNormalImageWhilePressed)
{
    juce::DrawableButton button ("b", juce::DrawableButton::ImageFitted);
    button.setTriggeredOnMouseDown (true);
    button.setClickingTogglesState (true);
    GuiUtils::setButtonImagesFromPaths (button, Icons::letterA(), offColour, Icons::letterA(), onColour, overColour, overOnColour);

    // A button that toggles on press shows the off colour while it is held down.
    EXPECT_EQ (fillOf (button.getDownImage()), offColour);
}

//==============================================================================
TEST (TimedCallback, CallsItsFunctionOnTheMessageThreadUntilStopped)
{
    int calls = 0;
    // The callback stops its own timer from inside on the third call, so the loop below ends with
    // exactly three calls.
    TimedCallback timer ([&]
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        if (++calls == 3)
            timer.stopTimer();
    });

    timer.startTimer (5);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! timer.isTimerRunning(); }));
    EXPECT_EQ (calls, 3);
}
} // namespace
} // namespace zv::pluginCore
