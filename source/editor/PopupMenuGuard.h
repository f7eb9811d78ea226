#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zv::Grelm2
{
/** Opens popup menus on behalf of one component. A menu's result reaches its callback only while that
    component lives (a menu answered after an editor closed does nothing), and a menu still open when
    the guard goes is dismissed, so no menu outlives the panel that opened it. Message thread only. */
class PopupMenuGuard
{
public:
    explicit PopupMenuGuard (juce::Component& owner);
    ~PopupMenuGuard();

    /** Shows the menu asynchronously; `onResult` gets the chosen item id, or 0 when dismissed. */
    void show (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> onResult);

    /** Closes every menu this guard opened that is still open. */
    void dismissAll();

    /** The window of the last menu shown while it is open, else null. */
    juce::Component* getOpenMenuWindow() const;

private:
    juce::Component& owner;
    juce::Array<juce::Component::SafePointer<juce::Component>> windows;

    JUCE_DECLARE_NON_COPYABLE (PopupMenuGuard)
};
} // namespace zv::Grelm2
