/*
 * Compresses up to two channels in place. process copies the input as dry, runs the optional Phat
 * stage over the buffer and copies the result into workBuffer. It then applies the detector's
 * gain, make-up and a small parallel share of the dry copy, and crossfades dry against work back
 * into the buffer. setAmount and updateTimeConstants turn the single amount into smoothed
 * threshold, ratio, make-up, attack and release. The detector state persists between blocks and
 * reaches both the per-sample and the block path through DetectorState. process does nothing until
 * prepare has run.
 */
#include "engine/Compressor.h"

#include "utilities/MathUtils.h"
#include "engine/VectorMath.h"

#include <cmath>

namespace zv::Grelm2
{
namespace
{
constexpr float lowShelfFrequency = 150.0f;
constexpr float highShelfFrequency = 6000.0f;
constexpr float shelfQ = 0.707f;
constexpr float transientRatio = 4.0f;
// An overshoot must jump more than 5 dB above the smoothed overshoot to trigger the transient
// ratio, and must come back within 2.5 dB of it before another trigger is armed.
constexpr float transientTriggerDb = 5.0f;
constexpr float transientRearmDb = 2.5f;

// Drive grows with the square of the amount: 1 at 0, 3 at 0.5 and 9 at 1.
inline float phatDriveFor (float amount) noexcept
{
    return 8.0f * amount * amount + 1.0f;
}

inline float decibelsToGain (float db) noexcept
{
    // Decibels to linear gain, 10^(dB/20); 6 dB gives about 1.995.
    return std::pow (10.0f, db * 0.05f);
}
} // namespace

Compressor::Compressor() = default;

float Compressor::coefficientFor (float seconds) const noexcept
{
    // One-pole coefficient for a time constant, exp(-1 / (rate · t)). At 48 kHz, 4 ms gives
    // exp(-1/192) ≈ 0.9948. It reads currentSampleRate, so the rate must be set before any
    // coefficient is computed.
    return std::exp (-1.0f / ((float) currentSampleRate * seconds));
}

bool Compressor::isPhatActive() const noexcept
{
    // True while Phat is on, and also while its crossfade is still moving after it was switched
    // off.
    return phatCrossfader.isOn() || ! phatCrossfader.isSettled();
}

void Compressor::setAmount (float newAmount, bool force) noexcept
{
    // An unchanged amount is skipped unless forced; setPhatEnabled, prepare and settleNow force it
    // so the Phat make-up follows the switch state.
    if (! force && pluginCore::approximatelyEqual (newAmount, amount))
        return;

    amount = newAmount;
    const float a = juce::jlimit (0.0f, 1.0f, newAmount);
    // The threshold falls from -7 dB at amount 0 to -29 dB at 1; at 0.5 it is -7 - 22 · 0.406 ≈
    // -15.9 dB.
    const float threshold = -7.0f - 22.0f * std::pow (a, 1.3f);
    // s stays 0 below amount 0.86 and reaches 1 at 1, so the extra 3.5 only reaches the ratio in
    // the top of the range: 1.8 at 0, ≈5.29 at 0.5 and 14.5 at 1.
    const float s = juce::jlimit (0.0f, 1.0f, (newAmount - 0.86f) / 0.14f);
    const float ratio = 1.8f + 9.2f * std::pow (a, 1.4f) + 3.5f * s * s;
    const float r = juce::jmax (ratio, 1.0f);

    // At amount 0.5: (4.29 / 5.29) · 15.9 · 0.42 + 0.2 ≈ 5.6 dB. At 1 this would be ≈12.1 dB, and
    // the clamp below brings it to 9.5.
    float makeUp = (r - 1.0f) / r * (-threshold) * 0.42f + 0.8f * newAmount * newAmount;

    if (isPhatActive())
        makeUp += 0.5f;

    makeUp = juce::jlimit (0.0f, 9.5f, makeUp);

    // The unsmoothed threshold, kept for the getter and for prepare, which snaps the threshold
    // smoother to it.
    thresholdTargetDb = threshold;
    thresholdSmoother.setTargetValue (threshold);
    ratioSmoother.setTargetValue (ratio);
    makeUpSmoother.setTargetValue (decibelsToGain (makeUp));
}

void Compressor::updateTimeConstants (float forAmount) noexcept
{
    const float b = juce::jlimit (0.0f, 1.0f, forAmount);
    // Smoothstep of the clamped amount, so the times move slowly near both ends; q is 0, 0.5 and 1
    // at amounts 0, 0.5 and 1.
    const float q = b * b * (3.0f - 2.0f * b);
    // Attack runs from 22 ms down to 3 ms and release from 230 ms down to 65 ms; at amount 0.5
    // they are 12.5 ms and 147.5 ms.
    attackTime = (22.0f - 19.0f * q) * 0.001f;
    releaseTime = (230.0f - 165.0f * q) * 0.001f;
    attackCoefficient = coefficientFor (attackTime);
    releaseCoefficient = coefficientFor (releaseTime);
}

void Compressor::setEnabled (bool on) noexcept
{
    enableCrossfader.setOn (on);
}

void Compressor::setPhatEnabled (bool on) noexcept
{
    phatCrossfader.setOn (on);
    // The Phat make-up follows the switch (and leaves once its fade has ended).
    setAmount (amount, true);
}

void Compressor::prepare (double sampleRate, int blockSize, int numChannels)
{
    // A zero, negative or NaN rate returns with buffers, coefficients and the prepared flag left
    // as they were.
    if (! (sampleRate > 0.0))
        return;

    currentSampleRate = sampleRate;
    const int channels = juce::jlimit (1, maximumChannels, numChannels);
    const int size = juce::jmax (1, blockSize);
    dryBuffer.setSize (channels, size, false, false, true);
    workBuffer.setSize (channels, size, false, false, true);
    detectorBuffer.setSize (2, size, false, false, true);

    // Ramp lengths in samples: 480 and 2400 at 48 kHz.
    const int tenMs = (int) std::floor (sampleRate * (double) 0.01f);
    const int fiftyMs = (int) std::floor (sampleRate * (double) 0.05f);

    amountSmoother.reset (tenMs);
    amountSmoother.setCurrentAndTargetValue (amount);
    updateTimeConstants (amount);

    thresholdSmoother.reset (tenMs);
    // Snapped to the threshold that setAmount below derives from the same amount, so the threshold
    // starts settled.
    thresholdSmoother.setCurrentAndTargetValue (thresholdTargetDb);
    setAmount (amount, true);
    // Reset after setAmount because reset snaps a SmoothedValue to its target, so ratio and
    // make-up start at the values just set instead of gliding to them.
    ratioSmoother.reset (tenMs);
    phatAmountSmoother.reset (tenMs);
    phatAmountSmoother.setCurrentAndTargetValue (amount);

    phatDriveSmoother.reset (fiftyMs);
    phatDriveSmoother.setCurrentAndTargetValue (phatDriveFor (amount));
    parallelSmoother.reset (fiftyMs);
    parallelSmoother.setCurrentAndTargetValue (0.05f * amount);
    makeUpSmoother.reset (fiftyMs);

    // Fixed times whatever the amount: a 4 ms envelope, a 3 ms ratio rise and a 500 ms ratio fall.
    detectorCoefficient = coefficientFor (0.004f);
    ratioRiseCoefficient = coefficientFor (0.003f);
    ratioFallCoefficient = coefficientFor (0.5f);
    armed = true;
    holdCounter = 0;
    // A 20 ms transient hold of at least one sample, 960 samples at 48 kHz.
    holdLength = juce::jmax (1, (int) std::lrint (0.02 * sampleRate));

    enableCrossfader.prepare (sampleRate, size, channels);
    phatCrossfader.prepare (sampleRate, size, channels);

    // -1 forces updatePhatShelves to compute coefficients, since no amount in 0..1 is
    // approximately equal to it.
    shelfAmount = -1.0f;
    updatePhatShelves (phatAmountSmoother.getCurrentValue());

    lowShelf.reset();
    highShelf.reset();

    alignmentDelay.setDelay (1.5f);

    SampleDelay::setMaximumDelay (dryDelays, 256);
    // The dry path carries the constant latency reported by getLatencyInSamples, so it is delayed
    // whether the unit is on, off or fading.
    SampleDelay::setDelay (dryDelays, latencyInSamples);

    prepared = true;
    reset();
}

void Compressor::reset()
{
    clearDetector();
    clearPhatPath();

    for (auto& delay : dryDelays)
        delay.clear();
}

void Compressor::clearDetector() noexcept
{
    envelope = 0.0f;
    smoothedOvershoot = 0.0f;
    // The ratio restarts at its target rather than at a transient value.
    currentRatio = ratioSmoother.getTargetValue();
    armed = true;
    holdCounter = 0;
}

void Compressor::startDetectorFrom (int numSamples, int numChannels) noexcept
{
    clearDetector();

    // The mean peak power over at most 20 ms (a period of the lowest notes) stands for the
    // envelope, and the overshoot is that envelope's: no swell of make-up gain while a detector
    // from nothing would catch up, and nothing of what came before the rest.
    const int count = juce::jmin (numSamples, juce::jmax (1, (int) std::lrint (0.02 * currentSampleRate)));
    double sum = 0.0;

    for (int i = 0; i < count; ++i)
    {
        float peakPower = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = workBuffer.getSample (ch, i);
            peakPower = juce::jmax (peakPower, x * x);
        }

        sum += peakPower;
    }

