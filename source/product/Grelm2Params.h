/*
 * Holds the product's fixed parameter identifiers, each a juce::ParameterID with version hint 1,
 * plus the declarations of its choice lists and two data keys. The two LFOs share one layout:
 * LfoParams builds its six identifiers from an index string, so lfoA and lfoB differ only in the
 * digit in their names. The preset import writes several of these texts literally, such as
 * "lfo0Depth" and "dryEnabled", so both places must spell them alike.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::Grelm2
{
/** Identifiers of the product's parameters. Hosts store automation against these texts: never change them. */
struct Grelm2Params
{
    /** The six parameters of one LFO: "lfo" + index + suffix. */
    struct LfoParams
    {
        explicit LfoParams (const juce::String& index);

        // Const members: an LfoParams is filled once by its constructor and never reassigned.
        const juce::ParameterID depth;
        const juce::ParameterID syncOrFree;
        const juce::ParameterID freeRate;
        const juce::ParameterID syncedPeriod;
        const juce::ParameterID waveform;
        const juce::ParameterID phaseDiff;
    };

    // The second argument is JUCE's parameter version hint; every identifier here uses 1.
    static inline const juce::ParameterID dry { "dry", 1 };
    static inline const juce::ParameterID wet { "wet", 1 };
    static inline const juce::ParameterID dryEnabled { "dryEnabled", 1 };
    static inline const juce::ParameterID wetEnabled { "wetEnabled", 1 };
    static inline const juce::ParameterID dryWetLink { "dryWetLink", 1 };
    static inline const juce::ParameterID drive { "drive", 1 };
    static inline const juce::ParameterID driveCharacter { "driveCharacter", 1 };
    static inline const juce::ParameterID driveModDepth { "driveModDepth", 1 };
    static inline const juce::ParameterID crushDitherAmount { "crushDitherAmount", 1 };
    static inline const juce::ParameterID crushDitherDualMode { "crushDitherDualMode", 1 };
    static inline const juce::ParameterID crush { "crush", 1 };
    static inline const juce::ParameterID crushModDepth { "crushModDepth", 1 };
    static inline const juce::ParameterID downsamp { "downsamp", 1 };
    static inline const juce::ParameterID downsampModDepth { "downsampModDepth", 1 };
    static inline const juce::ParameterID downsampJitter { "downsampJitter", 1 };
    static inline const juce::ParameterID downsampJitterDualMode { "downsampJitterDualMode", 1 };
    static inline const juce::ParameterID filterEnabled { "filterEnabled", 1 };
    static inline const juce::ParameterID filterType { "filterType", 1 };
    static inline const juce::ParameterID filterPosition { "filterPosition", 1 };
    static inline const juce::ParameterID filterFreq { "filterFreq", 1 };
    static inline const juce::ParameterID filterRes { "filterRes", 1 };
    static inline const juce::ParameterID filterFreqModDepth { "filterFreqModDepth", 1 };
    static inline const juce::ParameterID filterResModDepth { "filterResModDepth", 1 };

    // Index "0" gives lfo0Depth, lfo0SyncOrFree, lfo0FreeRate, lfo0SyncedPeriod, lfo0Waveform and
    // lfo0PhaseDiff; "1" gives the same names with lfo1.
    static inline const LfoParams lfoA { "0" };
    static inline const LfoParams lfoB { "1" };

    static inline const juce::ParameterID driveModSource { "driveModSource", 1 };
    static inline const juce::ParameterID crushModSource { "crushModSource", 1 };
    static inline const juce::ParameterID downsampModSource { "downsampModSource", 1 };
    static inline const juce::ParameterID filterFreqModSource { "filterFreqModSource", 1 };
    static inline const juce::ParameterID filterResModSource { "filterResModSource", 1 };
    static inline const juce::ParameterID compEnabled { "compEnabled", 1 };
    static inline const juce::ParameterID compAmount { "compAmount", 1 };
    static inline const juce::ParameterID compPhat { "compPhat", 1 };
    static inline const juce::ParameterID oversampling { "oversampling", 1 };
};

// Defined inline in the header, so every file that includes it may construct these; the index is
// joined as text, not as a number.
inline Grelm2Params::LfoParams::LfoParams (const juce::String& index)
    : depth ("lfo" + index + "Depth", 1),
      syncOrFree ("lfo" + index + "SyncOrFree", 1),
      freeRate ("lfo" + index + "FreeRate", 1),
      syncedPeriod ("lfo" + index + "SyncedPeriod", 1),
      waveform ("lfo" + index + "Waveform", 1),
      phaseDiff ("lfo" + index + "PhaseDiff", 1)
{
}

/** Choice lists. Their lengths are fixed: hosts store choices as index / (length - 1). */
namespace choices
{
    // A list of four stores index 2 as 2/3; with five entries, index 2 would be 2/4, so saved
    // sessions would read back other choices.
    juce::StringArray filterTypes();
    juce::StringArray filterPositions();
    juce::StringArray waveforms();
    juce::StringArray oversamplingFactors();
    juce::StringArray noteValues();
} // namespace choices

namespace data
{
    // Static at namespace scope, so each translation unit holds its own copy; juce::Identifier
    // objects with the same text still compare equal.
    static inline const juce::Identifier UIVIEW { "UIVIEW" };
    static inline const juce::Identifier SELECTED_LFO_TAB { "SELECTED_LFO_TAB" };
} // namespace data
} // namespace zv::Grelm2
