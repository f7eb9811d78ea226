/*
 * Drives the processor through ProcessorFixture the way a host does: it prepares, sets parameters
 * by id, calls processBlock and reads getLatencySamples. The tests check four things. The reported
 * latency follows the oversampling choice on the block that selects it, and at activation it
 * equals the first block's measured delay. The delayed dry path sums in phase with a transparent
 * wet path. Nothing allocates once each oversampler has been visited. The remaining tests check
 * that drive is audible and pin two lookup tables. Each test builds its own fixtures, so no
 * processor state passes from one test to the next.
 */
#include "support/AllocationCounter.h"
#include "support/AudioBuffers.h"
#include "support/GeneratedSignals.h"
#include "support/ProcessorFixture.h"

using namespace zv::test;
using zv::tools::SignalGenerator;

// The host hears about a new oversampling latency on the very block that selects it.
TEST (Chain, LatencyFollowsTheOversamplingChoiceWithinOneBlock)
{
    ProcessorFixture f;
    // Nothing has set oversampling yet, so this preparation gives the base latency of 2 samples
    // that every check in the loop measures against.
    f.prepare (48000.0, 256);
    EXPECT_EQ (f.processor.getLatencySamples(), 2);

    int previous = 2;
    // The sequence steps up, drops to 0, jumps back to 3 and includes 5. The test expects the base
    // latency for 0 and for 5 alike.
    for (const int choice : { 1, 2, 3, 0, 3, 5, 2 })
    {
        f.set ("oversampling", static_cast<float> (choice));
        auto block = noise (256);
        juce::MidiBuffer midi;
        f.processor.processBlock (block, midi);
        const int latency = f.processor.getLatencySamples();
        // Choices 0 and above 3 must report exactly the base 2. Choices 1 to 3 add an
        // oversampler's delay on top of it, so only a lower bound is asserted for them.
        if (choice == 0 || choice > 3)
        {
            EXPECT_EQ (latency, 2) << choice;
        }
        else
        {
            EXPECT_GE (latency, 2) << choice;
        }

        // A rise is asserted only when leaving the base latency. Choice 1 follows the start, where
        // previous is 2. The final 2 follows 5, whose latency was 2. The earlier 1-to-2 step is
        // skipped because previous then holds choice 1's larger latency.
        if (choice == 1 || (choice == 2 && previous == 2))
        {
            EXPECT_GT (latency, previous) << choice;
        }
        // previous holds the measured latency rather than the choice, so the rule above compares
        // against what the host actually saw.
        previous = latency;
    }
}

namespace
{
/** Where the first peak of an impulse response lies. */
int delayOfImpulse (const juce::AudioBuffer<float>& out)
{
    // Scans channel 0 only, and the strict comparison keeps the earliest sample among equal peaks.
    // An empty buffer gives 0.
    int at = 0;
    for (int i = 1; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, at)))
            at = i;
    return at;
}

// One row of the activation table. name labels the row through both PrintTo and the suite's name
// generator.
struct ActivationCase
{
    const char* name;
    int choice;
    bool throughState; // else set directly, before the host prepares
};

// Lets gtest print a failing row by its name rather than as raw bytes.
void PrintTo (const ActivationCase& c, std::ostream* os) { *os << c.name; }

class LatencyAtActivation : public ::testing::TestWithParam<ActivationCase>
{
};
} // namespace

