#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::Grelm2
{
/** The product's knob behaviour: two decimals, a 268 degree arc from 226 to 494 degrees that stops
    at its ends, 125 pixels of drag for the full range, a repaint on mouse activity, and a hover
    animation of 160 ms on the slider itself that starts complete. */
void configureRotaryKnob (juce::Slider& slider);

inline constexpr float knobStartAngle = 3.944444f;
inline constexpr float knobEndAngle = 8.621926f;
} // namespace zv::Grelm2
