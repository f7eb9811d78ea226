/*
 * Tests both forms of isValidUtf8, the one taking a byte pointer and length and the one taking a
 * juce::String, against fixed byte sequences. Well-formed sequences of every length and at the
 * edges of their ranges must pass both forms. Cut, stray, overlong, surrogate, out-of-range and
 * zero-byte inputs must fail the pointer form. A String built from malformed bytes must fail the
 * String form. A null pointer passes only with a length of zero.
 */
#include "utilities/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using zv::pluginCore::isValidUtf8;

TEST (Utf8, AcceptsEveryWellFormedSequenceLength)
{
    // The empty string is included so that both forms see a length of zero with a non-null
    // pointer.
    const std::string valid[] {
        "",
        "plain ASCII <Grelm2/>",
        "\xc3\xa9t\xc3\xa9",            // 2 bytes
        "\xe2\x82\xac 100",             // 3 bytes
        "\xf0\x9f\x8e\xb8",             // 4 bytes
        "\xc2\x80\xdf\xbf",             // the ends of the 2-byte range
        "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf", // around the surrogates
        "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",                 // U+10000 and U+10FFFF
    };

    for (const auto& text : valid)
    {
        EXPECT_TRUE (isValidUtf8 (text.data(), text.size())) << text;
        // fromUTF8 is given the explicit length, so each String holds exactly the bytes that the
        // pointer form checked.
        EXPECT_TRUE (isValidUtf8 (juce::String::fromUTF8 (text.data(), (int) text.size()))) << text;
    }
}

TEST (Utf8, RefusesCutMalformedAndNonShortestSequences)
{
    // Each case carries a name that is streamed on failure. The zero-byte case is built with an
    // explicit length because a literal would end the std::string at the zero.
    const std::pair<const char*, std::string> invalid[] {
        { "2-byte sequence cut at the end", "ab\xc3" },
        { "3-byte sequence cut at the end", "ab\xe2\x82" },
        { "4-byte sequence cut at the end", "ab\xf0\x9f\x98" },
        { "lead byte followed by ASCII", "\xdf" "b" },
        { "stray continuation byte", "a\x80z" },
        { "overlong '/'", "\xc0\xaf" },
        { "overlong 3-byte", "\xe0\x80\xaf" },
        { "overlong 4-byte", "\xf0\x80\x80\xaf" },
        { "surrogate half", "\xed\xa0\x80" },
        { "above U+10FFFF", "\xf4\x90\x80\x80" },
        { "5-byte form", "\xf8\x88\x80\x80\x80" },
        { "byte 0xff", "\xff" },
        { "zero byte inside", std::string ("a\0b", 3) },
        { "the path of a crashing host state", "s\x01\x8a\x8d\xdf" "b\x9aMs/et" },
    };

    for (const auto& [name, bytes] : invalid)
        EXPECT_FALSE (isValidUtf8 (bytes.data(), bytes.size())) << name;

    // A string holding malformed bytes (as JUCE makes one from a host's or the clipboard's bytes).
    EXPECT_FALSE (isValidUtf8 (juce::String::fromUTF8 ("ab\xf0", 3)));
    // A null pointer with no bytes counts as an empty, valid input, while 161 expects a null
    // pointer with a nonzero length to be refused.
    EXPECT_TRUE (isValidUtf8 (nullptr, 0));
    EXPECT_FALSE (isValidUtf8 (nullptr, 1));
}
