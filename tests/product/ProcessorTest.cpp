/*
 * Tests the audio processor as a host sees it, mostly through ProcessorFixture. The test class
 * inherits that fixture, so prepare, set, settle and render all act on one processor per test.
 * Cases that need an untouched instance, such as the level table and the MIDI comparison, build a
 * separate fixture of their own. The signal checks rest on the two-sample latency: with the wet
 * path off or made transparent, output sample i equals a gain times input sample i - 2. Other
 * checks cover bus layouts, identity texts, output clamping, bypass, allocation during processing,
 * randomiser limits and transport jump counting.
 */
#include "support/AllocationCounter.h"
#include "support/AudioBuffers.h"
#include "support/GeneratedSignals.h"
#include "support/ProcessorFixture.h"

using namespace zv::test;

namespace
{
// Builds one input bus and one output bus, the form that checkBusesLayoutSupported takes.
juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Converts decibels to linear gain as 10^(dB/20): -6 dB gives about 0.501, and 6 dB about 1.995.
float gainFor (float decibels) { return std::pow (10.0f, decibels * 0.05f); }

class Processor : public ::testing::Test, public ProcessorFixture
{
};
} // namespace

// Only stereo output is accepted, fed by a mono or a stereo input. A disabled input or a 5.1 input
// is refused.
TEST_F (Processor, BusLayouts)
{
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutOf (S::stereo(), S::stereo())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutOf (S::mono(), S::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (S::stereo(), S::mono())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (S::mono(), S::mono())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (S::disabled(), S::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (S::create5point1(), S::stereo())));

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

// One unnamed program, no tail, and the same 1.0.1 version text whether or not the longer form is
// asked for.
TEST_F (Processor, IdentityMidiProgramsAndVersionTexts)
{
    EXPECT_EQ (processor.getName(), "Grelm2");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getProductYear(), 2026);

    EXPECT_EQ (processor.getVersionString (false), "1.0.1");
    EXPECT_EQ (processor.getVersionString (true), "1.0.1");
    EXPECT_TRUE (processor.getVersionInfoText().startsWith ("v1.0.1 - "));
    EXPECT_TRUE (processor.getManualURL().toString (true).endsWith ("/releaseNotes/grelm2/manual.html?s=grelm2&v=1.0.1"));
    EXPECT_TRUE (processor.getWebBaseURL().startsWith ("https://"));
    EXPECT_TRUE (processor.getProductPageURL().endsWith ("/product/grelm"));
}

// The note must stay in the MIDI buffer, and the audio must match, sample for sample, a second
// instance fed the same input with no MIDI.
TEST_F (Processor, MidiIsIgnored)
{
    prepare (48000.0, 64);
    auto input = ramp (64);
    auto withMidi = input;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);
    processor.processBlock (withMidi, midi);
    EXPECT_EQ (midi.getNumEvents(), 1);

    ProcessorFixture other;
    other.prepare (48000.0, 64);
    auto plain = other.render (input, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (withMidi.getSample (0, i), plain.getSample (0, i));
}

// A fresh settings tree has exactly one child, the UI view. Its selected LFO tab starts at 0 in
// both the tree and the accessor.
TEST_F (Processor, FreshSettingsTreeHoldsTheUserInterfaceState)
{
    const auto& settings = processor.getSettingsTree();
    ASSERT_EQ (settings.getNumChildren(), 1);
    EXPECT_EQ (settings.getChild (0).getType().toString(), "UIVIEW");
    EXPECT_EQ (static_cast<int> (settings.getChild (0).getProperty ("SELECTED_LFO_TAB")), 0);
    EXPECT_EQ (processor.getUIView().getSelectedLfoTab(), 0);
}

// With the wet path off and dry at 0 dB, the output is the input delayed by two samples, matching
// the latency the processor reports.
TEST_F (Processor, ReportsTwoSamplesOfLatencyAndDelaysTheDryPathByIt)
{
    set ("wetEnabled", 0.0f);
    set ("dry", 0.0f);
    prepare (48000.0, 128);
    EXPECT_EQ (processor.getLatencySamples(), 2);

    const auto input = ramp (512);
    const auto out = render (input, 128);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (out.getSample (ch, 0), 0.0f);
        EXPECT_EQ (out.getSample (ch, 1), 0.0f);
        for (int i = 2; i < 512; ++i)
            ASSERT_NEAR (out.getSample (ch, i), input.getSample (ch, i - 2), 1e-6f) << i;
    }
}

