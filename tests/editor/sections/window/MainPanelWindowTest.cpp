// The main panel in a real window on a virtual display (tools/with-display.sh): what it repaints while
// idle and while the LFOs move, and the pointer and wheel gestures that need JUCE's own event dispatch.

#include "editor/sections/SectionsFixture.h"

#include "support/WindowTests.h"

#include <thread>

namespace zv::test
{
namespace
{
struct MainPanelWindow : public SectionsFixture
{
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (requireVirtualScreen());
        prepare (processor);
    }

    void TearDown() override { stopAudio(); }

    /** Puts the editor on screen as a host would, in front, with the pointer away from it. */
    static void showOnScreen (SectionsTestEditor& editor)
    {
        juce::Desktop::setMousePosition ({ 5, 5 });
        test::showOnScreen (editor, { 300, 300 });
    }

    /** Renders audio on its own thread in real time, as a host would. */
    void startAudio()
    {
        running = true;
        audio = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 480);
            juce::MidiBuffer midi;
            while (running)
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    }

    void stopAudio()
    {
        running = false;
        if (audio.joinable())
            audio.join();
    }

    /** Every modulated knob swept by an LFO, both LFOs used; the LFOs run at `rateHz`. */
    void modulateEverything (float rateHz)
    {
        for (auto* id : { "driveModDepth", "crushModDepth", "downsampModDepth", "filterFreqModDepth", "filterResModDepth" })
            set (id, 70.0f);
        set ("drive", 50.0f);
        set ("crushModSource", 1.0f);
        set ("filterResModSource", 1.0f);
        set ("lfo0FreeRate", rateHz);
        set ("lfo1FreeRate", rateHz * 1.7f);
    }

    /** In editor coordinates, every part of the panel that nothing on screen moves. */
    static std::vector<juce::Rectangle<int>> stillAreas (SectionsTestEditor& editor)
    {
        auto& m = editor.main;
        auto& filter = m.getFilterComponent();
        auto& lfos = m.getLfoControlsComponent();
        std::vector<juce::Component*> still {
            &m.getDriveCharacterControl(), &m.getCrushDitherControl(), &m.getDownsampJitterControl(),
            &m.getDryWetComponent(), &m.getCompressorComponent(), &filter.getEnableSwitch(), &filter.getPositionTabs(),
            &lfos.getTitle(), &lfos.getControls (0).getFreeRateKnob(), &lfos.getControls (0).getPhaseKnob(),
            &lfos.getControls (0).getWaveformButton(), &lfos.getTab (0).getButton(), &lfos.getTab (1).getButton(),
            &lfos.getTab (0).getDepthKnob(), &m.getModDepthComponent().getTitle(),
        };
        for (int i = 0; i < 4; ++i)
            still.push_back (&filter.getTypeButton (i));
        for (int row = 0; row < Grelm2::ModDepthComponent::numRows; ++row)
            still.push_back (&m.getModDepthComponent().getDepthControl (row));

        std::vector<juce::Rectangle<int>> areas;
        for (auto* c : still)
            areas.push_back (editor.getLocalArea (c->getParentComponent(), c->getBounds()).reduced (3));

        // The middle of each modulated knob, inside the ring: the dots never get there.
        for (auto* knob : m.getModulatedKnobs())
        {
            const auto ring = knob->getRingGeometry();
            const auto middle = juce::Rectangle<float> (ring.outerRadius, ring.outerRadius).withCentre (ring.centre);
            areas.push_back (editor.getLocalArea (&knob->getSlider(), middle).toNearestInt());
        }
        return areas;
    }

    std::atomic<bool> running { false };
    std::thread audio;
};

// Idle, the panel repaints nothing: LFOs stopped (rate 0) while the host processes audio, every
// knob modulated, the pointer away.
TEST_F (MainPanelWindow, WithTheLfosStoppedNothingRepaints)
{
    modulateEverything (0.0f);
    startAudio();
    auto editor = openEditor (1270, 500);
    editor->paintCounter.setVisible (true);
    showOnScreen (*editor);
    // A loaded machine may deliver the window's first paints late: wait for them to pass.
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        editor->paintCounter.reset();
        runMessageLoop (200);
        return editor->paintCounter.paints == 0;
    })) << "the window never settled";

    editor->paintCounter.reset();
    runMessageLoop (1000);
    EXPECT_EQ (editor->paintCounter.paints.load(), 0) << "area painted: " << editor->paintCounter.painted.toString();
}

