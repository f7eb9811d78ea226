/*
 * Runs each block through drive, optionally inside the selected oversampler, then through the
 * crusher, then through the downsampler. Each stage's LFO buffer becomes a per-channel gain row
 * through makeModulationGains, which also reports when one constant value will do. capacity only
 * grows: prepare and ensureBufferSizes size every gain row, drive channel and oversampler
 * together, so a later change of selection only resets. The input is sanitised first, and a
 * non-finite last sample resets all state and zeroes the non-finite samples.
 */
#include "engine/DistortionEngine.h"

#include "utilities/MathUtils.h"
#include "engine/VectorMath.h"

namespace zv::Grelm2
{
using pluginCore::approximatelyEqual;

namespace
{
    // Drive channels reserve this many samples per host sample.
    constexpr int maxOversamplingFactor = 8;

    const float* lfoChannel (const juce::AudioBuffer<float>& lfo, int channel) noexcept
    {
        // Clamps to the LFO's last channel so a mono LFO feeds every channel. Callers check for
        // zero channels first.
        return lfo.getReadPointer (std::min (channel, lfo.getNumChannels() - 1));
    }
}

DistortionEngine::DistortionEngine()
{
    for (size_t i = 0; i < oversamplers.size(); ++i)
        oversamplers[i] = std::make_unique<HalfBandOversampler> ((int) i + 1);
}

void DistortionEngine::prepare (double newSampleRate, int newBlockSize)
{
    blockSize = std::max (newBlockSize, 1);
    channelCount = numChannels;
    sampleRate = static_cast<float> (std::max (newSampleRate, 1.0));

    // capacity never shrinks, so a smaller block size keeps the larger buffers.
    capacity = std::max (capacity, blockSize);
    driveGains.setSize (numChannels, capacity, false, false, true);
    crushGains.setSize (numChannels, capacity, false, false, true);
    downsampleGains.setSize (numChannels, capacity, false, false, true);

    for (auto& channel : driveChannels)
    {
        channel.prepare (newSampleRate, blockSize);
        channel.reserve (maxOversamplingFactor * capacity);
    }

    downsampler.prepare (numChannels);

    // Every oversampler gets its buffers here, so a later change of selection only resets one.
    for (int i = 0; i < numOversamplers; ++i)
        initialiseOversampler (i);
}

void DistortionEngine::initialiseOversampler (int index)
{
    oversamplers[(size_t) index]->initProcessing (capacity);   // also resets it
}

void DistortionEngine::reset() noexcept
{
    for (auto& channel : driveChannels)
        channel.reset();

    for (auto& os : oversamplers)
        os->reset();

    downsampler.reset();
}

HalfBandOversampler* DistortionEngine::oversamplerFor (int choice) const noexcept
{
    // Any choice outside 1..numOversamplers, such as 0, means no oversampling.
    return (choice >= 1 && choice <= numOversamplers) ? oversamplers[(size_t) choice - 1].get() : nullptr;
}

void DistortionEngine::setOversamplingChoice (int choice)
{
    auto* next = oversamplerFor (choice);

    // Selecting the same oversampler again neither resets nor reallocates.
    if (next == selected)
        return;

    selected = next;

    if (selected == nullptr)
        return;

    const int index = choice - 1;

    if (selected->getCapacity() < std::max (capacity, 1))
    {
        capacity = std::max (capacity, 1);
        initialiseOversampler (index);
    }
    else
    {
        // Otherwise the oversampler is reset, so its state from an earlier selection is not heard.
        selected->reset();
    }
}

float DistortionEngine::getLatencyInSamples() const noexcept
{
    return selected != nullptr ? selected->getLatencyInSamples() : 0.0f;
}

float DistortionEngine::getLatencyInSamplesFor (int choice) const noexcept
{
    const auto* oversampler = oversamplerFor (choice);
    return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0f;
}

int DistortionEngine::getOversamplingFactor() const noexcept
{
    return selected != nullptr ? selected->getOversamplingFactor() : 1;
}

void DistortionEngine::ensureBufferSizes (int numSamples)
{
    if (numSamples <= capacity)
        return;

    // A block longer than any before (rare: hosts mostly keep to the prepared size). Everything grows
    // here in one go, so later blocks and changes of selection allocate nothing; only the running
    // oversampler's restart is audible, the others are reset when selected anyway.
    capacity = numSamples;

    driveGains.setSize (numChannels, capacity, false, false, true);
    crushGains.setSize (numChannels, capacity, false, false, true);
    downsampleGains.setSize (numChannels, capacity, false, false, true);

    for (auto& channel : driveChannels)
        channel.reserve (maxOversamplingFactor * capacity);

    for (int i = 0; i < numOversamplers; ++i)
        initialiseOversampler (i);
}

bool DistortionEngine::makeModulationGains (juce::AudioBuffer<float>& gains, const juce::AudioBuffer<float>& lfo,
                                            float depth, int numSamples) noexcept
{
    // Constant case: only sample 0 of each row is written (1.0), and callers then read only that
    // sample.
    if (approximatelyEqual (depth, 0.0f) || lfo.getNumChannels() == 0)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            gains.setSample (ch, 0, 1.0f);

        return true;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* in = lfoChannel (lfo, ch);
        float* out = gains.getWritePointer (ch);

        // Example: depth 0.5 with an LFO value of 1 gives a gain of 0.5; with 0, a gain of 1.
        for (int i = 0; i < numSamples; ++i)
            out[i] = 1.0f - depth * in[i];
    }

