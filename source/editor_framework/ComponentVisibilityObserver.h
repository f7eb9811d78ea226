#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zv::pluginCore::GuiUtils
{
/** Reports whether a component is really on screen: showing, and its window showing (not minimised).
    `callback` gets true while both hold and false otherwise, on every change of either (possibly twice
    with the same value). The window is polled every 40 ms for the observer's whole life. */
class ComponentVisibilityObserver
{
public:
    explicit ComponentVisibilityObserver (juce::Component& componentToWatch);
    ~ComponentVisibilityObserver();

    std::function<void (bool visible)> callback;

private:
    class Pimpl;
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (ComponentVisibilityObserver)
};
} // namespace zv::pluginCore::GuiUtils
