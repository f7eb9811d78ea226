#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::Grelm2
{
/** The editor is drawn for a design space of 3114 x 1226 units; these place and size components in
    it at whatever size the editor has. "The editor" is the nearest juce::AudioProcessorEditor above
    the component (starting at its parent). */
inline constexpr float designWidth = 3114.0f;
inline constexpr float designHeight = 1226.0f;

/** value / 3114 x editor width (horizontal) or value / 1226 x editor height; the value unchanged
    when the component has no editor above it. */
float scaleFromDesign (const juce::Component& component, float value, bool horizontal);
float scaleFromDesignWidth (const juce::Component& component, float value);

/** The design rectangle (editor-relative) in the component's parent's coordinates: x and y rounded
    down, width and height rounded to the nearest integer. Empty without an editor or a parent. */
juce::Rectangle<int> getBoundsFromDesign (const juce::Component& component, float x, float y, float w, float h);
void setBoundsFromDesign (juce::Component& component, float x, float y, float w, float h);
} // namespace zv::Grelm2