    // The mean of the first count samples (960 at 48 kHz, or the whole block if shorter); process
    // guarantees at least one sample.
    envelope = (float) (sum / juce::jmax (count, 1));
    // 3.0103 · log2 equals 10 · log10. A mean power of 0.1 (-10 dB) against a -15.9 dB threshold
    // gives 5.9 dB of overshoot; the 1e-16 floor keeps log2 finite on silence.
    const float over = 3.0103f * std::log2 (juce::jmax (envelope, 1.0e-16f)) - thresholdSmoother.getCurrentValue();
    smoothedOvershoot = std::isfinite (over) ? juce::jmax (over, 0.0f) : 0.0f;
}

void Compressor::clearPhatPath() noexcept
{
    // Only the filters, the allpass and the shapers are cleared; the smoothers and the dry delays
    // keep their state.
    lowShelf.reset();
    highShelf.reset();
    alignmentDelay.reset();

    for (auto& shaper : shapers)
        shaper.reset();
}

void Compressor::settleNow() noexcept
{
    enableCrossfader.settle();
    phatCrossfader.settle();
    setAmount (amount, true);   // the Phat make-up as the settled switch has it

    // These three have targets that setAmount sets; the others are snapped below to values derived
    // from amount directly.
    for (auto* smoother : { &thresholdSmoother, &ratioSmoother, &makeUpSmoother })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    amountSmoother.setCurrentAndTargetValue (amount);
    phatAmountSmoother.setCurrentAndTargetValue (amount);
    phatDriveSmoother.setCurrentAndTargetValue (phatDriveFor (amount));
    parallelSmoother.setCurrentAndTargetValue (0.05f * amount);
    // armed and holdCounter are left as they are; only the ratio is placed at its target.
    currentRatio = ratioSmoother.getTargetValue();
    updateTimeConstants (amount);
}

