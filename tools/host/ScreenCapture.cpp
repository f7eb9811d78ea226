// The only file of the host that speaks X11 itself: its macros (None, Bool, Status ...) clash with
// JUCE's names, so JUCE's headers come first and nothing else includes X11.

#include "host/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace zv::tools
{
namespace
{
    // Deleter for the unique_ptrs below, so every return path closes the connection XOpenDisplay
    // opened.
    struct DisplayCloser
    {
        void operator() (Display* display) const { XCloseDisplay (display); }
    };

    // Frees the XImage that XGetImage returns, on every return path after it.
    struct ImageDestroyer
    {
        void operator() (XImage* image) const { XDestroyImage (image); }
    };

    // The position of a channel mask's lowest bit and its width, to read 8-bit channels from a pixel.
    struct Channel
    {
        // Skips the mask's zero bits, counting them into shift, then counts its run of ones into
        // bits: a 565 red mask 0xF800 gives shift 11, bits 5. A zero mask leaves both at 0, and
        // read then gives 0.
        explicit Channel (unsigned long mask)
        {
            if (mask == 0)
                return;
            while ((mask & 1ul) == 0)
            {
                mask >>= 1;
                ++shift;
            }
            while ((mask & 1ul) != 0)
            {
                mask >>= 1;
                ++bits;
            }
        }

        juce::uint8 read (unsigned long pixel) const noexcept
        {
            if (bits == 0)
                return 0;
            const auto value = (pixel >> shift) & ((1ul << bits) - 1ul);
            // Wider channels drop low bits (10-bit 1023 >> 2 is 255); narrower ones scale by 255
            // over their maximum (5-bit 31 gives 255, 16 gives 131).
            return static_cast<juce::uint8> (bits >= 8 ? value >> (bits - 8) : value * 255ul / ((1ul << bits) - 1ul));
        }

        int shift = 0, bits = 0;
    };
} // namespace

void ignoreXErrors()
{
    // Process-wide: the lambda captures nothing, so it converts to the plain function pointer Xlib
    // takes.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

bool isXDisplayAvailable()
{
    // Opens a connection and closes it again at once; nothing is kept for later calls.
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    return display != nullptr;
}

juce::Image captureScreenArea (juce::Rectangle<int> area, juce::String& error)
{
    // Each capture opens its own connection, closed when the function returns.
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
    {
        error = "no X display to read (DISPLAY is not set or names no running server)";
        return {};
    }

    const auto root = DefaultRootWindow (display.get());
    XWindowAttributes attributes {};
    // The root window's size is the screen's; the attributes start at zero, so if the query fails
    // the screen is 0 x 0 and the area is reported as off it.
    XGetWindowAttributes (display.get(), root, &attributes);

    const auto screen = juce::Rectangle<int> (0, 0, attributes.width, attributes.height);
    // Clips to the screen: (1800, 0, 400, 300) on a 1920 x 1080 screen becomes (1800, 0, 120,
    // 300).
    area = area.getIntersection (screen);
    if (area.isEmpty())
    {
        error = "the area is not on the " + juce::String (attributes.width) + " x " + juce::String (attributes.height)
              + " screen";
        return {};
    }

    // Whatever the other connections (the plug-in's) have drawn has reached the server.
    XSync (display.get(), 0);

    // ZPixmap with AllPlanes gives whole pixel values, which XGetPixel reads and the image's own
    // masks split.
    const std::unique_ptr<XImage, ImageDestroyer> pixels (XGetImage (display.get(), root, area.getX(), area.getY(),
                                                                     static_cast<unsigned int> (area.getWidth()),
                                                                     static_cast<unsigned int> (area.getHeight()),
                                                                     AllPlanes, ZPixmap));
    if (pixels == nullptr)
    {
        error = "the X server gave no pixels for " + area.toString();
        return {};
    }

    const Channel red (pixels->red_mask), green (pixels->green_mask), blue (pixels->blue_mask);

    // Not cleared first: the loop below sets every pixel.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // One call per pixel, so depth and byte order are the XImage's concern.
            const auto pixel = XGetPixel (pixels.get(), x, y);
            data.setPixelColour (x, y, juce::Colour (red.read (pixel), green.read (pixel), blue.read (pixel)));
        }

    return image;
}
} // namespace zv::tools
