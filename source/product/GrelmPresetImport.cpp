#include "product/GrelmPresetImport.h"

#include "framework/PluginProcessor.h"
#include "platform/DataFolders.h"
#include "presets/FolderScan.h"
#include "utilities/FileSystem.h"
#include "utilities/FolderListing.h"
#include "utilities/NewFileWriter.h"
#include "utilities/NumberParsing.h"
#include "utilities/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv::Grelm2
{
namespace
{
    const juce::String oldRootTag ("Grelm");

    /** The earlier filter's resonance lifted its level; the wet level is lowered by the same factor. */
    double correctWetForResonance (double wetDb, double resonance)
    {
        const double k = 1.0 / (1.0 + static_cast<double> (3.99999f) * resonance);
        const double gain = wetDb > -100.0 ? std::pow (10.0, 0.05 * wetDb) : 0.0;
        const double g = gain * k;
        return g > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (g)) : -100.0;
    }

    juce::XmlElement* findParams (juce::XmlElement& root)
    {
        for (auto* child : root.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("PARAMS"))
                return child;

        return nullptr;
    }

    /** The earlier product's parameter attributes, renamed and re-scaled in the order that decides the
        attributes' order in the result. Every number written is finite and inside its parameter's
        range: a loaded preset reads what is no finite number as 0, so an overflow (a huge wet level, a
        resonance that divides by zero) would land at the wrong end of the range. */
    void convertParameters (juce::XmlElement& p, const ImportTarget& target)
    {
        // Outside text: JUCE's own readers overflow on long exponents and digit runs. What is no finite
        // number, or no int, reads as 0, as a missing attribute does.
        const auto number = [&p] (const juce::String& id) { return pluginCore::parseFiniteDouble (p.getStringAttribute (id)).value_or (0.0); };
        const auto integer = [&p] (const juce::String& id) { return static_cast<juce::int64> (pluginCore::parseInt (p.getStringAttribute (id)).value_or (0)); };
        const auto setText = [&] (const juce::String& id, double value) { p.setAttribute (id, juce::String (target.limit (id, value))); };
        const auto setDouble = [&] (const juce::String& id, double value) { p.setAttribute (id, target.limit (id, value)); };
        const auto setInteger = [&] (const juce::String& id, juce::int64 value)
        {
            p.setAttribute (id, juce::String (static_cast<juce::int64> (target.limit (id, static_cast<double> (value)))));
        };

        setText ("driveCharacter", 0.0);
        setText ("oversampling", 0.0);
        setText ("filterPosition", 1.0); // after the distortion, where the earlier filter sat

        for (const auto* id : { "lfo0Depth", "lfo1Depth" })
            setDouble (id, 100.0);

        for (const auto* id : { "lfo0PhaseDiff", "lfo1PhaseDiff", "lfo1SyncOrFree", "lfo1SyncedPeriod", "lfo1Waveform",
                                "lfo1FreeRate", "driveModSource", "crushModSource", "downsampModSource", "filterFreqModSource",
                                "filterResModSource", "compEnabled", "compAmount", "compPhat", "crushDitherAmount" })
            setDouble (id, 0.0);

        setDouble ("crushDitherDualMode", 1.0);
        setDouble ("downsampJitter", 0.0);
        setDouble ("downsampJitterDualMode", 1.0);

        // Read as int and worked on in 64 bits: 1 - INT_MIN does not fit an int.
        const auto bypassDry = integer ("bypassDrySignal");
        const auto bypassWet = integer ("bypassWetSignal");
        const auto bypassFilter = integer ("bypassFilter");

        setInteger ("dryEnabled", 1 - bypassDry);
        setInteger ("wetEnabled", 1 - bypassWet);
        setText ("filterEnabled", bypassFilter == 0 ? 1.0 : 0.0);

        for (const auto* id : { "bypassFilter", "bypassDrySignal", "bypassWetSignal" })
            p.removeAttribute (id);

        // The earlier high-pass (1) is this product's "Hipass" (2).
        const auto oldFilterType = integer ("filterType");
        setInteger ("filterType", oldFilterType == 1 ? 2 : oldFilterType);

        for (const auto* suffix : { "SyncOrFree", "SyncedPeriod", "Waveform", "FreeRate" })
        {
            const auto oldId = juce::String ("lfo") + suffix;
            setText (juce::String ("lfo0") + suffix, number (oldId));
            p.removeAttribute (oldId);
        }

        const bool wasHighPass = oldFilterType == 1;
        const double resonance = number (wasHighPass ? "hipassRes" : "lowpassRes");

        if (bypassFilter == 0)
            setText ("wet", correctWetForResonance (number ("wet"), resonance));

        setText ("filterFreq", number (wasHighPass ? "hipassFreq" : "lowpassFreq"));
        setText ("filterRes", 100.0 * resonance);

        for (const auto* id : { "hipassFreq", "hipassRes", "lowpassFreq", "lowpassRes" })
            p.removeAttribute (id);
    }

    /** Attributes of "PARAMS" become "PARAM" children with "id" and "value", in attribute order. */
    std::unique_ptr<juce::XmlElement> toParamChildren (const juce::XmlElement& oldParams)
    {
        auto params = std::make_unique<juce::XmlElement> ("PARAMS");

        for (int i = 0; i < oldParams.getNumAttributes(); ++i)
        {
            auto* param = params->createNewChildElement ("PARAM");
            param->setAttribute ("id", oldParams.getAttributeName (i));
            param->setAttribute ("value", oldParams.getAttributeValue (i));
        }

        return params;
    }

    struct OldPreset
    {
        bool couldNotRead = false;
        std::unique_ptr<juce::XmlElement> root; ///< null when the file is no earlier preset
    };

    char asciiLower (char c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
    }

    OldPreset readOldPreset (const juce::File& file)
    {
        using Outcome = pluginCore::SafeXml::FileText::Outcome;
        const pluginCore::SafeXmlLimits limits;
        const auto read = pluginCore::SafeXml::readFile (file, limits.maxBytes);

        if (read.outcome != Outcome::read)
            return { read.outcome == Outcome::couldNotRead, nullptr };

        auto root = pluginCore::SafeXml::parse (read.text, {}, limits);
        return { false, root != nullptr && root->getTagName() == oldRootTag ? std::move (root) : nullptr };
    }
} // namespace

