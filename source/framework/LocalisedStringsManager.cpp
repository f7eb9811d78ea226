#include "framework/LocalisedStringsManager.h"

#include "framework/EmbeddedTranslations.h"
#include "platform/Platform.h"

#include <memory>

namespace zv::pluginCore
{
namespace
{
    // JUCE's current mappings are one object for the whole process, and getCurrentMappings hands out
    // a bare pointer that the next install deletes. Instances may be made on several threads at
    // once (a host scanning plug-ins): every install, and every copy of what is installed, happens
    // under this lock. Recursive, as an install lets the product add its texts before it ends.
    juce::CriticalSection& mappingsLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }
} // namespace

LocalisedStringsManager::LocalisedStringsManager()
{
    initialise();
}

LocalisedStringsManager::~LocalisedStringsManager() = default;

juce::String LocalisedStringsManager::languageCodeFromDisplayLanguage (const juce::String& displayLanguage)
{
    const auto language = displayLanguage.contains ("-") ? displayLanguage.upToFirstOccurrenceOf ("-", false, false)
                                                         : displayLanguage;

    if (language == "en" || language == "eng") return "en";
    if (language == "fr" || language == "fre") return "fr";
    if (language == "es" || language == "spa") return "es";
    if (language == "pt" || language == "por") return "pt";
    if (language == "it" || language == "ita") return "it";

    return language;
}

bool LocalisedStringsManager::initialise()
{
    return loadLanguage (languageCodeFromDisplayLanguage (platform::Platform::getSystemLanguageCode()));
}

juce::String LocalisedStringsManager::getEmbeddedTranslation (const juce::String& code)
{
    using namespace EmbeddedTranslations;

    if (code == "en") return juce::String::fromUTF8 (translations_en_txt);
    if (code == "fr") return juce::String::fromUTF8 (translations_fr_txt);
    if (code == "es") return juce::String::fromUTF8 (translations_es_txt);
    if (code == "it") return juce::String::fromUTF8 (translations_it_txt);
    if (code == "pt") return juce::String::fromUTF8 (translations_pt_txt);

    return {};
}

bool LocalisedStringsManager::loadLanguage (const juce::String& code)
{
    auto text = getEmbeddedTranslation (code);
    const bool known = text.isNotEmpty();

    if (known)
    {
        languageCode = code;
    }
    else
    {
        languageCode = "en";
        text = getEmbeddedTranslation (languageCode);
    }

    auto mappings = std::make_unique<juce::LocalisedStrings> (text, false);
    mappings->setFallback (new juce::LocalisedStrings (text, true));

    // The framework's texts and the product's go in as one step: another instance's install cannot
    // come between them.
    const juce::ScopedLock lock (mappingsLock());
    juce::LocalisedStrings::setCurrentMappings (mappings.release());
    addProductTranslations (code);
    return known;
}

bool LocalisedStringsManager::addProductTranslations (const juce::String&)
{
    return false;
}

void LocalisedStringsManager::addToCurrentMappings (const juce::String& translationText)
{
    const juce::LocalisedStrings added (translationText, false);
    const juce::ScopedLock lock (mappingsLock());
    const auto* current = juce::LocalisedStrings::getCurrentMappings();

    if (current == nullptr)
        return;

    // Lookups on other threads hold JUCE's mappings lock only while translating, so the installed
    // object is never changed in place: a completed copy replaces it.
    auto combined = std::make_unique<juce::LocalisedStrings> (*current);
    combined->addStrings (added);
    juce::LocalisedStrings::setCurrentMappings (combined.release());
}
} // namespace zv::pluginCore
