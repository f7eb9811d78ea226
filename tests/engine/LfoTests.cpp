/*
 * Tests the LFO chain: the 4096-point tables and phase stepping of WavetableOscillator, and the
 * stop, resume and return-to-zero ramps of ChannelLfo. For StereoComplexLFO it checks rate, stereo
 * phase difference, the random waveform, values read from another thread, and the block renderers.
 * For LfoTempoSync it checks how host tempo, time signature and position become a period and a
 * phase. Rates are checked by rendering and measuring upward crossings of 0.5, and block renderers
 * by bit equality with the per-sample path.
 */
#include "engine/LfoTempoSync.h"
#include "engine/StereoComplexLFO.h"
#include "support/CaseNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

using namespace zv::Grelm2;

namespace
{
constexpr float fs48 = 48000.0f;

// Renders only the given channel by repeated per-sample calls.
std::vector<float> render (StereoComplexLFO& lfo, int channel, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);

    for (auto& v : out)
        v = lfo.getNextSample (channel);

    return out;
}

// Average spacing of upward crossings of the middle value: the period in samples.
double measurePeriodInSamples (const std::vector<float>& signal, float middle = 0.5f)
{
    std::vector<size_t> crossings;

    for (size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] < middle && signal[i] >= middle)
            crossings.push_back (i);

    // Fewer than two crossings give no period, and 0 is returned.
    if (crossings.size() < 2)
        return 0.0;

    // Averages over all crossings: crossings at samples 100, 4900 and 9700 give (9700 - 100) / 2 =
    // 4800 samples.
    return (double) (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
}

HostTransport makePosition (double bpm, int tsNumerator, int tsDenominator)
{
    // Only tempo and time signature are set; the playing state and position keep their defaults.
    HostTransport position;
    position.tempo = bpm;
    position.timeSignature = HostTransport::TimeSignature { tsNumerator, tsDenominator };
    return position;
}

LfoTempoSync makeSyncedTempo (int noteNumerator, int noteDenominator, const HostTransport& position)
{
    LfoTempoSync sync;
    sync.setSync (true);
    sync.setNoteValue (noteNumerator, noteDenominator);
    // update with true computes the period from this position straight away.
    sync.update (true, position);
    return sync;
}
} // namespace

