#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zv::tools
{
/** An audio file read whole. */
struct AudioInput
{
    juce::AudioBuffer<float> audio; ///< every sample the file holds, up to what its header claims
    double sampleRate = 0.0;
    juce::int64 claimedSamples = 0; ///< what its header claims; more than audio holds when the file is cut short
};

/** The most channels an input may have: the plug-in takes mono or stereo. */
constexpr int maxInputChannels = 2;

/** Reads a WAV (RIFF or RF64) or AIFF (AIFF or AIFC) file whole, from a regular file only.

    The file's chunks are walked here, and JUCE's readers are given only its format and its samples:
    the samples' length is bounded by what the file holds, whatever its header claims, and the other
    chunks, whose claimed sizes JUCE's readers would allocate, never reach them. Samples are 8, 16, 24
    or 32-bit integers or 32-bit floats, 1 to maxInputChannels channels, at a rate the tool renders at
    (HostCommandLine::minRate to maxRate); anything else is refused, not guessed.

    Returns why the file cannot be read, or nothing. Throws std::bad_alloc when its samples do not fit
    in memory. */
juce::String readAudioFile (const juce::File& file, AudioInput& input);
} // namespace zv::tools
