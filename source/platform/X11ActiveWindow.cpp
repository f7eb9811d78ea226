#include "platform/X11ActiveWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <mutex>

namespace zv::platform::x11
{
namespace
{
    // The few Xlib functions we use, looked up in libX11 at run time.
    struct XlibFunctions
    {
        decltype (&::XOpenDisplay) openDisplay = nullptr;
        decltype (&::XCloseDisplay) closeDisplay = nullptr;
        decltype (&::XDefaultRootWindow) defaultRootWindow = nullptr;
        decltype (&::XInternAtom) internAtom = nullptr;
        decltype (&::XGetWindowProperty) getWindowProperty = nullptr;
        decltype (&::XFree) free = nullptr;
        decltype (&::XSync) sync = nullptr;
        decltype (&::XSetErrorHandler) setErrorHandler = nullptr;

        template <typename Function>
        static bool find (void* library, const char* name, Function& function)
        {
            function = reinterpret_cast<Function> (::dlsym (library, name));
            return function != nullptr;
        }

        bool load (void* library)
        {
            return find (library, "XOpenDisplay", openDisplay)
                && find (library, "XCloseDisplay", closeDisplay)
                && find (library, "XDefaultRootWindow", defaultRootWindow)
                && find (library, "XInternAtom", internAtom)
                && find (library, "XGetWindowProperty", getWindowProperty)
                && find (library, "XFree", free)
                && find (library, "XSync", sync)
                && find (library, "XSetErrorHandler", setErrorHandler);
        }
    };

    // One connection for the process, opened on first use and kept; tried once (a process does not
    // gain a display later). Closed when the library unloads.
    class Connection
    {
    public:
        static Connection& get()
        {
            static Connection connection;
            return connection;
        }

        ~Connection()
        {
            if (display != nullptr)
                xlib.closeDisplay (display);
            if (library != nullptr)
                ::dlclose (library);
        }

        std::mutex mutex;
        XlibFunctions xlib;
        ::Display* display = nullptr;
        ::Atom activeWindowAtom = None;
        ::Atom pidAtom = None;

    private:
        Connection()
        {
            library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
            if (library == nullptr || ! xlib.load (library))
                return;

            display = xlib.openDisplay (nullptr);
        }

        void* library = nullptr;
    };

    // A window can go away between two requests; its BadWindow error must not reach Xlib's default
    // handler, which ends the process. Errors of JUCE's own connection arrive while JUCE reads it, not
    // during our synchronous calls.
    int ignoreErrors (::Display*, ::XErrorEvent*) { return 0; }

    // The first 32-bit item of a property, or false when the property is missing or of another type.
    bool readFirstItem (Connection& connection, ::Window window, ::Atom property, ::Atom type, unsigned long& value)
    {
        ::Atom actualType = None;
        int actualFormat = 0;
        unsigned long itemCount = 0;
        unsigned long bytesAfter = 0;
        unsigned char* data = nullptr;

        const auto status = connection.xlib.getWindowProperty (connection.display, window, property, 0, 1, False, type,
                                                               &actualType, &actualFormat, &itemCount, &bytesAfter, &data);

        bool found = false;
        if (status == Success && data != nullptr && actualType == type && actualFormat == 32 && itemCount >= 1)
        {
            // Format-32 items come as longs whatever the size of long.
            value = static_cast<unsigned long> (*reinterpret_cast<const long*> (data));
            found = true;
        }

        if (data != nullptr)
            connection.xlib.free (data);

        return found;
    }
} // namespace

WindowOwner findActiveWindowOwner (long processId)
{
    auto& connection = Connection::get();
    const std::lock_guard<std::mutex> lock (connection.mutex);

    if (connection.display == nullptr)
        return WindowOwner::unknown;

    auto& xlib = connection.xlib;

    // Only look the names up: an atom nobody created means no window manager has set it.
    if (connection.activeWindowAtom == None)
        connection.activeWindowAtom = xlib.internAtom (connection.display, "_NET_ACTIVE_WINDOW", True);
    if (connection.pidAtom == None)
        connection.pidAtom = xlib.internAtom (connection.display, "_NET_WM_PID", True);

    if (connection.activeWindowAtom == None || connection.pidAtom == None)
        return WindowOwner::unknown;

    const auto previousHandler = xlib.setErrorHandler (ignoreErrors);

    auto owner = WindowOwner::unknown;
    unsigned long activeWindow = 0;
    unsigned long pid = 0;

    if (readFirstItem (connection, xlib.defaultRootWindow (connection.display), connection.activeWindowAtom, XA_WINDOW, activeWindow)
        && activeWindow != None
        && readFirstItem (connection, static_cast<::Window> (activeWindow), connection.pidAtom, XA_CARDINAL, pid))
    {
        owner = static_cast<long> (pid) == processId ? WindowOwner::thisProcess : WindowOwner::otherProcess;
    }

    xlib.sync (connection.display, False);
    xlib.setErrorHandler (previousHandler);

    return owner;
}
} // namespace zv::platform::x11
