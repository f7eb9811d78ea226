// The import of the earlier product's presets: the conversion of whole documents, which files are
// offered, the copying into the user presets folder (never over a preset, never leaving a partial
// file, never writing to the earlier product's folder), the prompt's setting, and a converted preset
// loaded by the real processor.

#include "product/GrelmPresetImport.h"
#include "support/ChildProcessMode.h"
#include "support/PresetsHelpers.h"
#include "support/ProcessorFixture.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/SlowFileWrites.h"
#include "support/TableRows.h"
#include "support/TestPlatform.h"
#include "support/TimeScale.h"
#include "support/Unprivileged.h"
#include "utilities/NumberParsing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv::Grelm2;

namespace
{
// The target for the tests that build no processor: the root tag and version a converted document
// must carry, and no parameter ranges. The overflow tests instead take the ranges from a real
// processor.
const ImportTarget stamp { "Grelm2", "1.0.1", {} };

using Attributes = std::vector<std::pair<juce::String, juce::String>>;

// Joins two lists, keeping each one's order. a is taken by value, so a chain such as x + y + z
// never changes its operands.
Attributes operator+ (Attributes a, const Attributes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** The values every converted preset gets for what the earlier product did not have (steps a to g),
    in the order they are added, leaving out those the old preset held (they keep their place). */
Attributes newParameters (std::initializer_list<const char*> heldByTheOldPreset = {})
{
    // The order of this list is the order in which the converter appends the new PARAM children.
    // The expected documents rely on that order, not just on the set of ids.
    const Attributes all {
        { "driveCharacter", "0" }, { "oversampling", "0" }, { "filterPosition", "1" },
        { "lfo0Depth", "100.0" }, { "lfo1Depth", "100.0" },
        { "lfo0PhaseDiff", "0.0" }, { "lfo1PhaseDiff", "0.0" }, { "lfo1SyncOrFree", "0.0" }, { "lfo1SyncedPeriod", "0.0" },
        { "lfo1Waveform", "0.0" }, { "lfo1FreeRate", "0.0" }, { "driveModSource", "0.0" }, { "crushModSource", "0.0" },
        { "downsampModSource", "0.0" }, { "filterFreqModSource", "0.0" }, { "filterResModSource", "0.0" },
        { "compEnabled", "0.0" }, { "compAmount", "0.0" }, { "compPhat", "0.0" }, { "crushDitherAmount", "0.0" },
        { "crushDitherDualMode", "1.0" }, { "downsampJitter", "0.0" }, { "downsampJitterDualMode", "1.0" },
    };

    // Filters out the ids the old preset already held, keeping the order of the rest. For example,
    // newParameters ({ "oversampling", "compEnabled", "lfo0Depth" }) drops those three. The case
    // that uses it expects them earlier in the list, at the old preset's positions, with the new
    // values written over them.
    Attributes result;
    for (const auto& a : all)
        if (std::find_if (heldByTheOldPreset.begin(), heldByTheOldPreset.end(), [&a] (const char* id) { return a.first == id; })
            == heldByTheOldPreset.end())
            result.push_back (a);
    return result;
}

// The single LFO's four settings as they come out under the first LFO's ids. The defaults are what
// a preset without any LFO attribute gets.
Attributes lfo0 (const char* syncOrFree = "0", const char* period = "0", const char* waveform = "0", const char* rate = "0")
{
    return { { "lfo0SyncOrFree", syncOrFree }, { "lfo0SyncedPeriod", period }, { "lfo0Waveform", waveform }, { "lfo0FreeRate", rate } };
}

// Keeps document order, so comparing two lists also checks the order of the attributes.
Attributes attributesOf (const juce::XmlElement& e)
{
    Attributes result;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        result.emplace_back (e.getAttributeName (i), e.getAttributeValue (i));
    return result;
}

// One id=value per line: a failing EXPECT_EQ shows exactly which line differs, and the order
// counts too.
juce::String describe (const Attributes& attributes)
{
    juce::StringArray lines;
    for (const auto& [id, value] : attributes)
        lines.add (id + "=" + value);
    return lines.joinIntoString ("\n");
}

// One conversion row: an old document, and the root attributes, child tags and PARAM list expected
// from it.
struct ConversionCase
{
    const char* name;
    const char* oldDocument;
    Attributes rootAttributes;
    std::vector<const char*> children; // tags of the root's children, in order (no StringArray: gtest
                                       // keeps the cases past JUCE's leak counters)
    Attributes params;                 // the PARAM children's id and value, in order
};

std::vector<ConversionCase> conversionCases()
{
    // In each expected PARAM list, the attributes the old preset kept come first in their own
    // order, then the new parameters, then the enable switches, the LFO and the filter values.
    // bypassFilter and the lowpass and hipass attributes disappear into these. In the first row,
    // wet 0 with lowpassRes 0.25 becomes -6.02059, and a resonance of 0.25 becomes filterRes 25.
    return {
        { "LowPassResonanceLowersTheWet",
          "<Grelm version=\"1.2.0\"><PARAMS drive=\"40\" wet=\"0\" bypassFilter=\"0\" lowpassRes=\"0.25\" lowpassFreq=\"1200\" filterType=\"0\"/></Grelm>",
          { { "version", "1.0.1" }, { "fromPlugin", "Grelm" }, { "fromVersion", "1.2.0" } },
          { "PARAMS" },
          Attributes { { "drive", "40" }, { "wet", "-6.02059" }, { "filterType", "0" } } + newParameters()
              + Attributes { { "dryEnabled", "1" }, { "wetEnabled", "1" }, { "filterEnabled", "1" } } + lfo0()
              + Attributes { { "filterFreq", "1200" }, { "filterRes", "25" } } },

        { "HighPassBecomesHipassWithItsOwnValues",
          "<Grelm version=\"1.1\"><PARAMS filterType=\"1\" hipassFreq=\"500\" hipassRes=\"0.5\" lowpassFreq=\"9000\" lowpassRes=\"0.1\""
          " wet=\"-6\" bypassFilter=\"0\" bypassDrySignal=\"1\" bypassWetSignal=\"0\"/></Grelm>",
          { { "version", "1.0.1" }, { "fromPlugin", "Grelm" }, { "fromVersion", "1.1" } },
          { "PARAMS" },
          Attributes { { "filterType", "2" }, { "wet", "-15.5424" } } + newParameters()
              + Attributes { { "dryEnabled", "0" }, { "wetEnabled", "1" }, { "filterEnabled", "1" } } + lfo0()
              + Attributes { { "filterFreq", "500" }, { "filterRes", "50" } } },

        { "BypassedFilterKeepsTheWetAndSwitchesTheFilterOff",
          "<Grelm version=\"1.0\"><PARAMS wet=\"-3.5\" bypassFilter=\"1\" bypassWetSignal=\"1\" lowpassFreq=\"800\" lowpassRes=\"0.9\"/></Grelm>",
          { { "version", "1.0.1" }, { "fromPlugin", "Grelm" }, { "fromVersion", "1.0" } },
          { "PARAMS" },
          Attributes { { "wet", "-3.5" } } + newParameters()
              + Attributes { { "dryEnabled", "1" }, { "wetEnabled", "0" }, { "filterEnabled", "0" }, { "filterType", "0" } } + lfo0()
              + Attributes { { "filterFreq", "800" }, { "filterRes", "90" } } },

        { "OtherFilterTypesKeepTheirNumberAndUseTheLowPassValues",
          "<Grelm version=\"1.0\"><PARAMS filterType=\"3\" hipassFreq=\"500\" hipassRes=\"0.7\" lowpassFreq=\"2000\" lowpassRes=\"0\"/></Grelm>",
          { { "version", "1.0.1" }, { "fromPlugin", "Grelm" }, { "fromVersion", "1.0" } },
          { "PARAMS" },
          Attributes { { "filterType", "3" } } + newParameters()
              + Attributes { { "dryEnabled", "1" }, { "wetEnabled", "1" }, { "filterEnabled", "1" } } + lfo0()
              + Attributes { { "wet", "0" }, { "filterFreq", "2000" }, { "filterRes", "0" } } },

        { "TheSingleLfoBecomesLfoA",
          "<Grelm version=\"1.0\"><PARAMS lfoSyncOrFree=\"1\" lfoSyncedPeriod=\"12\" lfoWaveform=\"3\" lfoFreeRate=\"2.5\" bypassFilter=\"1\"/></Grelm>",
          { { "version", "1.0.1" }, { "fromPlugin", "Grelm" }, { "fromVersion", "1.0" } },
          { "PARAMS" },
          newParameters() + Attributes { { "dryEnabled", "1" }, { "wetEnabled", "1" }, { "filterEnabled", "0" }, { "filterType", "0" } }
              + lfo0 ("1", "12", "3", "2.5") + Attributes { { "filterFreq", "0" }, { "filterRes", "0" } } },

        { "ValuesThePresetHeldAreOverwrittenInPlace",
          "<Grelm version=\"0.9\"><PARAMS oversampling=\"3\" compEnabled=\"1\" lfo0Depth=\"50\" drive=\"10\" bypassFilter=\"1\"/></Grelm>",
          { { "version", "1.0.1" }, { "fromPlugin", "Grelm" }, { "fromVersion", "0.9" } },
          { "PARAMS" },
          Attributes { { "oversampling", "0" }, { "compEnabled", "0.0" }, { "lfo0Depth", "100.0" }, { "drive", "10" } }
              + newParameters ({ "oversampling", "compEnabled", "lfo0Depth" })
              + Attributes { { "dryEnabled", "1" }, { "wetEnabled", "1" }, { "filterEnabled", "0" }, { "filterType", "0" } } + lfo0()
              + Attributes { { "filterFreq", "0" }, { "filterRes", "0" } } },

        { "UnknownParametersOtherChildrenAndLowerCaseParamsAreKept",
          "<Grelm author=\"me\"><Data x=\"1\"/><params mystery=\"7\" bypassFilter=\"1\"/><Extra/></Grelm>",
          { { "author", "me" }, { "version", "1.0.1" }, { "fromPlugin", "Grelm" }, { "fromVersion", "" } },
          { "Data", "PARAMS", "Extra" },
          Attributes { { "mystery", "7" } } + newParameters()
              + Attributes { { "dryEnabled", "1" }, { "wetEnabled", "1" }, { "filterEnabled", "0" }, { "filterType", "0" } } + lfo0()
              + Attributes { { "filterFreq", "0" }, { "filterRes", "0" } } },

        { "WithoutParamsOnlyTheRootChanges",
          "<Grelm version=\"1.3\"><Other a=\"1\"/></Grelm>",
          { { "version", "1.0.1" }, { "fromPlugin", "Grelm" }, { "fromVersion", "1.3" } },
          { "Other" },
          {} },
    };
}

// A plain parametrized fixture with no state of its own.
class Conversion : public ::testing::TestWithParam<ConversionCase>
{
};
} // namespace

TEST_P (Conversion, GivesThisProductsPresetDocument)
{
    const auto& c = GetParam();
    const auto text = convertPresetText (c.oldDocument, stamp);
    // The converted text must start with JUCE's XML header and CRLF line ends, followed directly
    // by the stamped root tag.
    ASSERT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Grelm2 ")) << text;

    const auto result = juce::parseXML (text);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->getTagName(), "Grelm2");
    // The root attributes are compared in order: the old ones stay first, and version, fromPlugin
    // and fromVersion follow. fromVersion is empty when the old root had no version.
    EXPECT_EQ (describe (attributesOf (*result)), describe (c.rootAttributes));

