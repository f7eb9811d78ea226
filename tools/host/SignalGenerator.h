#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zv::tools
{
/** Test and demo signals, made here rather than downloaded. */
struct SignalGenerator
{
    static juce::AudioBuffer<float> sine (double sampleRate, double frequency, float amplitude, int numSamples, int numChannels = 2);
    static juce::AudioBuffer<float> whiteNoise (float amplitude, int numSamples, int numChannels = 2, juce::int64 seed = 1);

    /** A few seconds of something musical: a bass line, a chord and a noise hat, in stereo. */
    static juce::AudioBuffer<float> demo (double sampleRate, double seconds);
};
} // namespace zv::tools
