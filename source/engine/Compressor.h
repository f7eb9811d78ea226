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

private:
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

    void process (const Table& table, float* data, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = processSample (table, data[i]);
    }

private:
    double x1 = 0.0;
    double F1 = 0.0;
};

/** One-knob compressor with an optional "Phat" stage in front: a parallel antialiased tanh
    saturation (aligned by a 1.5-sample Thiran allpass) plus two gentle shelves. The amount (0..1)
    sets threshold, ratio, make-up, attack and release together. A peak detector on both channels
    briefly sets the ratio to 4 on fast rises. Enable and Phat switch with 10 ms crossfades.

    Latency: always exactly 2 samples, on or off. Allocates in the constructor (a 6 MB table)
    and in prepare; process allocates nothing while blocks are no longer than the prepared size.
    Audio thread only. Until prepared, process leaves the buffer untouched. */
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

    // The tables are read-only, so both channels share one (and its cache lines).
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
