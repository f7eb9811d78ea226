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
