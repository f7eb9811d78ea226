#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv::pluginCore
{
/** Tolerances for approximatelyEqual: a difference within either one counts as equal. */
template <typename Type>
struct Tolerance
{
    Type absolute = std::numeric_limits<Type>::min();
    Type relative = std::numeric_limits<Type>::epsilon();
};

/** Equal within an absolute or a relative tolerance (relative to the larger magnitude).
    Works for negative values; infinities and NaN are only equal to exactly themselves
    (NaN to nothing). JUCE 7's version of this gets both of those wrong. */
template <typename Type>
constexpr bool approximatelyEqual (Type a, Type b, Tolerance<Type> tolerance = {}) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= tolerance.absolute
        || difference <= tolerance.relative * std::max (std::abs (a), std::abs (b));
}
} // namespace zv::pluginCore
