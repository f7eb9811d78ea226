#pragma once

namespace zv::test
{
/** A left click at a screen position, through the X server's test extension (the pointer moves
    there, the button goes down and up). False when there is no display or no such extension. */
bool clickOnScreen (int x, int y);
} // namespace zv::test
