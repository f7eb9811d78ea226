/*
 * Tests the soft clipper and the tanh antiderivative-antialiasing stages. The SoftClipper tests
 * check fixed points on its curve, a slightly harder negative side, exact ±1 limits for huge and
 * infinite input, block output equal to sample output, bit equality with a branching form of the
 * curve, and that a buffer flagged clear is left alone. The TanhADAA tests check the exact
 * difference quotient of log cosh and the tabulated TanhADAA1LUT against it inside ±16, behaviour
 * beyond the table, recovery from non-finite input, and lower alias energy than plain tanh. All
 * table tests share one lazily built table.
 */
#include "engine/TanhADAA1LUT.h"
#include "engine/SoftClipper.h"
#include "support/CaseNames.h"
#include "support/SpectrumHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace zv::Grelm2
{
namespace
{
    // One input sample and the output the clipper must give for it.
    struct ClipCase { float in, out; };

    class SoftClipperValues : public ::testing::TestWithParam<ClipCase> {};

    // One table object for all ADAA tests: building the tables takes a moment.
    TanhADAA1LUT<262144>& sharedTable()
    {
        // A function-local static, built on first use and then kept; each test that uses it calls
        // reset, because the stage's state carries over from the test before.
        static TanhADAA1LUT<262144> table;
        return table;
    }
}

TEST_P (SoftClipperValues, MatchesTheCurve)
{
    const SoftClipper clipper;
    EXPECT_NEAR (clipper.processSample (GetParam().in), GetParam().out, 1.0e-5f);
}

// These values fit y = p/(p+12), with p = ((u+3)u+6)u and u = 2x. For x = 1, p = 32 and y = 32/44
// ≈ 0.72727; for x = 2, p = 136 and y = 136/148 ≈ 0.91892. The slightly larger magnitude at -1
// comes from the harder negative side.
INSTANTIATE_TEST_SUITE_P (SoftClipper, SoftClipperValues,
                          ::testing::Values (ClipCase { 0.0f, 0.0f }, ClipCase { 0.5f, 0.45454f }, ClipCase { 1.0f, 0.72727f },
                                             ClipCase { -1.0f, -0.72728f }, ClipCase { 2.0f, 0.91892f }, ClipCase { 100.0f, 0.999999f }),
                          test::inToOutName<ClipCase>);

TEST (SoftClipper, NegativeHalfIsSlightlyHarderAndLimitsAreNeverPassed)
{
    const SoftClipper clipper;
    EXPECT_GT (-clipper.processSample (-1.0f), clipper.processSample (1.0f));

    // x grows roughly geometrically from 0 to 1e4, covering small, moderate and large inputs on
    // both sides.
    for (float x = 0.0f; x < 1.0e4f; x = x * 1.5f + 0.01f)
    {
        EXPECT_LE (clipper.processSample (x), 1.0f);
        EXPECT_GE (clipper.processSample (-x), -1.0f);
    }
}

TEST (SoftClipper, HugeAndInfiniteInputsGiveExactlyPlusMinusOne)
{
    const SoftClipper clipper;

    // The inputs run up to float's maximum and infinity, where the product with the gain would
    // overflow without the 1e6 cap on u seen in the plain form below.
    for (float x : { 1.0e7f, 1.0e13f, 3.0e38f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ (clipper.processSample (x), 1.0f) << x;
        EXPECT_EQ (clipper.processSample (-x), -1.0f) << x;
    }

    float block[5] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e20f, -1.0e20f, 0.5f };
    clipper.processBlock (block, 5);
    EXPECT_EQ (block[0], 1.0f);
    EXPECT_EQ (block[1], -1.0f);
    EXPECT_EQ (block[2], 1.0f);
    EXPECT_EQ (block[3], -1.0f);
}

TEST (SoftClipper, BlockFormMatchesSampleForm)
{
    const SoftClipper clipper;
    std::vector<float> block;

    // 4001 inputs spread evenly from about -7.4 to 7.4 in steps of 0.0037.
    for (int i = -2000; i <= 2000; ++i)
        block.push_back ((float) i * 0.0037f);

    auto expected = block;

    for (auto& x : expected)
        x = clipper.processSample (x);

    clipper.processBlock (block.data(), (int) block.size());

    // The 1e-7 tolerance lets the block path differ from the sample path only by rounding.
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_NEAR (block[i], expected[i], 1.0e-7f) << i;
}

// The scalar clipper runs without branches on the sign; it must give the curve written the plain
// way (the signed gain of the input's side, the sign restored by negation) bit for bit, for both
// signs, zeros, tiny, huge and infinite inputs, and for a strongly asymmetric clipper too.
TEST (SoftClipper, SampleFormEqualsTheCurveWrittenWithBranches)
{
    for (const float asymmetry : { 1.0e-5f, 0.3f })
    {
        const SoftClipper clipper (asymmetry);

        const auto plain = [&] (float x)
        {
            // NaN fails x >= 0 and counts as negative. -0.0 passes it, and its sign carries
            // through the products into y, which the signbit assert then requires of the
            // branchless form.
            const bool negative = ! (x >= 0.0f);
            // Capping u at 1e6 keeps p finite for infinite x: u = 1e6 gives p near 1e18, and
            // p/(p+12) rounds to exactly 1.
            const float u = std::min (x * (negative ? clipper.getNegativeGain() : clipper.getPositiveGain()), 1.0e6f);
            const float p = ((u + 3.0f) * u + 6.0f) * u;
            const float y = p / (p + 12.0f);
            return negative ? -y : y;
        };

        std::vector<float> inputs { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e-45f, 5.0e5f, -5.0e5f, 1.0e7f, -1.0e7f,
                                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
        juce::Random random (17);

        for (int i = 0; i < 20000; ++i)
            inputs.push_back ((random.nextFloat() * 2.0f - 1.0f) * std::pow (10.0f, (float) random.nextInt ({ -8, 7 })));

        for (const float x : inputs)
        {
            const float expected = plain (x);
            const float actual = clipper.processSample (x);
            ASSERT_EQ (std::signbit (actual), std::signbit (expected)) << x;
            // Exact equality, with no tolerance: the two forms must agree bit for bit.
            ASSERT_EQ (actual, expected) << x;
        }
    }
}

TEST (SoftClipper, BufferFlaggedClearIsLeftAlone)
{
    const SoftClipper clipper;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    // The flag surviving shows the clipper did not write to a buffer marked clear.
    clipper.process (buffer, 16);
    EXPECT_TRUE (buffer.hasBeenCleared());
}

//==============================================================================
TEST (TanhAdaa, ConstantInputGivesTheCurveAndAStepGivesTheDifferenceQuotient)
{
    TanhADAA exact;
    std::vector<float> x (8, 0.7f);
    exact.process (x.data(), (int) x.size());

    // The first sample is taken against a previous input of 0, and log cosh 0 = 0, so the output
    // is log cosh(0.7) / 0.7.
    EXPECT_NEAR (x[0], (std::log (std::cosh (0.7)) - 0.0) / 0.7, 1.0e-6);

    // Equal consecutive inputs would make the difference quotient 0/0, so the stage must give tanh
    // of the input itself.
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_NEAR (x[i], std::tanh (0.7f), 1.0e-6f);

    exact.reset();
    float again = 0.7f;
    exact.process (&again, 1);
    EXPECT_NEAR (again, x[0], 1.0e-7f);  // after reset the first sample is taken against 0
}

TEST (TanhAdaa, TableFollowsTheExactCurveInsideItsRange)
{
    auto& table = sharedTable();
    TanhADAA exact;

    // The range stays just inside the table edge at ±16, and the 0.0731 step keeps most points off
    // the table grid.
    for (double x = -15.9; x < 15.9; x += 0.0731)
    {
        EXPECT_NEAR (table.nonlinearity (x), exact.nonlinearity (x), 1.0e-8);
        EXPECT_NEAR (table.antiderivative (x), exact.antiderivative (x), 1.0e-8);
    }
}

TEST (TanhAdaa, ConsecutiveSamplesBeyondTheTableStillSaturate)
{
    auto& table = sharedTable();
    table.reset();

    // Two steps between samples above 16: the difference quotient must be the slope out there, about 1.
    std::vector<float> x { 20.0f, 25.0f, 40.0f, 1000.0f, -20.0f, -25.0f, -300.0f };
    table.process (x.data(), (int) x.size());

    // x[0] is skipped because it is taken against whatever state reset left.
    EXPECT_NEAR (x[1], 1.0f, 1.0e-6f);
    EXPECT_NEAR (x[2], 1.0f, 1.0e-6f);
    EXPECT_NEAR (x[3], 1.0f, 1.0e-6f);
    EXPECT_NEAR (x[5], -1.0f, 1.0e-6f);
    EXPECT_NEAR (x[6], -1.0f, 1.0e-6f);

    // Crossing from far above to far below averages the curve over the jump, so stays within [-1, 1].
    EXPECT_GE (x[4], -1.0f);
    EXPECT_LE (x[4], 1.0f);

    // The antiderivative continues the table without a jump at the edge.
    EXPECT_NEAR (table.antiderivative (16.0 + 1.0e-9), table.antiderivative (16.0), 1.0e-8);
    // log cosh is even and rises with slope about 1 far out, so A(-17) = A(17) ≈ A(16) + 1.
    EXPECT_NEAR (table.antiderivative (-17.0), table.antiderivative (16.0) + 1.0, 1.0e-8);
}

TEST (TanhAdaa, NonFiniteInputDoesNotLatch)
{
    auto& table = sharedTable();
    table.reset();

    // NaN and both infinities sit between finite samples, so the stage must recover its state once
    // finite input returns.
    std::vector<float> x { 0.3f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 0.5f, 0.5f, 0.5f };
    table.process (x.data(), (int) x.size());

    for (auto v : x)
        EXPECT_TRUE (std::isfinite (v));

    // After two equal samples of 0.5, the output is back to plain tanh(0.5).
    EXPECT_NEAR (x.back(), std::tanh (0.5f), 1.0e-6f);
}

TEST (TanhAdaa, AntialiasingBeatsPlainTanhBySixDecibels)
{
    // 683 of 16384 bins at 48 kHz is about 2001 Hz, and an amplitude of 16 is about 24 dB.
    constexpr int order = 14, n = 1 << order, k = 683;   // about 2 kHz at 48 kHz, driven 24 dB
    auto input = test::binSine (2 * n, n, k, 16.0f);

    auto plain = input;
    for (auto& v : plain)
        v = std::tanh (v);

    auto& table = sharedTable();
    table.reset();
    auto adaa = input;
    table.process (adaa.data(), (int) adaa.size());

    // Only the second n samples are measured, so the start-up transient of both signals is left
    // out.
    const double plainDb = test::nonHarmonicEnergyDb (plain.data() + n, order, k);
    const double adaaDb = test::nonHarmonicEnergyDb (adaa.data() + n, order, k);
    EXPECT_LT (adaaDb, plainDb - 6.0) << "plain " << plainDb << " dB, ADAA " << adaaDb << " dB";
}

} // namespace zv::Grelm2
