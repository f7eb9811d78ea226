/*
 * Builds a captioned slider from parameter identifiers and binds it. A single parameter uses
 * JUCE's attachment with the processor's undo manager. A pair uses the two-value attachment, and
 * the processor's tree listener drives the two editable value labels. Parameter callbacks only
 * store the value and schedule an update; the message thread then writes the label text. Labels
 * typed into are turned back into slider changes, one gesture per change. The look-and-feel
 * recreates the value labels whenever it changes, keeping their text, tooltip and visibility.
 */
#include "editor_framework/PluginSliderControl.h"

#include "utilities/MathUtils.h"

namespace zv::pluginCore
{
namespace
{
    bool isRotaryStyle (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
            || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
    }

    // An empty list counts as unknown, so a control given no identifiers is refused.
    bool allKnown (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& ids)
    {
        if (ids.isEmpty())
            return false;

        for (const auto& id : ids)
            if (tree.getParameter (id) == nullptr)
                return false;

        return true;
    }
} // namespace

PluginSliderControl::PluginSliderControl (PluginProcessor& processorToUse, const juce::String& parameterID,
                                          juce::Slider::SliderStyle style, const juce::String& caption)
    : PluginSliderControl (processorToUse, juce::StringArray (parameterID), style, caption)
{
}

PluginSliderControl::PluginSliderControl (PluginProcessor& processorToUse, const juce::StringArray& parameterIDs,
                                          juce::Slider::SliderStyle style, const juce::String& caption)
    : processor (processorToUse), paramIDs (parameterIDs), twoValue (ParameterSlider::isTwoValueStyle (style))
{
    auto& tree = processor.getParameterTree();
    // Example: a two-value style with one identifier fails the count test even though the name is
    // known.
    bound = allKnown (tree, paramIDs) && paramIDs.size() == (twoValue ? 2 : 1);

    setOpaque (true);

    // A range slider shows its two values in its own labels; one box for both would show neither.
    slider = std::make_unique<ParameterSlider> (style, twoValue ? juce::Slider::NoTextBox : juce::Slider::TextBoxBelow);
    addAndMakeVisible (*slider);

    label.setText (caption, juce::dontSendNotification);
    addAndMakeVisible (label);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setInterceptsMouseClicks (false, false);
    label.setJustificationType (juce::Justification::centred);

    // A misnamed parameter is a programming error: bind nothing rather than fail later.
    jassert (bound);
    if (! bound)
    {
        slider->setEnabled (false);
        lookAndFeelChanged();
        return;
    }

    // Only the single-parameter path tracks drags, so the destructor can close an open drag
    // gesture. The two-value attachment handles its own gestures.
    if (paramIDs.size() == 1)
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (*tree.getParameter (paramIDs[0]), *slider, &processor.getUndoManager());
        slider->addListener (&dragWatch);
        slider->setEditRecorder (&processor.getEditRecorder());
    }
    else
        twoValueAttachment = std::make_unique<TwoValueSliderAttachment> (tree, paramIDs, *slider);

    slider->setNumDecimalPlacesToDisplay (2);
    // The suffix comes from the first parameter; a range slider shows both values with the
    // minimum's unit.
    slider->setTextValueSuffix (tree.getParameter (paramIDs[0])->getLabel());

    lookAndFeelChanged();

    // Reports each current value once, so a range slider's labels are filled without waiting for a
    // change. The normalised value is clamped to 0..1 before it is mapped back to the parameter's
    // range.
    for (const auto& id : paramIDs)
    {
        tree.addParameterListener (id, this);
        auto* parameter = tree.getParameter (id);
        const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getValue());
        parameterChanged (id, parameter->getNormalisableRange().convertFrom0to1 (normalised));
        parameters.add (parameter);
    }
}

