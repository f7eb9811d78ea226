#pragma once

#include "engine/CombDelayBuffer.h"
#include "engine/FilterBase.h"
#include "engine/FreqResControlledFilter.h"
#include "engine/SoftClipper.h"

#include <atomic>

namespace zv::Grelm2
{
/** Feedback comb: y[n] = x[n] - 0.999 r clip(y[n - T]), T = sample rate / cutoff (fractional).
    The delay line crossfades over 1024 samples when the cutoff moves.

    Latency: none (the direct path is undelayed). Allocates only in prepare: a line long enough for
    the period of lowestCutoff at the prepared rate (longer periods are clamped to the line), grown
    when a higher rate needs more; prepare and reset clear the samples. Unprepared (rate 0) it is
    a zero delay, nothing worse. */
class FeedbackComb final : public FilterBase, public FreqResControlledFilter
{
public:
    static constexpr float lowestCutoff = 20.0f;
    static constexpr int maximumLineLength = 384384;
    static constexpr int crossfadeSamples = 1024;

    /** The line prepare gives a rate: the lowest cutoff's period and room for the interpolation. */
    static int lineLengthFor (float sampleRate) noexcept;

    FeedbackComb();

    void reset() override;
    void prepare (float sampleRate, int maxBlockSize) override;
    void processBlock (float* data, int numSamples) override;
    float processSample (float x) override;
    void setCutoff (float hz, bool force) override;
    void setResonance (float amount) override;

    void applyPendingParameters() noexcept;

    float processSampleWith (float x, float delay, float feedbackGain) noexcept;

    /** For each sample: setCutoff (cutoffs[i], false), setResonance (resonances[i]), then
        processSample, in place. The filter stage's per-sample loop in one call, so that it all
        inlines. */
    void processWithControls (float* data, const float* cutoffs, const float* resonances, int numSamples) noexcept;

    int getIntegerDelay() const noexcept { return integerDelay; }
    float getFractionalDelay() const noexcept { return fractionalDelay; }
    float getFeedback() const noexcept { return feedback; }
    const CombDelayBuffer& getDelayBuffer() const noexcept { return delayBuffer; }

private:
    // Plain loads and stores rather than read-modify-write: under modulation this runs every
    // sample, and the flag is cleared before the parameters are read, so no change is lost.
    void markDirty() noexcept { dirty.store (1, std::memory_order_release); }

    float processAtCurrentDelay (float x, float feedbackGain) noexcept;

    void applyIfDirty() noexcept
    {
        if (dirty.load (std::memory_order_acquire) == 0)
            return;

        dirty.store (0, std::memory_order_relaxed);
        applyPendingParameters();
    }

    CombDelayBuffer delayBuffer;
    float currentSampleRate = 0.0f;
    float cutoff = 1.0f;
    int integerDelay = 0;
    float resonance = 1.0f;
    float feedback = 0.0f;
    float fractionalDelay = 0.0f;
    std::atomic<int> dirty { 0 };
    SoftClipper clipper;
};
} // namespace zv::Grelm2
