#include "support/CaseNames.h"
#include "support/ProcessorFixture.h"
#include "support/SignalMeasure.h"

#include <iostream>

using namespace zv::test;

// A stage whose amount is 0 and whose gains have settled rests (costs nothing). Waking it must not
// click: the ramps that glide its gains in are still in charge.

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 256;

juce::AudioBuffer<float> sineBlock (int numSamples, double frequency, float amplitude)
{
    const auto s = makeSine (frequency, fs, numSamples, amplitude);
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        std::copy (s.begin(), s.end(), buffer.getWritePointer (ch));

    return buffer;
}

struct WakeCase
{
    const char* id;
    float restValue, wakeValue;
    int oversampling;
    float character;
};

std::string nameOf (const WakeCase& c)
{
    return std::string (c.id) + "_x" + std::to_string (1 << c.oversampling) + "_character" + numberName (c.character);
}

/** The wet path alone (no dry, no filter): 0.5 s with the stage at rest, then 0.5 s awake. */
juce::AudioBuffer<float> renderWake (const WakeCase& c, float restValue)
{
    ProcessorFixture f;
    f.makeWetPathTransparent();
    f.set ("dryEnabled", 0.0f);
    f.set ("wet", 0.0f);
    f.set ("oversampling", (float) c.oversampling);
    f.set ("driveCharacter", c.character);
    f.set (c.id, restValue);
    f.prepare (fs, blockSize);
    f.settle (blockSize);

    const int half = (int) fs / 2;
    auto input = sineBlock (2 * half, 110.0, 0.5f);
    juce::AudioBuffer<float> first (input.getArrayOfWritePointers(), 2, 0, half);
    juce::AudioBuffer<float> second (input.getArrayOfWritePointers(), 2, half, half);

    auto out = f.render (first, blockSize);
    f.set (c.id, c.wakeValue);
    auto woken = f.render (second, blockSize);

    juce::AudioBuffer<float> whole (2, 2 * half);
    for (int ch = 0; ch < 2; ++ch)
    {
        whole.copyFrom (ch, 0, out, ch, 0, half);
        whole.copyFrom (ch, half, woken, ch, 0, half);
    }

    return whole;
}
} // namespace

class StageWakesWithoutAClick : public ::testing::TestWithParam<WakeCase>
{
};

// The largest step between neighbouring samples in the 50 ms after waking is no larger than in the
// same stage settled at the end (a click would be a step far above both). How far the woken stage
// differs from one that never rested, the golden render "drive_wakes_from_rest" measures.
TEST_P (StageWakesWithoutAClick, NoStepLargerThanTheSettledSignalHas)
{
    const auto& c = GetParam();
    const auto out = renderWake (c, c.restValue);
    const int wake = (int) fs / 2;
    const int window = (int) (0.05 * fs);

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* y = out.getReadPointer (ch);
        const float atRest = largestStep (y + wake - window, window);
        const float atWake = largestStep (y + wake - 1, window);
        const float settled = largestStep (y + out.getNumSamples() - window, window);
        std::cout << nameOf (c) << ", channel " << ch << ": largest step " << atRest << " at rest, " << atWake
                  << " waking, " << settled << " settled" << std::endl;
        EXPECT_LE (atWake, 1.05f * juce::jmax (atRest, settled)) << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (RestingStages, StageWakesWithoutAClick,
                          ::testing::Values (WakeCase { "drive", 0.0f, 60.0f, 0, 0.0f }, WakeCase { "drive", 0.0f, 60.0f, 0, 80.0f },
                                             WakeCase { "drive", 0.0f, 60.0f, 1, 50.0f }, WakeCase { "drive", 0.0f, 60.0f, 2, 0.0f },
                                             WakeCase { "drive", 0.0f, 60.0f, 3, 100.0f }),
                          [] (const ::testing::TestParamInfo<WakeCase>& param) { return nameOf (param.param); });
