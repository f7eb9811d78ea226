#pragma once

#include "engine/FilterBase.h"
#include "engine/FilterMath.h"
#include "engine/FreqResControlledFilter.h"
#include "engine/SoftClipper.h"

#include "utilities/MathUtils.h"

namespace zv::Grelm2
{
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
} // namespace zv::Grelm2
