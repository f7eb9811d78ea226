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

    float sx, sy;
};

struct KnobValueTypingThroughTheEditor : public zv::test::HostedEditorFixture, public ::testing::WithParamInterface<Before>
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
        {
            // A fine drag turns the knob by the pointer's speed: a step of a pixel would not turn it.
            const bool fine = GetParam() == Before::knobFineDragged;
            restPointerOn (geometry.driveRing());
            const auto ring = origin() + geometry.driveRing();
            ASSERT_TRUE (zv::test::dragOnScreen (ring.x, ring.y, ring.x, ring.y - 100, fine, fine ? 10 : 1));
            // The whole drag taken in (the knob turned, and still since), its release included.
            auto drive = valueInSavedState ("drive");
            ASSERT_TRUE (waitUntil ([&]
            {
                EditorWindow::runFor (300);
                const auto before = std::exchange (drive, valueInSavedState ("drive"));
                return drive > 0.5f && drive == before;
            }, 10000)) << "the drag did not turn the drive knob (" << drive << " %)";
            break;
        }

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
} // namespace
