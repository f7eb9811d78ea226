#pragma once

#include "editor_framework/AttachedParamsControlBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zv::pluginCore
{
/** Binds a two-value slider to two parameters: its minimum to the first identifier, its maximum to the
    second. The range, skew and texts come from the first parameter. Each thumb drag is one gesture on
    the dragged thumb's parameter and one undo transaction; so is a value typed into a label (a
    gesture on both). */
class TwoValueSliderAttachment
{
public:
    TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& parameterIDs,
                              juce::Slider& slider);
    ~TwoValueSliderAttachment();

    class Pimpl;

private:
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (TwoValueSliderAttachment)
};

class TwoValueSliderAttachment::Pimpl : public AttachedParamsControlBase,
                                        public juce::Slider::Listener
{
public:
    Pimpl (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& parameterIDs, juce::Slider& slider);
    ~Pimpl() override;

    void parameterValueChanged (const juce::String& parameterID, float newValue) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

private:
    /** The parameters a gesture of the thumb being dragged is on. */
    juce::Array<juce::RangedAudioParameter*> gestureParameters() const;

    juce::Slider& slider;
    int thumbBeingDragged = 0;
    juce::String minParamID, maxParamID;
};
} // namespace zv::pluginCore
