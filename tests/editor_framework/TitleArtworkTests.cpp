#include "editor_framework/ArtworkPictures.h"

#include <ProductArt.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The product's title artwork, an embedded SVG the product editor puts on its logo button.
namespace
{
namespace pictures = zv::test::artwork;

std::unique_ptr<juce::Drawable> loadTitle()
{
    return juce::Drawable::createFromImageData (ProductArt::title_svg, (size_t) ProductArt::title_svgSize);
}

juce::Image renderTitle (const juce::Drawable& title, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (pictures::background);
    title.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

TEST (TitleArtwork, ParsesAsAnSvgOf420By185_58WithTheNameAsOutlines)
{
    const juce::String svg (ProductArt::title_svg, (size_t) ProductArt::title_svgSize);
    EXPECT_FALSE (svg.contains ("<text")) << "no font may be needed to show it";

    const auto title = loadTitle();
    ASSERT_NE (title, nullptr);
    const auto* composite = dynamic_cast<const juce::DrawableComposite*> (title.get());
    ASSERT_NE (composite, nullptr);

    const auto area = composite->getContentArea();
    EXPECT_NEAR (area.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (area.getY(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (area.getWidth(), 420.0f, 0.01f);
    EXPECT_NEAR (area.getHeight(), 185.58f, 0.01f);

    // The drawing lies inside the artwork's area and spans most of its width.
    const auto drawn = title->getDrawableBounds();
    EXPECT_TRUE (area.expanded (0.5f).contains (drawn)) << drawn.toString();
    EXPECT_GT (drawn.getWidth(), 0.9f * area.getWidth());
}

// "Grelm" in light grey, then the "2" in mid grey to its right. Also the pictures at full and at a
// quarter size (about what the editor's header shows).
TEST (TitleArtwork, ShowsTheNameInLightGreyFollowedByTheDigitInMidGrey)
{
    const auto title = loadTitle();
    ASSERT_NE (title, nullptr);
    const auto folder = pictures::picturesFolder ("artwork");

    const auto full = renderTitle (*title, 420, 186);
    ASSERT_TRUE (pictures::writePng (full, folder.getChildFile ("title_420x186.png")));
    ASSERT_TRUE (pictures::writePng (renderTitle (*title, 105, 47), folder.getChildFile ("title_105x47.png")));

    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= 6;
    };

    // Only pixels inside a shape count (the pixel and its four neighbours alike): the soft edges of
    // light letters on the dark ground pass through mid grey as well.
    auto solid = [&] (int x, int y, juce::Colour colour)
    {
        return near (full.getPixelAt (x, y), colour) && near (full.getPixelAt (x - 1, y), colour)
               && near (full.getPixelAt (x + 1, y), colour) && near (full.getPixelAt (x, y - 1), colour)
               && near (full.getPixelAt (x, y + 1), colour);
    };

    int lightCount = 0, midCount = 0, lightRight = 0, midLeft = full.getWidth();

    for (int y = 1; y < full.getHeight() - 1; ++y)
        for (int x = 1; x < full.getWidth() - 1; ++x)
        {
            if (solid (x, y, juce::Colour (0xffd8d8d8)))
            {
                ++lightCount;
                lightRight = juce::jmax (lightRight, x);
            }
            else if (solid (x, y, juce::Colour (0xff757575)))
            {
                ++midCount;
                midLeft = juce::jmin (midLeft, x);
            }
        }

    EXPECT_GT (lightCount, 2000);
    EXPECT_GT (midCount, 300);
    EXPECT_LT (lightRight, midLeft);
}
} // namespace
