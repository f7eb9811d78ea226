#pragma once

#include "editor_framework/AttachedParamsControlBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zv::pluginCore
{
/** Binds a two-value slider to two parameters: its minimum to the first identifier, its maximum to the
    second. The range, skew and texts come from the first parameter. A thumb drag, and a value typed
    into a label, is one gesture on both parameters (a thumb may push the other), and so one undo step;
    a gesture cut off by the slider going away ends with it. */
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
    void setGestureOpen (bool open);

    juce::Slider& slider;
    bool gestureOpen = false;
    juce::String minParamID, maxParamID;
};
} // namespace zv::pluginCore
