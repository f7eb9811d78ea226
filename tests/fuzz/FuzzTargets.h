#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace zv::fuzz
{
/** A broken promise of a reader. Fuzzing stops at it and keeps the input; the regression test
    reports it as a failure. */
struct Finding : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

inline void check (bool condition, const char* promise)
{
    if (! condition)
        throw Finding (promise);
}

/** A file of the given name in the scratch data folder, holding exactly the bytes (none too). */
juce::File writeScratchFile (const char* name, const std::uint8_t* data, std::size_t size);

/** One fuzz target per reader of outside input. Each takes any bytes, never hangs or crashes, and
    checks what its reader promises. They run inside a process with JUCE set up and the platform's
    data folders pointing at a scratch folder. */
using Target = int (*) (const std::uint8_t* data, std::size_t size);

/** SafeXml::parse on text made from the bytes unchecked, as the clipboard's text is made. */
int xmlText (const std::uint8_t* data, std::size_t size);

/** SafeXml::parseFile on a file holding the bytes. */
int xmlFile (const std::uint8_t* data, std::size_t size);

/** SafeXml::parseBinary on the bytes as a host state blob. */
int xmlBlob (const std::uint8_t* data, std::size_t size);

/** setStateInformation, getStateInformation and one processBlock: a refused state changes nothing,
    an accepted one re-saves to a state that restores to itself, and the output is finite. */
int processorState (const std::uint8_t* data, std::size_t size);

/** The bytes as a preset file and as pasted text: refused text changes nothing, accepted text gives
    a preset that reads back to itself, and the output is finite. */
int presetText (const std::uint8_t* data, std::size_t size);

/** The bytes as the per-user settings file, read as a new instance reads it (default preset
    included); read, written and read again, every value is the same, and a file we wrote reads back
    to the same file. */
int settingsFile (const std::uint8_t* data, std::size_t size);

/** A preset location read from outside attributes resolves inside its root or to nothing. */
int presetLocation (const std::uint8_t* data, std::size_t size);

/** Every parameter's text-to-value: finite and inside the range for any text. */
int valueText (const std::uint8_t* data, std::size_t size);

/** The bytes as a theme file: a theme is accepted only within the size cap, named after its file,
    with its file's three colours. */
int themeFile (const std::uint8_t* data, std::size_t size);

/** The bytes as names of files and folders made in a scratch folder, then listed by every scan of
    the plug-in: names that are not UTF-8 are counted and skipped (the import counts the earlier presets
    among them), every other one listed as it is. A save among them removes none but its own dead
    writers' temporary files. */
int folderNames (const std::uint8_t* data, std::size_t size);

/** The bytes as one of the earlier product's presets, imported: either refused with an empty target
    (handled, never offered again), or converted into a preset of this product that reads back, every
    value it computed finite and inside its parameter's range. */
int legacyPreset (const std::uint8_t* data, std::size_t size);

/** The bytes as the update service's reply body: the version read from it is well formed. */
int webReply (const std::uint8_t* data, std::size_t size);

/** The bytes as a host state, and as the settings file, of an instance whose editor then opens (without
    a display): the editor is laid out only at sizes within its limits, a stored size included. */
int editorSize (const std::uint8_t* data, std::size_t size);

/** The bytes as the offline host's command line (arguments end at zero bytes): an argument is refused,
    by its position, exactly when it is not UTF-8; accepted options lie within their bounds; each
    --set value's number is written out as a plain decimal no larger than 1e30. */
int hostArguments (const std::uint8_t* data, std::size_t size);

/** The bytes as a state file given to the offline host's --load-state: a state it accepts is one
    JUCE's hosting reads as the hardened reader does, whose parts decode to the sizes their texts
    name, and whose component holds, inside the wrapper's trailer, a state the plug-in reads. */
int hostState (const std::uint8_t* data, std::size_t size);

/** The bytes as an audio file given to the offline host's --input: what it reads is within what the
    file holds and its header claims, and the file cut short by a byte reads as the start of it. */
int hostAudio (const std::uint8_t* data, std::size_t size);

struct NamedTarget
{
    const char* name;
    Target target;
};

/** Every target, by the name of its corpus folder. */
inline constexpr NamedTarget allTargets[] {
    { "xml_text", xmlText },
    { "xml_file", xmlFile },
    { "xml_blob", xmlBlob },
    { "processor_state", processorState },
    { "preset_text", presetText },
    { "settings_file", settingsFile },
    { "preset_location", presetLocation },
    { "value_text", valueText },
    { "theme_file", themeFile },
    { "legacy_preset", legacyPreset },
    { "folder_names", folderNames },
    { "web_reply", webReply },
    { "editor_size", editorSize },
    { "host_arguments", hostArguments },
    { "host_state", hostState },
    { "host_audio", hostAudio },
};
} // namespace zv::fuzz
