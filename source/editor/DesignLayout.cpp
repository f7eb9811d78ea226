/*
 * Maps design-space coordinates to pixels in the enclosing editor, and from there into a
 * component's parent. Each scale comes from the editor's current size divided by the design size,
 * so each call reflects the editor's size at that moment.
 */
#include "editor/DesignLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace zv::Grelm2
{
namespace
{
    const juce::AudioProcessorEditor* findEditor (const juce::Component& component)
    {
        return component.findParentComponentOfClass<juce::AudioProcessorEditor>();
    }
} // namespace

float scaleFromDesign (const juce::Component& component, float value, bool horizontal)
{
    // For example, with an editor 1557 pixels wide, a horizontal value of 300 becomes 300 / 3114 x
    // 1557 = 150.
    if (const auto* editor = findEditor (component))
        return horizontal ? value / designWidth * (float) editor->getWidth()
                          : value / designHeight * (float) editor->getHeight();
    return value;
}

float scaleFromDesignWidth (const juce::Component& component, float value)
{
    return scaleFromDesign (component, value, true);
}

juce::Rectangle<int> getBoundsFromDesign (const juce::Component& component, float x, float y, float w, float h)
{
    const auto* editor = findEditor (component);
    const auto* parent = component.getParentComponent();

    if (editor == nullptr || parent == nullptr)
        return {};

    // The two axes scale independently, so proportions stretch when the editor's aspect ratio
    // differs from 3114 : 1226.
    const auto sx = (float) editor->getWidth() / designWidth;
    const auto sy = (float) editor->getHeight() / designHeight;
    // With the editor at half the design size (sx = sy = 0.5), the design rect (2174, 1066, 250,
    // 40) becomes (1087, 533, 125, 20) in editor pixels.
    const auto inEditor = juce::Rectangle<float> (x * sx, y * sy, w * sx, h * sy);
    // Moves the rectangle from editor space into the parent's space, taking account of where the
    // parent sits inside the editor.
    const auto inParent = parent->getLocalArea (editor, inEditor);

    return { (int) std::floor (inParent.getX()), (int) std::floor (inParent.getY()),
             juce::roundToInt (inParent.getWidth()), juce::roundToInt (inParent.getHeight()) };
}

void setBoundsFromDesign (juce::Component& component, float x, float y, float w, float h)
{
    // Without an editor or a parent this sets empty bounds, and the component stays zero-sized
    // until it is laid out again.
    component.setBounds (getBoundsFromDesign (component, x, y, w, h));
}
} // namespace zv::Grelm2
