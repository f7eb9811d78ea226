#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The three colours of the current theme: the main accent and one per LFO. */
struct ThemeColours
{
    juce::Colour main { 0xffb91b18 };
    juce::Colour lfoA { 0xffc69858 };
    juce::Colour lfoB { 0xff4c84d6 };

    /** The colour of LFO B when `useLfoB`, else of LFO A. */
    juce::Colour lfo (bool useLfoB) const noexcept { return useLfoB ? lfoB : lfoA; }
};

/** The processor's current theme. Until themes can be chosen this is the default theme. */
ThemeColours getThemeColours (const PluginAudioProcessor& processor);

/** The background every section of the main panel fills itself with. */
inline const juce::Colour sectionBackground { 0xff171616 };
} // namespace zv::Grelm2
