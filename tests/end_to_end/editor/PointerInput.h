#pragma once

namespace zv::test
{
// The pointer as a user moves it, through the X server's test extension: the events travel into
// whichever window is under the pointer, the way a user's do. Each returns false when there is no
// display or no such extension. The events are queued: the program's message loop takes them in
// when it next runs.

/** A left click at a screen position (the pointer moves there, the button goes down and up). */
bool clickOnScreen (int x, int y);

/** The left button pressed at one screen position, the pointer moved to another in small steps with
    the button held, then released there. */
bool dragOnScreen (int fromX, int fromY, int toX, int toY);

/** Wheel notches at a screen position: positive turns the wheel up (away from the user), negative down. */
bool turnWheelOnScreen (int x, int y, int notches);
} // namespace zv::test
