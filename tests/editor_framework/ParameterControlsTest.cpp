/*
 * Drives the editor's parameter controls (sliders, range sliders, toggles, combo boxes, tab rows)
 * against a test processor and checks their layout, their binding to parameters, and the undo
 * steps and host gestures each kind of edit produces. Every test builds controls on a shared
 * fixture that installs the look-and-feel and owns the processor, whose undo manager and parameter
 * tree back all the controls. Edits are made by calling mouse and text handlers directly, and
 * values set on other threads are checked to arrive only once the message loop runs. Undo counts
 * are taken after the tree has caught up, so steps from earlier edits still in flight are not
 * charged to the edit under test.
 */
#include "editor_framework/AttachedParamsControlBase.h"
#include "editor_framework/ComponentVisibilityObserver.h"
#include "editor_framework/GuiUtils.h"
#include "editor_framework/LookAndFeel.h"
#include "editor_framework/PluginComboBoxControl.h"
#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/PluginToggleControl.h"
#include "editor_framework/TabAttachment.h"
#include "support/EditorTestUtils.h"
#include "support/TestPlatform.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace zv::pluginCore
{
namespace
{
// Fixture shared by most suites: members are built in declaration order, so the platform exists
// before the look-and-feel and the processor, and every control made in a test body sees all
// three.
struct ControlsFixture : ::testing::Test
{
    // The constructor body runs after the members are built, so the default look-and-feel points
    // at a live object for the whole test.
    ControlsFixture() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // The destructor body runs before the members are destroyed, so the default is cleared while
    // lookAndFeel still exists and nothing is left pointing at a dead object.
    ~ControlsFixture() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::UndoManager& undo() { return processor.getUndoManager(); }
    juce::AudioProcessorValueTreeState& tree() { return processor.getParameterTree(); }

    /** Transactions added by an action, once the tree has taken the values in. */
    int transactionsAddedBy (const std::function<void()>& action, const juce::StringArray& ids)
    {
        // Waiting before taking the first count keeps steps still pending from earlier edits out
        // of the difference; after the action, the second wait lets the action's own steps land
        // before the second count.
        for (const auto& id : ids)
            EXPECT_TRUE (test::waitForTreeToCatchUp (tree(), id));
        const auto before = test::countUndoSteps (processor);
        action();
        for (const auto& id : ids)
            EXPECT_TRUE (test::waitForTreeToCatchUp (tree(), id));
        // The difference of the two counts is what the action added: 0 means it made no step, 1
        // means one step held all of it.
        return test::countUndoSteps (processor) - before;
    }

    test::ScopedTestPlatform platform;
    LookAndFeel lookAndFeel;
    test::TestProcessor processor;
};

//==============================================================================
using SliderControlTest = ControlsFixture;

// The control's height is 140, so a 30 % caption band is 42 px tall and starts at y 98; the slider
// becomes a 98 px square, one pixel in from each side of the 100 px width.
TEST_F (SliderControlTest, RotaryLayoutPutsTheCaptionInTheBottomThirtyPercent)
{
    PluginSliderControl control (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain");
    control.setBounds (0, 0, 100, 140);

    EXPECT_EQ (control.getCaption().getBounds(), juce::Rectangle<int> (0, 98, 100, 42));
    EXPECT_EQ (control.getSlider().getBounds(), juce::Rectangle<int> (1, 21, 98, 98)); // centred square

    // With an empty caption no band is reserved and the slider fills the whole control.
    PluginSliderControl noCaption (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, {});
    noCaption.setBounds (0, 0, 100, 140);
    EXPECT_EQ (noCaption.getSlider().getBounds(), noCaption.getLocalBounds());
}

// A vertical linear slider 200 px tall gets a 20 px caption strip at the bottom (y 180) and keeps
// 180 px above it; with the labelAbove property the two swap places.
TEST_F (SliderControlTest, LinearCaptionGoesAboveWithLabelAbove)
{
    PluginSliderControl control (processor, "gain", juce::Slider::LinearVertical, "Gain");
    control.setBounds (0, 0, 40, 200);
    EXPECT_EQ (control.getCaption().getBounds(), juce::Rectangle<int> (0, 180, 40, 20));
    EXPECT_EQ (control.getSlider().getBounds(), juce::Rectangle<int> (0, 0, 40, 180));

    control.getProperties().set ("labelAbove", true);
    // Changing a component property does not lay out the children again, so resized is called to
    // apply labelAbove.
    control.resized();
    EXPECT_EQ (control.getCaption().getBounds(), juce::Rectangle<int> (0, 0, 40, 20));
    EXPECT_EQ (control.getSlider().getBounds(), juce::Rectangle<int> (0, 20, 40, 180));
}

TEST_F (SliderControlTest, TakesRangeUnitAndValueFromTheParameter)
{
    // The value is set before the control exists, so the slider must read its initial value from
    // the parameter rather than wait for a change.
    processor.setPlainValue ("gain", 6.0f);
    PluginSliderControl control (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain");
    auto& slider = control.getSlider();

    // The gain parameter runs from -24 to 24 dB; the slider takes this range and the "dB" suffix
    // from it.
    EXPECT_DOUBLE_EQ (slider.getMinimum(), -24.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 24.0);
    EXPECT_NEAR (slider.getValue(), 6.0, 1e-4);
    EXPECT_EQ (slider.getTextValueSuffix(), "dB");
    EXPECT_TRUE (control.isBound());
}

// An unknown identifier leaves the control unbound and its slider disabled, so a drag on it
// changes no parameter; gain stays at 0.
TEST_F (SliderControlTest, AnUnknownIdentifierIsRefusedNotDereferenced)
{
    PluginSliderControl control (processor, "noSuchParameter", juce::Slider::RotaryHorizontalVerticalDrag, "Nothing");
    control.setBounds (0, 0, 80, 100);

    EXPECT_FALSE (control.isBound());
    EXPECT_FALSE (control.getSlider().isEnabled());
    test::drag (control.getSlider(), { 40, 40 }, { 0, -60 });
    EXPECT_FLOAT_EQ (processor.plainValue ("gain"), 0.0f);

    // A range slider with one unknown identifier binds neither.
    PluginSliderControl range (processor, juce::StringArray { "low", "missing" }, juce::Slider::TwoValueHorizontal, {});
    // One unknown identifier in the pair makes the whole range slider unbound; the later change to
    // "low" and the message loop must then reach no attachment.
    EXPECT_FALSE (range.isBound());
    processor.setPlainValue ("low", 30.0f);
    test::runMessageLoopPastTimers (20);
}

// The whole drag, from press to release, must be held in a single undo transaction.
TEST_F (SliderControlTest, ADragIsExactlyOneUndoStep)
{
    PluginSliderControl control (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain");
    control.setBounds (0, 0, 100, 140);
    auto& slider = control.getSlider();

    const auto added = transactionsAddedBy ([&] { test::drag (slider, { 50, 70 }, { 0, -80 }); }, { "gain" });
    EXPECT_EQ (added, 1);
    const auto dragged = processor.plainValue ("gain");
    // An 80 px drag upwards must move gain well above 1 dB, so the undo below has a real change to
    // take back.
    EXPECT_GT (dragged, 1.0f);

    processor.undo();
    // Undo returns gain to its default of 0; the parameter catches up through the message loop, so
    // the test waits rather than checking at once.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return std::abs (processor.plainValue ("gain")) < 1e-4f; }));
}

TEST_F (SliderControlTest, RightDragAndCtrlAltDragMoveNothing)
{
    // Counts only gesture starts, so after the loop below any begun gesture, even one that ended,
    // shows as a non-zero count.
    struct GestureCounter : public juce::AudioProcessorParameter::Listener
    {
        int gestures = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }
    } counter;

    PluginSliderControl control (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain");
    control.setBounds (0, 0, 100, 140);
    auto& slider = control.getSlider();
    processor.parameter ("gain").addListener (&counter);

    // Neither a right-button drag nor a Ctrl+Alt drag may start a gesture, move the slider or add
    // an undo step.
    for (const auto& mods : { test::rightButton, test::ctrlAltLeft })
    {
        const auto added = transactionsAddedBy ([&] { test::drag (slider, { 50, 70 }, { 30, -80 }, mods); }, { "gain" });
        EXPECT_EQ (added, 0);
        EXPECT_FLOAT_EQ (processor.plainValue ("gain"), 0.0f);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);
    }
    // No gesture was begun by either modified drag; an ordinary drag afterwards begins exactly
    // one, which shows the control did not stay stuck in a refused state.
    EXPECT_EQ (counter.gestures, 0);

    // The next ordinary drag works again.
    test::drag (slider, { 50, 70 }, { 0, -80 });
    EXPECT_GT (processor.plainValue ("gain"), 1.0f);
    EXPECT_EQ (counter.gestures, 1);
    processor.parameter ("gain").removeListener (&counter);
}

// Alt plus left click, and a left double click, each set gain back to its default of 0 from +12 or
// -12; a right double click leaves -12 in place.
TEST_F (SliderControlTest, AltClickAndDoubleClickReturnToTheDefault)
{
    PluginSliderControl control (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain");
    control.setBounds (0, 0, 100, 140);
    auto& slider = control.getSlider();

    processor.setPlainValue ("gain", 12.0f);
    // The slider follows the parameter only through the message loop, so the test waits for it to
    // reach the new value before clicking.
    test::runMessageLoopUntil ([&] { return slider.getValue() > 11.0; });

    const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    slider.mouseDown (test::mouseEvent (slider, { 50, 50 }, altLeft));
    slider.mouseUp (test::mouseEvent (slider, { 50, 50 }, altLeft));
    EXPECT_NEAR (processor.plainValue ("gain"), 0.0f, 1e-4);

    processor.setPlainValue ("gain", -12.0f);
    test::runMessageLoopUntil ([&] { return slider.getValue() < -11.0; });
    slider.mouseDoubleClick (test::mouseEvent (slider, { 50, 50 }, test::leftButton, 2));
    EXPECT_NEAR (processor.plainValue ("gain"), 0.0f, 1e-4);

    // A right double click does nothing.
    processor.setPlainValue ("gain", -12.0f);
    test::runMessageLoopUntil ([&] { return slider.getValue() < -11.0; });
    slider.mouseDoubleClick (test::mouseEvent (slider, { 50, 50 }, test::rightButton, 2));
    EXPECT_NEAR (processor.plainValue ("gain"), -12.0f, 1e-4);
}

// Each notch moves 7.5 % of the 48 dB range, so six notches move 45 %: 0.45 × 48 ≈ 21.6 dB,
// written below as 0.45 × 24 × 2.
TEST_F (SliderControlTest, AWheelBurstIsOneUndoStepAndAPauseStartsAnother)
{
    PluginSliderControl control (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain");
    control.setBounds (0, 0, 100, 140);
    auto& slider = control.getSlider();

    // Each notch carries a timestamp 1 ms after the one before, far closer together than the gap
    // that closes a wheel gesture.
    const auto notch = [&] (int i)
    {
        juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false }; // 7.5 % of the range each
        // The event's time is what the slider measures the gesture gap with, so passing i keeps
        // consecutive notches inside one burst.
        slider.mouseWheelMove (test::mouseEvent (slider, { 50, 50 }, {}, 0, false, {}, juce::Time (1000000 + i)), wheel);
    };

    const auto added = transactionsAddedBy ([&]
    {
        for (int i = 0; i < 6; ++i)
        {
            notch (i);
            test::deliverPendingMessages(); // the next comes well within the gesture gap
            EXPECT_TRUE (slider.isWheelGestureOpen());
        }
        // The gesture closes by itself once the notches stop, through the message loop, and only
        // then is its single undo step complete.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! slider.isWheelGestureOpen(); }));
    }, { "gain" });

    EXPECT_EQ (added, 1);
    EXPECT_NEAR (processor.plainValue ("gain"), 0.45f * 24.0f * 2.0f, 0.2f);

    // A lone notch after the pause opens a new gesture and so a second step, lifting gain past
    // 0.45 × 48.
    const auto secondBurst = transactionsAddedBy ([&]
    {
        notch (10);
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! slider.isWheelGestureOpen(); }));
    }, { "gain" });
    EXPECT_EQ (secondBurst, 1);

    // Undoing the second burst leaves the first.
    const auto afterSecond = processor.plainValue ("gain");
    ASSERT_GT (afterSecond, 0.45f * 48.0f);
    // Undoing the second burst must return to the first burst's value of about 21.6 dB, not to 0.
    processor.undo();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return processor.plainValue ("gain") < afterSecond; }));
    EXPECT_NEAR (processor.plainValue ("gain"), 0.45f * 24.0f * 2.0f, 0.2f);
}

