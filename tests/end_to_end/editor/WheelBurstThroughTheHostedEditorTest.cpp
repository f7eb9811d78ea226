// A turn of the wheel on a knob of the built VST3's editor and the user's very next action, in JUCE's
// VST3 host on a virtual display: the notches and the click are sent through the X server's test
// extension at once, so that the plug-in takes in the click well within the wheel's pause. The turn and
// the action are one undo step each (the header's undo, clicked, takes back the action, then the turn),
// an undo clicked inside the turn takes back the turn, and the host hears each parameter's gestures
// begin and end in turn.

#include "support/HostedEditorFixture.h"
#include "support/PointerInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using zv::tools::EditorWindow;

/** What the host hears of the plug-in's gestures, per parameter. */
struct HostGestures : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        const juce::ScopedLock hold (lock);
        auto& open = openPerParameter[index];
        open += starting ? 1 : -1;
        if (open < 0 || open > 1)
            nested = true;
        heard.add ({ index, starting });
    }

    int stillOpen() const
    {
        const juce::ScopedLock hold (lock);
        int count = 0;
        for (const auto& [index, open] : openPerParameter)
            count += open;
        return count;
    }

    /** Whether a gesture of another parameter began while the turned one's was open. */
    bool anotherBeganInside (int turned) const
    {
        const juce::ScopedLock hold (lock);
        bool open = false;
        for (const auto& [index, starting] : heard)
        {
            if (index == turned)
                open = starting;
            else if (starting && open)
                return true;
        }
        return false;
    }

    juce::CriticalSection lock;
    std::map<int, int> openPerParameter;
    juce::Array<std::pair<int, bool>> heard;
    bool nested = false;
};

struct WheelBurstThroughTheEditor;

struct NextAction
{
    const char* name;
    const char* turned;
    std::function<void (WheelBurstThroughTheEditor&)> send;
    bool undoesTheTurn = false;
    bool actsOnThePress = false; // its gesture begins on the press, before the turn's can end

    friend void PrintTo (const NextAction& a, std::ostream* os) { *os << a.name; }
};

struct WheelBurstThroughTheEditor : public zv::test::HostedEditorFixture, public ::testing::WithParamInterface<NextAction>
{
    void SetUp() override
    {
        clearPresetFolders();
        ASSERT_NO_FATAL_FAILURE (loadPlugin());
        ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
        for (auto* p : plugin->getParameters())
            p->addListener (&gestures);
    }

    void TearDown() override
    {
        for (auto* p : plugin->getParameters())
            p->removeListener (&gestures);
        HostedEditorFixture::TearDown();
    }

    /** A point of the design space (3114 x 1226) on the screen. */
    juce::Point<int> onScreen (float designX, float designY) const
    {
        const auto& editor = window->getEditor();
        return origin() + juce::Point<int> (juce::roundToInt (designX * static_cast<float> (editor.getWidth()) / 3114.0f),
                                            juce::roundToInt (designY * static_cast<float> (editor.getHeight()) / 1226.0f));
    }

    /** The upper part of a big knob's ring: the drive knob, or the crush knob beside it. */
    juce::Point<int> ringOf (const juce::String& id) const { return onScreen (id == "drive" ? 285.0f : 715.0f, 331.0f); }

    static bool sendClick (juce::Point<int> at) { return zv::test::clickOnScreen (at.x, at.y); }

    int indexOf (const char* id) const { return parameter (id).getParameterIndex(); }

    /** How many parameters the host sees with other values than these, leaving one out. */
    int differences (const std::vector<float>& from, int leftOut = -1) const
    {
        const auto now = allValues();
        int count = 0;
        for (size_t i = 0; i < now.size(); ++i)
            count += static_cast<int> (i) != leftOut && std::abs (now[i] - from[i]) > 1.0e-5f ? 1 : 0;
        return count;
    }

    /** Waits until every gesture the host heard begin has ended and the values stay put. */
    bool settled()
    {
        auto last = allValues();
        return waitUntil ([&]
        {
            EditorWindow::runFor (100);
            const auto now = allValues();
            return gestures.stillOpen() == 0 && std::exchange (last, now) == now;
        });
    }

    HostGestures gestures;
};

TEST_P (WheelBurstThroughTheEditor, TheTurnAndTheNextActionAreOneUndoStepEach)
{
    const auto& action = GetParam();
    setFromHost ("compEnabled", "Off");
    ASSERT_TRUE (settled());
    const auto before = allValues();
    const auto turned = indexOf (action.turned);

    const auto ring = ringOf (action.turned);
    ASSERT_TRUE (zv::test::moveOnScreen (ring.x, ring.y));
    EditorWindow::runFor (100);
    ASSERT_TRUE (zv::test::turnWheelOnScreen (ring.x, ring.y, 3));
    action.send (*this);
    ASSERT_TRUE (settled()) << "a gesture the host heard begin never ended";

    EXPECT_FALSE (gestures.nested) << "the host heard a parameter's gesture begin inside another of it";
    if (action.actsOnThePress)
    {
        EXPECT_TRUE (gestures.anotherBeganInside (turned)) << "the action came after the turn had ended: nothing was tried";
    }

    if (action.undoesTheTurn)
    {
        EXPECT_EQ (differences (before), 0) << "the undo clicked inside the turn did not take it back";
        return;
    }

    ASSERT_GT (differences (before, turned), 0) << "the action changed nothing";
    ASSERT_GT (differences (before), differences (before, turned)) << "the wheel turned nothing";

    click (header().undo.getCentre());
    ASSERT_TRUE (settled());
    EXPECT_EQ (differences (before, turned), 0) << "the first undo left some of the action";
    EXPECT_GT (differences (before), 0) << "the first undo took back the turn too";

    click (header().undo.getCentre());
    ASSERT_TRUE (settled());
    EXPECT_EQ (differences (before), 0) << "the second undo did not take back the turn";
}

INSTANTIATE_TEST_SUITE_P (
    Editor, WheelBurstThroughTheEditor,
    ::testing::Values (
        NextAction { "thenTheCompressorSwitch", "crush",
                     [] (WheelBurstThroughTheEditor& f) { ASSERT_TRUE (WheelBurstThroughTheEditor::sendClick (f.onScreen (2294.0f, 770.0f))); },
                     false, true },
        NextAction { "thenRandomiseOnTheSameKnob", "drive",
                     [] (WheelBurstThroughTheEditor& f) { ASSERT_TRUE (WheelBurstThroughTheEditor::sendClick (f.origin() + f.header().randomize.getCentre())); } },
        NextAction { "thenUndo", "drive",
                     [] (WheelBurstThroughTheEditor& f) { ASSERT_TRUE (WheelBurstThroughTheEditor::sendClick (f.origin() + f.header().undo.getCentre())); },
                     true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