// A host reads the latency as it activates the plug-in, before the first block, and compensates
// that much: it is the first block's delay, for every oversampling choice, whether the choice was
// set before the preparation or came in a state restored into a fresh instance.
TEST_P (LatencyAtActivation, IsTheFirstBlocksDelay)
{
    const auto& c = GetParam();
    ProcessorFixture f;

    // A second fixture saves its state with the choice set, and f restores it before preparing.
    // The fresh instance therefore learns the choice only from that state.
    if (c.throughState)
    {
        ProcessorFixture saver;
        saver.set ("oversampling", static_cast<float> (c.choice));
        juce::MemoryBlock state;
        saver.processor.getStateInformation (state);
        f.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }
    else
    {
        f.set ("oversampling", static_cast<float> (c.choice));
    }

    // Read before prepare and compared at the end, for hosts that ask for the latency before
    // activating.
    const int beforePreparing = f.processor.getLatencySamples();
    f.prepare (48000.0, 512);
    const int atActivation = f.processor.getLatencySamples();

    // An impulse through the first block, on the dry path, which is delayed to meet the wet path
    // (they sum in phase: DryPlusWetSumsInPhaseAtEveryOversampling): its delay is what the host
    // must undo.
    f.set ("wetEnabled", 0.0f);
    juce::AudioBuffer<float> impulse (2, 512);
    impulse.clear();
    // The impulse sits at sample 64, so the peak's index minus 64 is the delay. A latency of 2
    // puts the peak at 66, which gives 66 - 64 = 2.
    impulse.setSample (0, 64, 1.0f);
    impulse.setSample (1, 64, 1.0f);
    const auto out = f.render (impulse, 512);

    // The reported latency must equal the measured delay exactly, for each row.
    EXPECT_EQ (atActivation, delayOfImpulse (out) - 64);
    // If the first block changed the latency, the host would only learn of it after audio had
    // already played at the wrong offset.
    EXPECT_EQ (f.processor.getLatencySamples(), atActivation) << "the host would hear of a change after the first block";
    EXPECT_EQ (beforePreparing, atActivation) << "a host reading it before the preparation";
    // Every oversampling choice must add to the base 2; choice 0 alone may report exactly 2.
    if (c.choice != 0)
    {
        EXPECT_GT (atActivation, 2);
    }
}

// Eight rows: choices 0 to 3, each set directly and each restored from state. The lambda names
// every row by its name field.
INSTANTIATE_TEST_SUITE_P (Choices, LatencyAtActivation,
                          ::testing::Values (ActivationCase { "Off_Direct", 0, false }, ActivationCase { "X2_Direct", 1, false },
                                             ActivationCase { "X4_Direct", 2, false }, ActivationCase { "X8_Direct", 3, false },
                                             ActivationCase { "Off_State", 0, true }, ActivationCase { "X2_State", 1, true },
                                             ActivationCase { "X4_State", 2, true }, ActivationCase { "X8_State", 3, true }),
                          [] (const ::testing::TestParamInfo<ActivationCase>& row) { return std::string (row.param.name); });

// Dry and wet at equal level add up in phase: +6.02 dB, at every oversampling choice.
TEST (Chain, DryPlusWetSumsInPhaseAtEveryOversampling)
{
    // A fresh fixture for each choice and frequency pair, so no oversampler state carries over
    // between runs.
    for (const int choice : { 0, 1, 2, 3 })
    {
        for (const double frequency : { 100.0, 1000.0, 5000.0 })
        {
            SCOPED_TRACE (juce::String (choice) + " / " + juce::String (frequency) + " Hz");
            ProcessorFixture f;
            // Dry and wet are both set to 0, the same level. Two identical signals summed give
            // double the amplitude, which is 20·log10(2) ≈ 6.02 dB.
            f.set ("dry", 0.0f);
            f.set ("wet", 0.0f);
            f.set ("oversampling", static_cast<float> (choice));
            f.makeWetPathTransparent();
            f.prepare (48000.0, 512);
            // Processing a block before the measured render lets each stage leave its starting
            // state.
            f.settle (512);

            const auto input = SignalGenerator::sine (48000.0, frequency, 0.25f, 48000);
            const auto out = f.render (input, 512);
            // The RMS is taken over the second half-second, samples 24000 to 47999, which avoids
            // the start of the render. A delay mismatch between the paths would cancel partly and
            // lower the sum most at 5000 Hz.
            const auto gainDb = juce::Decibels::gainToDecibels (out.getRMSLevel (0, 24000, 24000) / input.getRMSLevel (0, 24000, 24000));
            EXPECT_NEAR (gainDb, 6.02f, 0.05f);
        }
    }
}

