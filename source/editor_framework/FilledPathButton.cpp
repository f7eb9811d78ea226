/*
 * Keeps a button's three state paths and its insets, and hands all painting to the framework
 * look-and-feel. paintButton picks the background colour for the state, then asks the
 * look-and-feel to draw the background and then the path. Each setter repaints, so a change shows
 * on the next paint.
 */
#include "editor_framework/FilledPathButton.h"

#include "editor_framework/LookAndFeel.h"

namespace zv::pluginCore
{
FilledPathButton::FilledPathButton (const juce::String& name, const juce::Path& path)
    : juce::Button (name), normalPath (path), overPath (path), downPath (path)
{
}

void FilledPathButton::setPaths (const juce::Path& normal, const juce::Path& over, const juce::Path& down)
{
    normalPath = normal;
    overPath = over;
    downPath = down;
    repaint();
}

void FilledPathButton::setPathInsets (const juce::BorderSize<int>& insets)
{
    pathInsets = insets;
    repaint();
}

void FilledPathButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto* framework = dynamic_cast<LookAndFeel*> (&getLookAndFeel());
    if (framework == nullptr)
        return;

    // Pressed wins over hovered.
    const auto colourId = down ? backgroundDownColourId : (highlighted ? backgroundOverColourId : backgroundColourId);
    framework->drawButtonBackground (g, *this, findColour (colourId), highlighted, down);
    framework->drawFilledPathButton (g, *this, highlighted, down, pathInsets);
}
} // namespace zv::pluginCore
