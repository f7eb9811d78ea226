#pragma once

#include <functional>

namespace zv::platform
{
/** Whether the window in front belongs to this process: the host's window (with our editor in it) is
    in front, not another application's.

    On X11 this is the root window's _NET_ACTIVE_WINDOW and that window's _NET_WM_PID. When nothing
    tells otherwise (no display, no window manager, no active window, a window that names no process)
    the answer is yes, so that a missing desktop never silences the editor. Tests replace the answer
    with a ScopedForegroundWindowOverride. Call from the message thread. */
class ForegroundWindow
{
public:
    ForegroundWindow() = delete;

    static bool belongsToThisProcess();
};

/** While alive, ForegroundWindow answers with this function instead of asking the desktop.
    Overrides nest; destroy them in reverse order of creation. */
class ScopedForegroundWindowOverride
{
public:
    explicit ScopedForegroundWindowOverride (std::function<bool()> belongsToThisProcess);
    ~ScopedForegroundWindowOverride();

    ScopedForegroundWindowOverride (const ScopedForegroundWindowOverride&) = delete;
    ScopedForegroundWindowOverride& operator= (const ScopedForegroundWindowOverride&) = delete;

private:
    std::function<bool()> answer;
    const ScopedForegroundWindowOverride* previous = nullptr;

    friend class ForegroundWindow;
};
} // namespace zv::platform
