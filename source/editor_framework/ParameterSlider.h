#pragma once

#include "editor_framework/ComponentIgnoringRightButton.h"
#include "editor_framework/ComponentMouseAnimator.h"
#include "editor_framework/TimedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace zv::pluginCore
{
/** The slider inside a PluginSliderControl: animated, deaf to right clicks and Ctrl+Alt clicks, with a
    tooltip per thumb for range sliders, an optional reversed direction, and wheel bursts made into one
    gesture (so one undo step) instead of one gesture per wheel notch. */
class ParameterSlider : public ComponentIgnoringRightButton<AnimatedComponent<juce::Slider>>
{
public:
    /** Wheel events closer together than this belong to one gesture. */
    static constexpr int wheelGestureGapMs = 300;

    ParameterSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBoxPosition);
    ~ParameterSlider() override;

    /** Called with the popup value bubble whenever it is shown or moved. */
    std::function<void (juce::BubbleComponent&)> onPopupDisplay;

    /** 0 none, 1 the minimum thumb, 2 the maximum thumb: the thumb nearest the mouse at its last move. */
    int thumbUnderMouse = 0;
    juce::String minThumbTooltip, maxThumbTooltip;
    bool suppressPopupDisplay = false;
    /** Runs the slider the other way: the minimum at the far end of the track. */
    bool inverted = false;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    /** The thumb nearest a point (0 for single-value styles); ties go to the maximum thumb. */
    int getThumbUnderMouse (juce::Point<float> position);

    void updatePopupDisplay();

    bool isWheelGestureOpen() const noexcept { return wheelGesture.has_value(); }
    /** Ends an open wheel gesture now (it also ends on its own once the wheel rests). */
    void endWheelGesture();

    static bool isVerticalStyle (juce::Slider::SliderStyle style) noexcept;
    static bool isTwoValueStyle (juce::Slider::SliderStyle style) noexcept;
    static bool isThreeValueStyle (juce::Slider::SliderStyle style) noexcept;

private:
    std::optional<juce::Slider::ScopedDragNotification> wheelGesture;
    TimedCallback wheelGestureEnd;
    juce::Time lastWheelEventTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
} // namespace zv::pluginCore
