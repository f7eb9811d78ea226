#include "engine/DriveChannel.h"

#include "engine/CpuDispatch.h"
#include "utilities/MathUtils.h"

namespace zv::Grelm2
{
using pluginCore::approximatelyEqual;

namespace
{
    constexpr float log2Of10 = 3.32192809488736f;
    constexpr float log2OfE = 1.44269504088896f;
    constexpr float smallestNormal = 1.17549435e-38f;
}

DriveChannel::DriveChannel (float asymmetry)
    : clipper (asymmetry), kernelTable (&kernels::active())
{
    workBuffer.clear();
    setDrive (0.0f, false);
}

void DriveChannel::prepare (double sampleRate, int maxBlockSize)
{
    dcBlocker.prepare (sampleRate);

    characterMix.reset (sampleRate, 0.01);
    updateCharacterMix (true);
    setCharacterCurve (characterMix.getCurrentValue());

    reserve (maxBlockSize);
}

void DriveChannel::reserve (int numSamples)
{
    if (workBuffer.getNumChannels() != 1 || workBuffer.getNumSamples() < numSamples)
        workBuffer.setSize (1, 2 * numSamples, false, false, true);
}

void DriveChannel::reset() noexcept
{
    workBuffer.clear();
    dcBlocker.reset();
    characterMix.setCurrentAndTargetValue (characterMix.getTargetValue());
}

void DriveChannel::settle() noexcept
{
    characterMix.setCurrentAndTargetValue (characterMix.getTargetValue());

    // The curve's gains move only while a mix is on; at mix 0 they wait where they are.
    if (! approximatelyEqual (characterMix.getCurrentValue(), 0.0f))
    {
        setCharacterCurve (characterMix.getCurrentValue());
        characterPreGain.setCurrent (characterPreGainTarget);
        characterOutputScale.setCurrent (characterOutputScaleTarget);
    }

    preGain.setCurrent (preGainTarget);
    dryGain.setCurrent (dryGainTarget);
    wetGain.setCurrent (drive);
    postGain.setCurrent (postGainTarget);
}

//==============================================================================
void DriveChannel::setDrive (float newDrive, bool force) noexcept
{
    if (! force && approximatelyEqual (newDrive, drive))
        return;

    drive = newDrive;
    dryGainTarget = 1.0f - newDrive;
    preGainTarget = std::pow (16.0f, newDrive);
    postGainTarget = 1.0f;
    updateCharacterMix (force);
}

void DriveChannel::setCharacter (float newCharacter) noexcept
{
    if (approximatelyEqual (newCharacter, character))
        return;

    character = newCharacter;
    characterPower = std::pow (juce::jlimit (0.0f, 1.0f, newCharacter), 0.85f);
    updateCharacterMix (false);
}

float DriveChannel::computeMix (float driveValue) const noexcept
{
    const float shapedDrive = std::pow (juce::jlimit (0.0f, 1.0f, driveValue), 0.8f);
    return juce::jlimit (0.0f, 1.0f, (0.2f + 0.8f * shapedDrive) * characterPower);
}

void DriveChannel::updateCharacterMix (bool immediate) noexcept
{
    const float mix = computeMix (drive);

    if (immediate)
        characterMix.setCurrentAndTargetValue (mix);
    else
        characterMix.setTargetValue (mix);
}

void DriveChannel::setCharacterCurve (float mix) noexcept
{
    const float e = juce::jlimit (0.0f, 1.0f, mix);
    characterPreGainTarget = std::pow (10.0f, e);

    const float base = 0.2f + 9.8f * e;
    kPositive = juce::jlimit (0.05f, 12.0f, (1.0f + 0.22f * e) * base);
    kNegative = juce::jlimit (0.05f, 12.0f, (1.0f - 0.22f * e) * base);

    dPositive = 1.0f - std::exp (-kPositive);
    dNegative = 1.0f - std::exp (-kNegative);

    if (dPositive <= 1.0e-6f) dPositive = 1.0e-6f;
    if (dNegative <= 1.0e-6f) dNegative = 1.0e-6f;

    normaliserPositive = 1.0f / dPositive;
    normaliserNegative = 1.0f / dNegative;
    characterOutputScaleTarget = outputScale;
    curveMix = mix;
}

void DriveChannel::ensureCurve (float mix) noexcept
{
    // The curve is a pure function of the mix: rebuild it only when the mix moved.
    if (mix != curveMix)
        setCharacterCurve (mix);
}

float DriveChannel::shapeCharacter (float x) const noexcept
{
    const bool negative = std::signbit (x);
    const float k = negative ? kNegative : kPositive;
    const float normaliser = negative ? normaliserNegative : normaliserPositive;
    // Same exponential as the vectorised block loop, so both give identical samples.
    const float y = (1.0f - vmath::exp (-k * std::abs (x))) * normaliser;
    return negative ? -y : y;
}

void DriveChannel::processCharacter (int numSamples) noexcept
{
    float* wet = workBuffer.getWritePointer (0);

    if (! characterMix.isSmoothing())
    {
        const float mix = characterMix.getTargetValue();

        if (approximatelyEqual (mix, 0.0f))
            return;

        ensureCurve (mix);

        // Settled gains: the whole block shares one curve and one set of gains.
        if (characterPreGain.getCurrent() == characterPreGainTarget
            && characterOutputScale.getCurrent() == characterOutputScaleTarget)
        {
            using namespace vmath;
            const auto preGainV = Vec4::broadcast (characterPreGainTarget);
            const auto scaleV = Vec4::broadcast (characterOutputScaleTarget);
            const auto blendV = Vec4::broadcast (juce::jlimit (0.0f, 1.0f, mix / 0.1f));
            const auto kPos = Vec4::broadcast (-kPositive), kNeg = Vec4::broadcast (-kNegative);
            const auto nPos = Vec4::broadcast (normaliserPositive), nNeg = Vec4::broadcast (normaliserNegative);
            const auto one = Vec4::broadcast (1.0f);

            int i = 0;

            for (; i + 4 <= numSamples; i += 4)
            {
                const auto x = Vec4::load (wet + i);
                const auto u = preGainV * x;
                const auto negative = signMask (u);
                const auto k = select (negative, kNeg, kPos);
                const auto normaliser = select (negative, nNeg, nPos);
                const auto a = xorBits ((one - exp (k * absolute (u))) * normaliser, signBits (u));
                (x + (a * scaleV - x) * blendV).store (wet + i);
            }

            const float blend = juce::jlimit (0.0f, 1.0f, mix / 0.1f);

            for (; i < numSamples; ++i)
            {
                const float a = shapeCharacter (characterPreGainTarget * wet[i]);
                wet[i] = wet[i] + (a * characterOutputScaleTarget - wet[i]) * blend;
            }

            return;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float mix = characterMix.getNextValue();

        if (approximatelyEqual (mix, 0.0f))
            continue;

        ensureCurve (mix);
        const float pre = characterPreGain.follow (characterPreGainTarget);
        const float a = shapeCharacter (pre * wet[i]);
        const float scale = characterOutputScale.follow (characterOutputScaleTarget);
        const float blend = juce::jlimit (0.0f, 1.0f, mix / 0.1f);
        wet[i] = wet[i] + (a * scale - wet[i]) * blend;
    }
}

//==============================================================================
bool DriveChannel::isAtRest() const noexcept
{
    if (drive != 0.0f || characterMix.isSmoothing())
        return false;

    // With a mix of 0 the character curve is bypassed and its gains stand still; otherwise the
    // curve must be the mix's and its gains at their targets, or the block would move them.
    const float mix = characterMix.getTargetValue();
    const bool characterSettled = approximatelyEqual (mix, 0.0f)
                                  || (curveMix == mix
                                      && characterPreGain.getCurrent() == characterPreGainTarget
                                      && characterOutputScale.getCurrent() == characterOutputScaleTarget);

    return characterSettled
        && wetGain.getCurrent() == 0.0f && dryGain.getCurrent() == 1.0f
        && preGain.getCurrent() == preGainTarget && postGain.getCurrent() == postGainTarget;
}

void DriveChannel::followAtRest (const float* data, int numSamples) noexcept
{
    kernels::DriveRestCurve curve {};
    const float mix = characterMix.getTargetValue();
    curve.active = ! approximatelyEqual (mix, 0.0f);

    if (curve.active)
    {
        // Settled (isAtRest): the curve is the mix's and its gains are at their targets.
        curve.preGain = characterPreGainTarget;
        curve.outputScale = characterOutputScaleTarget;
        curve.blend = juce::jlimit (0.0f, 1.0f, mix / 0.1f);
        curve.kPositive = -kPositive * log2OfE;
        curve.kNegative = -kNegative * log2OfE;
        curve.normaliserPositive = normaliserPositive;
        curve.normaliserNegative = normaliserNegative;
    }

    kernels::DriveDcState dc { dcBlocker.getCoefficient(), dcBlocker.getLastInput(), dcBlocker.getLastOutput() };
    kernelTable->driveRest (data, numSamples, curve, dc, clipper.getPositiveGain(), -clipper.getNegativeGain());
    dcBlocker.setState (dc.lastInput, dc.lastOutput);
}

void DriveChannel::processBlock (float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Settled at drive 0 the mix is 1 x dry + 0 x wet: the samples as they came. The DC blocker
    // still follows the wet signal, so that waking finds it where it would be.
    if (isAtRest())
    {
        followAtRest (data, numSamples);
        return;
    }

    if (workBuffer.getNumSamples() < numSamples)
        workBuffer.setSize (1, 2 * numSamples, false, false, true);

    float* wet = workBuffer.getWritePointer (0);
    std::copy (data, data + numSamples, wet);

    preGain.apply (wet, numSamples, preGainTarget);

    {
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
            clipper.processVector (clipper.processVector (vmath::Vec4::load (wet + i))).store (wet + i);

        for (; i < numSamples; ++i)
            wet[i] = clipper.processSample (clipper.processSample (wet[i]));
    }

    processCharacter (numSamples);
    postGain.apply (wet, numSamples, postGainTarget);
    dcBlocker.process (wet, numSamples);
    dryGain.apply (data, numSamples, dryGainTarget);
    wetGain.apply (wet, numSamples, drive);

    juce::FloatVectorOperations::add (data, wet, numSamples);
}

//==============================================================================
// The modulated path. Each gain follows c += (t - c) / 256 per sample (snapping within 1e-5) toward
// a target that holds for the F samples of one host sample. Over those F samples that is
// c(k) = t + d r^k with d = c - t and r = 255/256, so the gains are computed in closed form four
// samples at a time; only one step per host sample remains sequential. The per-sample part is a
// kernel (Kernels.h), built for each instruction set.
namespace
{
    using namespace vmath;
    using HostArrays = kernels::DriveHostArrays;

    constexpr int hostChunk = HostArrays::chunk;   // host samples per pass; the per-host arrays live on the stack
    constexpr float followRatio = 1.0f - 1.0f / static_cast<float> (GainRamp::rampLength);   // exact
    constexpr float snapDistance = 1.0e-5f;
    // A step k moves by d r^k unless the distance before it, d r^(k-1), was already within the snap.
    constexpr float snapAfterStep = snapDistance * followRatio;

    struct FollowPowers
    {
        float r[9] {};   // r^0 .. r^8

        constexpr FollowPowers()
        {
            r[0] = 1.0f;
            for (int k = 1; k < 9; ++k)
                r[k] = r[k - 1] * followRatio;
        }
    };

    constexpr FollowPowers followPowers;

    /** One host sample of a follow, in closed form: returns the distance it started from and leaves
        the gain where the last of the F samples left it. */
    inline float followHost (float& current, float target, float rF) noexcept
    {
        const float d = current - target;
        const float dF = d * rF;
        current = target + (std::abs (dF) >= snapAfterStep ? dF : 0.0f);
        return d;
    }

    /** Follows a gain through four host samples at once. Without snapping, the gain at the end of
        host sample j is c(j) = r^F c(j-1) + (1 - r^F) t(j), a first-order recursion that runs as a
        prefix sum over the four. Writes the distances each host sample starts from; returns false,
        leaving everything as it was, when a snap could happen among them (the caller then steps
        them one at a time). */
    struct FollowScan
    {
        Vec4 rF, rF2, rFPowers, rest;

        explicit FollowScan (float r) noexcept
            : rF (Vec4::broadcast (r)), rF2 (Vec4::broadcast (r * r)), rest (Vec4::broadcast (1.0f - r))
        {
            alignas (16) const float p[4] = { r, r * r, r * r * r, r * r * r * r };
            rFPowers = Vec4::load (p);
        }

        bool run (float& current, const float* targets, float* distances) const noexcept
        {
            const auto t = Vec4::load (targets);
            const auto start = Vec4::broadcast (current);
            const auto b = t * rest;
            const auto s1 = b + rF * shiftUpOne (b);
            const auto ends = s1 + rF2 * shiftUpTwo (s1) + rFPowers * start;
            const auto d = delayedByOne (ends, start) - t;

            if (anyLane (lessThan (absolute (d * rF), Vec4::broadcast (snapAfterStep))))
                return false;

            d.store (distances);
            current = lastLane (ends);
            return true;
        }
    };
}

void DriveChannel::processModulated (float* data, const float* drivePerHostSample, int numHostSamples, int factor) noexcept
{
    if (numHostSamples <= 0 || factor <= 0)
        return;

    switch (factor)
    {
        case 1:  runModulated<1> (data, drivePerHostSample, numHostSamples); break;
        case 2:  runModulated<2> (data, drivePerHostSample, numHostSamples); break;
        case 4:  runModulated<4> (data, drivePerHostSample, numHostSamples); break;
        case 8:  runModulated<8> (data, drivePerHostSample, numHostSamples); break;
        default: jassertfalse; return;   // not an oversampling factor
    }

    // Leave the scalar state as the last host sample left it.
    const float lastDrive = drivePerHostSample[numHostSamples - 1];
    drive = lastDrive;
    dryGainTarget = 1.0f - lastDrive;
    preGainTarget = std::pow (16.0f, lastDrive);
    postGainTarget = 1.0f;
    updateCharacterMix (true);
}

template <int F>
void DriveChannel::runModulated (float* data, const float* drives, int numHostSamples) noexcept
{
    static_assert (HostArrays::settledOutputScale == outputScale);
    static_assert (HostArrays::gainRampLength == GainRamp::rampLength);
    HostArrays h;
    kernels::DriveDcState dc { dcBlocker.getCoefficient(), dcBlocker.getLastInput(), dcBlocker.getLastOutput() };

    const float rF = followPowers.r[F];
    const FollowScan scan (rF);
    const auto& chunkKernels = kernelTable->driveChunk[kernels::driveFactorIndex (F)];
    const float posGain = clipper.getPositiveGain();
    const float negGain = -clipper.getNegativeGain();

    float pre = preGain.getCurrent(), post = postGain.getCurrent();
    float wetG = wetGain.getCurrent(), dry = dryGain.getCurrent();
    float charPre = characterPreGain.getCurrent(), scale = characterOutputScale.getCurrent();
    float lastNonZeroMix = -1.0f;

    for (int j0 = 0; j0 < numHostSamples; j0 += hostChunk)
    {
        const int numHost = std::min (hostChunk, numHostSamples - j0);
        const int paddedHost = (numHost + HostArrays::padding - 1) & ~(HostArrays::padding - 1);
        const float* e = drives + j0;

        // 1. Per host sample, four at a time: 16^e, the character mix of e and the curve of that mix.
        {
            std::copy (e, e + numHost, h.tWet);
            std::fill (h.tWet + numHost, h.tWet + paddedHost, e[numHost - 1]);

            const auto zero = Vec4::broadcast (0.0f), one = Vec4::broadcast (1.0f);
            const auto characterPowerV = Vec4::broadcast (characterPower);

            // Several loops with short dependency chains overlap far better than one long one.
            for (int j = 0; j < paddedHost; j += 4)
            {
                const auto ev = Vec4::load (h.tWet + j);
                exp2 (ev * Vec4::broadcast (4.0f)).store (h.tPre + j);
                (one - ev).store (h.tDry + j);

                // e^0.8 = 2^(0.8 log2 e), 0 for e = 0 (the log is taken of 1 there and discarded).
                const auto clamped = vmin (vmax (ev, zero), one);
                const auto tiny = lessThan (clamped, Vec4::broadcast (smallestNormal));
                (log2 (select (tiny, one, clamped)) * Vec4::broadcast (0.8f)).store (h.mix + j);
            }

            for (int j = 0; j < paddedHost; j += 4)
            {
                const auto ev = Vec4::load (h.tWet + j);
                const auto tiny = lessThan (vmin (vmax (ev, zero), one), Vec4::broadcast (smallestNormal));
                const auto shaped = andNotBits (tiny, exp2 (Vec4::load (h.mix + j)));
                vmin (vmax ((Vec4::broadcast (0.2f) + Vec4::broadcast (0.8f) * shaped) * characterPowerV, zero), one).store (h.mix + j);
            }

            for (int j = 0; j < paddedHost; j += 4)
            {
                const auto mix = Vec4::load (h.mix + j);
                exp2 (mix * Vec4::broadcast (log2Of10)).store (h.tChar + j);

                const auto base = Vec4::broadcast (0.2f) + Vec4::broadcast (9.8f) * mix;
                const auto kp = vmin (vmax ((one + Vec4::broadcast (0.22f) * mix) * base, Vec4::broadcast (0.05f)), Vec4::broadcast (12.0f));
                const auto kn = vmin (vmax ((one - Vec4::broadcast (0.22f) * mix) * base, Vec4::broadcast (0.05f)), Vec4::broadcast (12.0f));
                (kp * Vec4::broadcast (-log2OfE)).store (h.kPos + j);
                (kn * Vec4::broadcast (-log2OfE)).store (h.kNeg + j);

                // A mix of 0 bypasses the curve: blend 0 leaves the clipped sample as it is.
                const auto active = greaterThan (mix, Vec4::broadcast (smallestNormal));
                // From a mix of 0.1 the quotient is at least 1 and the blend exactly 1: the division is
                // needed only when some lane is below.
                const auto blend = allLanes (greaterOrEqual (mix, Vec4::broadcast (0.1f)))
                                       ? one
                                       : vmin (vmax (mix / Vec4::broadcast (0.1f), zero), one);
                andBits (active, blend).store (h.blend + j);
            }

            for (int j = 0; F > 1 && j < paddedHost; j += 4)
            {
                const auto dp = vmax (one - exp2NonPositive (Vec4::load (h.kPos + j)), Vec4::broadcast (1.0e-6f));
                const auto dn = vmax (one - exp2NonPositive (Vec4::load (h.kNeg + j)), Vec4::broadcast (1.0e-6f));
                (one / dp).store (h.nPos + j);
                (one / dn).store (h.nNeg + j);
            }
        }

        // Post gain and output scale reach their fixed targets exactly and then never move again.
        const bool settledAtStart = post == 1.0f && scale == outputScale;

        // 2. The sequential part: where each gain stands when each host sample begins.
        {
            const auto stepEach = [&] (float& gain, const float* targets, float* distances, int count) noexcept
            {
                for (int q = 0; q < count; ++q)
                    distances[q] = followHost (gain, targets[q], rF);
            };

            const auto stepCharacter = [&] (int j, int count) noexcept
            {
                for (int q = j; q < j + count; ++q)
                {
                    if (h.mix[q] > smallestNormal)
                    {
                        h.dChar[q] = followHost (charPre, h.tChar[q], rF);
                    }
                    else
                    {
                        // The curve is bypassed and its gains stand still.
                        h.tChar[q] = charPre;
                        h.dChar[q] = 0.0f;
                    }
                }
            };

            const int wholeHost = numHost & ~3;

            for (int j = 0; j < wholeHost; j += 4)
            {
                if (! scan.run (pre, h.tPre + j, h.dPre + j))
                    stepEach (pre, h.tPre + j, h.dPre + j, 4);

                if (! scan.run (wetG, h.tWet + j, h.dWet + j))
                    stepEach (wetG, h.tWet + j, h.dWet + j, 4);

                if (! scan.run (dry, h.tDry + j, h.dDry + j))
                    stepEach (dry, h.tDry + j, h.dDry + j, 4);

                const auto active = greaterThan (Vec4::load (h.mix + j), Vec4::broadcast (smallestNormal));

                if (! (allLanes (active) && scan.run (charPre, h.tChar + j, h.dChar + j)))
                    stepCharacter (j, 4);
            }

            stepEach (pre, h.tPre + wholeHost, h.dPre + wholeHost, numHost - wholeHost);
            stepEach (wetG, h.tWet + wholeHost, h.dWet + wholeHost, numHost - wholeHost);
            stepEach (dry, h.tDry + wholeHost, h.dDry + wholeHost, numHost - wholeHost);
            stepCharacter (wholeHost, numHost - wholeHost);

            if (! settledAtStart)
            {
                for (int j = 0; j < numHost; ++j)
                {
                    h.tPost[j] = 1.0f;
                    h.dPost[j] = followHost (post, 1.0f, rF);

                    if (h.mix[j] > smallestNormal)
                    {
                        h.tScale[j] = outputScale;
                        h.dScale[j] = followHost (scale, outputScale, rF);
                    }
                    else
                    {
                        h.tScale[j] = scale;
                        h.dScale[j] = 0.0f;
                    }
                }
            }

            for (int j = numHost - 1; j >= 0; --j)
            {
                if (h.mix[j] > smallestNormal)
                {
                    lastNonZeroMix = h.mix[j];
                    break;
                }
            }
        }

        for (int j = numHost; j < paddedHost + 1 && j < HostArrays::size; ++j)
        {
            h.dPre[j] = h.dWet[j] = h.dDry[j] = h.dPost[j] = h.dChar[j] = h.dScale[j] = 0.0f;
            h.tPost[j] = 1.0f;
            h.tScale[j] = outputScale;
        }

        // 3. Per oversampled sample, four at a time.
        float* block = data + static_cast<size_t> (j0) * F;

        chunkKernels[settledAtStart ? 1 : 0] (block, numHost, h, dc, posGain, negGain);
    }

    dcBlocker.setState (dc.lastInput, dc.lastOutput);
    preGain.setCurrent (pre);
    postGain.setCurrent (post);
    wetGain.setCurrent (wetG);
    dryGain.setCurrent (dry);
    characterPreGain.setCurrent (charPre);
    characterOutputScale.setCurrent (scale);

    if (lastNonZeroMix >= 0.0f)
        ensureCurve (lastNonZeroMix);
}

} // namespace zv::Grelm2
