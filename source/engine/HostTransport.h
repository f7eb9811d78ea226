#pragma once

#include <optional>

namespace zv::Grelm2
{
/** What the host says of its transport for one block; each part is missing when the host does not say. */
struct HostTransport
{
    struct TimeSignature
    {
        int numerator = 4;
        int denominator = 4;
    };

    std::optional<double> tempo; ///< beats per minute
    std::optional<TimeSignature> timeSignature;
    std::optional<double> ppqPosition; ///< position in quarter notes
    bool isPlaying = false;
};
} // namespace zv::Grelm2
