/*
 * Quantises audio per channel with step = 2^bits × 0.5: x × step is rounded to a whole number,
 * ties to even, and divided back by step. Optional dither adds ditherLevel × (u1 − u2)
 * quantisation levels, but not to samples below silenceThreshold. Draws are generated a chunk
 * ahead into a DrawBatch, and the generator moves on only by the values used. process uses fixed
 * per-channel steps, with either one shared draw per sample index or draws channel by channel.
 * processWithBitBuffers takes per-sample bit counts for the first two channels.
 */
#include "engine/BitCrusher.h"

#include "utilities/MathUtils.h"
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

        // Adding and then subtracting 2^52 leaves no fractional bits, so the hardware rounds: 2.5
        // gives 2 and 3.5 gives 4. The sign decides the direction so that the sum keeps the
        // magnitude of v.
        return v >= 0.0 ? (v + magic) - magic : (v - magic) + magic;
    }

    inline float quantiseWithOffset (float x, float step, float level, float draw) noexcept
    {
        // Quiet samples get no offset and ignore draw.
        if (std::abs (x) < BitCrusher::silenceThreshold)
            return BitCrusher::quantise (x, step);

        // Multiplied by step below, this becomes x × step + level × draw. Example: step 8, level
        // 1, draw 0.5 and x 0.3 give 2.4 + 0.5 = 2.9, which rounds to 3, giving 0.375.
        const float dithered = level / step * draw + x;
        return static_cast<float> (roundHalfEven (static_cast<double> (dithered) * static_cast<double> (step))) / step;
    }

    // Samples are handled in runs of up to 64. Each run needs at most two draws per sample for
    // each drawing channel, which must fit the 256 values of a batch.
    constexpr int chunk = 64;

    /** Dither draws generated a chunk ahead and used in order; the generator resumes after the last
        one used, so the sequence is exactly that of drawing them one at a time. */
    struct DrawBatch
    {
        alignas (16) float values[4 * chunk];
        int used = 0;

        void fill (const InlineRandom& rng, int n) noexcept
        {
            // fill takes the generator as const and resets the read position; only handBack moves
            // the generator on.
            rng.generate (values, std::min (n, 4 * chunk));
            used = 0;
        }

        float nextDifference() noexcept
        {
            const float d = values[used] - values[used + 1];
            used += 2;
            return d;
        }

        /** Four draws in a row: { u1 - u2 } of the next four pairs. */
        vmath::Vec4 nextFourDifferences() noexcept
        {
            const auto a = vmath::Vec4::load (values + used);
            const auto b = vmath::Vec4::load (values + used + 4);
            used += 8;
            // Eight values make four pairs. The even lanes minus the odd lanes give the same four
            // differences as four nextDifference calls.
            return vmath::evenLanes (a, b) - vmath::oddLanes (a, b);
        }

        void handBack (InlineRandom& rng) const noexcept
        {
            rng.skip (used);
        }
    };

    /** quantiseWithOffset over a run: draws (null for none) are the dither differences, steps either
        one per sample or steps[0] for all. Below the silence threshold the draw is ignored. The same
        operations as the scalar form, four samples at a time (the rounding in double, two by two). */
    template <bool stepPerSample>
    void quantiseRun (float* data, const float* draws, const float* steps, float level, int n) noexcept
    {
        using vmath::Vec2d;
        using vmath::Vec4;
        const auto threshold = Vec4::broadcast (BitCrusher::silenceThreshold);
        const auto levelV = Vec4::broadcast (level);
        const auto constantStep = Vec4::broadcast (steps[0]);
        // Used only when every sample shares steps[0]; steps[0] must be valid either way.
        const auto constantLevelOverStep = Vec4::broadcast (level / steps[0]);
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const auto x = Vec4::load (data + i);
            const auto step = stepPerSample ? Vec4::load (steps + i) : constantStep;
            auto dithered = x;

            if (draws != nullptr)
            {
                const auto levelOverStep = stepPerSample ? levelV / step : constantLevelOverStep;
                // Lanes below the threshold keep x unchanged, as in the scalar form.
                const auto loud = vmath::greaterOrEqual (vmath::absolute (x), threshold);
                dithered = vmath::select (loud, levelOverStep * Vec4::load (draws + i) + x, x);
            }

            Vec2d ditheredLow, ditheredHigh, stepLow, stepHigh;
            vmath::toDoubles (dithered, ditheredLow, ditheredHigh);
            vmath::toDoubles (step, stepLow, stepHigh);
            // Each half of four floats is widened to double before multiplying and rounding, then
            // narrowed back; step is divided in float.
            const auto rounded = vmath::toFloats (vmath::roundHalfEven (ditheredLow * stepLow),
                                                  vmath::roundHalfEven (ditheredHigh * stepHigh));
            (rounded / step).store (data + i);
        }

        // The remaining samples, fewer than four, go through the scalar forms.
        for (; i < n; ++i)
        {
            const float step = stepPerSample ? steps[i] : steps[0];
            data[i] = draws != nullptr ? quantiseWithOffset (data[i], step, level, draws[i])
                                       : BitCrusher::quantise (data[i], step);
        }
    }
}

