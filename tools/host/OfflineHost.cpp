/*
 * Hosts a VST3 plug-in offline. load creates an instance, sets its bus layout and prepares it.
 * Parameters are set by identifier and pushed through with applyParameterChanges. render runs the
 * input plus a silent tail through the plug-in block by block, and the result can be checked for
 * overs and written to or read from WAV files. load comes first, because render and
 * applyParameterChanges rely on the rate, block size and channel counts it prepares.
 */
#include "host/OfflineHost.h"

#include "host/AudioInput.h"
#include "host/OutputFile.h"

namespace zv::tools
{
namespace
{
    // Lends a stream to a writer that deletes the stream it is given.
    class StreamReference final : public juce::OutputStream
    {
    public:
        // Holds only a reference, so deleting this wrapper leaves the lent stream open and still
        // owned by the caller.
        explicit StreamReference (juce::OutputStream& s) : stream (s) {}

        void flush() override { stream.flush(); }
        bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
        juce::int64 getPosition() override { return stream.getPosition(); }
        bool write (const void* data, size_t size) override { return stream.write (data, size); }

    private:
        juce::OutputStream& stream;
    };
} // namespace

std::unique_ptr<juce::AudioPluginInstance> OfflineHost::load (const juce::File& bundle, double sampleRate,
                                                              int blockSize, juce::String& error, int inputChannels)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // Only the first type found in the bundle is used; on failure the format fills error.
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    // Bus 0 on each side is asked for stereo output and for mono or stereo input; any
    // inputChannels value other than 1 means stereo.
    auto layout = instance->getBusesLayout();
    if (layout.outputBuses.size() > 0)
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (layout.inputBuses.size() > 0)
        layout.inputBuses.getReference (0) = inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    // A plug-in without a mono input stays stereo; the caller then feeds it the mono signal twice.
    if (! instance->setBusesLayout (layout) && inputChannels == 1 && layout.inputBuses.size() > 0)
    {
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        instance->setBusesLayout (layout);
    }

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

juce::String OfflineHost::vst3ParameterIdFor (const juce::String& identifier)
{
    // JUCE's VST3 wrapper hashes the identifier and clears the top bit.
    const auto hash = static_cast<juce::uint32> (identifier.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

juce::AudioProcessorParameter* OfflineHost::findParameter (juce::AudioPluginInstance& plugin, const juce::String& identifier)
{
    // Only parameters wrapped as HostedAudioProcessorParameter are checked. The first one whose ID
    // matches the hashed string is returned, and no match gives nullptr.
    const auto wanted = vst3ParameterIdFor (identifier);
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == wanted)
                return parameter;
    return nullptr;
}

bool OfflineHost::setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& identifier,
                                        const juce::String& text)
{
    auto* parameter = findParameter (plugin, identifier);
    if (parameter == nullptr)
        return false;

    // The text is parsed by the parameter itself through getValueForText, and the gesture marks
    // the change as a single edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    parameter->endChangeGesture();
    return true;
}

void OfflineHost::applyParameterChanges (juce::AudioPluginInstance& plugin)
{
    // A zero-length block, with as many channels as the wider side, lets the plug-in take in
    // pending parameter changes without producing audio.
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> empty (channels, 0);
    juce::MidiBuffer midi;
    plugin.processBlock (empty, midi);

    // The host hears of a new latency by a message through the plug-in's own queue, which a loaded
    // machine serves late; preparing again makes the host ask the plug-in at once.
    const auto rate = plugin.getSampleRate();
    const auto block = plugin.getBlockSize();
    plugin.releaseResources();
    plugin.prepareToPlay (rate, block);
}

juce::AudioBuffer<float> OfflineHost::render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                              int blockSize, const BlockCallback& beforeBlock, int tailSamples)
{
    // The plug-in works in place in one buffer as wide as its widest side. With mono in and stereo
    // out, channels is 2 and only channel 0 is filled from input.
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    // With 48000 input samples and a tail of 4800, total is 52800. A negative tail counts as zero,
    // and the tail starts as silence because of clear().
    const int total = input.getNumSamples() + juce::jmax (0, tailSamples);

    juce::AudioBuffer<float> output (channels, total);
    output.clear();
    for (int ch = 0; ch < juce::jmin (channels, input.getNumChannels()); ++ch)
        output.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    // blockSize must be positive or the loop never ends. With 52800 samples and blocks of 512, the
    // last block starts at 52736 and holds 64 samples.
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        if (beforeBlock)
            beforeBlock (start, n);

        // This buffer points into output's memory, so processing writes the result straight into
        // output.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, start, n);
        midi.clear();
        plugin.processBlock (block, midi);
    }

    // Keeping the existing content, any channels beyond the plug-in's outputs are dropped.
    output.setSize (plugin.getTotalNumOutputChannels(), total, true);
    return output;
}

bool OfflineHost::writeWavContent (juce::OutputStream& out, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    jassert (bitsPerSample == 32 || bitsPerSample == 24);

    juce::WavAudioFormat wav;
    // The WAV writer deletes the stream it is given, so it gets this wrapper instead of out.
    auto reference = std::make_unique<StreamReference> (out);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (reference.get(), sampleRate,
                                                                          static_cast<unsigned int> (buffer.getNumChannels()),
                                                                          bitsPerSample, {}, 0));
    // Ownership passes to the writer only once it exists, which is why release comes after this
    // check.
    if (writer == nullptr)
        return false;

    reference.release(); // the writer owns it now
    const bool written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset(); // writes the header with the length
    return written;
}

bool OfflineHost::writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                            int bitsPerSample, juce::String* whyNot)
{
    // An empty reason from writeOutputFile counts as success. whyNot may be null when the caller
    // does not want the reason.
    const auto why = writeOutputFile (file, [&] (juce::OutputStream& out)
    {
        return writeWavContent (out, buffer, sampleRate, bitsPerSample);
    });

    if (whyNot != nullptr)
        *whyNot = why;
    return why.isEmpty();
}

OfflineHost::Overs OfflineHost::findOvers (const juce::AudioBuffer<float>& buffer)
{
    Overs overs;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            // Samples 0.5, -1.2 and 1.0 give count 1 and peak 1.2, since exactly full scale is not
            // over.
            if (magnitude > 1.0f)
                ++overs.count;
            overs.peak = juce::jmax (overs.peak, magnitude);
        }
    }
    return overs;
}

bool OfflineHost::readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    AudioInput input;
    // Any non-empty message from readAudioFile means failure, and buffer and sampleRate are then
    // left untouched.
    if (readAudioFile (file, input).isNotEmpty())
        return false;

    buffer = std::move (input.audio);
    sampleRate = input.sampleRate;
    return true;
}
} // namespace zv::tools
