#pragma once

// Where the product's overlay box (the overwrite question, and every failure or notice it shows) puts
// its parts in an editor of a given size, and what the tests read of the screen around it.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zv::test
{
/** The box's title row, its row of buttons, and the width of one button with the gap beside it. */
struct OverlayBox
{
    OverlayBox (int w, int h)
    {
        const auto mx = juce::roundToInt (0.08 * w), my = juce::roundToInt (0.08 * h);
        const auto iw = w - 2 * mx, ih = h - 2 * my;
        const auto bw = juce::roundToInt (0.45 * iw), bh = juce::roundToInt (0.5 * ih);
        const juce::Rectangle<int> box (mx + iw / 2 - bw / 2, my + ih / 2 - bh / 2, bw, bh);
        const auto px = juce::roundToInt (0.07 * bw), py = juce::roundToInt (0.08 * bh);
        const auto x0 = box.getX() + px, y0 = box.getY() + py;
        const auto cw = bw - 2 * px, ch = bh - 2 * py;
        const auto th = std::min (ch, juce::roundToInt (0.24 * ch));
        const auto rh = std::min (ch - th, juce::roundToInt (0.22 * ch));
        const auto s = juce::roundToInt (0.025 * bw);
        buttonWidth = std::min (cw, (cw - s) / 2);
        gap = std::min (cw - buttonWidth, s);
        title = { x0, y0, cw, th };
        buttons = { x0, y0 + ch - rh, cw, rh };
    }

    juce::Rectangle<int> title, buttons;
    int buttonWidth = 0, gap = 0;
};

/** Where the overwrite question puts its "Save" and "Cancel" buttons. */
inline std::pair<juce::Rectangle<int>, juce::Rectangle<int>> overlayButtons (int w, int h)
{
    OverlayBox box (w, h);
    auto row = box.buttons;
    const auto save = row.removeFromLeft (box.buttonWidth);
    return { save, row.withTrimmedLeft (box.gap) };
}

/** Where a failure or notice puts its title and its one button, "Close". */
inline std::pair<juce::Rectangle<int>, juce::Rectangle<int>> failureBox (int w, int h)
{
    const OverlayBox box (w, h);
    return { box.title, box.buttons.withSizeKeepingCentre (box.buttonWidth, box.buttons.getHeight()) };
}

/** Pixels of the area near a colour. */
inline int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour main)
{
    int count = 0;
    for (int y = area.getY(); y < std::min (area.getBottom(), image.getHeight()); ++y)
        for (int x = area.getX(); x < std::min (area.getRight(), image.getWidth()); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += std::abs (c.getRed() - main.getRed()) + std::abs (c.getGreen() - main.getGreen())
                             + std::abs (c.getBlue() - main.getBlue()) < 60 ? 1 : 0;
        }
    return count;
}

/** Pixels of the area near the product's default main colour (the box's title is drawn in it). */
inline int countMainColour (const juce::Image& image, juce::Rectangle<int> area)
{
    return countColour (image, area, juce::Colour (0xffb91b18));
}

/** The mean brightness (0 to 1) of an area. */
inline float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int count = 0;
    for (int y = area.getY(); y < std::min (area.getBottom(), image.getHeight()); ++y)
        for (int x = area.getX(); x < std::min (area.getRight(), image.getWidth()); ++x, ++count)
            sum += image.getPixelAt (x, y).getBrightness();
    return count > 0 ? static_cast<float> (sum / count) : 0.0f;
}

/** The first row below `fromY` in column x where the screen now differs from `before`; -1 for none. */
inline int firstChangedRow (const juce::Image& before, const juce::Image& after, int x, int fromY)
{
    for (int y = fromY; y < std::min (before.getHeight(), after.getHeight()); ++y)
    {
        const auto a = before.getPixelAt (x, y), b = after.getPixelAt (x, y);
        if (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 24)
            return y;
    }
    return -1;
}
} // namespace zv::test