// At least one channel. Until setBits changes a channel, its step is 1.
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

    // An unchanged bit count skips the pow call.
    if (pluginCore::approximatelyEqual (newBits, stored))
        return;

    stored = newBits;
    // Example: 4 bits give step 8, so outputs are multiples of 1/8. 0.3 becomes 2.4, which rounds
    // to 2, giving 0.25.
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
    // The offset is ditherLevel / step, in signal units, which is ditherLevel quantisation levels.
    return (u1 - u2) * ditherLevel / step;
}

void BitCrusher::processChannel (float* data, int numSamples, int channel) noexcept
{
    if (! juce::isPositiveAndBelow (channel, numChannels))
        return;

    const float step = steps[(size_t) channel];

    // Without dither, the whole block is one run with no draws.
    if (ditherLevel <= 0.0f)
    {
        quantiseRun<false> (data, nullptr, &step, 0.0f, numSamples);
        return;
    }

    InlineRandom rng (random);
    DrawBatch batch;
    alignas (16) float draws[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        float* x = data + start;
        // Two values per sample are requested, even though quiet samples use none.
        batch.fill (rng, 2 * count);

        // Samples below the threshold draw nothing.
        int i = 0;

        for (; i + 4 <= count; i += 4)
        {
            const auto loud = vmath::greaterOrEqual (vmath::absolute (vmath::Vec4::load (x + i)), vmath::Vec4::broadcast (silenceThreshold));

            // When all four samples are loud, their draws are taken in one vector step. Otherwise
            // only the loud samples consume pairs, in sample order.
            if (vmath::allLanes (loud))
            {
                batch.nextFourDifferences().store (draws + i);
                continue;
            }

            for (int q = i; q < i + 4; ++q)
                draws[q] = std::abs (x[q]) < silenceThreshold ? 0.0f : batch.nextDifference();
        }

        for (; i < count; ++i)
            draws[i] = std::abs (x[i]) < silenceThreshold ? 0.0f : batch.nextDifference();

        // Handed back before the next fill, so the next chunk continues the sequence.
        batch.handBack (rng);
        quantiseRun<false> (x, draws, &step, ditherLevel, count);
    }
}

