// The oversampler alone, ours beside JUCE's (the same design): up and down, stereo, 512-sample
// blocks, nothing in between. Argument: stages (1 = 2x, 2 = 4x, 3 = 8x). Counter: ns per host
// sample and channel.

#include "engine/HalfBandOversampler.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr int blockSize = 512;

// The seed is fixed at 5, so both benchmarks get identical noise on every run, with samples in
// [-0.5, 0.5).
juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (5);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    return input;
}

void setCounter (benchmark::State& state)
{
    // kIsRate divides the count by the elapsed seconds and kInvert turns that into seconds per
    // unit. For example, 1000 iterations count 1000 × 512 × 2 = 1,024,000 sample-channels.
    state.counters["ns_per_sample_channel"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * blockSize * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void oversamplerOurs (benchmark::State& state)
{
    zv::Grelm2::HalfBandOversampler os ((int) state.range (0));
    os.initProcessing (blockSize);
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        // Copying the input again each time keeps the round trip from feeding on its own previous
        // output.
        buffer.makeCopyOf (input, true);
        os.processSamplesUp (buffer.getArrayOfReadPointers(), 2, blockSize);
        // The down pass writes back into the same buffer that the up pass read from.
        os.processSamplesDown (buffer.getArrayOfWritePointers(), 2, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounter (state);
}

void oversamplerJuce (benchmark::State& state)
{
    using OS = juce::dsp::Oversampling<float>;
    // The arguments are 2 channels, a factor equal to the stage count (the exponent of 2),
    // half-band polyphase IIR filters, no maximum quality, and integer latency.
    OS os (2, (size_t) state.range (0), OS::filterHalfBandPolyphaseIIR, false, true);
    os.initProcessing (blockSize);
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        juce::dsp::AudioBlock<float> block (buffer);
        os.processSamplesUp (block);
        os.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounter (state);
}
} // namespace

BENCHMARK (oversamplerOurs)->DenseRange (1, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (oversamplerJuce)->DenseRange (1, 3)->Unit (benchmark::kMicrosecond);