// A change made on another thread must not touch the slider there; it reaches the slider only when
// the message loop runs, and onValueChange is expected to fire only on the message thread.
TEST_F (SliderControlTest, AValueSetOnAnotherThreadReachesTheSliderOnTheMessageThread)
{
    PluginSliderControl control (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain");
    auto& slider = control.getSlider();

    std::atomic<int> changesOffMessageThread { 0 };
    int changes = 0;
    slider.onValueChange = [&]
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++changesOffMessageThread;
        ++changes;
    };

    // The thread is joined before checking, so the parameter has already changed while the slider
    // still shows 0.
    std::thread audio ([&] { processor.setPlainValue ("gain", 9.0f); });
    audio.join();

    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0); // nothing happened on the other thread
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return std::abs (slider.getValue() - 9.0) < 1e-4; }));
    EXPECT_EQ (changesOffMessageThread.load(), 0);
    EXPECT_GE (changes, 1);
}

//==============================================================================
// An undo right after an edit, with no message loop between (a quick hand on the undo button), takes
// back that edit and no more; a redo right after it brings it back. Each kind of edit a control makes;
// the step before it is a drag of another knob, long since settled.
struct EditThenUndo : public ControlsFixture
{
    // Both sliders get the same 100 × 140 bounds; the points that the edit kinds click at assume
    // this size.
    EditThenUndo()
    {
        for (auto* control : { &gain, &low })
            control->setBounds (0, 0, 100, 140);
        toggle.setBounds (0, 0, 60, 24);
        // The tab buttons share one parent so they form a row, as the radio grouping in
        // TabAttachment expects.
        for (auto& b : tabs)
        {
            b.setSize (40, 20);
            row.addAndMakeVisible (b);
        }
    }

