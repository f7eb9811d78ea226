// Where the main panel puts its sections and controls, as data, at the design size and at 1270 x 500.

#include "SectionsFixture.h"

namespace zv::test
{
namespace
{
using Rect = juce::Rectangle<int>;
using Getter = juce::Component& (*) (Grelm2::MainComponent&);

// One child of the main panel and the exact bounds it must have at two editor sizes.
struct PlacedChild
{
    const char* name;
    // A plain function pointer; the table's captureless lambdas convert to it.
    Getter component;
    Rect atDesignSize; // 3114 x 1226, in the parent's coordinates
    Rect atMidSize;    // 1270 x 500

    // Prints the case by its name, since a function pointer and rectangles say little in a
    // failure.
    friend void PrintTo (const PlacedChild& c, std::ostream* os) { *os << c.name; }
};

// Children of the main panel (below a header of 183 or 75 pixels) and a few controls inside sections.
// Halves round to even (JUCE's roundToInt): the source buttons' 12.5 and 4.5 pixels become 12 and 4.
const PlacedChild placements[] = {
    { "driveKnob", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getDriveKnob(); }, { 85, 68, 400, 400 }, { 34, 27, 163, 163 } },
    { "crushKnob", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getCrushKnob(); }, { 515, 68, 400, 400 }, { 209, 27, 163, 163 } },
    { "downsampKnob", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getDownsampKnob(); }, { 945, 68, 400, 400 }, { 384, 27, 163, 163 } },
    { "driveCharacter", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getDriveCharacterControl(); }, { 210, 463, 150, 30 }, { 85, 188, 61, 12 } },
    { "crushDither", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getCrushDitherControl(); }, { 640, 463, 150, 30 }, { 260, 188, 61, 12 } },
    { "downsampJitter", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getDownsampJitterControl(); }, { 1070, 463, 150, 30 }, { 435, 188, 61, 12 } },
    { "dryWetSection", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getDryWetComponent(); }, { 2484, 67, 600, 900 }, { 1013, 26, 245, 367 } },
    { "filterSection", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getFilterComponent(); }, { 1424, 94, 1000, 350 }, { 580, 37, 408, 143 } },
    { "lfoPanel", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getLfoControlsComponent(); }, { 54, 544, 786, 784 }, { 22, 221, 321, 320 } },
    { "modulationRows", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getModDepthComponent(); }, { 844, 544, 1330, 354 }, { 344, 221, 542, 144 } },
    { "compressorSection", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getCompressorComponent(); }, { 2134, 534, 310, 404 }, { 870, 217, 126, 165 } },
    // Inside the sections, still placed from editor-relative design rectangles.
    { "filterFreqKnob", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getFilterComponent().getFreqKnob(); }, { 306, 99, 250, 250 }, { 125, 41, 102, 102 } },
    { "phatSwitchMadeSquare", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getCompressorComponent().getPhatSwitch(); }, { 145, 349, 40, 40 }, { 59, 142, 16, 16 } },
    { "lfoTitle", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getLfoControlsComponent().getTitle(); }, { 76, 13, 200, 60 }, { 31, 5, 82, 24 } },
    { "lfoTabA", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getLfoControlsComponent().getTab (0); }, { 276, 13, 171, 60 }, { 113, 5, 70, 24 } },
    { "lfoTabB", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getLfoControlsComponent().getTab (1); }, { 465, 13, 171, 60 }, { 190, 5, 70, 24 } },
    { "driveDepthKnob", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getModDepthComponent().getDepthControl (0); }, { 12, 89, 250, 250 }, { 5, 36, 102, 102 } },
    { "driveSourceA", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getModDepthComponent().getSourceButton (0, 0); }, { 107, 327, 25, 25 }, { 44, 133, 10, 10 } },
    { "driveSourceB", [] (Grelm2::MainComponent& m) -> juce::Component& { return m.getModDepthComponent().getSourceButton (0, 1); }, { 143, 327, 25, 25 }, { 58, 133, 10, 10 } },
};

struct Layout : public SectionsFixture, public ::testing::WithParamInterface<PlacedChild>
{
};

// Opens a big editor and a mid-size editor on the same processor and checks the same child in
// each.
TEST_P (Layout, PlacesTheChildAtItsDesignRectangleAtEverySize)
{
    const auto& c = GetParam();

    auto big = openEditor (3114, 1226);
    // At 3114 x 1226 the panel starts below a 183-pixel header and is 945 high, so 183 + 945 =
    // 1128 leaves 98 pixels under it.
    EXPECT_EQ (big->main.getBounds(), Rect (0, 183, 3114, 945));
    // Bounds are relative to the parent, so a control inside a section is checked in that
    // section's coordinates.
    EXPECT_EQ (c.component (big->main).getBounds(), c.atDesignSize);

    auto mid = openEditor (1270, 500);
    // The mid size keeps the same proportions: 183 and 945 times 1270 / 3114 are about 74.6 and
    // 385.4, so 75 and 385.
    EXPECT_EQ (mid->main.getBounds(), Rect (0, 75, 1270, 385));
    // The expected rectangles are exact integers, so a change in the rounding of the layout shows
    // up here.
    EXPECT_EQ (c.component (mid->main).getBounds(), c.atMidSize);
}

// Names each instance after its child, so a failure says which control moved.
INSTANTIATE_TEST_SUITE_P (MainPanel, Layout, ::testing::ValuesIn (placements),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The crush knob starts a 30-unit gap right of the drive knob; the small knobs sit centred under theirs.
TEST_F (SectionsFixture, BigKnobsKeepTheirGapAndSmallKnobsAreCentredUnderThem)
{
    // The design size, half of it (1557 x 613), and 508 x 200, about a sixth of it.
    for (const auto& [w, h] : { std::pair { 3114, 1226 }, std::pair { 1557, 613 }, std::pair { 508, 200 } })
    {
        auto editor = openEditor (w, h);
        auto& m = editor->main;
        // The 30-unit gap scaled by width and truncated: 30 at 3114, 15 at 1557, and 30 * 508 /
        // 3114 = 4.89, so 4 at 508.
        const auto gap = static_cast<int> (30.0f * static_cast<float> (w) / 3114.0f);
        // The gap must match exactly; << w names the width at which it failed.
        EXPECT_EQ (m.getCrushKnob().getX(), m.getDriveKnob().getRight() + gap) << w;
        EXPECT_EQ (m.getDownsampKnob().getX(), m.getCrushKnob().getRight() + gap) << w;

        // Each small control paired with the big knob it sits under.
        const std::pair<juce::Component*, juce::Component*> pairs[] = {
            { &m.getDriveCharacterControl(), &m.getDriveKnob() },
            { &m.getCrushDitherControl(), &m.getCrushKnob() },
            { &m.getDownsampJitterControl(), &m.getDownsampKnob() },
        };
        // A pixel of difference is allowed between the centres, for rounding at odd sizes.
        for (const auto& [small, big] : pairs)
            EXPECT_LE (std::abs (small->getBounds().getCentreX() - big->getBounds().getCentreX()), 1) << w;
    }
}
} // namespace
} // namespace zv::test
