#pragma once

#include "engine/Kernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zv::Grelm2
{
/** 2x, 4x or 8x oversampling of a stereo signal with JUCE's half-band polyphase IIR design, as
    juce::dsp::Oversampling builds it (not maximum quality, integer latency): the same allpass
    coefficients, the same latency, the same response, and the same arithmetic in the same order,
    so the same samples to the last bit. Both channels and both allpass paths of a stage run in the
    lanes of one vector, and all stages of a host sample in one pass.

    Latency: getLatencyInSamples, a whole number (the fractional part is made up by a first-order
    Thiran allpass at the host rate). Allocates only in initProcessing; audio thread otherwise. */
class HalfBandOversampler
{
public:
    /** 1, 2 or 3 stages: 2x, 4x or 8x. */
    explicit HalfBandOversampler (int numStages);

    /** Room for blocks of up to maximumHostSamples; also resets. */
    void initProcessing (int maximumHostSamples);
    void reset() noexcept;

    int getOversamplingFactor() const noexcept { return 1 << state.numStages; }
    float getLatencyInSamples() const noexcept { return latency; }
    int getCapacity() const noexcept { return capacity; }

    /** One or two host-rate channels up to the oversampled rate (with one, the second channel
        carries a copy). Returns the two channels of the oversampled block, numSamples x factor
        long, which the caller may process in place before processSamplesDown. */
    float* const* processSamplesUp (const float* const* input, int numChannels, int numSamples) noexcept;

    /** The oversampled block back down into numChannels (one or two) host-rate channels. */
    void processSamplesDown (float* const* output, int numChannels, int numSamples) noexcept;

private:
    kernels::OversamplerState state {};
    juce::AudioBuffer<float> oversampled;
    juce::AudioBuffer<float> spareChannel;   // the unused output of a mono block
    float* channels[2] = {};
    int capacity = 0;
    float latency = 0.0f;
};
} // namespace zv::Grelm2
