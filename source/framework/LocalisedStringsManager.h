#pragma once

#include <juce_core/juce_core.h>

namespace zv::pluginCore
{
/** Chooses one of the five embedded translations (en, fr, es, it, pt) from the system language and
    installs it as JUCE's current mappings, with a case-insensitive copy of it as fallback.

    The mappings are process-wide: the last manager that initialises decides, and destroying a manager
    leaves them installed. Hosts may make instances on several threads at once, so installs, and the
    product's additions to what is installed, take one process-wide lock. */
class LocalisedStringsManager
{
public:
    /** Installs the translation for the system language at once. */
    LocalisedStringsManager();
    virtual ~LocalisedStringsManager();

    /** Maps the system language to a code and loads it; true when it is one of the five. */
    bool initialise();

    /** Installs the translation for code ("en", "fr", "es", "it" or "pt"); any other code installs
        English and gives false. Then lets the product add its own texts for the requested code. */
    bool loadLanguage (const juce::String& code);

    /** The code of the installed translation; empty before the first load. */
    const juce::String& getLanguageCode() const noexcept { return languageCode; }

    /** The product's hook for texts of its own; the framework adds none. */
    virtual bool addProductTranslations (const juce::String& code);

    /** "fr-CA" -> "fr", "eng" -> "en", "fre" -> "fr", "spa" -> "es", "por" -> "pt", "ita" -> "it";
        anything else is passed on unchanged. */
    static juce::String languageCodeFromDisplayLanguage (const juce::String& displayLanguage);

    /** The embedded framework translation for one of the five codes; empty for others. */
    static juce::String getEmbeddedTranslation (const juce::String& code);

    /** Sets every pair of a translation text into the installed mappings (replacing pairs with the same
        key). Nothing happens when no mappings are installed. */
    static void addToCurrentMappings (const juce::String& translationText);

private:
    juce::String languageCode;

    JUCE_DECLARE_NON_COPYABLE (LocalisedStringsManager)
};
} // namespace zv::pluginCore
