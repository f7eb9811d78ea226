// Filter stage, compressor and LFOs at 48 kHz on 512-sample stereo blocks.
// The "per_sample_ch" counter is the time for one sample of one channel.

#include "engine/Compressor.h"
#include "engine/FilterStage.h"
#include "engine/StereoComplexLFO.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace zv::Grelm2;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

void setPerSampleCounter (benchmark::State& state)
{
    state.counters["per_sample_ch"] = benchmark::Counter ((double) blockSize * numChannels,
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> audio (numChannels, blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

    return audio;
}

// A rendered LFO block (sine, 3 Hz, right channel a quarter cycle ahead), as the processor hands it.
juce::AudioBuffer<float> makeLfoBlock (int blockIndex)
{
    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare ((float) sampleRate);
    lfo.setRate (3.0f);
    lfo.setPhaseDifference (0.25f);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (int b = 0; b <= blockIndex; ++b)
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.setSample (ch, i, lfo.getNextSample (ch));

    return buffer;
}

// Arguments: filter type (0 low-pass, 1 band-pass, 2 high-pass, 3 comb, 4 none), cutoff modulation depth in percent.
void BM_FilterStage (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const auto depth = (float) state.range (1) * 0.01f;

    auto stage = std::make_unique<FilterStage>();
    stage->setType (type);
    stage->setCutoff (2000.0f);
    stage->setResonance (0.5f);
    stage->prepare (sampleRate, blockSize);

    // A few different LFO blocks so that the cutoff keeps moving.
    std::array<juce::AudioBuffer<float>, 8> lfoBlocks;
    for (size_t b = 0; b < lfoBlocks.size(); ++b)
        lfoBlocks[b] = makeLfoBlock ((int) b * 3);

    const auto noise = makeNoise();
    juce::AudioBuffer<float> audio (numChannels, blockSize);
    size_t block = 0;

    for (int i = 0; i < 8; ++i)  // past the fades that follow prepare
    {
        audio.makeCopyOf (noise, true);
        stage->process (audio, lfoBlocks[0], lfoBlocks[0], depth, 0.0f);
    }

    for (auto _ : state)
    {
        audio.makeCopyOf (noise, true);
        const auto& lfo = lfoBlocks[block++ % lfoBlocks.size()];
        stage->process (audio, lfo, lfo, depth, 0.0f);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    setPerSampleCounter (state);
}

BENCHMARK (BM_FilterStage)
    ->ArgNames ({ "type", "freqModDepth%" })
    ->Args ({ 4, 0 })     // idle: no model selected
    ->Args ({ 0, 0 })     // ladder low-pass, steady cutoff
    ->Args ({ 0, 50 })    // ladder low-pass, LFO on the cutoff
    ->Args ({ 2, 50 })    // ladder high-pass, LFO on the cutoff
    ->Args ({ 1, 0 })     // band-pass, steady cutoff
    ->Args ({ 1, 50 })    // band-pass, LFO on the cutoff
    ->Args ({ 3, 0 })     // comb, steady cutoff
    ->Args ({ 3, 50 });   // comb, LFO on the cutoff

// Arguments: enabled, Phat, amount in percent.
void BM_Compressor (benchmark::State& state)
{
    const bool enabled = state.range (0) != 0;
    const bool phat = state.range (1) != 0;
    const float amount = (float) state.range (2) * 0.01f;

    auto compressor = std::make_unique<Compressor>();
    compressor->prepare (sampleRate, blockSize, numChannels);
    compressor->setPhatEnabled (phat);
    compressor->setAmount (amount, true);
    compressor->setEnabled (enabled);

    const auto noise = makeNoise();
    juce::AudioBuffer<float> audio (numChannels, blockSize);

    auto runBlock = [&]
    {
        audio.makeCopyOf (noise, true);
        compressor->setEnabled (enabled);
        compressor->setPhatEnabled (phat);
        compressor->setAmount (amount, false);
        compressor->process (audio);
    };

    for (int i = 0; i < 20; ++i)  // past the fades and glides that follow prepare
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    setPerSampleCounter (state);
}

BENCHMARK (BM_Compressor)
    ->ArgNames ({ "on", "phat", "amount%" })
    ->Args ({ 0, 0, 50 })
    ->Args ({ 1, 0, 50 })
    ->Args ({ 1, 1, 50 });

// Argument: oscillator index (0 sine, 5 random). Renders both channels of one LFO per block, as the
// processor does, including the per-block settings.
void BM_StereoLfo (benchmark::State& state)
{
    const auto waveform = (int) state.range (0);
    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare ((float) sampleRate);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (auto _ : state)
    {
        lfo.setWaveform (waveform);
        lfo.setRate (2.5f);
        lfo.setPhaseDifference (0.25f);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = buffer.getWritePointer (ch);

            for (int i = 0; i < blockSize; ++i)
                out[i] = lfo.getNextSample (ch);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setPerSampleCounter (state);
}

BENCHMARK (BM_StereoLfo)->ArgName ("waveform")->Arg (0)->Arg (5);
} // namespace

namespace
{
// As BM_StereoLfo, through the block renderer. Argument: oscillator index, rate in Hz (0 holds).
void BM_StereoLfoRender (benchmark::State& state)
{
    const auto waveform = (int) state.range (0);
    const auto rate = (float) state.range (1);
    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare ((float) sampleRate);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    // Running first, so that rate 0 holds a value (a never-started LFO keeps reading its table).
    lfo.setRate (2.0f);
    lfo.render (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);

    for (auto _ : state)
    {
        lfo.setWaveform (waveform);
        lfo.setRate (rate);
        lfo.setPhaseDifference (0.25f);
        lfo.render (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setPerSampleCounter (state);
}

BENCHMARK (BM_StereoLfoRender)->ArgNames ({ "waveform", "rate" })->Args ({ 0, 2 })->Args ({ 5, 2 })->Args ({ 0, 0 });
} // namespace