    juce::StringArray children;
    for (auto* child : result->getChildIterator())
        children.add (child->getTagName());
    // Child tags in document order. In the row that supplies lowercase params, that child must
    // come back as PARAMS, in the same place.
    EXPECT_EQ (children, juce::StringArray (c.children.data(), (int) c.children.size()));

    if (auto* params = result->getChildByName ("PARAMS"))
    {
        // Every attribute of the old PARAMS moves into a PARAM child, so none may remain on the
        // element itself.
        EXPECT_EQ (params->getNumAttributes(), 0);
        Attributes converted;
        for (auto* param : params->getChildIterator())
        {
            EXPECT_EQ (param->getTagName(), "PARAM");
            converted.emplace_back (param->getStringAttribute ("id"), param->getStringAttribute ("value"));
        }
        EXPECT_EQ (describe (converted), describe (c.params));
    }
    else
    {
        // Without a PARAMS child the row must expect no parameters, as in
        // WithoutParamsOnlyTheRootChanges.
        EXPECT_TRUE (c.params.empty());
    }
}

// rowName takes each test's name from the row's name field.
INSTANTIATE_TEST_SUITE_P (Table, Conversion, ::testing::ValuesIn (conversionCases()), zv::test::rowName<ConversionCase>);

TEST (ConversionText, IsJucesDefaultXmlTextForm)
{
    // Pins the exact text: the header, a blank line, two-space indentation and CRLF after every
    // line.
    EXPECT_EQ (convertPresetText ("<Grelm version=\"1.3\"><Other a=\"1\"/></Grelm>", stamp),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<Grelm2 version=\"1.0.1\" fromPlugin=\"Grelm\" fromVersion=\"1.3\">\r\n"
               "  <Other a=\"1\"/>\r\n"
               "</Grelm2>\r\n");
}

