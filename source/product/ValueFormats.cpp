#include "product/ValueFormats.h"

#include "utilities/MathUtils.h"

namespace zv::pluginCore
{
namespace
{
    float numberOf (const juce::String& text) { return text.getFloatValue(); }

    juce::String integerText (float value) { return juce::String (juce::roundToInt (value)); }
} // namespace

juce::AudioParameterFloatAttributes getFloatParameterAttributesWithNDecimals (int numDecimals)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([numDecimals] (float value, int maximumLength) {
            if (numDecimals == 0)
                return integerText (value);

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
            return text.equalsIgnoreCase (onText) || text == "1";
        });
}

juce::AudioParameterFloatAttributes getFloatParameterAttributesWithInfinityText (float floorValue)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([floorValue] (float value, int) -> juce::String {
            if (value <= floorValue)
                return "-inf";
            if (std::abs (value) <= 1.0e-8f)
                return "0";
            return juce::String (value, 1);
        })
        .withValueFromStringFunction (numberOf);
}
} // namespace zv::pluginCore

namespace zv::Grelm2::FreqParamFormat
{
juce::String frequencyToText (float hertz)
{
    if (juce::roundToInt (hertz) >= 1000)
    {
        const float y = hertz * 0.001f;
        const auto number = y < 10.0f ? juce::String (y, 2)
                          : y < 20.0f ? juce::String (y, 1)
                                      : juce::String (y);
        return number + "k";
    }

    if (hertz >= 21.0f)
        return juce::String (juce::roundToInt (hertz)) + "Hz";

    if (pluginCore::approximatelyEqual (hertz, 20.0f))
        return juce::String (hertz) + "Hz";

    return juce::String (hertz, 2) + "Hz";
}

float textToFrequency (const juce::String& text)
{
    const auto prepared = text.trim().toLowerCase().replaceCharacter (',', '.');
    const auto number = prepared.retainCharacters ("0123456789.").getFloatValue();
    const bool kilo = prepared.contains ("khz") || prepared.endsWithChar ('k');
    return kilo ? number * 1000.0f : number;
}

juce::String lfoRateToText (float maximumRate, float hertz)
{
    if (pluginCore::approximatelyEqual (hertz, maximumRate))
        return juce::String (juce::roundToInt (hertz));
    if (hertz <= 0.0001f)
        return "0";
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
        .withValueFromStringFunction ([] (const juce::String& text) { return text.getFloatValue(); })
        .withLabel ("Hz");
}
} // namespace zv::Grelm2::FreqParamFormat