TEST (Chain, EveryStageActiveAllocatesNothingWhileOversamplingChanges)
{
    ProcessorFixture f;
    // Turns on every stage, modulation and second LFO, so the loop below exercises all of them.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "drive", 70.0f }, { "driveCharacter", 40.0f }, { "driveModDepth", 50.0f }, { "crush", 60.0f },
             { "crushModDepth", 50.0f }, { "crushDitherAmount", 30.0f }, { "downsamp", 40.0f },
             { "downsampModDepth", 30.0f }, { "downsampJitter", 50.0f }, { "compEnabled", 1.0f },
             { "compAmount", 60.0f }, { "lfo0FreeRate", 3.0f }, { "lfo1FreeRate", 0.7f }, { "lfo1Waveform", 3.0f },
             { "filterFreqModDepth", 50.0f }, { "filterResModDepth", 40.0f }, { "crushModSource", 1.0f } })
        f.set (id, value);

    f.prepare (48000.0, 512);
    auto input = noise (512);
    juce::MidiBuffer midi;

    // Visit every choice once first: selecting an oversampler may set it up the first time.
    for (const int choice : { 1, 2, 3, 0 })
    {
        f.set ("oversampling", static_cast<float> (choice));
        // The copy is made before the allocation counter starts, so its memory is not counted.
        auto block = input;
        f.processor.processBlock (block, midi);
    }

    // A fixed seed makes the block sizes and parameter changes repeat from run to run.
    juce::Random random (9);
    // Counts allocations from here until the end of the test's scope.
    ScopedAllocationCount allocations;
    for (int i = 0; i < 200; ++i)
    {
        // Every tenth block changes oversampling, filter type and filter position, so switches
        // happen mid-stream at random block sizes.
        if (i % 10 == 0)
        {
            f.set ("oversampling", static_cast<float> (random.nextInt (4)));
            f.set ("filterType", static_cast<float> (random.nextInt (4)));
            f.set ("filterPosition", static_cast<float> (random.nextInt (2)));
        }
        // n lies between 1 and 512. The buffer refers to input's channel memory rather than
        // allocating, so any allocation counted comes from the processor.
        const int n = 1 + random.nextInt (512);
        juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, 0, n);
        f.processor.processBlock (block, midi);
    }
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (Chain, DriveIsHeardAndOutputStaysFinite)
{
    ProcessorFixture clean, driven;
    driven.set ("drive", 80.0f);
    for (auto* f : { &clean, &driven })
    {
        f->set ("dryEnabled", 0.0f);
        // Only the wet path is heard, at the same level in both fixtures, so any difference comes
        // from drive.
        f->set ("wet", 0.0f);
        f->prepare (48000.0, 256);
    }

    const auto input = SignalGenerator::sine (48000.0, 220.0, 0.5f, 24000);
    const auto a = clean.render (input, 256);
    const auto b = driven.render (input, 256);
    EXPECT_TRUE (allFiniteAndNormal (b));

    float difference = 0.0f;
    // Compares the second half of the render, after both have settled. A difference above 0.05 on
    // a 0.5 sine shows drive audibly changed the signal.
    for (int i = 12000; i < 24000; ++i)
        difference = std::max (difference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    EXPECT_GT (difference, 0.05f);
}

TEST (Chain, SyncedPeriodAndWaveformTables)
{
    using zv::Grelm2::syncedPeriodToNoteValue;
    // Pins selected table entries: 19 gives 1/4, 20 gives 2/12, and 0 and 32 fix the ends. Indices
    // outside 0 to 32, here 33 and -1, must give the same denominator as 19.
    EXPECT_EQ (syncedPeriodToNoteValue (19).numerator, 1);
    EXPECT_EQ (syncedPeriodToNoteValue (19).denominator, 4);
    EXPECT_EQ (syncedPeriodToNoteValue (20).numerator, 2);
    EXPECT_EQ (syncedPeriodToNoteValue (20).denominator, 12);
    EXPECT_EQ (syncedPeriodToNoteValue (0).numerator, 24);
    EXPECT_EQ (syncedPeriodToNoteValue (32).denominator, 96);
    EXPECT_EQ (syncedPeriodToNoteValue (33).denominator, 4);
    EXPECT_EQ (syncedPeriodToNoteValue (-1).denominator, 4);

    // Choices 3 and 4 map to indices 5 and 3, and choices 5 to 7 all map to index 4.
    const int expected[] = { 0, 1, 2, 5, 3, 4, 4, 4 };
    for (int choice = 0; choice < 8; ++choice)
        EXPECT_EQ (zv::Grelm2::waveformChoiceToIndex (choice), expected[choice]) << choice;
}
