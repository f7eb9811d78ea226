/*
 * Implements one LFO tab strip: a letter button, a global-depth knob and a two-half LED. A
 * parameter attachment keeps depthFactor in step with the depth parameter. updateLed, driven by
 * the owning panel's timer, turns each channel's last LFO output into a brightness, stores it, and
 * recolours that LED half by blending the background towards the LFO colour. Mouse presses on any
 * child reach mouseDown through a deep mouse listener and are forwarded to onClick.
 */
#include "editor/LfoLabelLedComponent.h"

#include "editor/ThemeColours.h"
#include "editor_framework/GuiUtils.h"
#include "engine/StereoComplexLFO.h"

namespace zv::Grelm2
{
namespace
{
    // At and above this rate the LED cannot follow the LFO: it shows full brightness.
    constexpr float fastRateHz = 20.0f;
    // Smaller changes of brightness are not worth a repaint.
    constexpr float ledRepaintStep = 0.01f;
} // namespace

LfoLabelLedComponent::LfoLabelLedComponent (pluginCore::PluginProcessor& processor, const juce::String& letter,
                                            const Grelm2Params::LfoParams& ids, juce::Colour colour)
    : button (letter),
      depthKnob (processor, ids.depth.getParamID(), juce::Slider::RotaryVerticalDrag, {}),
      lfoColour (colour),
      backgroundColour (sectionBackground)
{
    setOpaque (true);
    // The strip itself ignores clicks while its children still receive them. The recursive
    // listener added next reports each child press to mouseDown here.
    setInterceptsMouseClicks (false, true);
    addMouseListener (this, true);

    depthAttachment = pluginCore::GuiUtils::createParameterAttachment (
        processor, ids.depth.getParamID(), [this] (float value) { depthFactor = value * 0.01f; });

    // Nothing here sets the button's own onClick; tab selection comes through this strip's
    // mouseDown.
    button.setTriggeredOnMouseDown (true);
    button.setColour (juce::TextButton::buttonColourId, sectionBackground);
    button.setColour (juce::TextButton::buttonOnColourId, lfoColour);
    button.setColour (juce::TextButton::textColourOnId, sectionBackground);
    button.setColour (juce::TextButton::textColourOffId, lfoColour);

    auto& slider = depthKnob.getSlider();
    // The bubble's outline reads lfoColour each time it is shown, so it follows later setColour
    // calls.
    slider.onPopupDisplay = [this] (juce::BubbleComponent& bubble) { bubble.setColour (juce::BubbleComponent::outlineColourId, lfoColour); };

    addAndMakeVisible (depthKnob);
    addAndMakeVisible (button);
    addAndMakeVisible (led);

    depthKnob.setColour (juce::Slider::thumbColourId, lfoColour);
    slider.setTooltip (juce::translate ("LFO " + letter + " Global Depth"));
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.getProperties().set ("filled", true);
    slider.setTextBoxIsEditable (false);

    led.setBackgroundColour (sectionBackground);
    led.setTooltip (juce::translate ("LED indicating the LFO output state"));
}

LfoLabelLedComponent::~LfoLabelLedComponent()
{
    // The self-registered listener and the attachment are dropped first, so no mouse event or
    // parameter callback arrives while members are being destroyed.
    removeMouseListener (this);
    depthAttachment.reset();
}

void LfoLabelLedComponent::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}

void LfoLabelLedComponent::parentHierarchyChanged()
{
    // The popup needs the current top-level component, which can change whenever the strip's
    // hierarchy changes.
    depthKnob.getSlider().setPopupDisplayEnabled (true, true, getTopLevelComponent(), 2000);
}

void LfoLabelLedComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void LfoLabelLedComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // With a 200 x 40 strip: button width 90, knob column 77 and LED column 33. The knob then sits
    // at (94, 4) with size 69 x 32, and the 33-pixel LED sits at (167, 3).
    const auto bw = juce::jmin (w, static_cast<int> (static_cast<float> (w) * 0.45f));
    button.setBounds (0, 0, bw, h);

    const auto kw = juce::jmin (w - bw, static_cast<int> (static_cast<float> (w - bw) * 0.7f));
    const auto lw = w - bw - kw;
    const auto ix = static_cast<int> (static_cast<float> (lw) * 0.15f);
    const auto iy = static_cast<int> (static_cast<float> (h) * 0.1f);
    depthKnob.setBounds (bw + ix, iy, juce::jmax (kw - 2 * ix, 0), juce::jmax (h - 2 * iy, 0));

    const auto s = juce::jmin (h, lw);
    led.setBounds (bw + kw + (lw - s) / 2, (h - s) / 2, s, s);
}

void LfoLabelLedComponent::setColour (juce::Colour c)
{
    lfoColour = c;
    button.setColour (juce::TextButton::buttonOnColourId, c);
    button.setColour (juce::TextButton::textColourOffId, c);
    depthKnob.setColour (juce::Slider::thumbColourId, c);
    // Both halves are recoloured at their stored levels, so the new colour shows without waiting
    // for a level change.
    applyLedColour (0);
    applyLedColour (1);
    repaint();
}

float LfoLabelLedComponent::getLedLevel (float output, float rateHz, float factor) noexcept
{
    // Brightest where the LFO leaves the signal least reduced (its output at 0).
    const auto level = rateHz >= fastRateHz ? 1.0f : 1.0f - juce::jmax (output, 0.001f);
    return level * factor;
}

void LfoLabelLedComponent::updateLed (const StereoComplexLFO& lfo)
{
    const auto rate = lfo.getRate();
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto level = getLedLevel (lfo.getLastOutput (channel), rate, depthFactor);
        auto& shown = ledLevels[static_cast<size_t> (channel)];
        // Changes within 0.01 keep the stored level, so slow drift shows only once it builds past
        // the step. Both levels start at 0.
        if (std::abs (level - shown) > ledRepaintStep)
        {
            shown = level;
            applyLedColour (channel);
        }
    }
}

void LfoLabelLedComponent::applyLedColour (int channel)
{
    // Level 0 shows the plain background and level 1 the full LFO colour; setSegmentColour
    // repaints only when the blend differs.
    led.setSegmentColour (channel, backgroundColour.interpolatedWith (lfoColour, ledLevels[static_cast<size_t> (channel)]));
}
} // namespace zv::Grelm2
