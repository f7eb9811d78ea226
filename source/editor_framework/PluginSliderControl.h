#pragma once

#include "editor_framework/ParameterSlider.h"
#include "editor_framework/TwoValueSliderAttachment.h"
#include "framework/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace zv::pluginCore
{
/** A knob or fader with a caption, bound to one parameter by identifier; or, for the two-value styles,
    a range slider bound to a minimum and a maximum parameter with two editable value labels. Each drag,
    click or wheel burst is one gesture and one undo step; parameter changes from other threads reach
    the slider on the message thread.

    Every identifier must name a parameter of the processor's tree. A control given one that does not
    is refused, as is a range slider without exactly two identifiers or another slider with more than one:
    it binds nothing, listens to nothing and its slider stays disabled (isBound() is false). */
class PluginSliderControl : public juce::Component,
                            public juce::ChangeBroadcaster,
                            public juce::AudioProcessorValueTreeState::Listener,
                            public juce::Label::Listener
{
public:
    PluginSliderControl (PluginProcessor& processor, const juce::StringArray& parameterIDs,
                         juce::Slider::SliderStyle style, const juce::String& caption);
    PluginSliderControl (PluginProcessor& processor, const juce::String& parameterID,
                         juce::Slider::SliderStyle style, const juce::String& caption);
    ~PluginSliderControl() override;

    ParameterSlider& getSlider() noexcept { return *slider; }
    juce::Label& getCaption() noexcept { return label; }
    /** The minimum (0) and maximum (1) value labels of a range slider; null otherwise. */
    juce::Label* getValueLabel (int index) const noexcept;

    const juce::StringArray& getParameterIDs() const noexcept { return paramIDs; }
    bool isBound() const noexcept { return bound; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void labelTextChanged (juce::Label* labelThatHasChanged) override;

private:
    bool hasValueLabels() const noexcept;
    void updateValueLabels();

    struct ValueLabelUpdate : public juce::AsyncUpdater
    {
        explicit ValueLabelUpdate (PluginSliderControl& c) : control (c) {}
        void handleAsyncUpdate() override { control.updateValueLabels(); }
        PluginSliderControl& control;
    };

    /** Whether the slider holds a drag, which its attachment made a gesture of. */
    struct DragWatch : public juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { dragging = true; }
        void sliderDragEnded (juce::Slider*) override { dragging = false; }
        bool dragging = false;
    };

    PluginProcessor& processor;
    const juce::StringArray paramIDs;
    const bool twoValue;
    bool bound = false;
    std::unique_ptr<ParameterSlider> slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    std::unique_ptr<TwoValueSliderAttachment> twoValueAttachment;
    juce::Label label;
    std::array<std::unique_ptr<juce::Label>, 2> valueLabels;
    juce::Array<juce::RangedAudioParameter*> parameters;
    std::array<std::atomic<float>, 2> latestValues {};
    ValueLabelUpdate valueLabelUpdate { *this };
    DragWatch dragWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSliderControl)
};
} // namespace zv::pluginCore
