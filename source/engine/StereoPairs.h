#pragma once

#include "engine/VectorMath.h"

#include <juce_core/juce_core.h>

namespace zv::Grelm2
{
/** Runs both channels through a per-sample step on (left, right, *, *) vectors, in place. The
    working arrays hold (left, right) pairs, so the load at sample i also brings sample i + 1 into
    lanes 2 and 3, where it is computed and dropped. auxLeft and auxRight (both or neither) are
    handed to the step in the same lanes. right may equal left (one channel: lane 1 repeats lane 0
    and left keeps lane 0). step (Vec4 x, Vec4 aux, int sampleIndex) returns the new (left, right). */
template <typename Step>
void processStereoPairs (float* left, float* right, const float* auxLeft, const float* auxRight, int numSamples, Step&& step) noexcept
{
    using vmath::Vec4;
    constexpr int chunk = 64;
    alignas (16) float in[2 * chunk + 2] = {};
    alignas (16) float aux[2 * chunk + 2] = {};
    alignas (16) float out[2 * chunk + 2];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = juce::jmin (chunk, numSamples - start);

        for (int i = 0; i < count; ++i)
        {
            in[2 * i] = left[start + i];
            in[2 * i + 1] = right[start + i];
        }

        if (auxLeft != nullptr)
        {
            for (int i = 0; i < count; ++i)
            {
                aux[2 * i] = auxLeft[start + i];
                aux[2 * i + 1] = auxRight[start + i];
            }
        }

        for (int i = 0; i < count; ++i)
            step (Vec4::load (in + 2 * i), Vec4::load (aux + 2 * i), start + i).store (out + 2 * i);

        for (int i = 0; i < count; ++i)
        {
            right[start + i] = out[2 * i + 1];
            left[start + i] = out[2 * i];
        }
    }
}
} // namespace zv::Grelm2
