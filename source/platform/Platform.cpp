/*
 * Answers folder and language queries from the newest ScopedPlatformOverride when one lives,
 * otherwise from environment variables and JUCE's special locations. Each override points the
 * shared slot at its own Values under a mutex and restores the previous pointer when destroyed.
 * Queries copy those Values while holding the lock, so no caller keeps a pointer into an override
 * that may be destroyed. The locale helpers are pure functions; the environment path feeds them
 * LC_ALL, LC_MESSAGES and LANG.
 */
#include "platform/Platform.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace zv::platform
{
namespace
{
    struct OverrideState
    {
        std::mutex mutex;
        const ScopedPlatformOverride::Values* current = nullptr;
    };

    OverrideState& overrideState()
    {
        static OverrideState state;
        return state;
    }

    std::optional<ScopedPlatformOverride::Values> currentOverride()
    {
        auto& state = overrideState();
        const std::lock_guard<std::mutex> lock (state.mutex);

        if (state.current == nullptr)
            return std::nullopt;

        // Returned by copy so the lock can be released before the caller reads the values.
        return *state.current;
    }

    juce::String environmentVariable (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    // GRELM2_DATA_ROOT moves both data folders under one folder of the user's choice: a portable
    // install, or a sandbox where the shared folder cannot be written.
    juce::File dataRoot()
    {
        const auto root = environmentVariable ("GRELM2_DATA_ROOT");
        // An unset, empty or relative value gives an empty File, which callers compare against
        // juce::File() to fall back to the system folders.
        return juce::File::isAbsolutePath (root) ? juce::File (root) : juce::File();
    }
} // namespace

juce::File Platform::getUserApplicationDataFolder()
{
    if (auto values = currentOverride())
        return values->userApplicationDataFolder;

    // Precedence: a test override, then the data-root variable with a "user" subfolder, then the
    // platform's own folder.
    if (const auto root = dataRoot(); root != juce::File())
        return root.getChildFile ("user");

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File Platform::getCommonApplicationDataFolder()
{
    if (auto values = currentOverride())
        return values->commonApplicationDataFolder;

    if (const auto root = dataRoot(); root != juce::File())
        return root.getChildFile ("common");

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

juce::String Platform::getSystemLanguageCode()
{
    if (auto values = currentOverride())
        return values->languageCode;

    const auto code = languageCodeFromEnvironment();
    // Falls back to "en" when no variable is set or the deciding one names the C or POSIX locale.
    return code.isNotEmpty() ? code : juce::String ("en");
}

juce::String Platform::languageCodeFromEnvironment()
{
    return languageCodeFromLocaleVariables (environmentVariable ("LC_ALL"),
                                            environmentVariable ("LC_MESSAGES"),
                                            environmentVariable ("LANG"));
}

// Each cut keeps the text before the separator, e.g. "pt-BR.UTF-8@euro" becomes "pt-BR" at ".",
// then "pt" at "-"; the "-" cut also accepts the language-tag spelling.
juce::String Platform::languageCodeFromLocale (const juce::String& localeName)
{
    // language[_territory][.codeset][@modifier]
    const auto language = localeName.trim()
                              .upToFirstOccurrenceOf (".", false, false)
                              .upToFirstOccurrenceOf ("@", false, false)
                              .upToFirstOccurrenceOf ("_", false, false)
                              .upToFirstOccurrenceOf ("-", false, false)
                              .toLowerCase();

    // "C.UTF-8" reduces to "c" and is treated as naming no language.
    if (language == "c" || language == "posix")
        return {};

    return language;
}

juce::String Platform::languageCodeFromLocaleVariables (const juce::String& lcAll,
                                                        const juce::String& lcMessages,
                                                        const juce::String& lang)
{
    // The first non-empty variable decides even when it yields nothing: LC_ALL="C" with
    // LANG="fr_FR" gives empty, not "fr".
    for (const auto* value : { &lcAll, &lcMessages, &lang })
        if (value->isNotEmpty())
            return languageCodeFromLocale (*value);

    return {};
}

ScopedPlatformOverride::ScopedPlatformOverride (const juce::File& userApplicationDataFolder,
                                                const juce::File& commonApplicationDataFolder,
                                                const juce::String& languageCode)
    : values { userApplicationDataFolder, commonApplicationDataFolder, languageCode }
{
    auto& state = overrideState();
    const std::lock_guard<std::mutex> lock (state.mutex);
    previous = state.current;
    state.current = &values;
}

ScopedPlatformOverride::~ScopedPlatformOverride()
{
    auto& state = overrideState();
    const std::lock_guard<std::mutex> lock (state.mutex);
    // Checked only in debug builds; a release build restores the previous pointer regardless of
    // order.
    jassert (state.current == &values); // overrides must end in reverse order
    state.current = previous;
}
} // namespace zv::platform
