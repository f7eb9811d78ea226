/*
 * Builds and checks the golden renders: a table of cases (parameter settings, timed changes and an
 * input kind), a render that puts a fresh processor through a fixed cycle of uneven block sizes
 * under a playing host, and a compact reference format. The reference format holds samples on a
 * grid, as per-chunk predicted residuals in byte planes under gzip. render produces the audio and
 * writeReference stores it; readReference loads it back and compare gives the worst sample
 * difference. differenceOverTime shows where in time the differences lie. Reader and writer must
 * agree on the chunk length, predictor orders, plane order and magic.
 */
#include "golden/GoldenRenders.h"

#include "product/PluginAudioProcessor.h"

#include <cmath>

namespace zv::test::golden
{
namespace
{
// LFO waveform choices: 0 sine, 1 square, 2 tri, 3 rand, 4 ramp down, 5 ramp up.
// Synced periods: 19 "1/4", 22 "1/8", 25 "1/16".
const std::vector<Case> table {
    { "defaults", {}, {} },

    // The crusher rounds to steps as coarse as 1/16: a change of one ulp in its input can move a
    // sample by a whole step. Where it crushes, everything before it is exact by construction
    // (no input filter, no drive, no oversampling), so only the crusher and what follows are judged.
    { "crush_shared_dither_lowpass_out",
      { { "filterType", 0 }, { "filterPosition", 1 }, { "filterFreq", 2500 }, { "filterRes", 40 },
        { "filterFreqModDepth", 50 }, { "crush", 40 }, { "crushModDepth", 40 }, { "crushModSource", 1 },
        { "crushDitherAmount", 50 }, { "crushDitherDualMode", 0 }, { "downsamp", 30 }, { "downsampModDepth", 30 },
        { "downsampJitter", 50 }, { "downsampJitterDualMode", 0 }, { "compEnabled", 1 }, { "compAmount", 50 },
        { "compPhat", 1 }, { "lfo0FreeRate", 2 }, { "lfo0Waveform", 0 }, { "lfo0PhaseDiff", 25 },
        { "lfo1SyncOrFree", 1 }, { "lfo1SyncedPeriod", 22 }, { "lfo1Waveform", 2 } },
      {} },

    { "crush_per_channel_dither_bandpass_out",
      { { "filterType", 1 }, { "filterPosition", 1 }, { "filterFreq", 1200 }, { "filterRes", 60 },
        { "filterResModDepth", 50 }, { "filterResModSource", 1 }, { "crush", 55 }, { "crushDitherAmount", 80 },
        { "crushDitherDualMode", 1 }, { "downsamp", 45 }, { "downsampModDepth", 60 }, { "downsampJitter", 70 },
        { "downsampJitterDualMode", 1 }, { "compEnabled", 1 }, { "compAmount", 30 }, { "compPhat", 0 },
        { "lfo0SyncOrFree", 1 }, { "lfo0SyncedPeriod", 19 }, { "lfo0Waveform", 1 }, { "lfo0PhaseDiff", 50 },
        { "lfo1FreeRate", 0.7f }, { "lfo1Waveform", 5 } },
      {} },

    { "x2_modulated_drive_highpass_in",
      { { "oversampling", 1 }, { "drive", 70 }, { "driveCharacter", 60 }, { "driveModDepth", 50 },
        { "filterType", 2 }, { "filterPosition", 0 }, { "filterFreq", 400 }, { "filterRes", 50 },
        { "filterFreqModDepth", 40 }, { "filterFreqModSource", 1 }, { "downsamp", 20 }, { "downsampJitter", 40 },
        { "lfo0FreeRate", 3 }, { "lfo1SyncOrFree", 1 }, { "lfo1SyncedPeriod", 19 }, { "lfo1Waveform", 4 } },
      {} },

    { "x4_drive_comb_out_phat",
      { { "oversampling", 2 }, { "drive", 50 }, { "driveCharacter", 100 }, { "filterType", 3 },
        { "filterPosition", 1 }, { "filterFreq", 300 }, { "filterRes", 70 }, { "filterFreqModDepth", 30 },
        { "compEnabled", 1 }, { "compAmount", 80 }, { "compPhat", 1 }, { "lfo0FreeRate", 1 }, { "lfo0Waveform", 2 } },
      {} },

    { "x8_modulated_drive_lowpass_in",
      { { "oversampling", 3 }, { "drive", 90 }, { "driveModDepth", 70 }, { "driveModSource", 1 },
        { "driveCharacter", 30 }, { "filterType", 0 }, { "filterPosition", 0 }, { "filterFreq", 6000 },
        { "filterRes", 80 }, { "filterResModDepth", 30 }, { "compEnabled", 1 }, { "compAmount", 20 },
        { "compPhat", 0 }, { "downsamp", 10 }, { "lfo0FreeRate", 4 }, { "lfo1SyncOrFree", 1 },
        { "lfo1SyncedPeriod", 25 }, { "lfo1PhaseDiff", 30 } },
      {} },

    // The random LFO at a phase difference of one cycle: the right channel draws only from its own
    // (seeded) generator, and both channels step at the wrap, after the first shared draw.
    { "modulated_drive_comb_in_random_lfo",
      { { "drive", 60 }, { "driveModDepth", 40 }, { "driveCharacter", 50 }, { "filterType", 3 },
        { "filterPosition", 0 }, { "filterFreq", 150 }, { "filterRes", 90 }, { "filterFreqModDepth", 50 },
        { "filterFreqModSource", 1 }, { "compEnabled", 1 }, { "compAmount", 60 }, { "compPhat", 1 },
        { "dryEnabled", 0 }, { "lfo0FreeRate", 5 }, { "lfo0Waveform", 3 }, { "lfo0PhaseDiff", 100 },
        { "lfo1FreeRate", 0.3f } },
      {} },

    // Type and position changes, stages switched on and off, a new oversampler, LFOs stopping and
    // starting; the drive never rests here (see the next case).
    { "changes_over_time",
      { { "drive", 40 }, { "lfo0FreeRate", 3 }, { "lfo1FreeRate", 0 }, { "filterFreq", 3000 }, { "filterRes", 30 } },
      { { 0.2, "drive", 60 }, { 0.3, "lfo1FreeRate", 2 }, { 0.35, "driveModDepth", 30 },
        { 0.4, "filterType", 3 }, { 0.6, "compEnabled", 1 }, { 0.6, "compAmount", 40 },
        { 0.8, "filterPosition", 0 }, { 1.0, "oversampling", 2 }, { 1.1, "filterType", 1 },
        { 1.2, "compPhat", 0 }, { 1.3, "downsamp", 40 }, { 1.4, "lfo0FreeRate", 0 }, { 1.5, "drive", 20 },
        { 1.6, "downsamp", 0 }, { 1.7, "compEnabled", 0 }, { 1.8, "filterEnabled", 0 } } },

    // The drive wakes from rest at 1x, 4x and 8x, in its block path and in its modulated one, and
    // the oversampling changes while it rests. At rest its output is its input, but its DC blocker
    // (a 3 Hz corner) keeps following the wet signal: on an input with an offset and low content, a
    // blocker that woke from anywhere else would settle audibly for a few hundred ms under the wet
    // gain's glide-in. The character curve is on only in between (with it on, the drive at 0
    // seldom rests: the curve's pre-gain stops within float rounding short of its target).
    { "drive_wakes_from_rest",
      { { "filterEnabled", 0 }, { "lfo0FreeRate", 3 } },
      { { 0.25, "drive", 30 }, { 0.4, "drive", 0 }, { 0.5, "driveCharacter", 80 }, { 0.6, "drive", 30 },
        { 0.7, "drive", 0 }, { 0.7, "driveCharacter", 0 }, { 0.8, "oversampling", 2 }, { 1.0, "drive", 30 },
        { 1.1, "drive", 0 }, { 1.1, "driveModDepth", 40 }, { 1.25, "oversampling", 3 }, { 1.45, "drive", 50 },
        { 1.6, "drive", 0 }, { 1.8, "driveModDepth", 0 }, { 1.8, "drive", 30 } },
      Input::sinesOnAnOffset },
};

// The value is given in the parameter's own units and turned into the host's 0 to 1 range by
// convertTo0to1; an unknown id is caught by jassert only in debug builds, and the next line would
// then dereference a null pointer.
void set (Grelm2::PluginAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.getParameterTree().getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// A host that plays from the start: 120 bpm, 4/4.
struct PlayingHost : juce::AudioPlayHead
{
    // The caller advances this after each processed block, so every block sees the position at its
    // own start.
    juce::int64 position = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (position);
        // At 120 bpm there are two quarter notes per second, so ppq is the time in seconds times
        // 2; a position of one second's worth of samples gives ppq 2.0.
        info.setPpqPosition ((double) position / sampleRate * 2.0);
        return info;
    }
};

// One cycle is 2043 samples and includes a 1-sample block and odd sizes, so state carried across
// block boundaries is exercised; timed changes can only take effect at the start of one of these
// blocks.
constexpr int blockPattern[] = { 512, 300, 77, 512, 1, 128, 33, 480 };

// Storage: samples on a grid of 2^-19, each chunk of a channel predicted from the samples before
// it (order 0, 1 or 2, whichever leaves the smallest residuals), residuals as four byte planes,
// all gzipped.
constexpr float gridScale = 524288.0f;
// Each chunk of each channel picks its own predictor order, stored as one byte.
constexpr int chunkLength = 4096;
// Written uncompressed in front of the gzip stream; readReference rejects any file that does not
// start with these four bytes.
constexpr char magic[4] = { 'G', '2', 'R', '1' };

// Order 0 predicts 0, order 1 repeats the previous sample, and order 2 extrapolates a line, 2a - b
// (from 7 then 10 it predicts 13). Samples before index 0 count as 0, and prediction reaches back
// across chunk boundaries.
juce::int64 predict (const std::vector<juce::int64>& q, int i, int order)
{
    const juce::int64 a = i >= 1 ? q[(size_t) i - 1] : 0;
    const juce::int64 b = i >= 2 ? q[(size_t) i - 2] : 0;
    return order == 0 ? 0 : (order == 1 ? a : 2 * a - b);
}

// Shifted as unsigned: a left shift of a negative number is undefined before C++20.
juce::uint32 zigzag (juce::int64 v) { return (juce::uint32) (((juce::uint64) v << 1) ^ (juce::uint64) (v >> 63)); }
// This is the inverse of zigzag, which interleaves signs: 0, -1, 1, -2, 2 become 0, 1, 2, 3, 4.
// Samples are clamped to ±4, that is ±2^21 grid steps, so an order-2 residual is at most 2^23 in
// size and its zigzag at most 2^24, which fits the 32 bits kept.
juce::int64 unzigzag (juce::uint32 u) { return (juce::int64) (u >> 1) ^ -(juce::int64) (u & 1); }
} // namespace

// Returns the one static table, so case indices stay stable for the parameterised test.
const std::vector<Case>& cases() { return table; }

juce::AudioBuffer<float> makeInput (Input kind)
{
    juce::AudioBuffer<float> input (2, numSamples);

    // Left sits on +0.1 and right on -0.1, each with 110 Hz and 997 Hz sines, the right a quarter
    // turn on. The peak is at most 0.1 + 0.3 + 0.15 = 0.55.
    if (kind == Input::sinesOnAnOffset)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* x = input.getWritePointer (ch);
            const double turn = ch == 0 ? 0.0 : juce::MathConstants<double>::halfPi;

            for (int i = 0; i < numSamples; ++i)
            {
                const double w = juce::MathConstants<double>::twoPi * i / sampleRate;
                x[i] = (float) ((ch == 0 ? 0.1 : -0.1) + 0.3 * std::sin (110.0 * w + turn) + 0.15 * std::sin (997.0 * w + turn));
            }
        }

