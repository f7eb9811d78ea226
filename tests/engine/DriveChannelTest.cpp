/*
 * Tests DriveChannel's block and modulated paths, and GainRamp. The block path runs through
 * setDrive and processBlock in chunks; the modulated path runs through processModulated, with one
 * drive per host sample and factor oversampled samples for each. The checks cover bit-exact
 * pass-through at drive 0, the small-signal gain law, the saturated ceiling, the character curve's
 * shape, DC removal, the glide back to dry, and a channel woken from rest matching one that never
 * rested. GainRamp is checked for its 256-sample linear ramp on short, long and two-channel
 * blocks.
 */
#include "engine/DriveChannel.h"
#include "support/AudioBuffers.h"
#include "support/CaseNames.h"
#include "support/SpectrumHelpers.h"

#include <gtest/gtest.h>

#include <iostream>

namespace zv::Grelm2
{
namespace
{
    constexpr double fs = 48000.0;

    std::vector<float> sine (int numSamples, float frequency, float amplitude)
    {
        return test::makeSine (frequency, fs, numSamples, amplitude);
    }

    void renderBlocks (DriveChannel& channel, std::vector<float>& data, int blockSize = 512)
    {
        // The last chunk is shorter when the length is not a multiple of blockSize; for example,
        // 4096 in chunks of 300 ends with 196.
        for (int start = 0; start < (int) data.size(); start += blockSize)
            channel.processBlock (data.data() + start, std::min (blockSize, (int) data.size() - start));
    }

