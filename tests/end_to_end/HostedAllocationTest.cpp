// How many heap allocations one hosted block costs, host side and wrapper included.

#include "host/OfflineHost.h"
#include "support/AllocationCounter.h"
#include "support/GeneratedSignals.h"

#include <gtest/gtest.h>

TEST (HostedAllocation, OneBlockThroughJucesVst3HostAndWrapper)
{
    juce::String error;
    auto plugin = zv::tools::OfflineHost::load (juce::File (GRELM2_TEST_VST3_PATH), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    auto input = zv::test::noise (512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
    {
        auto warm = input;
        plugin->processBlock (warm, midi);
    }

    std::size_t count = 0;
    {
        zv::test::ScopedAllocationCount allocations;
        for (int i = 0; i < 100; ++i)
            plugin->processBlock (input, midi);
        count = allocations.count();
    }

    // JUCE 7.0.5's VST3 wrapper copies a small vector of channel pointers on every block
    // (setUpInputChannels); the plug-in's own processing allocates nothing (see the processor tests).
    // So at most one allocation per block, all of it the dependency's.
    EXPECT_LE (count, 100u);
}
