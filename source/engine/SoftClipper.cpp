/*
 * Applies the clipper in place over blocks and buffers, four samples per vector step, then the
 * remainder one at a time.
 */
#include "engine/SoftClipper.h"

namespace zv::Grelm2
{
void SoftClipper::processBlock (float* data, int numSamples) const noexcept
{
    int i = 0;

    // With 10 samples, i reaches 8 here and the scalar loop takes the last 2.
    for (; i + 4 <= numSamples; i += 4)
        processVector (vmath::Vec4::load (data + i)).store (data + i);

    for (; i < numSamples; ++i)
        data[i] = processSample (data[i]);
}

void SoftClipper::process (juce::AudioBuffer<float>& buffer, int numSamples) const noexcept
{
    if (buffer.hasBeenCleared())
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        processBlock (buffer.getWritePointer (ch), numSamples);
}

} // namespace zv::Grelm2