void Compressor::updatePhatShelves (float phatAmount) noexcept
{
    // Skips both coefficient calculations while the Phat amount holds still.
    if (pluginCore::approximatelyEqual (phatAmount, shelfAmount))
        return;

    shelfAmount = phatAmount;

    // The low shelf gains 0.7 dB per unit of Phat amount and the high shelf 0.4 dB: at 1, +0.7 dB
    // at 150 Hz and +0.4 dB at 6 kHz.
    lowShelf.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (
        currentSampleRate, lowShelfFrequency, shelfQ, decibelsToGain (0.7f * phatAmount)));
    highShelf.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (
        currentSampleRate, highShelfFrequency, shelfQ, decibelsToGain (0.4f * phatAmount)));
}

void Compressor::followOvershoot (DetectorState& s, float over, float ratio) const noexcept
{
    if (s.hold > 0)
        --s.hold;

    const float e = s.overshoot;

    // Example: smoothed overshoot 2 dB and a new over of 8 dB jump by 6 dB, more than 5, so the
    // ratio becomes 4 and then glides back toward the target.
    if (s.armed && s.hold == 0 && over - e > transientTriggerDb)
    {
        s.hold = holdLength;
        s.ratio = transientRatio;
        s.armed = false;
    }
    else if (! s.armed && over - e < transientRearmDb)
    {
        s.armed = true;
    }

    // Selects rather than branches: with noisy material the direction is unpredictable.
    const bool rising = over > e;
    const float smoothing = rising ? attackCoefficient : releaseCoefficient;
    const float ratioSmoothing = rising ? ratioRiseCoefficient : ratioFallCoefficient;
    // One-pole step toward over. The ratio's coefficient is also chosen by the overshoot's
    // direction, not by the ratio's: 3 ms while the overshoot rises, 500 ms while it falls.
    s.overshoot = over + (e - over) * smoothing;
    s.ratio = ratio + (s.ratio - ratio) * ratioSmoothing;
}

