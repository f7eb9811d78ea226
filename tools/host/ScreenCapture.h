#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zv::tools
{
/** The pixels the X server shows in an area of the screen (whatever window is in front there), read
    from the root window; only the part of the area that lies on the screen. A hosted plug-in editor is
    a native child window drawn by the plug-in's own code, so a snapshot of the host's components would
    show nothing of it. Returns an invalid image, with the reason in `error`, when there is no X
    display or the area is off the screen. */
juce::Image captureScreenArea (juce::Rectangle<int> area, juce::String& error);

/** Whether an X display can be opened (DISPLAY names a running server). */
bool isXDisplayAvailable();

/** Makes X errors harmless to the process, as hosts do: without a handler of the host's, Xlib ends
    the process on the first error, which JUCE's queries get when a window goes away under the pointer
    (JUCE inside a plug-in installs none). */
void ignoreXErrors();
} // namespace zv::tools
