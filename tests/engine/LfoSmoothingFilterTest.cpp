/*
 * Tests LfoSmoothingFilter, a two-channel first-order low-pass whose output is clamped to 0..1. It
 * is checked against the library IIR filter with the same coefficients and at its 1 kHz corner.
 * Further tests check that processPair on two filters equals processing each alone, and that
 * follow leaves the state that full processing would. Inputs mimic LFO outputs: slow sines and
 * held random steps.
 */
#include "engine/LfoSmoothingFilter.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using zv::Grelm2::LfoSmoothingFilter;

// Same output as JUCE's first-order IIR filter with the same bilinear coefficients.
TEST (LfoSmoothingFilter, MatchesJucesFirstOrderFilter)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // 3141.5928 is pi times 1000, so k is the bilinear prewarped tangent for a 1 kHz corner.
        // At 48 kHz that is tan (0.06545), about 0.0656.
        const float k = std::tan (3141.5928f / static_cast<float> (rate));
        LfoSmoothingFilter ours;
        ours.setCoefficients (k);

        juce::dsp::IIR::Filter<float> left, right;
        // The library takes b0, b1, a0 and a1 and divides by a0. This gives y = (k x + k x1 - (k -
        // 1) y1) / (k + 1): unity gain at DC and a zero at Nyquist.
        left.coefficients = right.coefficients = new juce::dsp::IIR::Coefficients<float> (k, k, k + 1.0f, k - 1.0f);

        juce::Random random (1);
        for (int block = 0; block < 30; ++block)
        {
            // Block lengths from 1 to 700 check that the state carries across calls of any size.
            const int n = 1 + random.nextInt (700);
            std::vector<float> l ((size_t) n), r ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                l[(size_t) i] = (i / 37) % 2 == 0 ? random.nextFloat() : 0.3f; // steps, as a sample-and-hold LFO gives
                r[(size_t) i] = random.nextFloat();
            }

            auto expectedL = l, expectedR = r;
            for (auto& x : expectedL)
                x = juce::jlimit (0.0f, 1.0f, left.processSample (x));
            for (auto& x : expectedR)
                x = juce::jlimit (0.0f, 1.0f, right.processSample (x));

            // Filters both channels in place, continuing from the state left by the previous
            // block.
            ours.process (l.data(), r.data(), n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR (l[(size_t) i], expectedL[(size_t) i], 1e-6f);
                ASSERT_NEAR (r[(size_t) i], expectedR[(size_t) i], 1e-6f);
            }
        }
    }
}

TEST (LfoSmoothingFilter, CornerAtOneKilohertz)
{
    const double rate = 48000.0;
    LfoSmoothingFilter filter;
    filter.setCoefficients (std::tan (3141.5928f / static_cast<float> (rate)));

    // A 1 kHz sine around 0.5 keeps inside 0..1; its swing drops by 3 dB.
    const int n = 48000;
    std::vector<float> l ((size_t) n), r ((size_t) n);
    // An amplitude of 0.25 around 0.5 stays within 0..1, so the clamp never alters the sine.
    for (int i = 0; i < n; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.5f + 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
    filter.process (l.data(), r.data(), n);

    float peak = 0.0f;
    // Only the second half is measured, after the start-up transient has died away.
    for (int i = n / 2; i < n; ++i)
        peak = std::max (peak, std::abs (l[(size_t) i] - 0.5f));
    // A first-order bilinear low-pass is at -3.01 dB at its corner, so a peak of about 0.177 is
    // expected.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak / 0.25f), -3.01f, 0.05f);
}

namespace
{
// LFO-like input: a slow sine on the left, held random steps on the right (the random LFO).
void fillLfoLike (std::vector<float>& l, std::vector<float>& r, juce::Random& random, int offset)
{
    float held = random.nextFloat();

    for (size_t i = 0; i < l.size(); ++i)
    {
        // The offset continues the sine from where the previous call ended.
        l[i] = 0.5f + 0.5f * (float) std::sin (0.0021 * (double) (offset + (int) i));

        // About one sample in 300 draws a new held value, giving steps like a sample-and-hold LFO.
        if (random.nextInt (300) == 0)
            held = random.nextFloat();

        r[i] = held;
    }
}
} // namespace

// Both LFOs' filters side by side give what each gives alone.
TEST (LfoSmoothingFilter, PairMatchesEachFilterAlone)
{
    const float k = std::tan (3141.5928f / 48000.0f);
    LfoSmoothingFilter pairA, pairB, aloneA, aloneB;

    for (auto* f : { &pairA, &pairB, &aloneA, &aloneB })
        f->setCoefficients (k);

    juce::Random random (3);
    int offset = 0;

    // Short and uneven lengths such as 1, 3 and 37 run between longer ones, and the state carries
    // on across all of them.
    for (const int n : { 512, 37, 3, 1000, 1, 64 })
    {
        std::vector<float> al ((size_t) n), ar ((size_t) n), bl ((size_t) n), br ((size_t) n);
        fillLfoLike (al, ar, random, offset);
        fillLfoLike (bl, br, random, offset + 99);
        offset += n;

        auto el = al, er = ar, fl = bl, fr = br;
        aloneA.process (el.data(), er.data(), n);
        aloneB.process (fl.data(), fr.data(), n);
        LfoSmoothingFilter::processPair (pairA, al.data(), ar.data(), pairB, bl.data(), br.data(), n);

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // Exact equality: running the two filters as a pair must not change the arithmetic of
            // either.
            ASSERT_EQ (al[i], el[i]) << n << " " << i;
            ASSERT_EQ (ar[i], er[i]) << n << " " << i;
            ASSERT_EQ (bl[i], fl[i]) << n << " " << i;
            ASSERT_EQ (br[i], fr[i]) << n << " " << i;
        }
    }
}

// A filter that only followed its input (nobody read it) continues as one that filtered it all,
// to within 1e-6 of values up to 1 (rounding of a sum of up to 600 terms at 192 kHz; -120 dB).
TEST (LfoSmoothingFilter, FollowingLeavesTheStateFilteringWould)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        const float k = std::tan (3141.5928f / static_cast<float> (rate));
        LfoSmoothingFilter filtered, followed;
        filtered.setCoefficients (k);
        followed.setCoefficients (k);
        juce::Random random (8);
        int offset = 0;

        for (const int n : { 512, 2048, 100, 4096 })
        {
            std::vector<float> l ((size_t) n), r ((size_t) n);
            fillLfoLike (l, r, random, offset);
            offset += n;
            // filtered writes in place, so it works on copies and follow receives the untouched
            // input.
            auto fl = l, fr = r;
            filtered.process (fl.data(), fr.data(), n);
            followed.follow (l.data(), r.data(), n);
        }

        std::vector<float> l (256), r (256);
        fillLfoLike (l, r, random, offset);
        auto fl = l, fr = r;
        filtered.process (fl.data(), fr.data(), 256);
        // Both now process the same 256 samples. Until now, followed has only been given its input
        // through follow.
        followed.process (l.data(), r.data(), 256);

        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_NEAR (l[i], fl[i], 1.0e-6f) << rate << " " << i;
            ASSERT_NEAR (r[i], fr[i], 1.0e-6f) << rate << " " << i;
        }
    }
}
