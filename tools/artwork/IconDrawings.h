#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artwork
{
struct IconArtwork
{
    juce::String name;       // also the file name: <name>.bin
    juce::Path path;         // fitted to exactly width x height
    float width = 0, height = 0;
    float distortion = 0;    // how far the drawing had to be stretched to fit (0 = not at all)
};

/** Every icon of the framework, in the order of the Icons interface. `fontsFolder` holds the faces
    the maker's wordmark is cut from. */
std::vector<IconArtwork> drawIcons (const juce::File& fontsFolder);

juce::Typeface::Ptr loadTypeface (const juce::File& file);
} // namespace artwork