//==============================================================================
namespace
{
// One wet-correction row. wet may be null to leave the attribute out.
struct WetCase
{
    const char* name;
    const char* wet;
    const char* lowpassRes;
    const char* expected;
};

// -100 is the floor. A value below it, or one pushed below it by the correction, lands on -100
// itself: -99 at resonance 0.25 gives -100. A missing wet counts as 0 dB, so it gets the same
// -6.02059 as the first row.
const WetCase wetCases[] = {
    { "ZeroDbAtQuarterResonance", "0", "0.25", "-6.02059" },
    { "NoResonanceNoChange", "-3", "0", "-3" },
    { "FullResonanceLoud", "12", "1", "-1.97938" },
    { "AtTheFloor", "-100", "0", "-100" },
    { "BelowTheFloor", "-120", "0", "-100" },
    { "JustAboveTheFloor", "-99", "0", "-99" },
    { "PushedBelowTheFloor", "-99", "0.25", "-100" },
    { "MissingWetIsZeroDb", nullptr, "0.25", "-6.02059" },
};

class WetCorrection : public ::testing::TestWithParam<WetCase>
{
};
} // namespace

TEST_P (WetCorrection, LowersTheWetByTheEarlierFiltersResonanceGain)
{
    const auto& c = GetParam();
    // bypassFilter is 0 because a bypassed filter leaves the wet unchanged, as
    // BypassedFilterKeepsTheWetAndSwitchesTheFilterOff expects.
    juce::String params = "bypassFilter=\"0\" lowpassRes=\"" + juce::String (c.lowpassRes) + "\"";
    if (c.wet != nullptr)
        params << " wet=\"" << c.wet << "\"";

    const auto result = juce::parseXML (convertPresetText ("<Grelm><PARAMS " + params + "/></Grelm>", stamp));
    ASSERT_NE (result, nullptr);

    // Stays empty if no PARAM has id wet. If several do, the last one wins.
    juce::String wet;
    for (auto* param : result->getChildByName ("PARAMS")->getChildIterator())
        if (param->getStringAttribute ("id") == "wet")
            wet = param->getStringAttribute ("value");
    EXPECT_EQ (wet, c.expected);
}

INSTANTIATE_TEST_SUITE_P (Table, WetCorrection, ::testing::ValuesIn (wetCases), zv::test::rowName<WetCase>);

//==============================================================================
namespace
{
struct RefusedCase
{
    const char* name;
    const char* text;
};

// Each row must give an empty string. Two kinds of refusal stand out. The root tag is matched
// case-sensitively, so both a lowercase root and an already-converted preset are refused. The
// entity row shows that a DOCTYPE with an external entity is refused as a whole, rather than
// expanded or stripped.
const RefusedCase refusedCases[] = {
    { "Empty", "" },
    { "NotXml", "drive=40 wet=0" },
    { "Unclosed", "<Grelm><PARAMS drive=\"40\"></Grelm>" },
    { "RootInOtherCase", "<grelm><PARAMS drive=\"40\"/></grelm>" },
    { "ThisProductsPreset", "<Grelm2 version=\"1.0.1\"><PARAMS><PARAM id=\"drive\" value=\"40\"/></PARAMS></Grelm2>" },
    { "ExternalEntity", "<?xml version=\"1.0\"?><!DOCTYPE Grelm [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Grelm><PARAMS drive=\"&x;\"/></Grelm>" },
    { "TooDeep", "<Grelm><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>"
                 "</a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></Grelm>" },
};

class RefusedDocument : public ::testing::TestWithParam<RefusedCase>
{
};
} // namespace

TEST_P (RefusedDocument, GivesNothing)
{
    // Refusal is signalled by an empty string and never by a partly converted document.
    EXPECT_EQ (convertPresetText (GetParam().text, stamp), juce::String());
}

INSTANTIATE_TEST_SUITE_P (Table, RefusedDocument, ::testing::ValuesIn (refusedCases), zv::test::rowName<RefusedCase>);

//==============================================================================
namespace
{
// The two members below are constructed in declaration order before this body runs, so platform's
// user data folder is in place when the folders are set up.
class ImportFiles : public ::testing::Test
{
protected:
    ImportFiles()
    {
        // Only located here: the earlier product's folder is never created, as
        // TheEarlierProductsFolderIsFoundButNeverCreated checks.
        folders.oldPresetsFolder = getGrelmPresetsFolder();
        folders.userPresetsFolder = platform.userData().getChildFile ("Zelvar/Grelm2/presets");
        folders.presetFileExtension = ".zvpreset";
        folders.userPresetsFolder.createDirectory();
    }

