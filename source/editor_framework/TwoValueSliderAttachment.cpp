#include "editor_framework/TwoValueSliderAttachment.h"

#include "framework/PluginProcessor.h"

namespace zv::pluginCore
{
TwoValueSliderAttachment::TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& tree,
                                                    const juce::StringArray& parameterIDs, juce::Slider& slider)
    : pimpl (std::make_unique<Pimpl> (tree, parameterIDs, slider))
{
}

TwoValueSliderAttachment::~TwoValueSliderAttachment() = default;

//==============================================================================
TwoValueSliderAttachment::Pimpl::Pimpl (juce::AudioProcessorValueTreeState& treeToUse,
                                        const juce::StringArray& parameterIDs, juce::Slider& sliderToUse)
    : AttachedParamsControlBase (treeToUse, parameterIDs),
      slider (sliderToUse),
      minParamID (parameterIDs[0]),
      maxParamID (parameterIDs[1])
{
    for (const auto& id : paramIDs)
        tree.addParameterListener (id, this);

    auto* first = tree.getParameter (minParamID);
    const auto range = first != nullptr ? first->getNormalisableRange() : juce::NormalisableRange<float> (0.0f, 1.0f);

    juce::NormalisableRange<double> sliderRange (range.start, range.end, range.interval);
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    auto& treeRef = tree;
    const auto firstID = minParamID;

    slider.valueFromTextFunction = [&treeRef, firstID] (const juce::String& text)
    {
        auto* parameter = treeRef.getParameter (firstID);
        if (parameter == nullptr)
            return 0.0;

        const auto parameterRange = parameter->getNormalisableRange();
        const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getValueForText (text));
        return static_cast<double> (parameterRange.snapToLegalValue (parameterRange.convertFrom0to1 (normalised)));
    };

    slider.textFromValueFunction = [&treeRef, firstID] (double value)
    {
        auto* parameter = treeRef.getParameter (firstID);
        if (parameter == nullptr)
            return juce::String (value);

        const auto parameterRange = parameter->getNormalisableRange();
        const auto snapped = parameterRange.snapToLegalValue (static_cast<float> (value));
        return parameter->getText (parameterRange.convertTo0to1 (snapped), 0);
    };

    for (const auto& id : paramIDs)
        if (auto* parameter = tree.getParameter (id))
            parameterChanged (id, parameter->convertFrom0to1 (parameter->getValue()));

    slider.addListener (this);
}

TwoValueSliderAttachment::Pimpl::~Pimpl()
{
    slider.removeListener (this);
}

void TwoValueSliderAttachment::Pimpl::parameterValueChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == minParamID)
        slider.setMinValue (newValue, juce::sendNotificationSync, true);
    else if (parameterID == maxParamID)
        slider.setMaxValue (newValue, juce::sendNotificationSync, true);
}

void TwoValueSliderAttachment::Pimpl::sliderValueChanged (juce::Slider*)
{
    if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;

    setParameterValue (minParamID, static_cast<float> (slider.getMinValue()));
    setParameterValue (maxParamID, static_cast<float> (slider.getMaxValue()));
}

juce::Array<juce::RangedAudioParameter*> TwoValueSliderAttachment::Pimpl::gestureParameters() const
{
    // A thumb held by the mouse moves its own parameter; a value typed into a label moves no thumb
    // by hand, and either may follow it.
    juce::Array<juce::RangedAudioParameter*> result;
    for (const auto& id : { minParamID, maxParamID })
        if (thumbBeingDragged < 1 || id == (thumbBeingDragged == 1 ? minParamID : maxParamID))
            if (auto* parameter = tree.getParameter (id))
                result.add (parameter);
    return result;
}

void TwoValueSliderAttachment::Pimpl::sliderDragStarted (juce::Slider*)
{
    if (auto* owner = dynamic_cast<PluginProcessor*> (&tree.processor))
        owner->getUndoManager().beginNewTransaction();

    thumbBeingDragged = slider.getThumbBeingDragged();

    for (auto* parameter : gestureParameters())
        parameter->beginChangeGesture();
}

void TwoValueSliderAttachment::Pimpl::sliderDragEnded (juce::Slider*)
{
    // JUCE reports a range slider's drag values asynchronously: the last one would reach the parameter
    // after the gesture has ended. Write it now, inside the gesture.
    sliderValueChanged (&slider);

    for (auto* parameter : gestureParameters())
        parameter->endChangeGesture();
}
} // namespace zv::pluginCore
