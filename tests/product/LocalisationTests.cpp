/*
 * Tests the localised-strings manager. It checks which embedded translation is installed for the
 * platform's display language, and that each embedded file holds exactly the keys the interface
 * asks for. It also checks sample values in each language, the case-insensitive fallback, product
 * texts merged over framework texts, and that the embedded texts equal the resource files. TRANS
 * reads JUCE's current mappings, which are global and outlive any manager, so the fixture
 * reinstalls English after each test. A scoped test platform fakes the display language for as
 * long as it lives.
 */
#include "product/Grelm2LocalisedStringsManager.h"
#include "framework/LocalisedStringsManager.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace core = zv::pluginCore;

namespace
{
// Every text the interface passes through the translation.
const juce::StringArray& keysAskedFor()
{
    // Built once, on the first call. Both the contents and the count matter, because each embedded
    // file must hold these keys and no others.
    static const juce::StringArray keys {
        "version", "close", "Cancel", "Save", "Save as", "Reveal in the explorer", "Show preset in Finder",
        "An update is available", "you have", "proceed to download page", "Set as default Preset",
        "Copy to clipboard", "Paste from clipboard", "Do you want to replace it?", "Theme",
        "Link Dry and Wet levels while preserving their dB offset", "Enable or disable the dry signal",
        "Amount of dry signal in the output mix", "Enable or disable the wet signal",
        "Amount of wet signal in the output mix", "Lock or unlock to preserve Dry/Wet levels during preset changes",
        "Do you want to import your %plugin% presets", "Don't ask me again",
        "Adjust the modulation depth of the filter's frequency", "Adjust the modulation depth of the filter's resonance",
        "Adjust the modulation depth of the drive control", "Adjust the modulation depth of the crush control",
        "Adjust the modulation depth of the downsample control", "Use %source% to modulate the drive",
        "Use %source% to modulate the crush", "Use %source% to modulate the downsample",
        "Use %source% to modulate the filter's frequency", "Use %source% to modulate the filter's resonance",
        "Set the filter type to ", "Adjust the filter's cutoff frequency", "Adjust the filter's resonance",
        "Randomize parameters", "LED indicating the LFO output state", "Crush : bit depth reduction",
        "Downsample : sample rate reduction", "Jitter. Randomises downsampling timing", "Dither noise level",
        "Adjust the LFO speed", "Set the LFO speed to be independent of the host application tempo",
        "Synchronize the LFO speed to the host application tempo", "Filter Position: Input or Output",
        "Stereo LFO: Sets the phase offset between the left and right channels", "Previous waveform",
        "Next waveform", "Drive Oversample", "Overwrite preset?", "The preset \"%preset%\" already exists.",
        "Enable or disable the filter", "Adjusts the amount of drive/distortion applied to the signal",
        "Enable or disable the compressor", "Sets the compression strength", "Click to choose an LFO waveform",
        "Enable Phat Mode for extra character", "Compressor", "Show LFO A controls", "Show LFO B controls",
        "Character: adds extra saturation and harmonics (scales with Drive)",
        // Menus, dialogs and composed tooltips.
        "Init", "Manual", "User Presets", "Zelvar Presets", "Designer Presets", "Default",
        "Adjust the LFO speed (drag the knob, or click to open a menu)", "LFO A Global Depth", "LFO B Global Depth",
        "no", "yes", "Importing your %plugin% Presets...",
        // A preset that could not be written.
        "Preset not saved", "The preset \"%preset%\" could not be written.",
        "The folder may be read-only or the disk full.", "Close",
        // A setting that could not be stored.
        "Setting not saved", "The preset \"%preset%\" could not be stored as the default preset.",
        "The theme is in use now, but it could not be stored for next time.",
        // A preset that could not be read, and a name "Save as..." cannot use.
        "Preset not loaded", "The preset \"%preset%\" could not be read.",
        "The file may be damaged or not readable for your user.", "The name \"%preset%\" cannot be used for a preset.",
        "Choose a name inside the folder shown, not starting with a dot.",
        // How an import with failed files ended, and an answer the settings file could not keep.
        "Import incomplete", "Presets not imported", "Presets imported: %count%", "Could not be written: %count%",
        "Could not be read: %count%", "The presets not imported are offered again next time.",
        "Some file names could not be read: once renamed, those presets are offered again.",
        "\"%option%\" could not be stored: the settings file could not be written.",
    };
    return keys;
}

// Indexes into this list pick the column of each Row in the per-language value test. Each
// non-English code here also needs an entry in the same-as-English map, or at() throws.
const juce::StringArray languages { "en", "fr", "es", "it", "pt" };

/** Installs the translation for a display language; English again afterwards. */
class LocalisationTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Constructing a manager while the platform reports English installs English. The
        // installed mappings are global and outlive the manager, so letting it die at once is
        // enough.
        const zv::test::ScopedTestPlatform english ("en");
        core::LocalisedStringsManager reset;
    }
};

