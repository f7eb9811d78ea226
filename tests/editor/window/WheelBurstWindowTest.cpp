// A turn of the wheel on a knob is one undo step, and whatever the user does next is another, however
// soon it follows: the wheel's burst ends the moment the user clicks anywhere, presses a key, works
// another control, randomises, loads a preset or undoes. The host hears each parameter's gestures begin
// and end in turn, never one inside another. The events travel through the window's own dispatch, one
// right after the other, with no message loop between them (so the wheel's own timer never ends the
// burst first). A real window: JUCE tells a click to anything but the component pressed only there.

#include "editor/PluginAudioProcessorEditor.h"
#include "editor/PluginEntry.h"
#include "support/EditorTestUtils.h"
#include "support/TestPlatform.h"
#include "support/WindowTests.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zv::Grelm2
{
namespace
{
using test::showOnScreen;

/** What the host hears of the gestures: per parameter, how many are open, and whether one ever opened
    inside another of the same parameter or ended without one open. */
struct HostGestures : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (open[index]++ > 0)
            nested.add (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (--open[index] < 0)
            nested.add (index);
    }

    int stillOpen() const
    {
        int count = 0;
        for (const auto& [index, n] : open)
            count += n;
        return count;
    }

    std::map<int, int> open;
    juce::SortedSet<int> nested;
};

struct WheelBurst;

struct BurstCase
{
    const char* name;
    const char* turned; // the knob the wheel turns
    std::function<void (WheelBurst&)> action;

    enum class Then
    {
        stepOfItsOwn, // the action is a step of its own, undone before the burst
        undoesTheBurst,
        endsTheBurstOnly // the action changes nothing: a notch after it is a new step
    } then = Then::stepOfItsOwn;

    friend void PrintTo (const BurstCase& c, std::ostream* os) { *os << c.name; }
};

struct WheelBurst : public ::testing::TestWithParam<BurstCase>
{
    void SetUp() override
    {
        test::requireVirtualScreen();

        // Two user presets, the first loaded: "next" in the presets bar loads the second.
        auto& presets = processor->getPresetsManager();
        for (const auto& [name, crush] : { std::pair<const char*, float> { "One", 30.0f }, { "Two", 60.0f } })
        {
            set ("crush", crush);
            ASSERT_TRUE (presets.savePresetToFile (presets.getPaths().userPresetsFolder.getChildFile (juce::String (name) + ".zvpreset"), false));
        }
        ASSERT_TRUE (presets.loadPresetFile (presets.getPaths().userPresetsFolder.getChildFile ("One.zvpreset"), nullptr));
        set ("compEnabled", 0.0f);

        processor->setEditorSize (1270, 500);
        editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        showOnScreen (*editor);
        ASSERT_TRUE (test::runMessageLoopPastTimers (100));
        processor->getUndoManager().clearUndoHistory();
        processor->addListener (&host);
    }

    void TearDown() override
    {
        processor->removeListener (&host);
        editor.reset();
        test::deliverPendingMessages();
    }

    void set (const char* id, float value)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float get (const char* id)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    std::vector<float> values() const
    {
        std::vector<float> all;
        for (auto* p : processor->getParameters())
            all.push_back (p->getValue());
        return all;
    }

    /** How many parameters differ from these values. */
    int differences (const std::vector<float>& from) const
    {
        const auto now = values();
        int count = 0;
        for (size_t i = 0; i < now.size(); ++i)
            count += std::abs (now[i] - from[i]) > 1e-6f ? 1 : 0;
        return count;
    }

    pluginCore::ParameterSlider& knob (const char* id)
    {
        auto& main = editor->getMainComponent();
        return juce::String (id) == "drive" ? main.getDriveKnob().getSlider() : main.getCrushKnob().getSlider();
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    juce::int64 next() { return time += 20; }

    void wheel (const char* id, int notches)
    {
        auto& slider = knob (id);
        const auto at = centreOf (slider);
        ASSERT_TRUE (slider.isParentOf (editor->getComponentAt (at.toInt())) || editor->getComponentAt (at.toInt()) == &slider)
            << "the wheel would not reach the " << id << " knob";
        juce::MouseWheelDetails notch {};
        notch.deltaY = 0.25f;
        for (int i = 0; i < notches; ++i)
            editor->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, next(), notch);
    }

    void press (juce::Point<float> at, bool down)
    {
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                             down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                             0.0f, 0.0f, next());
    }

    void click (juce::Component& target)
    {
        press (centreOf (target), true);
        press (centreOf (target), false);
    }

    void drag (juce::Component& target)
    {
        const auto from = centreOf (target);
        press (from, true);
        for (int step = 1; step <= 4; ++step)
            editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, from - juce::Point<float> (0.0f, 6.0f * static_cast<float> (step)),
                                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, next());
        press (from - juce::Point<float> (0.0f, 24.0f), false);
    }

    void key (int code)
    {
        auto* peer = editor->getPeer();
        peer->handleKeyUpOrDown (true);
        peer->handleKeyPress (juce::KeyPress (code));
        peer->handleKeyUpOrDown (false);
    }

    test::ScopedTestPlatform platform;
    std::unique_ptr<PluginAudioProcessor> processor = createPluginProcessor();
    std::unique_ptr<PluginAudioProcessorEditor> editor;
    HostGestures host;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_P (WheelBurst, AndTheUsersNextActionAreOneUndoStepEach)
{
    const auto& c = GetParam();
    const auto before = values();
    auto& turned = knob (c.turned);

    wheel (c.turned, 3);
    ASSERT_TRUE (turned.isWheelGestureOpen());
    const auto afterBurst = values();
    ASSERT_GT (differences (before), 0) << "the wheel moved nothing";

    c.action (*this);
    EXPECT_FALSE (turned.isWheelGestureOpen()) << "the burst outlived the user's next action";
    if (c.then == BurstCase::Then::endsTheBurstOnly)
        wheel (c.turned, 1);
    const auto afterAction = values();

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! turned.isWheelGestureOpen() && host.stillOpen() == 0; }));
    EXPECT_TRUE (host.nested.isEmpty()) << "the host heard a parameter's gesture open inside another of it";
    EXPECT_EQ (host.stillOpen(), 0);

    auto& undoManager = processor->getUndoManager();
    if (c.then == BurstCase::Then::undoesTheBurst)
    {
        EXPECT_EQ (differences (before), 0) << "the undo did not take back the burst";
        EXPECT_FALSE (undoManager.canUndo());
        processor->redo();
        EXPECT_EQ (differences (afterBurst), 0);
        return;
    }

    ASSERT_GT (differences (afterBurst), 0) << "the action changed nothing";
    processor->undo();
    EXPECT_EQ (differences (afterBurst), 0) << "one undo took back more or less than the action";
    processor->undo();
    EXPECT_EQ (differences (before), 0) << "the second undo did not take back the burst";
    EXPECT_FALSE (undoManager.canUndo());

    processor->redo();
    processor->redo();
    EXPECT_EQ (differences (afterAction), 0);
}

