#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace zv::pluginCore
{
/** Strict UTF-8, as outside text must be before anything walks it: shortest forms only, no surrogate
    halves, nothing above U+10FFFF and no zero byte.

    JUCE's string walking trusts the lead byte of a sequence, so text with a cut or malformed sequence
    makes it step past the end of the buffer, or step differently in its different walkers. */
bool isValidUtf8 (const char* data, std::size_t numBytes) noexcept;

/** The same check on a string's bytes, up to its terminating zero. */
bool isValidUtf8 (const juce::String& text) noexcept;
} // namespace zv::pluginCore
