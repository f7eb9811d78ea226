/*
 * Builds the phase glyph for a custom typeface from the face's own outlines: the ring of its "o"
 * with a vertical bar as wide as its "l", centred on the ring and running from the top of the "l"
 * to the bottom of the "p". The glyph is added only to a juce::CustomTypeface, and only when all
 * three source outlines exist; in every other case the face is left unchanged.
 */
#include "editor/MissingGlyphs.h"

namespace zv::Grelm2
{
namespace
{
    constexpr juce::juce_wchar phi = 0x03c6;

    // Returns an empty path when the face has no glyph for the character, and uses only the first
    // glyph found.
    juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

        juce::Path outline;
        if (! glyphs.isEmpty())
            typeface.getOutlineForGlyph (glyphs.getFirst(), outline);
        return outline;
    }
} // namespace

void addMissingGlyphs (juce::Typeface& typeface)
{
    auto* custom = dynamic_cast<juce::CustomTypeface*> (&typeface);
    if (custom == nullptr)
        return;

    const auto ring = outlineOf (typeface, 'o');
    const auto ascender = outlineOf (typeface, 'l').getBounds();
    const auto descender = outlineOf (typeface, 'p').getBounds();
    if (ring.isEmpty() || ascender.isEmpty() || descender.isEmpty())
        return;

    const auto ringBounds = ring.getBounds();
    const auto stemWidth = ascender.getWidth();
    const auto stem = juce::Rectangle<float> (ringBounds.getCentreX() - stemWidth * 0.5f, ascender.getY(),
                                              stemWidth, descender.getBottom() - ascender.getY());

    // The stem must fill the ring's counter where it crosses it: add it in whichever direction the
    // face's own winding needs.
    const auto probe = juce::Point<float> (stem.getCentreX(), ringBounds.getCentreY());
    juce::Path glyph (ring);
    glyph.addRectangle (stem);
    // Paths use nonzero winding by default, so a rectangle wound the same way as the ring's inner
    // contour cancels it and leaves the counter hollow. In that case the stem is rebuilt as a
    // subpath drawn in the opposite direction.
    if (! glyph.contains (probe))
    {
        glyph = ring;
        glyph.startNewSubPath (stem.getTopLeft());
        glyph.lineTo (stem.getBottomLeft());
        glyph.lineTo (stem.getBottomRight());
        glyph.lineTo (stem.getTopRight());
        glyph.closeSubPath();
    }

    // The advance width of "o" is reused so the new glyph spaces like the letter it is built from.
    custom->addGlyph (phi, glyph, typeface.getStringWidth ("o"));
}
} // namespace zv::Grelm2