    return false;
}

//==============================================================================
void DistortionEngine::process (juce::AudioBuffer<float>& buffer,
                                const juce::AudioBuffer<float>& driveLfo,
                                const juce::AudioBuffer<float>& crushLfo,
                                const juce::AudioBuffer<float>& downsampleLfo) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), numChannels);

    if (numSamples <= 0 || channels <= 0)
        return;

    // A NaN, an infinity or an absurd level would otherwise stay in the oversampler, DC blocker and
    // hold state for good (3e38 overflows the oversampler's sums).
    for (int ch = 0; ch < channels; ++ch)
        vmath::sanitizeInput (buffer.getWritePointer (ch), numSamples, inputLimit);

    // Grows the buffers before any stage writes its gain rows.
    ensureBufferSizes (numSamples);

    if (selected != nullptr)
    {
        const int factor = selected->getOversamplingFactor();
        auto* const* up = selected->processSamplesUp (buffer.getArrayOfReadPointers(), channels, numSamples);
        // Wraps the oversampler's channel pointers without copying; the drive runs at factor times
        // the host length.
        juce::AudioBuffer<float> upBuffer (up, channels, numSamples * factor);
        processDrive (upBuffer, driveLfo, factor);
        selected->processSamplesDown (buffer.getArrayOfWritePointers(), channels, numSamples);
    }
    else
    {
        processDrive (buffer, driveLfo, 1);
    }

    processCrush (buffer, crushLfo);
    processDownsample (buffer, downsampleLfo);

    // A state that went non-finite all the same starts again from a reset, within this block.
    bool finite = true;
    // Checks only the last sample of each channel.
    for (int ch = 0; ch < channels; ++ch)
        finite = finite && std::isfinite (buffer.getSample (ch, numSamples - 1));

    if (! finite)
    {
        reset();
        for (int ch = 0; ch < channels; ++ch)
            vmath::zeroNonFinite (buffer.getWritePointer (ch), numSamples);
    }
}

void DistortionEngine::processDrive (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& driveLfo, int oversamplingFactor) noexcept
{
    const int factor = std::max (oversamplingFactor, 1);
    // Host samples per oversampled block: 2048 samples at 4× give 512 gains.
    const int hostSamples = std::min (buffer.getNumSamples() / factor, capacity);
    const int channels = std::min (buffer.getNumChannels(), numChannels);

    const bool constantDepth = makeModulationGains (driveGains, driveLfo, driveModDepth, hostSamples);
    const bool modulated = ! constantDepth && ! approximatelyEqual (drive, 0.0f);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto& channel = driveChannels[(size_t) ch];
        float* gains = driveGains.getWritePointer (ch);
        channel.setCharacter (character);

        if (modulated)
        {
            // The gain row is scaled by drive in place, becoming the per-sample drive.
            for (int j = 0; j < hostSamples; ++j)
                gains[j] *= drive;

            if (settlePending)
            {
                // On a pending settle the channel starts at the first sample's drive.
                channel.setDrive (juce::jlimit (0.0f, 1.0f, gains[0]), false);
                channel.settle();
            }

            channel.processModulated (buffer.getWritePointer (ch), gains, hostSamples, factor);
        }
        else
        {
            channel.setDrive (juce::jlimit (0.0f, 1.0f, gains[0] * drive), false);

            if (settlePending)
                channel.settle();

            channel.processBlock (buffer.getWritePointer (ch), hostSamples * factor);
        }
    }

    // Cleared after every channel has had its settle.
    settlePending = false;
}

