/*
 * Builds the plug-in's parameter layout from choice lists, shared ranges and a small builder. The
 * builder turns each kind of control into a JUCE parameter and adds it to one layout: percent,
 * level in dB, on/off toggle, choice list, and a six-parameter LFO group. Parameters enter the
 * layout in the order the builder is called. Several choice lists are padded with "reserved"
 * entries, so the index-to-normalised mapping follows the padded length.
 */
#include "product/Grelm2Params.h"
#include "product/PluginAudioProcessor.h"
#include "product/ValueFormats.h"

namespace zv::Grelm2
{
namespace choices
{
    namespace
    {
        // Appends filler until the list holds length entries; a list already that long or longer
        // comes back unchanged. Four filter names padded to 16 get twelve "reserved" entries.
        juce::StringArray padded (juce::StringArray names, int length, const juce::String& filler)
        {
            while (names.size() < length)
                names.add (filler);
            return names;
        }
    } // namespace

    // A choice's normalised value is index / (size - 1), so the padded sizes place the named
    // entries: "Comb", index 3 of 16, sits at 3 / 15 = 0.2.
    juce::StringArray filterTypes() { return padded ({ "Lowpass", "Bandpass", "Hipass", "Comb" }, 16, "reserved"); }
    juce::StringArray filterPositions() { return padded ({ "Input", "Output" }, 6, "reserved"); }

    juce::StringArray waveforms()
    {
        return padded ({ "sine", "square", "tri", "rand", "ramp down", "ramp up" }, 8, "reserved");
    }

    // Eight entries, the last four empty strings; only indices 0 to 3 carry names.
    juce::StringArray oversamplingFactors() { return { "off", "x2", "x4", "x8", "", "", "", "" }; }

    // Each of the 11 values yields three entries: the value with "d" appended, the bare value,
    // then the value with "T" appended, 33 in all. Index 19 is 19 / 3 = 6 remainder 1, the bare
    // seventh value "1/4".
    juce::StringArray noteValues()
    {
        juce::StringArray names;
        for (auto* value : { "16/1", "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" })
            names.addArray (juce::StringArray { juce::String (value) + "d", value, juce::String (value) + "T" });
        return names;
    }
} // namespace choices

namespace
{
    // Skews the range so centre sits at normalised 0.5: for Filter Freq, 1000 Hz is mid-travel on
    // a 20 to 20000 Hz control.
    juce::NormalisableRange<float> withCentre (float start, float end, float centre)
    {
        juce::NormalisableRange<float> range (start, end);
        range.setSkewForCentre (centre);
        return range;
    }

    // Percent parameters store 0 to 100 and the processor divides by 100; levels run from -48 to
    // +18 dB.
    const juce::NormalisableRange<float> percentRange { 0.0f, 100.0f };
    const juce::NormalisableRange<float> levelRange { -48.0f, 18.0f };

    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    // Accumulates parameters into one layout; each helper adds one parameter except lfo, which
    // adds six.
    struct LayoutBuilder
    {
        Layout layout;

        void percent (const juce::ParameterID& id, const juce::String& name, float defaultValue)
        {
            layout.add (pluginCore::makeFloatParameter (
                id, name, percentRange, defaultValue,
                pluginCore::getFloatParameterAttributesWithNDecimals (0).withLabel ("%")));
        }

        void level (const juce::ParameterID& id, const juce::String& name, float defaultValue)
        {
            layout.add (pluginCore::makeFloatParameter (
                id, name, levelRange, defaultValue,
                pluginCore::getFloatParameterAttributesWithInfinityText (-48.0f).withLabel ("dB")));
        }

        void toggle (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
                     const juce::String& offText, const juce::String& onText)
        {
            layout.add (std::make_unique<juce::AudioParameterBool> (
                id, name, defaultValue, pluginCore::getBoolParameterAttributesWithText (offText, onText)));
        }

        void choice (const juce::ParameterID& id, const juce::String& name, const juce::StringArray& list, int defaultIndex)
        {
            layout.add (std::make_unique<juce::AudioParameterChoice> (id, name, list, defaultIndex));
        }

