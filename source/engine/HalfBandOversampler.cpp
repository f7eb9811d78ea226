#include "engine/HalfBandOversampler.h"

#include "engine/CpuDispatch.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace zv::Grelm2
{
namespace
{
    using Design = juce::dsp::FilterDesign<float>;
    using Structure = Design::IIRPolyphaseAllpassStructure;

    /** The whole stage as one transfer function, for its delay at low frequencies: the direct path's
        allpasses times the delayed path's denominator, plus the other way round, over the product of
        the denominators (as JUCE works it out). */
    juce::dsp::IIR::Coefficients<float> transferFunctionOf (const Structure& structure)
    {
        using Polynomial = juce::dsp::Polynomial<float>;
        constexpr float one = 1.0f;

        const auto productOf = [] (const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& path,
                                   Polynomial& numerator, Polynomial& denominator)
        {
            for (auto* section : path)
            {
                const auto* c = section->getRawCoefficients();

                if (section->getFilterOrder() == 1)
                {
                    numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
                    denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
                }
                else
                {
                    numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                    denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
                }
            }
        };

        Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });
        productOf (structure.directPath, numerator1, denominator1);
        productOf (structure.delayedPath, numerator2, denominator2);

        auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
        auto denominator = denominator1.getProductWith (denominator2);

        juce::dsp::IIR::Coefficients<float> coefficients;
        coefficients.coefficients.clear();
        const auto inversion = one / denominator[0];

        for (int i = 0; i <= numerator.getOrder(); ++i)
            coefficients.coefficients.add (numerator[i] * inversion);

        for (int i = 1; i <= denominator.getOrder(); ++i)
            coefficients.coefficients.add (denominator[i] * inversion);

        return coefficients;
    }

    float lowFrequencyDelayOf (const Structure& structure)
    {
        const auto coefficients = transferFunctionOf (structure);
        return static_cast<float> (-(coefficients.getPhaseForFrequency (0.0001, 1.0)) / (0.0001 * juce::MathConstants<double>::twoPi));
    }

    /** The allpass coefficients of a stage into lanes: the direct path's sections in lanes 0 and 1,
        the delayed path's (all but its first, the pure delay that makes it the odd phase) in lanes
        2 and 3, the shorter path padded with 1. */
    void fill (kernels::HalfBandStage& stage, const Structure& structure)
    {
        juce::Array<float> direct, delayed;

        for (auto* section : structure.directPath)
            direct.add (section->coefficients[0]);

        for (int i = 1; i < structure.delayedPath.size(); ++i)
            delayed.add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

        // JUCE splits its list of coefficients in the middle, the direct path taking the extra one.
        jassert (direct.size() == delayed.size() || direct.size() == delayed.size() + 1);

        stage.numSections = juce::jmin (kernels::HalfBandStage::maxSections, direct.size());

        for (int k = 0; k < stage.numSections; ++k)
        {
            const float d = direct[k];
            const float e = k < delayed.size() ? delayed[k] : 1.0f;
            const float lanes[4] = { d, d, e, e };
            std::copy (lanes, lanes + 4, stage.coefficients[k]);
        }
    }
} // namespace

HalfBandOversampler::HalfBandOversampler (int numStages)
{
    state.numStages = juce::jlimit (1, kernels::OversamplerState::maxStages, numStages);
    float uncompensated = 0.0f;

    for (int n = 0; n < state.numStages; ++n)
    {
        // juce::dsp::Oversampling's half-band polyphase IIR stages, not maximum quality.
        const float transitionUp = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const float transitionDown = 0.15f * (n == 0 ? 0.5f : 1.0f);
        const float stopbandUp = -70.0f + 8.0f * (float) n;
        const float stopbandDown = -60.0f + 8.0f * (float) n;

        const auto up = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionUp, stopbandUp);
        const auto down = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionDown, stopbandDown);
        fill (state.up[n], up);
        fill (state.down[n], down);

        float stageLatency = lowFrequencyDelayOf (up);
        stageLatency += lowFrequencyDelayOf (down);
        uncompensated += stageLatency / static_cast<float> (1 << (n + 1));
    }

    // Integer latency: what is missing to the next whole sample (at least 0.618, where the Thiran
    // allpass behaves) is added as a fractional delay, as JUCE does.
    float fractionalDelay = 1.0f - (uncompensated - std::floor (uncompensated));

    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    latency = uncompensated + fractionalDelay;

    // JUCE's Thiran delay line with that delay: its whole part moves into the fraction as long as
    // the fraction would be below 0.618, which for delays of 0.618 to 1.618 leaves no whole part.
    state.fractionalDelayOn = fractionalDelay > 0.0f;
    const float whole = std::floor (fractionalDelay);
    float fraction = fractionalDelay - whole;

    if (fraction < 0.618f && whole >= 1.0f)
        fraction += 1.0f;

    state.thiranAlpha = (1.0f - fraction) / (1.0f + fraction);
    reset();
}

void HalfBandOversampler::initProcessing (int maximumHostSamples)
{
    capacity = juce::jmax (1, maximumHostSamples);
    oversampled.setSize (2, capacity * getOversamplingFactor(), false, false, true);
    spareChannel.setSize (1, capacity, false, false, true);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (int s = 0; s < state.numStages; ++s)
    {
        for (auto* stage : { &state.up[s], &state.down[s] })
        {
            std::fill (&stage->state[0][0], &stage->state[0][0] + sizeof (stage->state) / sizeof (float), 0.0f);
            std::fill (stage->delayedOutput, stage->delayedOutput + 4, 0.0f);
        }
    }

    std::fill (state.thiranInput, state.thiranInput + 2, 0.0f);
    std::fill (state.thiranOutput, state.thiranOutput + 2, 0.0f);
    oversampled.clear();
}

float* const* HalfBandOversampler::processSamplesUp (const float* const* input, int numChannels, int numSamples) noexcept
{
    jassert (numSamples <= capacity && numChannels >= 1);
    numSamples = juce::jmin (numSamples, capacity);

    channels[0] = oversampled.getWritePointer (0);
    channels[1] = oversampled.getWritePointer (1);
    kernels::active().oversampleUp (state, input[0], input[numChannels > 1 ? 1 : 0], channels[0], channels[1], numSamples);
    return channels;
}

void HalfBandOversampler::processSamplesDown (float* const* output, int numChannels, int numSamples) noexcept
{
    jassert (numSamples <= capacity && numChannels >= 1);
    numSamples = juce::jmin (numSamples, capacity);

    float* right = numChannels > 1 ? output[1] : spareChannel.getWritePointer (0);
    kernels::active().oversampleDown (state, oversampled.getWritePointer (0), oversampled.getWritePointer (1),
                                      output[0], right, numSamples);
}
} // namespace zv::Grelm2
