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

    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}

    void componentVisibilityChanged() override
    {
        const bool nowShowing = component != nullptr && component->isShowing();
        if (nowShowing != showing)
        {
            showing = nowShowing;
            report();
        }
    }

private:
    void timerCallback() override
    {
        bool nowWindowShowing = false;
        if (component != nullptr)
            if (auto* peer = component->getPeer())
                nowWindowShowing = peer->getComponent().isVisible() && ! peer->isMinimised();

        if (nowWindowShowing != windowShowing)
        {
            windowShowing = nowWindowShowing;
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
