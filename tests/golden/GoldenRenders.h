#pragma once

// Renders of a fixed signal through the whole processor for a table of settings, and the compact
// files that keep the renders of a known-good build. The test compares today's renders with them;
// the writer (writer/GoldenWriter.cpp) makes them anew.

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace zv::test::golden
{
constexpr double sampleRate = 48000.0;
constexpr int numSamples = 96000;   // 2 s
constexpr int preparedBlockSize = 512;

/** A parameter set to a value (in its own range) at a time into the render. */
struct Change
{
    double seconds;
    const char* id;
    float value;
};

/** The signal a case renders. */
enum class Input
{
    mixed,             // white noise, two sines, then a sweep (see makeInput)
    sinesOnAnOffset    // two sines on a DC offset, throughout (see makeInput)
};

struct Case
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;   // before preparing
    std::vector<Change> changes;                           // while rendering
    Input input = Input::mixed;
    float limitDb = -100.0f;                               // the largest peak difference accepted
};

const std::vector<Case>& cases();

/** Stereo, 2 s; the channels differ.
    mixed: white noise for 0.5 s, two sines for 0.75 s, then an exponential sweep from 20 Hz to 20 kHz.
    sinesOnAnOffset: 110 Hz and 997 Hz on an offset of 0.1 (the right channel -0.1, the sines a
    quarter turn on): low content and DC, which the drive's DC blocker holds for a long time. */
juce::AudioBuffer<float> makeInput (Input kind = Input::mixed);

/** The processor at 48 kHz in blocks of varying length (prepared for 512), with a host that plays
    at 120 bpm in 4/4 from the start, every random generator seeded, after 8192 samples of silence.
    inputTo24Bits rounds the input to 24 bits first: how much the case's chain makes of a change at
    that level tells how closely it can repeat at all. */
juce::AudioBuffer<float> render (const Case& c, bool inputTo24Bits = false);

juce::File referenceFile (const Case& c);

/** Samples kept to steps of 2^-19 (errors up to 9.5e-7, -120 dB), within +-4 (the processor's
    own limit). */
bool writeReference (const juce::File& file, const juce::AudioBuffer<float>& audio);
std::optional<juce::AudioBuffer<float>> readReference (const juce::File& file);

struct Difference
{
    float peak = 0.0f;   // relative to full scale (1.0)
    int channel = 0;
    int sample = 0;

    float decibels() const { return juce::Decibels::gainToDecibels (peak, -300.0f); }
};

Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** The peak difference (dB) in each 0.1 s of the render: where a difference starts, and whether it
    fades. */
juce::String differenceOverTime (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace zv::test::golden
