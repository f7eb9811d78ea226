// A value typed into a knob's box in the built VST3's editor, in JUCE's VST3 host on a virtual display:
// a click on the value opens its box, and the keys typed then set the parameter, whatever the pointer
// did before (a drag of another knob, a fine drag with Ctrl, a click on a button, a value typed into
// another box). Each click in the host's window makes the host take the X input focus (the window
// manager asks it to) and the plug-in's window take it back; the value is read back from the host.

#include "host/ScreenCapture.h"
#include "support/HostedEditorFixture.h"
#include "support/PointerInput.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using zv::tools::EditorWindow;

enum class Before
{
    nothing,
    knobDragged,
    knobFineDragged,
    buttonClicked,
    valueTypedIntoAnotherKnob,
};

std::string nameOf (Before b)
{
    switch (b)
    {
        case Before::nothing: return "nothing";
        case Before::knobDragged: return "knobDragged";
        case Before::knobFineDragged: return "knobFineDragged";
        case Before::buttonClicked: return "buttonClicked";
        case Before::valueTypedIntoAnotherKnob: return "valueTypedIntoAnotherKnob";
    }
    return {};
}

void PrintTo (Before b, std::ostream* os) { *os << nameOf (b); }

/** Where the knobs and buttons used here are for an editor of this size (their design rectangles). */
struct KnobGeometry
{
    KnobGeometry (int w, int h) : sx (w / 3114.0f), sy (h / 1226.0f) {}

    juce::Point<int> at (float x, float y) const { return { juce::roundToInt (x * sx), juce::roundToInt (y * sy) }; }

    // A knob's value shows in the middle of its ring.
    juce::Point<int> resonanceValue() const { return at (1988.0f + 125.0f, 376.0f + 125.0f); }
    juce::Point<int> crushValue() const { return at (515.0f + 200.0f, 251.0f + 200.0f); }
    // On the drive knob's ring, above its value.
    juce::Point<int> driveRing() const { return at (85.0f + 200.0f, 251.0f + 80.0f); }
    juce::Point<int> bandPassButton() const { return at (1554.0f + 65.0f, 431.0f + 35.0f); }
    // The footer's oversampling choice ("drive os").
    juce::Point<int> oversamplingBox() const { return at (2915.0f, 1182.0f); }

    float sx, sy;
};

struct KnobTyping : public zv::test::HostedEditorFixture
{
    KnobGeometry knobs() const { return { window->getEditor().getWidth(), window->getEditor().getHeight() }; }

    bool valueIs (const char* id, float expected) const
    {
        return waitUntil ([&] { return std::abs (valueInSavedState (id) - expected) < 0.01f; }, 10000);
    }

    /** The pixels the screen shows around a point of the editor. */
    juce::Image screenAround (juce::Point<int> inEditor) const
    {
        juce::String error;
        const auto image = zv::tools::captureScreenArea (juce::Rectangle<int> (40, 12).withCentre (origin() + inEditor), error);
        EXPECT_TRUE (image.isValid()) << error;
        return image;
    }

    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    /** Whether an image is all one colour (the footer's tooltip strip without a tooltip). */
    static bool isPlain (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != image.getPixelAt (0, 0))
                    return false;
        return image.isValid();
    }

    /** The middle of the footer's tooltip strip (the left half of the editor's bottom 8 %). */
    juce::Image tooltipStrip() const
    {
        const auto& editor = window->getEditor();
        const auto w = editor.getWidth(), h = editor.getHeight();
        return capture().getClippedImage ({ 0, h - juce::roundToInt (0.07f * static_cast<float> (h)), w / 2,
                                            juce::roundToInt (0.06f * static_cast<float> (h)) });
    }

    /** Moves the pointer onto a control of the editor, as a hand does before a click, and waits until
        the editor has taken it in and the control has finished drawing itself under it; returns what
        then shows around the point. The pointer leaves the editor first, until the tooltip strip is
        empty: its filling again with the control's tooltip tells the editor has the pointer. */
    juce::Image restPointerOn (juce::Point<int> inEditor)
    {
        const auto away = origin() + juce::Point<int> (-15, 10);
        EXPECT_TRUE (zv::test::moveOnScreen (juce::jmax (0, away.x), away.y));
        EXPECT_TRUE (waitUntil ([this] { return isPlain (tooltipStrip()); }, 10000)) << "the editor kept the pointer";

        const auto at = origin() + inEditor;
        EXPECT_TRUE (zv::test::moveOnScreen (at.x, at.y));
        EXPECT_TRUE (waitUntil ([this] { return ! isPlain (tooltipStrip()); }, 10000)) << "the editor did not take the pointer in";

        auto still = screenAround (inEditor);
        EXPECT_TRUE (waitUntil ([&]
        {
            EditorWindow::runFor (100);
            const auto previous = std::exchange (still, screenAround (inEditor));
            return samePixels (previous, still);
        }, 10000)) << "the editor under the pointer kept changing";
        return still;
    }

    /** Clicks a knob's value and waits until its box shows open: what shows there changes from what it
        showed under the resting pointer. */
    void openValueBox (juce::Point<int> value)
    {
        const auto hovered = restPointerOn (value);
        // A quick click, as a hand makes it: the press and the release reach the X server together.
        ASSERT_TRUE (zv::test::pressButtonOnScreen (true));
        ASSERT_TRUE (zv::test::pressButtonOnScreen (false));
        ASSERT_TRUE (waitUntil ([&] { return ! samePixels (screenAround (value), hovered); }, 10000)) << "the value's box did not open";
    }

    void typeValue (juce::Point<int> value, const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE (openValueBox (value));
        ASSERT_TRUE (zv::test::typeLineOnKeyboard (text));
    }

    /** Drags the drive knob up (a step of its own; fine: with Ctrl held) and waits until the whole drag
        has been taken in (the knob turned, and still since), its release included. */
    void dragDrive (bool fine = false)
    {
        // A fine drag turns the knob by the pointer's speed: a step of a pixel would not turn it.
        const auto geometry = knobs();
        restPointerOn (geometry.driveRing());
        const auto ring = origin() + geometry.driveRing();
        ASSERT_TRUE (zv::test::dragOnScreen (ring.x, ring.y, ring.x, ring.y - 100, fine, fine ? 10 : 1));
        auto drive = valueInSavedState ("drive");
        ASSERT_TRUE (waitUntil ([&]
        {
            EditorWindow::runFor (300);
            const auto before = std::exchange (drive, valueInSavedState ("drive"));
            return drive > 0.5f && drive == before;
        }, 10000)) << "the drag did not turn the drive knob (" << drive << " %)";
    }
};

