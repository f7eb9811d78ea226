#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zv::tools
{
/** The hosted plug-in's parameters as a command line user meets them: by the plug-in's own
    identifiers ("drive"), with their value texts, ranges and choices, and typed values checked
    before they reach the plug-in. Message thread only.

    A VST3 host sees only hashed numeric ids; the plug-in's own identifiers are found in its state
    (every "id" attribute in it whose hash is one of the ids). A parameter the state does not name
    keeps its VST3 number as its identifier. */
class HostedParameters
{
public:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::String identifier; // what --set takes
        juce::String vst3Id;
        juce::String name;
        juce::String label;

        /** One text per step for a parameter with a few steps (a choice or a switch); empty for a range. */
        juce::StringArray choices;

        /** For a range: lower-case unit suffixes the parameter's texts use ("", "%", "k", "hz", "khz")
            and whole-word texts it shows ("-inf"). */
        juce::StringArray suffixes, words;
    };

    explicit HostedParameters (juce::AudioPluginInstance& plugin);

    const std::vector<Entry>& entries() const noexcept { return all; }

    /** The entry for an identifier (or a VST3 number), or nullptr. */
    const Entry* find (const juce::String& identifier) const;

    /** Up to maxCount identifiers closest to a mistyped one, closest first. */
    juce::StringArray closestIdentifiers (const juce::String& typed, int maxCount) const;

    /** The normalised value a typed text stands for, or false when the parameter cannot read it:
        a choice's name (any case) or a number the parameter reads as that choice's index; for a
        range, a number (with or without an exponent) with an optional unit the parameter's own
        texts use, or one of its words. */
    static bool readText (const Entry& entry, const juce::String& text, float& normalised);

    /** The current value's text with its unit ("-6.0 dB", "x4"). */
    static juce::String valueText (const Entry& entry, float normalised);

    /** "0 % .. 100 %" for a range; "off, x2, x4, x8 (+4 unnamed)" for choices. */
    static juce::String rangeText (const Entry& entry);

    /** What a parameter takes, for an error message: "a number from 0 % to 100 %" or
        "one of off, x2, x4, x8". */
    static juce::String acceptedText (const Entry& entry);

    /** The default value's text, as --set takes it ("0", "8.00k", "Lowpass"). */
    static juce::String defaultText (const Entry& entry);

    /** Every parameter, one per line in aligned columns: identifier, name, current value, range or
        choices, VST3 id. */
    juce::String describe() const;

private:
    std::vector<Entry> all;
};
} // namespace zv::tools
