/*
 * Tests the tooltip strip, which shows the tooltip of whatever control is under the mouse and
 * splits text marked with double asterisks into normal and emphasised runs. A fixture gives the
 * strip a look-and-feel and a 600 by 30 size. The test subclass replaces the mouse lookup with a
 * settable pointer and runs the strip's timer callback directly, so each hover is polled
 * synchronously. Tests then read back the attributed text, the fonts, the opacity and a rendered
 * snapshot.
 */
#include "editor_framework/LookAndFeel.h"
#include "editor_framework/TooltipDisplayComponent.h"
#include "platform/ForegroundWindow.h"
#include "support/EditorTestUtils.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace zv::pluginCore
{
namespace
{
// The strip with a stand-in for the mouse.
struct TestStrip : public TooltipDisplayComponent
{
    // Returned by the overridden lookup in place of a real mouse query; null means nothing is
    // under the mouse.
    juce::Component* componentUnderMouse = nullptr;
    juce::Component* findComponentUnderMouse() const override { return componentUnderMouse; }

    // Sets the component and polls at once, so a test sees the result without waiting for the
    // timer to fire.
    void hover (juce::Component* c)
    {
        componentUnderMouse = c;
        timerCallback();
    }
};

struct TooltipButton : public juce::TextButton
{
    explicit TooltipButton (const juce::String& tip) { setTooltip (tip); }
};

struct StripFixture : ::testing::Test
{
    StripFixture()
    {
        strip.setLookAndFeel (&lookAndFeel);
        strip.setBounds (0, 0, 600, 30);
    }
    // Detaches the look-and-feel in the destructor body, which runs before either member is
    // destroyed.
    ~StripFixture() override { strip.setLookAndFeel (nullptr); }

    LookAndFeel lookAndFeel;
    TestStrip strip;
};

//==============================================================================
struct MarkupCase
{
    const char* name;
    const char* tooltip;
    std::vector<std::pair<std::string, bool>> runs; // text, emphasised; neighbours alike are one run

    friend void PrintTo (const MarkupCase& c, std::ostream* os) { *os << c.name; }
};

class EmphasisMarkup : public StripFixture, public ::testing::WithParamInterface<MarkupCase>
{
};

TEST_P (EmphasisMarkup, SplitsIntoNormalAndEmphasisedRuns)
{
    TooltipButton control (GetParam().tooltip);
    strip.hover (&control);

    const auto& text = strip.getAttributedText();
    // Each run must be its own attribute, and checking the count first keeps the loop below from
    // indexing past the expected runs.
    ASSERT_EQ (text.getNumAttributes(), static_cast<int> (GetParam().runs.size()));

    const auto normal = lookAndFeel.findColour (TooltipDisplayComponent::textColourId);
    const auto emphasised = lookAndFeel.findColour (TooltipDisplayComponent::emphasisedTextColourId);

    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        const auto& attribute = text.getAttribute (i);
        const auto& [expectedText, expectEmphasis] = GetParam().runs[static_cast<size_t> (i)];
        EXPECT_EQ (text.getText().substring (attribute.range.getStart(), attribute.range.getEnd()), juce::String (expectedText));
        EXPECT_EQ (attribute.colour, expectEmphasis ? emphasised : normal) << i;
        // Emphasis is told apart by the bold font's typeface as well as by colour.
        EXPECT_EQ (attribute.font.getTypefacePtr() == strip.getBoldFont().getTypefacePtr(), expectEmphasis) << i;
    }
    // The markers themselves never reach the displayed text.
    EXPECT_FALSE (text.getText().contains ("**"));
}

// Unmatched markers are dropped. In oddMarks the mark before d has no partner, so " c " and "d"
// join into the one normal run " c d". In endsInMark the trailing pair leaves just "Drive".
INSTANTIATE_TEST_SUITE_P (
    Tooltips, EmphasisMarkup,
    ::testing::Values (MarkupCase { "plain", "Drive amount", { { "Drive amount", false } } },
                       MarkupCase { "oneWord", "Turn **drive** up", { { "Turn ", false }, { "drive", true }, { " up", false } } },
                       MarkupCase { "leading", "**Drive** amount", { { "Drive", true }, { " amount", false } } },
                       MarkupCase { "trailingMark", "Turn **drive**", { { "Turn ", false }, { "drive", true } } },
                       MarkupCase { "oddMarks", "a **b** c **d", { { "a ", false }, { "b", true }, { " c d", false } } },
                       MarkupCase { "endsInMark", "Drive**", { { "Drive", false } } },
                       MarkupCase { "two", "**A** or **B**", { { "A", true }, { " or ", false }, { "B", true } } }),
    test::CaseName());

//==============================================================================
TEST_F (StripFixture, ShowsTheTooltipOfTheControlUnderTheMouseAndClearsOnAControlWithout)
{
    TooltipButton withTip ("Gain of the output");
    juce::Component withoutTip;

    strip.hover (&withTip);
    EXPECT_EQ (strip.getTooltipText(), "Gain of the output");

    strip.hover (&withoutTip);
    EXPECT_TRUE (strip.getTooltipText().isEmpty());
    // Moving onto a component with no tooltip clears the text instead of keeping the last one.
    EXPECT_EQ (strip.getAttributedText().getNumAttributes(), 0); // no idle text in this system
}

TEST_F (StripFixture, ClearsWhenAnotherApplicationComesToTheFront)
{
    TooltipButton control ("Gain");
    strip.hover (&control);
    ASSERT_EQ (strip.getTooltipText(), "Gain");

    // For this scope the foreground check reports that no window of this process is in front.
    const platform::ScopedForegroundWindowOverride otherInFront ([] { return false; });
    strip.timerCallback(); // the mouse has not moved
    // Nothing under the mouse changed, so the clearing comes from the foreground check alone.
    EXPECT_TRUE (strip.getTooltipText().isEmpty());
}

TEST_F (StripFixture, OnlyTooltipsOfItsOwnEditorCount)
{
    test::TestProcessor processor;
    juce::GenericAudioProcessorEditor ownEditor (processor), otherEditor (processor);
    TooltipButton ownControl ("Own"), otherControl ("Other");
    ownEditor.addAndMakeVisible (strip);
    ownEditor.addAndMakeVisible (ownControl);
    otherEditor.addAndMakeVisible (otherControl);

    // The strip is a child of ownEditor, so only controls inside that editor change its text;
    // hovering elsewhere keeps the last tooltip.
    strip.hover (&ownControl);
    EXPECT_EQ (strip.getTooltipText(), "Own");

    strip.hover (&otherControl); // another plug-in's window: unchanged
    EXPECT_EQ (strip.getTooltipText(), "Own");

    strip.hover (&ownEditor); // the editor's own background: unchanged
    EXPECT_EQ (strip.getTooltipText(), "Own");

    // Detaches the children from their editors before the locals go out of scope.
    ownEditor.removeChildComponent (&strip);
    ownEditor.removeChildComponent (&ownControl);
    otherEditor.removeChildComponent (&otherControl);
}

TEST_F (StripFixture, FontsTakeHalfTheHeightAndKeepTheirFaces)
{
    strip.setFonts (lookAndFeel.regularFont, lookAndFeel.boldFont);
    // Fonts follow the strip height: at 40 pixels both become 20, half the height, while keeping
    // the regular and semi-bold faces passed to setFonts.
    strip.setSize (600, 40);
    EXPECT_FLOAT_EQ (strip.getRegularFont().getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (strip.getBoldFont().getHeight(), 20.0f);
    EXPECT_EQ (strip.getRegularFont().getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (strip.getBoldFont().getTypefacePtr()->getStyle(), "SemiBold");
}

TEST_F (StripFixture, ATranslucentBackgroundMakesTheStripNonOpaque)
{
    // With the look-and-feel's colours the strip reports itself opaque.
    EXPECT_TRUE (strip.isOpaque());
    strip.setColour (TooltipDisplayComponent::backgroundColourId, juce::Colour (0x80111111));
    // A background colour that is not fully opaque makes the strip non-opaque, so what lies behind
    // it is painted too.
    EXPECT_FALSE (strip.isOpaque());
}

TEST_F (StripFixture, EmphasisIsDrawnBrighterThanNormalText)
{
    strip.setFonts (lookAndFeel.regularFont, lookAndFeel.boldFont);
    TooltipButton control ("normal **EMPHASIS**");
    strip.hover (&control);

    const auto image = test::snapshot (strip);
    int brightNormal = 0, brightEmphasis = 0;
    // Columns left of the width of "normal " plus a 10 pixel margin count as normal text, and the
    // rest as emphasis.
    const auto split = static_cast<int> (strip.getRegularFont().getStringWidthFloat ("normal ")) + 10;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The brightest red channel on each side stands for that side's text brightness.
            const auto red = image.getPixelAt (x, y).getRed();
            (x < split ? brightNormal : brightEmphasis) = juce::jmax (x < split ? brightNormal : brightEmphasis, static_cast<int> (red));
        }

    // The emphasised side must peak higher than the normal side, each within a tolerance of 6.
    EXPECT_NEAR (brightNormal, 0xaa, 6);
    EXPECT_NEAR (brightEmphasis, 0xf2, 6);
}
} // namespace
} // namespace zv::pluginCore