    void renderModulated (DriveChannel& channel, std::vector<float>& data, float driveValue, int factor)
    {
        // data holds factor samples per host sample, so drives and block counts are in host
        // samples, and each block starts start × factor samples into data.
        const int hostSamples = (int) data.size() / factor;
        std::vector<float> drives ((size_t) hostSamples, driveValue);

        for (int start = 0; start < hostSamples; start += 512)
        {
            const int count = std::min (512, hostSamples - start);
            channel.processModulated (data.data() + (size_t) start * (size_t) factor, drives.data() + start, count, factor);
        }
    }
}

TEST (DriveChannel, DriveZeroLeavesTheSignalExactlyUnchangedOnceSettled)
{
    DriveChannel channel (1.0e-5f);
    channel.prepare (fs, 512);
    channel.setCharacter (0.8f);
    channel.setDrive (0.0f, false);

    // The warm-up lets the gains glide to drive 0 before exactness is required.
    auto warmUp = sine (2048, 440.0f, 0.9f);
    renderBlocks (channel, warmUp);

    auto input = sine (4096, 1234.5f, 0.9f);
    auto output = input;
    // Blocks of 300 put the boundaries at varied phases, and every sample must match bit for bit.
    renderBlocks (channel, output, 300);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (output[i], input[i]) << i;
}

struct GainCase { float drive; double expectedGain; };
class DriveGainLaw : public ::testing::TestWithParam<GainCase> {};

TEST_P (DriveGainLaw, SmallSignalGainIsDryPlusBoostedWet)
{
    // Character 0, small signal: the clippers have slope 1, so gain = (1 - d) + d x 16^d.
    const auto [drive, expected] = GetParam();

    // Both paths must follow the same law; the modulated one runs at factor 1 with a constant
    // drive.
    for (bool modulatedPath : { false, true })
    {
        DriveChannel channel (1.0e-5f);
        channel.prepare (fs, 512);
        channel.setCharacter (0.0f);
        channel.setDrive (drive, false);

        // At amplitude 1e-4, even the 16× boost reaches only 1.6e-3, keeping the clippers at their
        // small-signal slope.
        auto signal = sine (48000, 1000.0f, 1.0e-4f);
        auto output = signal;

        if (modulatedPath)
            renderModulated (channel, output, drive, 1);
        else
            renderBlocks (channel, output);

        // Only the last 9600 samples (0.2 s) are measured, after the glides and the DC blocker
        // have settled. The RMS ratio must be within 0.2 % of the law.
        const int tail = 9600;
        const double gain = test::rms (output.data() + output.size() - tail, tail) / test::rms (signal.data() + signal.size() - tail, tail);
        EXPECT_NEAR (gain / expected, 1.0, 2.0e-3) << "drive " << drive << (modulatedPath ? " (modulated path)" : " (block path)");
    }
}

const auto gainCaseName = [] (const ::testing::TestParamInfo<GainCase>& info) { return "drive" + test::percentName (info.param.drive); };

INSTANTIATE_TEST_SUITE_P (DriveChannel, DriveGainLaw,
                          ::testing::Values (GainCase { 0.5f, 0.5 + 0.5 * 4.0 }, GainCase { 1.0f, 16.0 }, GainCase { 0.25f, 0.75 + 0.25 * 2.0 }),
                          gainCaseName);

struct CeilingCase { float character; float ceiling; };
class DriveCeiling : public ::testing::TestWithParam<CeilingCase> {};

TEST_P (DriveCeiling, SaturatedOutputStaysUnderTheCurveLimit)
{
    // Full drive: the output is the processed signal alone; hard input cannot push it past the
    // clipper's value at 1 (character 0) or the character curve's output scale (character 1).
    const auto [character, ceiling] = GetParam();
    DriveChannel channel (1.0e-5f);
    channel.prepare (fs, 512);
    channel.setCharacter (character);
    channel.setDrive (1.0f, false);

    // 2 kHz, so the DC blocker's tilt over a half period stays far below the tolerance.
    auto output = sine (48000, 2000.0f, 50.0f);
    renderBlocks (channel, output);

    float peak = 0.0f;

    // Only the second half is measured. The peak must land between 90 % and 101 % of the ceiling,
    // so the ceiling has to be reached, not just respected.
    for (size_t i = 24000; i < output.size(); ++i)
        peak = std::max (peak, std::abs (output[i]));

    EXPECT_LE (peak, ceiling * 1.01f);
    EXPECT_GE (peak, ceiling * 0.9f);
}

const auto ceilingCaseName = [] (const ::testing::TestParamInfo<CeilingCase>& info)
{
    return "character" + test::percentName (info.param.character);
};

INSTANTIATE_TEST_SUITE_P (DriveChannel, DriveCeiling,
                          ::testing::Values (CeilingCase { 0.0f, 0.72727f }, CeilingCase { 1.0f, 0.625f }),
                          ceilingCaseName);

TEST (DriveChannel, CharacterCurveMapsPlusMinusOneToThemselvesAndBendsThePositiveHalfHarder)
{
    DriveChannel channel (1.0e-5f);

    for (float mix : { 0.0f, 0.05f, 0.3f, 1.0f })
    {
        channel.setCharacterCurve (mix);
        EXPECT_NEAR (channel.shapeCharacter (1.0f), 1.0f, 1.0e-6f);
        EXPECT_NEAR (channel.shapeCharacter (-1.0f), -1.0f, 1.0e-6f);

        // Mix 0 is left out of the asymmetry check. For any positive mix, the output at 0.3 must
        // be larger in size than the output at -0.3.
        if (mix > 0.0f)
        {
            EXPECT_GT (channel.shapeCharacter (0.3f), -channel.shapeCharacter (-0.3f));
        }
    }
}

TEST (DriveChannel, CharacterMixAtDriveZeroIsNotZero)
{
    DriveChannel channel (1.0e-5f);
    channel.prepare (fs, 512);
    channel.setDrive (0.0f, true);
    channel.setCharacter (1.0f);
    channel.updateCharacterMix (true);
    // 0.2 is the floor term of (0.2 + 0.8 × drive^0.8) × character^0.85, the mix law in the
    // modulated-path reference, at drive 0 and character 1.
    EXPECT_NEAR (channel.getCharacterMix(), 0.2f, 1.0e-6f);
}

TEST (DriveChannel, DcInputDecaysOutOfTheWetPath)
{
    DriveChannel channel (1.0e-5f);
    channel.prepare (fs, 512);
    channel.setCharacter (0.5f);
    channel.setDrive (1.0f, false);

    // Two seconds of constant 0.3 at full drive, where the dry share 1 - d is 0.
    std::vector<float> dc (96000, 0.3f);
    renderBlocks (channel, dc);
    // The output falls below 1e-5 by the end, although sample 100 is still above 0.1, so the
    // output did not start out silent.
    EXPECT_LT (std::abs (dc.back()), 1.0e-5f);
    EXPECT_GT (std::abs (dc[100]), 0.1f);
}

TEST (DriveChannel, ModulatedDriveOfZeroGlidesToTheDrySignal)
{
    DriveChannel channel (1.0e-5f);
    channel.prepare (fs, 512);
    channel.setCharacter (0.5f);
    channel.setDrive (1.0f, false);

    auto warmUp = sine (4800, 300.0f, 0.5f);
    renderBlocks (channel, warmUp);

    auto input = sine (4 * 48000, 300.0f, 0.5f);
    auto output = input;
    // Drive 0 runs through the modulated path at factor 4 for a second of host time. By the last
    // 1000 samples the wet share has glided out, and the output must match the dry input within
    // 1e-5.
    renderModulated (channel, output, 0.0f, 4);

    for (size_t i = output.size() - 1000; i < output.size(); ++i)
        ASSERT_NEAR (output[i], input[i], 1.0e-5f) << i;
}

//==============================================================================
// At rest (drive 0, gains settled) a channel passes its input through untouched, but its DC blocker
// keeps following the wet signal: woken, it sounds like a twin that never rested. The twin runs
// at a drive of 1e-30, which changes no sample but keeps it from resting. The input holds an
// offset and low content, which a blocker restarted from anywhere else takes long to settle.
// Character 0: with the curve on, the drive at 0 seldom rests (the curve's pre-gain stops within
// rounding short of its target); the rest kernel's own test covers the curve.
struct WakeCase
{
    // Block size for the rest and wake phases.
    int blockSize;
    // Whether waking uses processModulated with a per-sample drive instead of setDrive and
    // processBlock.
    bool wakeModulated;
};

class DriveWake : public ::testing::TestWithParam<WakeCase>
{
};

TEST_P (DriveWake, SoundsLikeATwinThatNeverRested)
{
    const auto& c = GetParam();
    constexpr float twinDrive = 1.0e-30f;
    constexpr int length = 24000;
    DriveChannel rested (1.0e-5f), twin (1.0e-5f);

    // The start index keeps the signal continuous from one phase to the next.
    auto signal = [] (int start)
    {
        std::vector<float> x ((size_t) length);

        for (int i = 0; i < length; ++i)
        {
            const double w = juce::MathConstants<double>::twoPi * (start + i) / fs;
            x[(size_t) i] = (float) (0.1 + 0.3 * std::sin (110.0 * w) + 0.15 * std::sin (997.0 * w));
        }

        return x;
    };

    const auto run = [] (DriveChannel& channel, std::vector<float>& data, float drive, int blockSize, bool modulated)
    {
        for (int start = 0; start < (int) data.size(); start += blockSize)
        {
            const int n = std::min (blockSize, (int) data.size() - start);

            if (modulated)
            {
                // A drive that moves every sample, lowered by up to half.
                std::vector<float> drives ((size_t) n);

                for (int j = 0; j < n; ++j)
                    drives[(size_t) j] = drive * (1.0f - 0.25f * (1.0f + std::sin (0.001f * (float) (start + j))));

                channel.processModulated (data.data() + start, drives.data(), n, 1);
            }
            else
            {
                // The constant path sets the drive once per block before processing it.
                channel.setDrive (drive, false);
                channel.processBlock (data.data() + start, n);
            }
        }
    };

    // Driven, then down to drive 0 (the twin to 1e-30) until the gains have settled.
    for (auto* channel : { &rested, &twin })
    {
        channel->prepare (fs, 512);
        channel->setCharacter (0.0f);
        auto driven = signal (0);
        run (*channel, driven, 0.5f, 512, false);
        auto settling = signal (length);
        run (*channel, settling, channel == &rested ? 0.0f : twinDrive, 512, false);
    }

    // The rested channel must have entered rest and the twin must not, or the comparison would not
    // test waking.
    ASSERT_TRUE (rested.isAtRest());
    ASSERT_FALSE (twin.isAtRest());

    const auto restIn = signal (2 * length);
    auto restOut = restIn, twinRestOut = restIn;
    run (rested, restOut, 0.0f, c.blockSize, false);
    run (twin, twinRestOut, twinDrive, c.blockSize, false);
    ASSERT_TRUE (rested.isAtRest());
    // At rest the output must equal the input bit for bit, whatever the block size.
    EXPECT_EQ (restOut, restIn);

    auto woken = signal (3 * length);
    auto twinWoken = woken;
    // Both channels wake to the same drive with the same blocks, so any difference comes from the
    // state the rested channel kept or lost.
    run (rested, woken, 0.3f, c.blockSize, c.wakeModulated);
    run (twin, twinWoken, 0.3f, c.blockSize, c.wakeModulated);

    float worst = 0.0f;
    size_t worstIndex = 0;

    for (size_t i = 0; i < woken.size(); ++i)
    {
        if (std::abs (woken[i] - twinWoken[i]) > worst)
        {
            worst = std::abs (woken[i] - twinWoken[i]);
            worstIndex = i;
        }
    }

    std::cout << "largest difference woken " << worst << " at " << worstIndex << std::endl;
    // Float rounding only (-120 dB); the signal's RMS is about 0.25.
    EXPECT_LT (worst, 1.0e-6f) << "at " << worstIndex;
}

INSTANTIATE_TEST_SUITE_P (DriveChannel, DriveWake,
                          ::testing::Values (WakeCase { 512, false }, WakeCase { 77, false }, WakeCase { 1, false },
                                             WakeCase { 300, true }, WakeCase { 33, true }),
                          [] (const ::testing::TestParamInfo<WakeCase>& param)
                          {
                              return "blocks" + std::to_string (param.param.blockSize)
                                     + (param.param.wakeModulated ? "_wakeModulated" : "_wakeConstant");
                          });

//==============================================================================
TEST (GainRamp, ShortBlockMovesPartOfTheWay)
{
    // A fresh ramp starts at 1 and moves 1/256 per sample toward the target. After 100 samples
    // toward 0 it sits at 1 - 100/256 = 0.609375, and apply returns false because the target is
    // not reached.
    GainRamp ramp;
    std::vector<float> ones (100, 1.0f);
    EXPECT_FALSE (ramp.apply (ones.data(), 100, 0.0f));
    EXPECT_FLOAT_EQ (ramp.getCurrent(), 0.609375f);
    // The first sample is scaled by the starting value, so sample 99 gets 1 - 99/256.
    EXPECT_FLOAT_EQ (ones[0], 1.0f);
    EXPECT_NEAR (ones[99], 1.0f - 99.0f / 256.0f, 1.0e-6f);

    for (size_t i = 1; i < ones.size(); ++i)
        EXPECT_LT (ones[i], ones[i - 1]);
}

TEST (GainRamp, LongBlockReachesTheTargetAtTheRampLength)
{
    GainRamp ramp;
    std::vector<float> ones (300, 1.0f);
    // 300 samples exceed the 256-sample ramp, so apply returns true and the value lands exactly on
    // the target.
    EXPECT_TRUE (ramp.apply (ones.data(), 300, 0.0f));
    EXPECT_EQ (ramp.getCurrent(), 0.0f);
    EXPECT_GT (ones[255], 0.0f);

    // From sample 256 on, the gain is exactly the target.
    for (size_t i = 256; i < ones.size(); ++i)
        EXPECT_EQ (ones[i], 0.0f);
}

TEST (GainRamp, BufferFormRampsEveryChannelFromTheSameValue)
{
    GainRamp ramp;
    auto buffer = test::constantBuffer (64, 1.0f);
    // Going from 1 toward 2 over 64 samples reaches 1 + 64/256 = 1.25, and both channels must be
    // scaled by the same per-sample gains.
    ramp.apply (buffer, 64, 2.0f);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));

    EXPECT_NEAR (ramp.getCurrent(), 1.25f, 1.0e-6f);
}

} // namespace zv::Grelm2
