#include "engine/LfoSmoothingFilter.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using zv::Grelm2::LfoSmoothingFilter;

// Same output as JUCE's first-order IIR filter with the same bilinear coefficients.
TEST (LfoSmoothingFilter, MatchesJucesFirstOrderFilter)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const float k = std::tan (3141.5928f / static_cast<float> (rate));
        LfoSmoothingFilter ours;
        ours.setCoefficients (k);

        juce::dsp::IIR::Filter<float> left, right;
        left.coefficients = right.coefficients = new juce::dsp::IIR::Coefficients<float> (k, k, k + 1.0f, k - 1.0f);

        juce::Random random (1);
        for (int block = 0; block < 30; ++block)
        {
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
    for (int i = 0; i < n; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.5f + 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
    filter.process (l.data(), r.data(), n);

    float peak = 0.0f;
    for (int i = n / 2; i < n; ++i)
        peak = std::max (peak, std::abs (l[(size_t) i] - 0.5f));
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak / 0.25f), -3.01f, 0.05f);
}