// Dry and wet at 0 dB over a transparent wet path give exactly twice the input, two samples late.
// Any offset between the two paths would break this sum.
TEST_F (Processor, DryAndWetStayAlignedSoEqualLevelsAddUp)
{
    set ("dry", 0.0f);
    set ("wet", 0.0f);
    makeWetPathTransparent();
    prepare (48000.0, 256);
    settle (256);
    const auto input = ramp (1024);
    const auto out = render (input, 256);
    for (int i = 2; i < 1024; ++i)
        ASSERT_NEAR (out.getSample (0, i), 2.0f * input.getSample (0, i - 2), 1e-5f);
}

// At -48 dB a level acts as fully off, while -47.9 dB still counts, and a path that is switched
// off adds nothing whatever its level. For example, -6/-6 expects 2 × 0.501 ≈ 1.002, so an input
// of 0.1 gives about 0.1002.
TEST_F (Processor, DryWetGainsFollowTheirLevelsAndSwitches)
{
    struct Case { float dry, wet; bool dryOn, wetOn; float expectedGain; };
    const Case cases[] = {
        { -6.0f, -6.0f, true, true, 2.0f * gainFor (-6.0f) },
        { 0.0f, -48.0f, true, true, 1.0f },
        { -48.0f, 0.0f, true, true, 1.0f },
        { -48.0f, -48.0f, true, true, 0.0f },
        { -47.9f, -48.0f, true, true, gainFor (-47.9f) },
        { 12.0f, 0.0f, false, true, 1.0f },
        { 6.0f, 3.0f, true, false, gainFor (6.0f) },
        { 6.0f, 3.0f, false, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dry) + " / " + juce::String (c.wet));
        ProcessorFixture f;
        f.set ("dry", c.dry);
        f.set ("wet", c.wet);
        f.set ("dryEnabled", c.dryOn ? 1.0f : 0.0f);
        f.set ("wetEnabled", c.wetOn ? 1.0f : 0.0f);
        f.makeWetPathTransparent();
        f.prepare (44100.0, 512);
        f.settle (512);

        // Sample 2000 lies well past the two-sample delay and any level glide, so only the settled
        // gain is seen.
        const auto out = f.render (constantBuffer (2048, 0.1f), 512);
        EXPECT_NEAR (out.getSample (0, 2000), 0.1f * c.expectedGain, 1e-5f);
        EXPECT_NEAR (out.getSample (1, 2000), 0.1f * c.expectedGain, 1e-5f);
    }
}

// The first render settles dry at unity on a constant 1.0 input. The second drops it to -48 dB,
// which is off.
TEST_F (Processor, LevelChangesGlideOverTenMilliseconds)
{
    set ("wetEnabled", 0.0f);
    set ("dry", 0.0f);
    const double rate = 48000.0;
    prepare (rate, 4800);

    const auto dc = constantBuffer (4800, 1.0f);
    render (dc, 4800);

    set ("dry", -48.0f);
    const auto out = render (dc, 4800);
    const int rampLength = static_cast<int> (rate * 0.01); // 480 samples

    // The delayed dry path shows the ramp two samples late; its first step is 1/480 down.
    EXPECT_NEAR (out.getSample (0, 1), 1.0f, 1e-6f);
    EXPECT_NEAR (out.getSample (0, 2), 1.0f, 3e-3f);
    EXPECT_NEAR (out.getSample (0, 2 + rampLength / 2), 0.5f, 3e-3f);
    EXPECT_GT (out.getSample (0, rampLength), 0.0f);
    // Shifted by the two-sample delay, the glide is over by sample 483, which must be exactly 0.
    // In between, no sample may rise above the one before it.
    EXPECT_EQ (out.getSample (0, rampLength + 3), 0.0f);
    for (int i = 3; i < rampLength; ++i)
        ASSERT_LE (out.getSample (0, i), out.getSample (0, i - 1));
}

// sanitizeOutput turns infinities and NaN into 0 and clamps the rest to ±4: 7.5 becomes 4, -9
// becomes -4, and 0.25 passes unchanged.
TEST_F (Processor, OutputIsSanitised)
{
    juce::AudioBuffer<float> b (2, 6);
    const float values[] = { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                             7.5f, -9.0f, -std::numeric_limits<float>::infinity(), 0.25f };
    for (int i = 0; i < 6; ++i)
        b.setSample (0, i, values[i]);
    b.copyFrom (1, 0, b, 0, 0, 6);

    zv::Grelm2::PluginAudioProcessor::sanitizeOutput (b);
    const float expected[] = { 0.0f, 0.0f, 4.0f, -4.0f, 0.0f, 0.25f };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (b.getSample (ch, i), expected[i]);
}