        return input;
    }

    const int noiseEnd = numSamples / 4;             // 0.5 s
    const int sinesEnd = numSamples * 5 / 8;         // 1.25 s

    for (int ch = 0; ch < 2; ++ch)
    {
        // The seeds are fixed and differ per channel (17 and 18), so the noise differs between
        // channels but is the same on every run.
        juce::Random noise (17 + ch);
        auto* x = input.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            double v = 0.0;

            if (i < noiseEnd)
            {
                v = 0.3 * (2.0 * noise.nextFloat() - 1.0);
            }
            else if (i < sinesEnd)
            {
                v = 0.3 * std::sin (juce::MathConstants<double>::twoPi * (ch == 0 ? 110.0 : 165.0) * t)
                  + 0.15 * std::sin (juce::MathConstants<double>::twoPi * (ch == 0 ? 1000.0 : 2750.0) * t);
            }
            else
            {
                // 20 Hz to 20 kHz, exponentially; the right channel a quarter turn on.
                const double duration = (numSamples - sinesEnd) / sampleRate;
                const double tt = t - sinesEnd / sampleRate;
                // With k = ln(1000) / duration, the instantaneous frequency 20 * e^(k * tt) goes
                // from 20 Hz at the sweep's start to 20 * 1000 = 20 kHz at its end. The phase is
                // that frequency integrated over time.
                const double k = std::log (1000.0) / duration;
                const double phase = juce::MathConstants<double>::twoPi * 20.0 * (std::exp (k * tt) - 1.0) / k;
                v = 0.4 * std::sin (phase + (ch == 0 ? 0.0 : juce::MathConstants<double>::halfPi));
            }

            x[i] = (float) v;
        }
    }

    return input;
}