struct RecordingManager : core::LocalisedStringsManager
{
    // Calls initialise from its own constructor so that the override below is reached. During the
    // base class's construction, a virtual call would dispatch to the base version.
    RecordingManager() { initialise(); }

    // Records each code it is asked for and reports no product texts, so only the framework's own
    // choice of language remains.
    bool addProductTranslations (const juce::String& code) override
    {
        requested.add (code);
        return false;
    }

    juce::StringArray requested;
};
} // namespace

TEST_F (LocalisationTest, TheSystemLanguageChoosesTheTranslation)
{
    struct Case
    {
        const char* displayLanguage;
        const char* installed;
        bool known;
        const char* overwriteTitle;
    };

    // Region suffixes are dropped (fr-CA gives fr), and three-letter codes map to their two-letter
    // form (fre gives fr). Unmatched codes such as de-DE, upper-case FR or the empty string
    // install English, and initialise returns false.
    const Case cases[] {
        { "fr-CA", "fr", true, "\xc3\x89" "craser le preset ?" },
        { "pt-BR", "pt", true, "Sobrescrever preset?" },
        { "es", "es", true, "\xc2\xbf" "Sobrescribir el preset?" },
        { "it-IT", "it", true, "Sovrascrivere il preset?" },
        { "en-GB", "en", true, "Overwrite preset?" },
        { "fre", "fr", true, "\xc3\x89" "craser le preset ?" },
        { "spa", "es", true, "\xc2\xbf" "Sobrescribir el preset?" },
        { "ita", "it", true, "Sovrascrivere il preset?" },
        { "por", "pt", true, "Sobrescrever preset?" },
        { "eng", "en", true, "Overwrite preset?" },
        { "de-DE", "en", false, "Overwrite preset?" },
        { "FR", "en", false, "Overwrite preset?" }, // codes compare exactly
        { "", "en", false, "Overwrite preset?" },
    };

    for (const auto& c : cases)
    {
        const zv::test::ScopedTestPlatform platform (c.displayLanguage);
        core::LocalisedStringsManager manager;

        // Construction alone has already chosen the language, since the code is checked before
        // initialise is called again.
        EXPECT_EQ (manager.getLanguageCode(), c.installed) << c.displayLanguage;
        EXPECT_EQ (manager.initialise(), c.known) << c.displayLanguage;
        EXPECT_EQ (TRANS ("Overwrite preset?"), juce::String (juce::CharPointer_UTF8 (c.overwriteTitle)))
            << c.displayLanguage;
    }
}

TEST_F (LocalisationTest, EveryTextAskedForIsTranslatedInEveryLanguage)
{
    // Texts that are legitimately the same word in a language.
    const std::map<juce::String, juce::StringArray> sameAsEnglish {
        { "fr", { "version", "Init" } },
        { "es", { "Init", "Manual", "no" } },
        { "it", { "Init", "no" } },
        { "pt", { "Init", "Manual", "Compressor" } },
    };

    for (const auto& code : languages)
    {
        const auto text = core::LocalisedStringsManager::getEmbeddedTranslation (code);
        // false keeps keys case-sensitive, so the containsKey check below needs the exact
        // spelling.
        const juce::LocalisedStrings strings (text, false);
        // Every file must begin with the language header that LocalisedStrings reads.
        EXPECT_TRUE (text.startsWith ("language: [")) << code;

        for (const auto& key : keysAskedFor())
        {
            ASSERT_TRUE (strings.getMappings().containsKey (key)) << code << ": " << key;

            if (code != "en")
            {
                // A key not listed for this language must translate to something other than
                // itself.
                const auto allowed = sameAsEnglish.at (code);
                EXPECT_TRUE (allowed.contains (key) || strings.translate (key) != key) << code << ": " << key;
            }
        }

        // Together with the presence check above, equal counts leave no room for keys the
        // interface does not ask for.
        EXPECT_EQ (strings.getMappings().size(), keysAskedFor().size()) << code;
    }
}

