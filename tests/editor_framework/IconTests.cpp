/*
 * Tests the icon paths listed in iconCases against their stored resources and against each other.
 * Each icon must be a non-empty path using the non-zero winding rule, start at the origin and have
 * its listed proportions. Each must also match byte for byte the resource stored under its name
 * plus "_bin", and be built afresh on each call. The same table drives the parameterised IconShape
 * suite and the contact sheet. IconCutOut checks that points inside holes are empty and nearby
 * points are ink, and undo is checked point by point as the horizontal mirror of redo. The
 * rendering tests write PNGs through the pictures helpers for a person to look at, and also check
 * that the ink fills and centres its square.
 */
#include "editor_framework/ArtworkPictures.h"
#include "editor_framework/Icons.h"

#include <FrameworkFonts.h>
#include <FrameworkIcons.h>
#include <gtest/gtest.h>

namespace
{
namespace Icons = zv::pluginCore::Icons;
namespace pictures = zv::test::artwork;

// One row of the icon table: the name is both the gtest case name and, with "_bin" appended, the
// resource key.
struct IconCase
{
    const char* name;
    // A plain function pointer, so each Icons function listed must take no arguments and return
    // its path by value.
    juce::Path (*make)();
    float width, height; // listed proportions
};

// Width and height count only as a ratio: the shape test compares the path's width over height
// with this one, e.g. 548/575 ≈ 0.953 for the dice, within 1 % of it.
const IconCase iconCases[] = {
    { "makerLogo", Icons::makerLogo, 360, 85 },
    { "dice", Icons::dice, 548, 575 },
    { "copy", Icons::copy, 207, 256 },
    { "letterB", Icons::letterB, 45, 64 },
    { "letterA", Icons::letterA, 64, 64 },
    { "redo", Icons::redo, 370, 396 },
    { "undo", Icons::undo, 370, 396 },
    { "chevronRight", Icons::chevronRight, 9, 16 },
    { "padlock", Icons::padlock, 85, 100 },
    { "chainLink", Icons::chainLink, 22, 17 },
    { "musicNote", Icons::musicNote, 7, 16 },
    { "waveRampUp", Icons::waveRampUp, 30, 20 },
    { "waveTriangle", Icons::waveTriangle, 30, 20 },
    { "waveSquare", Icons::waveSquare, 30, 20 },
    { "waveSine", Icons::waveSine, 30, 20 },
    { "waveRandom", Icons::waveRandom, 30, 20 },
    { "filterComb", Icons::filterComb, 24, 12 },
    { "filterBandPass", Icons::filterBandPass, 25, 15 },
    { "filterHighPass", Icons::filterHighPass, 25, 15 },
    { "filterLowPass", Icons::filterLowPass, 25, 15 },
};

// Looks the icon's resource up by name; a missing resource gives an empty block, which the
// stored-bytes test then rejects through its size check.
juce::MemoryBlock storedBytes (const juce::String& name)
{
    int size = 0;
    const auto* data = FrameworkIcons::getNamedResource ((name + "_bin").toRawUTF8(), size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

/** The icon filled in light grey, fitted and centred in a square of the given size on the dark
    background of the header. */
juce::Image renderIcon (const juce::Path& icon, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.fillAll (pictures::background);
    g.setColour (pictures::ink);
    // The fit keeps proportions, so the longer side fills the square and the shorter side is
    // centred, which the centring checks below rely on.
    g.fillPath (icon, icon.getTransformToScaleToFit (juce::Rectangle<float> (0, 0, (float) size, (float) size), true));
    return image;
}

// gtest calls this overload to print a parameter, so a failure names the icon instead of dumping
// the struct's bytes.
void PrintTo (const IconCase& icon, std::ostream* os) { *os << icon.name; }

class IconShape : public ::testing::TestWithParam<IconCase>
{
};

TEST_P (IconShape, LoadsAsANonZeroPathOfTheListedProportionsAtTheOrigin)
{
    const auto& icon = GetParam();
    const auto path = icon.make();
    ASSERT_FALSE (path.isEmpty());
    EXPECT_TRUE (path.isUsingNonZeroWinding());

    // Callers mirror an icon as "width minus x", so its bounds start at the origin.
    const auto bounds = path.getBounds();
    // The tolerance scales with the icon, 0.1 % of its own width or height, so large and small
    // source coordinates are judged alike.
    EXPECT_NEAR (bounds.getX(), 0.0f, 1.0e-3f * bounds.getWidth());
    EXPECT_NEAR (bounds.getY(), 0.0f, 1.0e-3f * bounds.getHeight());
    // The ratio may be off by 1 % of itself: for letterB, 45/64 ≈ 0.703, so about 0.007 either
    // way.
    EXPECT_NEAR (bounds.getWidth() / bounds.getHeight(), icon.width / icon.height, 0.01f * icon.width / icon.height);
}

TEST_P (IconShape, IsStoredExactlyAsJuceWritesAPathStreamFollowedByTwoZeroBytes)
{
    const auto& icon = GetParam();
    const auto stored = storedBytes (icon.name);
    // More than three bytes: room for at least a winding marker and the two trailing zeros, so an
    // empty or missing resource fails here.
    ASSERT_GT (stored.getSize(), 3u);

    juce::MemoryOutputStream rewritten;
    icon.make().writePathToStream (rewritten);
    // The stored resource ends with two zero bytes after the path stream; appending them lets the
    // whole blocks compare equal.
    rewritten.writeByte (0);
    rewritten.writeByte (0);

    // writePathToStream begins with a winding marker, and 'n' is the non-zero one, so the stored
    // bytes agree with the winding check above.
    EXPECT_EQ (stored[0], 'n');
    EXPECT_TRUE (rewritten.getMemoryBlock() == stored);
}

TEST_P (IconShape, EveryCallReturnsANewPath)
{
    const auto& icon = GetParam();
    auto first = icon.make();
    const auto original = first.getBounds();
    // The first result is emptied and reshaped; if make handed back a shared path, the second
    // call's bounds would be this small rectangle at -5, -5.
    first.clear();
    first.addRectangle (-5.0f, -5.0f, 1.0f, 1.0f);

    EXPECT_EQ (icon.make().getBounds(), original);
}

// Filled at 16, 32 and 96 px: pictures for a person, and a check that the ink fills the square in
// the icon's longer direction and sits in its middle (no stray points widening the bounds).
TEST_P (IconShape, FillsItsSquareCentredAtSmallAndLargeSizes)
{
    const auto& icon = GetParam();
    const auto folder = pictures::picturesFolder ("icons");

    for (const int size : { 16, 32, 96 })
    {
        const auto image = renderIcon (icon.make(), size);
        ASSERT_TRUE (pictures::writePng (image, folder.getChildFile (juce::String (icon.name) + "_" + juce::String (size) + ".png")));

        const auto ink = pictures::inkBounds (image);
        ASSERT_FALSE (ink.isEmpty()) << size << " px, ink " << ink.toString();
        // The longer side may lose a pixel at its anti-aliased edges, hence size - 1: at 16 px the
        // ink must span at least 15.
        EXPECT_GE (juce::jmax (ink.getWidth(), ink.getHeight()), size - 1) << size << " px, ink " << ink.toString();
        // Within one pixel of size / 2, so an offset path, or a stray point that widens the bounds
        // on one side, fails.
        EXPECT_NEAR (ink.toFloat().getCentreX(), size / 2.0f, 1.0f) << size << " px, ink " << ink.toString();
        EXPECT_NEAR (ink.toFloat().getCentreY(), size / 2.0f, 1.0f) << size << " px, ink " << ink.toString();
    }
}

// Each case is named after its icon, so names must stay unique and valid as gtest identifiers.
INSTANTIATE_TEST_SUITE_P (Icons, IconShape, ::testing::ValuesIn (iconCases),
                          [] (const ::testing::TestParamInfo<IconCase>& testCase) { return std::string (testCase.param.name); });

TEST (Icons, UndoIsTheMirrorImageOfRedo)
{
    const auto redo = Icons::redo(), undo = Icons::undo();
    // Both paths start at the origin, so redo's own width is the mirror axis: each x in undo
    // should equal width minus the matching x in redo.
    const auto width = redo.getBounds().getWidth();
    juce::Path::Iterator r (redo), u (undo);
    int elements = 0;

    while (r.next())
    {
        ASSERT_TRUE (u.next());
        ASSERT_EQ (r.elementType, u.elementType);
        // Path::Iterator fills x1 to x3 only as far as the element needs: three points for a
        // cubic, two for a quadratic, none for a close, one for a move or line. Only those are
        // compared.
        const int points = r.elementType == juce::Path::Iterator::cubicTo       ? 3
                           : r.elementType == juce::Path::Iterator::quadraticTo ? 2
                           : r.elementType == juce::Path::Iterator::closePath   ? 0
                                                                                : 1;
        const float rx[] = { r.x1, r.x2, r.x3 }, ry[] = { r.y1, r.y2, r.y3 };
        const float ux[] = { u.x1, u.x2, u.x3 }, uy[] = { u.y1, u.y2, u.y3 };

        for (int i = 0; i < points; ++i)
        {
            EXPECT_NEAR (ux[i], width - rx[i], 1.0e-3f) << "element " << elements;
            EXPECT_NEAR (uy[i], ry[i], 1.0e-3f) << "element " << elements;
        }

        ++elements;
    }

    // Undo may have no elements beyond redo's, and more than three elements rules out two
    // trivially small paths passing together.
    EXPECT_FALSE (u.next());
    EXPECT_GT (elements, 3);
}

// Holes are cut by running the other way round under the non-zero rule; one drawn the same way
// round as its shape would be filled in. Points are fractions of the icon's bounds.
struct CutOutCase
{
    const char* name;
    juce::Path (*make)();
    // Fractions of the path bounds: (0, 0) is the top left and (1, 1) the bottom right.
    juce::Point<float> hole, solid;
};

void PrintTo (const CutOutCase& c, std::ostream* os) { *os << c.name; }

class IconCutOut : public ::testing::TestWithParam<CutOutCase>
{
};

TEST_P (IconCutOut, IsOpenWhileTheShapeAroundItIsFilled)
{
    const auto& c = GetParam();
    const auto path = c.make();
    const auto bounds = path.getBounds();
    // E.g. for bounds 360 by 85 at the origin, the fraction (0.118, 0.5) lands at about (42.5,
    // 42.5).
    auto at = [&bounds] (juce::Point<float> fraction)
    { return bounds.getTopLeft() + juce::Point<float> (fraction.x * bounds.getWidth(), fraction.y * bounds.getHeight()); };

    // contains follows the path's winding rule, so a hole drawn the same way round as its shape
    // counts as filled and fails here.
    EXPECT_FALSE (path.contains (at (c.hole)));
    EXPECT_TRUE (path.contains (at (c.solid)));
}

INSTANTIATE_TEST_SUITE_P (Icons, IconCutOut,
                          ::testing::Values (CutOutCase { "letterA_counter", Icons::letterA, { 0.5f, 0.5f }, { 0.5f, 0.68f } },
                                             CutOutCase { "letterB_upperCounter", Icons::letterB, { 0.48f, 0.295f }, { 0.15f, 0.3f } },
                                             CutOutCase { "letterB_lowerCounter", Icons::letterB, { 0.52f, 0.7f }, { 0.45f, 0.49f } },
                                             CutOutCase { "dice_topPip", Icons::dice, { 0.5f, 0.215f }, { 0.5f, 0.08f } },
                                             CutOutCase { "padlock_keyhole", Icons::padlock, { 0.5f, 0.66f }, { 0.2f, 0.85f } },
                                             CutOutCase { "makerLogo_wave", Icons::makerLogo, { 0.118f, 0.5f }, { 0.118f, 0.1f } }),
                          [] (const ::testing::TestParamInfo<CutOutCase>& testCase) { return std::string (testCase.param.name); });

// One sheet with every icon at 96, 32 and 16 px, named, so a person sees the set together.
TEST (Icons, ContactSheet)
{
    constexpr int columns = 5, cell = 150;
    // Ceiling division: 20 icons in 5 columns gives (20 + 4) / 5 = 4 rows.
    const auto rows = ((int) std::size (iconCases) + columns - 1) / columns;
    juce::Image sheet (juce::Image::ARGB, columns * cell, rows * cell, true);
    juce::Graphics g (sheet);
    g.fillAll (pictures::background);

    // The label face comes from embedded font data, so the sheet does not depend on which system
    // fonts are installed.
    const auto face = juce::Typeface::createSystemTypefaceFor (FrameworkFonts::BarlowRegular_ttf,
                                                               (size_t) FrameworkFonts::BarlowRegular_ttfSize);
    juce::Font font (face);
    font.setHeight (14.0f);
    g.setFont (font);

    for (int i = 0; i < (int) std::size (iconCases); ++i)
    {
        const auto& icon = iconCases[i];
        const juce::Rectangle<int> area ((i % columns) * cell, (i / columns) * cell, cell, cell);
        const auto path = icon.make();

        g.setColour (pictures::ink);
        // Three copies per 150 px cell: 96 px at the top left shifted 6 px right, 32 px and 16 px
        // near the right edge, with the name in the bottom 30 px.
        g.fillPath (path, path.getTransformToScaleToFit (area.withTrimmedTop (8).withSize (96, 96).translated (6, 0).toFloat(), true));
        g.fillPath (path, path.getTransformToScaleToFit (juce::Rectangle<float> ((float) area.getRight() - 40.0f, (float) area.getY() + 20.0f, 32.0f, 32.0f), true));
        g.fillPath (path, path.getTransformToScaleToFit (juce::Rectangle<float> ((float) area.getRight() - 32.0f, (float) area.getY() + 70.0f, 16.0f, 16.0f), true));
        g.setColour (juce::Colours::grey);
        g.drawText (icon.name, area.withTrimmedTop (cell - 30).reduced (6, 0), juce::Justification::centredLeft);
    }

    EXPECT_TRUE (pictures::writePng (sheet, pictures::picturesFolder ("icons").getChildFile ("all_icons.png")));
}

TEST (Icons, MakerLogoPictures)
{
    const auto logo = Icons::makerLogo();

    for (const int width : { 90, 180, 360 })
    {
        // The height follows the 360:85 proportion plus 8 px: width 90 gives 21 + 8 = 29. The
        // image is also 8 px wider, and reduced (4) leaves a 4 px border on every side.
        const auto height = juce::roundToInt (width * 85.0f / 360.0f) + 8;
        juce::Image image (juce::Image::ARGB, width + 8, height, true);
        juce::Graphics g (image);
        g.fillAll (pictures::background);
        g.setColour (pictures::ink);
        g.fillPath (logo, logo.getTransformToScaleToFit (image.getBounds().reduced (4).toFloat(), true));
        EXPECT_TRUE (pictures::writePng (image, pictures::picturesFolder ("icons").getChildFile ("makerLogo_w" + juce::String (width) + ".png")));
    }
}
} // namespace
