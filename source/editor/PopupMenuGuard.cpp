/*
 * Wraps each menu's callback in a SafePointer check on the owner. It records the menu's window
 * when a new modal component named "menu" appears right after the call, so dismissAll and
 * getOpenMenuWindow can reach windows that still exist.
 */
#include "editor/PopupMenuGuard.h"

namespace zv::Grelm2
{
PopupMenuGuard::PopupMenuGuard (juce::Component& ownerToUse) : owner (ownerToUse) {}

PopupMenuGuard::~PopupMenuGuard()
{
    dismissAll();
}

void PopupMenuGuard::show (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                           std::function<void (int)> onResult)
{
    juce::Component::SafePointer<juce::Component> alive (&owner);
    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto before = modal.getNumModalComponents();

    // Two guards: withDeletionCheck ties the menu to the owner, and the SafePointer drops a result
    // arriving after the owner is gone.
    menu.showMenuAsync (options.withDeletionCheck (owner), [alive, onResult = std::move (onResult)] (int result)
    {
        if (alive != nullptr && onResult != nullptr)
            onResult (result);
    });

    // The menu's window is the newest modal component when one was opened.
    if (modal.getNumModalComponents() > before)
        if (auto* window = modal.getModalComponent (0); window != nullptr && window->getName() == "menu")
            windows.add (window);

    // Drops entries for windows already deleted, so the list does not grow with every menu shown.
    windows.removeIf ([] (const auto& w) { return w == nullptr; });
}

void PopupMenuGuard::dismissAll()
{
    for (auto& window : windows)
    {
        if (auto* w = window.getComponent())
        {
            // Ends the modal state with result 0 before hiding the window.
            if (w->isCurrentlyModal (false))
                w->exitModalState (0);
            w->setVisible (false);
        }
    }
    windows.clear();
}

juce::Component* PopupMenuGuard::getOpenMenuWindow() const
{
    // Searches from the newest entry, so the last menu shown wins.
    for (int i = windows.size(); --i >= 0;)
        if (auto* w = windows.getReference (i).getComponent(); w != nullptr && w->isCurrentlyModal (false))
            return w;
    return nullptr;
}
} // namespace zv::Grelm2
