#pragma once

#include "engine/AdaaShapers.h"
#include "engine/SampleDelay.h"
#include "engine/VectorMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

namespace zv::Grelm2
{
/** Runs both channels through a per-sample step on (left, right, *, *) vectors, in place. The
    working arrays hold (left, right) pairs, so the load at sample i also brings sample i + 1 into
    lanes 2 and 3, where it is computed and dropped. auxLeft and auxRight (both or neither) are
    handed to the step in the same lanes. right may equal left (one channel: lane 1 repeats lane 0
    and left keeps lane 0). step (Vec4 x, Vec4 aux, int sampleIndex) returns the new (left, right). */
template <typename Step>
void processStereoPairs (float* left, float* right, const float* auxLeft, const float* auxRight, int numSamples, Step&& step) noexcept
{
    using vmath::Vec4;
    constexpr int chunk = 64;
    alignas (16) float in[2 * chunk + 2] = {};
    alignas (16) float aux[2 * chunk + 2] = {};
    alignas (16) float out[2 * chunk + 2];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = juce::jmin (chunk, numSamples - start);

        for (int i = 0; i < count; ++i)
        {
            in[2 * i] = left[start + i];
            in[2 * i + 1] = right[start + i];
        }

        if (auxLeft != nullptr)
        {
            for (int i = 0; i < count; ++i)
            {
                aux[2 * i] = auxLeft[start + i];
                aux[2 * i + 1] = auxRight[start + i];
            }
        }

        for (int i = 0; i < count; ++i)
            step (Vec4::load (in + 2 * i), Vec4::load (aux + 2 * i), start + i).store (out + 2 * i);

        for (int i = 0; i < count; ++i)
        {
            right[start + i] = out[2 * i + 1];
            left[start + i] = out[2 * i];
        }
    }
}

/** Two channels of a first-order Thiran allpass delay of 0 to 1.618 samples, computed exactly as
    JUCE's Thiran delay line does for such delays: y[n] = x[n - 1] + a (x[n] - y[n - 1]) with
    a = (1 - d) / (1 + d), and a plain copy for a delay of 0. Both channels share one vector.
    Latency: the delay (fractional). No allocation. */
class StereoThiranAllpass
{
public:
    static constexpr float maximumDelay = 1.618f;

    /** Clamped to 0..maximumDelay. */
    void setDelay (float samples) noexcept;
    void reset() noexcept { previousInput = previousOutput = vmath::Vec4::broadcast (0.0f); }

    vmath::Vec4 step (vmath::Vec4 x) noexcept
    {
        const auto y = passThrough ? x : previousInput + alpha * (x - previousOutput);
        previousInput = x;
        previousOutput = y;
        return y;
    }

    void process (float* left, float* right, int numSamples) noexcept
    {
        processStereoPairs (left, right, nullptr, nullptr, numSamples, [this] (vmath::Vec4 x, vmath::Vec4, int) { return step (x); });
    }

private:
    vmath::Vec4 alpha = vmath::Vec4::broadcast (0.0f);
    vmath::Vec4 previousInput = vmath::Vec4::broadcast (0.0f);
    vmath::Vec4 previousOutput = vmath::Vec4::broadcast (0.0f);
    bool passThrough = true;
};

/** Two channels of a biquad in JUCE's transposed direct form II, with the coefficients JUCE's
    IIR::Coefficients would hold for the same six raw values (normalised by a0) and the same
    operations in the same order, so each channel equals juce::dsp::IIR::Filter<float> bit for bit.
    Both channels share one vector. Latency: none. No allocation. */
class StereoBiquad
{
public:
    void setCoefficients (const std::array<float, 6>& raw) noexcept;
    void reset() noexcept;
    /** Flushes tiny states to zero, as JUCE's snapToZero does. */
    void snapToZero() noexcept;

    vmath::Vec4 step (vmath::Vec4 x) noexcept
    {
        const auto out = b0 * x + s0;
        s0 = (b1 * x - a1 * out) + s1;
        s1 = b2 * x - a2 * out;
        return out;
    }

    void process (float* left, float* right, int numSamples) noexcept
    {
        processStereoPairs (left, right, nullptr, nullptr, numSamples, [this] (vmath::Vec4 x, vmath::Vec4, int) { return step (x); });
    }

