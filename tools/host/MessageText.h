#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <utility>

namespace zv::tools
{
/** "4.0 MB", "12.5 KB", "900 bytes": a size for a message. */
juce::String describeSize (juce::uint64 bytes);

/** Two sizes a message sets against each other, as describeSize gives them, or both in bytes where it
    would give them alike ("4194305 bytes" and "4194304 bytes", not "4.0 MB" twice). */
std::pair<juce::String, juce::String> describeSizes (juce::uint64 first, juce::uint64 second);

/** Bytes from outside for a message, whatever they are: printable ASCII as it is, every other byte
    (and the backslash) as \xHH, and at most the first `shown` bytes, then "...". */
juce::String escapedBytes (const char* bytes, std::size_t length, std::size_t shown);
} // namespace zv::tools
