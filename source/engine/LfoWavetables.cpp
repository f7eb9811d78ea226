/*
 * Builds the five LFO waveforms scaled into one output range, each followed by its slope table,
 * and hands out one shared instance per range through a cache keyed by Range.
 */
#include "engine/LfoWavetables.h"

#include "engine/SharedTable.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace zv::Grelm2
{
bool LfoWavetables::Range::operator== (const Range& other) const noexcept
{
    // Bitwise comparison, so 0.0 and -0.0 count as different ranges.
    return std::memcmp (this, &other, sizeof (Range)) == 0;
}

LfoWavetables::LfoWavetables (Range range)
{
    const float minimum = range.minimum;
    const float maximum = range.maximum;
    const float span = maximum - minimum;

    for (int t = 0; t < numTables; ++t)
    {
        auto* values = tables[(size_t) t].data();

        for (int i = 0; i < tableSize; ++i)
        {
            float shape = 0.0f;

            switch (t)
            {
                case 0:
                    // The shape starts at the midpoint and peaks at i = 1024, before being scaled
                    // into the range below.
                    shape = std::sin ((float) i / (float) tableSize * 6.2831855f) * 0.5f + 0.5f;
                    break;
                case 1:
                    values[i] = i < tableSize / 2 ? maximum : minimum;
                    continue;
                case 2:
                {
                    const float step = 0.5f / 1024.0f;

                    // Works in quarters of 1024 samples: it rises from 0.5 to 1, falls to 0 by
                    // 3072, then climbs back toward 0.5, in phase with the sine.
                    if (i < 1024)
                        shape = 0.5f + (float) i * step;
                    else if (i < 2048)
                        shape = 1.0f - (float) (i - 1024) * step;
                    else if (i < 3072)
                        shape = 0.5f - (float) (i - 2048) * step;
                    else
                        shape = (float) (i - 3072) * step;
                    break;
                }
                case 3:
                    // Dividing by 4095 makes the last stored sample exactly maximum; the guard
                    // entry then returns to minimum.
                    values[i] = (float) i * span / 4095.0f + minimum;
                    continue;
                default:
                    values[i] = (1.0f - (float) i / 4095.0f) * span + minimum;
                    continue;
            }

            values[i] = shape * span + minimum;
        }

        // The guard entry gives index tableSize - 1 a following value for its slope.
        values[tableSize] = values[0];

        auto* slopes = values + tableLength;

        for (int i = 0; i < tableSize; ++i)
            slopes[i] = values[i + 1] - values[i];

        // The extra slope repeats the first, as the value guard repeats the first value.
        slopes[tableSize] = slopes[0];
    }
}

std::shared_ptr<const LfoWavetables> LfoWavetables::forRange (float minimum, float maximum)
{
    return SharedTable<LfoWavetables>::get (Range { minimum, maximum });
}

const float* LfoWavetables::get (int index) const noexcept
{
    // Out-of-range indices clamp: -1 reads the sine and 7 reads the falling ramp.
    return tables[(size_t) juce::jlimit (0, numTables - 1, index)].data();
}
} // namespace zv::Grelm2