    /** Two stereo biquads in series, first then second, as one: lanes 0 and 1 run the first on
        sample i while lanes 2 and 3 run the second on sample i - 1. The unused half of each vector
        does the other filter's work, and the two recursions share one chain of instructions. Per
        lane the arithmetic is that of step, so the result equals second.step (first.step (x)).
        input (Vec4 (left, right, *, *), int i) gives sample i for the first filter; output (Vec4
        (*, *, left, right), int i) receives sample i of the second. */
    template <typename Input, typename Output>
    static void processCascade (StereoBiquad& first, StereoBiquad& second, int numSamples, Input&& input, Output&& output) noexcept
    {
        using namespace vmath;

        if (numSamples <= 0)
            return;

        // Sample 0 through the first filter alone, so the second has an input from the start.
        auto previous = first.step (input (0));

        const auto b0 = lowHalves (first.b0, second.b0), b1 = lowHalves (first.b1, second.b1), b2 = lowHalves (first.b2, second.b2);
        const auto a1 = lowHalves (first.a1, second.a1), a2 = lowHalves (first.a2, second.a2);
        auto s0 = lowHalves (first.s0, second.s0), s1 = lowHalves (first.s1, second.s1);

        for (int i = 1; i < numSamples; ++i)
        {
            const auto x = lowHalves (input (i), previous);
            const auto out = b0 * x + s0;
            s0 = (b1 * x - a1 * out) + s1;
            s1 = b2 * x - a2 * out;
            output (out, i - 1);
            previous = out;
        }

        // Hand the state back (lanes 2 and 3 of each side are not used by step's callers), then the
        // last sample through the second filter alone.
        first.s0 = s0;
        first.s1 = s1;
        second.s0 = highToLow (s0);
        second.s1 = highToLow (s1);
        output (lowToHigh (second.step (previous)), numSamples - 1);
    }

private:
    static vmath::Vec4 highToLow (vmath::Vec4 a) noexcept  { return vmath::lowHalves (vmath::highHalves (a, a), a); }
    static vmath::Vec4 lowToHigh (vmath::Vec4 a) noexcept  { return vmath::lowHalves (a, a); }

    vmath::Vec4 b0 = vmath::Vec4::broadcast (1.0f), b1 = vmath::Vec4::broadcast (0.0f), b2 = vmath::Vec4::broadcast (0.0f);
    vmath::Vec4 a1 = vmath::Vec4::broadcast (0.0f), a2 = vmath::Vec4::broadcast (0.0f);
    vmath::Vec4 s0 = vmath::Vec4::broadcast (0.0f), s1 = vmath::Vec4::broadcast (0.0f);
};

/** One channel of first-order antiderivative antialiasing on a shared tanh table: the arithmetic of
    AdaaBase::process (double precision, the midpoint rule for tiny steps, non-finite input as 0),
    calling the table's final type directly, so the lookups inline instead of two virtual calls
    per sample. Latency: half a sample. No allocation. */
class TanhAdaaChannel
{
public:
    using Table = TanhADAA1LUT<262144>;

    void reset() noexcept { x1 = F1 = 0.0; }

    float processSample (const Table& table, float input) noexcept
    {
        const double x = std::isfinite (input) ? static_cast<double> (input) : 0.0;
        const double d = x - x1;
        double y, F;

        if (std::abs (d) < 1.0e-7)
        {
            y = table.nonlinearity ((x + x1) * 0.5);
            F = F1 + y * d;
        }
        else
        {
            F = table.antiderivative (x);
            y = (F - F1) / d;
        }

        x1 = x;
        F1 = F;
        return static_cast<float> (y);
    }

    /** As processSample over the block. The table reads come first, in a pass of their own: they are
        independent, so many are in flight at once, where the per-sample loop waited on each miss.
        The difference quotients then run two at a time. */
    void process (const Table& table, float* data, int numSamples) noexcept
    {
        constexpr int chunk = 64;
        // Slot 0 holds the previous sample's input and antiderivative, sample i of the chunk slot i + 1.
        double xs[chunk + 1], Fs[chunk + 1];
        xs[0] = x1;
        Fs[0] = F1;

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int count = juce::jmin (chunk, numSamples - start);
            float* const block = data + start;

            for (int i = 0; i < count; ++i)
            {
                xs[i + 1] = std::isfinite (block[i]) ? static_cast<double> (block[i]) : 0.0;
                Fs[i + 1] = table.antiderivative (xs[i + 1]);
            }

            // One sample by the rule: the midpoint replaces the quotient for a tiny step, and the
            // antiderivative it advances to is the one the next sample starts from.
            const auto one = [&] (int i) noexcept
            {
                const double x = xs[i + 1], previousX = xs[i];
                const double d = x - previousX;

                if (std::abs (d) < 1.0e-7)
                {
                    const double y = table.nonlinearity ((x + previousX) * 0.5);
                    Fs[i + 1] = Fs[i] + y * d;
                    block[i] = static_cast<float> (y);
                }
                else
                {
                    block[i] = static_cast<float> ((Fs[i + 1] - Fs[i]) / d);
                }
            };

            int i = 0;

           #if ZV_GRELM2_HAS_SSE2
            const auto signMask = _mm_set1_pd (-0.0);
            const auto tiny = _mm_set1_pd (1.0e-7);

            for (; i + 2 <= count; i += 2)
            {
                const auto d = _mm_sub_pd (_mm_loadu_pd (xs + i + 1), _mm_loadu_pd (xs + i));

                if (_mm_movemask_pd (_mm_cmplt_pd (_mm_andnot_pd (signMask, d), tiny)) != 0)
                {
                    one (i);
                    one (i + 1);
                    continue;
                }

                const auto y = _mm_cvtpd_ps (_mm_div_pd (_mm_sub_pd (_mm_loadu_pd (Fs + i + 1), _mm_loadu_pd (Fs + i)), d));
                _mm_store_ss (block + i, y);
                _mm_store_ss (block + i + 1, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
            }
           #endif

            for (; i < count; ++i)
                one (i);

            xs[0] = xs[count];
            Fs[0] = Fs[count];
        }

        x1 = xs[0];
        F1 = Fs[0];
    }

private:
    double x1 = 0.0;
    double F1 = 0.0;
};

