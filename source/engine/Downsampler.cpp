#include "engine/Downsampler.h"

#include "utilities/MathUtils.h"

#include <algorithm>

namespace zv::Grelm2
{
using pluginCore::approximatelyEqual;

Downsampler::Downsampler()
{
    resizeChannels (1);
}

void Downsampler::resizeChannels (int numChannelsToUse)
{
    numChannels = std::max (numChannelsToUse, 1);
    const auto n = (size_t) numChannels;
    held.assign (n, 0.0f);
    factor.assign (n, 0.0f);
    countdown.assign (n, 1.0f);
    offset.assign (n, 0.0f);
    resetRandomGenerators (numChannels);
}

void Downsampler::prepare (int numChannelsToUse)
{
    resizeChannels (numChannelsToUse);
    reset();
}

void Downsampler::reset() noexcept
{
    std::fill (countdown.begin(), countdown.end(), 1.0f);
    std::fill (offset.begin(), offset.end(), 0.0f);
}

void Downsampler::resetRandomGenerators (int numChannelsToUse)
{
    generators.clear();

    for (int c = 0; c < numChannelsToUse; ++c)
        generators.emplace_back (static_cast<juce::int64> (222 + 101 * c));
}

void Downsampler::setSharedJitter (bool shouldShare) noexcept
{
    if (sharedJitter.load (std::memory_order_relaxed) == shouldShare)
        return;

    const bool was = sharedJitter.exchange (shouldShare);

    if (shouldShare && ! was && numChannels > 1)
        for (int ch = 1; ch < numChannels; ++ch)
            countdown[(size_t) ch] = countdown[0];
}

void Downsampler::setConstantFactor (float newFactor) noexcept
{
    constantFactor = newFactor;
    std::fill (factor.begin(), factor.end(), newFactor);
}

float Downsampler::nextHoldLength (float rateFactor, int channel) noexcept
{
    const float f = std::max (rateFactor, 1.0e-6f);
    const float length = 1.0f / f;
    float hold = length;

    if (jitter > 0.0f && f < 1.0f)
    {
        const auto k = (size_t) (isSharedJitter() ? 0 : channel);
        auto& generator = generators[k];

        if (generator.nextFloat() < jitter * jitter * (0.1f * amount + 0.05f))
            offset[k] = generator.nextFloat() * std::max (0.2f * jitter * length, 1.0f);

        hold = length + juce::jlimit (-length, length, offset[k]);
    }

    return std::max (hold, 1.0f);
}

void Downsampler::process (juce::AudioBuffer<float>& buffer, const float* const* factorsPerSample, int numFactorChannels) noexcept
{
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (channels <= 0 || numSamples <= 0)
        return;

    if (channels > numChannels)
    {
        // Only before prepare or with an unexpected layout: allocates once.
        resizeChannels (channels);
        setConstantFactor (constantFactor);
    }

    if (factorsPerSample == nullptr)
        numFactorChannels = 0;

    float* const* data = buffer.getArrayOfWritePointers();

    // At rest (a factor of 1 everywhere and no hold running) every sample is captured as it comes
    // and no jitter is drawn: only the held samples and the countdowns need to be where capturing
    // every sample would leave them.
    if (factorsPerSample == nullptr && std::all_of (factor.begin(), factor.begin() + channels, [] (float f) { return f == 1.0f; })
        && std::all_of (countdown.begin(), countdown.begin() + channels, [] (float c) { return c <= 1.0f; }))
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            held[(size_t) ch] = data[ch][numSamples - 1];
            countdown[(size_t) ch] = nextHoldLength (1.0f, ch);
        }

        return;
    }

    const bool shared = isSharedJitter();
    const bool lockstep = (shared || approximatelyEqual (jitter, 0.0f))
                          && factorsPerSample == nullptr
                          && (channels < 2 || approximatelyEqual (factor[0], factor[1]));

    // A countdown c > 0 that drops by 1 per sample first reaches 0 or less at the ceil (c)-th sample:
    // the samples before it repeat the held one, that one is captured. Jumping from capture to
    // capture gives exactly the sample-by-sample result (c - k is exact for whole k below c, c < 2^24).
    const auto samplesToCapture = [] (float count) noexcept
    {
        return std::max (1, static_cast<int> (std::ceil (count)));
    };

    if (lockstep)
    {
        float count = countdown[0];
        int i = 0;

        while (i < numSamples)
        {
            const int toCapture = samplesToCapture (count);

            if (i + toCapture > numSamples)
            {
                for (int ch = 0; ch < channels; ++ch)
                    std::fill (data[ch] + i, data[ch] + numSamples, held[(size_t) ch]);

                count -= static_cast<float> (numSamples - i);
                break;
            }

            const int capture = i + toCapture - 1;

            for (int ch = 0; ch < channels; ++ch)
            {
                std::fill (data[ch] + i, data[ch] + capture, held[(size_t) ch]);
                held[(size_t) ch] = data[ch][capture];
            }

            count = nextHoldLength (factor[0], 0);
            i = capture + 1;
        }

        for (int ch = 0; ch < numChannels; ++ch)
            countdown[(size_t) ch] = count;

        return;
    }

    if (! shared || ! (jitter > 0.0f))
    {
        // Each channel draws from its own generator (or not at all): the channels are independent.
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto c = (size_t) ch;
            float* x = data[ch];
            float count = countdown[c];
            int i = 0;

            while (i < numSamples)
            {
                const int toCapture = samplesToCapture (count);

                if (i + toCapture > numSamples)
                {
                    std::fill (x + i, x + numSamples, held[c]);
                    count -= static_cast<float> (numSamples - i);
                    break;
                }

                const int capture = i + toCapture - 1;
                std::fill (x + i, x + capture, held[c]);
                held[c] = x[capture];

                const float f = ch < numFactorChannels ? factorsPerSample[ch][capture] : factor[c];
                count = nextHoldLength (f, ch);
                i = capture + 1;
            }

            countdown[c] = count;
        }

        return;
    }

    // Shared jitter with differing factors: one generator serves both channels in sample order.
    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto c = (size_t) ch;
            countdown[c] -= 1.0f;

            if (countdown[c] <= 0.0f)
            {
                const float f = ch < numFactorChannels ? factorsPerSample[ch][i] : factor[c];
                countdown[c] = nextHoldLength (f, ch);
                held[c] = data[ch][i];
            }
            else
            {
                data[ch][i] = held[c];
            }
        }
    }
}

} // namespace zv::Grelm2