PluginSliderControl::~PluginSliderControl()
{
    // A gesture still open ends with the control (its editor closed mid-drag), for the host and the
    // undo history: a wheel gesture through its attachment; a drag, which JUCE's slider would end
    // only once the attachment has gone, on the parameter itself.
    slider->endWheelGesture();
    slider->removeListener (&dragWatch);
    if (attachment != nullptr && dragWatch.dragging)
        processor.getParameterTree().getParameter (paramIDs[0])->endChangeGesture();
    // Stops a queued label update from running on a control that is being torn down.
    valueLabelUpdate.cancelPendingUpdate();

    // Listeners were added only when bound, so only then are they removed.
    if (bound)
        for (const auto& id : paramIDs)
            processor.getParameterTree().removeParameterListener (id, this);

    parameters.clear();
    for (auto& valueLabel : valueLabels)
        valueLabel.reset();
}

juce::Label* PluginSliderControl::getValueLabel (int index) const noexcept
{
    // Any index other than 0 or 1 gives null. Both entries stay null for a single-value control,
    // because lookAndFeelChanged returns before creating them.
    return juce::isPositiveAndBelow (index, 2) ? valueLabels[static_cast<size_t> (index)].get() : nullptr;
}

bool PluginSliderControl::hasValueLabels() const noexcept
{
    return valueLabels[0] != nullptr && valueLabels[1] != nullptr;
}

void PluginSliderControl::lookAndFeelChanged()
{
    if (! twoValue)
        return;

    // Recreates each value label from the current look-and-feel. The old label's text, tooltip and
    // visibility are carried over, so the change is not visible to the user. A label made for the
    // first time starts hidden.
    for (size_t i = 0; i < valueLabels.size(); ++i)
    {
        juce::String text, tooltip;
        bool visible = false;

        if (auto* old = valueLabels[i].get())
        {
            text = old->getText();
            tooltip = old->getTooltip();
            visible = old->isVisible();
        }

        std::unique_ptr<juce::Label> created (slider->getLookAndFeel().createSliderTextBox (*slider));
        // Keeping the returned pointer in a second owner would delete the label twice, so
        // ownership is dropped when it is the same object.
        if (created.get() == valueLabels[i].get())
            created.release(); // the look-and-feel handed back the label we own
        else
            valueLabels[i] = std::move (created);

        auto& valueLabel = *valueLabels[i];
        valueLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        valueLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        valueLabel.setWantsKeyboardFocus (false);
        valueLabel.setText (text, juce::dontSendNotification);
        valueLabel.setTooltip (tooltip);
        valueLabel.setEditable (true, false, false);
        valueLabel.addListener (this);
        // The label is added hidden, and its earlier visibility is then restored.
        addChildComponent (valueLabel);
        valueLabel.setVisible (visible);
    }

    resized();
}

void PluginSliderControl::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (findColour (juce::Slider::backgroundColourId, true));
}

