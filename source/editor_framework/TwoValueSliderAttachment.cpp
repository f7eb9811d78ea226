/*
 * Links one two-value slider to two parameters through the tree and the slider's listener. The
 * constructor copies the first parameter's range and text conversions into the slider. It then
 * pushes both current values in, and only after that starts listening to the slider. Parameter
 * changes move a thumb; slider changes write both parameters, minimum first. Drags open and close
 * one gesture over both parameters through setGestureOpen, which acts only when the state changes.
 */
#include "editor_framework/TwoValueSliderAttachment.h"

#include <utility>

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
    // A missing first parameter leaves the slider on 0 to 1.
    const auto range = first != nullptr ? first->getNormalisableRange() : juce::NormalisableRange<float> (0.0f, 1.0f);

    // The float range is copied field by field into a double range, including the skew settings.
    juce::NormalisableRange<double> sliderRange (range.start, range.end, range.interval);
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    // The lambdas capture the tree and a copy of the identifier, not this, and look the parameter
    // up on each call.
    auto& treeRef = tree;
    const auto firstID = minParamID;

    slider.valueFromTextFunction = [&treeRef, firstID] (const juce::String& text)
    {
        auto* parameter = treeRef.getParameter (firstID);
        if (parameter == nullptr)
            return 0.0;

        const auto parameterRange = parameter->getNormalisableRange();
        // The text is parsed to a normalised value, clamped, mapped into the range and snapped.
        // Example: range 0 to 100 with interval 1, and text that parses to 0.255, gives 25.5,
        // which snaps to 26.
        const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getValueForText (text));
        return static_cast<double> (parameterRange.snapToLegalValue (parameterRange.convertFrom0to1 (normalised)));
    };

    slider.textFromValueFunction = [&treeRef, firstID] (double value)
    {
        auto* parameter = treeRef.getParameter (firstID);
        if (parameter == nullptr)
            return juce::String (value);

        const auto parameterRange = parameter->getNormalisableRange();
        // Snapped first, so the label shows the value that would be stored.
        const auto snapped = parameterRange.snapToLegalValue (static_cast<float> (value));
        return parameter->getText (parameterRange.convertTo0to1 (snapped), 0);
    };

    // Pushed before addListener: the synchronous slider notifications cannot yet write these
    // values back to the parameters.
    for (const auto& id : paramIDs)
        if (auto* parameter = tree.getParameter (id))
            parameterChanged (id, parameter->convertFrom0to1 (parameter->getValue()));

    slider.addListener (this);
}

TwoValueSliderAttachment::Pimpl::~Pimpl()
{
    // Removed first, so that the gesture ending below triggers no slider callback.
    slider.removeListener (this);

    // The host heard a gesture begin; it hears it end, though the drag never will.
    setGestureOpen (false);
}

void TwoValueSliderAttachment::Pimpl::parameterValueChanged (const juce::String& parameterID, float newValue)
{
    // The synchronous notification calls sliderValueChanged at once, which writes both values
    // back. The last argument lets a thumb push the other one.
    if (parameterID == minParamID)
        slider.setMinValue (newValue, juce::sendNotificationSync, true);
    else if (parameterID == maxParamID)
        slider.setMaxValue (newValue, juce::sendNotificationSync, true);
}

void TwoValueSliderAttachment::Pimpl::sliderValueChanged (juce::Slider*)
{
    // While the right mouse button is down, slider changes write nothing to the parameters.
    if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;

    setParameterValue (minParamID, static_cast<float> (slider.getMinValue()));
    setParameterValue (maxParamID, static_cast<float> (slider.getMaxValue()));
}

void TwoValueSliderAttachment::Pimpl::setGestureOpen (bool open)
{
    // exchange stores the new state and returns the old one. An equal old state means no change,
    // so a second close, as in the destructor after a finished drag, sends no second
    // endChangeGesture.
    if (std::exchange (gestureOpen, open) == open)
        return;

    // Missing parameters are skipped; the ones present get begin or end together.
    for (const auto& id : { minParamID, maxParamID })
        if (auto* parameter = tree.getParameter (id))
            open ? parameter->beginChangeGesture() : parameter->endChangeGesture();
}

void TwoValueSliderAttachment::Pimpl::sliderDragStarted (juce::Slider*)
{
    setGestureOpen (true);
}

void TwoValueSliderAttachment::Pimpl::sliderDragEnded (juce::Slider*)
{
    // JUCE reports a range slider's drag values asynchronously: the last one would reach the parameter
    // after the gesture has ended. Write it now, inside the gesture.
    sliderValueChanged (&slider);
    // Closed only after the final write, which the comment above explains.
    setGestureOpen (false);
}
} // namespace zv::pluginCore