TEST_F (LocalisationTest, TellingValuesInAllFiveLanguages)
{
    using Row = std::array<const char*, 5>; // en, fr, es, it, pt
    // Each row gives a key and its expected text in each language, compared exactly, trailing
    // spaces included. A nullptr skips that language, so the last two rows check only English,
    // where the file maps the key to a text shorter than itself.
    const std::vector<std::pair<const char*, Row>> rows {
        { "Copy to clipboard",
          { "Copy to clipboard      ", "Copier dans le presse papier", "Copiar al portapapeles       ",
            "Copia negli appunti", "Copiar para \xc3\xa1rea de transfer\xc3\xaancia          " } },
        { "Adjust the modulation depth of the drive control",
          { "Adjust the modulation depth of the drive",
            "R\xc3\xa8gle la profondeur de modulation du contr\xc3\xb4le 'drive'",
            "Ajusta la profundidad de modulaci\xc3\xb3n del 'drive'",
            "Regola la profondit\xc3\xa0 di modulazione del 'drive'",
            "Ajuste a profundidade de modula\xc3\xa7\xc3\xa3o do 'drive'" } },
        { "The preset \"%preset%\" already exists.",
          { "The preset \"%preset%\" already exists.", "Le preset \"%preset%\" existe d\xc3\xa9j\xc3\xa0.",
            "El preset \"%preset%\" ya existe.", "Il preset \"%preset%\" esiste gi\xc3\xa0.",
            "O preset \"%preset%\" j\xc3\xa1 existe." } },
        { "Do you want to import your %plugin% presets",
          { "Do you want to import your %plugin% presets", "Voulez vous importez vos presets faits avec %plugin%",
            "\xc2\xbfImportar los presets de %plugin%", "Vuoi importare i preset di %plugin%?",
            "Voc\xc3\xaa deseja importar seus presets do %plugin%" } },
        { "Set the filter type to ",
          { "Set the filter type to ", "Mettre le filtre en mode ", "Poner el filtro en modo ",
            "Imposta il filtro in modalit\xc3\xa0 ", "Defina o filtro como " } },
        { "Overwrite preset?",
          { "Overwrite preset?", "\xc3\x89" "craser le preset ?", "\xc2\xbf" "Sobrescribir el preset?",
            "Sovrascrivere il preset?", "Sobrescrever preset?" } },
        // Its own key, not the fallback to the lower-case "close".
        { "Close", { "Close", "Fermer", "Cerrar", "Chiudi", "Fechar" } },
        { "Preset not saved",
          { "Preset not saved", "Preset non enregistr\xc3\xa9", "Preset no guardado", "Preset non salvato",
            "Preset n\xc3\xa3o salvo" } },
        { "Adjust the modulation depth of the crush control",
          { "Adjust the modulation depth of the crush", nullptr, nullptr, nullptr, nullptr } },
        { "Adjust the modulation depth of the downsample control",
          { "Adjust the modulation depth of the downsample", nullptr, nullptr, nullptr, nullptr } },
    };

    for (int i = 0; i < languages.size(); ++i)
    {
        core::LocalisedStringsManager manager;
        // Loading installs this language's mappings globally, and TRANS below reads them.
        ASSERT_TRUE (manager.loadLanguage (languages[i]));

        for (const auto& [key, values] : rows)
        {
            // The column index matches the position of the code in languages.
            if (values[(size_t) i] != nullptr)
            {
                EXPECT_EQ (TRANS (key), juce::String (juce::CharPointer_UTF8 (values[(size_t) i])))
                    << languages[i] << ": " << key;
            }
        }

        // Placeholders survive so that callers can fill them in after translating.
        for (const auto& key : keysAskedFor())
        {
            // A placeholder in a key must appear again in that key's translation, in each
            // language.
            for (const auto* placeholder : { "%preset%", "%plugin%", "%source%", "%count%", "%option%" })
            {
                if (key.contains (placeholder))
                {
                    EXPECT_TRUE (TRANS (key).contains (placeholder)) << languages[i] << ": " << key;
                }
            }
        }
    }
}

