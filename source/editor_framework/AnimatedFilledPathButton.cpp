/*
 * Marks every animation stage as already complete, with elapsed time equal to its 120 ms duration,
 * and stops the timer, so the button draws at rest until the mouse starts a stage.
 */
#include "editor_framework/AnimatedFilledPathButton.h"

namespace zv::pluginCore
{
AnimatedFilledPathButton::AnimatedFilledPathButton (const juce::String& name, const juce::Path& path)
    : AnimatedComponent (name, path)
{
    for (auto stage : { ComponentMouseAnimator::enter, ComponentMouseAnimator::exit, ComponentMouseAnimator::down,
                        ComponentMouseAnimator::up, ComponentMouseAnimator::shown })
    {
        animator.setDuration (stage, animationMs);
        animator.setElapsed (stage, animationMs);
    }

    animator.stopTimer();
    setTriggeredOnMouseDown (true);
}
} // namespace zv::pluginCore
