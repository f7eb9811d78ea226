#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zv::pluginCore
{
/** The number at the start of a text, read as JUCE's String::getDoubleValue reads it (white space, an
    optional sign, digits with an optional point, an optional exponent; whatever follows is ignored and
    text without digits reads as 0), but checked: JUCE's reader has undefined behaviour on long
    exponents and hands back NaN and infinities that then travel as values. */
struct NumberReading
{
    enum class Kind
    {
        finite,   ///< value holds the number
        infinity, ///< "inf" or "-inf" in any case, as JUCE reads them: value is +-infinity
        invalid   ///< "nan", a number beyond the double range, or text that is not valid UTF-8
    };

    Kind kind = Kind::invalid;
    double value = 0.0;
};

NumberReading readNumber (const juce::String& text) noexcept;

/** The number of the text when it is finite. */
std::optional<double> parseFiniteDouble (const juce::String& text) noexcept;

/** The number of the text when it is finite and a float can hold it. */
std::optional<float> parseFiniteFloat (const juce::String& text) noexcept;

/** The integer at the start of a text, read as String::getIntValue reads it (white space, an optional
    minus, digits; text without digits reads as 0), or nothing when it does not fit an int. */
std::optional<int> parseInt (const juce::String& text) noexcept;
} // namespace zv::pluginCore
