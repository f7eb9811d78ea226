#pragma once

#include "editor_framework/ComponentIgnoringRightButton.h"
#include "editor_framework/ComponentMouseAnimator.h"
#include "editor_framework/TimedCallback.h"
#include "framework/ParameterEditRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace zv::pluginCore
{
/** The slider inside a PluginSliderControl: animated, deaf to right clicks and Ctrl+Alt clicks, with a
    tooltip per thumb for range sliders, an optional reversed direction, and wheel bursts made into one
    gesture (so one undo step) instead of one gesture per wheel notch.

    A burst ends once the wheel rests, and at once when the user does anything else: presses a mouse
    button anywhere, presses a key the editor hears, or starts another gesture of this slider (a typed
    value); with an edit recorder, also any action of the recorder's (another burst, a randomisation,
    an undo or redo, a load). */
class ParameterSlider : public ComponentIgnoringRightButton<AnimatedComponent<juce::Slider>>,
                        private ParameterEditRecorder::Burst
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

    /** The recorder that makes the slider's gestures undo steps (it must outlive the slider, or be
        unset first): a burst is then a step of its own, which the user's other actions end. */
    void setEditRecorder (ParameterEditRecorder* recorderToUse);

    static bool isVerticalStyle (juce::Slider::SliderStyle style) noexcept;
    static bool isTwoValueStyle (juce::Slider::SliderStyle style) noexcept;
    static bool isThreeValueStyle (juce::Slider::SliderStyle style) noexcept;

protected:
    void startedDragging() override;

private:
    void endBurstGesture() override { endWheelGesture(); }
    void applyWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

    /** While a burst is open: whatever else the user does ends it. */
    struct PressWatch : public juce::MouseListener
    {
        explicit PressWatch (ParameterSlider& s) : slider (s) {}
        void mouseDown (const juce::MouseEvent&) override { slider.endWheelGesture(); }
        ParameterSlider& slider;
    };

    struct KeyWatch : public juce::KeyListener
    {
        explicit KeyWatch (ParameterSlider& s) : slider (s) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
        bool keyStateChanged (bool isKeyDown, juce::Component*) override
        {
            if (isKeyDown)
                slider.endWheelGesture();
            return false;
        }
        ParameterSlider& slider;
    };

    void watchOtherActions (bool shouldWatch);

    std::optional<juce::Slider::ScopedDragNotification> wheelGesture;
    bool openingWheelGesture = false;
    TimedCallback wheelGestureEnd;
    juce::Time lastWheelEventTime;
    ParameterEditRecorder* recorder = nullptr;
    PressWatch pressWatch { *this };
    KeyWatch keyWatch { *this };
    juce::Component::SafePointer<juce::Component> keyWatched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
} // namespace zv::pluginCore