        // Prefixes names with "LFO A " or "LFO B ". The default free rate of 0 Hz gives the
        // processor a zero period and so a zero rate until the rate is raised.
        void lfo (const Grelm2Params::LfoParams& ids, const juce::String& letter)
        {
            const auto prefix = "LFO " + letter + " ";
            percent (ids.depth, prefix + "Depth", 100.0f);
            toggle (ids.syncOrFree, prefix + "Sync Or Free", false, "Free", "Sync");
            layout.add (pluginCore::makeFloatParameter (
                ids.freeRate, prefix + "Free Rate", withCentre (0.0f, 20.0f, 2.0f), 0.0f,
                FreqParamFormat::getLfoFreqParameterAttributes (20.0f)));
            // Index 19 is the bare "1/4", which syncedPeriodToNoteValue maps to {1, 4}, the same
            // value it falls back to.
            choice (ids.syncedPeriod, prefix + "Synced Period", choices::noteValues(), 19);
            choice (ids.waveform, prefix + "Waveform", choices::waveforms(), 0);
            percent (ids.phaseDiff, prefix + "L/R Phase Offset", 0.0f);
        }
    };
} // namespace

// The order of these calls fixes each parameter's position in the layout.
juce::AudioProcessorValueTreeState::ParameterLayout PluginAudioProcessor::createParameterLayout()
{
    using P = Grelm2Params;
    LayoutBuilder b;

    b.level (P::dry, "Dry", -6.0f);
    b.level (P::wet, "Wet", -6.0f);
    b.toggle (P::dryEnabled, "Dry On/Off", true, "Off", "On");
    b.toggle (P::wetEnabled, "Wet On/Off", true, "Off", "On");
    b.toggle (P::dryWetLink, "Dry Wet Link", false, "Unlinked", "Linked");
    b.percent (P::drive, "Drive", 0.0f);
    b.percent (P::driveCharacter, "Drive Character", 0.0f);
    b.percent (P::driveModDepth, "Drive Mod Depth", 0.0f);
    b.percent (P::crushDitherAmount, "Crush Dither", 0.0f);
    b.toggle (P::crushDitherDualMode, "Crush Dither Dual Mode", true, "Shared", "Per-Channel");
    b.percent (P::crush, "Crush", 0.0f);
    b.percent (P::crushModDepth, "Crush Mod Depth", 0.0f);
    b.percent (P::downsamp, "Downsamp", 0.0f);
    b.percent (P::downsampModDepth, "Downsamp Mod Depth", 0.0f);
    b.percent (P::downsampJitter, "Downsamp Jitter", 0.0f);
    b.toggle (P::downsampJitterDualMode, "Jitter Dual Mode", false, "Shared", "Per-Channel");
    b.toggle (P::filterEnabled, "Filter On/Off", true, "Off", "On");
    b.choice (P::filterType, "Filter Type", choices::filterTypes(), 0);
    b.choice (P::filterPosition, "Filter Position", choices::filterPositions(), 1);
    // Built directly because it needs a skewed range and frequency text rather than a percent.
    b.layout.add (pluginCore::makeFloatParameter (
        P::filterFreq, "Filter Freq", withCentre (20.0f, 20000.0f, 1000.0f), 8000.0f, FreqParamFormat::makeAttributes()));
    b.percent (P::filterRes, "Filter Res", 15.0f);
    b.percent (P::filterFreqModDepth, "Filter Freq Mod Depth", 0.0f);
    b.percent (P::filterResModDepth, "Filter Res Mod Depth", 0.0f);
    b.lfo (P::lfoA, "A");
    b.lfo (P::lfoB, "B");
    // Each source toggle picks LFO A when off and LFO B when on; the processor reads the on state
    // as fromB.
    b.toggle (P::driveModSource, "Drive Mod Source", false, "LFO A", "LFO B");
    b.toggle (P::crushModSource, "Crush Mod Source", false, "LFO A", "LFO B");
    b.toggle (P::downsampModSource, "Downsamp Mod Source", false, "LFO A", "LFO B");
    b.toggle (P::filterFreqModSource, "Filter Freq Mod Source", false, "LFO A", "LFO B");
    b.toggle (P::filterResModSource, "Filter Res Mod Source", false, "LFO A", "LFO B");
    b.toggle (P::compEnabled, "Comp On/Off", false, "Off", "On");
    b.percent (P::compAmount, "Comp Amount", 0.0f);
    b.toggle (P::compPhat, "Comp Phat", true, "Off", "On");
    b.choice (P::oversampling, "Oversampling", choices::oversamplingFactors(), 0);

    return std::move (b.layout);
}
} // namespace zv::Grelm2
