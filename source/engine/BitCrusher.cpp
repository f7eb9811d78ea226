#include "engine/BitCrusher.h"

#include "core/MathUtils.h"
#include "engine/InlineRandom.h"
#include "engine/VectorMath.h"

namespace zv::Grelm2
{
namespace
{
    // Nearest whole number, ties to even, in the default rounding mode. Beyond 2^52 every double is whole.
    inline double roundHalfEven (double v) noexcept
    {
        constexpr double magic = 4503599627370496.0;

        if (! (std::abs (v) < magic))
            return v;

        return v >= 0.0 ? (v + magic) - magic : (v - magic) + magic;
    }

    inline float quantiseWithOffset (float x, float step, float level, float draw) noexcept
    {
        if (std::abs (x) < BitCrusher::silenceThreshold)
            return BitCrusher::quantise (x, step);

        const float dithered = level / step * draw + x;
        return static_cast<float> (roundHalfEven (static_cast<double> (dithered) * static_cast<double> (step))) / step;
    }

    constexpr int chunk = 64;

    /** Dither draws generated a chunk ahead and used in order; the generator resumes after the last
        one used, so the sequence is exactly that of drawing them one at a time. */
    struct DrawBatch
    {
        alignas (16) float values[4 * chunk];
        juce::int64 seedsAfter[4 * chunk];
        int used = 0;

        void fill (const InlineRandom& rng, int n) noexcept
        {
            rng.generate (values, seedsAfter, std::min (n, 4 * chunk));
            used = 0;
        }

        float nextDifference() noexcept
        {
            const float d = values[used] - values[used + 1];
            used += 2;
            return d;
        }

        void handBack (InlineRandom& rng) const noexcept
        {
            if (used > 0)
                rng.setSeed (seedsAfter[used - 1]);
        }
    };
}

BitCrusher::BitCrusher (int channels)
    : numChannels (std::max (channels, 1)),
      bits ((size_t) numChannels, -1.0f),
      steps ((size_t) numChannels, 1.0f)
{
}

void BitCrusher::setBits (int channel, float newBits) noexcept
{
    if (! juce::isPositiveAndBelow (channel, numChannels))
        return;

    auto& stored = bits[(size_t) channel];

    if (pluginCore::approximatelyEqual (newBits, stored))
        return;

    stored = newBits;
    steps[(size_t) channel] = std::pow (2.0f, newBits) * 0.5f;
}

float BitCrusher::quantise (float x, float step) noexcept
{
    return static_cast<float> (roundHalfEven (static_cast<double> (x) * static_cast<double> (step))) / step;
}

float BitCrusher::nextDither (float step) noexcept
{
    if (ditherLevel <= 0.0f)
        return 0.0f;

    const float u1 = random.nextFloat();
    const float u2 = random.nextFloat();
    return (u1 - u2) * ditherLevel / step;
}

void BitCrusher::processChannel (float* data, int numSamples, int channel) noexcept
{
    if (! juce::isPositiveAndBelow (channel, numChannels))
        return;

    const float step = steps[(size_t) channel];

    if (ditherLevel <= 0.0f)
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = quantise (data[i], step);

        return;
    }

    InlineRandom rng (random);
    DrawBatch batch;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        float* x = data + start;
        batch.fill (rng, 2 * count);

        for (int i = 0; i < count; ++i)
        {
            if (std::abs (x[i]) < silenceThreshold)
                x[i] = quantise (x[i], step);
            else
                x[i] = quantiseWithOffset (x[i], step, ditherLevel, batch.nextDifference());
        }

        batch.handBack (rng);
    }
}

void BitCrusher::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();

    if (sharedDither && ditherLevel > 0.0f)
    {
        InlineRandom rng (random);
        DrawBatch batch;
        float* const* data = buffer.getArrayOfWritePointers();

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int count = std::min (chunk, numSamples - start);
            batch.fill (rng, 2 * count);

            for (int i = start; i < start + count; ++i)
            {
                const float draw = batch.nextDifference();

                for (int ch = 0; ch < channels; ++ch)
                    data[ch][i] = quantiseWithOffset (data[ch][i], steps[(size_t) ch], ditherLevel, draw);
            }

            batch.handBack (rng);
        }

        return;
    }

    for (int ch = 0; ch < channels; ++ch)
        processChannel (buffer.getWritePointer (ch), numSamples, ch);
}

void BitCrusher::processWithBitBuffers (juce::AudioBuffer<float>& buffer, const float* const* bitsPerSample, int numBitChannels) noexcept
{
    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();
    const bool shared = sharedDither && ditherLevel > 0.0f;

    if (bitsPerSample == nullptr)
        numBitChannels = 0;

    InlineRandom rng (random);
    DrawBatch batch;
    alignas (16) float stepChunk[2][chunk + 4];

    // At most two draws per sample and channel (two per sample when shared) must fit the batch.
    const int drawChannels = shared ? 1 : std::max (channels, 1);
    const int perChunk = std::min (chunk, 2 * chunk / drawChannels);

    for (int start = 0; start < numSamples; start += perChunk)
    {
        const int count = std::min (perChunk, numSamples - start);

        if (ditherLevel > 0.0f)
            batch.fill (rng, 2 * count * drawChannels);

        for (int ch = 0; ch < std::min (channels, 2); ++ch)
        {
            float* out = stepChunk[ch];

            if (ch < numBitChannels)
            {
                // step = 2^bits x 0.5, four at a time.
                const float* in = bitsPerSample[ch] + start;
                int i = 0;

                for (; i + 4 <= count; i += 4)
                    (vmath::exp2 (vmath::Vec4::load (in + i)) * vmath::Vec4::broadcast (0.5f)).store (out + i);

                for (; i < count; ++i)
                    out[i] = vmath::exp2 (in[i]) * 0.5f;
            }
            else
            {
                std::fill (out, out + count, steps[(size_t) ch]);
            }
        }

        for (int i = 0; i < count; ++i)
        {
            const int index = start + i;
            float draw = 0.0f;

            if (shared)
                draw = batch.nextDifference();

            for (int ch = 0; ch < channels; ++ch)
            {
                const float step = ch < 2 ? stepChunk[ch][i] : steps[(size_t) ch];
                float& x = data[ch][index];

                if (shared)
                {
                    x = quantiseWithOffset (x, step, ditherLevel, draw);
                }
                else if (ditherLevel <= 0.0f || std::abs (x) < silenceThreshold)
                {
                    x = quantise (x, step);
                }
                else
                {
                    x = quantiseWithOffset (x, step, ditherLevel, batch.nextDifference());
                }
            }
        }

        if (ditherLevel > 0.0f)
            batch.handBack (rng);
    }
}

} // namespace zv::Grelm2
