#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace zv::tools
{
/** A minimal offline VST3 host on JUCE's own VST3 hosting: load a bundle, address parameters by
    their identifiers, render audio in blocks, save and restore state. Message thread only. */
class OfflineHost
{
public:
    /** Loads the first plug-in in the bundle, prepared for the rate and block size, stereo out and
        stereo in; mono in for inputChannels 1, as a host sets it up for a mono track, when the plug-in
        takes a mono input (getTotalNumInputChannels tells). */
    static std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                            int blockSize, juce::String& error, int inputChannels = 2);

    /** The VST3 parameter id under which JUCE's wrapper publishes an identifier. */
    static juce::String vst3ParameterIdFor (const juce::String& identifier);

    /** The hosted parameter for a plug-in identifier ("drive"), or nullptr. */
    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& identifier);

    /** Sets a parameter from its value text as the plug-in reads typed text ("50", "x4", "1.5k"). */
    static bool setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& identifier, const juce::String& text);

    /** Hands the parameter changes made since the last block to the plug-in in an empty block, as a
        host does before it plays, so that what the plug-in works out from them (its latency) is current. */
    static void applyParameterChanges (juce::AudioPluginInstance& plugin);

    /** Called before each block with the block's first sample index, e.g. to automate parameters. */
    using BlockCallback = std::function<void (int startSample, int numSamples)>;

    /** Runs the input through the plug-in in blocks of blockSize, then tailSamples of silence (the
        latency, so that the output holds what the plug-in makes of every input sample); returns the
        output (plug-in's channel count), as long as the input and the tail. */
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                            int blockSize, const BlockCallback& beforeBlock = {}, int tailSamples = 0);

    /** Writes a WAV file's bytes to a stream, as writeWav does to a file. */
    static bool writeWavContent (juce::OutputStream& out, const juce::AudioBuffer<float>& buffer, double sampleRate,
                                 int bitsPerSample = 32);

    /** Writes a WAV file: 32-bit float, which keeps every value (above 0 dBFS too), or 24-bit integer,
        which clips everything beyond -1 .. 1. An earlier file is replaced only by a whole new one
        (writeOutputFile); on failure `whyNot` gets the reason. */
    static bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                          int bitsPerSample = 32, juce::String* whyNot = nullptr);

    /** What a 24-bit integer file clips of the buffer: the samples beyond -1 .. 1 and the largest magnitude. */
    struct Overs
    {
        juce::int64 count = 0;
        float peak = 0.0f;
    };
    static Overs findOvers (const juce::AudioBuffer<float>& buffer);

    /** Reads a WAV or AIFF file as the tool reads its input (readAudioFile); false when it cannot, or
        when it holds no audio. */
    static bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate);
};
} // namespace zv::tools