    // Returns the first Label child of the gain slider, which is its text box; if there is none it
    // records a failure and hands back the caption, so callers still get a reference.
    juce::Label& gainTextBox()
    {
        for (auto* child : gain.getSlider().getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                return *box;
        ADD_FAILURE() << "the knob has no text box";
        return gain.getCaption();
    }

    // A press and release at (5, 5) with the left button, sent straight to the component's
    // handlers with no message loop between.
    static void press (juce::Component& button)
    {
        button.mouseDown (test::mouseEvent (button, { 5, 5 }, test::leftButton));
        button.mouseUp (test::mouseEvent (button, { 5, 5 }, test::leftButton));
    }

    // The members are built in order after the fixture's processor, so each control can bind to
    // it; tabAttachment is last and takes the tab buttons and the undo manager.
    PluginSliderControl gain { processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain" };
    PluginSliderControl low { processor, "low", juce::Slider::LinearHorizontal, "Low" };
    PluginToggleControl toggle { processor, "enabled", "On", {}, {} };
    juce::Component row;
    std::array<juce::TextButton, 4> tabs;
    TabAttachment tabAttachment { processor.parameter ("tab"), { &tabs[0], &tabs[1], &tabs[2], &tabs[3] }, &undo() };
};

// One way of editing through a control: name becomes the test-name suffix, parameter is the one
// the edit changes, and edit performs it on the fixture.
struct EditKind
{
    const char* name;
    const char* parameter;
    std::function<void (EditThenUndo&)> edit;
};

// Each entry makes one edit with no message loop after it; the wheel entry leaves its gesture
// open, so undo must still close and take back that step.
const EditKind editKinds[] = {
    { "drag", "gain", [] (EditThenUndo& f) { test::drag (f.gain.getSlider(), { 50, 70 }, { 0, -80 }); } },
    { "typedValue", "gain", [] (EditThenUndo& f) { f.gainTextBox().setText ("7", juce::sendNotificationSync); } },
    { "wheel", "gain", [] (EditThenUndo& f)
      {
          // Its gesture is still open when undo is pressed.
          f.gain.getSlider().mouseWheelMove (test::mouseEvent (f.gain.getSlider(), { 50, 50 }), { 0.0f, 0.5f, false, false, false });
      } },
    { "doubleClick", "gain", [] (EditThenUndo& f)
      {
          // A double click returns gain to its default of 0, which differs from the +12 the test
          // sets first.
          auto& slider = f.gain.getSlider();
          slider.mouseDoubleClick (test::mouseEvent (slider, { 50, 50 }, test::leftButton, 2));
      } },
    { "toggleClick", "enabled", [] (EditThenUndo& f) { EditThenUndo::press (f.toggle.getButton()); } },
    { "tabClick", "tab", [] (EditThenUndo& f) { EditThenUndo::press (f.tabs[2]); } },
};

// Runs the same test body once for each EditKind in editKinds.
struct EditThenUndoEachKind : public EditThenUndo, public ::testing::WithParamInterface<EditKind>
{
};

// The low drag is the step before the edit; waiting past the tree-copy interval settles it, so
// undo must split exactly between it and the edit.
TEST_P (EditThenUndoEachKind, UndoTakesBackThatEditAtOnceAndRedoBringsItBack)
{
    const auto& kind = GetParam();
    // Double-click returns to the default: start elsewhere, set from outside (no step).
    processor.setPlainValue ("gain", 12.0f);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return gain.getSlider().getValue() > 11.0; }));

    test::drag (low.getSlider(), { 10, 10 }, { 60, 0 });
    const auto lowEdited = processor.plainValue ("low");
    ASSERT_GT (lowEdited, 20.0f);
    ASSERT_TRUE (test::runMessageLoopPastTimers (test::treeCopyMaxIntervalMs));

    // plainValue is read with no message loop between edit and undo, so a quick undo must find the
    // edit already recorded.
    const auto before = processor.plainValue (kind.parameter);
    kind.edit (*this);
    const auto after = processor.plainValue (kind.parameter);
    ASSERT_NE (after, before);

    processor.undo();
    // Exact equality is used: undo must restore the value as it was, and must not also take back
    // the low drag.
    EXPECT_EQ (processor.plainValue (kind.parameter), before);
    EXPECT_EQ (processor.plainValue ("low"), lowEdited) << "the step before was undone";

    processor.redo();
    EXPECT_EQ (processor.plainValue (kind.parameter), after);
    EXPECT_EQ (processor.plainValue ("low"), lowEdited);

    // Closes any wheel gesture still open, so the loop after it can show whether anything came in
    // late and changed the redone value.
    gain.getSlider().endWheelGesture();
    ASSERT_TRUE (test::runMessageLoopPastTimers (test::treeCopyMaxIntervalMs));
    EXPECT_EQ (processor.plainValue (kind.parameter), after) << "something came in late";
    // Two undos take back the edit and then the low drag, bringing low back to its default of 20;
    // setting gain to 12 from outside made no step, so nothing is left to undo.
    processor.undo();
    processor.undo();
    EXPECT_EQ (processor.plainValue (kind.parameter), before);
    EXPECT_EQ (processor.plainValue ("low"), 20.0f);
    EXPECT_FALSE (undo().canUndo());
}

