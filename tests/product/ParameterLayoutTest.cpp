/*
 * Pins the processor's 44 host parameters against a table of IDs, names, types, ranges, defaults
 * and choice counts, in host order. Further tests check the choice lists with their padding, and
 * the normalised values and skews that hosts see. They also check that a padding choice is stored
 * like any other, and the unit labels. The param helper looks a parameter up by ID in the
 * processor's tree and throws for an unknown ID.
 */
#include "product/PluginAudioProcessor.h"

#include <gtest/gtest.h>

using zv::Grelm2::PluginAudioProcessor;

namespace
{
// One row per parameter. start and end give the real range, and defaultValue is in real units.
// numChoices is read only for choice parameters, whose range runs from 0 to numChoices - 1;
// filterType, for example, has 16 choices over 0 to 15.
struct Expected
{
    const char* id;
    const char* name;
    char type; // f float, b bool, c choice
    float start, end, defaultValue;
    int numChoices;
};

// Host order, names, ranges and defaults as hosts and saved projects see them.
const Expected table[] = {
    { "dry", "Dry", 'f', -48, 18, -6, 0 },
    { "wet", "Wet", 'f', -48, 18, -6, 0 },
    { "dryEnabled", "Dry On/Off", 'b', 0, 1, 1, 0 },
    { "wetEnabled", "Wet On/Off", 'b', 0, 1, 1, 0 },
    { "dryWetLink", "Dry Wet Link", 'b', 0, 1, 0, 0 },
    { "drive", "Drive", 'f', 0, 100, 0, 0 },
    { "driveCharacter", "Drive Character", 'f', 0, 100, 0, 0 },
    { "driveModDepth", "Drive Mod Depth", 'f', 0, 100, 0, 0 },
    { "crushDitherAmount", "Crush Dither", 'f', 0, 100, 0, 0 },
    { "crushDitherDualMode", "Crush Dither Dual Mode", 'b', 0, 1, 1, 0 },
    { "crush", "Crush", 'f', 0, 100, 0, 0 },
    { "crushModDepth", "Crush Mod Depth", 'f', 0, 100, 0, 0 },
    { "downsamp", "Downsamp", 'f', 0, 100, 0, 0 },
    { "downsampModDepth", "Downsamp Mod Depth", 'f', 0, 100, 0, 0 },
    { "downsampJitter", "Downsamp Jitter", 'f', 0, 100, 0, 0 },
    { "downsampJitterDualMode", "Jitter Dual Mode", 'b', 0, 1, 0, 0 },
    { "filterEnabled", "Filter On/Off", 'b', 0, 1, 1, 0 },
    { "filterType", "Filter Type", 'c', 0, 15, 0, 16 },
    { "filterPosition", "Filter Position", 'c', 0, 5, 1, 6 },
    { "filterFreq", "Filter Freq", 'f', 20, 20000, 8000, 0 },
    { "filterRes", "Filter Res", 'f', 0, 100, 15, 0 },
    { "filterFreqModDepth", "Filter Freq Mod Depth", 'f', 0, 100, 0, 0 },
    { "filterResModDepth", "Filter Res Mod Depth", 'f', 0, 100, 0, 0 },
    { "lfo0Depth", "LFO A Depth", 'f', 0, 100, 100, 0 },
    { "lfo0SyncOrFree", "LFO A Sync Or Free", 'b', 0, 1, 0, 0 },
    { "lfo0FreeRate", "LFO A Free Rate", 'f', 0, 20, 0, 0 },
    { "lfo0SyncedPeriod", "LFO A Synced Period", 'c', 0, 32, 19, 33 },
    { "lfo0Waveform", "LFO A Waveform", 'c', 0, 7, 0, 8 },
    { "lfo0PhaseDiff", "LFO A L/R Phase Offset", 'f', 0, 100, 0, 0 },
    { "lfo1Depth", "LFO B Depth", 'f', 0, 100, 100, 0 },
    { "lfo1SyncOrFree", "LFO B Sync Or Free", 'b', 0, 1, 0, 0 },
    { "lfo1FreeRate", "LFO B Free Rate", 'f', 0, 20, 0, 0 },
    { "lfo1SyncedPeriod", "LFO B Synced Period", 'c', 0, 32, 19, 33 },
    { "lfo1Waveform", "LFO B Waveform", 'c', 0, 7, 0, 8 },
    { "lfo1PhaseDiff", "LFO B L/R Phase Offset", 'f', 0, 100, 0, 0 },
    { "driveModSource", "Drive Mod Source", 'b', 0, 1, 0, 0 },
    { "crushModSource", "Crush Mod Source", 'b', 0, 1, 0, 0 },
    { "downsampModSource", "Downsamp Mod Source", 'b', 0, 1, 0, 0 },
    { "filterFreqModSource", "Filter Freq Mod Source", 'b', 0, 1, 0, 0 },
    { "filterResModSource", "Filter Res Mod Source", 'b', 0, 1, 0, 0 },
    { "compEnabled", "Comp On/Off", 'b', 0, 1, 0, 0 },
    { "compAmount", "Comp Amount", 'f', 0, 100, 0, 0 },
    { "compPhat", "Comp Phat", 'b', 0, 1, 1, 0 },
    { "oversampling", "Oversampling", 'c', 0, 7, 0, 8 },
};

class ParameterLayout : public ::testing::Test
{
protected:
    PluginAudioProcessor processor;

