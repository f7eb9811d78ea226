#pragma once

#include "engine/BitCrusher.h"
#include "engine/Downsampler.h"
#include "engine/DriveChannel.h"
#include "engine/HalfBandOversampler.h"
#include "engine/InputLimit.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace zv::Grelm2
{
/** Drive (inside an optional 2x, 4x or 8x oversampler), bit crush and downsample on a stereo block,
    in that order, each with its own LFO modulation buffer (values 0..1; modulation only lowers an
    amount: gain = 1 - depth x lfo).
    Latency: that of the selected oversampler (JUCE's half-band polyphase IIR design, integer
    latency; a whole number of samples), 0 when oversampling is off. Read it with getLatencyInSamples.
    Audio thread only, apart from construction and prepare. No allocation in process once prepared,
    unless a block longer than any seen before arrives. */
class DistortionEngine
{
public:
    DistortionEngine();

    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;

    /** 1, 2 and 3 select 2x, 4x and 8x; anything else is off. A new selection starts from a reset. */
    void setOversamplingChoice (int choice);
    float getLatencyInSamples() const noexcept;
    /** The latency a choice would give (fixed from construction on: any thread). */
    float getLatencyInSamplesFor (int choice) const noexcept;
    int getOversamplingFactor() const noexcept;

    // Settings, written before every block. Amounts and depths are 0..1.
    void setDrive (float newDrive) noexcept                 { drive = newDrive; }
    void setDriveModDepth (float newDepth) noexcept         { driveModDepth = newDepth; }
    void setCharacter (float newCharacter) noexcept         { character = juce::jlimit (0.0f, 1.0f, newCharacter); }
    void setDitherAmount (float newAmount) noexcept         { ditherAmount = juce::jlimit (0.0f, 1.0f, newAmount); }
    void setSharedDither (bool shouldShare) noexcept        { crusher.setSharedDither (shouldShare); }
    void setCrush (float newCrush) noexcept                 { crush = newCrush; }
    void setCrushModDepth (float newDepth) noexcept         { crushModDepth = newDepth; }
    void setDownsample (float newAmount) noexcept           { downsampleAmount = newAmount; }
    void setDownsampleModDepth (float newDepth) noexcept    { downsampleModDepth = newDepth; }
    void setJitter (float newJitter) noexcept               { jitter = newJitter; }
    void setSharedJitter (bool shouldShare) noexcept        { sharedJitter = shouldShare; }

    /** The drive's gains and character ramps start the next block at the targets of its settings,
        as if they had always been there (a new instance has nothing to glide from). */
    void settle() noexcept { settlePending = true; }

    /** In place on a stereo host-rate block; each LFO buffer has two channels and at least as many
        samples as the block. Non-finite input samples are taken as 0 and the rest held within
        +-inputLimit; a state that turns non-finite all the same is reset within the block. */
    void process (juce::AudioBuffer<float>& buffer,
                  const juce::AudioBuffer<float>& driveLfo,
                  const juce::AudioBuffer<float>& crushLfo,
                  const juce::AudioBuffer<float>& downsampleLfo) noexcept;

    /** Grows the work buffers and the oversamplers when numSamples exceeds every block so far. */
    void ensureBufferSizes (int numSamples);

    /** gains = 1 - depth x lfo over numSamples; with a depth of about 0 only gains[ch][0] = 1 is
        written and the result is true (a constant block). */
    bool makeModulationGains (juce::AudioBuffer<float>& gains, const juce::AudioBuffer<float>& lfo,
                              float depth, int numSamples) noexcept;

    /** Drive on a block of `oversamplingFactor` samples per host sample. */
    void processDrive (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& driveLfo, int oversamplingFactor) noexcept;
    void processCrush (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& crushLfo) noexcept;
    void processDownsample (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& downsampleLfo) noexcept;

    DriveChannel& getDriveChannel (int channel) noexcept { return driveChannels[(size_t) channel]; }
    BitCrusher& getBitCrusher() noexcept                 { return crusher; }
    Downsampler& getDownsampler() noexcept               { return downsampler; }
    int getCapacity() const noexcept                     { return capacity; }

private:
    static constexpr int numChannels = 2;
    static constexpr int numOversamplers = 3;

    HalfBandOversampler* oversamplerFor (int choice) const noexcept;
    void initialiseOversampler (int index);

    int blockSize = 0;
    float sampleRate = 1.0f;
    int channelCount = 2;
    int capacity = 0;   // the longest block prepared for or seen

    juce::AudioBuffer<float> driveGains, crushGains, downsampleGains;

    float ditherAmount = 0.0f;
    float drive = 0.0f;
    float character = 0.5f;
    float driveModDepth = 0.0f;
    float crush = 0.0f, crushModDepth = 0.0f;
    float downsampleAmount = 0.0f, downsampleModDepth = 0.0f;
    float jitter = 0.0f;
    bool sharedJitter = true;
    bool settlePending = false;

    std::array<DriveChannel, numChannels> driveChannels { DriveChannel (1.0e-5f), DriveChannel (1.0e-5f) };
    BitCrusher crusher { numChannels };
    Downsampler downsampler;

    std::array<std::unique_ptr<HalfBandOversampler>, numOversamplers> oversamplers;
    HalfBandOversampler* selected = nullptr;
};

} // namespace zv::Grelm2