// A new processor is built for every call, so no state carries over between cases or between the
// plain and 24-bit renders.
juce::AudioBuffer<float> render (const Case& c, bool inputTo24Bits)
{
    Grelm2::PluginAudioProcessor processor;
    processor.initialise();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);

    for (const auto& [id, value] : c.settings)
        set (processor, id, value);

    // A fixed seed makes the processor's random generators give the same sequence on every render.
    processor.seedRandomGenerators (1234);

    PlayingHost host;
    processor.setPlayHead (&host);
    // The rate and block size are set as a host sets them, so the processor's own getters agree
    // with what prepareToPlay receives.
    processor.setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
    processor.prepareToPlay (sampleRate, preparedBlockSize);

    juce::MidiBuffer midi;

    // Past the drive stage's fade after construction.
    juce::AudioBuffer<float> silence (2, preparedBlockSize);

    // The play position keeps advancing here, so the input starts 16 prepared blocks into the
    // song, and host-synced LFOs see that position.
    for (int b = 0; b < 16; ++b)
    {
        silence.clear();
        processor.processBlock (silence, midi);
        host.position += preparedBlockSize;
    }

    // The input buffer is processed in place, block by block, and returned as the output.
    auto out = makeInput (c.input);

    // 8388608 is 2^23, so each sample is rounded to a 24-bit step; the test compares this render
    // with the plain one to measure how much the case reacts to such rounding.
    if (inputTo24Bits)
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                out.setSample (ch, i, std::round (out.getSample (ch, i) * 8388608.0f) / 8388608.0f);

    // Each change is applied once, before the first block whose start is at or past its time, so
    // the times effectively round up to a block start. Changes that fall due together are applied
    // in table order.
    std::vector<bool> applied (c.changes.size(), false);
    int pattern = 0;

    for (int start = 0; start < numSamples;)
    {
        for (size_t k = 0; k < c.changes.size(); ++k)
        {
            if (! applied[k] && c.changes[k].seconds * sampleRate <= (double) start)
            {
                set (processor, c.changes[k].id, c.changes[k].value);
                applied[k] = true;
            }
        }

        // The pattern index keeps counting across the whole render, and the last block is cut to
        // the samples left.
        const int n = juce::jmin (blockPattern[pattern++ % (int) std::size (blockPattern)], numSamples - start);
        // The block refers to a slice of the output buffer's memory, starting at sample start, so
        // processing writes straight into the output.
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (block, midi);
        host.position += n;
        start += n;
    }

    // The host is a local, so the processor is left without a play head before the host goes out
    // of scope.
    processor.setPlayHead (nullptr);
    return out;
}

