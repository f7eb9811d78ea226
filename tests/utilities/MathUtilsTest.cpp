/*
 * Tests approximatelyEqual at its edges. The tolerance grows with magnitude and holds for
 * negatives, the smallest normal float still matches zero, infinities match only themselves and
 * NaN matches nothing.
 */
#include "utilities/MathUtils.h"

#include <gtest/gtest.h>

#include <limits>

namespace zv::pluginCore
{
TEST (ApproximatelyEqual, HandlesNegativesInfinitiesAndNan)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float eps = std::numeric_limits<float>::epsilon();

    EXPECT_TRUE (approximatelyEqual (-1.0f, -1.0f - eps * 0.5f));   // JUCE 7 says no for negatives
    // At 1e6 floats are 0.0625 apart, so these two are neighbours and the allowed gap scales with
    // size.
    EXPECT_TRUE (approximatelyEqual (1.0e6f, 1.0e6f + 0.0625f));
    EXPECT_FALSE (approximatelyEqual (-1.0f, -1.001f));
    EXPECT_TRUE (approximatelyEqual (0.0f, std::numeric_limits<float>::min()));
    EXPECT_FALSE (approximatelyEqual (0.0f, 1.0e-30f));
    EXPECT_TRUE (approximatelyEqual (inf, inf));
    EXPECT_FALSE (approximatelyEqual (inf, -inf));
    EXPECT_FALSE (approximatelyEqual (inf, 1.0e38f));
    EXPECT_FALSE (approximatelyEqual (std::nanf (""), std::nanf ("")));
    EXPECT_TRUE (approximatelyEqual (-0.0, 0.0));
}
} // namespace zv::pluginCore
