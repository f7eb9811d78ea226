#pragma once

#include "engine/FilterBase.h"
#include "engine/FilterMath.h"
#include "engine/FreqResControlledFilter.h"
#include "engine/SoftClipper.h"

#include <cmath>

namespace zv::Grelm2
{
/** Band-pass: a TPT state-variable filter (the maths of JUCE's StateVariableTPTFilter, band-pass
    output) with Q = 0.4 + 24.6 x resonance, soft clipper on the input. Parameter changes take effect
    at the next processed sample; the tangent is recomputed only when the cutoff has changed.
    Latency: none. No allocation. */
class StateVariableBandPass final : public FilterBase, public FreqResControlledFilter
{
public:
    StateVariableBandPass();

    void reset() override;
    void prepare (float sampleRate, int maxBlockSize) override;
    void processBlock (float* data, int numSamples) override;
    float processSample (float x) override;
    void setCutoff (float hz, bool force) override;
    void setResonance (float amount) override;

    float getPendingCutoff() const noexcept { return pendingCutoff; }
    float getPendingQ() const noexcept { return pendingQ; }

    /** Q for a resonance 0..1. */
    static float qFor (float amount) noexcept { return 0.4f + 24.6f * amount; }

    /** For the filter stage's stereo path, which runs the recursion itself: the two states, the
        coefficients in use (after any pending change), and the controls as they stand after a run
        of per-sample values (cutoff and Q, applied unconditionally). */
    struct State { float s1, s2; };
    State getState() const noexcept { return { s1, s2 }; }
    void setState (const State& s) noexcept { s1 = s.s1; s2 = s.s2; }
    struct Coefficients { float g, R2, h; };
    Coefficients getCoefficients() noexcept;
    float getMaximumCutoff() const noexcept { return maximumCutoffRatio * (currentSampleRate > 0.0f ? currentSampleRate : 44100.0f); }
    float getInverseSampleRate() const noexcept { return (float) (1.0 / filterRate); }
    void setControls (float hz, float q) noexcept;

private:
    void applyPendingParameters() noexcept;
    void updateCoefficients (bool newCutoff) noexcept;

    float currentSampleRate = 0.0f;
    float pendingCutoff = 1.0f;
    float pendingQ = 1.0f;
    bool dirty = false;
    // Until the first change is applied the filter runs on its defaults; then both are set.
    bool cutoffChanged = true;
    bool qChanged = true;

    // The state-variable filter: rate, cutoff and resonance in use (JUCE's defaults until set),
    // coefficients and state.
    double filterRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
    float g = 0.0f, R2 = 0.0f, h = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    SoftClipper clipper;
};

//==============================================================================
// The per-sample path, inline so that the filter stage's loops can inline it.

inline float StateVariableBandPass::processSample (float x)
{
    if (dirty)
        applyPendingParameters();

    const float in = clipper.processSample (x);
    const float yHP = h * (in - s1 * (g + R2) - s2);
    const float yBP = yHP * g + s1;
    s1 = yHP * g + yBP;
    const float yLP = yBP * g + s2;
    s2 = yBP * g + yLP;
    return yBP;
}
} // namespace zv::Grelm2
