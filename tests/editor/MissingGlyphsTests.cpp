#include "editor/Grelm2LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
juce::Rectangle<float> outlineBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds();
}
} // namespace

// The LFO panel's phase caption is "∆φ"; the product face has no "φ" of its own, so it gets one
// built from its "o" and the stem of its "l" instead of an empty box.
TEST (MissingGlyphs, ThePhaseSymbolIsAnOCrossedByAStem)
{
    const auto fonts = zv::Grelm2::Grelm2LookAndFeel::Fonts::getSharedInstance();
    const auto font = fonts->montserrat.withHeight (100.0f);

    const auto phi = outlineBounds (font, juce::String::charToString (0x03c6));
    const auto o = outlineBounds (font, "o");
    const auto l = outlineBounds (font, "l");
    const auto p = outlineBounds (font, "p");

    ASSERT_FALSE (phi.isEmpty());
    EXPECT_NEAR (phi.getWidth(), o.getWidth(), 0.5f);
    EXPECT_NEAR (phi.getY(), l.getY(), 0.5f);            // up to the ascender
    EXPECT_NEAR (phi.getBottom(), p.getBottom(), 0.5f);  // down to the descender
    EXPECT_NEAR (font.getStringWidthFloat (juce::String::charToString (0x03c6)), font.getStringWidthFloat ("o"), 0.01f);
}