TEST (WavetableOscillator, TablesHaveTheirLandmarks)
{
    WavetableOscillator osc (0.0f, 0.0f, 1.0f);
    const auto* sine = osc.getTable (0);
    const auto* square = osc.getTable (1);
    const auto* triangle = osc.getTable (2);
    const auto* rising = osc.getTable (3);
    const auto* falling = osc.getTable (4);

    // The sine table holds 0.5 + 0.5 sin over 4096 points: index 1024 is a quarter cycle, at the
    // peak, and 3072 is the trough.
    EXPECT_NEAR (sine[0], 0.5f, 1e-6f);
    EXPECT_NEAR (sine[1024], 1.0f, 1e-6f);
    EXPECT_NEAR (sine[2048], 0.5f, 1e-6f);
    EXPECT_NEAR (sine[3072], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (triangle[0], 0.5f);
    EXPECT_FLOAT_EQ (triangle[1024], 1.0f);
    EXPECT_FLOAT_EQ (triangle[3072], 0.0f);
    // The square is high for the first half of the table and low from index 2048.
    EXPECT_FLOAT_EQ (square[2047], 1.0f);
    EXPECT_FLOAT_EQ (square[2048], 0.0f);
    EXPECT_FLOAT_EQ (rising[0], 0.0f);
    EXPECT_FLOAT_EQ (rising[4095], 1.0f);
    EXPECT_FLOAT_EQ (falling[0], 1.0f);
    EXPECT_FLOAT_EQ (falling[4095], 0.0f);

    // Every table closes its cycle with the guard point.
    for (int t = 0; t < WavetableOscillator::numTables; ++t)
        EXPECT_EQ (osc.getTable (t)[4096], osc.getTable (t)[0]) << "table " << t;
}

TEST (WavetableOscillator, SquareReadHalfwayBetweenItsEdgesInterpolates)
{
    WavetableOscillator osc (0.0f, 0.0f, 1.0f);
    osc.setSampleRate (fs48);
    osc.setWaveform (1);
    // setPhase takes cycles. 2047.5 / 4096 falls halfway between the last high point and the first
    // low one, so linear interpolation gives 0.5.
    osc.setPhase (2047.5f / 4096.0f);
    EXPECT_NEAR (osc.getNextSample(), 0.5f, 1e-4f);
}

TEST (WavetableOscillator, OneHertzReturnsToItsPhaseAfterOneSecond)
{
    WavetableOscillator osc (0.25f, 0.0f, 1.0f);
    osc.setSampleRate (fs48);
    osc.setFrequency (1.0f);
    // The increment is in table points per sample: 4096 / 48000, about 0.0853 at 1 Hz.
    EXPECT_NEAR (osc.getIncrement(), 4096.0 / 48000.0, 1e-6);

    const double start = osc.getPhase();

    for (int i = 0; i < 48000; ++i)
        osc.getNextSample();

    // After 48000 steps the phase has advanced one table length and wrapped back to its start,
    // within accumulated rounding.
    EXPECT_NEAR (osc.getPhase(), start, 1e-3);
}

TEST (StereoComplexLFO, RenderedRateMatchesTheRateSet)
{
    for (const float rate : { 0.5f, 2.0f, 3.0f, 11.0f })
    {
        StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
        lfo.prepare (fs48);
        lfo.setRate (rate);
        // Eight seconds give several periods even at 0.5 Hz. At 3 Hz the period must measure 16000
        // samples, to within half a sample.
        const auto out = render (lfo, 0, (int) (fs48 * 8));
        EXPECT_NEAR (measurePeriodInSamples (out), fs48 / rate, 0.5) << "rate " << rate;
        EXPECT_FLOAT_EQ (lfo.getRate(), rate);
    }
}

TEST (StereoComplexLFO, PhaseDifferenceOffsetsTheRightChannel)
{
    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare (fs48);
    lfo.setRate (10.0f);  // 4800 samples per cycle
    lfo.setPhaseDifference (0.5f);

    std::vector<float> left, right;

    // Both channels advance by one sample on each pass of the loop.
    for (int i = 0; i < 9600; ++i)
    {
        left.push_back (lfo.getNextSample (0));
        right.push_back (lfo.getNextSample (1));
    }

    // A difference of 0.5 puts the right channel 2400 samples, half a cycle, ahead of the left.
    // This is checked every 97 samples over one cycle.
    for (int i = 0; i < 4800; i += 97)
        EXPECT_NEAR (right[(size_t) i], left[(size_t) i + 2400], 1e-4f) << i;

    // A whole cycle of difference is no difference for the table waveforms.
    StereoComplexLFO whole (0.0f, 0.0f, 1.0f);
    whole.prepare (fs48);
    whole.setRate (10.0f);
    whole.setPhaseDifference (1.0f);

    for (int i = 0; i < 4800; ++i)
    {
        const float l = whole.getNextSample (0);
        EXPECT_NEAR (whole.getNextSample (1), l, 1e-6f);
    }
}

TEST (StereoComplexLFO, RateZeroHoldsAndRestartResumesWhereItStopped)
{
    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    StereoComplexLFO reference (0.0f, 0.0f, 1.0f);

    for (auto* l : { &lfo, &reference })
    {
        l->prepare (fs48);
        l->setRate (5.0f);
    }

    const auto before = render (lfo, 0, 1000);
    const auto expected = render (reference, 0, 2000);
    // The value at the moment of stopping, which rate 0 must hold exactly.
    const float held = before.back();

    lfo.setRate (0.0f);
    for (const auto v : render (lfo, 0, 3000))
        ASSERT_EQ (v, held);

    lfo.setRate (5.0f);
    const auto after = render (lfo, 0, 500);
    EXPECT_EQ (after[0], held);  // the (empty) glide back to the held value

    for (size_t i = 1; i < after.size(); ++i)
        ASSERT_NEAR (after[i], expected[999 + i], 1e-6f) << i;
}

TEST (ChannelLfo, ReturnToZeroGlidesDownAndBackOverFiveMilliseconds)
{
    constexpr float fs = 44100.0f;
    constexpr int steps = 220;  // floor (44100 x 0.005f)

    auto lfo = std::make_unique<ChannelLfo> (true, 0, 0.0f, 0.0f, 1.0f);
    lfo->getWavetable().setSampleRate (fs);
    lfo->getRandom().setSampleRate (fs);
    // The ramp length sets how many samples the glide to zero, and the glide back, take.
    lfo->getResetRamp().reset (steps);
    lfo->setRate (3.0f);

    float stoppedAt = 0.0f;
    for (int i = 0; i < 3000; ++i)
        stoppedAt = lfo->getNextSample();

    // The output must be well away from zero so that the ramp down has steps large enough to
    // measure.
    ASSERT_GT (stoppedAt, 0.2f);

    lfo->setRate (0.0f);
    std::vector<float> down;
    for (int i = 0; i < steps + 10; ++i)
        down.push_back (lfo->getNextSample());

    // The output is still above zero at index steps - 2 and is exactly 0 at steps - 1, so the
    // descent takes 220 samples.
    EXPECT_GT (down[steps - 2], 0.0f);
    EXPECT_EQ (down[steps - 1], 0.0f);
    // No step exceeds an even share of the fall. With stoppedAt at 0.4, each of the 220 steps is
    // at most about 0.0018.
    EXPECT_LT (zv::test::largestStep (down.data(), (int) down.size()), stoppedAt / steps * 1.01f);

    lfo->setRate (3.0f);
    std::vector<float> up;
    for (int i = 0; i < steps; ++i)
        up.push_back (lfo->getNextSample());

    // Restarting glides back up to the value held at the stop, over the same number of samples.
    EXPECT_NEAR (up.back(), stoppedAt, 1e-5f);
    // Halfway through the glide the output is still below 0.6 of the target, which a jump straight
    // back would not give.
    EXPECT_LT (up[steps / 2], stoppedAt * 0.6f);
}

TEST (ChannelLfo, NewChannelAskedForRateZeroReadsItsStartPhase)
{
    auto lfo = std::make_unique<ChannelLfo> (false, 0, 0.0f, 0.0f, 1.0f);
    lfo->getWavetable().setSampleRate (fs48);
    lfo->setRate (0.0f);

    // This channel has never run, yet at rate 0 it reads 0.5, its start-phase value, at every
    // sample.
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR (lfo->getNextSample(), 0.5f, 1e-6f);
}

TEST (StereoComplexLFO, RandomWaveformSharedAtZeroDifferenceDecorrelatedAtOne)
{
    auto renderRandom = [] (float phaseDifference)
    {
        StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
        lfo.prepare (fs48);
        // Waveform 5 is the random one; at 50 Hz each value lasts 960 samples.
        lfo.setWaveform (5);
        lfo.setRate (50.0f);
        lfo.setPhaseDifference (phaseDifference);

        std::vector<float> left, right;
        for (int i = 0; i < 48000; ++i)
        {
            left.push_back (lfo.getNextSample (0));
            right.push_back (lfo.getNextSample (1));
        }
        return std::make_pair (left, right);
    };

    const auto [left0, right0] = renderRandom (0.0f);
    // At zero phase difference both channels share one random sequence.
    EXPECT_EQ (left0, right0);

    // Stepped: one value per cycle (960 samples), and it does move.
    int changes = 0;
    for (size_t i = 1; i < left0.size(); ++i)
    {
        ASSERT_GE (left0[i], 0.0f);
        ASSERT_LE (left0[i], 1.0f);
        changes += left0[i] != left0[i - 1] ? 1 : 0;
    }
    EXPECT_GE (changes, 45);
    // One new value per cycle gives up to 50 changes in 48000 samples. A draw that equals the
    // previous value counts as no change, hence the lower margin.
    EXPECT_LE (changes, 50);

    const auto [left1, right1] = renderRandom (1.0f);
    int differing = 0;
    for (size_t i = 0; i < left1.size(); i += 960)
        differing += std::abs (left1[i] - right1[i]) > 1e-3f ? 1 : 0;
    EXPECT_GT (differing, 40);
}

// Note value as a numerator and denominator of a whole note, then host tempo and time signature,
// and the expected period in seconds.
struct TempoSyncCase
{
    int noteNumerator, noteDenominator;
    double bpm;
    int tsNumerator, tsDenominator;
    float expectedPeriod;
};

class LfoTempoSyncPeriods : public ::testing::TestWithParam<TempoSyncCase> {};

TEST_P (LfoTempoSyncPeriods, PeriodAndRenderedRate)
{
    const auto& c = GetParam();
    const auto sync = makeSyncedTempo (c.noteNumerator, c.noteDenominator, makePosition (c.bpm, c.tsNumerator, c.tsDenominator));
    // period is in seconds, so 1 / period is the rate in Hz given to the LFO below.
    EXPECT_NEAR (sync.period, c.expectedPeriod, 1e-5f);

    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare (fs48);
    lfo.setRate (1.0f / sync.period);
    // Six expected periods are rendered, so the crossing average spans about five of them.
    const auto out = render (lfo, 0, (int) (fs48 * 6 * c.expectedPeriod));
    // The measured period in samples, divided by the sample rate, must match the expected seconds
    // to within 0.1 ms.
    EXPECT_NEAR (measurePeriodInSamples (out) / fs48, c.expectedPeriod, 1e-4);
}

const auto tempoSyncCaseName = [] (const ::testing::TestParamInfo<TempoSyncCase>& info)
{
    const auto& c = info.param;
    // Builds names such as note1_4 followed by the tempo, passed through numberName, and the time
    // signature.
    return "note" + std::to_string (c.noteNumerator) + "_" + std::to_string (c.noteDenominator) + "_at" + zv::test::numberName (c.bpm)
         + "bpm_in" + std::to_string (c.tsNumerator) + "_" + std::to_string (c.tsDenominator);
};

INSTANTIATE_TEST_SUITE_P (LfoTempoSync, LfoTempoSyncPeriods, ::testing::Values (
    TempoSyncCase { 1, 4, 120.0, 4, 4, 0.5f },          // 2 Hz
    TempoSyncCase { 2, 12, 120.0, 4, 4, 1.0f / 3.0f },  // 1/4T: 3 Hz
    TempoSyncCase { 1, 1, 120.0, 4, 4, 2.0f },          // 0.5 Hz
    TempoSyncCase { 1, 4, 120.0, 6, 8, 1.0f },          // the beat is the eighth note
    TempoSyncCase { 1, 1, 120.0, 6, 8, 4.0f },
    TempoSyncCase { 1, 4, 5.0, 4, 4, 6.0f },            // 5 bpm is taken as 10
    TempoSyncCase { 1, 4, 120.0, 0, 0, 0.125f }),       // 0/0 is taken as 1/1
    tempoSyncCaseName);

TEST (LfoTempoSync, FollowsTheHostOnlyWhileSynced)
{
    LfoTempoSync sync;
    sync.setNoteValue (1, 4);
    // While unsynced, update leaves the period at 0 and the tempo at 10.
    sync.update (false, makePosition (120.0, 4, 4));
    EXPECT_EQ (sync.period, 0.0f);
    EXPECT_EQ (sync.tempo, 10.0);

    // updateFromPosition copies tempo and time signature but does not recompute the period.
    sync.updateFromPosition (makePosition (90.0, 3, 4));
    EXPECT_EQ (sync.tempo, 90.0);
    EXPECT_EQ (sync.timeSigNumerator, 3);
    EXPECT_EQ (sync.period, 0.0f);  // not recomputed

    // setSync reports whether the setting changed: true the first time, false when repeated.
    EXPECT_TRUE (sync.setSync (true));
    EXPECT_FALSE (sync.setSync (true));
    sync.update (true, makePosition (90.0, 3, 4));
    // In 3/4 the beat is a quarter note, so at 90 bpm a quarter lasts 60 / 90 s.
    EXPECT_NEAR (sync.period, 60.0f / 90.0f, 1e-6f);

    sync.update (false, makePosition (120.0, 3, 4));  // a tempo change recomputes
    EXPECT_NEAR (sync.period, 0.5f, 1e-6f);
}

TEST (LfoTempoSync, PhaseLocksToTheHostPosition)
{
    auto position = makePosition (120.0, 4, 4);
    position.isPlaying = true;
    // A whole note in 4/4 spans four quarter-note beats, so the period is 2 s at 120 bpm.
    auto sync = makeSyncedTempo (1, 1, position);

    // The phase is ppq / 4 wrapped into 0..1. So 6.5 / 4 = 1.625 gives 0.625, and -0.5 / 4 =
    // -0.125 wraps to 0.875.
    for (const auto& [ppq, phase] : { std::pair { 6.5, 0.625 }, std::pair { -0.5, 0.875 }, std::pair { 0.0, 0.0 } })
    {
        position.ppqPosition = ppq;
        const auto locked = sync.getPhaseAtPosition (position);
        ASSERT_TRUE (locked.has_value());
        EXPECT_NEAR (*locked, phase, 1e-12) << ppq;
    }

    // The LFO then reads the table at that phase: sine at 0.625 cycles.
    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare (fs48);
    lfo.setRate (1.0f / sync.period);
    // Runs both channels first, so the phase set below must replace whatever they have reached.
    render (lfo, 0, 1234);
    render (lfo, 1, 1234);
    position.ppqPosition = 6.5;
    // Both channels jump to the locked phase and, with no phase difference, read the same table
    // point.
    lfo.setPhase (*sync.getPhaseAtPosition (position));
    const float expected = (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 0.625) * 0.5 + 0.5);
    EXPECT_NEAR (lfo.getNextSample (0), expected, 1e-5f);
    EXPECT_NEAR (lfo.getNextSample (1), expected, 1e-5f);

    position.isPlaying = false;
    // No phase is given while the host is stopped or while the LFO is unsynced.
    EXPECT_FALSE (sync.getPhaseAtPosition (position).has_value());
    position.isPlaying = true;
    sync.setSync (false);
    EXPECT_FALSE (sync.getPhaseAtPosition (position).has_value());
}

