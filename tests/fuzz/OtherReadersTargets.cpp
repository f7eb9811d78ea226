// Theme files, the earlier product's presets and the update service's replies.

#include "fuzz/FuzzTargets.h"

#include "platform/Platform.h"
#include "product/GrelmPresetImport.h"
#include "product/PluginAudioProcessor.h"
#include "product/ThemesManager.h"
#include "update/HttpGet.h"
#include "update/UpdateChecker.h"
#include "utilities/NumberParsing.h"
#include "utilities/SafeXml.h"

namespace zv::fuzz
{
juce::File writeScratchFile (const char* name, const std::uint8_t* data, std::size_t size)
{
    const auto file = platform::Platform::getUserApplicationDataFolder().getChildFile (name);
    file.getParentDirectory().createDirectory();
    // JUCE deletes the file for empty data; an empty file is an input like any other.
    check (size == 0 ? (file.deleteFile() && file.create().wasOk()) : file.replaceWithData (data, size),
           "the scratch file can be written");
    return file;
}

int themeFile (const std::uint8_t* data, std::size_t size)
{
    const auto file = writeScratchFile ("fuzz-theme.xml", data, size);

    Grelm2::Theme theme;
    if (Grelm2::ThemesManager::loadThemeFile (file, theme))
    {
        check (size <= Grelm2::ThemesManager::maxThemeFileBytes, "a theme file is never larger than the cap");
        check (theme.name == file.getFileNameWithoutExtension(), "a theme is named after its file");

        // Each colour came from exactly one valid attribute: written back the same way, it reads the same.
        const auto xml = pluginCore::SafeXml::parseFile (file);
        check (xml != nullptr, "an accepted theme is a document the reader accepts");

        Grelm2::ThemeColours again;
        check (Grelm2::ThemesManager::parseColourAttribute (*xml, "mainColour", again.mainColour)
                   && Grelm2::ThemesManager::parseColourAttribute (*xml, "lfoAColour", again.lfoAColour)
                   && Grelm2::ThemesManager::parseColourAttribute (*xml, "lfoBColour", again.lfoBColour)
                   && again == theme.colours,
               "a theme's colours are its file's attributes");
    }

    return 0;
}

int legacyPreset (const std::uint8_t* data, std::size_t size)
{
    // The stamp of the real product: its version and every parameter's range.
    static const auto stamp = []
    {
        Grelm2::PluginAudioProcessor processor;
        return Grelm2::ImportTarget::of (processor);
    }();

    // As the import reads a file: through the hardened reader, then converted.
    const auto file = writeScratchFile ("fuzz-legacy.grelmpreset", data, size);
    const auto target = file.getSiblingFile ("fuzz-legacy-converted.zvpreset");
    target.deleteFile();

    const auto result = Grelm2::importPresetFile (file, target, stamp);
    check (result == Grelm2::ImportResult::imported || result == Grelm2::ImportResult::notAPreset,
           "an earlier preset is imported or refused");
    check (target.existsAsFile(), "every file handled leaves its target, so it is not offered again");
    check ((result == Grelm2::ImportResult::notAPreset) == (target.getSize() == 0),
           "what could not be converted leaves an empty target");

    if (result == Grelm2::ImportResult::imported)
    {
        const auto converted = pluginCore::SafeXml::parseFile (target);
        check (converted != nullptr && converted->hasTagName (stamp.rootTag),
               "an imported preset is a preset of this product that reads back");

        // Every value the conversion computes is a finite number inside its parameter's range (the
        // wet level only where it was computed, which needs the old filter; the rest keep their text).
        static const juce::StringArray computed { "driveCharacter", "oversampling", "filterPosition", "lfo0Depth", "lfo1Depth",
                                                  "lfo0PhaseDiff", "lfo1PhaseDiff", "lfo1SyncOrFree", "lfo1SyncedPeriod",
                                                  "lfo1Waveform", "lfo1FreeRate", "compEnabled", "compAmount", "compPhat",
                                                  "crushDitherAmount", "crushDitherDualMode", "downsampJitter",
                                                  "downsampJitterDualMode", "dryEnabled", "wetEnabled", "filterEnabled",
                                                  "filterType", "lfo0SyncOrFree", "lfo0SyncedPeriod", "lfo0Waveform",
                                                  "lfo0FreeRate", "filterFreq", "filterRes" };

        // A document without "PARAMS" stays one: loading it touches no parameter.
        if (auto* params = converted->getChildByName ("PARAMS"))
        {
            for (auto* param : params->getChildIterator())
            {
                check (param->hasTagName ("PARAM") && param->hasAttribute ("id") && param->hasAttribute ("value"),
                       "an imported preset's parameters are PARAM elements with an id and a value");

                const auto id = param->getStringAttribute ("id");

                if (! computed.contains (id) || stamp.ranges.count (id) == 0)
                    continue;

                const auto value = pluginCore::readNumber (param->getStringAttribute ("value"));
                check (value.kind == pluginCore::NumberReading::Kind::finite, "a computed value is a finite number");
                check (stamp.ranges.at (id).getStart() <= value.value && value.value <= stamp.ranges.at (id).getEnd(),
                       "a computed value lies inside its parameter's range");
            }
        }
    }

    target.deleteFile();
    return 0;
}

int webReply (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryBlock body (data, size);
    const auto text = pluginCore::bodyAsText (body);

    if (! text.has_value())
        return 0;

    const auto reply = pluginCore::UpdateChecker::parseVersionReply (*text);
    const auto& v = reply.latestVersion;
    check (v.major >= 0 && v.minor >= 0 && v.patch >= 0 && v.betaNumber >= 0, "version numbers are never negative");
    check (pluginCore::UpdateChecker::parseVersion (v.toString()) == v, "a version reads back from its text");

    (void) pluginCore::UpdateChecker::changeLogFromReply (*text);
    return 0;
}
} // namespace zv::fuzz