void Compressor::applyGainAtSample (int index, int numChannels, float thresholdDb, float ratio) noexcept
{
    float peakPower = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float x = workBuffer.getSample (ch, index);
        peakPower = juce::jmax (peakPower, x * x);
    }

    // Power envelope: a one-pole on the largest channel square with the fixed 4 ms coefficient.
    envelope = peakPower + (envelope - peakPower) * detectorCoefficient;

    float over = 3.0103f * std::log2 (juce::jmax (envelope, 1.0e-16f)) - thresholdDb;
    if (over < 0.0f)
        over = 0.0f;

    // The members go through DetectorState so that this path and applyGainToBlock share
    // followOvershoot; all four are written back.
    DetectorState state { smoothedOvershoot, currentRatio, armed, holdCounter };
    followOvershoot (state, over, ratio);
    smoothedOvershoot = state.overshoot;
    currentRatio = state.ratio;
    armed = state.armed;
    holdCounter = state.hold;

    const float r = juce::jmax (currentRatio, 1.0f);
    // Example: 6 dB of overshoot at ratio 4 gives -6 · 3/4 = -4.5 dB, a gain of about 0.596. A
    // ratio below 1 counts as 1, giving no reduction.
    const float gainDb = -smoothedOvershoot * (r - 1.0f) / r;
    const float gain = gainDb <= -100.0f ? 0.0f : decibelsToGain (gainDb);

    for (int ch = 0; ch < numChannels; ++ch)
        workBuffer.getWritePointer (ch)[index] *= gain;
}