INSTANTIATE_TEST_SUITE_P (
    ProductEditor, WheelBurst,
    ::testing::Values (
        BurstCase { "thenTheCompressorSwitch", "crush",
                    [] (WheelBurst& w) { w.click (w.editor->getMainComponent().getCompressorComponent().getEnableSwitch().getButton()); } },
        BurstCase { "thenADragOnAnotherKnob", "crush", [] (WheelBurst& w) { w.drag (w.knob ("drive")); } },
        BurstCase { "thenTheWheelOnAnotherKnob", "crush", [] (WheelBurst& w) { w.wheel ("drive", 2); } },
        BurstCase { "thenRandomiseOnTheSameKnob", "drive", [] (WheelBurst& w) { w.click (w.editor->getHeader().randomizeButton); } },
        BurstCase { "thenRandomiseOnAnotherKnob", "crush", [] (WheelBurst& w) { w.click (w.editor->getHeader().randomizeButton); } },
        BurstCase { "thenTheNextPreset", "crush", [] (WheelBurst& w) { w.click (w.editor->getHeader().getPresetsBar().getNextButton()); } },
        BurstCase { "thenUndo", "crush", [] (WheelBurst& w) { w.click (w.editor->getHeader().undoButton); },
                    BurstCase::Then::undoesTheBurst },
        BurstCase { "thenAKey", "crush", [] (WheelBurst& w) { w.key ('x'); }, BurstCase::Then::endsTheBurstOnly },
        BurstCase { "thenAClickOnNothing", "crush", [] (WheelBurst& w) { w.click (w.editor->getFooter()); },
                    BurstCase::Then::endsTheBurstOnly }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
} // namespace zv::Grelm2
