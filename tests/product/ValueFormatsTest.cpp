/*
 * Tests the plugin's parameter text formats both ways, as a host uses them. The helpers look up a
 * parameter by ID and build the expected text by calling the format of its kind directly. One test
 * checks that every float parameter's own getText agrees with that helper, so the table of
 * value-to-text cases holds for the real parameters. Other tests cover typed text with range
 * clamping, frequency round trips and the host's maximum text length. The last two check that text
 * which is not a finite number leaves the value unchanged and never gives a value outside 0 to 1;
 * each test builds its own processor.
 */
#include "product/PluginAudioProcessor.h"
#include "product/ValueFormats.h"

#include <gtest/gtest.h>

using zv::Grelm2::PluginAudioProcessor;

namespace
{
// Throws with the ID as the message when the tree has no such parameter, so a mistyped ID in a
// case table fails the test instead of dereferencing null.
juce::RangedAudioParameter& parameterOf (PluginAudioProcessor& processor, const char* id)
{
    auto* p = processor.getParameterTree().getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (id);
    return *p;
}

// The value text of a real value. Floats go straight to the format of their kind, so that border
// cases such as 999.5 Hz are not moved by a trip through the normalised range; the test below
// checks that every float parameter uses the format of its kind.
juce::String textOf (juce::RangedAudioParameter& p, float value)
{
    // The ID checks come before the generic float branch, which would otherwise catch any of these
    // that are AudioParameterFloat and give them plain zero-decimal text.
    const auto id = p.getParameterID();
    if (id == "dry" || id == "wet")
        return zv::pluginCore::getFloatParameterAttributesWithInfinityText (-48.0f).getStringFromValueFunction() (value, 1024);
    if (id == "filterFreq")
        return zv::Grelm2::FreqParamFormat::frequencyToText (value);
    // Matches every ID ending in FreeRate, such as lfo0FreeRate and lfo1FreeRate.
    if (id.endsWith ("FreeRate"))
        return zv::Grelm2::FreqParamFormat::lfoRateToText (20.0f, value);
    if (dynamic_cast<juce::AudioParameterFloat*> (&p) != nullptr)
        return zv::pluginCore::getFloatParameterAttributesWithNDecimals (0).getStringFromValueFunction() (value, 1024);
    // Choice, bool and other non-float parameters go through the parameter itself: for example
    // oversampling value 2 is normalised, then named "x4".
    return p.getText (p.convertTo0to1 (value), 1024);
}
} // namespace

// Value to text, through the parameters themselves, as hosts call it.
TEST (ValueFormats, ValueToText)
{
    PluginAudioProcessor processor;

    struct Case { const char* id; float value; const char* text; };
    // Both 49.5 and 50.5 expect "50", so ties round to the even neighbour; filterFreq 999.5 moves
    // up into kilo units as "1.00k", 9999 keeps two decimals as "10.00k" and only exactly 20000
    // drops them as "20k".
    const Case cases[] = {
        { "drive", 49.5f, "50" },   { "drive", 50.5f, "50" },   { "drive", 12.4f, "12" },
        { "dry", -48.0f, "-inf" },  { "dry", -47.95f, "-48.0" }, { "wet", 0.000000005f, "0" },
        { "wet", -6.0f, "-6.0" },   { "wet", 12.5f, "12.5" },
        { "filterFreq", 999.4f, "999Hz" },  { "filterFreq", 999.5f, "1.00k" }, { "filterFreq", 9999.0f, "10.00k" },
        { "filterFreq", 15000.0f, "15.0k" }, { "filterFreq", 19990.0f, "20.0k" }, { "filterFreq", 20000.0f, "20k" },
        { "filterFreq", 20.0f, "20Hz" },     { "filterFreq", 20.5f, "20.50Hz" },   { "filterFreq", 440.0f, "440Hz" },
        { "lfo0FreeRate", 20.0f, "20" },     { "lfo0FreeRate", 0.00005f, "0" },    { "lfo0FreeRate", 0.0005f, ".0005" },
        { "lfo0FreeRate", 0.005f, ".005" },  { "lfo0FreeRate", 0.01f, ".010" },    { "lfo0FreeRate", 0.5f, "0.50" },
        { "lfo1FreeRate", 19.99f, "19.99" },
        { "lfo0SyncOrFree", 1.0f, "Sync" },  { "lfo0SyncOrFree", 0.0f, "Free" },
        { "dryWetLink", 1.0f, "Linked" },    { "crushDitherDualMode", 0.0f, "Shared" },
        { "crushDitherDualMode", 1.0f, "Per-Channel" }, { "driveModSource", 1.0f, "LFO B" },
        { "filterType", 2.0f, "Hipass" },    { "oversampling", 2.0f, "x4" },  { "oversampling", 5.0f, "" },
    };

    for (const auto& c : cases)
    {
        // All cases share one loop, so the trace labels a failure with the ID and value that
        // caused it.
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        auto& p = parameterOf (processor, c.id);
        EXPECT_EQ (textOf (p, c.value), juce::String (c.text));
    }
}

