#pragma once

#include "support/Pictures.h"

#include <juce_graphics/juce_graphics.h>

// Pictures of the artwork for a person to look at, written into the build tree.
namespace zv::test::artwork
{
inline const juce::Colour background { 0xff111111 };
inline const juce::Colour ink { 0xffd3d3d3 };

inline juce::File picturesFolder (const juce::String& subFolder)
{
    auto folder = test::picturesFolder (subFolder);
    folder.createDirectory();
    return folder;
}

using test::writePng;

/** Bounds of the pixels that differ from the background. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getBrightness() > background.getBrightness() + 0.08f)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}
} // namespace zv::test::artwork