// Host positions and tempos that are not finite, or absurdly large, never reach the phase or the
// table index: a stepping LFO stays within its range and its table.
TEST (LfoTempoSync, NonFiniteOrHugeHostValuesStayHarmless)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    auto position = makePosition (120.0, 4, 4);
    position.isPlaying = true;
    auto sync = makeSyncedTempo (1, 4, position);
    const float goodPeriod = sync.period;

    for (const double badTempo : { nan, inf, -inf })
    {
        sync.update (false, makePosition (badTempo, 4, 4));
        sync.updateFromPosition (makePosition (badTempo, 4, 4));
        // Non-finite tempos are ignored: the tempo stays 120 and the period keeps its earlier
        // value.
        EXPECT_EQ (sync.tempo, 120.0);
        EXPECT_EQ (sync.period, goodPeriod);
    }

    for (const double badPosition : { nan, inf, -inf, 1.0e308, -1.0e308 })
    {
        position.ppqPosition = badPosition;
        const auto phase = sync.getPhaseAtPosition (position);

        // Huge finite positions still wrap to a phase in 0..1; non-finite ones give no phase.
        if (std::isfinite (badPosition))
        {
            ASSERT_TRUE (phase.has_value());
            EXPECT_GE (*phase, 0.0);
            EXPECT_LT (*phase, 1.0);
        }
        else
        {
            EXPECT_FALSE (phase.has_value());
        }
    }

    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare (fs48);
    lfo.setRate (3.0f);

    for (const double badPhase : { nan, inf, 1.0e30, -1.0e30, -0.25, 3.75 })
    {
        lfo.setPhase (badPhase);
        const double stored = lfo.getChannel (0).getWavetable().getPhase();
        // Whatever is passed in, the stored phase in table points lies within 0..4096.
        EXPECT_GE (stored, 0.0) << badPhase;
        EXPECT_LE (stored, 4096.0) << badPhase;
    }

    lfo.setPhase (-0.25);  // floor, not repeated subtraction: -0.25 cycles is 0.75
    EXPECT_NEAR (lfo.getChannel (0).getWavetable().getPhase(), 0.75 * 4096.0, 1e-9);

    // An absurd tempo gives an absurd rate; one step stays within the table and the range.
    sync.update (false, makePosition (1.0e9, 4, 4));
    // 1e9 bpm gives a tiny but positive period, so the rate set below is huge.
    ASSERT_GT (sync.period, 0.0f);

    for (const int waveform : { 0, 1, 2, 3, 4, 5 })
    {
        lfo.setWaveform (waveform);
        lfo.setRate (1.0f / sync.period);
        lfo.setPhaseDifference (0.3f);

        for (int i = 0; i < 10000; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const float v = lfo.getNextSample (ch);
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << "waveform " << waveform << " value " << v;
            }
        }

        // The increment is limited to 2048 points per sample, which is half the table.
        EXPECT_LE (std::abs (lfo.getChannel (0).getWavetable().getIncrement()), 2048.0);
    }

    lfo.setRate (std::numeric_limits<float>::infinity());  // ignored
    lfo.setRate (std::numeric_limits<float>::quiet_NaN());
    // Infinite and NaN rates are ignored, so the rate stays finite.
    EXPECT_TRUE (std::isfinite (lfo.getRate()));
}

