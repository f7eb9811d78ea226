// Kept apart: Xlib's macros (None, Bool, Status) clash with other headers.
#include "support/PointerInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace zv::test
{
namespace
{
    // Opens a new connection to the default display for each call, so no X state is shared between
    // the public functions. It runs the given events only when the XTest extension is present, and
    // returns false, having sent nothing, when there is no display or no XTest.
    bool withTestExtension (const std::function<void (Display*)>& events)
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        int event = 0, error = 0, major = 0, minor = 0;
        const bool ok = XTestQueryExtension (display, &event, &error, &major, &minor) != 0;
        if (ok)
            events (display);
        // Closing is safe for the events because every helper below has already synced each one to
        // the server.
        XCloseDisplay (display);
        return ok;
    }

    void button (Display* display, unsigned int number, bool down, unsigned long delayMs)
    {
        // The delay is applied by the server before the event takes effect. XSync waits until the
        // server has handled the request, so the events keep their order and none is lost when the
        // connection closes.
        XTestFakeButtonEvent (display, number, down ? True : False, delayMs);
        XSync (display, False);
    }

    void moveTo (Display* display, int x, int y, unsigned long delayMs)
    {
        // Screen -1 tells XTest to use the current screen. The coordinates are root coordinates.
        XTestFakeMotionEvent (display, -1, x, y, delayMs);
        XSync (display, False);
    }

    void pressAndRelease (Display* display, KeySym symbol)
    {
        const auto code = XKeysymToKeycode (display, symbol);
        XTestFakeKeyEvent (display, code, True, 0);
        XSync (display, False);
        XTestFakeKeyEvent (display, code, False, 0);
        XSync (display, False);
    }

    /** A printable ASCII character as a user types it: its key, with Shift held when the key gives the
        character only shifted ("~", capitals). */
    void typeCharacter (Display* display, char c)
    {
        const auto symbol = static_cast<KeySym> (static_cast<unsigned char> (c)); // printable ASCII key symbols are their codes
        const auto code = XKeysymToKeycode (display, symbol);
        // Level 0 of group 0 is what the key gives unshifted. For example, on a US layout "a" is
        // found there and is typed plainly, while "~" shares its key with "`" and so needs Shift
        // held.
        const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;
        const auto shift = XKeysymToKeycode (display, XK_Shift_L);

        if (shifted)
        {
            XTestFakeKeyEvent (display, shift, True, 0);
            XSync (display, False);
        }

        // pressAndRelease looks up the same keycode again from the symbol, so the Shift press
        // brackets exactly this key.
        pressAndRelease (display, symbol);

        if (shifted)
        {
            XTestFakeKeyEvent (display, shift, False, 0);
            XSync (display, False);
        }
    }

    // JUCE names its windows in UTF-8, which XFetchName does not read.
    bool isTitled (Display* display, Window window, const std::string& title)
    {
        XTextProperty name {};
        // A window without a name property gives 0 and counts as untitled.
        if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
            return false;
        // Format 8 means nitems counts bytes. Comparing the raw bytes therefore matches UTF-8
        // titles without any text conversion.
        const bool same = name.format == 8 && title == std::string (reinterpret_cast<const char*> (name.value), name.nitems);
        XFree (name.value);
        return same;
    }

    Window findTitled (Display* display, Window parent, const std::string& title)
    {
        Window root = 0, parentOfParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // A window that vanished meanwhile makes the query fail. That branch is then reported as
        // not found, and the search does not stop.
        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
            return 0;

        Window found = 0;
        // This is a depth-first search that stops at the first match. Xlib lists the children from
        // bottom to top in stacking order, so the lowest matching window wins.
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes {};
            // Only a viewable window with the exact title matches. Any other child is searched in
            // turn, which reaches client windows that sit inside frame windows.
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && isTitled (display, children[i], title))
                found = children[i];
            else
                found = findTitled (display, children[i], title);
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }
} // namespace

bool clickOnScreen (int x, int y)
{
    return withTestExtension ([&] (Display* display)
    {
        moveTo (display, x, y, 0);
        // Left button, pressed and released 30 ms later, so the two arrive apart in time as a real
        // click does.
        button (display, 1, true, 0);
        button (display, 1, false, 30);
    });
}

bool rightClickOnScreen (int x, int y)
{
    return withTestExtension ([&] (Display* display)
    {
        moveTo (display, x, y, 0);
        // Button 3 is the right button in X.
        button (display, 3, true, 0);
        button (display, 3, false, 30);
    });
}

bool moveOnScreen (int x, int y)
{
    return withTestExtension ([&] (Display* display) { moveTo (display, x, y, 0); });
}

bool pressButtonOnScreen (bool down, unsigned int number)
{
    // A single press or release lets a test hold a button across other calls.
    return withTestExtension ([down, number] (Display* display) { button (display, number, down, 0); });
}

