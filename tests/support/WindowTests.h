#pragma once

// What the tests that put an editor in a real window share: the virtual display they need, a window
// held on screen as a host holds it, the pointer moved by another application, and the menus JUCE
// opens inside the editor. A virtual X display of 1920 x 1080 with a window manager
// (tools/with-display.sh).

#include "platform/ForegroundWindow.h"
#include "support/EditorTestUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace zv::test
{
constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;

/** Fails the test unless there is a display of the size the window tests expect. */
inline void requireVirtualScreen()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr) << "needs an X display: run under tools/with-display.sh";
    ASSERT_EQ (display->userArea, juce::Rectangle<int> (0, 0, screenWidth, screenHeight))
        << "needs a " << screenWidth << " x " << screenHeight << " screen with a window manager (tools/with-display.sh)";
}

/** Asks the window manager for something and runs the message loop until the condition holds,
    asking again each second: on a loaded machine a request it got while busy (with a new window, say)
    may be lost. True when the condition held in time. */
inline bool askUntil (const std::function<void()>& ask, const std::function<bool()>& condition, int timeoutMs = 3 * defaultWaitMs)
{
    ask();
    auto askedAt = juce::Time::getMillisecondCounter();
    return runMessageLoopUntil ([&]
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() - askedAt > 1000)
        {
            ask();
            askedAt = juce::Time::getMillisecondCounter();
        }
        return false;
    }, timeoutMs);
}

/** Puts a component on screen as a host window holds it, and waits until it is in front. */
inline void showOnScreen (juce::Component& component, juce::Point<int> position = { 100, 80 })
{
    component.setTopLeftPosition (position);
    component.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    component.setVisible (true);
    component.toFront (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return component.isShowing() && component.getPeer() != nullptr; }));

    // Slow on a loaded machine: the window manager and the X server take their time, and may lose
    // the request for the focus. JUCE learns that its window has the focus from an X event of its
    // own, and a menu stays open only while the keyboard focus is in one of its windows.
    ASSERT_TRUE (askUntil ([&] { component.toFront (true); }, [&]
    {
        return platform::ForegroundWindow::belongsToThisProcess() && juce::Process::isForegroundProcess()
            && component.getPeer() != nullptr && component.getPeer()->isFocused();
    }));

    // The window manager may still move the window to make room for its frame: it stays put for a
    // tenth of a second of the program's timers (a move closes the editor's menus).
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        const auto before = component.getScreenPosition();
        runMessageLoopPastTimers (100);
        return component.getScreenPosition() == before;
    }));
}

inline int openModals()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

/** The editor's child that is a modal menu window, if any (menus open inside the plug-in's window). */
inline juce::Component* findMenuWindow (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (child->isCurrentlyModal (false))
            return child;
    return nullptr;
}

#ifdef GRELM2_OTHER_APPLICATION
/** Moves the pointer from another application (the window manager then sends the events a user's
    move would), and waits until they have arrived where the pointer is over one of this program's
    windows. */
inline void movePointerTo (juce::Point<int> screenPosition)
{
    juce::ChildProcess warp;
    ASSERT_TRUE (warp.start (juce::StringArray { GRELM2_OTHER_APPLICATION, "warp", juce::String (screenPosition.x),
                                                 juce::String (screenPosition.y) }, 0));
    ASSERT_TRUE (warp.waitForProcessToFinish (defaultWaitMs));

    if (juce::Desktop::getInstance().findComponentAt (screenPosition) != nullptr)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&]
        {
            const auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
            return under != nullptr && under->getScreenBounds().contains (screenPosition);
        })) << "the pointer's arrival at " << screenPosition.toString() << " never reached the window";
    }
    ASSERT_TRUE (deliverPendingMessages());
}
#endif
} // namespace zv::test
