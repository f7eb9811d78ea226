#include "host/TypedNumber.h"

#include <algorithm>
#include <string>

namespace zv::tools
{
namespace
{
    // The number is ASCII, so its characters are its bytes: the text is walked as UTF-8 bytes, never
    // by juce::String's index, which walks from the start on every call.
    bool isAsciiDigit (char c) { return c >= '0' && c <= '9'; }

    // Beyond this many digits before the point a number is past every parameter's range: it is
    // written as 1e30 (which each range clamps, and which a float holds, times a thousand too).
    constexpr int largestIntegerDigits = 30;
} // namespace

int TypedNumber::length (const juce::String& text)
{
    const auto* s = text.toRawUTF8();
    int i = 0, digits = 0;
    if (s[i] == '-' || s[i] == '+')
        ++i;
    for (; isAsciiDigit (s[i]); ++i)
        ++digits;
    if (s[i] == '.')
        for (++i; isAsciiDigit (s[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0;

    if (s[i] == 'e' || s[i] == 'E')
    {
        int e = i + 1;
        if (s[e] == '-' || s[e] == '+')
            ++e;
        if (isAsciiDigit (s[e]))
        {
            while (isAsciiDigit (s[e]))
                ++e;
            i = e;
        }
    }
    return i;
}

juce::String TypedNumber::plain (const juce::String& number)
{
    const auto* s = number.toRawUTF8();
    int i = 0;
    bool negative = false;
    if (s[i] == '-' || s[i] == '+')
        negative = s[i++] == '-';

    std::string digits;
    int pointAt = 0; // where the point goes in digits
    for (; isAsciiDigit (s[i]); ++i, ++pointAt)
        digits += s[i];
    if (s[i] == '.')
        for (++i; isAsciiDigit (s[i]); ++i)
            digits += s[i];

    if (s[i] == 'e' || s[i] == 'E')
    {
        ++i;
        bool negativeExponent = false;
        if (s[i] == '-' || s[i] == '+')
            negativeExponent = s[i++] == '-';

        int exponent = 0;
        for (; isAsciiDigit (s[i]); ++i)
            exponent = std::min (exponent * 10 + static_cast<int> (s[i] - '0'), 1000000);
        pointAt += negativeExponent ? -exponent : exponent;
    }

    const auto firstSignificant = digits.find_first_not_of ('0');
    if (firstSignificant == std::string::npos || pointAt - static_cast<int> (firstSignificant) < -largestIntegerDigits)
        return "0";
    digits.erase (0, firstSignificant);
    pointAt -= static_cast<int> (firstSignificant);

    std::string text;
    if (pointAt > largestIntegerDigits)
        text = "1" + std::string (static_cast<size_t> (largestIntegerDigits), '0');
    else if (pointAt <= 0)
        text = "0." + std::string (static_cast<size_t> (-pointAt), '0') + digits;
    else if (pointAt >= static_cast<int> (digits.size()))
        text = digits + std::string (static_cast<size_t> (pointAt) - digits.size(), '0');
    else
        text = digits.substr (0, static_cast<size_t> (pointAt)) + "." + digits.substr (static_cast<size_t> (pointAt));

    return (negative ? "-" : "") + juce::String (text);
}

juce::String TypedNumber::normalisedSuffix (const juce::String& text)
{
    return text.removeCharacters (" ").toLowerCase();
}
} // namespace zv::tools
