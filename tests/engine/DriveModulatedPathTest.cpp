/*
 * Holds DriveChannel::processModulated against ReferenceDrive, a plain per-sample rendering of the
 * same drive algorithm. Each case builds a drive curve per host sample from an LFO shape. It then
 * runs an oversampled test signal through both renderers in the same host-sized chunks and bounds
 * the largest difference. The reference takes its DC coefficient from the channel and its
 * character power from the case, so a mismatch can only come from the processing itself.
 */
#include "engine/DriveChannel.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The modulated drive path is vectorised and restructured for speed (closed-form gain follows,
// a time-parallel DC blocker, short polynomials). These tests hold it against a plain
// sample-by-sample rendering of the same algorithm with library maths, so any change beyond float
// rounding shows up. (A gain may snap to its target one sample earlier or later than in the plain
// rendering, when its distance lies within rounding of 1e-5: that moves a sample by at most 1e-5
// times the signal, hence the tolerance.)

namespace zv::Grelm2
{
namespace
{
    constexpr double fs = 48000.0;

    /** The per-sample drive path, one sample at a time with library maths. */
    struct ReferenceDrive
    {
        // Smoothed gains, all starting at 1; follow moves each toward its target once per
        // oversampled sample.
        float pre = 1.0f, dry = 1.0f, wet = 1.0f, post = 1.0f, charPre = 1.0f, scale = 1.0f;
        // x1 and y1 are the DC blocker's previous input and output, and R is its coefficient, read
        // from the channel under test.
        float x1 = 0.0f, y1 = 0.0f, R = 0.0f;
        float characterPower = 0.0f;
        SoftClipper clipper { 1.0e-5f };

        // Moves c 1/256 of the remaining distance toward t and snaps to t once within 1e-5. From 1
        // toward 0, the first step gives 0.99609375.
        static float follow (float c, float t)
        {
            return std::abs (t - c) < 1.0e-5f ? t : c + (t - c) / 256.0f;
        }

        void process (float* data, const float* drives, int numHost, int factor)
        {
            for (int j = 0; j < numHost; ++j)
            {
                // Targets depend only on the host sample's drive, so they are computed once and
                // shared by its factor oversampled samples.
                const float e = drives[j];
                const float preTarget = std::pow (16.0f, e);
                // With characterPower = character^0.85, drive 0 and character 1 give a mix of 0.2.
                const float mix = juce::jlimit (0.0f, 1.0f, (0.2f + 0.8f * std::pow (juce::jlimit (0.0f, 1.0f, e), 0.8f)) * characterPower);

                // The character curve of this mix.
                const float m = juce::jlimit (0.0f, 1.0f, mix);
                const float charPreTarget = std::pow (10.0f, m);
                const float base = 0.2f + 9.8f * m;
                // The positive half gets the steeper exponent. At m = 1, base is 10, kp is 12.2
                // clamped to 12, and kn is 7.8.
                const float kp = juce::jlimit (0.05f, 12.0f, (1.0f + 0.22f * m) * base);
                const float kn = juce::jlimit (0.05f, 12.0f, (1.0f - 0.22f * m) * base);
                // np and nn rescale the curve so that inputs of ±1 map to ±1, and the 1e-6 floor
                // guards the division.
                const float np = 1.0f / std::max (1.0f - std::exp (-kp), 1.0e-6f);
                const float nn = 1.0f / std::max (1.0f - std::exp (-kn), 1.0e-6f);

                for (int f = 0; f < factor; ++f)
                {
                    float& x = data[j * factor + f];
                    pre = follow (pre, preTarget);
                    // Three clipper passes in series on the pre-gained sample.
                    float v = clipper.processSample (clipper.processSample (clipper.processSample (pre * x)));

                    // The character stage runs only when the mix is above the smallest normal
                    // float, so its followers stay frozen while the mix is zero.
                    if (mix > std::numeric_limits<float>::min())
                    {
                        charPre = follow (charPre, charPreTarget);
                        const float u = charPre * v;
                        const bool negative = std::signbit (u);
                        const float a = (negative ? -1.0f : 1.0f) * (1.0f - std::exp (-(negative ? kn : kp) * std::abs (u))) * (negative ? nn : np);
                        scale = follow (scale, 0.625f);
                        // The curve is blended in linearly, reaching full strength from a mix of
                        // 0.1 on.
                        v = v + (a * scale - v) * juce::jlimit (0.0f, 1.0f, mix / 0.1f);
                    }

                    post = follow (post, 1.0f);
                    wet = follow (wet, e);
                    const float w = v * post * wet;
                    // A first-order DC blocker: y[n] = w[n] - w[n-1] + R × y[n-1].
                    const float y = w - x1 + R * y1;
                    x1 = w;
                    y1 = y;
                    dry = follow (dry, 1.0f - e);
                    x = dry * x + y;
                }
            }
        }
    };

    enum class Lfo { sine, steps, atOne };

    struct PathCase
    {
        int factor;
        float drive, depth, character;
        Lfo lfo;
        int hostBlock;
    };

