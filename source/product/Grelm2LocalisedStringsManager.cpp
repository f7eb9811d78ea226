/*
 * Adds the product's embedded translation text for a language code to the framework manager's
 * current mappings.
 */
#include "product/Grelm2LocalisedStringsManager.h"

#include "product/ProductTranslations.h"

namespace zv::Grelm2
{
LocalisedStringsManager::LocalisedStringsManager()
{
    // Called here because, while the base class is being built, its virtual calls do not yet reach
    // this class's addProductTranslations.
    initialise();
}

juce::String LocalisedStringsManager::getEmbeddedProductTranslation (const juce::String& code)
{
    using namespace EmbeddedTranslations;

    // Codes compare exactly: "EN" or "en-GB" gives an empty string.
    if (code == "en") return juce::String::fromUTF8 (product_translations_en_txt);
    if (code == "fr") return juce::String::fromUTF8 (product_translations_fr_txt);
    if (code == "es") return juce::String::fromUTF8 (product_translations_es_txt);
    if (code == "pt") return juce::String::fromUTF8 (product_translations_pt_txt);
    if (code == "it") return juce::String::fromUTF8 (product_translations_it_txt);

    return {};
}

bool LocalisedStringsManager::addProductTranslations (const juce::String& code)
{
    const auto text = getEmbeddedProductTranslation (code);

    // An unknown code returns false and leaves the mappings as they were.
    if (text.isEmpty())
        return false;

    addToCurrentMappings (text);
    return true;
}
} // namespace zv::Grelm2
