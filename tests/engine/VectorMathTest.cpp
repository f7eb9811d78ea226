#include "engine/CpuDispatch.h"
#include "engine/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zv::Grelm2
{
TEST (VectorMath, ExpAndPowStayWithinAFewUlpOfTheLibrary)
{
    for (float x = -60.0f; x < 60.0f; x += 0.01237f)
    {
        const float expected = std::exp2 (x);
        ASSERT_NEAR (vmath::exp2 (x), expected, expected * 4.0e-7f) << x;
    }

    for (float x = -40.0f; x < 40.0f; x += 0.0173f)
    {
        const float expected = std::exp (x);
        // x is scaled by log2 e in single precision first: the error grows with |x|.
        ASSERT_NEAR (vmath::exp (x), expected, expected * (4.0e-7f + 1.2e-7f * std::abs (x))) << x;
    }

    for (float x = 1.0e-30f; x <= 1.0f; x *= 1.01f)
        for (float y : { 0.8f, 0.85f, 0.25f })
        {
            const float expected = std::pow (x, y);
            // Through a single-precision log2: the error grows with |log2 x|.
            ASSERT_NEAR (vmath::powPositive (x, y), expected, expected * (1.0e-6f + 6.0e-8f * std::abs (std::log2 (x)))) << x << "^" << y;
        }

    EXPECT_EQ (vmath::powPositive (0.0f, 0.8f), 0.0f);
    EXPECT_EQ (vmath::exp2 (0.0f), 1.0f);
    EXPECT_EQ (vmath::exp2 (4.0f), 16.0f);
}

// The kernels' division (the reciprocal estimate and a Newton step), in the build this process
// runs (CTest runs it under each): within 3 ulp over the range the kernels divide in, from the
// clipper's denominators (12 and up) to normalisers near 1e-6 and the extremes of its contract.
TEST (VectorMath, QuotientStaysWithinThreeUlpOfTheDivision)
{
    std::vector<float> a, b;

    for (float x = 1.0e-6f; x < 1.0e19f; x *= 1.0137f)
        for (float y : { 1.0f, 12.0f, 0.3f, 1.7e-4f })
        {
            a.push_back (y);
            b.push_back (x);
            a.push_back (x);
            b.push_back (x + 12.0f);
        }

    for (float x : { 0x1.0p-100f, 0x1.fffffep99f, 1.0f, 0.75f, 1.0e-6f })
    {
        a.push_back (1.0f);
        b.push_back (x);
    }

    std::vector<float> q (a.size());
    const auto& kernels = kernels::active();
    kernels.quotients (a.data(), b.data(), q.data(), (int) a.size());

    double worstUlp = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
    {
        const double exact = (double) a[i] / (double) b[i];
        const double ulp = std::ldexp (1.0, std::ilogb ((float) exact) - 23);
        const double error = std::abs ((double) q[i] - exact) / ulp;
        worstUlp = std::max (worstUlp, error);
        ASSERT_LE (error, 3.0) << a[i] << " / " << b[i] << " gave " << q[i] << " (" << kernels.name << ")";
    }

    RecordProperty ("worst_ulp", std::to_string (worstUlp));
}

TEST (VectorMath, ZeroNonFiniteReplacesOnlyNanAndInfinity)
{
    float data[6] = { 1.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), -0.0f };
    EXPECT_TRUE (vmath::zeroNonFinite (data, 6));
    EXPECT_EQ (data[0], 1.0f);
    EXPECT_EQ (data[1], 0.0f);
    EXPECT_EQ (data[2], 0.0f);
    EXPECT_EQ (data[3], std::numeric_limits<float>::max());
    EXPECT_EQ (data[4], std::numeric_limits<float>::denorm_min());
    EXPECT_FALSE (vmath::zeroNonFinite (data, 6));
}

TEST (VectorMath, SanitizeInputSilencesNonFiniteAndHoldsTheRestWithinTheLimit)
{
    // Nine values: two vectors and a scalar tail, the bad ones in both parts.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    float data[9] = { 0.5f, nan, -inf, 3.0e38f, -1.0e20f, 999.0f, std::numeric_limits<float>::denorm_min(), -0.0f, nan };
    const float expected[9] = { 0.5f, 0.0f, 0.0f, 1000.0f, -1000.0f, 999.0f, std::numeric_limits<float>::denorm_min(), -0.0f, 0.0f };
    vmath::sanitizeInput (data, 9, 1000.0f);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (data[i], expected[i]) << i;
}

} // namespace zv::Grelm2
