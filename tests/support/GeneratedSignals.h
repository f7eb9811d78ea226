#pragma once

// The offline host's signal generator: for the programs that link grelm2_hostlib (product and
// end-to-end tests), not the lower layers'.

#include "host/SignalGenerator.h"

namespace zv::test
{
inline juce::AudioBuffer<float> noise (int numSamples, float amplitude = 0.5f, int numChannels = 2, juce::int64 seed = 3)
{
    return zv::tools::SignalGenerator::whiteNoise (amplitude, numSamples, numChannels, seed);
}
} // namespace zv::test
