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
};

/** The build for any x86-64 (SSE2). */
const Table& baselineTable() noexcept;

/** The build for x86-64-v3, or null where the compiler could not make one. Call it only on a CPU
    that has AVX2 and FMA. */
const Table* v3Table() noexcept;
} // namespace zv::Grelm2::kernels
