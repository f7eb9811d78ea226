#include "host/HiddenDisplay.h"

#include <cstdlib>

namespace zv::tools
{
namespace
{
    // Xlib turns down a display name without a colon before it opens any connection; JUCE falls back
    // to ":0" only for an empty one.
    constexpr const char* noDisplay = "none";
} // namespace

ScopedHiddenDisplay::ScopedHiddenDisplay()
{
    if (const char* display = std::getenv ("DISPLAY"))
        previous = display;
    ::setenv ("DISPLAY", noDisplay, 1);
}

ScopedHiddenDisplay::~ScopedHiddenDisplay()
{
    if (previous.has_value())
        ::setenv ("DISPLAY", previous->c_str(), 1);
    else
        ::unsetenv ("DISPLAY");
}
} // namespace zv::tools