INSTANTIATE_TEST_SUITE_P (Controls, EditThenUndoEachKind, ::testing::ValuesIn (editKinds),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// Another gesture of the same knob inside its wheel burst (a value typed into its box, a double click)
// ends the burst first: the host hears the knob's gestures begin and end in turn, and each is an undo
// step of its own.
struct AnotherGestureOfTheKnob : public EditThenUndo, public ::testing::WithParamInterface<EditKind>
{
    // Records each gesture the processor reports to the host: "b" for a begin and "e" for an end,
    // in the order heard.
    struct HostGestures : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { heard += "b"; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { heard += "e"; }
        std::string heard;
    };
};

// A downward notch opens a wheel burst; the edit under test must close it before beginning its own
// gesture.
TEST_P (AnotherGestureOfTheKnob, EndsItsWheelBurstFirst)
{
    processor.setPlainValue ("gain", 12.0f);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return gain.getSlider().getValue() > 11.0; }));
    undo().clearUndoHistory();
    HostGestures host;
    processor.addListener (&host);

    const auto before = processor.plainValue ("gain");
    gain.getSlider().mouseWheelMove (test::mouseEvent (gain.getSlider(), { 50, 50 }), { 0.0f, -0.5f, false, false, false });
    const auto afterWheel = processor.plainValue ("gain");
    ASSERT_TRUE (gain.getSlider().isWheelGestureOpen());

    GetParam().edit (*this);
    EXPECT_FALSE (gain.getSlider().isWheelGestureOpen());
    const auto afterEdit = processor.plainValue ("gain");
    ASSERT_NE (afterEdit, afterWheel);
    processor.removeListener (&host);
    // "bebe" is the wheel gesture begun and ended, then the edit's gesture begun and ended: never
    // two open at once.
    EXPECT_EQ (host.heard, "bebe");

    // Two undos, one for each gesture: first back to the value after the wheel, then to the value
    // before it.
    processor.undo();
    EXPECT_EQ (processor.plainValue ("gain"), afterWheel);
    processor.undo();
    EXPECT_EQ (processor.plainValue ("gain"), before);
    EXPECT_FALSE (undo().canUndo());
}