/** One-knob compressor with an optional "Phat" stage in front: a parallel antialiased tanh
    saturation (aligned by a 1.5-sample Thiran allpass) plus two gentle shelves. The amount (0..1)
    sets threshold, ratio, make-up, attack and release together. A peak detector on both channels
    briefly sets the ratio to 4 on fast rises. Enable and Phat switch with 10 ms crossfades.

    Latency: always exactly 2 samples, on or off. The constructor takes the tanh tables shared by
    all compressors (the first one builds them); prepare allocates; process allocates nothing while
    blocks are no longer than the prepared size. Audio thread only. Until prepared, process leaves the buffer untouched. */
class Compressor
{
public:
    static constexpr int latencyInSamples = 2;
    static constexpr int maximumChannels = 2;

    Compressor();

    void prepare (double sampleRate, int blockSize, int numChannels);
    void reset();

    void setEnabled (bool on) noexcept;
    void setPhatEnabled (bool on) noexcept;
    void setAmount (float newAmount, bool force) noexcept;

    /** In place, at most two channels. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getLatencyInSamples() const noexcept { return latencyInSamples; }
    float getAmount() const noexcept { return amount; }
    float getThresholdTargetDb() const noexcept { return thresholdTargetDb; }
    float getRatioTarget() const noexcept { return ratioSmoother.getTargetValue(); }
    float getMakeUpTargetDb() const noexcept { return juce::Decibels::gainToDecibels (makeUpSmoother.getTargetValue(), -200.0f); }
    float getAttackSeconds() const noexcept { return attackTime; }
    float getReleaseSeconds() const noexcept { return releaseTime; }
    float getCurrentRatio() const noexcept { return currentRatio; }

private:
    void updateTimeConstants (float forAmount) noexcept;
    /** The detector after the envelope: transient trigger and re-arm, the overshoot's attack and
        release smoothing and the ratio's glide, for one sample's overshoot in dB. */
    struct DetectorState
    {
        float overshoot;
        float ratio;
        bool armed;
        int hold;
    };
    void followOvershoot (DetectorState& state, float over, float ratio) const noexcept;
    void applyGainAtSample (int index, int numChannels, float thresholdDb, float ratio) noexcept;
    /** applyGainAtSample for every sample of the block with fixed threshold and ratio, in passes:
        the power envelope, then the logarithms four at a time, then the overshoot smoothing and
        transient logic, then the gains four at a time. */
    void applyGainToBlock (int numSamples, int numChannels, float thresholdDb, float ratio) noexcept;
    void processPhat (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& buffer) noexcept;
    void updatePhatShelves (float phatAmount) noexcept;
    float coefficientFor (float seconds) const noexcept;
    bool isPhatActive() const noexcept;

    double currentSampleRate = 44100.0;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> detectorBuffer;  // per-sample scratch of the block detector (2 rows)
    SwitchCrossfader enableCrossfader;
    SwitchCrossfader phatCrossfader;
    float amount = 0.0f;

    juce::SmoothedValue<float> amountSmoother { 0.0f };
    juce::SmoothedValue<float> phatAmountSmoother { 0.0f };
    juce::SmoothedValue<float> phatDriveSmoother { 1.0f };
    juce::SmoothedValue<float> parallelSmoother { 0.0f };
    juce::SmoothedValue<float> thresholdSmoother { -7.0f };
    juce::SmoothedValue<float> ratioSmoother { 1.8f };
    juce::SmoothedValue<float> makeUpSmoother { 1.0f };

    float thresholdTargetDb = -7.0f;
    float attackTime = 0.022f;
    float releaseTime = 0.23f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float detectorCoefficient = 0.0f;
    float ratioRiseCoefficient = 0.0f;
    float ratioFallCoefficient = 0.0f;

    float envelope = 0.0f;
    float smoothedOvershoot = 0.0f;
    float currentRatio = 1.8f;
    bool armed = true;
    int holdCounter = 0;
    int holdLength = 1;

    StereoBiquad lowShelf;   // both channels
    StereoBiquad highShelf;
    float shelfAmount = -1.0f;  // the Phat amount the shelf coefficients were computed for

    // The tables are read-only: both channels, and every other compressor, share one set.
    TanhAdaaChannel::Table shaperTable;
    std::array<TanhAdaaChannel, maximumChannels> shapers;
    StereoThiranAllpass alignmentDelay;  // both channels
    SampleDelay::Pair dryDelays;
    bool prepared = false;
    bool blockDetector = true;  // off only in tests, which compare it with the per-sample detector

    friend struct CompressorTestAccess;

    JUCE_DECLARE_NON_COPYABLE (Compressor)
};
} // namespace zv::Grelm2
