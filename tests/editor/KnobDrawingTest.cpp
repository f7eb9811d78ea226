// How the product draws a knob, read back from the pixels: the value arc, the part of it the LFO
// sweeps, the LFO dots and their trails, disabled and filled knobs.

#include "editor/Grelm2LookAndFeel.h"
#include "editor/KnobDrawing.h"
#include "editor/KnobDrawingSources.h"
#include "support/CaseNames.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zv::Grelm2
{
namespace
{
// The colours seenAt sorts pixels into. lfoColour is set on the knob's outer component as
// rotarySliderFillColourId. mainColour is the same value the colour table in LookAndFeelTest
// expects for Slider::thumbColourId.
const juce::Colour mainColour (0xffb91b18), lfoColour (0xff4c84d6), trackColour (0xff444444);
// Radians, clockwise from straight up, which is how seenAt turns an angle into a pixel. The travel
// spans 8.621926 - 3.944444 = 4.677482, so its middle is 3.944444 + 2.338741 = 6.283185 (2π),
// pointing straight up.
constexpr float startAngle = 3.944444f, endAngle = 8.621926f; // the product's knob travel

// What one sampled pixel is judged to be. nothing means it is closer to the black background than
// to any drawn colour.
enum class Seen { main, lfo, track, nothing };

// Turns a Seen into text, so that a failing EXPECT_STREQ in the ring test prints readable names.
// "?" is reached only for a value outside the four enumerators.
const char* nameOf (Seen s)
{
    switch (s)
    {
        case Seen::main: return "main";
        case Seen::lfo: return "lfo";
        case Seen::track: return "track";
        case Seen::nothing: return "nothing";
    }
    return "?";
}

// A knob inside a component that publishes LFO positions, as the modulated knobs do.
struct ModulatedKnob : public juce::Component, public ModulationDotsSource
{
    // Uses the same rotary angles that draw passes to drawRotarySlider, and the same 201-pixel
    // square as the image, so the slider and the picture share one geometry. The fill colour goes
    // on this component, not on the slider.
    ModulatedKnob()
    {
        setColour (juce::Slider::rotarySliderFillColourId, lfoColour);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRotaryParameters (startAngle, endAngle, true);
        addAndMakeVisible (slider);
        setSize (201, 201);
        slider.setBounds (getLocalBounds());
    }

    // Returns a copy of dots, so a test changes dots before each draw to change what is drawn.
    ModulationDots getModulationDots() const override { return dots; }

    juce::Slider slider;
    ModulationDots dots;
};

// Installs the product look-and-feel as the default for the whole test. The destructor resets the
// default to nullptr in its body, which runs before the lookAndFeel member is destroyed, so the
// default never points at a dead object.
struct KnobPixels : public ::testing::Test
{
    KnobPixels() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~KnobPixels() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Paints only the knob, by calling drawRotarySlider straight into a fresh 201 x 201 RGB image
    // cleared to black. No component is painted, so every non-black pixel comes from the knob
    // drawing.
    juce::Image draw (float position, double modulation)
    {
        // The modulation amount reaches drawRotarySlider only through this slider property.
        // Setting it on every draw means a new amount replaces the one left by the previous draw.
        knob.slider.getProperties().set ("mod", modulation);
        juce::Image image (juce::Image::RGB, 201, 201, true);
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, 201, 201, position, startAngle, endAngle, knob.slider);
        return image;
    }

    // The knob is 200 pixels across: the ring's outer radius 90, its thickness 7.6, the dots' radius 3.8.
    static constexpr float centre = 100.5f, ring = 86.2f, outerDots = 95.7f, innerDots = 76.7f;

    // A fraction of the travel (0 to 1) as an angle. For example, 0.5 gives 6.283185, straight up.
    static float angleAt (float fraction) { return startAngle + fraction * (endAngle - startAngle); }

    // Reads the pixel at a polar position and names its nearest colour by summed absolute RGB
    // difference. Subtracting 0.5 turns the pixel-centre coordinate into an index. For example,
    // angle 2π at radius 86.2 gives x = round(100.5 + 0 - 0.5) = 100 and y = round(100.5 - 86.2 -
    // 0.5) = 14.
    static Seen seenAt (const juce::Image& image, float angle, float radius)
    {
        const auto c = image.getPixelAt (juce::roundToInt (centre + radius * std::sin (angle) - 0.5f),
                                         juce::roundToInt (centre - radius * std::cos (angle) - 0.5f));
        const auto distance = [c] (juce::Colour o)
        {
            return std::abs (c.getRed() - o.getRed()) + std::abs (c.getGreen() - o.getGreen()) + std::abs (c.getBlue() - o.getBlue());
        };
        auto best = Seen::nothing;
        // Starting from black means a colour wins only if it is strictly nearer than the
        // background. On a tie, the earlier candidate or nothing is kept.
        auto bestDistance = distance (juce::Colours::black);
        const std::pair<Seen, juce::Colour> candidates[] = { { Seen::main, mainColour }, { Seen::lfo, lfoColour },
                                                             { Seen::track, trackColour } };
        for (const auto& [seen, colour] : candidates)
            if (distance (colour) < bestDistance)
            {
                best = seen;
                bestDistance = distance (colour);
            }
        return best;
    }

    // Declared first, so the test platform exists before the look-and-feel and knob are built and
    // outlives them when they are destroyed.
    test::ScopedTestPlatform platform;
    Grelm2LookAndFeel lookAndFeel;
    ModulatedKnob knob;
};

//==============================================================================
struct RingCase
{
    const char* name;
    float position;
    double modulation;
    // For example, { 0.8f, Seen::lfo } means the ring pixel at 80% of the travel must be the LFO
    // colour.
    std::vector<std::pair<float, Seen>> expected; // along the travel (0 to 1): what the ring shows there

    friend void PrintTo (const RingCase& c, std::ostream* os) { *os << c.name; }
};

class Ring : public KnobPixels, public ::testing::WithParamInterface<RingCase>
{
};

// Draws once and then checks every expected point on the ring radius. Each failure names the
// fraction it was read at.
TEST_P (Ring, ShowsTheValueAndTheLastPartOfItTheLfoSweeps)
{
    const auto& c = GetParam();
    const auto image = draw (c.position, c.modulation);
    for (const auto& [fraction, seen] : c.expected)
        EXPECT_STREQ (nameOf (seenAt (image, angleAt (fraction), ring)), nameOf (seen)) << "at " << fraction << " of the travel";
}

// The modulated part is the last fraction of the value. At position 1 with 0.25, the lfo colour
// covers 0.75 to 1, hence main at 0.7 and lfo at 0.8. At position 0.5 with 0.5, it covers 0.25 to
// 0.5. At modulation 1 the whole value from 0 is lfo.
INSTANTIATE_TEST_SUITE_P (
    Cases, Ring,
    ::testing::Values (
        RingCase { "atZeroOnlyTheTrack", 0.0f, 0.0, { { 0.1f, Seen::track }, { 0.5f, Seen::track }, { 0.95f, Seen::track } } },
        RingCase { "halfWithoutModulation", 0.5f, 0.0,
                   { { 0.1f, Seen::main }, { 0.45f, Seen::main }, { 0.55f, Seen::track }, { 0.95f, Seen::track } } },
        RingCase { "fullWithAQuarterModulated", 1.0f, 0.25,
                   { { 0.1f, Seen::main }, { 0.7f, Seen::main }, { 0.8f, Seen::lfo }, { 0.95f, Seen::lfo } } },
        RingCase { "halfWithHalfModulated", 0.5f, 0.5,
                   { { 0.05f, Seen::main }, { 0.2f, Seen::main }, { 0.3f, Seen::lfo }, { 0.45f, Seen::lfo }, { 0.6f, Seen::track } } },
        RingCase { "allOfItModulated", 0.8f, 1.0, { { 0.05f, Seen::lfo }, { 0.75f, Seen::lfo }, { 0.9f, Seen::track } } }),
    test::CaseName());

//==============================================================================
TEST_F (KnobPixels, TheLeftDotRidesOutsideTheRingTheRightOneInsideFromTheValueBackAlongTheSweep)
{
    // A displayed output of 1 puts the dot one full modulated extent back from the value, that is
    // at the split. An output of 0 puts it on the value itself, as lfoDotAngle shows in
    // KnobGeometry.
    knob.dots.displayedLeft = 1.0f;  // the start of the modulated quarter
    knob.dots.displayedRight = 0.0f; // the value itself
    const auto image = draw (1.0f, 0.25);

    // With position 1 and modulation 0.25, the split lies at 0.75 of the travel and the value at
    // 1.
    const auto split = angleAt (0.75f), value = angleAt (1.0f);
    EXPECT_EQ (seenAt (image, split, outerDots), Seen::lfo);
    EXPECT_EQ (seenAt (image, value, outerDots), Seen::nothing);
    EXPECT_EQ (seenAt (image, value, innerDots), Seen::lfo);
    EXPECT_EQ (seenAt (image, split, innerDots), Seen::nothing);
    // 0.875 lies halfway between the left dot's place and the value. This is where the trail test
    // below looks for a trail.
    EXPECT_EQ (seenAt (image, angleAt (0.875f), outerDots), Seen::nothing); // no trail without a previous position
}

// The trail runs from the previous left position (output 0, at the value) to the current one
// (output 1, at the split). So 0.875 lies on it only when a trail is drawn.
TEST_F (KnobPixels, AMovingDotTrailsWhereItWasUnlessTheTrailIsOff)
{
    knob.dots.displayedLeft = 1.0f;
    knob.dots.previousLeft = 0.0f;
    knob.dots.hasPrevious = true;
    knob.dots.trailAllowed = true;
    EXPECT_EQ (seenAt (draw (1.0f, 0.25), angleAt (0.875f), outerDots), Seen::lfo);

    knob.dots.trailAllowed = false; // a square or random LFO, or one standing still
    EXPECT_EQ (seenAt (draw (1.0f, 0.25), angleAt (0.875f), outerDots), Seen::nothing);

    knob.dots.trailAllowed = true;
    // A pending snap suppresses the trail even while trailAllowed is still true.
    knob.dots.snapPending = 1; // after a jump of the host's transport
    EXPECT_EQ (seenAt (draw (1.0f, 0.25), angleAt (0.875f), outerDots), Seen::nothing);
}

struct TrailCase
{
    float movement;
    int waveform;
    int dots;
};

class TrailDots : public ::testing::TestWithParam<TrailCase>
{
};

// countTrailDots takes a movement in radians and a waveform number. 2.0 rad gives 20, the most;
// 0.6 gives 12 and 0.5 gives 10. -0.42 with waveform 2 counts like 0.42 with waveform 0, and some
// waveform and direction pairs give none, as the cases list.
TEST_P (TrailDots, OnePerTwentiethOfARadianAtMostTwentyNoneForARampJumpingBack)
{
    EXPECT_EQ (countTrailDots (GetParam().movement, GetParam().waveform), GetParam().dots);
}

INSTANTIATE_TEST_SUITE_P (Movements, TrailDots,
                          ::testing::Values (TrailCase { 0.42f, 0, 9 }, TrailCase { -0.42f, 2, 9 }, TrailCase { 2.0f, 0, 20 },
                                             TrailCase { 0.04f, 0, 0 }, TrailCase { 0.6f, 0, 12 }, TrailCase { 0.6f, 3, 0 },
                                             TrailCase { -0.6f, 4, 0 }, TrailCase { 0.5f, 3, 10 }),
                          [] (const ::testing::TestParamInfo<TrailCase>& caseInfo)
                          {
                              return test::numberName (caseInfo.param.movement) + "rad_waveform"
                                   + std::to_string (caseInfo.param.waveform);
                          });

// modulationSplitAngle(start, value, modulation) steps back from the value by that share of the
// arc: 4 - 0.25 x (4 - 0) = 3. With no modulation it is the value itself. lfoDotAngle(value,
// extent, output) gives value - output x extent: 4 - 1 x 1 = 3.
TEST (KnobGeometry, TheSplitAndTheDotsFollowTheModulatedPartOfTheArc)
{
    EXPECT_FLOAT_EQ (modulationSplitAngle (0.0f, 4.0f, 0.25f), 3.0f);
    EXPECT_FLOAT_EQ (modulationSplitAngle (0.0f, 4.0f, 0.0f), 4.0f);
    EXPECT_FLOAT_EQ (lfoDotAngle (4.0f, 1.0f, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ (lfoDotAngle (4.0f, 1.0f, 0.0f), 4.0f);
    EXPECT_FLOAT_EQ (lfoDotAngle (4.0f, 1.0f, 7.0f), 3.0f); // outputs are clamped to 0 .. 1
}

//==============================================================================
TEST_F (KnobPixels, ADisabledKnobIsDrawnAtHalfStrengthAndDarker)
{
    // The pixel straight up on the ring, at the middle of the travel. With position 1 it lies on
    // the value arc.
    const auto enabled = draw (1.0f, 0.0).getPixelAt (juce::roundToInt (centre - 0.5f), juce::roundToInt (centre - ring - 0.5f));
    knob.setEnabled (false);
    const auto disabled = draw (1.0f, 0.0).getPixelAt (juce::roundToInt (centre - 0.5f), juce::roundToInt (centre - ring - 0.5f));

    // Half-transparent, the value arc over the half-transparent track.
    const auto expected = juce::Colours::black.overlaidWith (trackColour.withAlpha (0.5f))
                              .overlaidWith (mainColour.darker (0.4f).withAlpha (0.5f));
    EXPECT_NEAR (enabled.getRed(), mainColour.getRed(), 8);
    EXPECT_NEAR (disabled.getRed(), expected.getRed(), 8);
}

TEST_F (KnobPixels, AFilledKnobIsADiscWithAPointerAtTheValue)
{
    // With this property the knob is drawn as a disc with a pointer instead of a ring. Position
    // 0.5 aims the pointer at 2π.
    knob.slider.getProperties().set ("filled", true);
    const auto image = draw (0.5f, 0.0); // the middle of the travel points straight up

    // 60 pixels out along the pointer hits the pointer, 15 pixels out hits only the disc, and 1.5
    // rad to the side hits the disc as well.
    EXPECT_EQ (seenAt (image, angleAt (0.5f), 60.0f), Seen::main);
    EXPECT_EQ (seenAt (image, angleAt (0.5f), 15.0f), Seen::track); // the pointer stops short of the centre
    EXPECT_EQ (seenAt (image, angleAt (0.5f) + 1.5f, 60.0f), Seen::track);
}
} // namespace
} // namespace zv::Grelm2