void Compressor::applyGainToBlock (int numSamples, int numChannels, float thresholdDb, float ratio) noexcept
{
    using vmath::Vec4;

    float* const level = detectorBuffer.getWritePointer (0);  // envelope, then overshoot, then gain
    float* const divisor = detectorBuffer.getWritePointer (1);
    float* const left = workBuffer.getWritePointer (0);
    // With one channel, right aliases left, so the larger square is that channel's own power.
    float* const right = workBuffer.getWritePointer (numChannels > 1 ? 1 : 0);

    // Power envelope: a one-pole on the larger of the channels' squares.
    float env = envelope;
    const float detector = detectorCoefficient;
    int start = 0;

    {
        // env[n] = c env[n-1] + (1 - c) p[n], four samples at a time as a prefix sum: the one-pole's
        // chain of three dependent steps per sample would otherwise set the pace.
        const auto c1 = Vec4::broadcast (detector);
        const auto c2 = Vec4::broadcast (detector * detector);
        const auto rest = Vec4::broadcast (1.0f - detector);
        // Lane k of the result is the sum over j ≤ k of c^(k-j) · b[j], plus c^(k+1) times the
        // last envelope of the previous group; p holds c through c⁴ for that last term.
        alignas (16) const float p[4] = { detector, detector * detector, detector * detector * detector,
                                          detector * detector * detector * detector };
        const auto powers = Vec4::load (p);
        auto previous = Vec4::broadcast (env);

        for (; start + 4 <= numSamples; start += 4)
        {
            const auto l = Vec4::load (left + start);
            const auto r = Vec4::load (right + start);
            const auto power = vmath::vmax (vmath::vmax (l * l, r * r), Vec4::broadcast (0.0f));
            const auto b = rest * power;
            // Two shift-and-add steps form the weighted prefix sum: after s1 each lane includes
            // its neighbour below, after s2 also the two lanes below that.
            const auto s1 = b + c1 * vmath::shiftUpOne (b);
            const auto s2 = s1 + c2 * vmath::shiftUpTwo (s1);
            previous = s2 + powers * vmath::broadcastLast (previous);
            previous.store (level + start);
        }

        // The last lane carries the envelope into the scalar tail, and from there to the next
        // block.
        env = vmath::lastLane (previous);
    }

    for (int i = start; i < numSamples; ++i)
    {
        const float l = left[i] * left[i];
        const float r = right[i] * right[i];
        float p = juce::jmax (0.0f, l);
        p = juce::jmax (p, r);
        env = p + (env - p) * detector;
        level[i] = env;
    }

    envelope = env;

    // Overshoot over the threshold in dB, 10 log10 (env) as 3.0103 log2 (env).
    const int vectorEnd = numSamples & ~3;
    const auto floor = Vec4::broadcast (1.0e-16f);
    const auto zero = Vec4::broadcast (0.0f);
    const auto scale = Vec4::broadcast (3.0103f);
    const auto threshold = Vec4::broadcast (thresholdDb);

    auto overshoot = [&] (Vec4 e) noexcept { return vmath::vmax (scale * vmath::log2 (vmath::vmax (e, floor)) - threshold, zero); };

    for (int i = 0; i < vectorEnd; i += 4)
        overshoot (Vec4::load (level + i)).store (level + i);

    for (int i = vectorEnd; i < numSamples; ++i)
    {
        // Tail samples go through the same vector log2, one sample in all four lanes, so every
        // sample uses the same approximation.
        alignas (16) float lanes[4] = { level[i], level[i], level[i], level[i] };
        overshoot (Vec4::load (lanes)).store (lanes);
        level[i] = lanes[0];
    }

    // Transients, overshoot smoothing and ratio: the sequential part.
    DetectorState state { smoothedOvershoot, currentRatio, armed, holdCounter };

    // This pass is sequential because each sample's overshoot, ratio and hold depend on the
    // previous one. level receives the smoothed overshoot and divisor the ratio clamped to at
    // least 1.
    for (int i = 0; i < numSamples; ++i)
    {
        followOvershoot (state, level[i], ratio);
        level[i] = state.overshoot;
        divisor[i] = juce::jmax (state.ratio, 1.0f);
    }

    smoothedOvershoot = state.overshoot;
    currentRatio = state.ratio;
    armed = state.armed;
    holdCounter = state.hold;

    // Gains: 10^(g / 20) as 2^(g log2 (10) / 20), 0 at -100 dB or below.
    const auto one = Vec4::broadcast (1.0f);
    // 0.05 · log2(10) is log2(10)/20, so exp2 of gainDb times this equals 10^(gainDb/20).
    const auto exponentScale = Vec4::broadcast (0.05f * 3.32192809f);
    const auto silence = Vec4::broadcast (-100.0f);

    auto gainFor = [&] (Vec4 overshootDb, Vec4 r) noexcept
    {
        const auto gainDb = (zero - overshootDb) * (r - one) / r;
        const auto gain = vmath::exp2 (gainDb * exponentScale);
        return vmath::select (vmath::lessOrEqual (gainDb, silence), zero, gain);
    };

    for (int i = 0; i < vectorEnd; i += 4)
        gainFor (Vec4::load (level + i), Vec4::load (divisor + i)).store (level + i);

    for (int i = vectorEnd; i < numSamples; ++i)
    {
        alignas (16) float a[4] = { level[i], level[i], level[i], level[i] };
        alignas (16) float b[4] = { divisor[i], divisor[i], divisor[i], divisor[i] };
        gainFor (Vec4::load (a), Vec4::load (b)).store (a);
        level[i] = a[0];
    }

    // The level row now holds the gains and is applied to every channel.
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (workBuffer.getWritePointer (ch), level, numSamples);
}

