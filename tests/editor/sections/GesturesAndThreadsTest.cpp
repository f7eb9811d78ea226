// One user gesture is one undo step on every kind of control of the main panel (the menus' in the window
// tests: a menu needs a display), and a parameter the host changes on another thread reaches its control
// on the message thread.

#include "SectionsFixture.h"

#include <map>
#include <thread>

namespace zv::test
{
namespace
{
using Main = Grelm2::MainComponent;

// Runs the message loop past its timers right after the click, so the test reads the parameter
// only once the message thread has had its turn.
void click (juce::Button& button)
{
    button.triggerClick();
    runMessageLoopPastTimers (10);
}

// The centre in the component's own coordinates; a 100 x 40 component gives (50, 20), whatever its
// position in the parent.
juce::Point<float> centre (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

// The offset (0, -20) is 20 pixels up, since y grows downward in JUCE's coordinates.
void dragUp (juce::Slider& slider) { drag (slider, centre (slider), { 0.0f, -20.0f }); }

// A gesture on one control of the main panel and the parameter it must change; the test reads that
// parameter before and after.
struct GestureCase
{
    const char* name;
    const char* parameterId;
    std::function<void (Main&)> gesture;

    // Lets gtest print a case by its name; without it gtest would dump the struct's bytes, the
    // std::function included.
    friend void PrintTo (const GestureCase& c, std::ostream* os) { *os << c.name; }
};

// Most knobs are dragged up from their centre; buttons, tabs and switches get one click through
// the helper above.
const GestureCase gestureCases[] = {
    { "bigKnobDrag", "drive", [] (Main& m) { dragUp (m.getDriveKnob().getSlider()); } },
    { "filterKnobDrag", "filterRes", [] (Main& m) { dragUp (m.getFilterComponent().getResKnob().getSlider()); } },
    { "smallKnobDrag", "driveCharacter", [] (Main& m)
      {
          // This knob is dragged sideways: the drag starts 20 pixels left of the centre and moves
          // 15 to the right.
          auto& slider = m.getDriveCharacterControl().getControl().getSlider();
          drag (slider, centre (slider) - juce::Point<float> (20.0f, 0.0f), { 15.0f, 0.0f });
      } },
    { "modulationDepthDrag", "crushModDepth", [] (Main& m) { dragUp (m.getModDepthComponent().getDepthControl (1).getSlider()); } },
    { "modulationSourceButton", "crushModSource", [] (Main& m) { click (m.getModDepthComponent().getSourceButton (1, 1)); } },
    { "filterTypeButton", "filterType", [] (Main& m) { click (m.getFilterComponent().getTypeButton (2)); } },
    { "filterPositionTab", "filterPosition", [] (Main& m) { click (*m.getFilterComponent().getPositionTabs().getButton (0)); } },
    { "filterSwitch", "filterEnabled", [] (Main& m) { click (m.getFilterComponent().getEnableSwitch().getButton()); } },
    { "compressorKnobDrag", "compAmount", [] (Main& m) { dragUp (m.getCompressorComponent().getAmountKnob().getSlider()); } },
    { "phatSwitch", "compPhat", [] (Main& m) { click (m.getCompressorComponent().getPhatSwitch().getButton()); } },
    { "dryLevelDrag", "dry", [] (Main& m) { dragUp (m.getDryWetComponent().getDryLevelControl().getSlider()); } },
    { "linkSwitch", "dryWetLink", [] (Main& m) { click (m.getDryWetComponent().getLinkControl().getButton()); } },
    { "lfoRateDrag", "lfo0FreeRate", [] (Main& m) { dragUp (m.getLfoControlsComponent().getControls (0).getFreeRateKnob().getSlider()); } },
    { "lfoPhaseDrag", "lfo0PhaseDiff", [] (Main& m) { dragUp (m.getLfoControlsComponent().getControls (0).getPhaseKnob().getSlider()); } },
    { "lfoDepthDrag", "lfo0Depth", [] (Main& m)
      {
          // This knob is dragged 30 pixels down from its centre, the opposite way to dragUp.
          drag (m.getLfoControlsComponent().getTab (0).getDepthKnob().getSlider(),
                centre (m.getLfoControlsComponent().getTab (0).getDepthKnob().getSlider()), { 0.0f, 30.0f });
      } },
    { "syncSwitch", "lfo0SyncOrFree", [] (Main& m) { click (m.getLfoControlsComponent().getControls (0).getSyncToggle().getButton()); } },
    { "nextWaveform", "lfo0Waveform", [] (Main& m) { click (m.getLfoControlsComponent().getControls (0).getNextWaveformButton()); } },
};

struct OneGestureOneUndoStep : public SectionsFixture, public ::testing::WithParamInterface<GestureCase>
{
};

TEST_P (OneGestureOneUndoStep, AndUndoTakesItBack)
{
    const auto& c = GetParam();
    // Set before the editor opens, so the section's controls are already enabled when the gesture
    // runs.
    set ("compEnabled", 1.0f); // the Phat switch and the amount knob answer only then
    auto editor = openEditor();
    auto& tree = processor.getParameterTree();
    // Waiting for the tree to hold the value before clearing the history keeps this set from
    // showing up as a step in the count below.
    ASSERT_TRUE (waitForTreeToCatchUp (tree, "compEnabled"));
    undo().clearUndoHistory();

    const auto before = get (c.parameterId);
    c.gesture (editor->main);
    // The count and the undo below are only meaningful once the gesture's change has reached the
    // tree.
    ASSERT_TRUE (waitForTreeToCatchUp (tree, c.parameterId));
    EXPECT_NE (get (c.parameterId), before) << "the gesture changed nothing";
    // Exactly one: each drag step or button notification must not open a step of its own.
    EXPECT_EQ (countUndoSteps (processor), 1);

    // The undo must bring back the value read before the gesture, to within 1e-4.
    processor.undo();
    EXPECT_NEAR (get (c.parameterId), before, 1.0e-4f);
}

// The lambda gives each instance the case's name, so a failure names the control.
INSTANTIATE_TEST_SUITE_P (MainPanel, OneGestureOneUndoStep, ::testing::ValuesIn (gestureCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A drag of the wet level while linked moves dry too: one undo step takes both back.
TEST_F (SectionsFixture, ALinkedDragIsOneUndoStepForBothLevels)
{
    set ("dryWetLink", 1.0f);
    auto editor = openEditor();
    auto& tree = processor.getParameterTree();
    // The link must reach the tree before the history is cleared, or its change would count as the
    // step.
    ASSERT_TRUE (waitForTreeToCatchUp (tree, "dryWetLink"));
    undo().clearUndoHistory();

    dragUp (editor->main.getDryWetComponent().getWetLevelControl().getSlider());
    // Both levels must reach the tree, the dry one through the link, before the steps are counted.
    ASSERT_TRUE (waitForTreeToCatchUp (tree, "wet"));
    ASSERT_TRUE (waitForTreeToCatchUp (tree, "dry"));
    EXPECT_GT (get ("wet"), -6.0f);
    // Both levels start at -6 (the undo below returns both there), so the offset taken when the
    // link switched on is 0 and dry must end equal to wet.
    EXPECT_NEAR (get ("dry") - get ("wet"), 0.0f, 0.01f);
    // The wet drag and the dry level it moves through the link make one step, not two.
    EXPECT_EQ (countUndoSteps (processor), 1);

    processor.undo();
    EXPECT_NEAR (get ("wet"), -6.0f, 1.0e-4f);
    EXPECT_NEAR (get ("dry"), -6.0f, 1.0e-4f);
}

// The editor closes while the user still holds a knob (the host closes its window): the gesture ends
// with it, for the host (every gesture it heard begin, it hears end) and for undo (the host's changes
// after it are no step; an undo takes back the cut-off drag). A big knob, and the wet level dragged with
// the link on, which moves the dry level inside a gesture of its own.
struct CutOffCase
{
    const char* name;
    const char* dragged;
    // Returns a reference, so the test drives the very slider that lives in the editor.
    std::function<juce::Slider& (Main&)> slider;
    bool linked;

    friend void PrintTo (const CutOffCase& c, std::ostream* os) { *os << c.name; }
};

// Counts gesture begins and ends per parameter index and ignores value changes.
struct GestureCount : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // A begin then an end leaves 0; a begin with no end leaves 1; an index not yet seen starts at
    // 0 in the map.
    void parameterGestureChanged (int index, bool starting) override { open[index] += starting ? 1 : -1; }
    std::map<int, int> open; // begun minus ended, per parameter
};

struct AGestureCutOffByTheEditorClosing : public SectionsFixture, public ::testing::WithParamInterface<CutOffCase>
{
};

TEST_P (AGestureCutOffByTheEditorClosing, EndsWithItForTheHostAndForUndo)
{
    const auto& c = GetParam();
    // The link is set before the editor opens, so the editor has it on from its construction.
    set ("dryWetLink", c.linked ? 1.0f : 0.0f);
    const auto draggedBefore = get (c.dragged);
    const auto dryBefore = get ("dry");
    // crush is not touched by either drag; the host's change to it later must stay out of the undo
    // step.
    const auto crushBefore = get ("crush");

    GestureCount gestures;
    // Registered before the editor opens, so a gesture begin from any parameter is counted.
    for (auto* p : processor.getParameters())
        p->addListener (&gestures);

    auto editor = openEditor();
    // Lets the editor take the current values before the drag starts.
    runMessageLoopPastTimers (20);
    auto& slider = c.slider (editor->main);
    const auto from = centre (slider);
    // A mouse down and three drags, 8, 16 and 24 pixels above the start, with no mouse up, so the
    // gesture is still open when the editor goes.
    slider.mouseDown (mouseEvent (slider, from, leftButton, 1, false, from));
    for (int step = 1; step <= 3; ++step)
        slider.mouseDrag (mouseEvent (slider, from - juce::Point<float> (0.0f, 8.0f * static_cast<float> (step)), leftButton, 1, true, from));
    ASSERT_NE (get (c.dragged), draggedBefore) << "the drag moved nothing";
    if (c.linked)
    {
        ASSERT_NE (get ("dry"), dryBefore) << "the link moved nothing";
    }
    // A non-empty map means at least one parameter heard a gesture begin.
    ASSERT_FALSE (gestures.open.empty());

    // Destroys the editor mid-drag; from here on each begun gesture must have heard its end.
    editor.reset();
    for (const auto& [index, open] : gestures.open)
        EXPECT_EQ (open, 0) << processor.getParameters()[index]->getName (100) << " is left in a gesture";

    // A change after the cut-off drag: if the gesture were still open, undo would treat it as part
    // of the user's step.
    set ("crush", crushBefore + 33.0f); // the host, on the message thread
    // One undo takes back the drag, the dry level moved by the link included, while crush keeps
    // the host's value.
    processor.undo();
    EXPECT_NEAR (get (c.dragged), draggedBefore, 1.0e-4f);
    EXPECT_NEAR (get ("dry"), dryBefore, 1.0e-4f);
    EXPECT_NEAR (get ("crush"), crushBefore + 33.0f, 1.0e-4f) << "the host's change was taken for the user's";
    // Nothing left to undo: the drag was one step and the host's change none.
    EXPECT_FALSE (undo().canUndo());

    // processor outlives this local listener, so it must leave every parameter before going out of
    // scope.
    for (auto* p : processor.getParameters())
        p->removeListener (&gestures);
}

// Two cases: an unlinked big knob, and the wet level with the link on, where dry moves in a
// gesture of its own.
INSTANTIATE_TEST_SUITE_P (
    Knobs, AGestureCutOffByTheEditorClosing,
    ::testing::Values (CutOffCase { "bigKnob", "drive", [] (Main& m) -> juce::Slider& { return m.getDriveKnob().getSlider(); }, false },
                       CutOffCase { "linkedWetLevel", "wet",
                                    [] (Main& m) -> juce::Slider& { return m.getDryWetComponent().getWetLevelControl().getSlider(); },
                                    true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// The right-click menu of the dither and jitter knobs.
TEST_F (SectionsFixture, TheDualModeMenuTicksTheModeInForce)
{
    auto editor = openEditor();
    auto& dither = editor->main.getCrushDitherControl(); // per-channel by default
    std::vector<std::pair<juce::String, bool>> items;
    // The dither control starts in per-channel mode, so that item must be the ticked one.
    const auto menu = dither.makeDualModeMenu();
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
        items.emplace_back (i.getItem().text, i.getItem().isTicked);
    EXPECT_EQ (items, (std::vector<std::pair<juce::String, bool>> { { "Shared", false }, { "Per-Channel", true } }));
    // The drive character knob offers no dual-mode menu: its menu has 0 items.
    EXPECT_EQ (editor->main.getDriveCharacterControl().makeDualModeMenu().getNumItems(), 0);
}

//==============================================================================
// Changes made by the host on another thread reach the controls on the message thread.
TEST_F (SectionsFixture, HostChangesOnTheAudioThreadReachTheControlsOnTheMessageThread)
{
    auto editor = openEditor();
    auto& m = editor->main;
    auto& noteKnob = m.getLfoControlsComponent().getControls (0).getSyncedPeriodKnob();
    // Returns the text of the first ticked item in the note menu, or an empty string when none is
    // ticked.
    const auto tickedText = [&]
    {
        for (juce::PopupMenu::MenuItemIterator i (noteKnob.getMenu()); i.next();)
            if (i.getItem().isTicked)
                return i.getItem().text;
        return juce::String();
    };
    // The quarter note is the default value.
    ASSERT_EQ (tickedText(), "1/4");

    // Sets parameters off the message thread; join waits for all of them before the checks.
    std::thread audio ([this]
    {
        set ("drive", 70.0f);
        set ("filterType", 3.0f);
        set ("compEnabled", 1.0f);
        set ("lfo0SyncedPeriod", 26.0f);
        set ("lfo0Waveform", 3.0f);
        set ("driveModSource", 1.0f);
        set ("filterEnabled", 0.0f);
    });
    audio.join();

    // Nothing was touched on that thread.
    EXPECT_EQ (tickedText(), "1/4");
    // The drive value was written on the other thread, yet the slider still shows the old one.
    EXPECT_NE (m.getDriveKnob().getSlider().getValue(), 70.0);

    // The drive knob's value has to arrive on the message thread; the timers then let the
    // remaining changes through.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return m.getDriveKnob().getSlider().getValue() == 70.0; }));
    runMessageLoopPastTimers (20);
    // Choice 26 is "1/16t", as the note-menu cases elsewhere list.
    EXPECT_EQ (tickedText(), "1/16t");
    EXPECT_TRUE (m.getFilterComponent().getTypeButton (3).getToggleState());
    EXPECT_TRUE (m.getCompressorComponent().getAmountKnob().isEnabled());
    EXPECT_FALSE (m.getFilterComponent().getFreqKnob().isEnabled());
    // Row 3 is a filter row (rows from 3 up, per the greying test below), so filterEnabled 0 greys
    // it while row 0 stays enabled.
    EXPECT_FALSE (m.getModDepthComponent().getDepthControl (3).isEnabled());
    EXPECT_TRUE (m.getModDepthComponent().getDepthControl (0).isEnabled());
    // driveModSource 1 selects the second LFO for the drive knob.
    EXPECT_TRUE (m.getDriveKnob().usesSecondLfo());
    // The icon is compared as path text with the one built for waveform 3.
    EXPECT_EQ (m.getLfoControlsComponent().getControls (0).getWaveformButton().getButton().getNormalPath().toString(),
               Grelm2::WaveformButton::makeWaveformPath (3).toString());
}

// Switching a section off greys its controls but not its switch.
TEST_F (SectionsFixture, SwitchingASectionOffGreysItsControlsButNotItsSwitch)
{
    // The compressor starts on, so switching it off below is a real change.
    set ("compEnabled", 1.0f);
    auto editor = openEditor();
    auto& filter = editor->main.getFilterComponent();
    auto& comp = editor->main.getCompressorComponent();

    set ("filterEnabled", 0.0f);
    set ("compEnabled", 0.0f);
    // Each of these controls must be greyed once its section is off.
    for (auto* c : std::initializer_list<juce::Component*> { &filter.getFreqKnob(), &filter.getResKnob(), &filter.getPositionTabs(),
                                                              &filter.getTypeButton (0), &filter.getTypeButton (3),
                                                              &comp.getAmountKnob(), &comp.getPhatSwitch() })
        EXPECT_FALSE (c->isEnabled());
    // Both switches stay enabled with their sections off.
    EXPECT_TRUE (filter.getEnableSwitch().isEnabled());
    EXPECT_TRUE (comp.getEnableSwitch().isEnabled());

    auto& rows = editor->main.getModDepthComponent();
    for (int row = 0; row < Grelm2::ModDepthComponent::numRows; ++row)
    {
        // Rows from 3 up follow the filter; the rows below stay enabled with the compressor off
        // too.
        const bool filterRow = row >= 3;
        EXPECT_EQ (rows.getDepthControl (row).isEnabled(), ! filterRow) << row;
        EXPECT_EQ (rows.getSourceButton (row, 0).isEnabled(), ! filterRow) << row;
        EXPECT_EQ (rows.getSourceButton (row, 1).isEnabled(), ! filterRow) << row;
    }
}

// Texts the user reads as tooltips, built from pieces.
TEST_F (SectionsFixture, SourceButtonTooltipsNameTheLfoAndTheTarget)
{
    auto editor = openEditor();
    auto& rows = editor->main.getModDepthComponent();
    // The second index of a source button picks the LFO: 0 is A and 1 is B; row 1 is the crush,
    // row 3 the filter's frequency.
    EXPECT_EQ (rows.getSourceButton (1, 1).getTooltip(), "Use LFO B to modulate the crush");
    EXPECT_EQ (rows.getSourceButton (3, 0).getTooltip(), "Use LFO A to modulate the filter's frequency");
    EXPECT_EQ (rows.getDepthControl (0).getSlider().getTooltip(), "Adjust the modulation depth of the drive");
    EXPECT_EQ (editor->main.getFilterComponent().getTypeButton (1).getTooltip(), "Set the filter type to band-pass");
}
} // namespace
} // namespace zv::test
