#pragma once

#include <optional>
#include <string>

namespace zv::tools
{
/** Keeps a hosted plug-in off the X display while it lives: DISPLAY names no display for the time
    (restored afterwards, or removed again when it was not set).

    JUCE's VST3 wrapper starts a message thread in the plug-in that connects to the display as soon as
    an instance is made (to ":0" when DISPLAY is not set), whether or not an editor ever opens; when
    that display goes away, Xlib ends the whole process. Only an editor needs a display. Make it before
    loading the plug-in, and let it go only after the instance has gone (the plug-in's JUCE reads the
    variable again when its next first instance is made). Main thread, with no other thread running
    that reads the environment. */
class ScopedHiddenDisplay
{
public:
    ScopedHiddenDisplay();
    ~ScopedHiddenDisplay();

    ScopedHiddenDisplay (const ScopedHiddenDisplay&) = delete;
    ScopedHiddenDisplay& operator= (const ScopedHiddenDisplay&) = delete;

private:
    std::optional<std::string> previous;
};
} // namespace zv::tools
