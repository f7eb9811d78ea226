/*
 * Builds test and demo audio in memory: a sine copied to every channel, seeded white noise, and a
 * synthesised stereo loop. Each call returns a new buffer sized by its arguments and shares
 * nothing with other calls; fixed seeds make noise and demo repeat exactly.
 */
#include "host/SignalGenerator.h"

namespace zv::tools
{
juce::AudioBuffer<float> SignalGenerator::sine (double sampleRate, double frequency, float amplitude, int numSamples, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Radians per sample: 441 Hz at 44100 gives 2π/100, a cycle every 100 samples.
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = amplitude * static_cast<float> (std::sin (step * i));
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, value);
    }
    return buffer;
}

juce::AudioBuffer<float> SignalGenerator::whiteNoise (float amplitude, int numSamples, int numChannels, juce::int64 seed)
{
    // Same seed, same noise; each channel draws its own run.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

juce::AudioBuffer<float> SignalGenerator::demo (double sampleRate, double seconds)
{
    // Truncated: 2.5 s at 44100 Hz is 110250 samples.
    const int total = static_cast<int> (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();

    const double beat = 60.0 / 120.0;
    const double bassNotes[] = { 55.0, 55.0, 65.41, 49.0 };
    const double chord[] = { 220.0, 277.18, 329.63 };
    juce::Random random (7);

    for (int i = 0; i < total; ++i)
    {
        const double t = i / sampleRate;
        const int beatIndex = static_cast<int> (t / beat);
        const double inBeat = t - beatIndex * beat;

        // Each note holds two beats; the pattern repeats every eight (4 s at 120 bpm).
        const double bassFrequency = bassNotes[(beatIndex / 2) % 4];
        // Decays from each beat's start, to exp(-1.5), about 0.22, by its end.
        const double bass = 0.35 * std::sin (juce::MathConstants<double>::twoPi * bassFrequency * t) * std::exp (-3.0 * inBeat);

        double pad = 0.0;
        for (auto f : chord)
            pad += 0.06 * std::sin (juce::MathConstants<double>::twoPi * f * t);

        const double hatPhase = std::fmod (t, beat * 0.5);
        const double hat = 0.15 * (2.0 * random.nextDouble() - 1.0) * std::exp (-60.0 * hatPhase);

        buffer.setSample (0, i, static_cast<float> (bass + pad + hat));
        // Right channel: softer pad and an inverted, quieter hat, so the channels differ.
        buffer.setSample (1, i, static_cast<float> (bass + pad * 0.8 - hat * 0.7));
    }
    return buffer;
}
} // namespace zv::tools
