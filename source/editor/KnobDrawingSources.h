#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::Grelm2
{
/** What a knob that shows LFO modulation publishes for its drawing: the LFO outputs (0 to 1) shown now
    and one refresh earlier, and whether the motion between them may be drawn as a trail. */
struct ModulationDots
{
    float displayedLeft = 0.0f, displayedRight = 0.0f;
    float previousLeft = 0.0f, previousRight = 0.0f;
    bool hasPrevious = false;
    bool trailAllowed = false;
    int snapPending = 0;
    int lfoWaveform = 0; // 0 sine, 1 square, 2 triangle, 3 rising ramp, 4 falling ramp, 5 random
};

/** A component around a rotary slider that publishes LFO positions: the look-and-feel draws the dots
    of every slider inside one. */
class ModulationDotsSource
{
public:
    virtual ~ModulationDotsSource() = default;
    virtual ModulationDots getModulationDots() const = 0;
};

/** A note-value knob: a click on its value text opens its menu of note values instead of editing
    the text. */
class NoteValueMenuSource
{
public:
    virtual ~NoteValueMenuSource() = default;
    /** The knob's own slider, which takes the gestures made on its value text. */
    virtual juce::Slider& getNoteValueSlider() = 0;
    virtual juce::PopupMenu& getNoteValueMenu() = 0;
};
} // namespace zv::Grelm2