// Only typedValue and doubleClick act on the gain knob itself through a gesture of their own, so
// only these two can cut into its wheel burst.
INSTANTIATE_TEST_SUITE_P (Controls, AnotherGestureOfTheKnob, ::testing::Values (editKinds[1], editKinds[3]),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A host moving parameters (its automation, its own window) makes no step, and an undo never takes
// its values back; nor does a value set on another thread.
TEST_F (EditThenUndo, ChangesFromTheHostAreNoStep)
{
    // The drag of "low" is the only step; setting gain on the message thread and "high" on another
    // thread must add none.
    test::drag (low.getSlider(), { 10, 10 }, { 60, 0 });
    const auto lowEdited = processor.plainValue ("low");

    processor.setPlainValue ("gain", 5.0f);
    std::thread audio ([this] { processor.setPlainValue ("high", 90.0f); });
    audio.join();
    ASSERT_TRUE (test::runMessageLoopPastTimers (test::treeCopyMaxIntervalMs));
    // The loop has run past the tree-copy interval, so any late step from the outside changes
    // would already have landed.
    EXPECT_EQ (test::countUndoSteps (processor), 1);

    processor.undo();
    // The undo takes back only the drag, to low's default of 20; gain and high keep the host's
    // values.
    EXPECT_EQ (processor.plainValue ("low"), 20.0f);
    EXPECT_FLOAT_EQ (processor.plainValue ("gain"), 5.0f);
    EXPECT_FLOAT_EQ (processor.plainValue ("high"), 90.0f);
    processor.redo();
    EXPECT_EQ (processor.plainValue ("low"), lowEdited);
}

//==============================================================================
using RangeSliderTest = ControlsFixture;

// "low" and "high" default to 20 and 80, and the two thumbs start there; the value labels exist
// from the start but are not shown.
TEST_F (RangeSliderTest, BindsBothThumbsAndShowsValueLabels)
{
    PluginSliderControl control (processor, juce::StringArray { "low", "high" }, juce::Slider::TwoValueHorizontal, {});
    control.setBounds (0, 0, 200, 60);
    auto& slider = control.getSlider();

    EXPECT_DOUBLE_EQ (slider.getMinValue(), 20.0);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 80.0);
    ASSERT_NE (control.getValueLabel (0), nullptr);
    ASSERT_NE (control.getValueLabel (1), nullptr);
    EXPECT_FALSE (control.getValueLabel (0)->isVisible());
    // The label is half the 200 px width and 21 px tall, set above the middle of the 60 px height:
    // 21 × 0.22 = 4.62 truncates to 4, so y is 30 − 4 = 26.
    EXPECT_EQ (control.getValueLabel (0)->getBounds(), juce::Rectangle<int> (0, 30 - static_cast<int> (21 * 0.22f), 100, 21));

    // Labels follow parameter changes on the message thread.
    std::thread audio ([&] { processor.setPlainValue ("high", 64.0f); });
    audio.join();
    // The change comes from another thread, so both label text and thumb are checked only after
    // running the message loop.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return control.getValueLabel (1)->getText().startsWith ("64"); }));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return std::abs (slider.getMaxValue() - 64.0) < 1e-6; }));

    // Typing into a label moves its thumb, as one undo step.
    undo().clearUndoHistory();
    // Typing 35 into the first label sets "low" and makes one step; undoing it brings low back to
    // 20 without touching high's 64.
    control.getValueLabel (0)->setText ("35", juce::sendNotificationSync);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return std::abs (processor.plainValue ("low") - 35.0f) < 1e-4f; }));
    EXPECT_EQ (test::countUndoSteps (processor), 1);
    processor.undo();
    EXPECT_FLOAT_EQ (processor.plainValue ("low"), 20.0f);
    EXPECT_FLOAT_EQ (processor.plainValue ("high"), 64.0f);
}

// A thumb dragged into the other pushes it along: one step holds both, and undo puts both back. The
// host hears a gesture on each for the drag (the user moves both), and every one it heard begin ends.
TEST_F (RangeSliderTest, ADragOfOneThumbIsOneStepOnBothParameters)
{
    struct GestureCount : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
        int begun = 0, ended = 0;
    } lowGestures, highGestures;
    processor.parameter ("low").addListener (&lowGestures);
    processor.parameter ("high").addListener (&highGestures);

    PluginSliderControl control (processor, juce::StringArray { "low", "high" }, juce::Slider::TwoValueHorizontal, {});
    control.setBounds (0, 0, 200, 60);
    auto& slider = control.getSlider();

    // The drag starts on the maximum thumb at 80 and goes to the position of 10, below the minimum
    // thumb at 20, so the minimum must be pushed down with it.
    const auto maxThumbX = slider.getPositionOfValue (80.0);
    const auto pushedTo = slider.getPositionOfValue (10.0) - maxThumbX;
    const auto added = transactionsAddedBy ([&] { test::drag (slider, { maxThumbX, 10 }, { pushedTo, 0 }); }, { "low", "high" });

    // One step holds both parameters, and each parameter heard exactly one gesture begin and one
    // end.
    EXPECT_EQ (added, 1);
    EXPECT_LT (processor.plainValue ("high"), 20.0f);
    EXPECT_LT (processor.plainValue ("low"), 20.0f) << "the other thumb was not pushed";
    EXPECT_EQ (lowGestures.begun, 1);
    EXPECT_EQ (highGestures.begun, 1);
    EXPECT_EQ (lowGestures.ended, 1);
    EXPECT_EQ (highGestures.ended, 1);

    // A single undo returns both thumbs to their defaults, 20 and 80.
    processor.undo();
    EXPECT_FLOAT_EQ (processor.plainValue ("low"), 20.0f);
    EXPECT_FLOAT_EQ (processor.plainValue ("high"), 80.0f);
    processor.parameter ("low").removeListener (&lowGestures);
    processor.parameter ("high").removeListener (&highGestures);
}

// A range slider that goes while a thumb is held ends the gesture it began, for the host and for undo.
TEST_F (RangeSliderTest, ADragCutOffByTheSliderGoingEndsItsGesture)
{
    // Adds one for each begun gesture and subtracts one for each ended one, so 0 means everything
    // begun has ended.
    struct GestureCount : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { open += starting ? 1 : -1; }
        int open = 0;
    } gestures;
    processor.parameter ("high").addListener (&gestures);

    // Held in a unique_ptr so the control can be destroyed in the middle of the drag.
    auto control = std::make_unique<PluginSliderControl> (processor, juce::StringArray { "low", "high" }, juce::Slider::TwoValueHorizontal,
                                                          juce::String());
    control->setBounds (0, 0, 200, 60);
    auto& slider = control->getSlider();
    // The drag starts on the maximum thumb at 80 and moves 30 px left without a release.
    const juce::Point<float> from (static_cast<float> (slider.getPositionOfValue (80.0)), 10.0f);
    slider.mouseDown (test::mouseEvent (slider, from, test::leftButton, 1, false, from));
    slider.mouseDrag (test::mouseEvent (slider, from - juce::Point<float> (30.0f, 0.0f), test::leftButton, 1, true, from));
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return processor.plainValue ("high") < 80.0f; }));
    ASSERT_EQ (gestures.open, 1);

    // Destroying the control must end the gesture its drag began.
    control.reset();
    EXPECT_EQ (gestures.open, 0);
    // This change comes after the gesture ended, so it must not join the drag's step: the undo
    // goes back to 80 and leaves nothing more to undo.
    processor.setPlainValue ("high", 70.0f); // the host, on the message thread
    processor.undo();
    EXPECT_FLOAT_EQ (processor.plainValue ("high"), 80.0f);
    EXPECT_FALSE (undo().canUndo()) << "the host's change became a step";
    processor.parameter ("high").removeListener (&gestures);
}