void BitCrusher::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Buffer channels beyond numChannels are left untouched.
    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();

    // Shared dither takes one draw per sample index, used by every channel with that channel's own
    // step. Otherwise channels are processed one after another, so channel 0 uses its whole block
    // of draws before channel 1 starts.
    if (sharedDither && ditherLevel > 0.0f)
    {
        InlineRandom rng (random);
        DrawBatch batch;
        float* const* data = buffer.getArrayOfWritePointers();

        alignas (16) float draws[chunk];

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int count = std::min (chunk, numSamples - start);
            batch.fill (rng, 2 * count);

            // One draw per sample index, whether or not any channel uses it.
            int i = 0;

            for (; i + 4 <= count; i += 4)
                batch.nextFourDifferences().store (draws + i);

            for (; i < count; ++i)
                draws[i] = batch.nextDifference();

            batch.handBack (rng);

            // All channels read the same draws array; quiet samples ignore their draw in
            // quantiseRun.
            for (int ch = 0; ch < channels; ++ch)
                quantiseRun<false> (data[ch] + start, draws, &steps[(size_t) ch], ditherLevel, count);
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

    // Without bit buffers, every channel uses its fixed step.
    if (bitsPerSample == nullptr)
        numBitChannels = 0;

    InlineRandom rng (random);
    DrawBatch batch;
    alignas (16) float stepChunk[2][chunk + 4];

    // At most two draws per sample and channel (two per sample when shared) must fit the batch.
    const int drawChannels = shared ? 1 : std::max (channels, 1);
    // Example: three channels without shared dither give 128 / 3 = 42 samples per chunk, and 2 ×
    // 42 × 3 = 252 values fit the 256 of the batch. One or two channels keep 64.
    const int perChunk = std::min (chunk, 2 * chunk / drawChannels);

    for (int start = 0; start < numSamples; start += perChunk)
    {
        const int count = std::min (perChunk, numSamples - start);

        if (ditherLevel > 0.0f)
            batch.fill (rng, 2 * count * drawChannels);

        // Only the first two channels get step rows. Further channels use their fixed steps in the
        // scalar path below.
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
                // A channel without a bit buffer fills its row with its fixed step, so
                // quantiseRun<true> can read one step per sample.
                std::fill (out, out + count, steps[(size_t) ch]);
            }
        }

        // One or two channels: the draws are gathered in the order the scalar path would consume
        // them, so both paths use the same sequence.
        if (channels <= 2)
        {
            // The draws in the order the samples use them (sample by sample, channel by channel),
            // then each channel quantised as a run.
            alignas (16) float draws[2][chunk];

            if (ditherLevel > 0.0f)
            {
                int i = 0;

                if (! shared && channels == 2)
                {
                    // Four samples of two loud channels use eight pairs in a row: channel 0 the even
                    // ones, channel 1 the odd ones.
                    const auto threshold = vmath::Vec4::broadcast (silenceThreshold);

                    for (; i + 4 <= count; i += 4)
                    {
                        // Only when both channels are loud in all four lanes is the vector path
                        // taken.
                        const auto loud = vmath::andBits (vmath::greaterOrEqual (vmath::absolute (vmath::Vec4::load (data[0] + start + i)), threshold),
                                                          vmath::greaterOrEqual (vmath::absolute (vmath::Vec4::load (data[1] + start + i)), threshold));

                        if (! vmath::allLanes (loud))
                        {
                            for (int q = i; q < i + 4; ++q)
                                for (int ch = 0; ch < 2; ++ch)
                                    draws[ch][q] = std::abs (data[ch][start + q]) < silenceThreshold ? 0.0f : batch.nextDifference();

                            continue;
                        }

                        const auto first = batch.nextFourDifferences();
                        const auto second = batch.nextFourDifferences();
                        // Pairs alternate channel 0, channel 1, sample by sample. With first
                        // holding pairs 0 to 3 and second pairs 4 to 7, the even lanes are channel
                        // 0's four samples and the odd lanes are channel 1's.
                        vmath::evenLanes (first, second).store (draws[0] + i);
                        vmath::oddLanes (first, second).store (draws[1] + i);
                    }
                }
                else if (shared)
                {
                    // One draw per sample index, shared by the channels.
                    for (; i + 4 <= count; i += 4)
                    {
                        const auto d = batch.nextFourDifferences();

                        for (int ch = 0; ch < channels; ++ch)
                            d.store (draws[ch] + i);
                    }
                }

                // This also covers a single channel without shared dither, which has no vector
                // branch above.
                for (; i < count; ++i)
                {
                    const float sharedDraw = shared ? batch.nextDifference() : 0.0f;

                    for (int ch = 0; ch < channels; ++ch)
                        draws[ch][i] = shared ? sharedDraw
                                              : (std::abs (data[ch][start + i]) < silenceThreshold ? 0.0f : batch.nextDifference());
                }
            }

            // With no dither, null draws make quantiseRun skip the offset.
            for (int ch = 0; ch < channels; ++ch)
                quantiseRun<true> (data[ch] + start, ditherLevel > 0.0f ? draws[ch] : nullptr, stepChunk[ch], ditherLevel, count);
        }
        else
        {
            // Three or more channels go sample by sample, channel by channel, so draws are used in
            // the same interleaved order.
            for (int i = 0; i < count; ++i)
            {
                const int index = start + i;
                const float draw = shared ? batch.nextDifference() : 0.0f;

                for (int ch = 0; ch < channels; ++ch)
                {
                    const float step = ch < 2 ? stepChunk[ch][i] : steps[(size_t) ch];
                    float& x = data[ch][index];

                    if (shared)
                        x = quantiseWithOffset (x, step, ditherLevel, draw);
                    else if (ditherLevel <= 0.0f || std::abs (x) < silenceThreshold)
                        x = quantise (x, step);
                    else
                        x = quantiseWithOffset (x, step, ditherLevel, batch.nextDifference());
                }
            }
        }

        // Only a filled batch is handed back.
        if (ditherLevel > 0.0f)
            batch.handBack (rng);
    }
}

} // namespace zv::Grelm2