void PluginSliderControl::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Range layout. Example with w 200 and h 100: the slider gets the top 50. Each label is 36
    // high from y 43, so it overlaps the slider by 7. The left label spans 0..100 and the right
    // one 100..200.
    if (hasValueLabels())
    {
        const auto t = juce::jmin (h, static_cast<int> (static_cast<float> (h) * 0.5f));
        slider->setBounds (0, 0, w, t);

        const auto lh = static_cast<int> (static_cast<float> (h - t) * 0.73f);
        const auto y = t - static_cast<int> (static_cast<float> (lh) * 0.22f);
        const auto hw = static_cast<int> (static_cast<float> (w) * 0.5f);
        const auto leftWidth = juce::jmin (w, hw);
        const auto rw = juce::jmin (w - leftWidth, hw);

        valueLabels[0]->setBounds (0, y, leftWidth, lh);
        valueLabels[0]->setJustificationType (juce::Justification::topLeft);
        valueLabels[1]->setBounds (w - rw, y, rw, lh);
        valueLabels[1]->setJustificationType (juce::Justification::topRight);
        return;
    }

    // With no caption, the slider takes the whole area.
    if (label.getText().isEmpty())
    {
        slider->setBounds (getLocalBounds());
        return;
    }

    // Example with w 80 and h 100: the caption takes the bottom 30. The slider is a 78-pixel
    // square at (1, 11), centred inside a 1-pixel inset, so it overlaps the caption.
    if (isRotaryStyle (slider->getSliderStyle()))
    {
        const auto ch = juce::jmin (h, static_cast<int> (static_cast<float> (h) * 0.3f));
        label.setBounds (0, h - ch, w, ch);

        const auto iw = juce::jmax (w - 2, 0);
        const auto ih = juce::jmax (h - 2, 0);
        const auto s = juce::jmin (iw, ih);
        slider->setBounds ((iw - s) / 2 + 1, (ih - s) / 2 + 1, s, s);
        return;
    }

    const auto ch = juce::jmin (h, static_cast<int> (static_cast<float> (h) * 0.1f));
    // The caption goes above when the component property is set and below otherwise. Example with
    // h 200: 20 for the caption and 180 for the slider.
    if (static_cast<bool> (getProperties()["labelAbove"]))
    {
        label.setBounds (0, 0, w, ch);
        slider->setBounds (0, ch, w, h - ch);
    }
    else
    {
        label.setBounds (0, h - ch, w, ch);
        slider->setBounds (0, 0, w, h - ch);
    }
}

void PluginSliderControl::colourChanged()
{
    slider->setColour (juce::Slider::backgroundColourId, findColour (juce::Slider::backgroundColourId));
    slider->setColour (juce::Slider::thumbColourId, findColour (juce::Slider::thumbColourId));

    // The text colour is looked up through the parents as well, so a colour set on an enclosing
    // component reaches the labels.
    const auto textColour = findColour (juce::Slider::textBoxTextColourId, true);
    for (auto& valueLabel : valueLabels)
        if (valueLabel != nullptr)
            valueLabel->setColour (juce::Label::textColourId, textColour);
}

void PluginSliderControl::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Only range sliders have labels to feed. The single attachment updates its slider on its own.
    if (! twoValue)
        return;

    const auto index = paramIDs.indexOf (parameterID);
    // Ignores identifiers the control does not hold.
    if (! juce::isPositiveAndBelow (index, 2))
        return;

    // Any thread, the audio thread included: keep the value, and let the message thread set the label.
    latestValues[static_cast<size_t> (index)].store (newValue);
    valueLabelUpdate.triggerAsyncUpdate();
}

void PluginSliderControl::updateValueLabels()
{
    for (int i = 0; i < 2; ++i)
        if (auto* valueLabel = getValueLabel (i))
            valueLabel->setText (slider->getTextFromValue (latestValues[static_cast<size_t> (i)].load()), juce::dontSendNotification);
}

void PluginSliderControl::labelTextChanged (juce::Label* changed)
{
    // The typed text is parsed and snapped as the slider would treat it. If the result is within
    // tolerance of the current value, nothing is set, so no empty undo step is made.
    const auto value = slider->snapValue (slider->getValueFromText (changed->getText()), juce::Slider::notDragging);
    const Tolerance<double> tolerance;

    // A typed value is a gesture of its own, and so one undo step, made now.
    if (changed == valueLabels[0].get())
    {
        if (! approximatelyEqual (value, slider->getMinValue(), tolerance))
        {
            const juce::Slider::ScopedDragNotification gesture (*slider);
            // The drag notification brackets the change with gesture start and end, so the
            // attachment records it as one step. Other values are not nudged.
            slider->setMinValue (value, juce::sendNotificationSync, false);
        }
    }
    else if (changed == valueLabels[1].get())
    {
        if (! approximatelyEqual (value, slider->getMaxValue(), tolerance))
        {
            const juce::Slider::ScopedDragNotification gesture (*slider);
            slider->setMaxValue (value, juce::sendNotificationSync, false);
        }
    }
}
} // namespace zv::pluginCore