// Points 2 px outside each thumb's value position still count as over it: 1 is the minimum thumb,
// 2 the maximum, and the tooltip follows.
TEST_F (RangeSliderTest, ThumbUnderTheMouseSetsItsTooltip)
{
    PluginSliderControl control (processor, juce::StringArray { "low", "high" }, juce::Slider::TwoValueHorizontal, {});
    control.setBounds (0, 0, 200, 60);
    auto& slider = control.getSlider();
    slider.minThumbTooltip = "Lowest";
    slider.maxThumbTooltip = "Highest";

    slider.mouseMove (test::mouseEvent (slider, { slider.getPositionOfValue (20.0) - 2.0f, 10 }));
    EXPECT_EQ (slider.thumbUnderMouse, 1);
    EXPECT_EQ (slider.getTooltip(), "Lowest");

    slider.mouseMove (test::mouseEvent (slider, { slider.getPositionOfValue (80.0) + 2.0f, 10 }));
    EXPECT_EQ (slider.thumbUnderMouse, 2);
    EXPECT_EQ (slider.getTooltip(), "Highest");

    // Both thumbs in one place: the maximum wins, so the pair can be pulled apart upwards.
    processor.setPlainValue ("low", 50.0f);
    processor.setPlainValue ("high", 50.0f);
    // With both thumbs at 50 the maximum is chosen, so dragging up from there separates the pair.
    EXPECT_EQ (slider.getThumbUnderMouse ({ slider.getPositionOfValue (50.0), 10 }), 2);
}

// On a range of 0 to 10, 20 % of the length is 2; with inverted set the same proportion maps to 8,
// and 8 maps back to 0.2.
TEST_F (RangeSliderTest, InvertedRunsTheOtherWay)
{
    ParameterSlider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 10.0);
    slider.setBounds (0, 0, 100, 20);
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (0.2), 2.0);
    slider.inverted = true;
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (0.2), 8.0);
    EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (8.0), 0.2);
}

//==============================================================================
using ToggleControlTest = ControlsFixture;

TEST_F (ToggleControlTest, AClickIsOneUndoStepAndSwapsTheTooltip)
{
    // The first tooltip is shown while the toggle is off and the second while it is on.
    PluginToggleControl control (processor, "enabled", "On", "Switch it on", "Switch it off");
    control.setBounds (0, 0, 60, 24);
    auto& button = control.getButton();
    // The toggle's mouse handlers are called through Component, the base that declares them.
    auto& buttonComponent = static_cast<juce::Component&> (button);
    EXPECT_EQ (button.getTooltip(), "Switch it on");

    const auto added = transactionsAddedBy ([&]
    {
        buttonComponent.mouseDown (test::mouseEvent (button, { 5, 5 }, test::leftButton));
        buttonComponent.mouseUp (test::mouseEvent (button, { 5, 5 }, test::leftButton));
    }, { "enabled" });

    EXPECT_EQ (added, 1);
    EXPECT_FLOAT_EQ (processor.plainValue ("enabled"), 1.0f);
    EXPECT_EQ (button.getTooltip(), "Switch it off");

    // The toggle is on after the click, so the second of the new tooltips shows straight away.
    control.setTooltips ("a", "b");
    EXPECT_EQ (button.getTooltip(), "b");
}

// Neither a right click nor a Ctrl+Alt left click may switch the toggle; "enabled" stays at 0.
TEST_F (ToggleControlTest, RightAndCtrlAltClicksSwitchNothing)
{
    PluginToggleControl control (processor, "enabled", "On", {}, {});
    control.setBounds (0, 0, 60, 24);
    auto& button = control.getButton();
    auto& buttonComponent = static_cast<juce::Component&> (button);

    for (const auto& mods : { test::rightButton, test::ctrlAltLeft })
    {
        buttonComponent.mouseDown (test::mouseEvent (button, { 5, 5 }, mods));
        buttonComponent.mouseUp (test::mouseEvent (button, { 5, 5 }, mods));
    }
    test::runMessageLoopPastTimers (20);
    EXPECT_FLOAT_EQ (processor.plainValue ("enabled"), 0.0f);
}

TEST_F (ToggleControlTest, AnUnknownIdentifierLeavesTheButtonWorkingUnbound)
{
    // An unbound toggle still works as a plain button: a click switches it on, and nothing is
    // written to any parameter.
    PluginToggleControl control (processor, "missing", "On", {}, {});
    EXPECT_FALSE (control.isBound());
    control.getButton().triggerClick();
    test::runMessageLoopPastTimers (20);
    EXPECT_TRUE (control.getButton().getToggleState());
}

//==============================================================================
using ComboBoxControlTest = ControlsFixture;

// Ids are the place in the full list plus one: Soft is 1, Hard 3, Fold 4; empty entries get no
// item.
TEST_F (ComboBoxControlTest, ItemsKeepTheirPlaceInTheListWhenEmptyEntriesAreDropped)
{
    PluginComboBoxControl control (processor, "mode");
    auto& box = control.getComboBox();

    // "Soft", "", "Hard", "Fold", "": the named entries keep ids 1, 3 and 4.
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemId (1), 3);
    EXPECT_EQ (box.getItemId (2), 4);
    EXPECT_EQ (box.getComponentID(), "mode");
    EXPECT_FALSE (box.getWantsKeyboardFocus());

    struct Case
    {
        float value;
        const char* shown;
    };
    // Values that fall on an empty entry show the nearest named entry before them: 1 shows Soft
    // and 4 shows Fold.
    for (const auto& c : { Case { 2.0f, "Hard" }, Case { 3.0f, "Fold" }, Case { 0.0f, "Soft" }, Case { 1.0f, "Soft" },
                           Case { 4.0f, "Fold" } })
    {
        processor.setPlainValue ("mode", c.value);
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return box.getText() == c.shown; })) << c.value;
    }

    // Choosing an item writes its place in the full list.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.plainValue ("mode"), 2.0f);
}

