// Another X client for the window tests.
//
//   grelm2_x11_other_application          maps a window that names its own process id, asks the window
//                                         manager to make it active until it is, and stays until it is
//                                         killed or 30 seconds have passed: another application in front
//   grelm2_x11_other_application warp X Y moves the pointer to X, Y as the user would: the test's own
//                                         display connection stays out of it, so the motion reaches
//                                         JUCE as a fresh event

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
Window activeWindow (Display* display, Atom activeAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window result = None;

    if (XGetWindowProperty (display, DefaultRootWindow (display), activeAtom, 0, 1, False, XA_WINDOW, &type, &format,
                            &count, &after, &data) == Success
        && data != nullptr && count == 1)
        result = static_cast<Window> (*reinterpret_cast<long*> (data));

    if (data != nullptr)
        XFree (data);

    return result;
}

void requestActivation (Display* display, Window window, Atom activeAtom)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = activeAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // as a pager or the user would: no focus-stealing prevention
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (display);
}
} // namespace

int main (int argc, char** argv)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 1;
    }

    if (argc == 4 && std::string (argv[1]) == "warp")
    {
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, std::atoi (argv[2]), std::atoi (argv[3]));
        XSync (display, False);
        XCloseDisplay (display);
        return 0;
    }

    const auto screen = DefaultScreen (display);
    const Window window = XCreateSimpleWindow (display, RootWindow (display, screen), 100, 100, 300, 200, 0,
                                               BlackPixel (display, screen), WhitePixel (display, screen));

    const long pid = static_cast<long> (getpid());
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&pid), 1);
    XStoreName (display, window, "other application");
    XMapRaised (display, window);
    XFlush (display);

    const Atom activeAtom = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
    const auto start = std::chrono::steady_clock::now();
    bool active = false;

    while (std::chrono::steady_clock::now() - start < std::chrono::seconds (30))
    {
        if (! active)
        {
            active = activeWindow (display, activeAtom) == window;
            if (! active)
                requestActivation (display, window, activeAtom);
        }

        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    return 0;
}
