// The modulated knobs: the ring's modulation segment from the depths and the source, and the LFO dots
// that follow the processor's LFOs, repainting only where they move.

#include "SectionsFixture.h"

#include "editor/KnobSetup.h"
#include "editor/ThemeColours.h"

namespace zv::test
{
namespace
{
constexpr float start = Grelm2::knobStartAngle;
constexpr float sweep = Grelm2::knobEndAngle - Grelm2::knobStartAngle; // 268 degrees

struct RingCase
{
    const char* name;
    float drive, driveModDepth, lfoADepth, lfoBDepth;
    bool sourceB;
    float modulation;          // the slider's "mod"
    float splitAngle, valueAngle;

    friend void PrintTo (const RingCase& c, std::ostream* os) { *os << c.name; }
};

// The modulation segment runs from splitAngle to valueAngle, in the selected LFO's colour.
const RingCase ringCases[] = {
    { "lfoAHalfDepthTimesForty", 50, 40, 50, 100, false, 0.2f, start + 0.5f * sweep * 0.8f, start + 0.5f * sweep },
    { "lfoBFullDepthTimesForty", 50, 40, 50, 100, true, 0.4f, start + 0.5f * sweep * 0.6f, start + 0.5f * sweep },
    { "lfoBDepthIgnoredWhileOnA", 50, 40, 50, 10, false, 0.2f, start + 0.5f * sweep * 0.8f, start + 0.5f * sweep },
    { "fullSweepAtFullValue", 100, 100, 100, 100, false, 1.0f, start, start + sweep },
    { "noModulationDepth", 75, 0, 100, 100, true, 0.0f, start + 0.75f * sweep, start + 0.75f * sweep },
    { "lfoDepthZero", 75, 100, 0, 100, false, 0.0f, start + 0.75f * sweep, start + 0.75f * sweep },
    { "valueAtZero", 0, 100, 100, 100, false, 1.0f, start, start },
    { "quarterOnB", 20, 25, 0, 100, true, 0.25f, start + 0.2f * sweep * 0.75f, start + 0.2f * sweep },
};

struct ModulationRing : public SectionsFixture, public ::testing::WithParamInterface<RingCase>
{
};

TEST_P (ModulationRing, StartsAndEndsWhereTheDepthsAndTheSourceSay)
{
    const auto& c = GetParam();
    auto editor = openEditor();
    auto& knob = editor->main.getDriveKnob();

    set ("drive", c.drive);
    set ("driveModDepth", c.driveModDepth);
    set ("lfo0Depth", c.lfoADepth);
    set ("lfo1Depth", c.lfoBDepth);
    set ("driveModSource", c.sourceB ? 1.0f : 0.0f);
    runMessageLoopPastTimers (10);

    EXPECT_NEAR (static_cast<double> (knob.getSlider().getProperties()["mod"]), c.modulation, 1.0e-5);
    const auto ring = knob.getRingGeometry();
    EXPECT_NEAR (ring.startAngle, start, 1.0e-5f);
    EXPECT_NEAR (ring.endAngle, start + sweep, 1.0e-5f);
    EXPECT_NEAR (ring.splitAngle, c.splitAngle, 1.0e-4f);
    EXPECT_NEAR (ring.valueAngle, c.valueAngle, 1.0e-4f);

    const auto colours = Grelm2::getThemeColours (processor);
    EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderFillColourId), c.sourceB ? colours.lfoB : colours.lfoA);
    EXPECT_EQ (knob.getSlider().findColour (juce::Slider::thumbColourId, true), colours.main);
}

