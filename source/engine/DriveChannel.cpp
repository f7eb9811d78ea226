#include "engine/DriveChannel.h"

#include "utilities/MathUtils.h"

namespace zv::Grelm2
{
using pluginCore::approximatelyEqual;

namespace
{
    constexpr float log2Of10 = 3.32192809488736f;
    constexpr float smallestNormal = 1.17549435e-38f;
}

DriveChannel::DriveChannel (float asymmetry)
    : clipper (asymmetry)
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

    // With a mix of 0 the character curve is bypassed and its gains stand still; otherwise they
    // must have reached their targets, or the block would move them.
    const bool characterSettled = approximatelyEqual (characterMix.getTargetValue(), 0.0f)
                                  || (characterPreGain.getCurrent() == characterPreGainTarget
                                      && characterOutputScale.getCurrent() == characterOutputScaleTarget);

    return characterSettled
        && wetGain.getCurrent() == 0.0f && dryGain.getCurrent() == 1.0f
        && preGain.getCurrent() == preGainTarget && postGain.getCurrent() == postGainTarget;
}

void DriveChannel::processBlock (float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Settled at drive 0 the mix is 1 x dry + 0 x wet: the samples as they came.
    if (isAtRest())
    {
        dcBlocker.reset();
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
// samples at a time; only one step per host sample remains sequential. The DC blocker's recursion
// runs four samples at a time as a prefix sum. Everything else is per-lane arithmetic.
namespace
{
    using namespace vmath;

    constexpr int hostChunk = 64;   // host samples per pass; the per-host arrays live on the stack
    constexpr float followRatio = 1.0f - 1.0f / static_cast<float> (GainRamp::rampLength);   // exact
    constexpr float snapDistance = 1.0e-5f;
    // A step k moves by d r^k unless the distance before it, d r^(k-1), was already within the snap.
    constexpr float snapAfterStep = snapDistance * followRatio;
    constexpr float log2OfE = 1.44269504088896f;
    constexpr float settledOutputScale = 0.625f;   // the character output scale's only target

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
    alignas (16) constexpr float pairPowers[4] = { followRatio, followRatio * followRatio, followRatio, followRatio * followRatio };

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

    /** t + d r^k, lane by lane, with the step dropped once it is within the snap distance. */
    inline Vec4 followLanes (Vec4 target, Vec4 distance, Vec4 rk) noexcept
    {
        const auto dk = distance * rk;
        return target + andBits (dk, greaterOrEqual (absolute (dk), Vec4::broadcast (snapAfterStep)));
    }

    /** Per-host arrays of one chunk (padded to whole vectors). */
    struct HostArrays
    {
        static constexpr int size = hostChunk + 4;
        alignas (16) float tPre[size], dPre[size], tChar[size], dChar[size], tWet[size], dWet[size];
        alignas (16) float tDry[size], dDry[size], tPost[size], dPost[size], tScale[size], dScale[size];
        alignas (16) float kPos[size], kNeg[size], nPos[size], nNeg[size], blend[size], mix[size];
    };

    template <int F>
    inline Vec4 expand (const float* a, int j) noexcept
    {
        if constexpr (F == 1)
            return Vec4::load (a + j);
        else if constexpr (F == 2)
            return loadPairsDuplicated (a + j);
        else
            return Vec4::broadcast (a[j]);
    }

    /** DC blocker y = x - x1 + R y1 on four samples at once. */
    struct DcScan
    {
        Vec4 previousIn, previousOut;   // lane 3 holds x1 and y1
        Vec4 r1, r2, powers;            // R, R^2 and { R, R^2, R^3, R^4 }

        DcScan (float R, float x1, float y1) noexcept
            : previousIn (Vec4::broadcast (x1)), previousOut (Vec4::broadcast (y1)),
              r1 (Vec4::broadcast (R)), r2 (Vec4::broadcast (R * R))
        {
            alignas (16) const float p[4] = { R, R * R, R * R * R, R * R * R * R };
            powers = Vec4::load (p);
        }

        Vec4 process (Vec4 x) noexcept
        {
            const auto w = x - delayedByOne (x, previousIn);
            const auto s1 = w + r1 * shiftUpOne (w);
            const auto s2 = s1 + r2 * shiftUpTwo (s1);
            const auto y = s2 + powers * broadcastLast (previousOut);
            previousIn = x;
            previousOut = y;
            return y;
        }

        /** After a vector of which only the first count lanes were real samples. */
        void keepLane (int count) noexcept
        {
            alignas (16) float in[4], out[4];
            previousIn.store (in);
            previousOut.store (out);
            previousIn = Vec4::broadcast (in[count - 1]);
            previousOut = Vec4::broadcast (out[count - 1]);
        }

        void store (DcBlocker& blocker) const noexcept
        {
            alignas (16) float in[4], out[4];
            previousIn.store (in);
            previousOut.store (out);
            blocker.setState (in[3], out[3]);
        }
    };

    inline Vec4 rationalClip (Vec4 u) noexcept
    {
        const auto q = ((u + Vec4::broadcast (3.0f)) * u + Vec4::broadcast (6.0f)) * u;
        return q / (q + Vec4::broadcast (12.0f));
    }

    /** The follow steps of the lanes: r^k for the position k (1..F) of each sample in its host sample. */
    template <int F>
    inline Vec4 lanePowers (int i) noexcept
    {
        if constexpr (F == 1)
            return Vec4::broadcast (followPowers.r[1]);
        else if constexpr (F == 2)
            return Vec4::load (pairPowers);
        else
            return Vec4::load (followPowers.r + 1 + (i % F));
    }

    /** Runs fn (vector index i, host index j) over the padded chunk; for F >= 4 the host index is the
        same for F / 4 vectors in a row, so its per-host values are expanded once. */
    template <int F, typename Fn>
    inline void forEachVector (int numHost, Fn&& fn) noexcept
    {
        if constexpr (F >= 4)
        {
            for (int j = 0; j < numHost; ++j)
                for (int k = 0; k < F; k += 4)
                    fn (j * F + k, j);
        }
        else
        {
            const int paddedOver = (numHost * F + 3) & ~3;

            for (int i = 0; i < paddedOver; i += 4)
                fn (i, i / F);
        }
    }

    /** The per-sample drive step over one chunk, in short passes: long dependency chains in one loop
        would leave the core waiting, short ones let it overlap many vectors. Settled: post gain 1 and
        output scale at its target (the usual case). */
    template <int F, bool settled>
    void runKernel (float* block, int numHost, const HostArrays& h, DcScan& dc, Vec4 posGain, Vec4 negGain) noexcept
    {
        constexpr int maxOver = hostChunk * F + 4;
        alignas (16) float x[maxOver], boosted[maxOver], clipped[maxOver];

        const int numOver = numHost * F;
        const int paddedOver = (numOver + 3) & ~3;
        std::copy (block, block + numOver, x);
        std::fill (x + numOver, x + paddedOver, 0.0f);

        // Boost.
        forEachVector<F> (numHost, [&] (int i, int j) noexcept
        {
            const auto rk = lanePowers<F> (i);
            (followLanes (expand<F> (h.tPre, j), expand<F> (h.dPre, j), rk) * Vec4::load (x + i)).store (boosted + i);
        });

        // The three clips. They keep the sign, so they run on the magnitude with the gain of the
        // input's side; only the first can see an argument large enough to need the cap.
        for (int i = 0; i < paddedOver; i += 4)
        {
            const auto b = Vec4::load (boosted + i);
            const auto gain = select (signMask (b), negGain, posGain);
            const auto m = rationalClip (vmin (absolute (b) * gain, Vec4::broadcast (1.0e6f)));
            rationalClip (m * gain).store (clipped + i);
        }

        for (int i = 0; i < paddedOver; i += 4)
        {
            const auto gain = select (signMask (Vec4::load (boosted + i)), negGain, posGain);
            rationalClip (Vec4::load (clipped + i) * gain).store (clipped + i);
        }

        // Character curve (on the same side: the pre-gain is positive, so u keeps the sign) and wet gain.
        forEachVector<F> (numHost, [&] (int i, int j) noexcept
        {
            const auto rk = lanePowers<F> (i);
            const auto b = Vec4::load (boosted + i);
            const auto negative = signMask (b);
            auto m = Vec4::load (clipped + i);

            const auto charPre = followLanes (expand<F> (h.tChar, j), expand<F> (h.dChar, j), rk);
            const auto scale = settled ? Vec4::broadcast (settledOutputScale) : followLanes (expand<F> (h.tScale, j), expand<F> (h.dScale, j), rk);
            const auto k = select (negative, expand<F> (h.kNeg, j), expand<F> (h.kPos, j));
            Vec4 normaliser;

            if constexpr (F == 1)
            {
                // One sample per curve: build only the side this sample takes (same arithmetic).
                const auto one = Vec4::broadcast (1.0f);
                normaliser = one / vmax (one - exp2NonPositive (k), Vec4::broadcast (1.0e-6f));
            }
            else
            {
                normaliser = select (negative, expand<F> (h.nNeg, j), expand<F> (h.nPos, j));
            }
            const auto shaped = (Vec4::broadcast (1.0f) - exp2NonPositive (k * (charPre * m))) * normaliser;
            m = m + (shaped * scale - m) * expand<F> (h.blend, j);

            auto v = orBits (m, signBits (b));

            if constexpr (! settled)
                v = v * followLanes (expand<F> (h.tPost, j), expand<F> (h.dPost, j), rk);

            (v * followLanes (expand<F> (h.tWet, j), expand<F> (h.dWet, j), rk)).store (clipped + i);
        });

        // DC blocker and dry mix.
        forEachVector<F> (numHost, [&] (int i, int j) noexcept
        {
            const auto rk = lanePowers<F> (i);
            const auto dry = followLanes (expand<F> (h.tDry, j), expand<F> (h.dDry, j), rk);
            (dry * Vec4::load (x + i) + dc.process (Vec4::load (clipped + i))).store (x + i);
        });

        std::copy (x, x + numOver, block);

        if (numOver < paddedOver)
            dc.keepLane (4 - (paddedOver - numOver));
    }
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
        default: runModulatedPlain (data, drivePerHostSample, numHostSamples, factor); break;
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
    static_assert (settledOutputScale == outputScale);
    HostArrays h;
    DcScan dc (dcBlocker.getCoefficient(), dcBlocker.getLastInput(), dcBlocker.getLastOutput());

    const float rF = followPowers.r[F];
    const FollowScan scan (rF);
    const auto posGain = Vec4::broadcast (clipper.getPositiveGain());
    const auto negGain = Vec4::broadcast (-clipper.getNegativeGain());

    float pre = preGain.getCurrent(), post = postGain.getCurrent();
    float wetG = wetGain.getCurrent(), dry = dryGain.getCurrent();
    float charPre = characterPreGain.getCurrent(), scale = characterOutputScale.getCurrent();
    float lastNonZeroMix = -1.0f;

    for (int j0 = 0; j0 < numHostSamples; j0 += hostChunk)
    {
        const int numHost = std::min (hostChunk, numHostSamples - j0);
        const int paddedHost = (numHost + 3) & ~3;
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

        if (settledAtStart)
            runKernel<F, true> (block, numHost, h, dc, posGain, negGain);
        else
            runKernel<F, false> (block, numHost, h, dc, posGain, negGain);
    }

    dc.store (dcBlocker);
    preGain.setCurrent (pre);
    postGain.setCurrent (post);
    wetGain.setCurrent (wetG);
    dryGain.setCurrent (dry);
    characterPreGain.setCurrent (charPre);
    characterOutputScale.setCurrent (scale);

    if (lastNonZeroMix >= 0.0f)
        ensureCurve (lastNonZeroMix);
}

void DriveChannel::runModulatedPlain (float* data, const float* drives, int numHostSamples, int factor) noexcept
{
    // Other factors than 1, 2, 4 and 8 (the engine never uses them): the algorithm sample by sample.
    float lastNonZeroMix = -1.0f;

    for (int j = 0; j < numHostSamples; ++j)
    {
        const float e = drives[j];
        const float preTarget = std::pow (16.0f, e);
        const float mix = computeMix (e);
        const bool active = ! approximatelyEqual (mix, 0.0f);

        if (active)
        {
            ensureCurve (mix);
            lastNonZeroMix = mix;
        }

        for (int f = 0; f < factor; ++f)
        {
            float& x = data[(size_t) j * (size_t) factor + (size_t) f];
            float m = clipper.processSample (clipper.processSample (clipper.processSample (preGain.follow (preTarget) * x)));

            if (active)
            {
                const float a = shapeCharacter (characterPreGain.follow (characterPreGainTarget) * m);
                const float scale = characterOutputScale.follow (characterOutputScaleTarget);
                m = m + (a * scale - m) * juce::jlimit (0.0f, 1.0f, mix / 0.1f);
            }

            const float v = m * postGain.follow (1.0f) * wetGain.follow (e);
            x = dryGain.follow (1.0f - e) * x + dcBlocker.processSample (v);
        }
    }

    if (lastNonZeroMix >= 0.0f)
        ensureCurve (lastNonZeroMix);
}

} // namespace zv::Grelm2