void Compressor::processPhat (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), maximumChannels);

    // Phat off and settled: the buffer becomes the delayed dry. phatResting tells the next active
    // block to clear the Phat path first.
    if (! phatCrossfader.isOn() && phatCrossfader.isSettled())
    {
        phatResting = true;
        SampleDelay::process (dryDelays, dry);
        // Snapped so the wet share and the shelves start from the current amount when Phat
        // returns.
        phatAmountSmoother.setCurrentAndTargetValue (amount);

        // Channel by channel: the host's buffer must never be resized.
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, dry, ch, 0, numSamples);

        return;
    }

    if (phatResting)
        clearPhatPath();

    phatResting = false;
    phatDriveSmoother.setTargetValue (phatDriveFor (amount));
    // The drive gain (1 to 9) is applied before the shapers.
    phatDriveSmoother.applyGain (buffer, numSamples);

    // The shaper's work is independent from sample to sample: a pass of its own.
    for (int ch = 0; ch < numChannels; ++ch)
        shapers[(size_t) ch].process (shaperTable, buffer.getWritePointer (ch), numSamples);

    // dry is delayed in place here. process then uses dryBuffer as the delayed dry for the
    // parallel blend and the enable crossfade.
    SampleDelay::process (dryDelays, dry);

    // The wet share per sample; the shelves take the coefficients of the last one.
    phatAmountSmoother.setTargetValue (amount);
    const bool wetRamps = phatAmountSmoother.isSmoothing();
    float* const wetRamp = detectorBuffer.getWritePointer (0);  // free until the detector runs
    float c = phatAmountSmoother.getCurrentValue();

    if (wetRamps)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            c = phatAmountSmoother.getNextValue();
            // The wet share is 0.3 of the Phat amount: at 1, 30 % processed and 70 % delayed dry.
            wetRamp[i] = 0.3f * c;
        }
    }

    // c is the ramp's final value, or the current value when nothing glides.
    updatePhatShelves (c);

    // Alignment, blend with the delayed dry signal and both shelves, both channels in one vector:
    // three short recursions side by side.
    using vmath::Vec4;
    const auto one = Vec4::broadcast (1.0f);
    const auto constantWet = Vec4::broadcast (0.3f * c);
    // A mono buffer feeds channel 0 into both lanes.
    const int second = numChannels > 1 ? 1 : 0;

    // The alignment allpass and the blend in lanes 0 and 1, then both shelves as one cascade. The
    // allpass works on local state: the member's would go through memory on every sample (the
    // stores to the float arrays may alias it), lengthening its recursion.
    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getWritePointer (second);
    const float* const dryLeft = dry.getReadPointer (0);
    const float* const dryRight = dry.getReadPointer (second);
    auto thiran = alignmentDelay;

    const auto input = [&] (int i) noexcept
    {
        const auto wet = wetRamps ? Vec4::broadcast (wetRamp[i]) : constantWet;
        return wet * thiran.step (vmath::loadPair (left + i, right + i)) + (one - wet) * vmath::loadPair (dryLeft + i, dryRight + i);
    };

    const auto output = [&] (Vec4 y, int i) noexcept { vmath::storeHighPair (y, left + i, right + i); };

    StereoBiquad::processCascade (lowShelf, highShelf, numSamples, input, output);
    // The local allpass state is written back after the block.
    alignmentDelay = thiran;

    lowShelf.snapToZero();
    highShelf.snapToZero();

    // Crossfades the delayed dry against the blended, shelved signal into buffer.
    phatCrossfader.process (dry, buffer, buffer);
}