// +18 dB on both paths, with a NaN, an infinity and 1e30 in the input. The output must stay
// finite, normal and within the ±4 clamp.
TEST_F (Processor, NonFiniteInputNeverReachesTheOutput)
{
    set ("dry", 18.0f);
    set ("wet", 18.0f);
    prepare (48000.0, 64);
    auto input = noise (640, 1.0f);
    input.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 20, std::numeric_limits<float>::infinity());
    input.setSample (0, 30, 1.0e30f);
    const auto out = render (input, 64);
    EXPECT_TRUE (allFiniteAndNormal (out));
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 4.0f);
}

// The third prepare argument sets up a mono input bus. Clearing input channel 1 ensures that both
// outputs can only come from channel 0.
TEST_F (Processor, MonoInputFeedsBothChannels)
{
    set ("wetEnabled", 0.0f);
    set ("dry", 0.0f);
    prepare (48000.0, 256, true);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);

    auto input = ramp (256);
    input.clear (1, 0, 256);
    const auto out = render (input, 256);
    for (int i = 2; i < 256; ++i)
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), input.getSample (0, i - 2));
        EXPECT_FLOAT_EQ (out.getSample (1, i), input.getSample (0, i - 2));
    }
}

// A zero-length block must still leave the latency at 2.
TEST_F (Processor, EmptyBlockOnlyUpdatesLatency)
{
    prepare (48000.0, 64);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.getLatencySamples(), 2);
}

// Bypassed rendering must give the input delayed by the reported latency, checked with exact
// equality rather than a tolerance.
TEST_F (Processor, BypassDelaysTheInputByTheReportedLatency)
{
    prepare (48000.0, 100);
    const auto input = ramp (1000);
    const auto out = render (input, 100, true);
    const int latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 2);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < latency; ++i)
            EXPECT_EQ (out.getSample (ch, i), 0.0f);
        for (int i = latency; i < 1000; ++i)
            ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i - latency)) << i;
    }
}

// Capacity is 0 before any prepare and at least 2048 after the first one. Later prepares, at lower
// or higher rates and block sizes, leave it unchanged.
TEST_F (Processor, BypassDelayLineGrowsButNeverShrinks)
{
    EXPECT_EQ (processor.getBypassDelayCapacity(), 0);
    prepare (48000.0, 64);
    const int first = processor.getBypassDelayCapacity();
    EXPECT_GE (first, 2048);

    prepare (44100.0, 16);
    EXPECT_EQ (processor.getBypassDelayCapacity(), first);

    prepare (96000.0, 4096);
    EXPECT_EQ (processor.getBypassDelayCapacity(), first);
}

// Bypass called before any prepare must leave the buffer finite and normal.
TEST_F (Processor, BypassBeforePrepareIsHarmless)
{
    auto input = ramp (64);
    juce::MidiBuffer midi;
    processor.processBlockBypassed (input, midi);
    EXPECT_TRUE (allFiniteAndNormal (input));
}

// A second prepare at a new rate and block size, without a release in between, must still give
// finite, non-silent output (RMS above 0.01).
TEST_F (Processor, PrepareAgainWithoutReleaseKeepsWorking)
{
    prepare (48000.0, 512);
    render (noise (2048), 512);
    prepare (96000.0, 128);
    const auto out = render (noise (2048), 128);
    EXPECT_TRUE (allFiniteAndNormal (out));
    EXPECT_GT (out.getRMSLevel (0, 0, 2048), 0.01f);
}

// Prepared for 64 samples, a single 5000-sample block must still pass the dry signal through two
// samples late.
TEST_F (Processor, LongerBlocksThanPreparedAreProcessed)
{
    const auto input = noise (5000);
    set ("wetEnabled", 0.0f);
    set ("dry", 0.0f);
    prepare (48000.0, 64);
    const auto out = render (input, 5000);
    for (int i = 2; i < 5000; ++i)
        ASSERT_NEAR (out.getSample (0, i), input.getSample (0, i - 2), 1e-6f);
}

