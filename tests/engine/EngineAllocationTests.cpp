/*
 * Runs the filter stages, the compressor and both LFOs through 400 blocks and checks that none of
 * it touches the heap once prepared. Everything is built, configured and prepared first, and the
 * working buffers are allocated, before the counter starts. Each block wraps those buffers at its
 * own length. The LFOs fill the two modulation buffers, both filter stages process the audio with
 * them, then the compressor runs. Every sample must stay finite, and the count must end at zero.
 */
#include "engine/Compressor.h"
#include "engine/FilterStage.h"
#include "engine/LfoTempoSync.h"
#include "engine/StereoComplexLFO.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zv::Grelm2;

// After prepare, nothing in the filter stages, the compressor or the LFOs allocates: LFOs
// modulating, filter type, position and settings changing, compressor and Phat switching and the
// amount moving (which recomputes the Phat shelves), blocks of varying length up to the prepared size.
TEST (EngineAllocation, ProcessPathsDoNotAllocateAfterPrepare)
{
    constexpr double fs = 48000.0;
    constexpr int maxBlock = 512;

    auto inputStage = std::make_unique<FilterStage>();
    auto outputStage = std::make_unique<FilterStage>();
    auto compressor = std::make_unique<Compressor>();
    auto lfoA = std::make_unique<StereoComplexLFO> (0.0f, 0.0f, 1.0f);
    auto lfoB = std::make_unique<StereoComplexLFO> (0.0f, 0.0f, 1.0f);
    LfoTempoSync sync;

    HostTransport position;
    position.tempo = 128.0;
    position.timeSignature = HostTransport::TimeSignature { 7, 8 };
    position.isPlaying = true;

    for (auto* stage : { inputStage.get(), outputStage.get() })
    {
        stage->setCutoff (1200.0f);
        stage->setResonance (0.6f);
        stage->setType (FilterStage::lowPass);
        // Prepared at 512, which is the largest block length the loop below uses.
        stage->prepare (fs, maxBlock);
    }
    outputStage->setActive (false);

    compressor->prepare (fs, maxBlock, 2);
    compressor->setPhatEnabled (true);
    compressor->setAmount (0.4f, true);
    compressor->setEnabled (true);

    lfoA->prepare ((float) fs);
    lfoB->prepare ((float) fs);
    sync.updateFromPosition (position);

    // The only sample memory the loop uses; the per-block buffers below point into these stores.
    juce::AudioBuffer<float> audioStore (2, maxBlock), modAStore (2, maxBlock), modBStore (2, maxBlock);
    juce::Random random (5);

    // Counting starts here, so construction and prepare are excluded.
    zv::test::ScopedAllocationCount allocations;

    for (int block = 0; block < 400; ++block)
    {
        // Every 7th block is the full 512; the others run from 64 to 511, e.g. block 1 gives 64 +
        // 37 = 101 and block 13 gives 64 + 481 % 448 = 97.
        const int n = block % 7 == 0 ? maxBlock : 64 + (block * 37) % (maxBlock - 64);
        juce::AudioBuffer<float> audio (audioStore.getArrayOfWritePointers(), 2, n);
        juce::AudioBuffer<float> modA (modAStore.getArrayOfWritePointers(), 2, n);
        juce::AudioBuffer<float> modB (modBStore.getArrayOfWritePointers(), 2, n);

        // LFOs: synced A locked to the host, free B, waveforms cycling through all six.
        sync.setSync (true);
        if (sync.setNoteValue (1, 4 + block % 3))
            sync.update (true, position);
        sync.update (false, position);
        position.ppqPosition = block * 0.1;

        lfoA->setWaveform (block % 6);
        lfoA->setRate (1.0f / sync.period);
        lfoA->setPhaseDifference (0.25f);
        // The phase is forced only when the sync yields one for this position.
        if (const auto phase = sync.getPhaseAtPosition (position))
            lfoA->setPhase (*phase);

        lfoB->setWaveform ((block / 3) % 6);
        // Blocks 40 to 49 of each 50 run B at rate 0.
        lfoB->setRate (block % 50 < 40 ? 3.0f : 0.0f);
        lfoB->setPhaseDifference ((float) (block % 10) * 0.1f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                modA.setSample (ch, i, lfoA->getNextSample (ch));
                modB.setSample (ch, i, lfoB->getNextSample (ch));
            }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                audio.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // Filter: type every 10 blocks, position every 25, cutoff and resonance moving.
        const bool inputPosition = (block / 25) % 2 == 0;
        // Exactly one stage is active, switching every 25 blocks: blocks 0–24 use the input stage,
        // 25–49 the output stage.
        inputStage->setActive (inputPosition);
        outputStage->setActive (! inputPosition);

        for (auto* stage : { inputStage.get(), outputStage.get() })
        {
            stage->setType ((block / 10) % 5);
            stage->setCutoff (200.0f + (float) ((block * 97) % 15000));
            stage->setResonance ((float) (block % 11) / 10.0f);
        }

        inputStage->process (audio, modA, modB, 0.8f, 0.3f);
        // Swapped modulation sources, with 0.0f as the last argument, so the two stages are not
        // driven alike.
        outputStage->process (audio, modB, modA, 0.5f, 0.0f);

        // Off for blocks 60–89, 150–179 and so on, so enabling and disabling both happen mid-run.
        compressor->setEnabled ((block / 30) % 3 != 2);
        compressor->setPhatEnabled ((block / 20) % 2 == 0);
        // Ramps 0 to 1 over each 40 blocks (block 39 gives 1), recomputing the Phat shelves.
        compressor->setAmount ((float) (block % 40) / 39.0f, false);
        compressor->process (audio);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
    }

    EXPECT_EQ (allocations.count(), 0u);
}