// The editor's view: waveform, rate and last outputs are atomics that another thread may read
// while the audio thread renders.
TEST (StereoComplexLFO, EditorReadsPublishedValuesWhileRendering)
{
    StereoComplexLFO lfo (0.0f, 0.0f, 1.0f);
    lfo.prepare (fs48);
    lfo.setRate (7.0f);

    std::atomic<bool> done { false };
    std::atomic<int> outOfRange { 0 };

    // The reader thread loads the published values while the loop below renders and keeps changing
    // the waveform.
    std::thread editor ([&]
    {
        while (! done.load())
        {
            const auto w = lfo.getWaveform();
            const auto out = lfo.getLastOutput (1);
            // Any waveform outside 0..5, output outside 0..1 or negative rate counts as a bad
            // read.
            if (w < 0 || w > 5 || out < 0.0f || out > 1.0f || lfo.getRate() < 0.0f)
                outOfRange.fetch_add (1);
        }
    });

    float lastLeft = 0.0f, lastRight = 0.0f;

    for (int block = 0; block < 2000; ++block)
    {
        lfo.setWaveform (block % 6);
        for (int i = 0; i < 64; ++i)
        {
            lastLeft = lfo.getNextSample (0);
            lastRight = lfo.getNextSample (1);
        }
    }

    done = true;
    editor.join();

    EXPECT_EQ (outOfRange.load(), 0);
    // After the join, the published outputs are the last rendered ones and the waveform is the
    // last set, 1999 % 6 = 1.
    EXPECT_EQ (lfo.getLastOutput (0), lastLeft);
    EXPECT_EQ (lfo.getLastOutput (1), lastRight);
    EXPECT_EQ (lfo.getWaveform(), 1999 % 6);
}

