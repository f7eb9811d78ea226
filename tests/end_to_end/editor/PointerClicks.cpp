// Kept apart: Xlib's macros (None, Bool, Status) clash with other headers.
#include "PointerClicks.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace zv::test
{
bool clickOnScreen (int x, int y)
{
    // Uses the display named by the DISPLAY environment variable; null when no X server answers.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int event = 0, error = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension (display, &event, &error, &major, &minor) != 0;
    if (ok)
    {
        // Screen -1 is the one the pointer is on; each XSync waits until the server has handled
        // the event before the next is sent.
        XTestFakeMotionEvent (display, -1, x, y, 0);
        XSync (display, False);
        XTestFakeButtonEvent (display, 1, True, 0);
        XSync (display, False);
        XTestFakeButtonEvent (display, 1, False, 30);
        XSync (display, False);
    }
    XCloseDisplay (display);
    return ok;
}
} // namespace zv::test
