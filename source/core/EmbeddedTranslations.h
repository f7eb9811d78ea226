#pragma once

// The translation texts compiled into the plug-in, in JUCE's LocalisedStrings format (UTF-8, LF).
namespace zv::pluginCore::EmbeddedTranslations
{
extern const char* const translations_en_txt;
extern const char* const translations_fr_txt;
extern const char* const translations_es_txt;
extern const char* const translations_it_txt;
extern const char* const translations_pt_txt;
} // namespace zv::pluginCore::EmbeddedTranslations

namespace zv::Grelm2::EmbeddedTranslations
{
extern const char* const product_translations_en_txt;
extern const char* const product_translations_fr_txt;
extern const char* const product_translations_es_txt;
extern const char* const product_translations_it_txt;
extern const char* const product_translations_pt_txt;
} // namespace zv::Grelm2::EmbeddedTranslations