    // Throws instead of returning null, so a missing ID ends the test with a message naming it.
    // GoogleTest reports the uncaught exception as a failure.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("missing ") + id);
        return *p;
    }
};
} // namespace

TEST_F (ParameterLayout, FortyFourParametersInHostOrderWithNamesRangesAndDefaults)
{
    const auto& all = processor.getParameters();
    // The size assertion comes first because the loop indexes both table and all up to 43 without
    // bounds checks.
    ASSERT_EQ (all.size(), 44);

    for (int i = 0; i < 44; ++i)
    {
        const auto& e = table[i];
        SCOPED_TRACE (e.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        // Asking for up to 100 characters means the full names are compared.
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue, 1e-3f);
        // A freshly built processor must hold its defaults, so its current value is checked too.
        // Both values are converted from normalised to real units.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), e.defaultValue, 1e-3f);

        switch (e.type)
        {
            case 'f': EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case 'b': EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case 'c':
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices.size(), e.numChoices);
                break;
            }
            // Any other type letter is an error in the table itself.
            default: FAIL();
        }
    }
}

TEST_F (ParameterLayout, ChoiceListsArePaddedWithRealEntries)
{
    const auto choicesOf = [this] (const char* id) { return dynamic_cast<juce::AudioParameterChoice&> (param (id)).choices; };

    EXPECT_EQ (choicesOf ("filterType").joinIntoString ("|"),
               "Lowpass|Bandpass|Hipass|Comb|reserved|reserved|reserved|reserved|reserved|reserved|reserved|reserved|reserved|reserved|reserved|reserved");
    EXPECT_EQ (choicesOf ("filterPosition").joinIntoString ("|"), "Input|Output|reserved|reserved|reserved|reserved");
    EXPECT_EQ (choicesOf ("lfo0Waveform").joinIntoString ("|"), "sine|square|tri|rand|ramp down|ramp up|reserved|reserved");
    // Oversampling is padded with four empty entries after x8, not with "reserved", to reach eight
    // choices.
    EXPECT_EQ (choicesOf ("oversampling").joinIntoString ("|"), "off|x2|x4|x8||||");
    EXPECT_EQ (choicesOf ("lfo1SyncedPeriod").joinIntoString (" "),
               "16/1d 16/1 16/1T 8/1d 8/1 8/1T 4/1d 4/1 4/1T 2/1d 2/1 2/1T 1/1d 1/1 1/1T 1/2d 1/2 1/2T "
               "1/4d 1/4 1/4T 1/8d 1/8 1/8T 1/16d 1/16 1/16T 1/32d 1/32 1/32T 1/64d 1/64 1/64T");
}

TEST_F (ParameterLayout, NormalisedValuesSeenByHosts)
{
    struct Case { const char* id; float real; float normalised; };
    // A choice value normalises as index / (count - 1), so filterType 3 of 16 choices gives 3/15.
    // dry is linear: -15 dB sits at (-15 + 48) / 66 = 0.5. The skewed ranges put 1000 Hz and 2 Hz
    // at 0.5.
    const Case cases[] = {
        { "filterType", 3.0f, 3.0f / 15.0f },
        { "filterPosition", 1.0f, 1.0f / 5.0f },
        { "oversampling", 3.0f, 3.0f / 7.0f },
        { "lfo0SyncedPeriod", 19.0f, 19.0f / 32.0f },
        { "filterFreq", 1000.0f, 0.5f },
        { "lfo0FreeRate", 2.0f, 0.5f },
        { "lfo1FreeRate", 2.0f, 0.5f },
        { "dry", -15.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = param (c.id);
        EXPECT_NEAR (p.convertTo0to1 (c.real), c.normalised, 1e-5f);
        // The tolerance is relative, with a small absolute term added.
        EXPECT_NEAR (p.convertFrom0to1 (c.normalised), c.real, std::abs (c.real) * 1e-4f + 1e-4f);
    }

    // A skewed JUCE range maps normalised n to start + (end - start) * n^(1/skew). Putting 1000 Hz
    // at 0.5 therefore needs (980 / 19980)^skew = 0.5, so skew = log 0.5 / log(980 / 19980). By
    // the same rule, 2 Hz in 0 to 20 is a proportion of 0.1.
    EXPECT_NEAR (param ("filterFreq").getNormalisableRange().skew, std::log (0.5) / std::log (980.0 / 19980.0), 1e-5);
    EXPECT_NEAR (param ("lfo0FreeRate").getNormalisableRange().skew, std::log (0.5) / std::log (0.1), 1e-5);
}

TEST_F (ParameterLayout, ReservedChoicesAreStoredLikeAnyOther)
{
    auto& type = param ("filterType");
    // Index 11 is a padding entry. It round-trips through the normalised host value and still
    // reads back as "reserved".
    type.setValueNotifyingHost (type.convertTo0to1 (11.0f));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (type).getIndex(), 11);
    EXPECT_EQ (type.getCurrentValueAsText(), "reserved");
}

TEST_F (ParameterLayout, UnitLabels)
{
    EXPECT_EQ (param ("drive").getLabel(), "%");
    EXPECT_EQ (param ("dry").getLabel(), "dB");
    EXPECT_EQ (param ("lfo0FreeRate").getLabel(), "Hz");
    // The filter frequency has no unit label.
    EXPECT_EQ (param ("filterFreq").getLabel(), "");
}
