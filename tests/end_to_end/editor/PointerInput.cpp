// Kept apart: Xlib's macros (None, Bool, Status) clash with other headers.
#include "PointerInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace zv::test
{
namespace
{
    // Runs the given events only when the X server offers the test extension, and closes the
    // display on both paths; the result says whether the extension was there, not whether the
    // events took effect.
    bool withTestExtension (const std::function<void (Display*)>& events)
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        int event = 0, error = 0, major = 0, minor = 0;
        const bool ok = XTestQueryExtension (display, &event, &error, &major, &minor) != 0;
        if (ok)
            events (display);
        XCloseDisplay (display);
        return ok;
    }

    // The delay is how long the server waits before acting on the event; XSync then blocks until
    // the server has handled it, so each event is in before the next is sent.
    void button (Display* display, unsigned int number, bool down, unsigned long delayMs)
    {
        XTestFakeButtonEvent (display, number, down ? True : False, delayMs);
        XSync (display, False);
    }

    void moveTo (Display* display, int x, int y, unsigned long delayMs)
    {
        XTestFakeMotionEvent (display, -1, x, y, delayMs);
        XSync (display, False);
    }
} // namespace

bool clickOnScreen (int x, int y)
{
    return withTestExtension ([&] (Display* display)
    {
        moveTo (display, x, y, 0);
        button (display, 1, true, 0);
        button (display, 1, false, 30);
    });
}

bool dragOnScreen (int fromX, int fromY, int toX, int toY)
{
    return withTestExtension ([&] (Display* display)
    {
        moveTo (display, fromX, fromY, 0);
        button (display, 1, true, 0);
        // One pixel at a time along the longer axis, as a hand moves.
        const int steps = std::max (std::abs (toX - fromX), std::abs (toY - fromY));
        for (int i = 1; i <= steps; ++i)
            moveTo (display, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, 15);
        button (display, 1, false, 30);
    });
}

bool turnWheelOnScreen (int x, int y, int notches)
{
    return withTestExtension ([&] (Display* display)
    {
        moveTo (display, x, y, 0);
        // Zero notches picks button 5 but sends no button events: only the move happens.
        const unsigned int wheelButton = notches > 0 ? 4u : 5u; // X's wheel: 4 up, 5 down
        for (int i = 0; i < std::abs (notches); ++i)
        {
            button (display, wheelButton, true, i == 0 ? 0 : 40);
            button (display, wheelButton, false, 0);
        }
    });
}
} // namespace zv::test
