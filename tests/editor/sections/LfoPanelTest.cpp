// The LFO panel: tabs kept in the user-interface state, LEDs, the note-value menu and the waveform
// picker.

#include "SectionsFixture.h"

#include "editor/ThemeColours.h"
#include "engine/StereoComplexLFO.h"

namespace zv::test
{
namespace
{
//==============================================================================
// LED brightness: brightest where the LFO leaves the signal least reduced (output 0), full for fast
// LFOs, scaled by the LFO's global depth.
struct LedCase
{
    const char* name;
    float output, rateHz, depthFactor;
    float level;

    friend void PrintTo (const LedCase& c, std::ostream* os) { *os << c.name; }
};

const LedCase ledCases[] = {
    { "outputZeroNearlyFull", 0.0f, 1.0f, 1.0f, 0.999f },
    { "outputOneDark", 1.0f, 1.0f, 1.0f, 0.0f },
    { "quarterAtHalfDepth", 0.25f, 5.0f, 0.5f, 0.375f },
    { "tinyOutputCountsAsAThousandth", 0.0004f, 1.0f, 1.0f, 0.999f },
    { "justBelowTwentyHzFollows", 0.7f, 19.9f, 1.0f, 0.3f },
    { "twentyHzFull", 0.7f, 20.0f, 1.0f, 1.0f },
    { "fastAtEightyPercentDepth", 0.2f, 40.0f, 0.8f, 0.8f },
    { "depthZeroDark", 0.0f, 1.0f, 0.0f, 0.0f },
};

struct LedLevel : public ::testing::TestWithParam<LedCase>
{
};

TEST_P (LedLevel, FollowsTheOutputTheRateAndTheDepth)
{
    const auto& c = GetParam();
    EXPECT_NEAR (Grelm2::LfoLabelLedComponent::getLedLevel (c.output, c.rateHz, c.depthFactor), c.level, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Leds, LedLevel, ::testing::ValuesIn (ledCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The LED halves take the colour between the background and the LFO's colour by their levels, from a
// real LFO's outputs; a change of 0.01 or less does not repaint.
TEST_F (SectionsFixture, TheLedShowsEachChannelOfARealLfo)
{
    auto editor = openEditor();
    auto& tab = editor->main.getLfoControlsComponent().getTab (0);
    const auto lfoColour = Grelm2::getThemeColours (processor).lfoA;

    Grelm2::StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare (48000.0f);
    lfo.setWaveform (0);
    lfo.setRate (1.0f);
    lfo.setPhaseDifference (0.5f);
    std::vector<float> left (6000), right (6000);
    lfo.render (left.data(), right.data(), 6000); // an eighth of a cycle

    set ("lfo0Depth", 50.0f);
    tab.updateLed (lfo);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto level = 0.5f * (1.0f - lfo.getLastOutput (channel));
        EXPECT_NEAR (tab.getLedLevel (channel), level, 1.0e-6f);
        EXPECT_EQ (tab.getLed().getSegmentColour (channel), Grelm2::sectionBackground.interpolatedWith (lfoColour, level));
    }
    EXPECT_NE (tab.getLed().getSegmentColour (0), tab.getLed().getSegmentColour (1)); // half a cycle apart

    // A step of 0.01 or less keeps what is shown.
    set ("lfo0Depth", 51.0f);
    const auto shown = tab.getLed().getSegmentColour (0);
    tab.updateLed (lfo);
    EXPECT_EQ (tab.getLed().getSegmentColour (0), shown);
}

// A depth of 0 keeps both halves at the background colour; disabled, they draw at half opacity.
TEST_F (SectionsFixture, ADepthOfZeroKeepsTheLedDarkAndADisabledPanelDimsIt)
{
    set ("lfo0Depth", 0.0f);
    set ("lfo0FreeRate", 20.0f);
    prepare (processor);
    runAudio (processor, 4);

    auto editor = openEditor();
    auto& tab = editor->main.getLfoControlsComponent().getTab (0);
    tab.updateLed (processor.getLfoA());
    EXPECT_EQ (tab.getLed().getSegmentColour (0), Grelm2::sectionBackground);
    EXPECT_EQ (tab.getLed().getSegmentColour (1), Grelm2::sectionBackground);

    set ("lfo0Depth", 100.0f);
    tab.updateLed (processor.getLfoA()); // 20 Hz: full
    const auto lfoColour = Grelm2::getThemeColours (processor).lfoA;
    EXPECT_EQ (tab.getLed().getSegmentColour (0), lfoColour);

    auto& led = tab.getLed();
    led.setSize (20, 20);
    const auto centreOfLeftHalf = [&] { return snapshot (led).getPixelAt (6, 10); };
    const auto lit = centreOfLeftHalf();
    editor->main.getLfoControlsComponent().setEnabled (false);
    const auto dimmed = centreOfLeftHalf();
    EXPECT_EQ (lit, lfoColour);
    // Half opacity over the LED's dark outline fill.
    const auto halfway = juce::Colour (0xff1a1a1a).interpolatedWith (lfoColour, 128.0f / 255.0f);
    EXPECT_LT (std::abs (dimmed.getRed() - halfway.getRed()), 3) << dimmed.toDisplayString (true);
    EXPECT_LT (std::abs (dimmed.getBlue() - halfway.getBlue()), 3) << dimmed.toDisplayString (true);
}

//==============================================================================
// The note menu: dotted values, then plain, then triplets, each from 16/1 to 1/64.
struct NoteMenuCase
{
    const char* name;
    int position; // in the menu, from 0
    const char* text;
    int choice;

    friend void PrintTo (const NoteMenuCase& c, std::ostream* os) { *os << c.name; }
};

const NoteMenuCase noteMenuCases[] = {
    { "firstIsSixteenBarsDotted", 0, "16/1d", 0 },
    { "lastDotted", 10, "1/64d", 30 },
    { "firstPlain", 11, "16/1", 1 },
    { "quarterIsSeventhPlain", 17, "1/4", 19 },
    { "lastPlain", 21, "1/64", 31 },
    { "firstTriplet", 22, "16/1t", 2 },
    { "sixteenthTriplet", 30, "1/16t", 26 },
    { "lastTriplet", 32, "1/64t", 32 },
};

struct NoteMenu : public SectionsFixture, public ::testing::WithParamInterface<NoteMenuCase>
{
    static std::vector<juce::PopupMenu::Item*> items (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item*> result;
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
            result.push_back (&i.getItem());
        return result;
    }
};

TEST_P (NoteMenu, ListsTheNoteValuesByGroupAndChoosesByIndex)
{
    const auto& c = GetParam();
    auto editor = openEditor();
    auto& knob = editor->main.getLfoControlsComponent().getControls (0).getSyncedPeriodKnob();

    const auto before = items (knob.getMenu());
    ASSERT_EQ (before.size(), 33u);
    EXPECT_EQ (before[static_cast<size_t> (c.position)]->text, c.text);
    EXPECT_EQ (Grelm2::TimeNoteSlider::menuPositionToChoice (c.position), c.choice);

    // The item's action writes the choice (it runs a moment after the menu closes).
    before[static_cast<size_t> (c.position)]->action();
    EXPECT_EQ (juce::roundToInt (get ("lfo0SyncedPeriod")), c.choice);

    // The menu is rebuilt with the new value ticked, and only that.
    const auto after = items (knob.getMenu());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i]->isTicked, static_cast<int> (i) == c.position) << i;
}

INSTANTIATE_TEST_SUITE_P (SyncedPeriod, NoteMenu, ::testing::ValuesIn (noteMenuCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (SectionsFixture, TheDefaultNoteValueIsTheTickedQuarter)
{
    auto editor = openEditor();
    const auto& menu = editor->main.getLfoControlsComponent().getControls (1).getSyncedPeriodKnob().getMenu();
    int position = 0, ticked = -1;
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next(); ++position)
        if (i.getItem().isTicked)
            ticked = position;
    EXPECT_EQ (ticked, 17); // "1/4", the seventh of the plain values
}

//==============================================================================
// Tabs: the selected tab lives in the user-interface state; a click on the other tab switches and
// tells the host once; a click on the shown tab does nothing.
struct HostNotifications : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }
    int nonParameterChanges = 0;
};

TEST_F (SectionsFixture, TabsSwitchTheShownLfoAndTellTheHostOnce)
{
    HostNotifications host;
    processor.addListener (&host);
    {
        auto editor = openEditor();
        auto& panel = editor->main.getLfoControlsComponent();
        EXPECT_EQ (panel.getSelectedTab(), 0);
        EXPECT_TRUE (panel.getControls (0).isVisible());
        EXPECT_FALSE (panel.getControls (1).isVisible());
        EXPECT_TRUE (panel.getTab (0).getButton().getToggleState());

        panel.getTab (0).onClick(); // already shown
        EXPECT_EQ (host.nonParameterChanges, 0);

        // A press anywhere in tab B's strip (its listener hears the presses of all its children).
        auto& stripB = panel.getTab (1);
        stripB.mouseDown (mouseEvent (stripB.getDepthKnob(), { 2.0f, 2.0f }, leftButton));
        runMessageLoopPastTimers (20);
        EXPECT_EQ (panel.getSelectedTab(), 1);
        EXPECT_EQ (processor.getUIView().getSelectedLfoTab(), 1);
        EXPECT_TRUE (panel.getControls (1).isVisible());
        EXPECT_FALSE (panel.getControls (0).isVisible());
        EXPECT_TRUE (panel.getTab (1).getButton().getToggleState());
        EXPECT_FALSE (panel.getTab (0).getButton().getToggleState());
        EXPECT_EQ (host.nonParameterChanges, 1);

        panel.getTab (1).onClick();
        EXPECT_EQ (host.nonParameterChanges, 1);
    }

    // A new editor shows what the state holds; a restored state moves the open panel.
    auto editor = openEditor();
    EXPECT_EQ (editor->main.getLfoControlsComponent().getSelectedTab(), 1);
    processor.getUIView().setSelectedLfoTab (0);
    runMessageLoopPastTimers (20);
    EXPECT_EQ (editor->main.getLfoControlsComponent().getSelectedTab(), 0);
    EXPECT_TRUE (editor->main.getLfoControlsComponent().getControls (0).isVisible());
    processor.removeListener (&host);
}

// The selected tab travels with the host's state into a new instance.
TEST_F (SectionsFixture, TheSelectedTabTravelsWithTheHostState)
{
    juce::MemoryBlock state;
    {
        auto editor = openEditor();
        editor->main.getLfoControlsComponent().getTab (1).onClick();
        runMessageLoopPastTimers (20);
        processor.getStateInformation (state);
    }

    Grelm2::PluginAudioProcessor restored;
    restored.initialise();
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    runMessageLoopPastTimers (20);
    SectionsTestEditor editor (restored, 1270, 500);
    EXPECT_EQ (editor.main.getLfoControlsComponent().getSelectedTab(), 1);
    EXPECT_TRUE (editor.main.getLfoControlsComponent().getControls (1).isVisible());
}

// Tab changes are never undo steps.
TEST_F (SectionsFixture, ATabChangeIsNoUndoStep)
{
    auto editor = openEditor();
    const auto steps = countUndoSteps (processor);
    editor->main.getLfoControlsComponent().getTab (1).onClick();
    runMessageLoopPastTimers (treeCopyMaxIntervalMs); // a parameter's change would have reached the history
    EXPECT_EQ (countUndoSteps (processor), steps);
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 0);
}