TEST_F (ComboBoxControlTest, ASelectionOpensNoUndoTransactionOfItsOwn)
{
    // The combo box here is bound to "tab", the same parameter the tab rows use.
    PluginComboBoxControl control (processor, "tab");
    auto& box = control.getComboBox();

    // A gesture first: JUCE's tree records every change it takes in, so a change outside any gesture
    // joins the transaction open at the time.
    PluginToggleControl toggle (processor, "enabled", "On", {}, {});
    toggle.getButton().triggerClick();
    test::runMessageLoopPastTimers (20);
    ASSERT_TRUE (test::waitForTreeToCatchUp (tree(), "enabled"));

    // The choice adds no step; its value of 2 is still written.
    const auto added = transactionsAddedBy ([&] { box.setSelectedId (3, juce::sendNotificationSync); }, { "tab" });
    EXPECT_EQ (added, 0);
    EXPECT_FLOAT_EQ (processor.plainValue ("tab"), 2.0f);
}

// Nor does a choice ride in the step before it: an undo after it takes back that step alone.
TEST_F (ComboBoxControlTest, AnUndoAfterASelectionLeavesTheChoice)
{
    // The toggle click is the step before; waiting past the tree-copy interval settles both it and
    // the choice.
    PluginComboBoxControl control (processor, "tab");
    PluginToggleControl toggle (processor, "enabled", "On", {}, {});
    auto& button = static_cast<juce::Component&> (toggle.getButton());
    button.mouseDown (test::mouseEvent (toggle.getButton(), { 5, 5 }, test::leftButton));
    button.mouseUp (test::mouseEvent (toggle.getButton(), { 5, 5 }, test::leftButton));
    ASSERT_TRUE (test::runMessageLoopPastTimers (test::treeCopyMaxIntervalMs));

    control.getComboBox().setSelectedId (3, juce::sendNotificationSync);
    ASSERT_TRUE (test::runMessageLoopPastTimers (test::treeCopyMaxIntervalMs));

    // The undo takes back the toggle alone: "tab" stays at 2 and nothing is left to undo; a redo
    // switches the toggle on again, and the choice still holds.
    processor.undo();
    EXPECT_FLOAT_EQ (processor.plainValue ("enabled"), 0.0f);
    EXPECT_FLOAT_EQ (processor.plainValue ("tab"), 2.0f);
    EXPECT_FALSE (undo().canUndo());
    processor.redo();
    EXPECT_FLOAT_EQ (processor.plainValue ("enabled"), 1.0f);
    EXPECT_FLOAT_EQ (processor.plainValue ("tab"), 2.0f);
}

// Covers an identifier the processor does not have and "gain", which is not a choice parameter; in
// both cases the box gets no items and no parent.
TEST_F (ComboBoxControlTest, AnUnknownOrNonChoiceParameterLeavesTheBoxEmptyAndUnshown)
{
    for (const auto* id : { "missing", "gain" })
    {
        PluginComboBoxControl control (processor, id);
        EXPECT_FALSE (control.isBound());
        EXPECT_EQ (control.getComboBox().getNumItems(), 0);
        EXPECT_EQ (control.getComboBox().getParentComponent(), nullptr);
    }
}

//==============================================================================
struct TabRow : public ControlsFixture
{
    // The four buttons are sized and share a parent, so the radio grouping TabAttachment sets up
    // can work among them.
    TabRow()
    {
        for (auto& b : buttons)
        {
            b.setSize (40, 20);
            row.addAndMakeVisible (b); // radio buttons switch off their siblings
        }
    }

    juce::Component row;
    std::array<juce::TextButton, 4> buttons;
};

// At creation the attachment switches on the button for the current value (0), gives each button
// the parameter id as its component id, and gives them a non-zero radio group.
TEST_F (TabRow, AParameterValueSwitchesItsButtonOn)
{
    TabAttachment attachment (processor.parameter ("tab"), { &buttons[0], &buttons[1], &buttons[2], &buttons[3] }, &undo());
    EXPECT_TRUE (buttons[0].getToggleState());
    EXPECT_EQ (buttons[0].getComponentID(), "tab");
    EXPECT_GT (buttons[0].getRadioGroupId(), 0);

    // Value 1 switches on the second button, and the radio group switches the first off.
    processor.setPlainValue ("tab", 1.0f);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return buttons[1].getToggleState(); }));
    EXPECT_FALSE (buttons[0].getToggleState());
}

// The first click on the third tab writes 2 as one step; clicking it again writes nothing, so no
// step is added and the button stays on.
TEST_F (TabRow, AClickIsOneUndoStepAndClickingTheActiveTabWritesNothing)
{
    TabAttachment attachment (processor.parameter ("tab"), { &buttons[0], &buttons[1], &buttons[2], &buttons[3] }, &undo());

    EXPECT_EQ (transactionsAddedBy ([&] { buttons[2].triggerClick(); test::runMessageLoopPastTimers (20); }, { "tab" }), 1);
    EXPECT_FLOAT_EQ (processor.plainValue ("tab"), 2.0f);

    EXPECT_EQ (transactionsAddedBy ([&] { buttons[2].triggerClick(); test::runMessageLoopPastTimers (20); }, { "tab" }), 0);
    EXPECT_TRUE (buttons[2].getToggleState());
}

