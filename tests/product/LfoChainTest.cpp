/*
 * Checks the processor's LFOs through whole processed blocks. The fixture puts LFO A in tempo sync
 * behind a test play head at 120 bpm in 4/4, with 480-sample blocks at 48 kHz, and reads back its
 * rate and last output. The two free-running tests build their own fixture so they can set the
 * free rate.
 */
#include "support/GeneratedSignals.h"
#include "support/ProcessorFixture.h"

using namespace zv::test;

namespace
{
struct SyncedLfo : ::testing::Test, ProcessorFixture
{
    TestPlayHead head;

    void SetUp() override
    {
        processor.setPlayHead (&head);
        head.info.setBpm (120.0);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        // 1 puts LFO A in tempo sync; the free tests leave it at its default of 0 and use the free
        // rate instead.
        set ("lfo0SyncOrFree", 1.0f);
        prepare (48000.0, 480);
    }

    // The play head is a member, so it is destroyed before the base fixture's processor. Clearing
    // the pointer keeps the processor from pointing at a dead object.
    void TearDown() override { processor.setPlayHead (nullptr); }

    void runBlock()
    {
        auto block = noise (480);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }
};
} // namespace

// Note value, tempo and time signature give the rate; the beat is the signature's denominator.
TEST_F (SyncedLfo, RatesFollowTheNoteValueTempoAndSignature)
{
    // Each row maps a synced-period choice index to a rate. For example, 1/2 at 90 bpm in 3/4 has
    // a beat of 2/3 s and lasts two beats, 4/3 s, giving 0.75 Hz. The dotted quarter at 120 lasts
    // 0.75 s, giving 1.333 Hz.
    struct Case { int noteIndex; double bpm; int num, den; float hz; };
    const Case cases[] = {
        { 19, 120.0, 4, 4, 2.0f },   // 1/4
        { 20, 120.0, 4, 4, 3.0f },   // 1/4T
        { 13, 120.0, 4, 4, 0.5f },   // 1/1
        { 13, 120.0, 6, 8, 0.25f },  // 1/1 in 6/8: 8 beats of 0.5 s
        { 16, 90.0, 3, 4, 0.75f },   // 1/2 at 90
        { 18, 120.0, 4, 4, 2.0f / 1.5f }, // 1/4d
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.noteIndex);
        head.info.setBpm (c.bpm);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.num, c.den });
        set ("lfo0SyncedPeriod", static_cast<float> (c.noteIndex));
        runBlock();
        EXPECT_NEAR (processor.getLfoA().getRate(), c.hz, c.hz * 1e-5f);
    }
}

TEST_F (SyncedLfo, PhaseFollowsTheHostWhilePlaying)
{
    set ("lfo0Waveform", 4.0f); // "ramp down": the oscillator rises through the cycle
    head.info.setIsPlaying (true);

    // A quarter note is one cycle of a 1/4 LFO; the output's last value tracks the position.
    const auto valueAt = [this] (double ppq) {
        head.info.setPpqPosition (ppq);
        // At 120 bpm and 48 kHz a quarter note lasts 0.5 s, or 24000 samples, so the sample time
        // agrees with the ppq position.
        head.info.setTimeInSamples (static_cast<juce::int64> (ppq * 24000.0));
        runBlock();
        return processor.getLfoA().getLastOutput (0);
    };

    // 10.25 and 37.25 share the fraction 0.25, so a one-quarter-note cycle (the default index 19)
    // is at the same phase in both. 37.75 is half a cycle later.
    const float a = valueAt (10.25);
    const float b = valueAt (37.25); // same phase, far away
    EXPECT_NEAR (a, b, 1e-3f);

    const float c = valueAt (37.75);
    EXPECT_GT (std::abs (c - b), 0.2f);
}

TEST_F (SyncedLfo, RunsFreelyWhileStopped)
{
    head.info.setIsPlaying (false);
    head.info.setPpqPosition (3.0);
    std::vector<float> values;
    for (int i = 0; i < 6; ++i)
    {
        runBlock();
        values.push_back (processor.getLfoA().getLastOutput (0));
    }
    // Same host position every block, yet the LFO moves on.
    EXPECT_GT (std::abs (values[3] - values[0]) + std::abs (values[5] - values[2]), 0.05f);
}

TEST (FreeLfo, RateZeroHoldsItsValue)
{
    ProcessorFixture f;
    f.set ("lfo1FreeRate", 0.0f);
    f.prepare (48000.0, 256);
    juce::MidiBuffer midi;
    std::vector<float> values;
    for (int i = 0; i < 8; ++i)
    {
        auto block = noise (256);
        f.processor.processBlock (block, midi);
        values.push_back (f.processor.getLfoB().getLastOutput (0));
    }
    // Every block must end on the first block's value, so a zero rate never advances the output.
    for (auto v : values)
        EXPECT_EQ (v, values.front());
    EXPECT_EQ (f.processor.getLfoB().getRate(), 0.0f);
}

TEST (FreeLfo, FreeRateSetsTheRate)
{
    ProcessorFixture f;
    f.set ("lfo0FreeRate", 5.0f);
    f.prepare (44100.0, 128);
    auto block = noise (128);
    juce::MidiBuffer midi;
    f.processor.processBlock (block, midi);
    EXPECT_NEAR (f.processor.getLfoA().getRate(), 5.0f, 1e-4f);
}
