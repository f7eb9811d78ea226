#pragma once

#include <array>
#include <memory>

namespace zv::Grelm2
{
/** The LFO's five waveform tables for one output range: sine, square, triangle, rising ramp and
    falling ramp, each tableSize + 1 values (the last a guard equal to the first) followed by as
    many slopes (value[i + 1] - value[i]). Read-only once built; every oscillator with the same
    range shares one set (see forRange). */
class LfoWavetables
{
public:
    static constexpr int tableSize = 4096;
    static constexpr int numTables = 5;
    static constexpr int tableLength = tableSize + 1;

    struct Range
    {
        float minimum, maximum;

        /** Bit for bit, so a range always finds the tables built for exactly it. */
        bool operator== (const Range& other) const noexcept;
    };

    explicit LfoWavetables (Range range);

    /** The shared tables of a range, built by the first caller (takes a lock: not for the audio thread). */
    static std::shared_ptr<const LfoWavetables> forRange (float minimum, float maximum);

    /** Values (tableLength), then slopes (tableLength), of waveform 0..4 (clamped). */
    const float* get (int index) const noexcept;

private:
    std::array<std::array<float, 2 * tableLength>, numTables> tables {};
};
} // namespace zv::Grelm2
