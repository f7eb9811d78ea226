/*
 * Applies the shared rotary-knob settings to a slider and, only when that slider also derives from
 * the animator base, points its animator at the slider and sets elapsed equal to duration for each
 * of the five listed stages.
 */
#include "editor/KnobSetup.h"

#include "editor_framework/ComponentMouseAnimator.h"

namespace zv::Grelm2
{
void configureRotaryKnob (juce::Slider& slider)
{
    slider.setNumDecimalPlacesToDisplay (2);
    slider.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    slider.setMouseDragSensitivity (125);
    slider.setRepaintsOnMouseActivity (true);

    // A plain juce::Slider gets only the four settings above; the cast fails and the animator
    // block is skipped.
    if (auto* animated = dynamic_cast<pluginCore::GenericComponentAnimator*> (&slider))
    {
        using Stage = pluginCore::ComponentMouseAnimator::Stage;
        auto& animator = animated->getAnimator();
        // The timer is stopped and the target cleared before the slider is set again, so the
        // animator is rebound before the stage times change.
        animator.stopTimer();
        animator.setTarget (nullptr);
        animator.setTarget (&slider);

        for (auto stage : { Stage::enter, Stage::exit, Stage::down, Stage::up, Stage::shown })
        {
            animator.setElapsed (stage, 160);
            animator.setDuration (stage, 160);
        }
    }
}
} // namespace zv::Grelm2
