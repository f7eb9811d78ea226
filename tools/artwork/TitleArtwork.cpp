/*
 * Lays out the title text in a typeface from the fonts folder, turns the glyphs into outlines and
 * returns them as an SVG document of fixed size. The first five glyphs and the rest become two
 * differently coloured path elements. Both get one shared transform, so they stay aligned.
 */
#include "TitleArtwork.h"
#include "IconDrawings.h"
#include "PathTools.h"

namespace artwork
{
namespace
{
    constexpr float width = 420.0f, height = 185.5815f;
    constexpr auto nameColour = "#d8d8d8", digitColour = "#757575";
} // namespace

juce::String drawTitleSvg (const juce::File& fontsFolder)
{
    const auto typeface = loadTypeface (fontsFolder.getChildFile ("Montserrat-Regular.ttf"));
    juce::Font font (typeface);
    font.setHeight (100.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "Grelm2", 0, 0);

    juce::Path name, digit;
    // Glyphs before index 5 go to the name path and the remaining ones to the digit path.
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path glyph;
        glyphs.getGlyph (i).createPath (glyph);
        (i < 5 ? name : digit).addPath (glyph);
    }

    // Scale the line to the artwork's width, less a margin, and centre it.
    juce::Path all (name);
    all.addPath (digit);
    const auto bounds = all.getBounds();
    constexpr float margin = 6.0f;
    const auto scale = (width - 2 * margin) / bounds.getWidth();
    const auto placement = juce::AffineTransform::translation (-bounds.getCentreX(), -bounds.getCentreY())
                               .scaled (scale)
                               .translated (width / 2, height / 2);
    name.applyTransform (placement);
    digit.applyTransform (placement);

    // The stroke width follows the scale, so the thickening of the outlines stays the same
    // relative to the glyphs: 1.36 × 2.2 is written as 2.99.
    const auto strokeWidth = juce::String (scale * 2.2f, 2);

    auto pathElement = [&] (const juce::Path& p, const char* colour)
    {
        return juce::String ("  <path fill=\"") + colour + "\" stroke=\"" + colour + "\" stroke-width=\"" + strokeWidth
               + "\" stroke-linejoin=\"round\" d=\"" + toSvgPathData (p, 2) + "\"/>\n";
    };

    const auto w = juce::String (width), h = juce::String (height, 4);

    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
           + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n"
           + pathElement (name, nameColour) + pathElement (digit, digitColour) + "</svg>\n";
}
} // namespace artwork
