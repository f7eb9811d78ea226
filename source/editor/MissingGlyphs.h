#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zv::Grelm2
{
/** Gives the product's face the few glyphs the editor shows that it lacks, drawn from its own letters
    so that they match it: today the phase symbol "φ" (an "o" crossed by the stem of an "l", from the
    ascender down to the descender). Does nothing for a face JUCE cannot add glyphs to. */
void addMissingGlyphs (juce::Typeface& typeface);
} // namespace zv::Grelm2
