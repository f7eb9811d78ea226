#include "engine/DistortionEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using zv::Grelm2::DistortionEngine;

// Whole engine chain at 48 kHz, 512-sample stereo blocks, every stage active and the drive modulated
// by an LFO. Argument: oversampling choice (0 off, 1 2x, 2 4x, 3 8x). Counter: ns per sample per channel.
void runEngine (benchmark::State& state, bool modulateEverything)
{
    constexpr int blockSize = 512;
    DistortionEngine engine;
    engine.prepare (48000.0, blockSize);
    engine.setOversamplingChoice ((int) state.range (0));
    engine.setDrive (0.8f);
    engine.setDriveModDepth (0.6f);
    engine.setCharacter (0.5f);
    engine.setCrush (0.4f);
    engine.setDitherAmount (0.5f);
    engine.setSharedDither (false);
    engine.setDownsample (0.3f);
    engine.setJitter (0.5f);
    engine.setSharedJitter (false);

    if (modulateEverything)
    {
        engine.setCrushModDepth (0.5f);
        engine.setDownsampleModDepth (0.5f);
    }

    juce::AudioBuffer<float> lfo (2, blockSize), buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            lfo.setSample (ch, i, 0.5f + 0.5f * std::sin (0.003f * (float) i + 0.5f * (float) ch));

    // The input blocks are made beforehand and copied in, so the timed loop holds only the engine
    // (pausing the timer every block costs more than the copy, and its cost would be counted).
    constexpr int numInputBlocks = 16;
    std::vector<juce::AudioBuffer<float>> inputs;

    for (int b = 0; b < numInputBlocks; ++b)
    {
        inputs.emplace_back (2, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                inputs.back().setSample (ch, i, 0.5f * std::sin (0.0577f * (float) (b * blockSize + i) + (float) ch));
    }

    int block = 0;

    for (auto _ : state)
    {
        const auto& input = inputs[(size_t) (block++ % numInputBlocks)];

        for (int ch = 0; ch < 2; ++ch)
            std::copy (input.getReadPointer (ch), input.getReadPointer (ch) + blockSize, buffer.getWritePointer (ch));

        engine.process (buffer, lfo, lfo, lfo);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["ns_per_sample_per_channel"] = benchmark::Counter ((double) state.iterations() * blockSize * 2,
                                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every amount 0, settled: the drive rests (its output is its input; only its DC blocker follows
// the wet signal), the crusher and the downsampler rest. Argument: oversampling choice; the
// oversampler runs whenever one is chosen. Counter: ns per sample per channel.
void DistortionEngineAtRest (benchmark::State& state)
{
    constexpr int blockSize = 512;
    DistortionEngine engine;
    engine.prepare (48000.0, blockSize);
    engine.setOversamplingChoice ((int) state.range (0));
    engine.setCharacter (0.0f);

    juce::AudioBuffer<float> lfo (2, blockSize), buffer (2, blockSize);
    lfo.clear();

    const auto fill = [&] (int block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.0577f * (float) (block * blockSize + i) + (float) ch));
    };

    // Past the drive's fade after construction.
    for (int b = 0; b < 4; ++b)
    {
        fill (b);
        engine.process (buffer, lfo, lfo, lfo);
    }

    fill (0);

    for (auto _ : state)
    {
        engine.process (buffer, lfo, lfo, lfo);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["ns_per_sample_per_channel"] = benchmark::Counter ((double) state.iterations() * blockSize * 2,
                                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DistortionEngineProcess (benchmark::State& state)               { runEngine (state, false); }
void DistortionEngineProcessAllModulated (benchmark::State& state)   { runEngine (state, true); }

} // namespace

BENCHMARK (DistortionEngineProcess)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (DistortionEngineProcessAllModulated)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (DistortionEngineAtRest)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
