/*
 * Animates one component's mouse states. Enter, exit, press, release and show each restart their
 * own elapsed counter, and a 40 ms timer advances all counters until every one reaches its
 * duration, then goes idle and stops. Hover is held by a token whose creation starts the enter
 * stage and whose destruction starts the exit stage. The static helpers turn those counters into 0
 * to 1 progress values for drawing code.
 */
#include "editor_framework/ComponentMouseAnimator.h"

#include <cmath>

namespace zv::pluginCore
{
// Exists while the mouse is over the target; letting it go starts the exit stage.
struct ComponentMouseAnimator::HoverToken
{
    explicit HoverToken (ComponentMouseAnimator& a) : animator (a) { animator.startStage (enter); }
    ~HoverToken() { animator.startStage (exit); }

    ComponentMouseAnimator& animator;
};

ComponentMouseAnimator::ComponentMouseAnimator() = default;

ComponentMouseAnimator::~ComponentMouseAnimator()
{
    // The token's destructor starts the exit stage and with it the timer, so it must go before
    // stopTimer.
    hoverToken.reset();
    stopTimer();
    detach(); // a listener left on the target would dangle
}

void ComponentMouseAnimator::detach()
{
    if (auto* old = target.get())
    {
        old->removeMouseListener (this);
        old->removeComponentListener (this);
    }
    target = nullptr;
}

void ComponentMouseAnimator::setTarget (juce::Component* newTarget)
{
    // Setting the same target again returns early, so listeners are never added twice.
    if (newTarget == target.get())
        return;

    detach();
    target = newTarget;

    if (newTarget != nullptr)
    {
        newTarget->addMouseListener (this, true);
        newTarget->addComponentListener (this);
    }
}

float ComponentMouseAnimator::getProgress (Stage s) const noexcept
{
    const auto duration = getDuration (s);
    if (duration <= 0)
        return 1.0f;

    // E.g. 80 ms elapsed of 120 gives 0.67.
    return juce::jlimit (0.0f, 1.0f, static_cast<float> (getElapsed (s)) / static_cast<float> (duration));
}

void ComponentMouseAnimator::startStage (Stage s)
{
    // Only the started stage's counter is reset; the others keep advancing.
    if (stage == s)
        return;

    setElapsed (s, 0);
    stage = s;
    startTimer (tickMs);
}

void ComponentMouseAnimator::timerCallback()
{
    bool allComplete = true;

    for (size_t i = 0; i < elapsed.size(); ++i)
    {
        // Counters stop at their duration: nothing grows while a long stage runs.
        elapsed[i] = juce::jmin (elapsed[i] + tickMs, juce::jmax (durations[i], elapsed[i]));
        allComplete = allComplete && elapsed[i] >= durations[i];
    }

    if (allComplete && stage != idle)
    {
        stage = idle;
        stopTimer();
    }

    // Repaints on the final tick too, so the last frame draws at full progress.
    repaintTarget();
}

void ComponentMouseAnimator::repaintTarget()
{
    if (auto* t = target.get())
        t->repaint();
}

bool ComponentMouseAnimator::isMouseStillOverTarget() const
{
    auto* t = target.get();
    if (t == nullptr)
        return false;

    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        const bool overTarget = under != nullptr && (under == t || t->isParentOf (under));

        // A touch source can still report a component under it after the finger lifts, so touch
        // counts only while dragging.
        if (overTarget && (! source.isTouch() || source.isDragging()))
            return true;
    }

    return false;
}

void ComponentMouseAnimator::mouseEnter (const juce::MouseEvent&)
{
    // Repeated enters keep the existing token and do not restart the enter stage.
    if (hoverToken == nullptr)
        hoverToken = std::make_unique<HoverToken> (*this);
}

void ComponentMouseAnimator::mouseExit (const juce::MouseEvent&)
{
    // Moving onto one of the target's own children is no exit.
    if (isMouseStillOverTarget())
        return;

    hoverToken.reset();
}

void ComponentMouseAnimator::mouseDown (const juce::MouseEvent&)
{
    startStage (down);
}

void ComponentMouseAnimator::mouseUp (const juce::MouseEvent&)
{
    startStage (up);
}

void ComponentMouseAnimator::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible())
        startStage (shown);
}

//==============================================================================
float GenericComponentAnimator::getMouseOverProgress (const juce::Component& component, float fallback)
{
    const auto* animated = dynamic_cast<const GenericComponentAnimator*> (&component);
    if (animated == nullptr)
        return fallback;

    // isEnabled is also false when an ancestor is disabled.
    if (! component.isEnabled())
        return 0.0f;

    const auto& a = animated->animator;

    if (a.getStage() != ComponentMouseAnimator::idle)
    {
        const auto enterProgress = a.getProgress (ComponentMouseAnimator::enter);
        // E.g. 40 of 120 ms into enter gives 0.33; once enter is done, a running exit fades the
        // value from 1 down to 0.
        if (enterProgress < 1.0f)
            return enterProgress;

        const auto exitProgress = a.getProgress (ComponentMouseAnimator::exit);
        if (exitProgress < 1.0f)
            return 1.0f - exitProgress;
    }

    return a.isMouseOverTarget() ? 1.0f : 0.0f;
}

float GenericComponentAnimator::getMouseDownProgress (const juce::Component& component, float fallback)
{
    const auto* animated = dynamic_cast<const GenericComponentAnimator*> (&component);
    if (animated == nullptr)
        return fallback;

    const auto& a = animated->animator;

    // Idle means no press animation is running, so the press draws fully settled.
    if (! component.isEnabled() || a.getStage() == ComponentMouseAnimator::idle)
        return 1.0f;

    return a.getProgress (ComponentMouseAnimator::down);
}
} // namespace zv::pluginCore
