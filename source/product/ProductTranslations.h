#pragma once

// The product's own translation texts, compiled in, in JUCE's LocalisedStrings format (UTF-8, LF).
namespace zv::Grelm2::EmbeddedTranslations
{
extern const char* const product_translations_en_txt;
extern const char* const product_translations_fr_txt;
extern const char* const product_translations_es_txt;
extern const char* const product_translations_it_txt;
extern const char* const product_translations_pt_txt;
} // namespace zv::Grelm2::EmbeddedTranslations