// The block renderer must give exactly the values of the per-sample path, through every state a
// host can drive it into: all waveforms, phase differences, stops and restarts, phase jumps, and
// blocks of odd lengths that end in the middle of ramps.
TEST (StereoComplexLFO, BlockRenderEqualsPerSampleRendering)
{
    StereoComplexLFO perSample (0.0f, 0.0f, 1.0f);
    StereoComplexLFO block (0.0f, 0.0f, 1.0f);

    for (auto* lfo : { &perSample, &block })
    {
        for (int ch = 0; ch < 2; ++ch)
            lfo->getChannel (ch).getRandom().setOwnSeed (1234 + ch);

        lfo->prepare (fs48);
    }

    // A phase below 0 means the step leaves the phase alone.
    struct Step { int waveform; float rate; float phaseDiff; double phase; int numSamples; };
    const Step steps[] = {
        { 0, 0.0f, 0.0f, -1.0, 300 },     // never started: the start phase
        { 0, 3.0f, 0.25f, -1.0, 517 },
        { 0, 3.0f, 0.25f, -1.0, 1 },
        { 1, 40.0f, 0.5f, -1.0, 2048 },
        { 2, 0.0f, 0.5f, -1.0, 100 },    // stop: hold
        { 2, 5.0f, 0.7f, -1.0, 7 },      // restart, block ends inside the glide back
        { 2, 5.0f, 0.7f, -1.0, 400 },
        { 3, 11.0f, 1.0f, 0.3, 333 },
        { 4, 24000.0f, 0.1f, -1.0, 129 }, // beyond the increment limit
        { 5, 9.0f, 0.0f, -1.0, 4000 },   // random, shared
        { 5, 9.0f, 0.6f, 0.95, 4000 },   // random, partly decorrelated, phase jump
        { 5, 0.0f, 0.6f, -1.0, 50 },     // random held
        { 5, 300.0f, 1.0f, -1.0, 3000 },
        { 0, 1.5f, 0.0f, 0.5, 64 },
        { 0, 0.0f, 0.0f, -1.0, 3 },
        { 0, 1.5f, 0.0f, -1.0, 900 },
    };

    std::vector<float> left, right;

    for (const auto& step : steps)
    {
        for (auto* lfo : { &perSample, &block })
        {
            lfo->setWaveform (step.waveform);
            lfo->setRate (step.rate);
            lfo->setPhaseDifference (step.phaseDiff);
            if (step.phase >= 0.0)
                lfo->setPhase (step.phase);
        }

        // Both buffers are filled with -1, a value outside 0..1, so a sample the renderer fails to
        // write cannot match the per-sample value.
        left.assign ((size_t) step.numSamples, -1.0f);
        right.assign ((size_t) step.numSamples, -1.0f);
        block.render (left.data(), right.data(), step.numSamples);

        for (int i = 0; i < step.numSamples; ++i)
        {
            // The per-sample LFO is read on channel 0 and then channel 1 at each sample, and every
            // value must be bitwise equal.
            ASSERT_EQ (perSample.getNextSample (0), left[(size_t) i]) << "waveform " << step.waveform << " sample " << i;
            ASSERT_EQ (perSample.getNextSample (1), right[(size_t) i]) << "waveform " << step.waveform << " sample " << i;
        }

        // The published last outputs must also be updated by block rendering.
        EXPECT_EQ (block.getLastOutput (0), left.back());
        EXPECT_EQ (block.getLastOutput (1), right.back());
    }
}

