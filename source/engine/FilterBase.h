#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zv::Grelm2
{
/** Common base of the mono filter models. The level is the crossfade gain that the filter stage
    sets and reads; the model itself never touches it. */
class FilterBase
{
public:
    virtual ~FilterBase() = default;
    virtual void reset() = 0;
    /** The block size is not used by any model. */
    virtual void prepare (float sampleRate, int maxBlockSize) = 0;
    virtual void processBlock (float* data, int numSamples) = 0;
    virtual float processSample (float x) = 0;

    juce::SmoothedValue<float> level { 0.0f };
};
} // namespace zv::Grelm2
