#include "engine/CpuDispatch.h"
#include "engine/DcBlocker.h"
#include "engine/SoftClipper.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zv::Grelm2;

// The drive at rest leaves its output alone and moves only its DC blocker, through the wet signal
// its block path would make: two clips, then the character curve at its settled gains. Held here
// to that signal computed sample by sample from the curve's formulas and run through the blocker
// one sample at a time, for lengths around whole vectors, with the curve off and on.
namespace
{
struct RestCase
{
    float mix;   // 0: the curve is bypassed
    int length;
    bool prepared = true;   // false: the blocker's coefficient is still 0, a plain difference
};

std::string nameOf (const RestCase& c)
{
    return "mix" + zv::test::numberName (c.mix) + "_length" + std::to_string (c.length) + (c.prepared ? "" : "_unprepared");
}

class DriveRestKernel : public ::testing::TestWithParam<RestCase>
{
};

TEST_P (DriveRestKernel, MovesTheDcBlockerAsTheBlockPathWould)
{
    const auto& c = GetParam();
    const SoftClipper clipper (1.0e-5f);

    // The curve of this mix, as the drive builds it.
    const double e = c.mix;
    const double base = 0.2 + 9.8 * e;
    const double kPositive = juce::jlimit (0.05, 12.0, (1.0 + 0.22 * e) * base);
    const double kNegative = juce::jlimit (0.05, 12.0, (1.0 - 0.22 * e) * base);
    const double nPositive = 1.0 / (1.0 - std::exp (-kPositive));
    const double nNegative = 1.0 / (1.0 - std::exp (-kNegative));
    const double preGain = std::pow (10.0, e);
    const double blend = juce::jlimit (0.0, 1.0, e / 0.1);
    const double scale = 0.625;

    kernels::DriveRestCurve curve {};
    curve.active = c.mix > 0.0f;
    curve.preGain = (float) preGain;
    curve.outputScale = (float) scale;
    curve.blend = (float) blend;
    curve.kPositive = (float) (-kPositive * 1.4426950408889634);
    curve.kNegative = (float) (-kNegative * 1.4426950408889634);
    curve.normaliserPositive = (float) nPositive;
    curve.normaliserNegative = (float) nNegative;

    // An offset, low and high content, and a few samples far beyond full scale.
    std::vector<float> input ((size_t) c.length);

    for (int i = 0; i < c.length; ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * i / 48000.0;
        input[(size_t) i] = (float) (0.1 + 0.6 * std::sin (110.0 * w) + 0.3 * std::sin (9970.0 * w));

        if (i % 37 == 5)
            input[(size_t) i] = (i % 2 == 0 ? 1.0e7f : -3.0f);
    }

    DcBlocker reference;
    reference.prepare (c.prepared ? 48000.0 : 0.0);
    reference.setState (0.3f, -0.2f);

    for (float x : input)
    {
        double m = clipper.processSample (clipper.processSample (x));

        if (curve.active)
        {
            const double u = preGain * m;
            const bool negative = std::signbit (u);
            const double shaped = (negative ? -1.0 : 1.0) * (1.0 - std::exp (-(negative ? kNegative : kPositive) * std::abs (u)))
                                  * (negative ? nNegative : nPositive);
            m = m + (shaped * scale - m) * blend;
        }

        reference.processSample ((float) m);
    }

    kernels::DriveDcState state { reference.getCoefficient(), 0.3f, -0.2f };
    kernels::active().driveRest (input.data(), c.length, curve, state, clipper.getPositiveGain(), -clipper.getNegativeGain());

    EXPECT_NEAR (state.lastInput, reference.getLastInput(), 1.0e-6f);
    // The blocker's output spans about +-1.5 here; float rounding, summed in another order.
    EXPECT_NEAR (state.lastOutput, reference.getLastOutput(), 2.0e-6f) << kernels::active().name;
}

INSTANTIATE_TEST_SUITE_P (DriveRest, DriveRestKernel,
                          ::testing::Values (RestCase { 0.0f, 0 }, RestCase { 0.0f, 1 }, RestCase { 0.0f, 7 },
                                             RestCase { 0.0f, 8 }, RestCase { 0.0f, 17 }, RestCase { 0.0f, 4099 },
                                             RestCase { 0.0f, 40000 }, RestCase { 0.05f, 9 }, RestCase { 0.05f, 4099 },
                                             RestCase { 0.6f, 3 }, RestCase { 0.6f, 16 }, RestCase { 0.6f, 33 },
                                             RestCase { 0.6f, 40000 }, RestCase { 0.0f, 4099, false },
                                             RestCase { 0.6f, 33, false }),
                          [] (const ::testing::TestParamInfo<RestCase>& param) { return nameOf (param.param); });
} // namespace
