/*
 * Builds one Entry per parameter of a hosted plug-in and answers questions about it from those
 * entries. The identifiers come from the plug-in's state, and the units and words come from
 * sampling the parameter's own texts. Discrete parameters with 2 to 64 steps get a list of choice
 * texts instead. Lookup, mistyped-name suggestions and reading typed values all go through the
 * entries, as do the texts for ranges, errors and the aligned --list table. Typed values are
 * finally parsed by the plug-in itself. Entries point at the plug-in's parameters, so they are
 * valid only while the plug-in lives.
 */
#include "host/HostedParameters.h"

#include "host/EditDistance.h"
#include "host/OfflineHost.h"
#include "host/TypedNumber.h"

#include <algorithm>
#include <string>

namespace zv::tools
{
namespace
{
    // Beyond this many steps a discrete parameter reads better as a range than as a list.
    constexpr int maxChoices = 64;
    // Widest line, in characters, that a wrapped choice list may take in describe's range column.
    constexpr int choicesColumnWidth = 40;

    // Recursion stops at depth 32, so a deeply nested state cannot recurse without bound; an id
    // seen twice is kept once.
    void collectIdentifiers (const juce::XmlElement& xml, juce::StringArray& identifiers, int depth)
    {
        if (depth > 32)
            return;

        if (xml.hasAttribute ("id"))
            identifiers.addIfNotAlreadyThere (xml.getStringAttribute ("id"));

        for (auto* child : xml.getChildIterator())
            collectIdentifiers (*child, identifiers, depth + 1);
    }

    // Every "id" in the plug-in's state. JUCE's VST3 hosting wraps the plug-in's own state (its
    // component state, base64-coded) in XML of its own; both levels are searched.
    juce::StringArray identifiersInState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);

        juce::StringArray identifiers;
        // A state that is not JUCE's binary XML yields no identifiers, and every parameter then
        // keeps its VST3 number as its identifier.
        const auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
        if (outer == nullptr)
            return identifiers;

        collectIdentifiers (*outer, identifiers, 0);

        if (auto* component = outer->getChildByName ("IComponent"))
        {
            juce::MemoryBlock inner;
            // If the inner text does not decode as base64, the inner state is skipped and only the
            // outer level's ids count.
            if (inner.fromBase64Encoding (component->getAllSubText().trim()))
                if (const auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), static_cast<int> (inner.getSize())))
                    collectIdentifiers (*xml, identifiers, 0);
        }
        return identifiers;
    }

    struct ChoiceSummary
    {
        juce::StringArray named;   // in index order, empty texts and a trailing filler left out
        juce::String filler;       // the text repeated at the end ("reserved"), if any
        int fillerCount = 0, unnamedCount = 0;
    };

    // Example: {"off","x2","x4","reserved","reserved",""} drops the trailing empty, so end is 5.
    // Walking back over "reserved" gives fillerStart 3 and a fillerCount of 2. The named list is
    // then off, x2, x4, with unnamedCount 1. A single repeated last text, as in {"a","b"}, is no
    // filler and stays named.
    ChoiceSummary summarise (const juce::StringArray& choices)
    {
        ChoiceSummary summary;
        int end = choices.size();
        while (end > 0 && choices[end - 1].isEmpty())
            --end;

        int fillerStart = end;
        while (fillerStart > 0 && choices[fillerStart - 1] == choices[end - 1])
            --fillerStart;

        if (end - fillerStart >= 2)
        {
            summary.filler = choices[end - 1];
            summary.fillerCount = end - fillerStart;
        }
        else
        {
            fillerStart = end;
        }

        // Empty texts are counted wherever they are, the trailing ones included.
        for (int i = 0; i < choices.size(); ++i)
        {
            if (choices[i].isEmpty())
                ++summary.unnamedCount;
            else if (i < fillerStart)
                summary.named.add (choices[i]);
        }
        return summary;
    }

    // Splits a comma-separated list into lines of at most width characters (longer items stand alone).
    juce::StringArray wrapList (const juce::String& text, int width)
    {
        // Example with width 10 and "alpha, beta, gamma": each ", " plus the next item would pass
        // 10. The result is "alpha,", "beta,", "gamma", with every line but the last keeping its
        // comma.
        juce::StringArray lines;
        juce::String line;
        for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
        {
            const auto piece = item.trim();
            if (line.isNotEmpty() && line.length() + 2 + piece.length() > width)
            {
                lines.add (line + ",");
                line.clear();
            }
            line << (line.isEmpty() ? "" : ", ") << piece;
        }
        lines.add (line);
        return lines;
    }
} // namespace

