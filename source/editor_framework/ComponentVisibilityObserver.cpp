#include "editor_framework/ComponentVisibilityObserver.h"

namespace zv::pluginCore::GuiUtils
{
class ComponentVisibilityObserver::Pimpl : public juce::ComponentMovementWatcher,
                                           private juce::Timer
{
public:
    Pimpl (juce::Component& c, ComponentVisibilityObserver& o)
        : juce::ComponentMovementWatcher (&c), component (&c), owner (o), showing (c.isShowing())
    {
        startTimer (40);
    }

    ~Pimpl() override { stopTimer(); }

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}

    // JUCE's watcher passes a change on only when what it last saw changes, and what it saw while the
    // window was minimised reads as hidden: every change of the component or a parent is looked at.
    void componentVisibilityChanged (juce::Component& changed) override
    {
        juce::ComponentMovementWatcher::componentVisibilityChanged (changed);
        updateShowing();
    }

    void componentVisibilityChanged() override { updateShowing(); }

private:
    void timerCallback() override
    {
        bool nowWindowShowing = false;
        if (component != nullptr)
            if (auto* peer = component->getPeer())
                nowWindowShowing = peer->getComponent().isVisible() && ! peer->isMinimised();

        // JUCE does not always tell when the window comes back from minimised: the component is looked
        // at again too.
        const bool nowShowing = component != nullptr && component->isShowing();

        if (nowWindowShowing != windowShowing || nowShowing != showing)
        {
            windowShowing = nowWindowShowing;
            showing = nowShowing;
            report();
        }
    }

    void updateShowing()
    {
        const bool nowShowing = component != nullptr && component->isShowing();
        if (nowShowing != showing)
        {
            showing = nowShowing;
            report();
        }
    }

    void report()
    {
        if (owner.callback)
            owner.callback (windowShowing && showing);
    }

    juce::Component::SafePointer<juce::Component> component;
    ComponentVisibilityObserver& owner;
    bool showing = false;
    bool windowShowing = false;
};

ComponentVisibilityObserver::ComponentVisibilityObserver (juce::Component& componentToWatch)
    : pimpl (std::make_unique<Pimpl> (componentToWatch, *this))
{
}

ComponentVisibilityObserver::~ComponentVisibilityObserver() = default;
} // namespace zv::pluginCore::GuiUtils