void DistortionEngine::processCrush (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& crushLfo) noexcept
{
    // At rest (crush 0: 24 bits, no dither, nothing drawn) the crusher would only round to steps of
    // 2^-23, changing no sample by more than 2^-24 (-144 dB): it is skipped.
    if (crush == 0.0f)
    {
        // The bits and dither are still reset, so crushing resumes from a defined state.
        crusher.setDitherLevel (0.0f);

        for (int ch = 0; ch < numChannels; ++ch)
            crusher.setBits (ch, 24.0f);

        return;
    }

    const int numSamples = std::min (buffer.getNumSamples(), capacity);
    const bool constantDepth = makeModulationGains (crushGains, crushLfo, crushModDepth, numSamples);
    const bool constant = constantDepth || approximatelyEqual (crush, 0.0f);

    // Example: crush 0.25 with ditherAmount 0.5 gives a dither level of 0.5 · 0.25 = 0.125.
    crusher.setDitherLevel (std::sqrt (std::max (crush, 0.0f)) * ditherAmount * ditherAmount);

    if (constant)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float v = juce::jlimit (0.0f, 1.0f, crush * crushGains.getSample (ch, 0));
            // Bits fall from 24 toward 1 with the fourth root of v: v = 0.0625 gives 0.5, so 12.5
            // bits.
            crusher.setBits (ch, 24.0f - 23.0f * std::pow (v, 0.25f));
        }

        crusher.process (buffer);
        return;
    }

    // Bits per sample, in place over the gains: 24 - (crush x gain)^(1/4) x 22.999.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* b = crushGains.getWritePointer (ch);
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
        {
            using namespace vmath;
            // The fourth root is taken as two square roots.
            const auto v = vmax (Vec4::broadcast (crush) * Vec4::load (b + i), Vec4::broadcast (0.0f));
            (Vec4::broadcast (24.0f) - squareRoot (squareRoot (v)) * Vec4::broadcast (22.999f)).store (b + i);
        }

        for (; i < numSamples; ++i)
            b[i] = 24.0f - std::sqrt (std::sqrt (std::max (crush * b[i], 0.0f))) * 22.999f;
    }

    crusher.processWithBitBuffers (buffer, crushGains.getArrayOfReadPointers(), numChannels);
}

void DistortionEngine::processDownsample (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& downsampleLfo) noexcept
{
    const int numSamples = std::min (buffer.getNumSamples(), capacity);
    const bool constantDepth = makeModulationGains (downsampleGains, downsampleLfo, downsampleModDepth, numSamples);
    const bool constant = constantDepth || approximatelyEqual (downsampleAmount, 0.0f);
    // The longest hold in samples: 479 at 48 kHz.
    const float longest = sampleRate / 100.0f - 1.0f;

    downsampler.setSharedJitter (sharedJitter);

    if (constant)
    {
        const float v = juce::jlimit (0.0f, 1.0f, downsampleAmount * downsampleGains.getSample (0, 0));
        // Example: v = 1 gives 1/480; v = 0.5 gives 1/(0.125 · 479 + 1) ≈ 0.0164.
        downsampler.setConstantFactor (1.0f / (v * v * v * longest + 1.0f));
    }
    else
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* f = downsampleGains.getWritePointer (ch);

            for (int i = 0; i < numSamples; ++i)
            {
                const float v = downsampleAmount * f[i];
                f[i] = 1.0f / (v * v * v * longest + 1.0f);
            }
        }
    }

    downsampler.setJitter (juce::jlimit (0.0f, 1.0f, jitter));
    downsampler.setAmount (downsampleAmount);
    // nullptr means the constant factor set above.
    downsampler.process (buffer, constant ? nullptr : downsampleGains.getArrayOfReadPointers(), numChannels);
}

} // namespace zv::Grelm2
