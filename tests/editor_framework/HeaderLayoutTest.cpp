// The header and the presets bar under a look-and-feel that does not lay them out: their own layouts,
// in integer pixels, as tables.

#include "TestProcessor.h"
#include "editor_framework/LookAndFeel.h"
#include "editor_framework/PluginHeaderComponent.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace zv::pluginCore
{
namespace
{
using R = juce::Rectangle<int>;

/** The framework's look-and-feel as the default: it gives the header's colours but lays out neither
    the header nor the bar. */
struct FrameworkLook
{
    FrameworkLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~FrameworkLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    LookAndFeel look;
};

struct BarCase
{
    const char* name;
    int width, height;
    R previous, next, nameButton;

    friend void PrintTo (const BarCase& c, std::ostream* os) { *os << c.name; }
};

class PresetsBarOwnLayout : public ::testing::TestWithParam<BarCase>
{
};

TEST_P (PresetsBarOwnLayout, ArrowsAtBothEndsTheNameBetween)
{
    const auto& c = GetParam();
    FrameworkLook look;
    test::TestProcessor processor;
    PresetsBar bar (processor.getPresetsManager(), &processor.getUndoManager());
    bar.setSize (c.width, c.height);
    EXPECT_EQ (bar.getPreviousButton().getBounds(), c.previous);
    EXPECT_EQ (bar.getNextButton().getBounds(), c.next);
    EXPECT_EQ (bar.getNameButton().getBounds(), c.nameButton);
}

INSTANTIATE_TEST_SUITE_P (Sizes, PresetsBarOwnLayout,
                          ::testing::Values (BarCase { "wide300x60", 300, 60, R (0, 10, 60, 40), R (240, 10, 60, 40), R (60, 0, 180, 60) },
                                             BarCase { "narrow40x60", 40, 60, R (0, 10, 40, 40), R (40, 10, 0, 40), R (40, 0, 0, 60) },
                                             BarCase { "empty", 0, 0, R (0, 0, 0, 0), R (0, 0, 0, 0), R (0, 0, 0, 0) }),
                          test::CaseName());

TEST (HeaderOwnLayout, LogosAtTheEndsMenuABAndTheBarInTheRowAndNoRandomiseWithoutARandomiser)
{
    FrameworkLook look;
    test::TestProcessor processor;
    ASSERT_EQ (processor.getParameterRandomizer(), nullptr);
    PluginHeaderComponent header (processor, true);
    header.setSize (1000, 150);

    EXPECT_EQ (header.productLogoButton.getBounds(), R (30, 15, 94, 120));
    EXPECT_EQ (header.makerLogoButton.getBounds(), R (782, 15, 188, 120));
    EXPECT_EQ (header.menuButton.getBounds(), R (352, 46, 58, 58));
    EXPECT_EQ (header.aButton.getBounds(), R (441, 32, 52, 52));
    EXPECT_EQ (header.copyABButton.getBounds(), R (493, 32, 52, 52));
    EXPECT_EQ (header.bButton.getBounds(), R (545, 32, 52, 52));
    EXPECT_EQ (header.getPresetsBar().getBounds(), R (597, 32, 65, 86));
    EXPECT_EQ (header.randomizeButton.getParentComponent(), nullptr);

    // The bar's menu is compact: presets only, the actions are the header's.
    EXPECT_TRUE (header.getPresetsBar().isCompactMenu());
    EXPECT_TRUE (header.getPresetsBar().getPresetsMenu().menu.isEmpty());
}

// A theme's new header colour redraws every icon in colours that contrast with it.
TEST (HeaderOwnLayout, ANewBackgroundColourRedrawsTheIcons)
{
    FrameworkLook look;
    test::TestProcessor processor;
    PluginHeaderComponent header (processor, true);
    const auto before = header.undoButton.getNormalImage()->createCopy();

    header.setColour (PluginHeaderComponent::backgroundColourId, juce::Colours::white);
    const auto* after = dynamic_cast<const juce::DrawablePath*> (header.undoButton.getNormalImage());
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getFill().colour, juce::Colours::white.contrasting (0.8f));
    EXPECT_NE (dynamic_cast<const juce::DrawablePath*> (before.get())->getFill().colour, after->getFill().colour);
}
} // namespace
} // namespace zv::pluginCore
