/*
 * Checks how the platform layer picks a language code and how its folder and language overrides
 * stack. A locale name gives its lower-cased language part, with territory, codeset and modifier
 * dropped, and "C", "POSIX" and empty names give nothing. Of three locale values, the first
 * non-empty one decides. The environment test sets LC_ALL, LC_MESSAGES and LANG through a helper
 * that puts each back when the test ends, and nested ScopedPlatformOverride objects are expected
 * to restore the previous values as they go out of scope.
 */
#include "platform/Platform.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>


using zv::platform::Platform;
using zv::platform::ScopedPlatformOverride;

namespace
{
/** Sets or clears one environment variable, restoring it afterwards. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToUse, const char* value) : name (nameToUse)
    {
        // The text is copied at once, because the pointer getenv returns may no longer be valid
        // after the setenv or unsetenv below.
        if (const auto* old = std::getenv (name))
            previous = std::string (old);

        // A null value means the variable is removed rather than set.
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    // Empty when the variable was unset, so the destructor can tell that apart from a variable
    // that was set to an empty value.
    std::optional<std::string> previous;
};
} // namespace

TEST (Platform, LocaleNamesGiveTheirLanguage)
{
    const std::pair<const char*, const char*> cases[] {
        { "fr_FR.UTF-8", "fr" }, { "pt_BR", "pt" }, { "de", "de" }, { "it_IT@euro", "it" },
        { "es_ES.ISO-8859-1", "es" }, { "en-GB", "en" }, { "FR_fr", "fr" },
        { "C", "" }, { "POSIX", "" }, { "C.UTF-8", "" }, { "", "" },
    };

    for (const auto& [locale, code] : cases)
        EXPECT_EQ (Platform::languageCodeFromLocale (locale), code) << locale;
}

TEST (Platform, FirstSetLocaleVariableDecides)
{
    EXPECT_EQ (Platform::languageCodeFromLocaleVariables ("fr_FR.UTF-8", "de_DE", "it_IT"), "fr");
    EXPECT_EQ (Platform::languageCodeFromLocaleVariables ("", "de_DE", "it_IT"), "de");
    EXPECT_EQ (Platform::languageCodeFromLocaleVariables ("", "", "it_IT"), "it");
    EXPECT_EQ (Platform::languageCodeFromLocaleVariables ("C", "de_DE", "it_IT"), ""); // "C" is a choice too
    EXPECT_EQ (Platform::languageCodeFromLocaleVariables ("", "", ""), "");

    // LC_ALL is cleared so LC_MESSAGES decides. LANG holds a different language, so the expected
    // "es" shows that LC_MESSAGES is read before LANG.
    const ScopedEnvironmentVariable lcAll ("LC_ALL", nullptr);
    const ScopedEnvironmentVariable lcMessages ("LC_MESSAGES", "es_ES.UTF-8");
    const ScopedEnvironmentVariable lang ("LANG", "pt_BR.UTF-8");
    EXPECT_EQ (Platform::languageCodeFromEnvironment(), "es");
}

TEST (Platform, OverridesNestAndEndInReverseOrder)
{
    zv::test::ScopedTempFolder temp;

    {
        const ScopedPlatformOverride outer (temp / "u1", temp / "c1", "fr");
        EXPECT_EQ (Platform::getUserApplicationDataFolder(), temp / "u1");

        {
            const ScopedPlatformOverride inner (temp / "u2", temp / "c2", "pt-BR");
            EXPECT_EQ (Platform::getUserApplicationDataFolder(), temp / "u2");
            EXPECT_EQ (Platform::getCommonApplicationDataFolder(), temp / "c2");
            EXPECT_EQ (Platform::getSystemLanguageCode(), "pt-BR");
        }

        // Once the inner override ends, the outer one's values are back, not those from before the
        // outer one.
        EXPECT_EQ (Platform::getCommonApplicationDataFolder(), temp / "c1");
        EXPECT_EQ (Platform::getSystemLanguageCode(), "fr");
    }

    // Whatever was in force before (the test run's own override) is back.
    EXPECT_NE (Platform::getUserApplicationDataFolder(), temp / "u1");
}
