#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <sys/stat.h>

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

        return *state.current;
    }

    juce::String environmentVariable (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    // Tests that load the built plug-in in-process cannot reach its copy of this layer: they point
    // both data folders into a scratch folder through the environment instead.
    juce::File testDataRoot()
    {
        const auto root = environmentVariable ("GRELM2_TEST_DATA_ROOT");
        return juce::File::isAbsolutePath (root) ? juce::File (root) : juce::File();
    }
} // namespace

juce::File Platform::getUserApplicationDataFolder()
{
    if (auto values = currentOverride())
        return values->userApplicationDataFolder;

    if (const auto root = testDataRoot(); root != juce::File())
        return root.getChildFile ("user");

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File Platform::getCommonApplicationDataFolder()
{
    if (auto values = currentOverride())
        return values->commonApplicationDataFolder;

    if (const auto root = testDataRoot(); root != juce::File())
        return root.getChildFile ("common");

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

juce::String Platform::getSystemLanguageCode()
{
    if (auto values = currentOverride())
        return values->languageCode;

    const auto code = languageCodeFromEnvironment();
    return code.isNotEmpty() ? code : juce::String ("en");
}

juce::String Platform::languageCodeFromEnvironment()
{
    return languageCodeFromLocaleVariables (environmentVariable ("LC_ALL"),
                                            environmentVariable ("LC_MESSAGES"),
                                            environmentVariable ("LANG"));
}

juce::String Platform::languageCodeFromLocale (const juce::String& localeName)
{
    // language[_territory][.codeset][@modifier]
    const auto language = localeName.trim()
                              .upToFirstOccurrenceOf (".", false, false)
                              .upToFirstOccurrenceOf ("@", false, false)
                              .upToFirstOccurrenceOf ("_", false, false)
                              .upToFirstOccurrenceOf ("-", false, false)
                              .toLowerCase();

    if (language == "c" || language == "posix")
        return {};

    return language;
}

juce::String Platform::languageCodeFromLocaleVariables (const juce::String& lcAll,
                                                        const juce::String& lcMessages,
                                                        const juce::String& lang)
{
    for (const auto* value : { &lcAll, &lcMessages, &lang })
        if (value->isNotEmpty())
            return languageCodeFromLocale (*value);

    return {};
}

juce::File Platform::getCanonicalFile (const juce::File& file)
{
    if (file == juce::File())
        return {};

    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

    if (resolved == nullptr)
        return {};

    const auto result = juce::File (juce::String::fromUTF8 (resolved));
    std::free (resolved);
    return result;
}

bool Platform::isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool Platform::replaceFileAtomically (const juce::File& source, const juce::File& target)
{
    if (source == juce::File() || target == juce::File())
        return false;

    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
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
    jassert (state.current == &values); // overrides must end in reverse order
    state.current = previous;
}
} // namespace zv::platform