HostedParameters::HostedParameters (juce::AudioPluginInstance& plugin)
{
    // The state is read once, here, so identifiers reflect the state the plug-in has when the
    // object is made.
    const auto identifiers = identifiersInState (plugin);

    for (auto* parameter : plugin.getParameters())
    {
        Entry entry;
        entry.parameter = parameter;
        entry.name = parameter->getName (1024);
        entry.label = parameter->getLabel().trim();

        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            entry.vst3Id = hosted->getParameterID();
        // Starts as the VST3 number; a state id whose hash matches replaces it, and if several
        // match, the last one wins.
        entry.identifier = entry.vst3Id;
        for (const auto& identifier : identifiers)
            if (OfflineHost::vst3ParameterIdFor (identifier) == entry.vst3Id)
                entry.identifier = identifier;

        const int steps = parameter->getNumSteps();
        // Choice texts come from evenly spaced normalised values: 4 steps sample 0, 1/3, 2/3 and
        // 1.
        if (parameter->isDiscrete() && steps >= 2 && steps <= maxChoices)
        {
            for (int i = 0; i < steps; ++i)
                entry.choices.add (parameter->getText (static_cast<float> (i) / static_cast<float> (steps - 1), 1024).trim());
        }
        else
        {
            // The units the parameter's own texts use, sampled across its range.
            entry.suffixes.add ({});
            if (entry.label.isNotEmpty())
                entry.suffixes.addIfNotAlreadyThere (TypedNumber::normalisedSuffix (entry.label));

            auto sample = [&entry, parameter] (float value) {
                const auto text = parameter->getText (value, 1024).trim();
                const int n = TypedNumber::length (text);
                if (n > 0)
                    entry.suffixes.addIfNotAlreadyThere (TypedNumber::normalisedSuffix (text.substring (n)));
                else if (text.isNotEmpty())
                    entry.words.addIfNotAlreadyThere (text);
            };
            // 21 evenly spaced samples plus the default value. A text that starts with a number
            // adds its remainder as a suffix; one that does not is kept as a word.
            for (int i = 0; i <= 20; ++i)
                sample (static_cast<float> (i) / 20.0f);
            sample (parameter->getDefaultValue());

            // A one-letter multiplier before a unit ("k" and "Hz" make "kHz").
            const int found = entry.suffixes.size();
            // Only suffixes found before this loop are combined, so a combination is never
            // combined again: "k" with "hz" adds "khz".
            for (int i = 0; i < found; ++i)
                if (entry.suffixes[i].length() == 1 && juce::CharacterFunctions::isLetter (entry.suffixes[i][0]))
                    for (int j = 0; j < found; ++j)
                        if (entry.suffixes[j].length() > 1)
                            entry.suffixes.addIfNotAlreadyThere (entry.suffixes[i] + entry.suffixes[j]);
        }

        all.push_back (std::move (entry));
    }
}

const HostedParameters::Entry* HostedParameters::find (const juce::String& identifier) const
{
    // The first entry whose identifier or VST3 number matches wins.
    for (const auto& entry : all)
        if (entry.identifier == identifier || entry.vst3Id == identifier)
            return &entry;
    return nullptr;
}