// Counts heap allocations inside processBlock after the first block. Every block size tried fits
// within the prepared 512.
TEST_F (Processor, ProcessBlockAllocatesNothingAfterPrepare)
{
    prepare (48000.0, 512);
    auto input = noise (512);
    juce::MidiBuffer midi;

    // Warm-up: the first block may touch lazily created JUCE state.
    auto warm = input;
    processor.processBlock (warm, midi);

    for (const int blockSize : { 1, 7, 64, 333, 512 })
    {
        SCOPED_TRACE (blockSize);
        // This buffer refers to the input's channel data with a chosen length instead of copying
        // it, and it is built outside the counted scope.
        juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, 0, blockSize);
        // Dry varies with block size, for example 333 gives -12 + 4 = -8 dB, so a level glide runs
        // during some of the counted blocks.
        set ("dry", -12.0f + static_cast<float> (blockSize % 7));
        ScopedAllocationCount allocations;
        for (int i = 0; i < 20; ++i)
            processor.processBlock (block, midi);
        EXPECT_EQ (allocations.count(), 0u);
    }

    // Bypass processing of the full buffer must not allocate either.
    ScopedAllocationCount bypassAllocations;
    processor.processBlockBypassed (input, midi);
    EXPECT_EQ (bypassAllocations.count(), 0u);
}

// The mix levels, both path switches and the other listed settings are kept out of randomising,
// while drive is not. The limits below are the top of each parameter's allowed normalised range,
// which starts at 0.
TEST_F (Processor, RandomiserLeavesMixAndSwitchesAloneAndAvoidsReservedChoices)
{
    auto* randomizer = processor.getParameterRandomizer();
    ASSERT_NE (randomizer, nullptr);

    for (const auto* id : { "wet", "dry", "dryEnabled", "wetEnabled", "dryWetLink", "oversampling", "filterEnabled",
                            "lfo0SyncOrFree", "lfo1SyncOrFree", "compEnabled" })
        EXPECT_TRUE (randomizer->isExcluded (id)) << id;
    EXPECT_FALSE (randomizer->isExcluded ("drive"));

    struct Limit { const char* id; float top; };
    for (const auto& limit : { Limit { "filterType", 3.0f / 15.0f }, Limit { "filterPosition", 0.2f },
                               Limit { "lfo0Waveform", 5.0f / 7.0f }, Limit { "lfo1Waveform", 5.0f / 7.0f },
                               Limit { "crush", 0.9f }, Limit { "downsamp", 0.9f }, Limit { "filterRes", 0.9f },
                               Limit { "drive", 1.0f } })
    {
        const auto range = randomizer->getAllowedRange (limit.id);
        EXPECT_FLOAT_EQ (range.getStart(), 0.0f) << limit.id;
        EXPECT_NEAR (range.getEnd(), limit.top, 1e-6f) << limit.id;
    }
}

// Jumps are counted only while playing with an LFO synced. With 100-sample blocks, moves of 100
// and 200 samples are not jumps, 201 is, and a move back to 50 is.
TEST_F (Processor, TransportJumpsCountOnlyWhileSyncedAndPlaying)
{
    TestPlayHead head;

    processor.setPlayHead (&head);
    prepare (48000.0, 100);
    head.info.setIsPlaying (true);

    const auto runAt = [&] (juce::int64 samplePosition) {
        head.info.setTimeInSamples (samplePosition);
        auto block = noise (100);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    };

    runAt (0);
    runAt (100000); // free LFOs: not counted
    EXPECT_EQ (processor.getTransportJumpCount(), 0);

    set ("lfo1SyncOrFree", 1.0f);
    runAt (100100);  // +100 from the last synced block? first synced block compares with 0: a jump
    // The count after the first synced block is taken as the base, so whether that block itself
    // counts is left open.
    const int afterFirst = processor.getTransportJumpCount();
    runAt (100200);
    runAt (100400); // two blocks: not a jump
    EXPECT_EQ (processor.getTransportJumpCount(), afterFirst);
    runAt (100601); // more than two blocks
    EXPECT_EQ (processor.getTransportJumpCount(), afterFirst + 1);
    runAt (50);     // backwards
    EXPECT_EQ (processor.getTransportJumpCount(), afterFirst + 2);

    head.info.setIsPlaying (false);
    runAt (900000);
    EXPECT_EQ (processor.getTransportJumpCount(), afterFirst + 2);
    // The play head is a local, so it is detached before the test ends, while the processor is
    // still alive.
    processor.setPlayHead (nullptr);
}