ImportTarget ImportTarget::of (const pluginCore::PluginProcessor& processor)
{
    ImportTarget target { processor.getStateRootTag(), processor.getVersionString (true), {} };

    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            target.ranges[ranged->getParameterID()] = { ranged->getNormalisableRange().start, ranged->getNormalisableRange().end };

    return target;
}

double ImportTarget::limit (const juce::String& parameterID, double value) const
{
    const auto found = ranges.find (parameterID);

    if (std::isnan (value))
        return found != ranges.end() ? found->second.getStart() : 0.0;

    if (found == ranges.end())
        return std::isfinite (value) ? value : (value > 0.0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest());

    return found->second.clipValue (value);
}

ImportFolders ImportFolders::of (pluginCore::PluginProcessor& processor)
{
    const auto& paths = processor.getPresetsManager().getPaths();
    return { getGrelmPresetsFolder(), paths.userPresetsFolder, paths.presetFileExtension };
}

juce::File getGrelmPresetsFolder()
{
    const auto userData = pluginCore::getUserAppDataFolder();
    return userData == juce::File() ? juce::File() : userData.getChildFile ("Zelvar").getChildFile ("Grelm").getChildFile ("presets");
}

void convertPresetXml (juce::XmlElement& root, const ImportTarget& target)
{
    root.setTagName (target.rootTag);

    const auto oldVersion = root.getStringAttribute ("version");
    root.setAttribute ("version", target.version);
    root.setAttribute ("fromPlugin", oldRootTag);
    root.setAttribute ("fromVersion", oldVersion);

    auto* oldParams = findParams (root);

    if (oldParams == nullptr)
        return;

    convertParameters (*oldParams, target);
    root.replaceChildElement (oldParams, toParamChildren (*oldParams).release());
}

juce::String convertPresetText (const juce::String& oldPresetText, const ImportTarget& target)
{
    auto root = pluginCore::SafeXml::parse (oldPresetText);

    if (root == nullptr || root->getTagName() != oldRootTag)
        return {};

    convertPresetXml (*root, target);
    return root->toString();
}

//==============================================================================
juce::Array<juce::File> listOldPresets (const ImportFolders& folders, const std::function<bool()>& shouldStop, int* namesNotUtf8)
{
    juce::Array<juce::File> files;

    // A name that is not UTF-8 is only counted, from its bytes: the extension is ASCII and compared
    // ignoring case, as hasFileExtension does.
    const auto extension = folders.presetFileExtension.toStdString();
    pluginCore::SkippedNameHandler countSkipped;

    if (namesNotUtf8 != nullptr && ! extension.empty())
    {
        countSkipped = [namesNotUtf8, &extension] (std::string_view name, pluginCore::FolderEntry::Kind kind)
        {
            const auto endsWithExtension = name.size() >= extension.size()
                && std::equal (extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t> (extension.size()),
                               [] (char a, char b) { return asciiLower (a) == asciiLower (b); });

            if (kind == pluginCore::FolderEntry::Kind::file && endsWithExtension)
                ++*namesNotUtf8;
        };
    }

    // Hidden files count, links are followed (each real folder once), the walk is bounded and stops
    // when asked.
    pluginCore::walkFolderTree (folders.oldPresetsFolder, {},
                                [&] (const pluginCore::FolderEntry& entry, const juce::File& file)
                                {
                                    if (entry.isFile() && file.hasFileExtension (folders.presetFileExtension))
                                        files.add (file);

                                    return shouldStop && shouldStop();
                                },
                                countSkipped);
    return files;
}

