#pragma once

#include <juce_core/juce_core.h>

namespace zv::platform
{
/** The few operating-system services the plug-in needs, in one place so that tests can replace them.

    Folders and the language can be overridden for the whole process with a ScopedPlatformOverride;
    the file operations always act on the real file system. */
class Platform
{
public:
    Platform() = delete;

    /** The current user's application data (XDG config folder on Linux). */
    static juce::File getUserApplicationDataFolder();

    /** Application data shared by all users of the machine. */
    static juce::File getCommonApplicationDataFolder();

    /** The language of the user interface: a code such as "fr", or whatever an override set.
        "en" when the system names none. */
    static juce::String getSystemLanguageCode();

    /** "fr_FR.UTF-8" -> "fr", "pt_BR" -> "pt", "de" -> "de"; "C", "POSIX" and empty -> empty. */
    static juce::String languageCodeFromLocale (const juce::String& localeName);

    /** The language code the locale environment names (ignores overrides); empty when none. */
    static juce::String languageCodeFromEnvironment();

    /** The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides (POSIX order). */
    static juce::String languageCodeFromLocaleVariables (const juce::String& lcAll,
                                                         const juce::String& lcMessages,
                                                         const juce::String& lang);
};

/** While alive, the platform reports these folders and this language instead of the real ones.
    Overrides nest; destroy them in reverse order of creation. */
class ScopedPlatformOverride
{
public:
    ScopedPlatformOverride (const juce::File& userApplicationDataFolder,
                            const juce::File& commonApplicationDataFolder,
                            const juce::String& languageCode);
    ~ScopedPlatformOverride();

    ScopedPlatformOverride (const ScopedPlatformOverride&) = delete;
    ScopedPlatformOverride& operator= (const ScopedPlatformOverride&) = delete;

    struct Values
    {
        juce::File userApplicationDataFolder;
        juce::File commonApplicationDataFolder;
        juce::String languageCode;
    };

private:
    Values values;
    const Values* previous = nullptr;
};
} // namespace zv::platform
