#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <memory>

namespace zv::pluginCore
{
/** What the text-to-value functions below give for typed text that does not read as a finite number
    ("nan", "1e999", a number no float holds): the parameters made by makeFloatParameter keep their
    value then. */
inline constexpr float unreadableValueText = std::numeric_limits<float>::quiet_NaN();

/** A juce::AudioParameterFloat whose typed text, when the text-to-value function finds no number in
    it (gives NaN), leaves the value as it is. JUCE turns the function's result straight into the new
    value, and the function alone sees only the text. */
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::ParameterID& id,
                                                               const juce::String& name,
                                                               juce::NormalisableRange<float> range,
                                                               float defaultValue,
                                                               const juce::AudioParameterFloatAttributes& attributes);

/** Value texts for percentages and other plain numbers: n decimals, typed text read as a number. */
juce::AudioParameterFloatAttributes getFloatParameterAttributesWithNDecimals (int numDecimals);

/** Value texts for switches: the off and on texts; typed text is on when it matches the on text
    (any case) or is "1". */
juce::AudioParameterBoolAttributes getBoolParameterAttributesWithText (const juce::String& offText,
                                                                       const juce::String& onText);

/** Value texts for decibel levels: "-inf" at or below the floor, otherwise one decimal. Typed "-inf"
    reads as minus infinity, which the range clamps to its start. */
juce::AudioParameterFloatAttributes getFloatParameterAttributesWithInfinityText (float floorValue);
} // namespace zv::pluginCore

namespace zv::Grelm2::FreqParamFormat
{
/** "440Hz", "1.00k", "12.3k", "20k". */
juce::String frequencyToText (float hertz);

/** Reads "1.5k", "1,5 kHz", "440 Hz"; text without digits gives 0, a number no float holds
    pluginCore::unreadableValueText. */
float textToFrequency (const juce::String& text);

/** "20", "0", ".0005", ".005", "0.50": the unit comes from the parameter's label. */
juce::String lfoRateToText (float maximumRate, float hertz);

juce::AudioParameterFloatAttributes makeAttributes();
juce::AudioParameterFloatAttributes getLfoFreqParameterAttributes (float maximumRate);
} // namespace zv::Grelm2::FreqParamFormat
