#pragma once

#include <string>

namespace zv::test
{
// The pointer as a user moves it, through the X server's test extension: the events travel into
// whichever window is under the pointer, the way a user's do. Each returns false when there is no
// display or no such extension. The events are queued: the program's message loop takes them in
// when it next runs.

/** A left click at a screen position (the pointer moves there, the button goes down and up). */
bool clickOnScreen (int x, int y);

/** A click with the right button at a screen position. */
bool rightClickOnScreen (int x, int y);

/** The pointer moved to a screen position, no button pressed (a menu opens a sub-menu under it). */
bool moveOnScreen (int x, int y);

/** A button pressed (true) or released (false) where the pointer is, the left one unless another is
    named (3: the right one): a click in two halves, for a test that lets the program take in the
    press before the release comes. */
bool pressButtonOnScreen (bool down, unsigned int button = 1);

/** The left button pressed at one screen position, the pointer moved to another with the button held,
    then released there: a step of `pixelsPerStep` along the longer axis every 15 ms; with Ctrl held
    throughout when asked (a fine drag). */
bool dragOnScreen (int fromX, int fromY, int toX, int toY, bool holdingCtrl = false, int pixelsPerStep = 1);

/** Wheel notches at a screen position: positive turns the wheel up (away from the user), negative down. */
bool turnWheelOnScreen (int x, int y, int notches);

/** Types printable ASCII characters (Shift held where a character needs it, as for "~" and capitals),
    then presses Return, into the window that has the keyboard focus. */
bool typeLineOnKeyboard (const std::string& text);

/** One key pressed and released, into the window that has the keyboard focus (an open menu takes
    the arrows, Return and Escape). */
enum class Key
{
    up,
    down,
    left,
    right,
    enter,
    escape
};
bool pressKeyOnKeyboard (Key key);

/** Gives the keyboard focus to the innermost window at a screen position (as the window manager does
    when a user clicks into it, without the click): a plug-in's own window inside its host's, say. True
    once the X server has it there. */
bool focusWindowAtScreenPosition (int x, int y);

/** Whether the X input focus is in the window at a screen position (or a window holding it): where
    the keys typed now go. */
bool keyboardFocusIsAtScreenPosition (int x, int y);

/** Where a window of the given title shows on the screen (its client area, without the window
    manager's frame). */
struct ScreenWindow
{
    bool found = false;
    bool viewable = false; // mapped, with every parent mapped: a click there reaches it
    int x = 0, y = 0, width = 0, height = 0;
};
ScreenWindow findWindowTitled (const std::string& title);

/** Where a window shows on the screen, as the X server has it now (its own area, from its top-left). */
ScreenWindow findWindow (unsigned long windowId);
} // namespace zv::test
