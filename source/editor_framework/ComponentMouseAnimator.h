#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace zv::pluginCore
{
/** Times the hover, press, release and show animations of one component and repaints it while they
    run. Its 40 ms timer runs only while a stage is under way and stops once every stage has reached its
    duration, so a still component costs nothing. Message thread only. */
class ComponentMouseAnimator : public juce::Timer,
                               public juce::MouseListener,
                               public juce::ComponentListener
{
public:
    enum Stage
    {
        idle = 0,
        enter,
        exit,
        down,
        up,
        shown,
        numStages
    };

    ComponentMouseAnimator();
    ~ComponentMouseAnimator() override;

    /** Moves the mouse and component listeners from the old target to the new one (mouse events of
        all nested children included). */
    void setTarget (juce::Component* newTarget);
    juce::Component* getTarget() const noexcept { return target.get(); }

    void setDuration (Stage s, int milliseconds) noexcept { durations[static_cast<size_t> (s)] = milliseconds; }
    void setElapsed (Stage s, int milliseconds) noexcept { elapsed[static_cast<size_t> (s)] = milliseconds; }
    int getDuration (Stage s) const noexcept { return durations[static_cast<size_t> (s)]; }
    int getElapsed (Stage s) const noexcept { return elapsed[static_cast<size_t> (s)]; }

    int getTickMs() const noexcept { return tickMs; }
    Stage getStage() const noexcept { return stage; }
    bool isMouseOverTarget() const noexcept { return hoverToken != nullptr; }

    /** Progress of a stage, 0 to 1; a duration of 0 counts as complete. */
    float getProgress (Stage s) const noexcept;

    /** Restarts a stage unless it is the current one. */
    void startStage (Stage s);

    void timerCallback() override;
    virtual void repaintTarget();

    // juce::MouseListener
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // juce::ComponentListener
    void componentVisibilityChanged (juce::Component& component) override;

private:
    struct HoverToken;

    bool isMouseStillOverTarget() const;
    void detach();

    juce::WeakReference<juce::Component> target;
    int tickMs = 40;
    std::array<int, numStages> elapsed {};
    std::array<int, numStages> durations {};
    Stage stage = idle;
    std::unique_ptr<HoverToken> hoverToken;

    JUCE_DECLARE_NON_COPYABLE (ComponentMouseAnimator)
};

/** Holds the animator of the component it is mixed into and answers the drawing code's questions. */
class GenericComponentAnimator
{
public:
    ComponentMouseAnimator& getAnimator() noexcept { return animator; }
    const ComponentMouseAnimator& getAnimator() const noexcept { return animator; }

    /** How far the hover animation is, 0 to 1. Without an animator in the component: the fallback;
        a disabled component (or ancestor): 0. */
    static float getMouseOverProgress (const juce::Component& component, float fallback);

    /** How far the press animation is, 0 to 1. Without an animator: the fallback; disabled or idle: 1. */
    static float getMouseDownProgress (const juce::Component& component, float fallback);

protected:
    GenericComponentAnimator() = default;
    ~GenericComponentAnimator() = default;

    ComponentMouseAnimator animator;
};

/** Any component type with a mouse animator targeting itself. */
template <class ComponentType>
class AnimatedComponent : public ComponentType,
                          public GenericComponentAnimator
{
public:
    template <typename... Args>
    explicit AnimatedComponent (Args&&... args) : ComponentType (std::forward<Args> (args)...)
    {
        animator.setTarget (this);
    }
};
} // namespace zv::pluginCore
