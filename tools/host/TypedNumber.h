#pragma once

#include <juce_core/juce_core.h>

namespace zv::tools
{
/** Numbers as a command line user types them for a parameter ("-12.5", "+3", ".5", "2.5e+1"). Each
    walks the text once: typed text may be as long as the system lets an argument be. */
struct TypedNumber
{
    TypedNumber() = delete;

    /** Length of the decimal number a text starts with, or 0 when it does not start with one. */
    static int length (const juce::String& text);

    /** A number as length() finds it, written out the way every format reads it: without an exponent
        ("2.5e+1" -> "25", "1E-2" -> "0.01"; a frequency's format would read "1e5" as 15), and no larger
        than 1e30 (a format gives up on a number no float holds, where the range should clamp it).
        Below 1e-30 it is 0. */
    static juce::String plain (const juce::String& number);

    /** A unit as typed, for comparing with a parameter's: without spaces, in lower case. */
    static juce::String normalisedSuffix (const juce::String& text);
};
} // namespace zv::tools