struct KnobValueTypingThroughTheEditor : public KnobTyping, public ::testing::WithParamInterface<Before>
{
};

TEST_P (KnobValueTypingThroughTheEditor, TheTypedValueReachesTheHost)
{
    clearPresetFolders();
    ASSERT_NO_FATAL_FAILURE (loadPlugin());
    ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
    ASSERT_TRUE (valueIs ("filterRes", 15.0f));

    const auto geometry = knobs();
    switch (GetParam())
    {
        case Before::nothing:
            break;

        case Before::knobDragged:
        case Before::knobFineDragged:
            ASSERT_NO_FATAL_FAILURE (dragDrive (GetParam() == Before::knobFineDragged));
            break;

        case Before::buttonClicked:
            restPointerOn (geometry.bandPassButton());
            click (geometry.bandPassButton(), 0);
            ASSERT_TRUE (waitUntil ([this] { return parameter ("filterType").getCurrentValueAsText() == "Bandpass"; }, 10000))
                << parameter ("filterType").getCurrentValueAsText();
            break;

        case Before::valueTypedIntoAnotherKnob:
            ASSERT_NO_FATAL_FAILURE (typeValue (geometry.crushValue(), "30"));
            ASSERT_TRUE (valueIs ("crush", 30.0f)) << valueInSavedState ("crush");
            break;
    }

    ASSERT_NO_FATAL_FAILURE (typeValue (geometry.resonanceValue(), "50"));
    EXPECT_TRUE (valueIs ("filterRes", 50.0f)) << "the host reads " << valueInSavedState ("filterRes") << " %";
}

INSTANTIATE_TEST_SUITE_P (WhatCameBefore, KnobValueTypingThroughTheEditor,
                          ::testing::Values (Before::nothing, Before::knobDragged, Before::knobFineDragged, Before::buttonClicked,
                                             Before::valueTypedIntoAnotherKnob),
                          [] (const auto& testCase) { return nameOf (testCase.param); });

// Undo pressed right after a value typed into a knob's box (the press reaches the X server straight
// after the Return key, well within 50 ms) takes back that value, not the step before it (a drag of
// the drive knob); redo brings it back. Each kind of knob the editor has.
struct TypedKnob
{
    const char* name;
    const char* id;
    juce::Point<float> value; // where its value shows, in the design's units
    const char* typed;
};

void PrintTo (const TypedKnob& k, std::ostream* os) { *os << k.name; }

struct UndoRightAfterATypedValue : public KnobTyping
{
    juce::Point<int> valueOf (const TypedKnob& knob) const { return knobs().at (knob.value.x, knob.value.y); }

    /** Clicks a header button with a quick click, as a hand makes it, where the pointer already rests. */
    static void quickClickHere()
    {
        ASSERT_TRUE (zv::test::pressButtonOnScreen (true));
        ASSERT_TRUE (zv::test::pressButtonOnScreen (false));
    }
};

struct UndoRightAfterATypedValueInEachKnob : public UndoRightAfterATypedValue, public ::testing::WithParamInterface<TypedKnob>
{
};