bool dragOnScreen (int fromX, int fromY, int toX, int toY, bool holdingCtrl, int pixelsPerStep)
{
    return withTestExtension ([&] (Display* display)
    {
        const auto ctrl = XKeysymToKeycode (display, XK_Control_L);
        moveTo (display, fromX, fromY, 0);
        if (holdingCtrl)
        {
            XTestFakeKeyEvent (display, ctrl, True, 0);
            XSync (display, False);
        }
        button (display, 1, true, 0);
        // Small steps along the longer axis, as a hand moves.
        const int length = std::max (std::abs (toX - fromX), std::abs (toY - fromY));
        const int step = std::max (1, pixelsPerStep);
        const int steps = std::max (1, (length + step - 1) / step);
        for (int i = 1; i <= steps; ++i)
            moveTo (display, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, 15);
        button (display, 1, false, 30);
        // Ctrl is released after the button, reversing the order of the presses.
        if (holdingCtrl)
        {
            XTestFakeKeyEvent (display, ctrl, False, 0);
            XSync (display, False);
        }
    });
}

bool turnWheelOnScreen (int x, int y, int notches)
{
    return withTestExtension ([&] (Display* display)
    {
        moveTo (display, x, y, 0);
        // Zero notches sends no wheel event at all; only the move happens.
        const unsigned int wheelButton = notches > 0 ? 4u : 5u; // X's wheel: 4 up, 5 down
        for (int i = 0; i < std::abs (notches); ++i)
        {
            // Notches after the first come 40 ms apart, so each one arrives as a separate wheel
            // step.
            button (display, wheelButton, true, i == 0 ? 0 : 40);
            button (display, wheelButton, false, 0);
        }
    });
}

bool typeLineOnKeyboard (const std::string& text)
{
    return withTestExtension ([&text] (Display* display)
    {
        // Only printable ASCII is handled, through typeCharacter. Return then ends the line.
        for (const char c : text)
            typeCharacter (display, c);
        pressAndRelease (display, XK_Return);
    });
}

bool pressKeyOnKeyboard (Key key)
{
    return withTestExtension ([key] (Display* display)
    {
        switch (key)
        {
            case Key::up: pressAndRelease (display, XK_Up); break;
            case Key::down: pressAndRelease (display, XK_Down); break;
            case Key::left: pressAndRelease (display, XK_Left); break;
            case Key::right: pressAndRelease (display, XK_Right); break;
            case Key::enter: pressAndRelease (display, XK_Return); break;
            case Key::escape: pressAndRelease (display, XK_Escape); break;
        }
    });
}

bool focusWindowAtScreenPosition (int x, int y)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto root = DefaultRootWindow (display);
    Window window = root;
    // Descends from the root to the innermost window under the point. XTranslateCoordinates
    // reports 0 for the child once no subwindow contains the point.
    for (;;)
    {
        int childX = 0, childY = 0;
        Window child = 0;
        if (XTranslateCoordinates (display, root, window, x, y, &childX, &childY, &child) == 0 || child == 0)
            break;
        window = child;
    }

    bool focused = false;
    // With nothing but the root under the point, focus is left untouched and the result is false.
    if (window != root)
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
        Window now = 0;
        int revert = 0;
        XGetInputFocus (display, &now, &revert);
        // The focus is read back because the server or a window manager may put it elsewhere. True
        // only when it landed on that exact window.
        focused = now == window;
    }
    XCloseDisplay (display);
    return focused;
}

bool keyboardFocusIsAtScreenPosition (int x, int y)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);

    // The focus may sit on the window under the point or on any window that holds it.
    const auto root = DefaultRootWindow (display);
    bool there = false;
    // Walks the same path from the top-level window to the innermost one. The root itself is never
    // compared with the focus.
    for (Window window = root;;)
    {
        int childX = 0, childY = 0;
        Window child = 0;
        if (XTranslateCoordinates (display, root, window, x, y, &childX, &childY, &child) == 0 || child == 0)
            break;
        window = child;
        there = there || window == focus;
    }
    XCloseDisplay (display);
    return there;
}

namespace
{
    // Gives the window's top-left corner in root coordinates and its size without border. For
    // window 0, or when a query fails, the result stays as constructed.
    ScreenWindow whereOnScreen (Display* display, Window window)
    {
        ScreenWindow result;
        XWindowAttributes attributes {};
        Window child = 0;
        if (window != 0 && XGetWindowAttributes (display, window, &attributes) != 0
            && XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &result.x, &result.y, &child) != 0)
        {
            result.found = true;
            result.viewable = attributes.map_state == IsViewable;
            result.width = attributes.width;
            result.height = attributes.height;
        }
        return result;
    }
} // namespace

ScreenWindow findWindowTitled (const std::string& title)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    // findTitled gives 0 when nothing matches, so the default result is returned.
    const auto result = whereOnScreen (display, findTitled (display, DefaultRootWindow (display), title));
    XCloseDisplay (display);
    return result;
}

ScreenWindow findWindow (unsigned long windowId)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    // The id is used directly as an X window on this connection's display.
    const auto result = whereOnScreen (display, static_cast<Window> (windowId));
    XCloseDisplay (display);
    return result;
}
} // namespace zv::test
