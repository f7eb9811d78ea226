/*
 * Reads numbers from text by hand instead of through JUCE's parsers: each function first checks
 * that the text is valid UTF-8, skips leading whitespace and walks the characters itself.
 * readNumber collects the significant decimal digits and a power of ten, rejects out-of-range
 * magnitudes before converting, and hands a rebuilt "<digits>e<exponent>" string to strtod.
 * parseFiniteDouble and parseFiniteFloat keep only finite readings; parseInt reads an optional
 * minus and digits into an int64 running value.
 */
#include "utilities/NumberParsing.h"

#include "utilities/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace zv::pluginCore
{
namespace
{
    using CharPtr = juce::String::CharPointerType;

    bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

    // ASCII letters only, as JUCE compares them.
    bool matchesIgnoringCase (CharPtr p, const char* lowerCaseWord) noexcept
    {
        // A mismatch, including the text's terminating zero, ends the loop, so the text is never
        // read past its end. Only the word's length is compared, so "infinity" also matches "inf".
        for (; *lowerCaseWord != 0; ++lowerCaseWord, ++p)
        {
            const auto c = *p;
            const auto lower = (juce::juce_wchar) *lowerCaseWord;

            if (c != lower && c != lower - ('a' - 'A'))
                return false;
        }

        return true;
    }

    // More digits than a double can tell apart; the rest of an integer part only scales the value.
    constexpr int maxKeptDigits = 40;

    // Far enough past the double range (1e308, 5e-324) to decide overflow and underflow early.
    constexpr std::int64_t largestDecimalExponent = 330;
    constexpr std::int64_t smallestDecimalExponent = -360;

    // Exponent digits stop counting here: everything that large is out of range anyway.
    constexpr std::int64_t exponentCap = 1000000000;
} // namespace

NumberReading readNumber (const juce::String& text) noexcept
{
    if (! isValidUtf8 (text))
        return {};

    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-')
    {
        negative = true;
        ++p;
    }
    else if (*p == '+')
    {
        ++p;
    }

    if (matchesIgnoringCase (p, "nan"))
        return {};

    if (matchesIgnoringCase (p, "inf"))
    {
        const auto infinity = std::numeric_limits<double>::infinity();
        return { NumberReading::Kind::infinity, negative ? -infinity : infinity };
    }

    // Significant digits (leading zeros dropped, at most maxKeptDigits) and the power of ten they
    // are scaled by.
    char digits[maxKeptDigits + 1] = {};
    int numDigits = 0;
    std::int64_t scale = 0;
    bool anyDigit = false, pointFound = false;

    // Example: "0012.50e3" keeps the digits "1250" with scale -2 (two digits after the point;
    // leading zeros are dropped), the exponent then makes scale 1, and the rebuilt text is
    // "1250e1", which is 12500. For "0.001" the zeros after the point are dropped but still lower
    // the scale, giving "1e-3".
    for (;; ++p)
    {
        const auto c = *p;

        if (isDigit (c))
        {
            anyDigit = true;

            if (numDigits < maxKeptDigits)
            {
                if (numDigits > 0 || c != '0')
                    digits[numDigits++] = (char) c;

                if (pointFound)
                    --scale;
            }
            else if (! pointFound)
            {
                // Past maxKeptDigits, a digit before the point only multiplies the value by ten;
                // digits after the point are dropped.
                ++scale;
            }
        }
        else if (c == '.' && ! pointFound)
        {
            pointFound = true;
        }
        else
        {
            break;
        }
    }

    // Text with no digits at all, such as "" or "abc", reads as a plain 0.
    if (! anyDigit)
        return { NumberReading::Kind::finite, 0.0 };

    if (*p == 'e' || *p == 'E')
    {
        auto e = p + 1;
        bool negativeExponent = false;

        if (*e == '-' || *e == '+')
        {
            negativeExponent = (*e == '-');
            ++e;
        }

        // An 'e' with no digits after it is not an exponent and is left unread, so "5e" reads as
        // 5.
        if (isDigit (*e))
        {
            std::int64_t exponent = 0;

            // The cap keeps exponent * 10 far inside int64, however many digits follow.
            for (; isDigit (*e); ++e)
                exponent = std::min (exponentCap, exponent * 10 + (std::int64_t) (*e - '0'));

            scale += negativeExponent ? -exponent : exponent;
        }
    }

    const auto zero = negative ? -0.0 : 0.0;

    if (numDigits == 0)
        return { NumberReading::Kind::finite, zero };

    // The value is digits[0].digits[1..] x 10^magnitude.
    const auto magnitude = scale + numDigits - 1;

    if (magnitude > largestDecimalExponent)
        return {};

    // Far below the smallest denormal, the value becomes a zero that keeps its sign.
    if (magnitude < smallestDecimalExponent)
        return { NumberReading::Kind::finite, zero };

    // "<digits>e<scale>": no decimal point, so the locale cannot change how strtod reads it.
    char buffer[maxKeptDigits + 16] = {};
    int length = 0;

    if (negative)
        buffer[length++] = '-';

    for (int i = 0; i < numDigits; ++i)
        buffer[length++] = digits[i];

    buffer[length++] = 'e';

    if (scale < 0)
        buffer[length++] = '-';

    // |scale| is at most a few hundred here.
    char exponentDigits[8] = {};
    int numExponentDigits = 0;

    for (auto rest = scale < 0 ? -scale : scale; rest > 0 || numExponentDigits == 0; rest /= 10)
        exponentDigits[numExponentDigits++] = (char) ('0' + rest % 10);

    while (numExponentDigits > 0)
        buffer[length++] = exponentDigits[--numExponentDigits];

    const auto value = std::strtod (buffer, nullptr);

    // Magnitudes from 308 up to 330 can still overflow inside strtod; that infinity becomes an
    // unreadable result here.
    if (! std::isfinite (value))
        return {};

    return { NumberReading::Kind::finite, value };
}

std::optional<double> parseFiniteDouble (const juce::String& text) noexcept
{
    const auto reading = readNumber (text);

    if (reading.kind != NumberReading::Kind::finite)
        return std::nullopt;

    return reading.value;
}

std::optional<float> parseFiniteFloat (const juce::String& text) noexcept
{
    const auto value = parseFiniteDouble (text);

    // Doubles beyond float's largest value are rejected rather than cast to infinity; tiny values
    // may still round to 0.
    if (! value.has_value() || std::abs (*value) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return static_cast<float> (*value);
}

std::optional<int> parseInt (const juce::String& text) noexcept
{
    if (! isValidUtf8 (text))
        return std::nullopt;

    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = (*p == '-');

    if (negative)
        ++p;

    // The negative limit is one larger, so "-2147483648" fits; checking after each digit stops
    // before the int64 value could overflow.
    const auto limit = negative ? -(std::int64_t) std::numeric_limits<int>::min()
                                : (std::int64_t) std::numeric_limits<int>::max();
    std::int64_t value = 0;

    for (; isDigit (*p); ++p)
    {
        value = value * 10 + (std::int64_t) (*p - '0');

        if (value > limit)
            return std::nullopt;
    }

    // Reading stops at the first non-digit, so "42abc" gives 42, and text without leading digits
    // gives 0.
    return static_cast<int> (negative ? -value : value);
}
} // namespace zv::pluginCore