INSTANTIATE_TEST_SUITE_P (DriveKnob, ModulationRing, ::testing::ValuesIn (ringCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct TrailCase
{
    const char* name;
    float from, to;
    int waveform;
    int dots;

    friend void PrintTo (const TrailCase& c, std::ostream* os) { *os << c.name; }
};

const TrailCase trailCases[] = {
    { "point42RadiansDrawsNine", 1.0f, 1.42f, 0, 9 },
    { "backwardsTheSame", 1.42f, 1.0f, 2, 9 },
    { "twoRadiansStopAtTwenty", 0.0f, 2.0f, 0, 20 },
    { "aStepOfOneDotDrawsNone", 1.0f, 1.04f, 0, 0 },
    { "noMoveNone", 1.0f, 1.0f, 0, 0 },
    { "rampJumpingPoint6DrawsNone", 1.0f, 1.6f, 3, 0 },
    { "otherRampJumpingPoint6DrawsNone", 1.6f, 1.0f, 4, 0 },
    { "rampMovingPoint5Draws", 1.0f, 1.5f, 3, 10 },
    { "sineMovingPoint6Draws", 1.0f, 1.6f, 0, 12 },
};

struct DotTrail : public ::testing::TestWithParam<TrailCase>
{
};

TEST_P (DotTrail, CountsOneDotPerTwentiethOfARadian)
{
    const auto& c = GetParam();
    EXPECT_EQ (Grelm2::LfoDotTrail::countTrailDots (c.from, c.to, c.waveform), c.dots);
}

INSTANTIATE_TEST_SUITE_P (Moves, DotTrail, ::testing::ValuesIn (trailCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct LiveModulation : public SectionsFixture
{
    void SetUp() override
    {
        prepare (processor);
        set ("drive", 60.0f);
        set ("driveModDepth", 100.0f);
        set ("lfo0FreeRate", 2.0f);
        set ("lfo0Waveform", 0.0f); // sine
    }
};

// With an LFO running in the processor, the drive knob's dots move between two frames, and the area
// repainted covers both positions and lies inside the knob.
TEST_F (LiveModulation, TheDotsFollowTheRunningLfoAndRepaintOnlyAroundThemselves)
{
    auto editor = openEditor();
    auto& knob = editor->main.getDriveKnob();

    runAudio (processor, 5);
    knob.refreshModulationDisplay();
    knob.refreshModulationDisplay(); // the first refresh after a source change jumps without a trail
    const auto ring = knob.getRingGeometry();
    const auto first = knob.getLfoDots (ring, 0).dot;

    runAudio (processor, 3); // 30 ms of a 2 Hz sine
    knob.refreshModulationDisplay();
    const auto secondDots = knob.getLfoDots (ring, 0);
    EXPECT_GT (first.getDistanceFrom (secondDots.dot), 1.0f);

    // Left outside the ring, right inside it, both on the modulation segment.
    EXPECT_NEAR (secondDots.dot.getDistanceFrom (ring.centre), ring.getDotOrbit (0), 0.01f);
    EXPECT_NEAR (knob.getLfoDots (ring, 1).dot.getDistanceFrom (ring.centre), ring.getDotOrbit (1), 0.01f);

    // The repainted area holds the old and the new dot and is a small part of the knob.
    const auto area = knob.getLastRepaintArea();
    const auto inKnob = [&] (juce::Point<float> p) { return knob.getLocalPoint (&knob.getSlider(), p).roundToInt(); };
    EXPECT_TRUE (area.contains (inKnob (first)));
    EXPECT_TRUE (area.contains (inKnob (secondDots.dot)));
    EXPECT_TRUE (knob.getLocalBounds().contains (area));
    EXPECT_LT (area.getWidth() * area.getHeight(), knob.getWidth() * knob.getHeight() / 4);
}

// A stopped LFO changes nothing and repaints nothing; so does a running LFO on a knob it does not
// modulate.
TEST_F (LiveModulation, AStillOrUnusedLfoRepaintsNothing)
{
    auto editor = openEditor();
    auto& drive = editor->main.getDriveKnob();
    auto& crush = editor->main.getCrushKnob(); // crush modulation depth 0

    runAudio (processor, 5);
    drive.refreshModulationDisplay();
    crush.refreshModulationDisplay();
    EXPECT_TRUE (crush.getLastRepaintArea().isEmpty());

    set ("lfo0FreeRate", 0.0f);
    runAudio (processor, 2);
    drive.refreshModulationDisplay();
    const auto still = drive.getLfoDots (drive.getRingGeometry(), 0).dot;
    runAudio (processor, 5);
    const auto before = drive.getLastRepaintArea();
    drive.refreshModulationDisplay();
    EXPECT_EQ (drive.getLfoDots (drive.getRingGeometry(), 0).dot, still);
    EXPECT_EQ (drive.getLastRepaintArea(), before); // no refresh took place
    EXPECT_FALSE (drive.trailAllowed.load()); // rate 0
}

// The first change after a new source is a jump: no trail for one refresh, then trails again.
TEST_F (LiveModulation, ANewSourceJumpsWithoutATrail)
{
    auto editor = openEditor();
    auto& knob = editor->main.getDriveKnob();
    set ("lfo1FreeRate", 3.0f);
    set ("lfo1Depth", 100.0f);

    runAudio (processor, 5);
    knob.refreshModulationDisplay();
    runAudio (processor, 2);
    knob.refreshModulationDisplay();
    EXPECT_TRUE (knob.trailAllowed.load());
    EXPECT_GT (knob.getLfoDots (knob.getRingGeometry(), 0).trailCount, 0);

    set ("driveModSource", 1.0f);
    EXPECT_EQ (knob.snapPending.load(), 1);
    runAudio (processor, 1);
    knob.refreshModulationDisplay();
    EXPECT_EQ (knob.snapPending.load(), 0);
    EXPECT_EQ (knob.getLfoDots (knob.getRingGeometry(), 0).trailCount, 0);
    EXPECT_FLOAT_EQ (knob.previousLeft, knob.displayedLeft);

    runAudio (processor, 2);
    knob.refreshModulationDisplay();
    EXPECT_GT (knob.getLfoDots (knob.getRingGeometry(), 0).trailCount, 0);
}

// Square and random LFOs jump by nature: no trails.
TEST_F (LiveModulation, SquareAndRandomLfosDrawNoTrail)
{
    auto editor = openEditor();
    auto& knob = editor->main.getDriveKnob();
    for (const auto& [choice, trail] : { std::pair { 1, false }, std::pair { 3, false }, std::pair { 2, true } })
    {
        set ("lfo0Waveform", static_cast<float> (choice)); // square, random, triangle
        runAudio (processor, 3);
        knob.refreshModulationDisplay();
        EXPECT_EQ (knob.trailAllowed.load(), trail) << "waveform choice " << choice;
    }
}

// A transport jump while the LFO is synced makes the next refresh a jump.
TEST_F (LiveModulation, ATransportJumpOfASyncedLfoJumpsWithoutATrail)
{
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    } playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    playHead.info.setTimeInSamples (0);
    playHead.info.setPpqPosition (0.0);
    processor.setPlayHead (&playHead);
    set ("lfo0SyncOrFree", 1.0f);

    auto editor = openEditor();
    auto& knob = editor->main.getDriveKnob();
    juce::int64 time = 0;
    const auto advance = [&] (juce::int64 samples)
    {
        time += samples;
        playHead.info.setTimeInSamples (time);
        playHead.info.setPpqPosition (static_cast<double> (time) / 24000.0);
        runAudio (processor, 1);
    };

    advance (480);
    knob.refreshModulationDisplay();
    advance (480);
    knob.refreshModulationDisplay();
    ASSERT_EQ (knob.snapPending.load(), 0);

    const auto jumps = processor.getTransportJumpCount();
    advance (50000); // not a whole number of cycles: a new phase
    ASSERT_GT (processor.getTransportJumpCount(), jumps);
    knob.refreshModulationDisplay();
    EXPECT_FLOAT_EQ (knob.previousLeft, knob.displayedLeft);
    EXPECT_EQ (knob.getLfoDots (knob.getRingGeometry(), 0).trailCount, 0);
    processor.setPlayHead (nullptr);
}
} // namespace
} // namespace zv::test
