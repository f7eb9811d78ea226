#pragma once

// No X11 and no JUCE types here: X11's macros and type names (None, Bool, Status, Time, Font, Window,
// Display ...) clash with JUCE's, so only X11ActiveWindow.cpp includes the X11 headers, and that file
// includes nothing of JUCE.

namespace zv::platform::x11
{
enum class WindowOwner
{
    unknown,      ///< nothing to tell: no libX11, no display, no window manager, no active window, no pid
    thisProcess,
    otherProcess
};

/** Who owns the window the window manager calls active (_NET_ACTIVE_WINDOW of the root window, that
    window's _NET_WM_PID), compared with the given process id. Uses a display connection of its own,
    opened on first use with libX11 loaded at run time, as JUCE loads it: a host without X can still load
    the plug-in. Message thread only. */
WindowOwner findActiveWindowOwner (long processId);
} // namespace zv::platform::x11