juce::StringArray HostedParameters::closestIdentifiers (const juce::String& typed, int maxCount) const
{
    const auto wanted = typed.toLowerCase();
    std::vector<std::pair<int, const Entry*>> scored;
    for (const auto& entry : all)
    {
        // An entry without a state identifier is left out.
        if (entry.identifier == entry.vst3Id)
            continue; // a bare number helps nobody as a suggestion

        const auto identifier = entry.identifier.toLowerCase();
        // Uses the closer of the distance to the identifier and to the name with spaces removed,
        // both in lower case.
        int score = std::min (editDistance (wanted, identifier),
                              editDistance (wanted, entry.name.removeCharacters (" ").toLowerCase()));
        // Three or more typed characters found inside an identifier cap the score at 1, so "gain"
        // ranks "outputgain" near the top.
        if (wanted.length() >= 3 && identifier.contains (wanted))
            score = std::min (score, 1);
        scored.emplace_back (score, &entry);
    }

    // A stable sort keeps parameter order among equal scores; there is no cut-off, so up to
    // maxCount names come back even when none is close.
    std::stable_sort (scored.begin(), scored.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray closest;
    for (size_t i = 0; i < scored.size() && closest.size() < maxCount; ++i)
        closest.add (scored[i].second->identifier);
    return closest;
}

bool HostedParameters::readText (const Entry& entry, const juce::String& text, float& normalised)
{
    const auto typed = text.trim();

    if (! entry.choices.isEmpty())
    {
        const int steps = entry.choices.size();
        for (int i = 0; i < steps; ++i)
        {
            // Names match case-insensitively; empty choice texts never match.
            if (entry.choices[i].isNotEmpty() && entry.choices[i].equalsIgnoreCase (typed))
            {
                normalised = static_cast<float> (i) / static_cast<float> (steps - 1);
                return true;
            }
        }

        // An index is fine when the plug-in itself reads it as that index.
        if (typed.isNotEmpty() && typed.length() <= 6 && typed.containsOnly ("0123456789"))
        {
            const int index = typed.getIntValue();
            const float read = entry.parameter->getValueForText (typed);
            // Example with 5 steps and "2": the plug-in must parse it to about 0.5, since 0.5 × 4
            // rounds to 2, giving a normalised 0.5. A text the plug-in reads as another step is
            // refused.
            if (index < steps && std::isfinite (read) && juce::roundToInt (read * static_cast<float> (steps - 1)) == index)
            {
                normalised = static_cast<float> (index) / static_cast<float> (steps - 1);
                return true;
            }
        }
        return false;
    }

    // A word the parameter shows ("-inf", "-inf dB") is read in the parameter's own spelling.
    auto readable = typed;
    bool isWord = false;
    // Example: the word "-inf" with typed "-INF dB" is read as "-inf" when the normalised " dB" is
    // among the suffixes; the last word that fits wins.
    for (const auto& word : entry.words)
    {
        if (typed.startsWithIgnoreCase (word) && entry.suffixes.contains (TypedNumber::normalisedSuffix (typed.substring (word.length()))))
        {
            readable = word;
            isWord = true;
        }
    }

    const int n = TypedNumber::length (readable);
    // Otherwise a leading number is needed, and its remaining suffix must be one the parameter's
    // texts use.
    if (! isWord && (n == 0 || ! entry.suffixes.contains (TypedNumber::normalisedSuffix (readable.substring (n)))))
        return false;

    const auto forPlugin = isWord ? readable : TypedNumber::plain (readable.substring (0, n)) + readable.substring (n);
    const float value = entry.parameter->getValueForText (forPlugin);
    if (! std::isfinite (value))
        return false;

    // A non-finite parse is refused; a number beyond the range is clamped to its end rather than
    // refused.
    normalised = juce::jlimit (0.0f, 1.0f, value);
    return true;
}

juce::String HostedParameters::valueText (const Entry& entry, float normalised)
{
    const auto text = entry.parameter->getText (normalised, 1024).trim();
    // The label follows the parameter's text after a space when the parameter has one.
    return entry.label.isEmpty() ? text : text + " " + entry.label;
}

juce::String HostedParameters::rangeText (const Entry& entry)
{
    if (entry.choices.isEmpty())
        return valueText (entry, 0.0f) + " .. " + valueText (entry, 1.0f);

    const auto summary = summarise (entry.choices);
    auto text = summary.named.joinIntoString (", ");
    if (summary.fillerCount > 0)
        text << " (+" << summary.fillerCount << " " << summary.filler << ")";
    if (summary.unnamedCount > 0)
        text << " (+" << summary.unnamedCount << " unnamed)";
    return text;
}

juce::String HostedParameters::acceptedText (const Entry& entry)
{
    if (entry.choices.isEmpty())
        return "a number from " + valueText (entry, 0.0f) + " to " + valueText (entry, 1.0f);
    // Filler and unnamed choices are left out of what an error message offers.
    return "one of " + summarise (entry.choices).named.joinIntoString (", ");
}

juce::String HostedParameters::defaultText (const Entry& entry)
{
    return entry.parameter->getText (entry.parameter->getDefaultValue(), 1024).trim();
}

juce::String HostedParameters::describe() const
{
    struct Row
    {
        juce::String identifier, name, value;
        juce::StringArray range;
        juce::String vst3Id;
    };

    std::vector<Row> rows;
    rows.reserve (all.size() + 1);
    // The header row takes part in the width calculation, so the titles always fit their columns.
    rows.push_back ({ "identifier", "name", "value", { "range or choices" }, "VST3 id" });
    for (const auto& entry : all)
        rows.push_back ({ entry.identifier, entry.name, valueText (entry, entry.parameter->getValue()),
                          entry.choices.isEmpty() ? juce::StringArray { rangeText (entry) }
                                                  : wrapList (rangeText (entry), choicesColumnWidth),
                          entry.vst3Id });

    int identifierWidth = 0, nameWidth = 0, valueWidth = 0, rangeWidth = 0;
    for (const auto& row : rows)
    {
        identifierWidth = std::max (identifierWidth, row.identifier.length());
        nameWidth = std::max (nameWidth, row.name.length());
        valueWidth = std::max (valueWidth, row.value.length());
        for (const auto& line : row.range)
            rangeWidth = std::max (rangeWidth, line.length());
    }

    const juce::String gap ("  ");
    // Continuation lines of a wrapped choice list start under the range column: the three widths
    // before it plus three gaps.
    const auto indent = juce::String::repeatedString (" ", identifierWidth + nameWidth + valueWidth + 3 * gap.length());

    juce::String text;
    for (const auto& row : rows)
    {
        // The VST3 id is the last column and is left unpadded.
        text << row.identifier.paddedRight (' ', identifierWidth) << gap << row.name.paddedRight (' ', nameWidth) << gap
             << row.value.paddedRight (' ', valueWidth) << gap << row.range[0].paddedRight (' ', rangeWidth) << gap
             << row.vst3Id << "\n";
        for (int i = 1; i < row.range.size(); ++i)
            text << indent << row.range[i] << "\n";
    }
    return text;
}
} // namespace zv::tools
