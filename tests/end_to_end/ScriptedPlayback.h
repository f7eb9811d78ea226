#pragma once

// A host that plays a signal through the built bundle and, at given samples, changes parameters or
// switches its bypass, as a user automating a session would. A test renders the same input twice,
// once with the moment it looks at and once without it (a never-switched or a warmed instance),
// and compares the two.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zv::test
{
struct ScriptedPlayback
{
    /** What the host does before the block that holds `sample`: a parameter set from its value text
        (as the plug-in reads typed text), or, with the identifier "bypass", the host's bypass
        switched "on" or "off". */
    struct Event
    {
        int sample = 0;
        juce::String identifier;
        juce::String text;
    };

    double sampleRate = 48000.0;
    int blockSize = 512;
    std::vector<std::pair<juce::String, juce::String>> settings;   // before playing
    int warmUpSamples = 0;   // silence played first (and dropped), after the settings
    std::vector<Event> events;

    ScriptedPlayback& set (const juce::String& identifier, const juce::String& text);
    ScriptedPlayback& at (int sample, const juce::String& identifier, const juce::String& text);
    ScriptedPlayback& warmUp (int samples);
    ScriptedPlayback& blocks (int samples);

    /** The input through a new instance of the bundle, in blocks of blockSize (stereo). Fails the
        calling test when the bundle does not load or an identifier is unknown. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input) const;
};

/** The largest difference between two renders over a range of samples, both channels. */
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end);

/** The peak over a range of samples, both channels. */
float peakOf (const juce::AudioBuffer<float>& buffer, int start, int end);

/** The RMS over a range of samples, both channels, in dBFS. */
float rmsDecibels (const juce::AudioBuffer<float>& buffer, int start, int end);

/** Every sample finite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);

/** Some music: a bass line, a chord and a noise hat, stereo (the offline host's demo signal). */
juce::AudioBuffer<float> music (double sampleRate, int numSamples);

/** A sine on both channels (the right a quarter turn on). */
juce::AudioBuffer<float> tone (double sampleRate, double frequency, float amplitude, int numSamples);
} // namespace zv::test