// References live in the source tree, so the writer and the test find the same files.
juce::File referenceFile (const Case& c)
{
    return juce::File (GRELM2_SOURCE_DIR).getChildFile ("tests/golden/references").getChildFile (juce::String (c.name) + ".g2r");
}

// The layout is the magic, then gzip of three parts. First the channel and sample counts, then the
// order bytes (channel by channel, chunk by chunk), then four planes of every residual. Plane 0
// holds the low bytes and plane 3 the top bytes, which are mostly zero and compress well.
bool writeReference (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    const int channels = audio.getNumChannels();
    const int length = audio.getNumSamples();
    // This is a ceiling division: 10000 samples give 3 chunks, the last one 1808 long.
    const int numChunks = (length + chunkLength - 1) / chunkLength;

    juce::MemoryOutputStream payload;
    payload.writeInt (channels);
    payload.writeInt (length);

    std::vector<juce::uint32> residuals;
    std::vector<juce::uint8> orders;

    for (int ch = 0; ch < channels; ++ch)
    {
        std::vector<juce::int64> q ((size_t) length);
        const float* x = audio.getReadPointer (ch);

        // Each sample is clamped to ±4 and rounded to the nearest step of 2^-19, so a read-back
        // sample is off by at most 2^-20, and anything beyond ±4 comes back as ±4.
        for (int i = 0; i < length; ++i)
            q[(size_t) i] = (juce::int64) std::llrint ((double) juce::jlimit (-4.0f, 4.0f, x[i]) * gridScale);

        for (int chunk = 0; chunk < numChunks; ++chunk)
        {
            const int begin = chunk * chunkLength;
            const int end = juce::jmin (length, begin + chunkLength);
            int best = 0;
            // The cost starts at the maximum, so order 0 is always taken first, and the strict
            // comparison keeps the lower order on ties.
            juce::uint64 bestCost = ~juce::uint64 {};

            for (int order = 0; order <= 2; ++order)
            {
                // The sum of zigzagged residuals stands in for the size each order would take.
                juce::uint64 cost = 0;
                for (int i = begin; i < end; ++i)
                    cost += zigzag (q[(size_t) i] - predict (q, i, order));

                if (cost < bestCost)
                {
                    bestCost = cost;
                    best = order;
                }
            }

            orders.push_back ((juce::uint8) best);

            // Residuals are appended channel by channel and chunk by chunk, so residual i of
            // channel ch sits at ch * length + i, the index readReference uses.
            for (int i = begin; i < end; ++i)
                residuals.push_back (zigzag (q[(size_t) i] - predict (q, i, best)));
        }
    }

    payload.write (orders.data(), orders.size());

    for (int plane = 0; plane < 4; ++plane)
        for (auto r : residuals)
            payload.writeByte ((char) ((r >> (8 * plane)) & 0xff));

    file.getParentDirectory().createDirectory();
    // The old file is deleted first because JUCE's FileOutputStream appends to an existing file
    // instead of replacing it.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    stream.write (magic, sizeof (magic));
    // JUCE's gzip stream writes its last pending data only on flush, which also closes it, so it
    // must flush before the status is checked.
    juce::GZIPCompressorOutputStream zipped (stream, 9);
    zipped.write (payload.getData(), payload.getDataSize());
    zipped.flush();
    return ! stream.getStatus().failed();
}