void Compressor::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), maximumChannels);

    // Nothing happens before prepare or on an empty buffer; channels beyond the second are not
    // touched.
    if (! prepared || numSamples <= 0 || numChannels <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    // settle() only raises a flag; the snap happens here, at the start of the next block.
    if (settlePending)
    {
        settlePending = false;
        settleNow();
    }

    // Off and settled: only the dry delay runs, so the latency stays at latencyInSamples.
    if (! enableCrossfader.isOn() && enableCrossfader.isSettled())
    {
        resting = true;
        SampleDelay::process (dryDelays, buffer);
        return;
    }

    // Back from a rest: what the detector and the Phat path held belongs to the audio before it.
    const bool restarting = resting;
    resting = false;

    if (restarting)
    {
        clearPhatPath();
        phatResting = false;
    }

    // Both follow the block (memory only grows).
    dryBuffer.setSize (numChannels, numSamples, false, false, true);
    workBuffer.setSize (numChannels, numSamples, false, false, true);
    detectorBuffer.setSize (2, numSamples, false, false, true);

    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    // buffer now holds the Phat output and dryBuffer the delayed dry.
    processPhat (dryBuffer, buffer);

    for (int ch = 0; ch < numChannels; ++ch)
        workBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    // After a rest the detector is rebuilt from this block's Phat output before any gain is
    // applied.
    if (restarting)
        startDetectorFrom (numSamples, numChannels);

    amountSmoother.setTargetValue (amount);

    // The per-sample path runs whenever a parameter glides, because the block path needs time
    // constants, threshold and ratio held fixed for the block.
    if (amountSmoother.isSmoothing() || thresholdSmoother.isSmoothing() || ratioSmoother.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            updateTimeConstants (amountSmoother.getNextValue());
            const float threshold = thresholdSmoother.getNextValue();
            applyGainAtSample (i, numChannels, threshold, ratioSmoother.getNextValue());
        }
    }
    else
    {
        updateTimeConstants (amount);
        const float threshold = thresholdSmoother.getCurrentValue();
        const float ratio = ratioSmoother.getCurrentValue();

        if (blockDetector)
            applyGainToBlock (numSamples, numChannels, threshold, ratio);
        else
            for (int i = 0; i < numSamples; ++i)
                applyGainAtSample (i, numChannels, threshold, ratio);
    }

    // Make-up applies to the compressed signal only, before the parallel dry is added.
    makeUpSmoother.applyGain (workBuffer, numSamples);

    // The parallel dry share is 5 % of the amount: 0.025 at 0.5 and 0.05 at 1.
    parallelSmoother.setTargetValue (0.05f * amount);

    if (parallelSmoother.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float p = parallelSmoother.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
                workBuffer.getWritePointer (ch)[i] += p * dryBuffer.getSample (ch, i);
        }
    }
    else
    {
        const float p = parallelSmoother.getCurrentValue();

        for (int ch = 0; ch < numChannels; ++ch)
            workBuffer.addFrom (ch, 0, dryBuffer, ch, 0, numSamples, p);
    }

    enableCrossfader.process (dryBuffer, workBuffer, buffer);

    // A state that went non-finite (the detector, the shelves, the alignment) would stay so.
    bool finite = std::isfinite (envelope) && std::isfinite (smoothedOvershoot) && std::isfinite (currentRatio);
    // Only the last sample of each channel is checked, along with the three detector states.
    for (int ch = 0; ch < numChannels; ++ch)
        finite = finite && std::isfinite (buffer.getSample (ch, numSamples - 1));

    if (! finite)
    {
        clearDetector();
        clearPhatPath();
    }
}
} // namespace zv::Grelm2
