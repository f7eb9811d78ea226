#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The three colours of the current theme as the panels use them: the main accent and one per LFO. */
struct ThemeAccents
{
    juce::Colour main;
    juce::Colour lfoA;
    juce::Colour lfoB;

    /** The colour of LFO B when `useLfoB`, else of LFO A. */
    juce::Colour lfo (bool useLfoB) const noexcept { return useLfoB ? lfoB : lfoA; }
};

/** The processor's current theme, as read at this moment. */
ThemeAccents getThemeColours (const PluginAudioProcessor& processor);

/** The background every section of the main panel fills itself with. */
inline const juce::Colour sectionBackground { 0xff171616 };
} // namespace zv::Grelm2
