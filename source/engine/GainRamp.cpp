/*
 * Multiplies audio by a linear gain glide from the stored current value toward a target. makePlan
 * computes start, per-sample step, constant tail and next value; applyPlan multiplies samples by
 * them; each apply then stores next as current. Blocks of 256 or more samples reach the target.
 */
#include "engine/GainRamp.h"

namespace zv::Grelm2
{
GainRamp::Plan GainRamp::makePlan (int numSamples, float target) const noexcept
{
    const float c = current;
    const auto length = static_cast<float> (rampLength);

    // A shorter block covers n/256 of the remaining gap: from 0 toward 1 with 64 samples, end is
    // 0.25 and step 0.25/64. Within 1e-5 the stored value snaps to target.
    if (numSamples < rampLength)
    {
        const int n = std::max (numSamples, 0);
        const float end = c + (target - c) * static_cast<float> (n) / length;
        const float step = n > 0 ? (end - c) / static_cast<float> (n) : 0.0f;
        const bool reached = ! (std::abs (c - target) > 1.0e-5f);
        return { c, step, end, reached ? target : end, n, reached };
    }

    return { c, (target - c) / length, target, target, rampLength, true };
}

void GainRamp::applyPlan (const Plan& plan, float* data, int numSamples) noexcept
{
    const int rampSamples = std::min (plan.rampSamples, numSamples);

    // A flat plan becomes one constant multiply, skipped at unity gain.
    if (plan.step == 0.0f && (rampSamples == numSamples || plan.tail == plan.start))
    {
        if (plan.start != 1.0f)
            juce::FloatVectorOperations::multiply (data, plan.start, numSamples);

        return;
    }

    for (int k = 0; k < rampSamples; ++k)
        data[k] *= plan.start + static_cast<float> (k) * plan.step;

    if (numSamples > rampSamples && plan.tail != 1.0f)
        juce::FloatVectorOperations::multiply (data + rampSamples, plan.tail, numSamples - rampSamples);
}

bool GainRamp::apply (float* data, int numSamples, float target) noexcept
{
    const auto plan = makePlan (numSamples, target);
    applyPlan (plan, data, numSamples);
    current = plan.next;
    return plan.reached;
}

bool GainRamp::apply (juce::AudioBuffer<float>& buffer, int numSamples, float target) noexcept
{
    const auto plan = makePlan (numSamples, target);

    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            applyPlan (plan, buffer.getWritePointer (ch), numSamples);

    current = plan.next;
    return plan.reached;
}

} // namespace zv::Grelm2
