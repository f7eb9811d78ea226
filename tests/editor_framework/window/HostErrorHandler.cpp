// Hosts install an X error handler of their own, and JUCE inside a plug-in installs none (only a
// standalone JUCE application does). Without one, Xlib ends the process on the first BadWindow, which
// JUCE's own queries get when another application's window goes away under the pointer. This program
// stands in for the host: X errors are ignored, as hosts do. (Only X11 here: its names clash with
// JUCE's.)

#include <gtest/gtest.h>

// After gtest: X11's macros (None, Bool ...) would break its headers.
#include <X11/Xlib.h>

namespace
{
int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}

class HostErrorHandler : public ::testing::Environment
{
public:
    void SetUp() override { XSetErrorHandler (ignoreErrors); }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new HostErrorHandler);
} // namespace