// Two LFOs rendered side by side give what each renders alone: table waveforms at other rates,
// one stopping, gliding back and restarting, and the random one in either place.
TEST (StereoComplexLFO, BothTogetherEqualEachAlone)
{
    StereoComplexLFO aloneA (0.0f, 0.0f, 1.0f), aloneB (0.0f, 0.0f, 1.0f), togetherA (0.0f, 0.0f, 1.0f), togetherB (0.0f, 0.0f, 1.0f);

    for (auto* lfo : { &aloneA, &aloneB, &togetherA, &togetherB })
        lfo->prepare (fs48);

    struct Step { int waveformA; float rateA; int waveformB; float rateB; float phaseDiff; int numSamples; };
    const Step steps[] = {
        { 0, 3.0f, 1, 0.7f, 0.25f, 512 },
        { 2, 40.0f, 4, 13.0f, 0.5f, 37 },
        { 2, 0.0f, 3, 2.0f, 0.5f, 300 },     // A stops and holds
        { 2, 5.0f, 3, 2.0f, 0.7f, 7 },       // A restarts
        { 1, 5.0f, 0, 24000.0f, 1.0f, 1000 },
        { 5, 9.0f, 0, 1.0f, 0.3f, 700 },     // the random one in A
        { 3, 9.0f, 5, 4.0f, 0.3f, 700 },     // and in B
        { 0, 1.5f, 4, 0.5f, 0.0f, 2048 },
    };

    for (const auto& step : steps)
    {
        // Each step gives A and B their own waveform and rate but the same phase difference.
        for (auto [lfo, waveform, rate] : { std::tuple { &aloneA, step.waveformA, step.rateA }, std::tuple { &togetherA, step.waveformA, step.rateA },
                                            std::tuple { &aloneB, step.waveformB, step.rateB }, std::tuple { &togetherB, step.waveformB, step.rateB } })
        {
            lfo->setWaveform (waveform);
            lfo->setRate (rate);
            lfo->setPhaseDifference (step.phaseDiff);
        }

        const auto n = (size_t) step.numSamples;
        std::vector<float> al (n), ar (n), bl (n), br (n), tal (n), tar (n), tbl (n), tbr (n);
        aloneA.render (al.data(), ar.data(), step.numSamples);
        aloneB.render (bl.data(), br.data(), step.numSamples);
        // renderBoth advances the two LFOs together in a single call.
        StereoComplexLFO::renderBoth (togetherA, tal.data(), tar.data(), togetherB, tbl.data(), tbr.data(), step.numSamples);

        EXPECT_EQ (al, tal) << step.waveformA << " " << step.rateA;
        EXPECT_EQ (ar, tar) << step.waveformA << " " << step.rateA;
        EXPECT_EQ (bl, tbl) << step.waveformB << " " << step.rateB;
        EXPECT_EQ (br, tbr) << step.waveformB << " " << step.rateB;
        // The published last outputs of the pair must match the values rendered alone.
        EXPECT_EQ (togetherA.getLastOutput (1), ar.back());
        EXPECT_EQ (togetherB.getLastOutput (0), bl.back());
    }
}

