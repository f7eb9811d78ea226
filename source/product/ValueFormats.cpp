/*
 * Builds the text conversions for parameters: generic formatters with a fixed number of decimals,
 * on/off text, a level floor shown as "-inf", and frequency and LFO-rate formats. Text is read
 * through parseFiniteFloat, with unreadableValueText returned when no finite number comes out.
 * makeFloatParameter wraps any reader so that a NaN result keeps the parameter's current value, or
 * its default before the parameter exists.
 */
#include "product/ValueFormats.h"

#include "utilities/MathUtils.h"
#include "utilities/NumberParsing.h"
#include "utilities/Utf8.h"

#include <cmath>
#include <limits>

namespace zv::pluginCore
{
namespace
{
    // Text that parses to no finite number becomes unreadableValueText instead of a value.
    float numberOf (const juce::String& text) { return parseFiniteFloat (text).value_or (unreadableValueText); }

    juce::String integerText (float value) { return juce::String (juce::roundToInt (value)); }
} // namespace

juce::AudioParameterFloatAttributes getFloatParameterAttributesWithNDecimals (int numDecimals)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([numDecimals] (float value, int maximumLength) {
            if (numDecimals == 0)
                return integerText (value);

            // A host's length limit below the requested decimals cuts them: 3 decimals with
            // maximumLength 2 gives 2, and a limit of 0 means no limit.
            const auto decimals = (maximumLength > 0 && maximumLength < numDecimals) ? maximumLength : numDecimals;
            return juce::String (value, decimals);
        })
        .withValueFromStringFunction (numberOf);
}

juce::AudioParameterBoolAttributes getBoolParameterAttributesWithText (const juce::String& offText,
                                                                       const juce::String& onText)
{
    return juce::AudioParameterBoolAttributes()
        .withStringFromValueFunction ([offText, onText] (bool value, int) { return value ? onText : offText; })
        .withValueFromStringFunction ([onText] (const juce::String& text) {
            // The on text in any case, or "1", reads as on; every other text, the off text
            // included, reads as off.
            return text.equalsIgnoreCase (onText) || text == "1";
        });
}

juce::AudioParameterFloatAttributes getFloatParameterAttributesWithInfinityText (float floorValue)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([floorValue] (float value, int) -> juce::String {
            // With a floor of -48, both -48 and -60 show "-inf"; values within 1e-8 of zero show
            // "0", and the rest get one decimal.
            if (value <= floorValue)
                return "-inf";
            if (std::abs (value) <= 1.0e-8f)
                return "0";
            return juce::String (value, 1);
        })
        .withValueFromStringFunction ([] (const juce::String& text) {
            // "-inf", what a level at the floor shows, reads as minus infinity: the range clamps it.
            const auto reading = readNumber (text);
            return reading.kind == NumberReading::Kind::infinity ? static_cast<float> (reading.value) : numberOf (text);
        });
}

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::ParameterID& id,
                                                               const juce::String& name,
                                                               juce::NormalisableRange<float> range,
                                                               float defaultValue,
                                                               const juce::AudioParameterFloatAttributes& attributes)
{
    // The parameter owns its text-to-value function, which finds the parameter through this slot,
    // filled as soon as the parameter exists.
    auto self = std::make_shared<const juce::AudioParameterFloat*> (nullptr);
    auto valueOfText = attributes.getValueFromStringFunction();

    // Attributes without a reader get numberOf, so the NaN guard below always has a function to
    // wrap.
    if (valueOfText == nullptr)
        valueOfText = numberOf;

    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        id, name, std::move (range), defaultValue,
        juce::AudioParameterFloatAttributes (attributes)
            .withValueFromStringFunction ([self, valueOfText, defaultValue] (const juce::String& text) {
                const auto value = valueOfText (text);

                if (! std::isnan (value))
                    return value;

                // Unreadable text keeps the parameter's current value; the default covers a call
                // made before the slot is filled.
                return *self != nullptr ? (*self)->get() : defaultValue;
            }));

    *self = parameter.get();
    return parameter;
}
} // namespace zv::pluginCore

namespace zv::Grelm2::FreqParamFormat
{
juce::String frequencyToText (float hertz)
{
    // Rounding first sends 999.6 Hz into the kilo branch, where it shows as "1.00k" rather than
    // "1000Hz".
    if (juce::roundToInt (hertz) >= 1000)
    {
        const float y = hertz * 0.001f;
        // Two decimals below 10 kHz, one below 20 kHz, JUCE's default formatting above that: 2500
        // gives "2.50k", 15000 gives "15.0k".
        const auto number = y < 10.0f ? juce::String (y, 2)
                          : y < 20.0f ? juce::String (y, 1)
                                      : juce::String (y);
        return number + "k";
    }

    if (hertz >= 21.0f)
        return juce::String (juce::roundToInt (hertz)) + "Hz";

    // Exactly 20 Hz uses JUCE's default float formatting; anything else below 21 Hz gets two
    // decimals, so 20.5 gives "20.50Hz".
    if (pluginCore::approximatelyEqual (hertz, 20.0f))
        return juce::String (hertz) + "Hz";

    return juce::String (hertz, 2) + "Hz";
}

float textToFrequency (const juce::String& text)
{
    // Walked by JUCE's case conversion before any number is read.
    if (! pluginCore::isValidUtf8 (text))
        return pluginCore::unreadableValueText;

    // Lower-casing lets "kHz" and "K" match, and a comma becomes a point: " 1,5 kHz" becomes "1.5
    // khz", which reads 1.5 and then 1500.
    const auto prepared = text.trim().toLowerCase().replaceCharacter (',', '.');
    // Only digits and points are kept, so units and any sign are dropped before the number is
    // parsed.
    const auto number = pluginCore::parseFiniteFloat (prepared.retainCharacters ("0123456789."));
    const bool kilo = prepared.contains ("khz") || prepared.endsWithChar ('k');

    // Checked before multiplying so that a kilo value cannot overflow float.
    if (! number.has_value() || (kilo && *number > std::numeric_limits<float>::max() / 1000.0f))
        return pluginCore::unreadableValueText;

    return kilo ? *number * 1000.0f : *number;
}

juce::String lfoRateToText (float maximumRate, float hertz)
{
    // The top of the rate range shows as a whole number.
    if (pluginCore::approximatelyEqual (hertz, maximumRate))
        return juce::String (juce::roundToInt (hertz));
    if (hertz <= 0.0001f)
        return "0";
    // substring (1) drops the leading zero, so 0.0005 shows as ".0005" and 0.005 as ".005".
    if (hertz <= 0.001f)
        return juce::String (hertz, 4).substring (1);
    if (hertz <= 0.01f)
        return juce::String (hertz, 3).substring (1);
    return juce::String (hertz, 2);
}

juce::AudioParameterFloatAttributes makeAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int) { return frequencyToText (value); })
        .withValueFromStringFunction (textToFrequency);
}

juce::AudioParameterFloatAttributes getLfoFreqParameterAttributes (float maximumRate)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([maximumRate] (float value, int) { return lfoRateToText (maximumRate, value); })
        .withValueFromStringFunction ([] (const juce::String& text) {
            return pluginCore::parseFiniteFloat (text).value_or (pluginCore::unreadableValueText);
        })
        .withLabel ("Hz");
}
} // namespace zv::Grelm2::FreqParamFormat