TEST_P (UndoRightAfterATypedValueInEachKnob, TakesBackThatValue)
{
    const auto& knob = GetParam();
    clearPresetFolders();
    ASSERT_NO_FATAL_FAILURE (loadPlugin());
    ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
    setFromHost ("compEnabled", "On"); // its amount takes values only while it is on

    ASSERT_NO_FATAL_FAILURE (dragDrive());
    const auto drive = valueInSavedState ("drive");
    const auto before = valueInSavedState (knob.id);

    ASSERT_NO_FATAL_FAILURE (openValueBox (valueOf (knob)));
    const auto undo = origin() + header().undo.getCentre();
    ASSERT_TRUE (zv::test::moveOnScreen (undo.x, undo.y));
    ASSERT_TRUE (zv::test::typeLineOnKeyboard (knob.typed));
    ASSERT_NO_FATAL_FAILURE (quickClickHere());

    // The typed value came and went: the drive knob's step stays.
    EXPECT_TRUE (waitUntil ([&] { return valueInSavedState (knob.id) == before && valueInSavedState ("drive") == drive; }, 10000))
        << knob.id << " " << valueInSavedState (knob.id) << " (was " << before << "), drive " << valueInSavedState ("drive")
        << " (was " << drive << ")";
    EditorWindow::runFor (600); // anything done late would be done by now
    EXPECT_EQ (valueInSavedState (knob.id), before);
    EXPECT_EQ (valueInSavedState ("drive"), drive);

    click (header().redo.getCentre());
    EXPECT_TRUE (waitUntil ([&] { return std::abs (valueInSavedState (knob.id) - juce::String (knob.typed).getFloatValue()) < 0.01f; }, 10000))
        << "redo gave " << valueInSavedState (knob.id);
    EXPECT_EQ (valueInSavedState ("drive"), drive);
}

INSTANTIATE_TEST_SUITE_P (
    Knobs, UndoRightAfterATypedValueInEachKnob,
    ::testing::Values (TypedKnob { "big", "crush", { 715.0f, 451.0f }, "42" },
                       TypedKnob { "filter", "filterRes", { 2113.0f, 501.0f }, "50" },
                       TypedKnob { "lfo", "lfo0PhaseDiff", { 528.0f, 941.0f }, "25" },
                       TypedKnob { "modulationDepth", "crushModDepth", { 1239.0f, 941.0f }, "40" },
                       TypedKnob { "compressor", "compAmount", { 2299.0f, 941.0f }, "30" },
                       TypedKnob { "level", "dry", { 2614.0f, 1045.0f }, "-12" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Drag the drive knob, choose x4 in the footer's oversampling box, undo: the drag is undone, and the
// choice (no undo step of its own) stays; nothing more is left to undo.
TEST_F (UndoRightAfterATypedValue, TheOversamplingChoiceStaysWhenTheStepBeforeIsUndone)
{
    clearPresetFolders();
    ASSERT_NO_FATAL_FAILURE (loadPlugin());
    ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
    ASSERT_NO_FATAL_FAILURE (dragDrive());
    EditorWindow::runFor (600); // a user's pause: anything done late would be done by now

    // The box's list opens with a click; the keys choose from it, as a user may.
    const auto box = knobs().oversamplingBox();
    restPointerOn (box);
    const auto closed = capture();
    click (box, 0);
    // The list opens above the box, at the editor's bottom edge.
    const juce::Rectangle<int> above (box.x - 60, box.y - 120, 120, 100);
    ASSERT_TRUE (waitUntil ([&]
    {
        const auto now = capture();
        int changed = 0;
        for (int y = above.getY(); y < above.getBottom(); ++y)
            for (int x = above.getX(); x < above.getRight(); ++x)
                changed += now.getPixelAt (x, y) != closed.getPixelAt (x, y) ? 1 : 0;
        return changed > 500;
    }, 10000)) << "the list did not open";
    juce::Image withList;
    ASSERT_TRUE (waitUntilTheScreenStays (withList));
    zv::test::writeEditorPicture (withList, "hosted_oversampling_list_open");
    // The list opens on the choice in force ("off"): two steps down is x4.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (zv::test::pressKeyOnKeyboard (zv::test::Key::down));
    ASSERT_TRUE (zv::test::pressKeyOnKeyboard (zv::test::Key::enter));
    ASSERT_TRUE (waitUntil ([this] { return parameter ("oversampling").getCurrentValueAsText() == "x4"; }, 10000))
        << "chose " << parameter ("oversampling").getCurrentValueAsText();
    EditorWindow::runFor (600);

    const auto undoOffered = calmBrightness (header().undo, box);
    click (header().undo.getCentre());
    EXPECT_TRUE (waitUntil ([this] { return valueInSavedState ("drive") == 0.0f; }, 10000)) << valueInSavedState ("drive");
    EditorWindow::runFor (600);
    EXPECT_EQ (parameter ("oversampling").getCurrentValueAsText(), "x4");
    EXPECT_EQ (valueInSavedState ("drive"), 0.0f);
    float undoAfter = 0.0f;
    EXPECT_TRUE (waitUntil ([&] { return (undoAfter = calmBrightness (header().undo, box)) < 0.8f * undoOffered; }))
        << "undo is still offered: " << undoAfter << " against " << undoOffered;
}
} // namespace