TEST (ChannelLfo, BlockRenderEqualsPerSampleWithReturnToZero)
{
    auto a = std::make_unique<ChannelLfo> (true, 2, 0.0f, 0.0f, 1.0f);
    auto b = std::make_unique<ChannelLfo> (true, 2, 0.0f, 0.0f, 1.0f);

    for (auto* lfo : { a.get(), b.get() })
    {
        lfo->getWavetable().setSampleRate (fs48);
        // Both channels get the same ramp length, so their glides to zero and back must line up.
        lfo->getResetRamp().reset (239);
    }

    // The rates stop the LFO, hold it across two blocks, and restart it with a 50-sample block
    // that ends inside the 239-sample glide back up. They then stop it again.
    const std::pair<float, int> steps[] = { { 6.0f, 1000 }, { 0.0f, 100 }, { 0.0f, 300 }, { 6.0f, 50 }, { 6.0f, 500 }, { 0.0f, 1000 } };
    std::vector<float> out;

    for (const auto& [rate, n] : steps)
    {
        a->setRate (rate);
        b->setRate (rate);
        out.assign ((size_t) n, -1.0f);
        b->render (out.data(), n);

        for (int i = 0; i < n; ++i)
            ASSERT_EQ (a->getNextSample(), out[(size_t) i]) << "rate " << rate << " sample " << i;
    }
}
