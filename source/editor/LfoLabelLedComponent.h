#pragma once

#include "editor/Led.h"
#include "editor_framework/PluginSliderControl.h"
#include "product/Grelm2Params.h"

#include <array>
#include <functional>
#include <memory>

namespace zv::Grelm2
{
class StereoComplexLFO;

/** One LFO tab: the letter button, the LFO's global depth knob and a two-half LED showing its current
    output per channel. A press anywhere in the strip, the knob included, selects the tab. */
class LfoLabelLedComponent : public juce::Component
{
public:
    LfoLabelLedComponent (pluginCore::PluginProcessor& processor, const juce::String& letter,
                          const Grelm2Params::LfoParams& ids, juce::Colour lfoColour);
    ~LfoLabelLedComponent() override;

    std::function<void()> onClick;

    using juce::Component::setColour;
    /** The LFO's colour for the tab, the knob and the LED. */
    void setColour (juce::Colour c);
    /** Takes the LFO's latest outputs into the LED. */
    void updateLed (const StereoComplexLFO& lfo);

    /** The brightness (0 to 1) the LED shows for an output, at a rate, with a depth factor (0 to 1). */
    static float getLedLevel (float output, float rateHz, float depthFactor) noexcept;

    juce::TextButton& getButton() noexcept { return button; }
    Led& getLed() noexcept { return led; }
    pluginCore::PluginSliderControl& getDepthKnob() noexcept { return depthKnob; }
    float getLedLevel (int channel) const noexcept { return ledLevels[static_cast<size_t> (channel)]; }

    void mouseDown (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void applyLedColour (int channel);

    std::array<float, 2> ledLevels {};
    Led led;
    juce::TextButton button;
    float depthFactor = 1.0f;
    std::unique_ptr<juce::ParameterAttachment> depthAttachment;
    pluginCore::PluginSliderControl depthKnob;
    juce::Colour lfoColour;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoLabelLedComponent)
};
} // namespace zv::Grelm2
