/*
 * Tests the number readers against JUCE's String conversions. Ordinary texts must read exactly as
 * getDoubleValue reads them. readNumber sorts each text into finite, infinity or invalid. Readings
 * that would overflow, or that hold NaN, give no value, as do values past a float's range.
 * Integers follow JUCE's reading, but out-of-range values give no value instead of wrapping.
 */
#include "utilities/NumberParsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zv::pluginCore;

// Ordinary number texts read exactly as JUCE reads them.
TEST (NumberParsing, ReadsNumbersAsJuceDoes)
{
    const char* texts[] {
        "0", "42", "-12.5", "+3", "  7.25", "\t-0.001", ".5", "5.", "1e3", "1E-3", "2.5e+2", "1e", "1e+",
        "12abc", "1.5k", "1,5", "3.14159265358979323846", "-inf", "abc", "", "-", ".", "+-1", "0x10",
        "123456789012345678", "1.7976931348623157e308", "00000000000000000000001.5", "2.5e-300",
    };

    for (const auto* text : texts)
    {
        // Infinity is not finite, so parseFiniteDouble gives no value for these texts; the loop
        // below would wrongly fail on them.
        if (juce::String (text).containsIgnoreCase ("inf"))
            continue;

        const auto expected = juce::String (text).getDoubleValue();
        const auto reading = parseFiniteDouble (text);
        // Even texts such as "abc", "" or "-" must give a value, equal to whatever JUCE returns
        // for them, so only non-finite readings are refused.
        ASSERT_TRUE (reading.has_value()) << text;
        EXPECT_EQ (*reading, expected) << text;
    }

    // Where JUCE's reader loses small values, ours does not.
    EXPECT_EQ (parseFiniteDouble ("4.9e-324"), 4.9e-324);
    EXPECT_EQ (parseFiniteDouble ("0.000000000000000000000000000000000000000000000000000000000000000123"), 1.23e-64);
}

TEST (NumberParsing, OnlyFiniteValuesAndExponentsInRangeAreNumbers)
{
    // The value field matters only for finite and infinity kinds; invalid rows carry 0.0 as
    // filler.
    struct Case { const char* text; NumberReading::Kind kind; double value; };
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const Case cases[] {
        { "nan", NumberReading::Kind::invalid, 0.0 },
        { "-NaN", NumberReading::Kind::invalid, 0.0 },
        { "inf", NumberReading::Kind::infinity, inf },
        { "-INF", NumberReading::Kind::infinity, -inf },
        { "+Infinity", NumberReading::Kind::infinity, inf },
        { "1e9999999999", NumberReading::Kind::invalid, 0.0 },          // JUCE: signed overflow
        { "1e99999999999999999999999", NumberReading::Kind::invalid, 0.0 },
        { "-1e309", NumberReading::Kind::invalid, 0.0 },
        { "1e-9999999999", NumberReading::Kind::finite, 0.0 },          // too small: zero
        { "1e308", NumberReading::Kind::finite, 1e308 },
        { "1000000000000000000000000000000000000000", NumberReading::Kind::finite, 1e39 }, // 40 digits
        { "\xc3", NumberReading::Kind::invalid, 0.0 },                  // not UTF-8
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto reading = readNumber (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (reading.kind, c.kind);

        // An invalid reading's value is not checked.
        if (c.kind != NumberReading::Kind::invalid)
        {
            EXPECT_EQ (reading.value, c.value);
        }
    }

    // Very long texts: digits past what a double tells apart only scale the value.
    const auto manyDigits = juce::String::repeatedString ("9", 400);
    // Four hundred nines is far past the largest double, so no value.
    EXPECT_FALSE (parseFiniteDouble (manyDigits).has_value());
    // Zero point four hundred nines rounds up to exactly 1.0.
    EXPECT_EQ (parseFiniteDouble ("0." + manyDigits), 1.0);
    // The tolerance of 1e285 is a relative error near 1e-15 of 1e300, which allows rounding in the
    // last digits.
    EXPECT_NEAR (*parseFiniteDouble ("1" + juce::String::repeatedString ("0", 300)), 1e300, 1e285);

    // A float holds less: 40 digits is a number, but not a float.
    EXPECT_FALSE (parseFiniteFloat ("1000000000000000000000000000000000000000").has_value());
    // This lies beyond a float's largest magnitude, about 3.4028e38; 3.4e38 just below still fits.
    EXPECT_FALSE (parseFiniteFloat ("-3.5e38").has_value());
    EXPECT_EQ (parseFiniteFloat ("3.4e38"), 3.4e38f);
    // Unreadable text gives 0 as for JUCE, not an empty reading.
    EXPECT_EQ (parseFiniteFloat ("abc"), 0.0f);
}

TEST (NumberParsing, IntegersAsJuceReadsThemWithoutOverflow)
{
    EXPECT_EQ (parseInt ("1234"), 1234);
    EXPECT_EQ (parseInt ("  -56px"), -56);
    EXPECT_EQ (parseInt ("abc"), 0);
    EXPECT_EQ (parseInt ("+5"), 0); // JUCE reads no plus sign
    EXPECT_EQ (parseInt ("2147483647"), std::numeric_limits<int>::max());
    EXPECT_EQ (parseInt ("-2147483648"), std::numeric_limits<int>::min()); // JUCE: signed overflow
    // One past the int maximum gives no value rather than wrapping.
    EXPECT_FALSE (parseInt ("2147483648").has_value());
    EXPECT_FALSE (parseInt ("-2147483649").has_value());
    EXPECT_FALSE (parseInt ("99999999999999999999999").has_value());
    // Only four bytes are taken, so the text ends in bytes that are not valid UTF-8, and no value
    // comes back despite the leading digits.
    EXPECT_FALSE (parseInt (juce::String::fromUTF8 ("12\xe2\x82", 4)).has_value());
}
