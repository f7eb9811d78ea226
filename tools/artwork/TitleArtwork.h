#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** The product's title as an SVG document of outlines (no font needed to show it). */
juce::String drawTitleSvg (const juce::File& fontsFolder);
} // namespace artwork