// The null entry takes no index, so the extra button becomes index 1 and value 1 switches it on.
TEST_F (TabRow, NullButtonsTakeNoIndexAndDeletedButtonsAreSkipped)
{
    auto extra = std::make_unique<juce::TextButton>();
    TabAttachment attachment (processor.parameter ("tab"), std::vector<juce::Button*> { &buttons[0], nullptr, extra.get() }, &undo());

    processor.setPlainValue ("tab", 1.0f);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return extra->getToggleState(); }));

    // Once the extra button is destroyed, value 1 has no button; the first button stays on and
    // nothing is touched.
    extra.reset();
    processor.setPlainValue ("tab", 0.0f);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return buttons[0].getToggleState(); }));
    processor.setPlainValue ("tab", 1.0f); // its button is gone: nothing happens
    test::runMessageLoopPastTimers (30);
    EXPECT_TRUE (buttons[0].getToggleState());
}

// Scans "p0", "p1", … up to five million candidates for one whose 31-multiplier character hash is
// a multiple of 65535, then checks that such an identifier still gets a non-zero group.
TEST (TabAttachmentGroups, AnIdentifierWhoseHashIsAMultipleOf65535StillGetsAGroup)
{
    // Look for an identifier whose hash lands on 0, which would mean "no radio group".
    juce::String found;
    for (int i = 0; i < 5000000 && found.isEmpty(); ++i)
    {
        const auto candidate = "p" + juce::String (i);
        juce::uint32 hash = 0;
        // Each character is folded in as hash × 31 plus its code, in unsigned 32-bit arithmetic,
        // which wraps on overflow.
        for (auto p = candidate.getCharPointer(); ! p.isEmpty();)
            hash = hash * 31u + static_cast<juce::uint32> (p.getAndAdvance());
        if (hash % 65535u == 0)
            found = candidate;
    }
    ASSERT_TRUE (found.isNotEmpty());

    EXPECT_NE (TabAttachment::getRadioGroupId (found), 0);
    // The group id depends only on the identifier, so two calls with "tab" agree.
    EXPECT_EQ (TabAttachment::getRadioGroupId ("tab"), TabAttachment::getRadioGroupId ("tab"));
}

//==============================================================================
using AttachmentHelpersTest = ControlsFixture;

// For an unknown identifier no attachment is made; for a known one the callback fires once, at
// creation, with the current value of 3.
TEST_F (AttachmentHelpersTest, CreateParameterAttachmentCallsBackAtOnceAndOnTheMessageThread)
{
    EXPECT_EQ (GuiUtils::createParameterAttachment (processor, "missing", [] (float) {}), nullptr);

    processor.setPlainValue ("gain", 3.0f);
    std::vector<float> values;
    bool offThread = false;
    auto attachment = GuiUtils::createParameterAttachment (processor, "gain", [&] (float v)
    {
        offThread = offThread || ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        values.push_back (v);
    });
    ASSERT_NE (attachment, nullptr);
    ASSERT_EQ (values.size(), 1u);
    EXPECT_NEAR (values[0], 3.0f, 1e-4);

    // A change on another thread must reach the callback only through the message loop, never on
    // the calling thread.
    std::thread audio ([&] { processor.setPlainValue ("gain", -3.0f); });
    audio.join();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return values.size() == 2; }));
    EXPECT_NEAR (values.back(), -3.0f, 1e-4);
    EXPECT_FALSE (offThread);
}

TEST_F (AttachmentHelpersTest, AttachedParamsDeliverTheLatestValuesOnTheMessageThread)
{
    // Stores the last value seen for each id and counts deliveries, noting whether any came off
    // the message thread.
    struct Recorder : public AttachedParamsControlBase
    {
        using AttachedParamsControlBase::AttachedParamsControlBase;
        void parameterValueChanged (const juce::String& id, float v) override
        {
            offThread = offThread || ! juce::MessageManager::getInstance()->isThisTheMessageThread();
            latest[id.toStdString()] = v;
            ++deliveries;
        }
        std::map<std::string, float> latest;
        int deliveries = 0;
        bool offThread = false;
    };

    Recorder recorder (tree(), { "low", "high" });
    tree().addParameterListener ("low", &recorder);
    tree().addParameterListener ("high", &recorder);

    // Fifty-one changes of "low" and one of "high" are made on another thread; no delivery may
    // happen before the message loop runs.
    std::thread audio ([&]
    {
        for (int i = 0; i <= 50; ++i)
            processor.setPlainValue ("low", static_cast<float> (i));
        processor.setPlainValue ("high", 90.0f);
    });
    audio.join();
    EXPECT_EQ (recorder.deliveries, 0);

    // After the loop, each parameter holds its last value: 50 for low and 90 for high.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.latest.size() == 2; }));
    EXPECT_FLOAT_EQ (recorder.latest["low"], 50.0f);
    EXPECT_FLOAT_EQ (recorder.latest["high"], 90.0f);
    EXPECT_FALSE (recorder.offThread);

    // On the message thread a change is delivered at once.
    processor.setPlainValue ("high", 70.0f);
    EXPECT_FLOAT_EQ (recorder.latest["high"], 70.0f);
}

// The component is on no window, so every report the observer gives must be false, even after
// setVisible(true).
TEST_F (AttachmentHelpersTest, VisibilityObserverReportsFalseWithoutAWindow)
{
    juce::Component component;
    GuiUtils::ComponentVisibilityObserver observer (component);
    std::vector<bool> reports;
    observer.callback = [&] (bool visible) { reports.push_back (visible); };

    component.setVisible (true);
    // The loop runs for 100 ms so the observer's timed checks get a chance to report.
    EXPECT_TRUE (test::runMessageLoopPastTimers (100)); // its poll has looked, twice
    for (auto visible : reports)
        EXPECT_FALSE (visible);
}
} // namespace
} // namespace zv::pluginCore
