#pragma once

// The engine's hottest loops as plain functions over plain state, built twice from one source
// (KernelBodies.h): for baseline x86-64 (KernelsBaseline.cpp) and for x86-64-v3, AVX2 with fused
// multiply-adds (KernelsV3.cpp). Each build fills a Table; CpuDispatch.h picks one per process.
//
// The state structs below are shared by both builds, so they stay trivial: no constructors, no
// member functions, nothing that either build would have to compile code for.

namespace zv::Grelm2::kernels
{
//==============================================================================
/** One 2x stage of the half-band polyphase IIR (JUCE's design): two cascades of first-order
    allpass sections, y = a x + v, v' = x - a y. Section k of the direct path runs in lanes 0 and 1
    (left, right), of the delayed path in lanes 2 and 3; the shorter path is padded with a = 1,
    an exact identity whose state stays 0. */
struct HalfBandStage
{
    static constexpr int maxSections = 4;

    int numSections;
    alignas (16) float coefficients[maxSections][4];
    alignas (16) float state[maxSections][4];
    alignas (16) float delayedOutput[4];   // down: the last delayed-path output (lanes 2 and 3)
};

/** Up to three stages each way (2x, 4x, 8x) and the first-order Thiran allpass that makes the
    whole latency a whole number of samples: y = x[n-1] + alpha (x[n] - y[n-1]). */
struct OversamplerState
{
    static constexpr int maxStages = 3;

    int numStages;
    HalfBandStage up[maxStages];
    HalfBandStage down[maxStages];
    bool fractionalDelayOn;
    float thiranAlpha;
    float thiranInput[2];
    float thiranOutput[2];
};

//==============================================================================
/** The drive's values per host sample for one chunk of its modulated path (see DriveChannel.cpp):
    where each gain heads (t...) and the distance it starts from (d...), the character curve's
    exponents (kPos, kNeg: -k log2 e), normalisers and blend, and the character mix. Padded to
    whole vectors of eight. */
struct DriveHostArrays
{
    static constexpr int chunk = 64;
    static constexpr int size = chunk + 8;
    static constexpr int padding = 8;   // host samples are computed in whole groups of this many
    static constexpr float settledOutputScale = 0.625f;   // the character output scale's only target
    static constexpr int gainRampLength = 256;            // GainRamp's, which every gain follows

    alignas (16) float tPre[size], dPre[size], tChar[size], dChar[size], tWet[size], dWet[size];
    alignas (16) float tDry[size], dDry[size], tPost[size], dPost[size], tScale[size], dScale[size];
    alignas (16) float kPos[size], kNeg[size], nPos[size], nNeg[size], blend[size], mix[size];
};

/** The drive's DC blocker y = x - x1 + R y1 between chunks. */
struct DriveDcState
{
    float coefficient, lastInput, lastOutput;
};

/** The drive's character curve at rest (drive 0, every gain settled), as its block path applies it:
    pre-gain, output scale, blend and the two sides' exponents (-k log2 e) and normalisers. Off
    when the mix is 0, which bypasses the curve. */
struct DriveRestCurve
{
    bool active;
    float preGain, outputScale, blend;
    float kPositive, kNegative, normaliserPositive, normaliserNegative;
};

/** The oversampling factors the drive's kernel is built for, as indices: 1, 2, 4 and 8. */
constexpr int driveFactorIndex (int factor) noexcept
{
    return factor == 1 ? 0 : factor == 2 ? 1 : factor == 4 ? 2 : factor == 8 ? 3 : -1;
}

//==============================================================================
struct Table
{
    const char* name;

    /** Host-rate left and right (right may be left) to numSamples x 2^numStages samples per channel. */
    void (*oversampleUp) (OversamplerState&, const float* left, const float* right,
                          float* upLeft, float* upRight, int numSamples) noexcept;

    /** numSamples x 2^numStages samples per channel back to numSamples host-rate samples (the
        oversampled samples serve as scratch). */
    void (*oversampleDown) (OversamplerState&, float* upLeft, float* upRight,
                            float* left, float* right, int numSamples) noexcept;

    /** The drive's per-sample step over one chunk of numHost host samples (numHost x factor samples
        of block, in place), for each factor (driveFactorIndex) and with the post gain and output
        scale settled [1] or still moving [0]. negativeGain is the clipper's negative-side gain,
        negated. */
    void (*driveChunk[4][2]) (float* block, int numHost, const DriveHostArrays&, DriveDcState&,
                              float positiveGain, float negativeGain) noexcept;

    /** The drive at rest, whose output is its input: moves its DC blocker through the wet signal
        that numSamples samples of block make (the two clips, then the curve), without writing
        anything. negativeGain as for driveChunk. */
    void (*driveRest) (const float* block, int numSamples, const DriveRestCurve&, DriveDcState&,
                       float positiveGain, float negativeGain) noexcept;

    /** out[i] = a[i] / b[i] through the build's vmath::quotient, as the kernels divide (its
        accuracy test runs each build). */
    void (*quotients) (const float* a, const float* b, float* out, int numValues) noexcept;
};

/** The build for any x86-64 (SSE2). */
const Table& baselineTable() noexcept;

/** The build for x86-64-v3, or null where the compiler could not make one. Call it only on a CPU
    that has AVX2 and FMA. */
const Table* v3Table() noexcept;
} // namespace zv::Grelm2::kernels