//==============================================================================
// Waveforms: previous and next wrap around the six; the picker shows the current one.
TEST_F (SectionsFixture, PreviousAndNextWrapAroundTheSixWaveforms)
{
    auto editor = openEditor();
    auto& controls = editor->main.getLfoControlsComponent().getControls (0);
    const auto click = [] (juce::Button& b) { b.triggerClick(); runMessageLoopPastTimers (10); };

    set ("lfo0Waveform", 5.0f);
    click (controls.getNextWaveformButton());
    EXPECT_EQ (juce::roundToInt (get ("lfo0Waveform")), 0);
    click (controls.getPrevWaveformButton());
    EXPECT_EQ (juce::roundToInt (get ("lfo0Waveform")), 5);
    click (controls.getPrevWaveformButton());
    EXPECT_EQ (juce::roundToInt (get ("lfo0Waveform")), 4);

    // The icon follows.
    const auto& shown = controls.getWaveformButton().getButton().getNormalPath();
    EXPECT_EQ (shown.toString(), Grelm2::WaveformButton::makeWaveformPath (4).toString());
}

// The falling ramp's icon is the rising ramp's mirrored left to right.
TEST (WaveformIcons, TheFallingRampIsTheRisingOneMirrored)
{
    const auto falling = Grelm2::WaveformButton::makeWaveformPath (4);
    const auto rising = Grelm2::WaveformButton::makeWaveformPath (5);
    const auto bounds = rising.getBounds();
    EXPECT_EQ (falling.getBounds(), bounds);

    juce::Path::Iterator f (falling), r (rising);
    int points = 0;
    while (r.next())
    {
        ASSERT_TRUE (f.next());
        EXPECT_EQ (f.elementType, r.elementType);
        EXPECT_NEAR (f.x1, bounds.getX() + bounds.getRight() - r.x1, 1.0e-4f);
        EXPECT_NEAR (f.y1, r.y1, 1.0e-4f);
        ++points;
    }
    EXPECT_FALSE (f.next());
    EXPECT_GT (points, 2);
}

// The sync switch shows either the free-rate knob or the note-value knob.
TEST_F (SectionsFixture, SyncShowsTheNoteValueKnobInPlaceOfTheFreeRate)
{
    auto editor = openEditor();
    auto& controls = editor->main.getLfoControlsComponent().getControls (0);
    EXPECT_TRUE (controls.getFreeRateKnob().isVisible());
    EXPECT_FALSE (controls.getSyncedPeriodKnob().isVisible());
    EXPECT_EQ (controls.getFreeRateKnob().getBounds(), controls.getSyncedPeriodKnob().getBounds());

    set ("lfo0SyncOrFree", 1.0f);
    EXPECT_FALSE (controls.getFreeRateKnob().isVisible());
    EXPECT_TRUE (controls.getSyncedPeriodKnob().isVisible());
    EXPECT_EQ (controls.getSyncToggle().getButton().getTooltip(),
               "Set the LFO speed to be independent of the host application tempo");
}
} // namespace
} // namespace zv::test
