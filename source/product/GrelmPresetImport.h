#pragma once

#include "framework/PluginGlobalSettings.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace zv::pluginCore
{
class PluginProcessor;
}

namespace zv::Grelm2
{
// The import of the earlier product's ("Grelm 1") user presets into this product's user presets
// folder: the conversion of one preset document, the files to offer, the copying itself and the
// prompt's "don't ask again" setting. No user interface: the prompt, the worker thread and the
// progress window call these.
//
// The earlier product's files are outside input: they are read only by the hardened XML reader, and
// nothing of that product is ever written, created or removed.

/** What a converted preset is stamped with: this product's state root tag ("Grelm2") and version, and
    the ranges its values are written within. */
struct ImportTarget
{
    juce::String rootTag;
    juce::String version;
    std::map<juce::String, juce::Range<double>> ranges; ///< by parameter identifier

    static ImportTarget of (const pluginCore::PluginProcessor& processor);

    /** The value inside the parameter's range (NaN gives its start); without a range, only a finite
        value. */
    double limit (const juce::String& parameterID, double value) const;
};

/** The folders and extension of one import. */
struct ImportFolders
{
    juce::File oldPresetsFolder;  ///< the earlier product's user presets (only read)
    juce::File userPresetsFolder; ///< this product's user presets (only new files are added)
    juce::String presetFileExtension;

    /** The earlier product's folder and the processor's user presets folder and extension. */
    static ImportFolders of (pluginCore::PluginProcessor& processor);
};

/** user application data / "Zelvar" / "Grelm" / "presets". Unlike the data-folder functions it
    creates nothing: the folder belongs to the earlier product. Empty when the platform names no
    user application-data folder. */
juce::File getGrelmPresetsFolder();

/** Rewrites an earlier preset's document (root "Grelm", parameters as attributes of "PARAMS") as this
    product's preset (root rootTag, "PARAMS" with "PARAM" id/value children), in place: identifiers
    renamed, values re-scaled, parameters the earlier product lacked set, "fromPlugin" and
    "fromVersion" added. Everything else of the document is kept. */
void convertPresetXml (juce::XmlElement& root, const ImportTarget& target);

/** The whole document: the text of an earlier product's preset in, this product's preset text out
    (JUCE's default XML text form). Empty when the text is not such a preset: malformed, refused by
    the hardened reader, or another root than "Grelm" (compared exactly). */
juce::String convertPresetText (const juce::String& oldPresetText, const ImportTarget& target);

/** Every earlier preset file below the old folder, at any depth, hidden ones included, by a bounded
    walk (see walkFolderTree) that ends early when shouldStop answers true. A file whose name is not
    valid UTF-8 cannot be named: it is left out, and counted in `namesNotUtf8` when that is given. */
juce::Array<juce::File> listOldPresets (const ImportFolders& folders, const std::function<bool()>& shouldStop = {},
                                        int* namesNotUtf8 = nullptr);

/** Where an earlier preset lands: the same relative path below the user presets folder, with this
    product's extension; empty when that would not lie inside the user presets folder. */
juce::File getImportTargetFile (const ImportFolders& folders, const juce::File& oldPreset);

/** The earlier presets that have no counterpart in the user presets folder yet. */
juce::Array<juce::File> findPresetsToImport (const ImportFolders& folders);

enum class ImportResult
{
    imported,
    alreadyExists, ///< this product has a preset there; it is left alone
    notAPreset,    ///< read whole, and malformed, refused or no earlier preset: an empty file marks it as handled
    unreadable,    ///< could not be read (permissions, an I/O error): nothing is written, it stays to be imported
    writeFailed    ///< nothing is left behind at the target
};

/** Converts one file into a target that must not exist yet. An existing target is never touched; the
    target appears whole or not at all. A file read whole that is no earlier preset leaves an empty
    target, which later searches count as imported; a file that could not be read leaves nothing. */
ImportResult importPresetFile (const juce::File& oldPreset, const juce::File& target, const ImportTarget& stamp);

struct ImportSummary
{
    int imported = 0;
    int alreadyExisted = 0;
    int notPresets = 0;
    int unreadable = 0;
    int unreadableNames = 0; ///< earlier presets left out because their names are not valid UTF-8
    int writeFailures = 0;
    bool stopped = false; ///< shouldStop answered true before every file was done

    /** Files that could not be read: the file itself, or its name. */
    int notRead() const noexcept { return unreadable + unreadableNames; }

    /** Files that are still to be imported after this run: not written, or not read. (Those whose names
        could not be read are not offered again until they are renamed.) */
    int failed() const noexcept { return notRead() + writeFailures; }

    /** Every earlier preset was handled: nothing is left to offer. */
    bool isComplete() const noexcept { return ! stopped && failed() == 0; }
};

/** The worker's loop: every earlier preset in turn, asking shouldStop while listing and before each
    file, and reporting progress (files taken up / all files) after each file it took up (a target
    that exists is passed over); a run that was not stopped ends at 1. beforeEachFile (tests) hears
    the index of each file before it is begun. Any function may be empty. */
ImportSummary importPresets (const ImportFolders& folders, const ImportTarget& stamp,
                             const std::function<void (double)>& progress = {},
                             const std::function<bool()>& shouldStop = {},
                             const std::function<void (int)>& beforeEachFile = {});

/** The global setting "dontImportGrelmPreset": 1 when the user asked not to be offered the import again. */
extern const juce::Identifier dontImportGrelmPresetKey;
bool isImportPromptDeclined (const pluginCore::PluginGlobalSettings& settings);
/** Stored after every answer to the prompt: the state of its "Don't ask me again" box. */
void setImportPromptDeclined (pluginCore::PluginGlobalSettings& settings, bool dontAskAgain);

/** The prompt is offered unless declined for good, when there is something to import. */
bool shouldOfferImport (const pluginCore::PluginGlobalSettings& settings, const ImportFolders& folders);
} // namespace zv::Grelm2
