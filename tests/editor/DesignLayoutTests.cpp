#include "editor/DesignLayout.h"

#include "support/BareEditor.h"

#include <gtest/gtest.h>

// Rectangles in the 3114 x 1226 design space land in the parent's coordinates at any editor size.
TEST (DesignLayout, DesignRectanglesScaleIntoTheParentsCoordinates)
{
    zv::test::BareEditor editor; // the design functions only ask for an editor above the component
    juce::Component panel, child, orphan;
    editor.addAndMakeVisible (panel);
    panel.addAndMakeVisible (child);

    editor.setSize (1557, 613); // half the design size
    panel.setBounds (100, 50, 1000, 500);

    zv::Grelm2::setBoundsFromDesign (child, 400.0f, 200.0f, 304.0f, 104.0f);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (100, 50, 152, 52)); // 200 - 100, 100 - 50

    EXPECT_FLOAT_EQ (zv::Grelm2::scaleFromDesign (child, 1226.0f, false), 613.0f);
    EXPECT_FLOAT_EQ (zv::Grelm2::scaleFromDesignWidth (child, 3114.0f), 1557.0f);

    // Without an editor above it, nothing is scaled and nothing placed.
    EXPECT_FLOAT_EQ (zv::Grelm2::scaleFromDesign (orphan, 42.0f, true), 42.0f);
    EXPECT_TRUE (zv::Grelm2::getBoundsFromDesign (orphan, 1, 2, 3, 4).isEmpty());
}