// Typed text to value, clamped by the range as a host would apply it.
TEST (ValueFormats, EveryFloatParameterUsesTheFormatOfItsKind)
{
    PluginAudioProcessor processor;
    // The fixed seed keeps the 20 sampled normalised values per parameter the same on every run.
    juce::Random random (2);
    for (auto* parameter : processor.getParameters())
    {
        auto& p = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        if (dynamic_cast<juce::AudioParameterFloat*> (&p) == nullptr)
            continue;

        for (int k = 0; k < 20; ++k)
        {
            const float normalised = random.nextFloat();
            // Compares the parameter's own text, taken through the normalised range, with the
            // helper's direct format of the matching real value.
            EXPECT_EQ (p.getText (normalised, 1024), textOf (p, p.convertFrom0to1 (normalised))) << p.getParameterID();
        }
    }
}

TEST (ValueFormats, TextToValue)
{
    PluginAudioProcessor processor;

    struct Case { const char* id; const char* text; float value; };
    const Case cases[] = {
        { "filterFreq", "1.5k", 1500.0f },   { "filterFreq", "1,5 kHz", 1500.0f }, { "filterFreq", "440 Hz", 440.0f },
        { "filterFreq", "2khz", 2000.0f },   { "filterFreq", "12k", 12000.0f },    { "filterFreq", "12 k ", 12000.0f },
        { "filterFreq", "-300", 300.0f },    { "filterFreq", "abc", 20.0f },
        { "dry", "-inf", -48.0f },           { "dry", "-12.5", -12.5f },           { "wet", "99", 18.0f },
        { "drive", "42", 42.0f },            { "drive", "oops", 0.0f },            { "drive", "150", 100.0f },
        { "lfo0FreeRate", "2.00", 2.0f },    { "lfo0FreeRate", ".5", 0.5f },
        { "lfo0SyncOrFree", "sync", 1.0f },  { "lfo0SyncOrFree", "SYNC", 1.0f },   { "lfo0SyncOrFree", "1", 1.0f },
        { "lfo0SyncOrFree", "Free", 0.0f },  { "lfo0SyncOrFree", "0", 0.0f },      { "lfo0SyncOrFree", "yes", 0.0f },
        { "lfo0SyncOrFree", "", 0.0f },      { "compEnabled", "on", 1.0f },        { "compEnabled", "Off", 0.0f },
        { "oversampling", "x8", 3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        auto& p = parameterOf (processor, c.id);
        // The clamp is what takes out-of-range reads to the ends: "150" for drive gives 100, "99"
        // for wet gives 18 and "abc" for filterFreq gives 20.
        const auto normalised = juce::jlimit (0.0f, 1.0f, p.getValueForText (c.text));
        // Relative tolerance 1e-4 plus 1e-3 absolute, so 12000 may be off by about 1.2.
        EXPECT_NEAR (p.convertFrom0to1 (normalised), c.value, std::abs (c.value) * 1e-4f + 1e-3f);
    }
}

TEST (ValueFormats, FrequencyTextReadsBackToTheValueWithinItsPrecision)
{
    using namespace zv::Grelm2::FreqParamFormat;
    // Steps up by 7% each time from 20 Hz, about a hundred frequencies up to 20 kHz.
    for (float f = 20.0f; f <= 20000.0f; f *= 1.07f)
    {
        const auto text = frequencyToText (f);
        const auto back = textToFrequency (text);
        // Allows 0.6% plus 0.6 Hz, e.g. about 3.2 Hz at 440 Hz, since the text keeps only a few
        // digits.
        EXPECT_NEAR (back, f, f * 0.006f + 0.6f) << text;
    }
}

TEST (ValueFormats, DecimalsFormatHonoursTheHostsMaximumLength)
{
    const auto toText = zv::pluginCore::getFloatParameterAttributesWithNDecimals (3).getStringFromValueFunction();
    // A maximum length of 0 applies no limit, 2 shortens the text to "1.23", and 8 leaves it whole
    // with trailing zeros kept, as in "2.000".
    EXPECT_EQ (toText (1.23456f, 0), "1.235");
    EXPECT_EQ (toText (1.23456f, 2), "1.23");
    EXPECT_EQ (toText (1.23456f, 8), "1.235");
    EXPECT_EQ (toText (2.0f, 8), "2.000");
}

// Typed text that does not read as a finite number leaves the parameter as it was: JUCE hands the
// text-to-value result on as the new value, so NaN or infinity would reach the host and the engine.
TEST (ValueFormats, TextThatIsNotAFiniteNumberLeavesTheValue)
{
    PluginAudioProcessor processor;
    // A 1 followed by 39 zeros is 1e39, above the largest float, as are "1e39" and "-4e38".
    const auto fortyDigits = juce::String ("1") + juce::String::repeatedString ("0", 39);

    struct Case { const char* id; float value; std::vector<juce::String> texts; };
    const Case cases[] {
        { "drive", 37.0f, { "nan", "NaN", "-nan", "inf", "-inf", "1e9999999999", fortyDigits, "1e39", "-4e38" } },
        { "lfo0PhaseDiff", 12.0f, { "nan", "1e400" } },
        { "dry", -20.0f, { "nan", "1e9999999999", fortyDigits, "-1e39" } },
        { "lfo1FreeRate", 3.0f, { "nan", "inf", "1e9999999999", fortyDigits } },
        { "filterFreq", 1234.0f, { fortyDigits, juce::String::repeatedString ("9", 36) + "k" } },
    };

    for (const auto& c : cases)
    {
        auto& p = parameterOf (processor, c.id);
        // Sets a known value first so that an unchanged result can be compared with getValue.
        p.setValueNotifyingHost (p.convertTo0to1 (c.value));

        for (const auto& text : c.texts)
        {
            const auto normalised = p.getValueForText (text);
            // Exact equality: unreadable text must hand back the current normalised value itself.
            EXPECT_EQ (normalised, p.getValue()) << c.id << " '" << text << "'";
        }
    }

    // What the level shows at its floor reads back as the floor; infinity as the top.
    auto& dry = parameterOf (processor, "dry");
    // 0 and 1 are the ends of the normalised range, so case does not matter for "-inf".
    EXPECT_EQ (dry.getValueForText ("-inf"), 0.0f);
    EXPECT_EQ (dry.getValueForText ("-INF"), 0.0f);
    EXPECT_EQ (dry.getValueForText ("inf"), 1.0f);

    // The formats themselves say "unreadable" with NaN; readable text keeps its meaning.
    const auto percent = zv::pluginCore::getFloatParameterAttributesWithNDecimals (0).getValueFromStringFunction();
    EXPECT_TRUE (std::isnan (percent ("nan")));
    EXPECT_EQ (percent ("42.5%"), 42.5f);
    // Text with no digits reads as zero, unlike "nan", which the format reports as NaN.
    EXPECT_EQ (percent ("oops"), 0.0f);
    EXPECT_TRUE (std::isnan (zv::Grelm2::FreqParamFormat::textToFrequency (fortyDigits)));
    EXPECT_EQ (zv::Grelm2::FreqParamFormat::textToFrequency ("nan"), 0.0f); // no digits: 0
    EXPECT_TRUE (std::isnan (zv::Grelm2::FreqParamFormat::textToFrequency (juce::String::fromUTF8 ("1k\xf0\x9f", 4))));
}

// Every parameter, every text: the host always gets a finite value inside the range.
TEST (ValueFormats, EveryParameterGivesAFiniteValueForAnyText)
{
    PluginAudioProcessor processor;
    const juce::String texts[] {
        "", "nan", "-inf", "inf", "1e9999999999", "-1e9999999999", juce::String::repeatedString ("9", 400),
        "1e-400", "0x7f", "  42  ", "-0", "1.5k", "999999999999999999999999999999999999999k", "On", "x8",
        juce::String::fromUTF8 ("\xe2\x82\xac"), juce::String::fromUTF8 ("12\xf0\x9f", 4),
    };

    // Every parameter of every kind, not only floats, must give a finite value from 0 to 1 for
    // each text.
    for (auto* parameter : processor.getParameters())
        for (const auto& text : texts)
        {
            const auto value = parameter->getValueForText (text);
            // The cast to a reference is used only for the failure message and throws
            // std::bad_cast if a parameter is not ranged.
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                << dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID() << " '" << text << "': " << value;
        }
}
