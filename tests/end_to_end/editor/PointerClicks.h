#pragma once

#include <string>

namespace zv::test
{
/** A left click at a screen position, through the X server's test extension (the pointer moves
    there, the button goes down and up). False when there is no display or no such extension. */
bool clickOnScreen (int x, int y);

/** Types lower-case letters and digits, then presses Return, through the X server's test extension, into
    the window that has the keyboard focus. False when there is no display or no such extension. */
bool typeLineOnKeyboard (const std::string& text);

/** Where a window of the given title shows on the screen (its client area, without the window
    manager's frame). */
struct ScreenWindow
{
    bool found = false;
    int x = 0, y = 0, width = 0, height = 0;
};
ScreenWindow findWindowTitled (const std::string& title);
} // namespace zv::test
