/*
 * Gives the framework's slider its own behaviour: per-thumb tooltips for range styles, an
 * optionally mirrored track, a hook on the popup value bubble, and wheel bursts merged into one
 * drag gesture. The first wheel step opens a ScopedDragNotification kept in an optional, and each
 * later step restarts the end timer. While the gesture is open, global mouse presses and key
 * presses on the top-level component end it. endWheelGesture is the one exit: it stops the timer,
 * drops the watchers, closes the notification and tells the recorder the burst ended.
 */
#include "editor_framework/ParameterSlider.h"

#include <cmath>

namespace zv::pluginCore
{
ParameterSlider::ParameterSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBoxPosition)
    : ComponentIgnoringRightButton (style, textBoxPosition)
{
    // Each wheel step restarts this timer, so it fires only once wheelGestureGapMs pass without
    // another wheel event.
    wheelGestureEnd.callback = [this] { endWheelGesture(); };
}

ParameterSlider::~ParameterSlider()
{
    // Closes an open gesture and removes the global and key listeners before the members they
    // point to are destroyed.
    endWheelGesture();
}

bool ParameterSlider::isVerticalStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == LinearVertical || style == LinearBarVertical || style == TwoValueVertical || style == ThreeValueVertical;
}

bool ParameterSlider::isTwoValueStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == TwoValueHorizontal || style == TwoValueVertical;
}

bool ParameterSlider::isThreeValueStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == ThreeValueHorizontal || style == ThreeValueVertical;
}

void ParameterSlider::mouseMove (const juce::MouseEvent& e)
{
    juce::Slider::mouseMove (e);

    const auto style = getSliderStyle();
    // Only range styles have several thumbs. The tooltip changes only when a different thumb is
    // nearest, and thumb 0 keeps the last tooltip.
    if (isEnabled() && (isTwoValueStyle (style) || isThreeValueStyle (style)))
    {
        const auto thumb = getThumbUnderMouse (e.position);
        if (thumb != thumbUnderMouse)
        {
            thumbUnderMouse = thumb;
            if (thumb == 1)
                setTooltip (minThumbTooltip);
            else if (thumb == 2)
                setTooltip (maxThumbTooltip);
            repaint();
        }
    }

    updatePopupDisplay();
}

void ParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    // A press ends the burst before the press can begin a drag gesture of its own.
    endWheelGesture();
    ComponentIgnoringRightButton::mouseDown (e);

    if (! isIgnoringPress())
        updatePopupDisplay();
}

void ParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    ComponentIgnoringRightButton::mouseUp (e);
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isIgnoredPress (e) || ! isEnabled())
        return;

    juce::Slider::mouseDoubleClick (e);
}

void ParameterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // One event of the burst: what opens with it (a linked level) is part of its step.
    std::optional<ParameterEditRecorder::ScopedBurstEvent> event;
    // The event stays open through applyWheel. The cast picks the private Burst base.
    if (recorder != nullptr)
        event.emplace (*recorder, static_cast<ParameterEditRecorder::Burst&> (*this));

    applyWheel (e, wheel);
}