juce::File getImportTargetFile (const ImportFolders& folders, const juce::File& oldPreset)
{
    if (folders.userPresetsFolder == juce::File() || ! oldPreset.isAChildOf (folders.oldPresetsFolder))
        return {};

    // Each part of the path a name, as listed: "~Lead" is no home folder.
    const auto target = pluginCore::FileSystem::withFileExtension (
        pluginCore::FileSystem::getChildFile (folders.userPresetsFolder, oldPreset.getRelativePathFrom (folders.oldPresetsFolder)),
        folders.presetFileExtension);

    return target.isAChildOf (folders.userPresetsFolder) ? target : juce::File();
}

juce::Array<juce::File> findPresetsToImport (const ImportFolders& folders)
{
    const auto oldFiles = listOldPresets (folders);

    if (! pluginCore::containsMatchingFiles (folders.userPresetsFolder, juce::File::findFiles, true, "*"))
        return oldFiles;

    // The listing gives paths below the old folder as they were reached, so the part after it is the
    // relative path (JUCE's getRelativePathFrom is far slower, and thousands of presets call it).
    const auto oldRoot = folders.oldPresetsFolder.getFullPathName() + juce::File::getSeparatorString();

    juce::Array<juce::File> withoutCounterpart;

    for (const auto& file : oldFiles)
    {
        const auto& path = file.getFullPathName();
        const auto relative = path.startsWith (oldRoot) ? path.substring (oldRoot.length()) : file.getRelativePathFrom (folders.oldPresetsFolder);

        const auto counterpart = pluginCore::FileSystem::withFileExtension (
            pluginCore::FileSystem::getChildFile (folders.userPresetsFolder, relative), folders.presetFileExtension);

        if (! pluginCore::FileSystem::isRegularFile (counterpart))
            withoutCounterpart.add (file);
    }

    return withoutCounterpart;
}

ImportResult importPresetFile (const juce::File& oldPreset, const juce::File& target, const ImportTarget& stamp)
{
    if (target == juce::File())
        return ImportResult::writeFailed;

    if (target.exists())
        return ImportResult::alreadyExists;

    auto old = readOldPreset (oldPreset);

    // Nothing is known of a file that could not be read: it is left to a later run.
    if (old.couldNotRead)
        return ImportResult::unreadable;

    // Created exclusively: a preset that appeared meanwhile is not replaced either.
    const auto written = [&target] (const juce::String& text, ImportResult success)
    {
        if (pluginCore::writeNewFile (target, text))
            return success;

        return target.exists() ? ImportResult::alreadyExists : ImportResult::writeFailed;
    };

    // A file read whole that cannot be converted leaves an empty file at its target: it counts as
    // handled, so the import is not offered again for it.
    if (old.root == nullptr)
        return written ({}, ImportResult::notAPreset);

    convertPresetXml (*old.root, stamp);
    return written (old.root->toString(), ImportResult::imported);
}

ImportSummary importPresets (const ImportFolders& folders, const ImportTarget& stamp,
                             const std::function<void (double)>& progress, const std::function<bool()>& shouldStop,
                             const std::function<void (int)>& beforeEachFile)
{
    ImportSummary summary;
    const auto oldFiles = listOldPresets (folders, shouldStop, &summary.unreadableNames);
    const int count = oldFiles.size();

    // Asked to stop while listing: the files not listed are not done either.
    if (shouldStop && shouldStop())
    {
        summary.stopped = true;
        return summary;
    }

    double done = 0.0;

    for (int i = 0; i < count; ++i)
    {
        if (beforeEachFile)
            beforeEachFile (i);

        if (shouldStop && shouldStop())
        {
            summary.stopped = true;
            break;
        }

        const auto target = getImportTargetFile (folders, oldFiles[i]);

        switch (importPresetFile (oldFiles[i], target, stamp))
        {
            case ImportResult::alreadyExists: ++summary.alreadyExisted; continue;
            case ImportResult::notAPreset: ++summary.notPresets; break;
            case ImportResult::unreadable: ++summary.unreadable; break;
            case ImportResult::writeFailed: ++summary.writeFailures; break;
            case ImportResult::imported: ++summary.imported; break;
        }

        done = static_cast<double> (i + 1) / count;

        if (progress)
            progress (done);
    }

    // Files passed over at the end leave the bar short of its end otherwise.
    if (progress && ! summary.stopped && done < 1.0)
        progress (1.0);

    return summary;
}

//==============================================================================
const juce::Identifier dontImportGrelmPresetKey { "dontImportGrelmPreset" };

bool isImportPromptDeclined (const pluginCore::PluginGlobalSettings& settings)
{
    return static_cast<bool> (settings.getTree().getProperty (dontImportGrelmPresetKey, false));
}

void setImportPromptDeclined (pluginCore::PluginGlobalSettings& settings, bool dontAskAgain)
{
    settings.getTree().setProperty (dontImportGrelmPresetKey, dontAskAgain ? 1 : 0, nullptr);
}

bool shouldOfferImport (const pluginCore::PluginGlobalSettings& settings, const ImportFolders& folders)
{
    return ! isImportPromptDeclined (settings) && ! findPresetsToImport (folders).isEmpty();
}
} // namespace zv::Grelm2