    // Each host sample's drive is drive × (1 - depth × lfo). With drive 1, depth 1 and the LFO at
    // one, as in the atOne case, every drive is 0.
    std::vector<float> drivesFor (const PathCase& c, int numHost, int channel)
    {
        std::vector<float> d ((size_t) numHost);
        // Seeded per channel, so the stepped LFO differs between channels but repeats between
        // runs.
        std::minstd_rand rng (17u + (unsigned) channel);

        float held = 0.0f;

        for (int j = 0; j < numHost; ++j)
        {
            float lfo = 1.0f;

            if (c.lfo == Lfo::sine)
                lfo = 0.5f + 0.5f * std::sin (0.003f * (float) j + 0.5f * (float) channel);
            else if (c.lfo == Lfo::steps)
            {
                // A new level from 0 to 1, in steps of 0.001, every 97 host samples, starting at
                // sample 0.
                if (j % 97 == 0)
                    held = (float) (rng() % 1001) / 1000.0f;
                lfo = held;
            }

            d[(size_t) j] = c.drive * (1.0f - c.depth * lfo);
        }

        return d;
    }

    std::vector<float> testSignal (int numSamples, int factor)
    {
        std::vector<float> s ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            // Time runs at the oversampled rate fs × factor, so the tones keep their frequency
            // whatever the factor.
            const double t = (double) i / (fs * factor);
            // A loud part, a near-silent part and a DC offset, so both curve halves and the DC blocker work.
            const double level = (i / 3000) % 3 == 1 ? 1.0e-4 : 0.9;
            // The 0.05 offset sits outside level, so it is present in the near-silent parts too.
            s[(size_t) i] = (float) (level * (0.7 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                              + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3170.0 * t)) + 0.05);
        }

        return s;
    }

    class DriveModulatedPath : public ::testing::TestWithParam<PathCase> {};
}

TEST_P (DriveModulatedPath, MatchesTheSampleBySampleAlgorithm)
{
    const auto c = GetParam();
    constexpr int numHost = 6000;

    for (int channelIndex : { 0, 1 })
    {
        DriveChannel channel (1.0e-5f);
        channel.prepare (fs, 512);
        channel.setCharacter (c.character);

        ReferenceDrive reference;
        reference.R = channel.getDcCoefficient();
        reference.characterPower = std::pow (c.character, 0.85f);

        const auto drives = drivesFor (c, numHost, channelIndex);
        auto output = testSignal (numHost * c.factor, c.factor);
        auto expected = output;

        // Both renderers get the same chunks. The reference keeps all its state in fields, so
        // chunking cannot change its result.
        for (int start = 0; start < numHost; start += c.hostBlock)
        {
            const int count = std::min (c.hostBlock, numHost - start);
            const auto offset = (size_t) start * (size_t) c.factor;
            channel.processModulated (output.data() + offset, drives.data() + start, count, c.factor);
            reference.process (expected.data() + offset, drives.data() + start, count, c.factor);
        }

        double worst = 0.0;
        size_t worstIndex = 0;

        for (size_t i = 0; i < output.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output[i])) << i;
            // Errors are taken in double so the comparison adds no rounding of its own.
            const double error = std::abs ((double) output[i] - (double) expected[i]);

            if (error > worst)
            {
                worst = error;
                worstIndex = i;
            }
        }

        // Float rounding only: far below the 16-bit grid, with outputs of order 1.
        EXPECT_LT (worst, 2.0e-5) << "factor " << c.factor << " channel " << channelIndex << " at " << worstIndex
                                  << ": " << output[worstIndex] << " against " << expected[worstIndex];
    }
}

const auto pathCaseName = [] (const ::testing::TestParamInfo<PathCase>& info)
{
    const auto& c = info.param;
    const char* const lfoNames[] = { "sineLfo", "steppedLfo", "lfoAtOne" };
    return "x" + std::to_string (c.factor) + "_drive" + test::percentName (c.drive) + "_depth" + test::percentName (c.depth)
         + "_character" + test::percentName (c.character) + "_" + lfoNames[(int) c.lfo] + "_block" + std::to_string (c.hostBlock);
};

INSTANTIATE_TEST_SUITE_P (DriveChannel, DriveModulatedPath,
                          ::testing::Values (PathCase { 1, 0.8f, 0.6f, 0.5f, Lfo::sine, 512 },
                                             PathCase { 2, 0.8f, 0.6f, 0.5f, Lfo::sine, 512 },
                                             PathCase { 4, 0.8f, 0.6f, 0.5f, Lfo::sine, 512 },
                                             PathCase { 8, 0.8f, 0.6f, 0.5f, Lfo::sine, 512 },
                                             PathCase { 8, 1.0f, 1.0f, 1.0f, Lfo::steps, 333 },
                                             PathCase { 4, 1.0f, 1.0f, 0.0f, Lfo::steps, 100 },
                                             PathCase { 1, 0.3f, 1.0f, 0.05f, Lfo::steps, 37 },
                                             PathCase { 2, 1.0f, 1.0f, 0.7f, Lfo::atOne, 512 },
                                             PathCase { 1, 0.6f, 0.2f, 0.02f, Lfo::sine, 1 },
                                             PathCase { 8, 0.9f, 0.5f, 0.9f, Lfo::sine, 3 }),
                          pathCaseName);

} // namespace zv::Grelm2