void ParameterSlider::applyWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto style = getSliderStyle();
    const auto interval = getInterval();

    // What JUCE's slider does, except that a burst of wheel events is one gesture.
    if (! isScrollWheelEnabled() || isTwoValueStyle (style) || ! isEnabled())
    {
        // JUCE's own handling applies here and opens no burst gesture.
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // Some systems send each wheel event twice; the interval step below must not count twice.
    if (e.eventTime == lastWheelEventTime)
        return;
    lastWheelEventTime = e.eventTime;

    if (! (getMaximum() > getMinimum()) || e.mods.isAnyMouseButtonDown())
        return;

    hideTextBox (false);

    // The horizontal delta is used, with its sign flipped, when it is larger: deltaX 0.5 with
    // deltaY 0.1 gives -0.5, and a reversed wheel negates that.
    const auto amount = static_cast<double> ((std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                                             * (wheel.isReversed ? -1.0f : 1.0f));
    const auto value = getValue();

    double delta = 0.0;
    if (style == IncDecButtons)
    {
        delta = interval * amount;
    }
    else
    {
        // Each unit of wheel moves 0.15 of the track: 0.9 + 0.15 = 1.05, which wraps to 0.05 on a
        // rotary without stopAtEnd and otherwise clamps to 1.0.
        auto position = valueToProportionOfLength (value) + amount * 0.15;
        const bool wraps = (style == Rotary || style == RotaryHorizontalDrag || style == RotaryVerticalDrag
                            || style == RotaryHorizontalVerticalDrag)
                        && ! getRotaryParameters().stopAtEnd;
        position = wraps ? position - std::floor (position) : juce::jlimit (0.0, 1.0, position);
        delta = proportionOfLengthToValue (position) - value;
    }

    if (delta == 0.0)
        return;

    if (! wheelGesture.has_value())
    {
        // ScopedDragNotification calls startedDragging, and this flag keeps that call from ending
        // the gesture being opened.
        const juce::ScopedValueSetter<bool> opening (openingWheelGesture, true);
        wheelGesture.emplace (*this);
        watchOtherActions (true);
    }

    // The step is at least one interval, so small wheel deltas still move: with interval 1 and
    // delta -0.3, the value changes by -1.
    const auto newValue = value + juce::jmax (interval, std::abs (delta)) * (delta < 0.0 ? -1.0 : 1.0);
    setValue (snapValue (newValue, notDragging), juce::sendNotificationSync);

    wheelGestureEnd.startTimer (wheelGestureGapMs);
}

void ParameterSlider::endWheelGesture()
{
    // The timer and watchers are cleared even when no gesture is open, since mouseDown and
    // setEditRecorder call this at any time.
    wheelGestureEnd.stopTimer();
    watchOtherActions (false);

    if (! wheelGesture.has_value())
        return;

    // Resetting the optional closes the drag notification before the recorder hears of the end.
    wheelGesture.reset();
    if (recorder != nullptr)
        recorder->burstEnded (static_cast<const ParameterEditRecorder::Burst&> (*this));
}

void ParameterSlider::setEditRecorder (ParameterEditRecorder* recorderToUse)
{
    // The burst is ended first so that burstEnded reaches the recorder that saw it begin.
    endWheelGesture();
    recorder = recorderToUse;
}

void ParameterSlider::startedDragging()
{
    // Another gesture of this slider (a typed value, a drag) never opens inside its burst's.
    if (! openingWheelGesture)
        endWheelGesture();
}

void ParameterSlider::watchOtherActions (bool shouldWatch)
{
    auto& desktop = juce::Desktop::getInstance();

    // Removing first keeps repeated calls from adding a listener twice.
    if (keyWatched != nullptr)
        keyWatched->removeKeyListener (&keyWatch);
    keyWatched = nullptr;
    desktop.removeGlobalMouseListener (&pressWatch);

    if (! shouldWatch)
        return;

    // A press anywhere reaches a global listener (after the component pressed has handled it); a key
    // that nothing inside took reaches the window's own component.
    desktop.addGlobalMouseListener (&pressWatch);
    keyWatched = getTopLevelComponent();
    if (keyWatched != nullptr)
        keyWatched->addKeyListener (&keyWatch);
}

double ParameterSlider::proportionOfLengthToValue (double proportion)
{
    // With inverted set, the proportion is mirrored: 0.25 maps like 0.75 does unmirrored.
    return juce::Slider::proportionOfLengthToValue (inverted ? 1.0 - proportion : proportion);
}

double ParameterSlider::valueToProportionOfLength (double value)
{
    const auto proportion = juce::Slider::valueToProportionOfLength (value);
    return inverted ? 1.0 - proportion : proportion;
}

int ParameterSlider::getThumbUnderMouse (juce::Point<float> position)
{
    const auto style = getSliderStyle();
    const auto m = isVerticalStyle (style) ? position.y : position.x;

    if (isTwoValueStyle (style) || isThreeValueStyle (style))
    {
        const auto pMin = getPositionOfValue (getMinValue());
        const auto pMax = getPositionOfValue (getMaxValue());
        // The 0.1-pixel bias settles coinciding thumbs by the mouse's side. With both thumbs at p,
        // a mouse before p picks the minimum, and a mouse at p ties and goes to the maximum.
        const auto dMin = std::abs (pMin - 0.1f - m);
        const auto dMax = std::abs (pMax + 0.1f - m);

        if (isTwoValueStyle (style))
            return dMin >= dMax ? 2 : 1;

        const auto dValue = std::abs (getPositionOfValue (getValue()) - m);
        // The middle value's thumb wins only when it is strictly nearest, which returns 0.
        if (dMin <= dValue && dMin <= dMax)
            return 1;
        if (dMax <= dValue)
            return 2;
    }

    return 0;
}

void ParameterSlider::updatePopupDisplay()
{
    if (suppressPopupDisplay)
        return;

    if (auto* bubble = dynamic_cast<juce::BubbleComponent*> (getCurrentPopupDisplay()))
    {
        // The component effect is cleared on the bubble before onPopupDisplay gets to style it.
        bubble->setComponentEffect (nullptr);
        if (onPopupDisplay)
            onPopupDisplay (*bubble);
    }
}
} // namespace zv::pluginCore