TEST_F (LocalisationTest, OtherCaseFindsTheKeyThroughTheFallbackAndUnknownTextsStayAsTheyAre)
{
    core::LocalisedStringsManager manager;
    ASSERT_TRUE (manager.loadLanguage ("fr"));

    // The key is spelt "default" in lower case, so this text reaches the French value only through
    // the case-insensitive fallback.
    EXPECT_EQ (TRANS ("Set as Default Preset"),
               juce::String (juce::CharPointer_UTF8 ("D\xc3\xa9" "finir comme Preset par d\xc3\xa9" "faut")));
    // A text with no key at all comes back unchanged.
    EXPECT_EQ (TRANS ("Copy the active state to the inactive one"), "Copy the active state to the inactive one");
    // Callers translate first and fill in %source% afterwards, which is the order shown here.
    EXPECT_EQ (TRANS ("Use %source% to modulate the crush").replace ("%source%", "LFO B"),
               "Utiliser LFO B pour moduler le crush");

    // A failed load leaves English installed. The fallback then returns the English text of the
    // differently spelt key.
    ASSERT_FALSE (manager.loadLanguage ("de"));
    EXPECT_EQ (manager.getLanguageCode(), "en");
    EXPECT_EQ (TRANS ("Set as Default Preset"), "Set as default Preset");
}

TEST_F (LocalisationTest, TheProductHookSeesTheRequestedCodeAndItsTextsJoinTheMappings)
{
    {
        // Each block ends its platform and manager before the next block begins.
        const zv::test::ScopedTestPlatform platform ("de-DE");
        RecordingManager manager;
        // The hook is called exactly once, with the region dropped, and English stays installed
        // after its false result.
        EXPECT_EQ (manager.requested, juce::StringArray ({ "de" }));
        EXPECT_EQ (manager.getLanguageCode(), "en");
    }

    {
        const zv::test::ScopedTestPlatform platform ("it-IT");
        zv::Grelm2::LocalisedStringsManager manager;
        EXPECT_EQ (manager.getLanguageCode(), "it");
        // The product manager has product texts for it but none for de.
        EXPECT_TRUE (manager.addProductTranslations ("it"));
        EXPECT_FALSE (manager.addProductTranslations ("de"));
        EXPECT_EQ (TRANS ("Overwrite preset?"), "Sovrascrivere il preset?");
    }

    // Product pairs replace framework pairs with the same key and add new ones; the rest stays,
    // including the case-insensitive fallback.
    core::LocalisedStringsManager manager;
    ASSERT_TRUE (manager.loadLanguage ("fr"));
    // The text uses the same layout as the embedded files: a header, then quoted pairs.
    core::LocalisedStringsManager::addToCurrentMappings ("language: [french]\ncountries: [fr]\n"
                                                         "\"Theme\" = \"Habillage\"\n"
                                                         "\"Product only\" = \"Produit seulement\"\n");
    EXPECT_EQ (TRANS ("Theme"), "Habillage");
    EXPECT_EQ (TRANS ("Product only"), "Produit seulement");
    EXPECT_EQ (TRANS ("Cancel"), "Annuler");
    EXPECT_EQ (TRANS ("Set as Default Preset"),
               juce::String (juce::CharPointer_UTF8 ("D\xc3\xa9" "finir comme Preset par d\xc3\xa9" "faut")));
}

TEST_F (LocalisationTest, MappingsOutliveTheManager)
{
    {
        core::LocalisedStringsManager manager;
        ASSERT_TRUE (manager.loadLanguage ("es"));
    }

    // The manager is gone but its Spanish mappings are still current. This is what lets the
    // fixture's TearDown reset the language with a temporary manager.
    EXPECT_EQ (TRANS ("Cancel"), "Cancelar");
}

TEST (EmbeddedTranslations, CompiledTextsMatchTheResourceFiles)
{
    // The source-folder macro locates the translation resource files. The embedded strings must
    // equal their contents, and a mismatch message names the generator script.
    const auto folder = juce::File (GRELM2_SOURCE_DIR).getChildFile ("resources/translations");
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    for (const auto& code : languages)
    {
        EXPECT_EQ (core::LocalisedStringsManager::getEmbeddedTranslation (code),
                   folder.getChildFile ("translations_" + code + ".txt").loadFileAsString())
            << code << ": run resources/translations/generate_embedded.py";
        // The product's own embedded texts are compared the same way against their own files.
        EXPECT_EQ (zv::Grelm2::LocalisedStringsManager::getEmbeddedProductTranslation (code),
                   folder.getChildFile ("product_translations_" + code + ".txt").loadFileAsString())
            << code;
    }

    // A language outside the five has no embedded text.
    EXPECT_TRUE (core::LocalisedStringsManager::getEmbeddedTranslation ("de").isEmpty());
}
