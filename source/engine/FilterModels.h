#pragma once

#include "engine/SoftClipper.h"

#include "utilities/MathUtils.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace zv::Grelm2
{
/** Common base of the mono filter models. The level is the crossfade gain that the filter stage
    sets and reads; the model itself never touches it. */
class FilterBase
{
public:
    virtual ~FilterBase() = default;
    virtual void reset() = 0;
    /** The block size is not used by any model. */
    virtual void prepare (float sampleRate, int maxBlockSize) = 0;
    virtual void processBlock (float* data, int numSamples) = 0;
    virtual float processSample (float x) = 0;

    juce::SmoothedValue<float> level { 0.0f };
};

/** Cutoff in Hz and resonance 0..1, set per sample by the filter stage. */
class FreqResControlledFilter
{
public:
    virtual ~FreqResControlledFilter() = default;
    virtual void setCutoff (float hz, bool force) = 0;
    virtual void setResonance (float amount) = 0;
};

/** Highest working cutoff of the models, as a fraction of the sample rate. At half the rate the
    single-precision tangent of the ladders turns negative (poles leave the unit circle) and the
    band-pass tangent has no finite value; just below it everything stays stable. */
inline constexpr float maximumCutoffRatio = 0.49f;

namespace detail
{
    constexpr float ladderFeedbackScale = 3.99999f;  // just below self-oscillation at 4
    constexpr float floatPi = 3.1415927f;

    // Working cutoff: never negative (NaN counts as 0), never above the stable limit.
    inline float limitCutoff (float hz, float maximumCutoff) noexcept
    {
        return hz > 0.0f ? (hz < maximumCutoff ? hz : maximumCutoff) : 0.0f;
    }

    struct OnePoleCoefficients
    {
        float G, B;
    };

    inline float cutoffTangent (float usedCutoff, float inverseSampleRate) noexcept
    {
        return std::tan (floatPi * usedCutoff * inverseSampleRate);
    }

    /** tan (x) for four x in 0..pi/2 (exclusive), within a few ulp of the single-precision library
        tangent: a polynomial on 0..pi/4, and 1 / tan (pi/2 - x) above it (pi/2 - x in two parts so the
        difference stays exact). Lets a moving cutoff take a tangent per sample at little cost. */
    inline vmath::Vec4 tangentVector (vmath::Vec4 x) noexcept
    {
        using namespace vmath;
        const auto upper = greaterThan (x, Vec4::broadcast (0.78539819f));
        const auto reflected = (Vec4::broadcast (1.57079637f) - x) + Vec4::broadcast (-4.37113900e-8f);
        const auto y = select (upper, reflected, x);
        const auto z = y * y;
        auto p = Vec4::broadcast (9.38540185543e-3f) * z + Vec4::broadcast (3.11992232697e-3f);
        p = p * z + Vec4::broadcast (2.44301354525e-2f);
        p = p * z + Vec4::broadcast (5.34112807005e-2f);
        p = p * z + Vec4::broadcast (1.33387994085e-1f);
        p = p * z + Vec4::broadcast (3.33331568548e-1f);
        const auto t = p * z * y + y;
        return select (upper, Vec4::broadcast (1.0f) / t, t);
    }

    // Bilinear one-pole from t = tan (pi fc / fs): G = t / (1 + t) and B = (t - 1) / (t + 1).
    inline OnePoleCoefficients makeOnePole (float t) noexcept
    {
        const float d = 2.0f * t;
        const float scale = 1.0f / (d + 2.0f);  // one division for both: this runs per sample under modulation
        return { d * scale, (d - 2.0f) * scale };
    }
} // namespace detail

/** What the two ladders share: the bilinear one-pole coefficients G and B from the cutoff, the
    feedback k = 3.99999 x resonance with its input and output gains, the four stage states and the
    soft clipper. Derived supplies processSample and updateNormaliser (the feedback normaliser,
    recomputed whenever G or k changes). Latency: none. No allocation. */
template <typename Derived>
class LadderFilter : public FilterBase, public FreqResControlledFilter
{
public:
    void reset() override { s1 = s2 = s3 = s4 = 0.0f; }

    void prepare (float sampleRate, int) override
    {
        // An unusable rate would turn every coefficient into NaN; keep the last good state instead.
        if (! (sampleRate > 0.0f))
            return;

        if (! pluginCore::approximatelyEqual (sampleRate, currentSampleRate))
        {
            currentSampleRate = sampleRate;
            maximumCutoff = maximumCutoffRatio * sampleRate;
            inverseSampleRate = 1.0f / sampleRate;
            setCutoff (requestedCutoff, true);
            prepared = true;
        }

        reset();
    }

    void processBlock (float* data, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = self().processSample (data[i]);
    }

    void setCutoff (float hz, bool force) override
    {
        // Compared with the requested value, so a cutoff held above the limit costs no tangent per call.
        if (force || needsNewCutoff (hz))
            setCutoffWithTangent (hz, tangentFor (hz));
    }

    void setResonance (float amount) override
    {
        if (! pluginCore::approximatelyEqual (amount, resonance))
            setFeedback (amount);
    }

    /** setCutoff in two halves, so that a caller with many cutoffs can compute the tangents (the
        costly, state-free part) ahead of the recursion: true when setCutoff would recompute,
        the tangent it would compute, and the rest of setCutoff given that tangent. */
    bool needsNewCutoff (float hz) const noexcept { return ! pluginCore::approximatelyEqual (hz, requestedCutoff); }

    float tangentFor (float hz) const noexcept
    {
        return detail::cutoffTangent (detail::limitCutoff (hz, maximumCutoff), inverseSampleRate);
    }

    void setCutoffWithTangent (float hz, float tangent) noexcept
    {
        requestedCutoff = hz;
        usedCutoff = detail::limitCutoff (hz, maximumCutoff);
        const auto c = detail::makeOnePole (tangent);
        G = c.G;
        B = c.B;
        self().updateNormaliser();
    }

    float getRequestedCutoff() const noexcept { return requestedCutoff; }
    float getUsedCutoff() const noexcept { return usedCutoff; }
    float getFeedback() const noexcept { return k; }
    float getInputGain() const noexcept { return inputGain; }
    float getOutputGain() const noexcept { return outputGain; }

    /** For the filter stage's stereo path, which runs the recursion itself: the four stage states,
        the current coefficients, and the controls as they stand after a run of per-sample values
        (cutoff, its tangent and the resonance, all applied unconditionally). */
    struct State { float s1, s2, s3, s4; };
    State getState() const noexcept { return { s1, s2, s3, s4 }; }
    void setState (const State& s) noexcept { s1 = s.s1; s2 = s.s2; s3 = s.s3; s4 = s.s4; }
    float getResonance() const noexcept { return resonance; }
    float getG() const noexcept { return G; }
    float getB() const noexcept { return B; }
    float getInverseSampleRate() const noexcept { return inverseSampleRate; }
    float getMaximumCutoff() const noexcept { return maximumCutoff; }
    float getNormaliser() const noexcept { return normaliser; }

    void setControls (float hz, float tangent, float amount) noexcept
    {
        setFeedback (amount);
        setCutoffWithTangent (hz, tangent);
    }

protected:
    LadderFilter() = default;

    float requestedCutoff = -1.0f;
    float usedCutoff = -1.0f;
    float resonance = -1.0f;
    float k = 0.0f;
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float G = 0.0f;
    float B = -1.0f;
    float normaliser = 1.0f;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float currentSampleRate = 0.0f;
    float maximumCutoff = 0.0f;
    float inverseSampleRate = 0.0f;
    bool prepared = false;
    SoftClipper clipper;

private:
    Derived& self() noexcept { return static_cast<Derived&> (*this); }

    void setFeedback (float amount) noexcept
    {
        resonance = amount;
        k = detail::ladderFeedbackScale * amount;
        inputGain = 1.0f / (1.0f + k);
        outputGain = (1.0f + k) * (1.0f + k);
        self().updateNormaliser();
    }
};

/** Saturating 4-pole low-pass ladder: four bilinear one-poles with feedback k = 3.99999 x resonance,
    soft clipping in the states of stages 1 and 3. DC gain 1 at any resonance.
    Latency: none. No allocation. Coefficients (one tangent) are recomputed only when the cutoff changes. */
class GrelmProLowPassFilter final : public LadderFilter<GrelmProLowPassFilter>
{
public:
    GrelmProLowPassFilter();

    float processSample (float x) override;

    /** F = 1 / (G^4 k + 1). */
    void updateNormaliser() noexcept
    {
        const float G4 = G * G * G * G;
        normaliser = 1.0f / (G4 * k + 1.0f);
    }
};

/** The high-pass counterpart of the ladder: each stage's high-pass output feeds the next.
    Latency: none. No allocation. The block form does nothing until prepared. */
class GrelmProHiPassFilter final : public LadderFilter<GrelmProHiPassFilter>
{
public:
    GrelmProHiPassFilter();

    float processSample (float x) override;

    void processBlock (float* data, int numSamples) override
    {
        if (prepared)
            LadderFilter::processBlock (data, numSamples);
    }

    /** 1 / ((1 - G)^4 k + 1). */
    void updateNormaliser() noexcept
    {
        const float a = 1.0f - G;
        const float a2 = a * a;
        normaliser = 1.0f / (a2 * a2 * k + 1.0f);
    }
};

/** Band-pass: a TPT state-variable filter (the maths of JUCE's StateVariableTPTFilter, band-pass
    output) with Q = 0.4 + 24.6 x resonance, soft clipper on the input. Parameter changes take effect
    at the next processed sample; the tangent is recomputed only when the cutoff has changed.
    Latency: none. No allocation. */
class GrelmProBandPassFilter final : public FilterBase, public FreqResControlledFilter
{
public:
    GrelmProBandPassFilter();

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
// Per-sample paths, inline so that the filter stage's loops can inline them.

inline float GrelmProLowPassFilter::processSample (float x)
{
    const float xin = x * inputGain;
    const float e = ((((s1 + xin) * G + s2) * G + s3) * G + s4) * normaliser;
    const float u = xin - k * e;

    const float lp1 = G * u + s1;
    s1 = clipper.processSample (G * u - B * lp1);
    const float lp2 = G * lp1 + s2;
    s2 = G * lp1 - B * lp2;
    const float lp3 = G * lp2 + s3;
    s3 = clipper.processSample (G * lp2 - B * lp3);
    s4 = G * lp3 - B * e;

    return e * outputGain;
}

inline float GrelmProHiPassFilter::processSample (float x)
{
    const float a = 1.0f - G;
    const float xin = x * inputGain;
    const float e = ((((xin * a - s1) * a - s2) * a - s3) * a - s4) * normaliser;
    const float u = xin - k * e;

    const float lp1 = G * u + s1;
    s1 = clipper.processSample (G * u - B * lp1);
    const float hp1 = u - lp1;
    const float lp2 = G * hp1 + s2;
    s2 = G * hp1 - B * lp2;
    const float hp2 = hp1 - lp2;
    const float lp3 = G * hp2 + s3;
    s3 = clipper.processSample (G * hp2 - B * lp3);
    const float hp3 = hp2 - lp3;
    s4 = G * hp3 - B * (G * hp3 + s4);

    return e * outputGain;
}

inline float GrelmProBandPassFilter::processSample (float x)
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
