#pragma once

#include "engine/SampleDelay.h"
#include "engine/StereoBiquad.h"
#include "engine/StereoThiranAllpass.h"
#include "engine/SwitchCrossfader.h"
#include "engine/TanhAdaaChannel.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

namespace zv::Grelm2
{
/** One-knob compressor with an optional "Phat" stage in front: a parallel antialiased tanh
    saturation (aligned by a 1.5-sample Thiran allpass) plus two gentle shelves. The amount (0..1)
    sets threshold, ratio, make-up, attack and release together. A peak detector on both channels
    briefly sets the ratio to 4 on fast rises. Enable and Phat switch with 10 ms crossfades.

    Latency: always exactly 2 samples, on or off. The constructor takes the tanh tables shared by
    all compressors (the first one builds them); prepare allocates; process allocates nothing while
    blocks are no longer than the prepared size. Audio thread only. Until prepared, process leaves
    the buffer untouched. */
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

    /** The next block starts with both crossfades and every smoother at its target, as if the
        settings had always been there (a new instance has nothing to glide from). */
    void settle() noexcept { settlePending = true; }

    /** In place, at most two channels. A unit switched on after it rested starts its detector
        from the signal it meets and its Phat path cleared (Phat after its own rest too), not from
        what they held before the rest; a state that turned non-finite is cleared within the block. */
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
    void settleNow() noexcept;
    void clearDetector() noexcept;
    /** The detector as the block's own signal would have left it (see the definition). */
    void startDetectorFrom (int numSamples, int numChannels) noexcept;
    void clearPhatPath() noexcept;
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
    bool settlePending = false;
    bool resting = false;      // off and settled in the last block: only the delay ran
    bool phatResting = false;  // the same for the Phat path
    bool blockDetector = true;  // off only in tests, which compare it with the per-sample detector

    friend struct CompressorTestAccess;

    JUCE_DECLARE_NON_COPYABLE (Compressor)
};
} // namespace zv::Grelm2
