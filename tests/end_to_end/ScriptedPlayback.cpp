/*
 * Renders a signal through the test VST3 plug-in offline, driven by a chainable script: settings
 * applied once before any audio, a stretch of silence to warm up, then the input processed block
 * by block with timed parameter changes and bypass switches. The builder calls only store values,
 * so they must all come before render, which reads them. The free functions measure rendered
 * buffers (largest difference, peak, RMS level, finiteness) and make stereo test signals.
 */
#include "ScriptedPlayback.h"

#include "host/OfflineHost.h"
#include "host/SignalGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zv::test
{
using tools::OfflineHost;

ScriptedPlayback& ScriptedPlayback::set (const juce::String& identifier, const juce::String& text)
{
    settings.emplace_back (identifier, text);
    return *this;
}

// Events stay in call order here; render sorts them stably, so events at the same sample apply in
// the order they were added.
ScriptedPlayback& ScriptedPlayback::at (int sample, const juce::String& identifier, const juce::String& text)
{
    events.push_back ({ sample, identifier, text });
    return *this;
}

ScriptedPlayback& ScriptedPlayback::warmUp (int samples)
{
    warmUpSamples = samples;
    return *this;
}

ScriptedPlayback& ScriptedPlayback::blocks (int samples)
{
    blockSize = samples;
    return *this;
}

juce::AudioBuffer<float> ScriptedPlayback::render (const juce::AudioBuffer<float>& input) const
{
    juce::String error;
    auto plugin = OfflineHost::load (juce::File (GRELM2_TEST_VST3_PATH), sampleRate, blockSize, error);

    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }

    // A missing parameter adds a test failure but the render carries on.
    for (const auto& [identifier, text] : settings)
        if (! OfflineHost::setParameterFromText (*plugin, identifier, text))
            ADD_FAILURE() << "no parameter " << identifier;

    if (! settings.empty())
        OfflineHost::applyParameterChanges (*plugin);

    juce::MidiBuffer midi;

    if (warmUpSamples > 0)
    {
        juce::AudioBuffer<float> silence (2, warmUpSamples);
        silence.clear();

        // With 1000 warm-up samples and blocks of 512, the plug-in gets blocks of 512 and 488
        // samples.
        for (int start = 0; start < warmUpSamples; start += blockSize)
        {
            const int n = std::min (blockSize, warmUpSamples - start);
            // The block refers into silence's channels rather than owning its own, so clearing it
            // below clears that part of silence.
            juce::AudioBuffer<float> block (silence.getArrayOfWritePointers(), 2, start, n);
            // Written to by the plug-in: a fresh silence every block, never a flagged-clear buffer.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::clear (block.getWritePointer (ch), n);
            plugin->processBlock (block, midi);
        }
    }

    const int total = input.getNumSamples();
    juce::AudioBuffer<float> output (2, total);
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, input, std::min (ch, input.getNumChannels() - 1), 0, total);

    auto sorted = events;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Event& a, const Event& b) { return a.sample < b.sample; });
    size_t next = 0;
    bool bypassed = false;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);

        // Changes apply at block granularity: with blocks of 512, an event at sample 700 is
        // applied before the block starting at 512, up to 188 samples early; events before sample
        // 0 apply before the first block.
        for (; next < sorted.size() && sorted[next].sample < start + n; ++next)
        {
            const auto& event = sorted[next];

            // "bypass" is handled here rather than as a parameter: "on" bypasses the following
            // blocks, any other text resumes normal processing.
            if (event.identifier == "bypass")
                bypassed = event.text == "on";
            else if (! OfflineHost::setParameterFromText (*plugin, event.identifier, event.text))
                ADD_FAILURE() << "no parameter " << event.identifier;
        }

        // Processing happens in place, so output ends up holding the plug-in's result.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
        midi.clear();

        // JUCE's VST3 host sets the plug-in's bypass parameter for a bypassed call, and clears it at
        // the first normal call after one.
        if (bypassed)
            plugin->processBlockBypassed (block, midi);
        else
            plugin->processBlock (block, midi);
    }

    return output;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    float largest = 0.0f;

    // Only the channels and samples both buffers have are compared; an empty range gives 0.
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = start; i < std::min ({ end, a.getNumSamples(), b.getNumSamples() }); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return largest;
}

float peakOf (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < std::min (end, buffer.getNumSamples()); ++i)
            peak = std::max (peak, std::abs (buffer.getSample (ch, i)));

    return peak;
}

float rmsDecibels (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    double sum = 0.0;
    int count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = start; i < std::min (end, buffer.getNumSamples()); ++i)
        {
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
            ++count;
        }
    }

    // The mean runs over every channel's samples together; with no samples the divisor becomes 1,
    // the level is 0 and the result is the -200 dB floor.
    return juce::Decibels::gainToDecibels ((float) std::sqrt (sum / std::max (count, 1)), -200.0f);
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

juce::AudioBuffer<float> music (double sampleRate, int numSamples)
{
    // The demo is made 10 ms longer than needed and then trimmed to exactly numSamples, keeping
    // its start.
    auto demo = tools::SignalGenerator::demo (sampleRate, (double) numSamples / sampleRate + 0.01);
    demo.setSize (2, numSamples, true);
    return demo;
}

juce::AudioBuffer<float> tone (double sampleRate, double frequency, float amplitude, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        // Sine left and cosine right put the channels a quarter cycle apart; at 1000 Hz and 48000
        // Hz, step is 2π/48 per sample.
        buffer.setSample (0, i, amplitude * (float) std::sin (step * i));
        buffer.setSample (1, i, amplitude * (float) std::cos (step * i));
    }

    return buffer;
}
} // namespace zv::test
