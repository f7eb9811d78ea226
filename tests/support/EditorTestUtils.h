#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/CaseNames.h"
#include "support/MessageLoop.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zv::test
{
/** A mouse event on a component, as JUCE would deliver it, at a point in its own coordinates. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false,
                                    juce::Point<float> downPosition = {}, juce::Time time = juce::Time::getCurrentTime())
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, time, downPosition, time,
                             clicks, dragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys ctrlAltLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier
                                              | juce::ModifierKeys::altModifier };

/** Press, drag by (dx, dy) in a few steps, release: one mouse gesture on a component. */
inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> by,
                  juce::ModifierKeys mods = leftButton)
{
    component.mouseDown (mouseEvent (component, from, mods, 1, false, from));
    for (int step = 1; step <= 4; ++step)
        component.mouseDrag (mouseEvent (component, from + by * (static_cast<float> (step) / 4.0f), mods, 1, true, from));
    component.mouseUp (mouseEvent (component, from + by, mods, 1, true, from));
}

/** Number of undo transactions the manager holds. */
inline int countUndoTransactions (juce::UndoManager& undoManager)
{
    return undoManager.getUndoDescriptions().size();
}

/** The steps a plug-in's undo history holds, once it holds every edit made so far (the edits are
    noted as they are made and recorded soon after). */
template <typename Processor>
int countUndoSteps (Processor& processor)
{
    processor.updateUndoHistory();
    return countUndoTransactions (processor.getUndoManager());
}

/** JUCE copies parameter values into the parameter tree (and so into the undo manager) on a timer
    that slows down to this while nothing changes. */
constexpr int treeCopyMaxIntervalMs = 500;

/** Waits until the parameter tree has taken the parameter's current value into its state (JUCE
    copies values into the tree, and so into the undo manager, on a timer). */
inline bool waitForTreeToCatchUp (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    auto* parameter = tree.getParameter (parameterID);
    if (parameter == nullptr)
        return false;

    return runMessageLoopUntil ([&]
    {
        const auto state = tree.state.getChildWithProperty ("id", parameterID);
        const auto stored = static_cast<float> (state.getProperty ("value"));
        return juce::approximatelyEqual (stored, parameter->convertFrom0to1 (parameter->getValue()));
    });
}

/** Draws a component (and its children) into an image, as JUCE's software renderer does. */
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

/** Writes a PNG under the pictures folder; returns the file. */
inline juce::File writePicture (const juce::Image& image, const juce::String& folder, const juce::String& name)
{
    const auto file = juce::File (folder).getChildFile (name + ".png");
    EXPECT_TRUE (writePng (image, file)) << file.getFullPathName();
    return file;
}

/** Pixels of an image whose colour differs from the given one by more than a tolerance per channel. */
inline int countPixelsUnlike (const juce::Image& image, juce::Colour colour, int tolerance = 8,
                              juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();

    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) > tolerance || std::abs (c.getGreen() - colour.getGreen()) > tolerance
                || std::abs (c.getBlue() - colour.getBlue()) > tolerance)
                ++count;
        }
    return count;
}
} // namespace zv::test