    // Creates missing parent folders first. The default text is a readable old preset with drive
    // 40 and its filter bypassed.
    juce::File oldPreset (const juce::String& relative, const juce::String& text = "<Grelm version=\"1.0\"><PARAMS drive=\"40\" bypassFilter=\"1\"/></Grelm>")
    {
        const auto f = folders.oldPresetsFolder.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    juce::File userFile (const juce::String& relative) const { return folders.userPresetsFolder.getChildFile (relative); }

    // Paths are relative to the old folder and sorted case-sensitively, so ".Hidden.zvpreset"
    // comes before "Bass.zvpreset", as '.' sorts below 'B'.
    juce::StringArray toImport() const
    {
        juce::StringArray names;
        for (const auto& f : findPresetsToImport (folders))
            names.add (f.getRelativePathFrom (folders.oldPresetsFolder));
        names.sort (false);
        return names;
    }

    /** Every file of the earlier product's folder with its content. */
    juce::StringArray oldFolderSnapshot() const
    {
        juce::StringArray entries;
        for (const auto& name : zv::test::listEverything (folders.oldPresetsFolder))
        {
            const auto f = folders.oldPresetsFolder.getChildFile (name);
            // Folders are recorded with a marker in place of content, so a folder created or
            // removed inside the old tree also changes the snapshot.
            entries.add (name + ":" + (f.existsAsFile() ? f.loadFileAsString() : juce::String ("<folder>")));
        }
        return entries;
    }

    zv::test::ScopedTestPlatform platform;
    ImportFolders folders;
};
} // namespace

// Checked again after importPresets, so neither the lookup nor an empty import creates the folder.
TEST_F (ImportFiles, TheEarlierProductsFolderIsFoundButNeverCreated)
{
    EXPECT_EQ (folders.oldPresetsFolder, platform.userData().getChildFile ("Zelvar/Grelm/presets"));
    EXPECT_FALSE (platform.userData().getChildFile ("Zelvar/Grelm").exists());
    EXPECT_TRUE (findPresetsToImport (folders).isEmpty());
    EXPECT_EQ (importPresets (folders, stamp).imported, 0);
    EXPECT_FALSE (platform.userData().getChildFile ("Zelvar/Grelm").exists());
}

TEST_F (ImportFiles, OffersEveryEarlierPresetUntilItHasACounterpart)
{
    oldPreset ("Bass.zvpreset");
    oldPreset ("Sub/Lead.zvpreset");
    oldPreset (".Hidden.zvpreset");
    oldPreset ("notes.txt");

    // Hidden files and subfolders are offered, and notes.txt is not, since the extension decides.
    EXPECT_EQ (toImport().joinIntoString (","), ".Hidden.zvpreset,Bass.zvpreset,Sub/Lead.zvpreset");

    // A counterpart at the same relative path takes Sub/Lead out of the offer, even though it is
    // an empty file.
    userFile ("Sub/Lead.zvpreset").create();
    EXPECT_EQ (toImport().joinIntoString (","), ".Hidden.zvpreset,Bass.zvpreset");

    // A user preset with no old counterpart changes nothing.
    userFile ("Unrelated.zvpreset").create();
    EXPECT_EQ (toImport().joinIntoString (","), ".Hidden.zvpreset,Bass.zvpreset");
}

TEST_F (ImportFiles, ConvertsIntoTheSameSubFoldersAndOnlyReadsTheEarlierProductsFiles)
{
    oldPreset ("Bass.zvpreset");
    oldPreset ("Sub/Deeper/Lead.zvpreset", "<Grelm version=\"1.0\"><PARAMS drive=\"70\" bypassFilter=\"1\"/></Grelm>");
    const auto before = oldFolderSnapshot();

    std::vector<double> progress;
    // With two files, progress is reported once after each, as 0.5 and then 1.0.
    const auto summary = importPresets (folders, stamp, [&progress] (double p) { progress.push_back (p); });

    EXPECT_EQ (summary.imported, 2);
    EXPECT_FALSE (summary.stopped);
    EXPECT_EQ (progress, (std::vector<double> { 0.5, 1.0 }));
    EXPECT_EQ (zv::test::listEverything (folders.userPresetsFolder).joinIntoString (","),
               "Bass.zvpreset,Sub,Sub/Deeper,Sub/Deeper/Lead.zvpreset");
    EXPECT_EQ (userFile ("Sub/Deeper/Lead.zvpreset").loadFileAsString(),
               convertPresetText ("<Grelm version=\"1.0\"><PARAMS drive=\"70\" bypassFilter=\"1\"/></Grelm>", stamp));
    // The old folder's names and contents are unchanged, so the import only read it.
    EXPECT_EQ (oldFolderSnapshot(), before);
    EXPECT_TRUE (findPresetsToImport (folders).isEmpty());

    // Run again: everything is there already, nothing is written.
    const auto again = importPresets (folders, stamp);
    // The second run counts both files as already existing and imports none.
    EXPECT_EQ (again.imported, 0);
    EXPECT_EQ (again.alreadyExisted, 2);
}

TEST_F (ImportFiles, NeverTouchesAPresetOfThisProduct)
{
    oldPreset ("Bass.zvpreset");
    const auto mine = userFile ("Bass.zvpreset");
    mine.replaceWithText ("my own preset");
    // The modification time is compared as well: an identical rewrite of the user's file would
    // still fail the test.
    const auto modified = mine.getLastModificationTime();

    EXPECT_EQ (importPresetFile (folders.oldPresetsFolder.getChildFile ("Bass.zvpreset"), mine, stamp), ImportResult::alreadyExists);
    EXPECT_EQ (importPresets (folders, stamp).alreadyExisted, 1);
    EXPECT_EQ (mine.loadFileAsString(), "my own preset");
    EXPECT_EQ (mine.getLastModificationTime(), modified);

    // Not even through a link of that name, which would lead the write elsewhere.
    const auto elsewhere = platform.root().getChildFile ("elsewhere.zvpreset");
    elsewhere.replaceWithText ("someone else's file");
    oldPreset ("Linked.zvpreset");
    // This places a link at the user's Linked.zvpreset pointing to a file outside both folders. A
    // link at the target name counts as an existing preset, so the write never follows it.
    ASSERT_TRUE (elsewhere.createSymbolicLink (userFile ("Linked.zvpreset"), true));
    EXPECT_EQ (importPresetFile (folders.oldPresetsFolder.getChildFile ("Linked.zvpreset"), userFile ("Linked.zvpreset"), stamp),
               ImportResult::alreadyExists);
    EXPECT_EQ (elsewhere.loadFileAsString(), "someone else's file");
}

TEST_F (ImportFiles, FilesThatAreNoEarlierPresetsLeaveAnEmptyTargetAndAreNotOfferedAgain)
{
    oldPreset ("Good.zvpreset");
    oldPreset ("Broken.zvpreset", "<Grelm><PARAMS");
    oldPreset ("Foreign.zvpreset", "<Other/>");
    oldPreset ("Entity.zvpreset", "<!DOCTYPE Grelm [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Grelm>&x;</Grelm>");

    // Three files are no old presets: one is malformed, one has another root, and one declares an
    // entity. Each leaves an empty target, counted under notPresets.
    const auto summary = importPresets (folders, stamp);
    EXPECT_EQ (summary.imported, 1);
    EXPECT_EQ (summary.notPresets, 3);
    EXPECT_EQ (zv::test::listEverything (folders.userPresetsFolder).joinIntoString (","),
               "Broken.zvpreset,Entity.zvpreset,Foreign.zvpreset,Good.zvpreset");

    for (const auto* name : { "Broken.zvpreset", "Entity.zvpreset", "Foreign.zvpreset" })
        EXPECT_EQ (userFile (name).getSize(), 0) << name;

    // Handled, whatever became of them: the import is not offered again.
    EXPECT_TRUE (toImport().isEmpty());
}

// What becomes of one earlier preset imported by an unprivileged user (root reads every file and writes
// into every folder): converted; marked as handled by an empty file when it was read whole and is no
// earlier preset; or, when it could not be read or its target not written, nothing at all, and it is
// offered again.
namespace
{
// Declared before outcomeCases, so it is constructed before that table takes pointers to its UTF-8
// text.
const juce::String readablePreset ("<Grelm version=\"1.0\"><PARAMS drive=\"40\" bypassFilter=\"1\"/></Grelm>");

juce::String describe (const ImportSummary& s)
{
    // The summary as one line of counts. The child sends it to the parent, and each row spells out
    // the same line as its expected value.
    return "imported=" + juce::String (s.imported) + " notPresets=" + juce::String (s.notPresets) + " unreadable="
         + juce::String (s.unreadable) + " writeFailures=" + juce::String (s.writeFailures);
}

// Runs in a child process started by ImportOutcome. Exit code 1 means the arguments were wrong or
// the user could not be changed, which the parent reports at waitForChild.
const zv::test::ChildMode importAsUnprivileged ("import-as-unprivileged", [] (const juce::StringArray& args) -> int
{
    if (args.size() != 2 || ! zv::test::dropToUnprivilegedUser())
        return 1;

    zv::test::tellParent (describe (importPresets ({ juce::File (args[0]), juce::File (args[1]), ".zvpreset" }, stamp)));
    return 0;
});

// What the test expects at the user's Sub/Preset.zvpreset after the import.
enum class Target
{
    converted,
    empty,
    none
};

// mode is applied with chmod after the file is written. targetFolderReadOnly creates the user's
// Sub folder in advance, at mode 0555. offeredAgain tells whether findPresetsToImport still lists
// the file afterwards.
struct OutcomeCase
{
    const char* name;
    const char* oldText; ///< null: a link to /proc/self/mem, whose reading fails with EIO
    mode_t oldMode;
    bool targetFolderReadOnly;
    const char* summary;
    Target target;
    bool offeredAgain;
};

// A file the child could not read, and a target it could not write, both leave nothing behind and
// are offered again. In a read-only folder even a non-preset counts as a write failure, because
// its empty marker cannot be created either.
const OutcomeCase outcomeCases[] = {
    { "ReadablePreset", readablePreset.toRawUTF8(), 0644, false, "imported=1 notPresets=0 unreadable=0 writeFailures=0", Target::converted, false },
    { "NotAPreset", "<Other/>", 0644, false, "imported=0 notPresets=1 unreadable=0 writeFailures=0", Target::empty, false },
    { "Malformed", "<Grelm><PARAMS", 0644, false, "imported=0 notPresets=1 unreadable=0 writeFailures=0", Target::empty, false },
    { "NoReadPermission", readablePreset.toRawUTF8(), 0, false, "imported=0 notPresets=0 unreadable=1 writeFailures=0", Target::none, true },
    { "NoReadPermissionAndNotAPreset", "<Other/>", 0, false, "imported=0 notPresets=0 unreadable=1 writeFailures=0", Target::none, true },
    { "InputOutputError", nullptr, 0644, false, "imported=0 notPresets=0 unreadable=1 writeFailures=0", Target::none, true },
    { "ReadOnlyTargetFolder", readablePreset.toRawUTF8(), 0644, true, "imported=0 notPresets=0 unreadable=0 writeFailures=1", Target::none, true },
    { "NotAPresetInAReadOnlyTargetFolder", "<Other/>", 0644, true, "imported=0 notPresets=0 unreadable=0 writeFailures=1", Target::none, true },
};

class ImportOutcome : public ::testing::TestWithParam<OutcomeCase>
{
};
} // namespace

TEST_P (ImportOutcome, AsAnUnprivilegedUser)
{
    const auto& c = GetParam();
    zv::test::ScopedTempFolder temp;
    // Both folders sit in a temporary folder, separate from the test platform's user data.
    const ImportFolders folders { temp / "old", temp / "user", ".zvpreset" };

    const auto old = folders.oldPresetsFolder.getChildFile ("Sub/Preset.zvpreset");
    if (c.oldText != nullptr)
    {
        temp.makeFile ("old/Sub/Preset.zvpreset", c.oldText);
        ASSERT_EQ (::chmod (old.getFullPathName().toRawUTF8(), c.oldMode), 0);
    }
    else
    {
        temp.makeLink ("old/Sub/Preset.zvpreset", juce::File ("/proc/self/mem"));
    }

    // This product's folder is the user's own; the earlier product's is only read.
    ASSERT_TRUE (folders.userPresetsFolder.createDirectory());
    // The unprivileged user owns the target folder, while the old folder stays with the test's own
    // user and is only read.
    ASSERT_TRUE (zv::test::giveToUnprivileged (folders.userPresetsFolder, 0755));
    if (c.targetFolderReadOnly)
    {
        ASSERT_TRUE (folders.userPresetsFolder.getChildFile ("Sub").createDirectory());
        // Sub exists in advance and cannot be written to, so the child cannot create the target
        // inside it.
        ASSERT_TRUE (zv::test::giveToUnprivileged (folders.userPresetsFolder.getChildFile ("Sub"), 0555));
    }

    auto child = zv::test::startChild ("import-as-unprivileged", { folders.oldPresetsFolder.getFullPathName(),
                                                                  folders.userPresetsFolder.getFullPathName() });
    ASSERT_NE (child, nullptr);
    // All output is read before waiting, so the child never blocks on a full pipe.
    const auto output = child->readAllProcessOutput();
    ASSERT_EQ (zv::test::waitForChild (child.get()), 0) << "could not become the unprivileged user";
    // resultFromChild extracts the summary line the child sent through tellParent.
    EXPECT_EQ (zv::test::resultFromChild (output), c.summary) << output;

    const auto target = folders.userPresetsFolder.getChildFile ("Sub/Preset.zvpreset");
    switch (c.target)
    {
        // The expected text is converted in-process from the same old text, so the two must match
        // byte for byte.
        case Target::converted: EXPECT_EQ (target.loadFileAsString(), convertPresetText (c.oldText, stamp)); break;
        case Target::empty: EXPECT_TRUE (target.existsAsFile()); EXPECT_EQ (target.getSize(), 0); break;
        case Target::none: EXPECT_FALSE (target.exists()); break;
    }
    // With no target the folder is empty, or holds only the read-only Sub. Otherwise it holds Sub
    // and the file, two entries.
    EXPECT_EQ (zv::test::listEverything (folders.userPresetsFolder).size(), c.target == Target::none ? (c.targetFolderReadOnly ? 1 : 0) : 2)
        << zv::test::listEverything (folders.userPresetsFolder).joinIntoString (", ");

    EXPECT_EQ (findPresetsToImport (folders).size(), c.offeredAgain ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Table, ImportOutcome, ::testing::ValuesIn (outcomeCases), zv::test::rowName<OutcomeCase>);

//==============================================================================
// The import killed (as a host that dies, or is ended, while the worker is inside a file) again and
// again, with every write slowed so that most kills land inside one: no preset is ever left empty or
// cut short, and a later import completes the rest.
namespace
{
// Every file write in this child is slowed to 20 ms, which widens the window in which a kill lands
// mid-write.
const zv::test::ChildMode importSlowly ("import-slowly", [] (const juce::StringArray& args) -> int
{
    if (args.size() != 2)
        return 1;

    zv::test::slowDownFileWrites (std::chrono::milliseconds (20));
    importPresets ({ juce::File (args[0]), juce::File (args[1]), ".zvpreset" }, stamp);
    return 0;
});
} // namespace

TEST (ImportKilled, KillsInsideAWriteLeaveNoEmptyOrPartialPresetAndALaterImportDoesTheRest)
{
    zv::test::ScopedTempFolder temp;
    const ImportFolders folders { temp / "old", temp / "user", ".zvpreset" };
    ASSERT_TRUE (folders.userPresetsFolder.createDirectory());

    // 300 files, with every third one in Sub. For i = 3 that gives Sub/Preset 3.zvpreset, with
    // drive 3 and crush 1.
    constexpr int count = 300;
    std::map<juce::String, juce::String> expected; // by path below the user presets folder
    for (int i = 0; i < count; ++i)
    {
        const auto name = (i % 3 == 0 ? "Sub/" : "") + juce::String ("Preset ") + juce::String (i) + ".zvpreset";
        const auto text = "<Grelm version=\"1.0\"><PARAMS drive=\"" + juce::String (i % 100) + "\" crush=\"" + juce::String (i / 3)
                        + "\" bypassFilter=\"0\" lowpassRes=\"0.25\"/></Grelm>";
        temp.makeFile ("old/" + name, text);
        // The expected text comes from the in-process converter and is keyed by the same relative
        // path the faults check builds.
        expected[name] = convertPresetText (text, stamp);
    }

    // Only .zvpreset files are checked. Any other file in the folder is ignored, and an empty file
    // and a short one are both reported as faults.
    const auto faults = [&]
    {
        juce::StringArray found;
        // Links are not followed, so a file is checked at its own path only.
        for (const auto& file : folders.userPresetsFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        {
            if (! file.hasFileExtension (".zvpreset"))
                continue;
            const auto name = file.getRelativePathFrom (folders.userPresetsFolder);
            const auto size = file.getSize();
            if (file.loadFileAsString() != expected[name])
                found.add (name + (size == 0 ? " is empty" : " holds " + juce::String (size) + " bytes"));
        }
        return found;
    };

    // A fixed seed, so the kill timing repeats from run to run.
    juce::Random random (20240611);
    int kills = 0;
    // At most 40 runs, and the loop stops after 24 kills. A run in which the child finishes before
    // the kill ends the loop instead.
    for (int run = 0; run < 40 && kills < 24; ++run)
    {
        const auto before = zv::test::listEverything (folders.userPresetsFolder).size();
        auto child = zv::test::startChild ("import-slowly", { folders.oldPresetsFolder.getFullPathName(), folders.userPresetsFolder.getFullPathName() });
        ASSERT_NE (child, nullptr);

        // Once the child writes (a new entry in the user's folder), at a random moment.
        const auto startedWriting = [&] { return zv::test::listEverything (folders.userPresetsFolder).size() > before || ! child->isRunning(); };
        // The 30-second limit is scaled by timeScale, for slower builds.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000u * zv::test::timeScale;
        while (! startedWriting() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
        ASSERT_TRUE (startedWriting());
        // A random wait of 0 to 99 ms. With 20 ms writes, most kills land inside a write.
        juce::Thread::sleep (random.nextInt (100));

        if (! child->isRunning())
            break;

        child->kill();
        ++kills;
        ASSERT_TRUE (child->waitForProcessToFinish (10000));

        // Checked after every kill, so a partial file is caught by the run that left it.
        const auto found = faults();
        ASSERT_TRUE (found.isEmpty()) << "after kill " << kills << ": " << found.joinIntoString (", ");
    }
    // At least 20 kills must have landed, or the test exercised too few interruptions.
    EXPECT_GE (kills, 20);

    const auto summary = importPresets (folders, stamp);
    EXPECT_TRUE (summary.isComplete());
    // Everything is accounted for: the files imported now plus those the killed runs completed
    // make 300. A non-zero alreadyExisted shows the killed runs did write some.
    EXPECT_EQ (summary.imported + summary.alreadyExisted, count);
    EXPECT_GT (summary.alreadyExisted, 0);
    EXPECT_TRUE (faults().isEmpty()) << faults().joinIntoString (", ");
    for (const auto& [name, text] : expected)
        EXPECT_TRUE (folders.userPresetsFolder.getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (findPresetsToImport (folders).isEmpty());
}

// Entries that are no regular files are never offered, so they cannot bring the prompt back either.
TEST_F (ImportFiles, PipesDanglingLinksAndFoldersNamedLikePresetsAreNotOffered)
{
    oldPreset ("Good.zvpreset");
    folders.oldPresetsFolder.getChildFile ("Folder.zvpreset").createDirectory();
    ASSERT_EQ (::mkfifo (folders.oldPresetsFolder.getChildFile ("Pipe.zvpreset").getFullPathName().toRawUTF8(), 0600), 0);
    // This creates Dangling.zvpreset as a link to Gone.txt, which does not exist.
    ASSERT_TRUE (folders.oldPresetsFolder.getChildFile ("Gone.txt")
                     .createSymbolicLink (folders.oldPresetsFolder.getChildFile ("Dangling.zvpreset"), true));

    // The folder, the pipe and the dangling link are all named like presets, but only
    // Good.zvpreset is a regular file and offered.
    EXPECT_EQ (toImport().joinIntoString (","), "Good.zvpreset");
    EXPECT_EQ (importPresets (folders, stamp).imported, 1);
    EXPECT_TRUE (toImport().isEmpty());
}

// An earlier preset whose name is not valid UTF-8 (a Latin-1 "Café") cannot be named: it is neither
// read nor offered, and the import counts it among the files it could not read. A file of another
// kind, or a folder, with such a name is no preset and not counted.
TEST_F (ImportFiles, PresetsWhoseNamesAreNotUtf8CountAmongTheFilesNotRead)
{
    oldPreset ("Good.zvpreset");
    oldPreset ("Sub/Other.zvpreset");
    const auto base = folders.oldPresetsFolder.getFullPathName().toStdString() + "/";
    // These names hold single bytes that are not valid UTF-8. Two of them end in the preset
    // extension, one of those in uppercase inside Sub, and one is a .txt file.
    for (const std::string name : { "Caf\xe9.zvpreset", "Sub/Na\xefve.ZVPRESET", "Notes \xe9.txt" })
    {
        // O_EXCL fails if the name already exists, so each file is new.
        const int fd = ::open ((base + name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0) << name;
        EXPECT_EQ (::write (fd, readablePreset.toRawUTF8(), readablePreset.getNumBytesAsUTF8()),
                   static_cast<ssize_t> (readablePreset.getNumBytesAsUTF8()));
        ::close (fd);
    }
    // A folder named like a preset, with the same kind of invalid name.
    ASSERT_EQ (::mkdir ((base + "Folder \xe9.zvpreset").c_str(), 0755), 0);

    const auto summary = importPresets (folders, stamp);
    EXPECT_EQ (summary.imported, 2);
    // Only the two preset-named files count, under unreadableNames. notRead and failed include
    // them, so the import is not complete.
    EXPECT_EQ (summary.unreadableNames, 2);
    EXPECT_EQ (summary.notRead(), 2);
    EXPECT_EQ (summary.failed(), 2);
    EXPECT_FALSE (summary.isComplete());
    EXPECT_EQ (zv::test::listEverything (folders.userPresetsFolder).joinIntoString (","), "Good.zvpreset,Sub,Sub/Other.zvpreset");

    // The offer keeps its rule: nothing it can name is left to import.
    EXPECT_TRUE (toImport().isEmpty());
}

TEST_F (ImportFiles, AWriteThatFailsPartWayRemovesThePartialFile)
{
    oldPreset ("Bass.zvpreset");
    const auto target = userFile ("Bass.zvpreset");

    {
        // A file-size limit far below a converted preset: the write fails as on a full disk.
        zv::test::ScopedFileSizeLimit limit (200);
        // If the limit could not be set, the test stops here rather than reporting a write that
        // never failed.
        ASSERT_TRUE (limit.isActive());

        EXPECT_EQ (importPresetFile (folders.oldPresetsFolder.getChildFile ("Bass.zvpreset"), target, stamp), ImportResult::writeFailed);
    }

    // The failed write leaves no file behind, so Bass.zvpreset is offered again.
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (toImport().joinIntoString (","), "Bass.zvpreset");

    // With room again it imports.
    EXPECT_EQ (importPresets (folders, stamp).imported, 1);
    EXPECT_TRUE (target.existsAsFile());
}

TEST_F (ImportFiles, StopsBetweenFilesWhenAsked)
{
    oldPreset ("A.zvpreset");
    oldPreset ("B.zvpreset");
    oldPreset ("C.zvpreset");

    bool stop = false;
    // The fifth argument receives a file index. Once it reports index 1, the stop request turns
    // true, and the import must end with one file written and stopped set.
    const auto summary = importPresets (folders, stamp, {}, [&stop] { return stop; }, [&stop] (int index) { stop = index >= 1; });
    EXPECT_TRUE (summary.stopped);
    EXPECT_EQ (summary.imported, 1);
    EXPECT_EQ (zv::test::listEverything (folders.userPresetsFolder).size(), 1);
}

TEST_F (ImportFiles, AStopAskedAfterTheLastFileLeavesTheImportComplete)
{
    oldPreset ("A.zvpreset");
    oldPreset ("B.zvpreset");

    bool stop = false;
    // The request turns true only when progress reaches 1.0, after the last file, so the import
    // counts as complete and not stopped.
    const auto summary = importPresets (folders, stamp, [&stop] (double done) { stop = done >= 1.0; }, [&stop] { return stop; });
    EXPECT_FALSE (summary.stopped);
    EXPECT_EQ (summary.imported, 2);
}

// The bar ends full, also when the files at the end of the list had their counterparts already.
TEST_F (ImportFiles, TheProgressEndsAtOneWhenTheLastFilesArePassedOver)
{
    for (const auto* name : { "A.zvpreset", "B.zvpreset", "C.zvpreset", "D.zvpreset" })
        oldPreset (name);
    // C and D already have counterparts at the end of the list. Progress must still reach 1.0 and
    // never go backwards.
    userFile ("C.zvpreset").replaceWithText ("mine");
    userFile ("D.zvpreset").replaceWithText ("mine");

    std::vector<double> progress;
    const auto summary = importPresets (folders, stamp, [&progress] (double p) { progress.push_back (p); });
    EXPECT_EQ (summary.imported, 2);
    EXPECT_EQ (summary.alreadyExisted, 2);
    ASSERT_FALSE (progress.empty());
    EXPECT_EQ (progress.back(), 1.0);
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));

    // Stopped, it does not claim to be done.
    progress.clear();
    userFile ("A.zvpreset").deleteFile();
    // A stop requested before the first file yields no progress at all, not even a final 1.0.
    const auto stopped = importPresets (folders, stamp, [&progress] (double p) { progress.push_back (p); }, [] { return true; });
    EXPECT_TRUE (stopped.stopped);
    EXPECT_TRUE (progress.empty());
}

TEST_F (ImportFiles, AnExtensionInAnotherCaseIsOfferedOnlyUntilImported)
{
    // The uppercase extension is offered. Its import is written with the lowercase extension,
    // which then counts as its counterpart.
    oldPreset ("Loud.ZVPRESET");
    EXPECT_EQ (toImport(), juce::StringArray ("Loud.ZVPRESET"));

    EXPECT_EQ (importPresets (folders, stamp).imported, 1);
    EXPECT_TRUE (userFile ("Loud.zvpreset").existsAsFile());
    EXPECT_TRUE (findPresetsToImport (folders).isEmpty());
}

TEST_F (ImportFiles, ThePromptIsOfferedUntilDeclinedOrNothingIsLeft)
{
    zv::pluginCore::PluginGlobalSettings settings;
    EXPECT_FALSE (isImportPromptDeclined (settings));
    EXPECT_FALSE (shouldOfferImport (settings, folders)); // nothing to import

    oldPreset ("Bass.zvpreset");
    EXPECT_TRUE (shouldOfferImport (settings, folders));

    // "No" with the box ticked: never again.
    setImportPromptDeclined (settings, true);
    // The declined setting is stored as the text "1".
    EXPECT_EQ (settings.getTree().getProperty (dontImportGrelmPresetKey).toString(), "1");
    EXPECT_FALSE (shouldOfferImport (settings, folders));

    // "Yes" with the box unticked: the setting is cleared, and once imported nothing is left to offer.
    setImportPromptDeclined (settings, false);
    // Clearing the setting brings the offer back while presets remain.
    EXPECT_TRUE (shouldOfferImport (settings, folders));
    importPresets (folders, stamp);
    EXPECT_FALSE (shouldOfferImport (settings, folders));

    // Read back from the settings file the value is text.
    settings.getTree().setProperty (dontImportGrelmPresetKey, "1", nullptr);
    EXPECT_TRUE (isImportPromptDeclined (settings));
    settings.getTree().setProperty (dontImportGrelmPresetKey, "0", nullptr);
    EXPECT_FALSE (isImportPromptDeclined (settings));
}

//==============================================================================
TEST (ImportIntoTheProcessor, AConvertedPresetLoadsWithTheMeaningItHadBefore)
{
    zv::test::ScopedTestPlatform platform;
    zv::test::ProcessorFixture fixture;
    auto& processor = fixture.processor;

    // The folders and target come from a real processor, so its presets manager and parameters are
    // those the test checks.
    const auto folders = ImportFolders::of (processor);
    const auto target = ImportTarget::of (processor);
    EXPECT_EQ (target.rootTag, "Grelm2");
    EXPECT_EQ (target.version, "1.0.1");
    EXPECT_EQ (folders.userPresetsFolder, processor.getPresetsManager().getPaths().userPresetsFolder);
    EXPECT_EQ (folders.oldPresetsFolder, platform.userData().getChildFile ("Zelvar/Grelm/presets"));

    const auto old = folders.oldPresetsFolder.getChildFile ("Scream.zvpreset");
    old.getParentDirectory().createDirectory();
    // The old preset: a bypassed dry signal, the high-pass type with its own values, wet -6 and a
    // synced LFO.
    old.replaceWithText ("<Grelm version=\"1.4\"><PARAMS drive=\"40\" crush=\"30\" wet=\"-6\" dry=\"-12\" bypassFilter=\"0\""
                         " bypassDrySignal=\"1\" filterType=\"1\" hipassFreq=\"500\" hipassRes=\"0.5\" lfoSyncOrFree=\"1\""
                         " lfoWaveform=\"2\"/></Grelm>");

    // These two are set to values the conversion does not produce. After the load they must read 0
    // and 100, which shows the converted preset sets the new parameters too.
    fixture.set ("oversampling", 2.0f); // the import sets what the earlier product did not have
    fixture.set ("lfo1Depth", 20.0f);

    ASSERT_EQ (importPresets (folders, target).imported, 1);
    const auto converted = folders.userPresetsFolder.getChildFile ("Scream.zvpreset");
    processor.getPresetsManager().loadPresetFile (converted, nullptr);
    EXPECT_EQ (processor.getPresetsManager().getCurrentPresetFile(), converted);

    EXPECT_NEAR (fixture.real ("drive"), 40.0f, 1.0e-4f);
    EXPECT_NEAR (fixture.real ("crush"), 30.0f, 1.0e-4f);
    EXPECT_NEAR (fixture.real ("dry"), -12.0f, 1.0e-4f);
    // The wet correction of -6 at hipassRes 0.5 gives -15.5424, the same value as in
    // HighPassBecomesHipassWithItsOwnValues.
    EXPECT_NEAR (fixture.real ("wet"), -15.5424f, 1.0e-3f);
    EXPECT_EQ (fixture.real ("dryEnabled"), 0.0f);
    EXPECT_EQ (fixture.real ("wetEnabled"), 1.0f);
    EXPECT_EQ (fixture.real ("filterEnabled"), 1.0f);
    // The old filterType 1 loads as 2.
    EXPECT_EQ (fixture.real ("filterType"), 2.0f); // "Hipass"
    EXPECT_EQ (fixture.real ("filterPosition"), 1.0f);
    EXPECT_NEAR (fixture.real ("filterFreq"), 500.0f, 0.01f);
    EXPECT_NEAR (fixture.real ("filterRes"), 50.0f, 1.0e-4f);
    EXPECT_EQ (fixture.real ("lfo0SyncOrFree"), 1.0f);
    EXPECT_EQ (fixture.real ("lfo0Waveform"), 2.0f);
    EXPECT_EQ (fixture.real ("oversampling"), 0.0f);
    EXPECT_NEAR (fixture.real ("lfo1Depth"), 100.0f, 1.0e-4f);
}

//==============================================================================
// Numbers an earlier preset may hold that overflow the conversion (a huge wet level, a resonance that
// divides by zero or by a negative) or integers at the end of int: the converter wrote the text "inf"
// (or, through signed overflow, nonsense), which a load reads as 0. Every value it computes is now a
// finite number inside its parameter's range, so the load lands at the end of the range meant.
namespace
{
// One overflow row: the old PARAMS attributes, the parameter id to check after loading, and the
// value the load gives there.
struct OverflowCase
{
    const char* name;
    const char* params;
    const char* id;
    float loaded; ///< the value a load gives; infinity for the top of the parameter's range
};

// The two int rows show which way each bypass value goes. The minimum int means the dry or wet
// path stays enabled, and the maximum int for dry bypass means it is disabled. The filterType row
// expects 15.
const OverflowCase overflowCases[] = {
    { "HugeWet", "bypassFilter=\"0\" wet=\"7000\"", "wet", 18.0f },
    { "ResonanceAtTheDoubleLimit", "bypassFilter=\"0\" lowpassRes=\"1e307\" wet=\"0\"", "filterRes", 100.0f },
    { "ResonanceAtTheDoubleLimitLowersTheWet", "bypassFilter=\"0\" lowpassRes=\"1e307\" wet=\"0\"", "wet", -48.0f },
    { "ResonanceThatDividesByNearlyZero", "bypassFilter=\"0\" lowpassRes=\"-0.2500006258503369\" wet=\"0\"", "wet", 18.0f },
    { "ResonanceThatDividesByANegative", "bypassFilter=\"0\" lowpassRes=\"-0.3\" wet=\"0\"", "wet", -48.0f },
    { "NegativeResonance", "bypassFilter=\"0\" lowpassRes=\"-0.2500006258503369\"", "filterRes", 0.0f },
    { "DryBypassAtIntMin", "bypassDrySignal=\"-2147483648\"", "dryEnabled", 1.0f },
    { "WetBypassAtIntMin", "bypassWetSignal=\"-2147483648\"", "wetEnabled", 1.0f },
    { "DryBypassAtIntMax", "bypassDrySignal=\"2147483647\"", "dryEnabled", 0.0f },
    { "FilterTypeFarOut", "filterType=\"2147483647\"", "filterType", 15.0f },
    { "LfoRateFarOut", "lfoFreeRate=\"1e300\"", "lfo0FreeRate", std::numeric_limits<float>::infinity() },
};

class OverflowingConversion : public ::testing::TestWithParam<OverflowCase>
{
protected:
    // Constructed before the test body's fixture, so the processor is built inside the test
    // platform.
    zv::test::ScopedTestPlatform platform;
};
} // namespace

TEST_P (OverflowingConversion, WritesAFiniteNumberAtTheEndOfTheRange)
{
    const auto& c = GetParam();
    zv::test::ProcessorFixture fixture;
    // ImportTarget::of carries the processor's parameter ranges, which the conversion clamps
    // against.
    const auto target = ImportTarget::of (fixture.processor);

    const auto converted = juce::parseXML (convertPresetText ("<Grelm><PARAMS " + juce::String (c.params) + "/></Grelm>", target));
    ASSERT_NE (converted, nullptr);

    for (auto* param : converted->getChildByName ("PARAMS")->getChildIterator())
    {
        const auto id = param->getStringAttribute ("id");
        const auto reading = zv::pluginCore::readNumber (param->getStringAttribute ("value"));
        // Each written value must read back as a finite number. A value such as "inf" would fail
        // here before any load.
        ASSERT_EQ (reading.kind, zv::pluginCore::NumberReading::Kind::finite) << id << " = " << param->getStringAttribute ("value");
        // Every converted id must be a parameter the processor knows, with exactly one range.
        ASSERT_EQ (target.ranges.count (id), 1u) << id;
        EXPECT_GE (reading.value, target.ranges.at (id).getStart()) << id;
        EXPECT_LE (reading.value, target.ranges.at (id).getEnd()) << id;
    }

    const auto file = fixture.processor.getPresetsManager().getPaths().userPresetsFolder.getChildFile ("Converted.zvpreset");
    ASSERT_TRUE (file.replaceWithText (converted->toString()));
    fixture.processor.getPresetsManager().loadPresetFile (file, nullptr);

    // A row with infinity expects the top of its parameter's range, taken from the target's
    // ranges.
    const auto expected = std::isinf (c.loaded) ? static_cast<float> (target.ranges.at (c.id).getEnd()) : c.loaded;
    EXPECT_NEAR (fixture.real (c.id), expected, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Table, OverflowingConversion, ::testing::ValuesIn (overflowCases), zv::test::rowName<OverflowCase>);
