#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zv::Grelm2
{
/** Word-length reduction with optional triangular (TPDF) dither, per channel.
    A depth of b bits quantises to steps of 1 / (2^b x 0.5); rounding is to the nearest step, ties to
    even, done in double so large values do not wrap. Samples below 1e-5 are quantised without
    dither, so silence stays silent. Dither is one sequence shared by the channels or one draw per
    channel and sample. Latency 0. */
class BitCrusher
{
public:
    explicit BitCrusher (int numChannels = 2);

    /** Stores the depth of a channel (and its step) unless approximately equal to the stored one. */
    void setBits (int channel, float bits) noexcept;
    float getBits (int channel) const noexcept { return bits[(size_t) channel]; }
    float getStep (int channel) const noexcept { return steps[(size_t) channel]; }

    void setDitherLevel (float newLevel) noexcept  { ditherLevel = newLevel; }
    float getDitherLevel() const noexcept          { return ditherLevel; }
    void setSharedDither (bool shouldShare) noexcept { sharedDither = shouldShare; }
    bool isSharedDither() const noexcept           { return sharedDither; }

    /** Constant depth per channel. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Per-sample depths; channels without a bit buffer use their stored depth. */
    void processWithBitBuffers (juce::AudioBuffer<float>& buffer, const float* const* bitsPerSample, int numBitChannels) noexcept;

    /** One channel at its stored depth, with its own dither draws. */
    void processChannel (float* data, int numSamples, int channel) noexcept;

    /** Dither offset in signal units: (u1 - u2) x level / step; 0 without drawing when level <= 0. */
    float nextDither (float step) noexcept;

    /** round (x x step) / step, nearest step with ties to even. */
    static float quantise (float x, float step) noexcept;

    juce::Random& getRandom() noexcept { return random; }

    static constexpr float silenceThreshold = 1.0e-5f;

private:
    int numChannels;
    std::vector<float> bits, steps;
    float ditherLevel = 0.0f;
    bool sharedDither = false;
    juce::Random random;
};

} // namespace zv::Grelm2