// Moving LFOs repaint their dots and the LEDs, at the display's rate, and nothing else.
TEST_F (MainPanelWindow, MovingLfosRepaintOnlyTheirDotsAndLeds)
{
    modulateEverything (1.0f);
    startAudio();
    auto editor = openEditor (1270, 500);
    editor->paintCounter.setVisible (true);
    showOnScreen (*editor);
    editor->paintCounter.probes = stillAreas (*editor);

    // A loaded machine may deliver the window's first paints late: wait for them to pass.
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        editor->paintCounter.reset();
        runMessageLoop (200);
        return editor->paintCounter.probeHits == 0;
    })) << "the window never settled";

    // Watched over ten frames and more, however long a busy machine makes them.
    auto& drive = editor->main.getDriveKnob();
    editor->paintCounter.reset();
    const auto first = drive.getLfoDots (drive.getRingGeometry(), 0).dot;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return first.getDistanceFrom (drive.getLfoDots (drive.getRingGeometry(), 0).dot) > 1.0f; }))
        << "the dot did not move";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->paintCounter.paints.load() > 10; })) << "the dots were not repainted";
    EXPECT_EQ (editor->paintCounter.probeHits, 0) << "a still part of the panel was repainted";

    // What was repainted lies within the modulated knobs and the LEDs.
    juce::RectangleList<int> moving;
    for (auto* knob : editor->main.getModulatedKnobs())
        moving.add (editor->getLocalArea (knob->getParentComponent(), knob->getBounds()));
    for (int tab = 0; tab < 2; ++tab)
    {
        auto& led = editor->main.getLfoControlsComponent().getTab (tab).getLed();
        moving.add (editor->getLocalArea (led.getParentComponent(), led.getBounds()));
    }
    EXPECT_TRUE (moving.getBounds().contains (editor->paintCounter.painted)) << editor->paintCounter.painted.toString();
    const auto perPaint = editor->paintCounter.paintedArea / juce::jmax (1, editor->paintCounter.paints.load());
    EXPECT_LT (perPaint, 1270 * 500 / 4) << "repaints should cover the dots, not the panel";

    // Once the audio stops, a quiet moment comes, and then nothing is painted any more.
    stopAudio();
    EXPECT_TRUE (runMessageLoopUntil ([&]
    {
        editor->paintCounter.reset();
        runMessageLoop (200);
        return editor->paintCounter.paints == 0;
    })) << "the animation did not stop with the audio";
    editor->paintCounter.reset();
    runMessageLoop (500);
    EXPECT_EQ (editor->paintCounter.paints.load(), 0) << "the animation did not stop with the audio";
}

// One wheel notch on the wet level while linked moves dry once; afterwards host automation of wet
// leaves dry alone.
TEST_F (MainPanelWindow, AWheelNotchOnALinkedLevelMovesTheOtherOnceOnly)
{
    set ("dry", -6.0f);
    set ("wet", -12.0f);
    set ("dryWetLink", 1.0f);
    auto editor = openEditor (1270, 500);
    showOnScreen (*editor);

    auto& wetSlider = editor->main.getDryWetComponent().getWetLevelControl().getSlider();
    const auto where = editor->getLocalPoint (&wetSlider, wetSlider.getLocalBounds().getCentre()).toFloat();
    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.1f;
    editor->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, where,
                                         juce::Time::currentTimeMillis(), notch);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return get ("wet") - (-12.0f) > 0.5f && get ("dry") != -6.0f; }));

    // The wheel gesture ends on its timer; dry has moved once, by wet's step.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! wetSlider.isWheelGestureOpen(); }));
    EXPECT_TRUE (deliverPendingMessages());
    const auto wetMoved = get ("wet") - (-12.0f);
    EXPECT_GT (wetMoved, 0.5f);
    EXPECT_NEAR (get ("dry"), -6.0f + wetMoved, 0.01f) << "dry moved other than once by the same step";

    const auto dry = get ("dry");
    std::thread host ([this] { set ("wet", -20.0f); });
    host.join();
    EXPECT_TRUE (runMessageLoopPastTimers (100)); // what the change posted, and the attachments' timers
    EXPECT_EQ (get ("dry"), dry);
}

// A right click on the dither knob opens its menu and moves nothing; a press on LFO B's depth knob
// selects tab B.
TEST_F (MainPanelWindow, PointerPressesReachThePanelsOwnHandlers)
{
    auto editor = openEditor (1270, 500);
    showOnScreen (*editor);
    auto* peer = editor->getPeer();
    const auto press = [&] (juce::Component& target, juce::ModifierKeys button)
    {
        const auto at = editor->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, button, 0.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now + 50);
        EXPECT_TRUE (deliverPendingMessages());
    };

    auto& dither = editor->main.getCrushDitherControl();
    const auto amount = get ("crushDitherAmount");
    press (dither.getControl().getSlider(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    ASSERT_NE (dither.getOpenMenuWindow(), nullptr);
    EXPECT_EQ (get ("crushDitherAmount"), amount);
    dither.getOpenMenuWindow()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return dither.getOpenMenuWindow() == nullptr; }));
    EXPECT_EQ (get ("crushDitherDualMode"), 1.0f);

    auto& panel = editor->main.getLfoControlsComponent();
    ASSERT_EQ (panel.getSelectedTab(), 0);
    press (panel.getTab (1).getDepthKnob().getSlider(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel.getSelectedTab() == 1; }));
}

// The LEDs follow the LFOs only while the window shows: minimising stops their timer.
TEST_F (MainPanelWindow, TheLedTimerStopsWhileMinimised)
{
    auto editor = openEditor (1270, 500);
    auto& panel = editor->main.getLfoControlsComponent();
    EXPECT_FALSE (panel.isLedTimerRunning());
    showOnScreen (*editor);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel.isLedTimerRunning(); }));

    editor->getPeer()->setMinimised (true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! panel.isLedTimerRunning(); }));
    EXPECT_TRUE (askUntil ([&] { editor->getPeer()->setMinimised (false); editor->toFront (true); },
                           [&] { return panel.isLedTimerRunning(); }));
}
} // namespace
} // namespace zv::test
