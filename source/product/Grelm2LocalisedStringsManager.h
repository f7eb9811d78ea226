#pragma once

#include "framework/LocalisedStringsManager.h"

namespace zv::Grelm2
{
/** The product's translation manager: the framework's translation plus the product's own texts. */
class LocalisedStringsManager : public pluginCore::LocalisedStringsManager
{
public:
    /** Runs the choice again now that the product's hook is in place. */
    LocalisedStringsManager();

    bool addProductTranslations (const juce::String& code) override;

    /** The product's embedded texts for one of the five codes; empty for others. */
    static juce::String getEmbeddedProductTranslation (const juce::String& code);
};
} // namespace zv::Grelm2