// Returns nothing for a file it can't open, a wrong magic, an implausible header, or data that
// ends early.
std::optional<juce::AudioBuffer<float>> readReference (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return std::nullopt;

    char header[4] = {};
    if (stream.read (header, 4) != 4 || std::memcmp (header, magic, 4) != 0)
        return std::nullopt;

    juce::GZIPDecompressorInputStream unzipped (stream);
    juce::MemoryBlock data;
    unzipped.readIntoMemoryBlock (data);
    juce::MemoryInputStream in (data, false);

    const int channels = in.readInt();
    const int length = in.readInt();

    // Implausible counts are rejected before any buffer is sized from them: at most 8 channels and
    // 10 times numSamples.
    if (channels < 1 || channels > 8 || length < 1 || length > 10 * numSamples)
        return std::nullopt;

    const int numChunks = (length + chunkLength - 1) / chunkLength;
    const auto total = (size_t) channels * (size_t) length;
    std::vector<juce::uint8> orders ((size_t) channels * (size_t) numChunks);

    // A short read means the data ended early.
    if (in.read (orders.data(), (int) orders.size()) != (int) orders.size())
        return std::nullopt;

    std::vector<juce::uint32> residuals (total, 0);

    // Each residual is rebuilt by OR-ing plane p shifted left by 8 * p, the inverse of the
    // writer's plane loop.
    for (int plane = 0; plane < 4; ++plane)
    {
        std::vector<juce::uint8> bytes (total);
        if (in.read (bytes.data(), (int) total) != (int) total)
            return std::nullopt;

        for (size_t i = 0; i < total; ++i)
            residuals[i] |= (juce::uint32) bytes[i] << (8 * plane);
    }

    juce::AudioBuffer<float> audio (channels, length);

    for (int ch = 0; ch < channels; ++ch)
    {
        std::vector<juce::int64> q ((size_t) length);
        float* x = audio.getWritePointer (ch);

        for (int i = 0; i < length; ++i)
        {
            // The chunk is i / chunkLength, so sample 5000 uses the order of chunk 1.
            const int order = orders[(size_t) (ch * numChunks + i / chunkLength)];
            // The prediction uses samples already rebuilt, so decoding must run forward. Because
            // everything is integer, the rebuilt grid values equal the written ones exactly.
            q[(size_t) i] = predict (q, i, order) + unzigzag (residuals[(size_t) ch * (size_t) length + (size_t) i]);
            x[i] = (float) ((double) q[(size_t) i] / gridScale);
        }
    }

    return audio;
}

// Buffers of different shape give an infinite peak, which no limit in decibels can pass.
Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    Difference worst;

    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
    {
        worst.peak = std::numeric_limits<float>::infinity();
        return worst;
    }

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const float d = std::abs (a.getSample (ch, i) - b.getSample (ch, i));

            // Only a strictly larger difference replaces the worst, so of equal peaks the first
            // position is reported.
            if (! (d <= worst.peak))
                worst = { d, ch, i };
        }
    }

    return worst;
}
juce::String differenceOverTime (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Each window is 0.1 s long, and its peak over both channels is given in whole decibels.
    const int window = (int) (sampleRate / 10);
    const int length = juce::jmin (a.getNumSamples(), b.getNumSamples());
    juce::StringArray peaks;

    for (int start = 0; start < length; start += window)
    {
        float peak = 0.0f;

        for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
            for (int i = start; i < juce::jmin (length, start + window); ++i)
                peak = juce::jmax (peak, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        // A window with no difference shows as -200 dB, the floor passed to gainToDecibels; a peak
        // of 0.001 shows as -60.
        peaks.add (juce::String (juce::roundToInt (juce::Decibels::gainToDecibels (peak, -200.0f))));
    }

    return peaks.joinIntoString (" ");
}
} // namespace zv::test::golden
