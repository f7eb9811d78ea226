#include "framework/PluginGlobalSettings.h"
#include "support/AllocationCounter.h"
#include "support/Deadline.h"
#include "support/TableRows.h"
#include "support/TestPlatform.h"
#include "utilities/SafeXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using zv::pluginCore::PluginGlobalSettings;
namespace SettingsKeys = zv::pluginCore::SettingsKeys;

namespace
{
class PluginGlobalSettingsTest : public ::testing::Test
{
protected:
    juce::File settingsFile() const { return platform.userData().getChildFile ("Zelvar/Grelm2/Grelm2.settings"); }
    juce::File setAsideFile() const { return platform.userData().getChildFile ("Zelvar/Grelm2/Grelm2.settings.unreadable"); }

    /** The settings tree as the file holds it, read with JUCE's own properties reader. */
    juce::ValueTree treeInFile() const
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile file (settingsFile(), options);
        auto xml = juce::parseXML (file.getValue ("settings"));
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    zv::test::ScopedTestPlatform platform;
};
} // namespace

TEST_F (PluginGlobalSettingsTest, FirstRunStartsWithDefaultsAndTheLastHolderWritesTheFile)
{
    {
        PluginGlobalSettings settings;
        auto& tree = settings.getTree();

        EXPECT_EQ (tree.getType(), SettingsKeys::settings);
        EXPECT_EQ (tree.getNumProperties(), 0);
        EXPECT_EQ (tree.getProperty (SettingsKeys::checkForUpdates, "1").toString(), "1");
        EXPECT_EQ ((int) tree.getProperty (SettingsKeys::defaultWidth, -1), -1);
        EXPECT_TRUE ((bool) tree.getProperty ("showTooltips", true));

        tree.setProperty ("showTooltips", false, nullptr);
        tree.setProperty (SettingsKeys::defaultWidth, 1234, nullptr);
        EXPECT_FALSE (settingsFile().exists()); // nothing is written while holders live
    }

    ASSERT_TRUE (settingsFile().existsAsFile());
    const auto stored = treeInFile();
    EXPECT_EQ (stored.getType(), SettingsKeys::settings);
    EXPECT_EQ (stored.getProperty ("showTooltips").toString(), "0");

    // A later holder reads the file again; values come back as text and convert as before.
    PluginGlobalSettings again;
    EXPECT_TRUE (again.getTree().getProperty (SettingsKeys::defaultWidth).isString());
    EXPECT_EQ ((int) again.getTree().getProperty (SettingsKeys::defaultWidth), 1234);
    EXPECT_FALSE ((bool) again.getTree().getProperty ("showTooltips", true));
}

TEST_F (PluginGlobalSettingsTest, EveryHolderSharesTheSameTree)
{
    auto first = std::make_unique<PluginGlobalSettings>();
    auto second = std::make_unique<PluginGlobalSettings>();
    first->getTree().setProperty ("selectedTheme", "Night", nullptr);

    EXPECT_EQ (second->getTree().getProperty ("selectedTheme").toString(), "Night");

    PluginGlobalSettings third;
    EXPECT_EQ (third.getTree().getProperty ("selectedTheme").toString(), "Night");
    EXPECT_EQ (&third.getData(), &first->getData());
    EXPECT_FALSE (settingsFile().exists());

    first.reset();
    second.reset();
    EXPECT_FALSE (settingsFile().exists()); // the third still holds it
}

TEST_F (PluginGlobalSettingsTest, UnknownKeysAndOtherEntriesSurviveARoundTrip)
{
    const juce::String original ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<PROPERTIES>\n"
                                 "  <VALUE name=\"otherKey\" val=\"kept\"/>\n"
                                 "  <VALUE name=\"settings\">\n"
                                 "    <settings futureKey=\"42\" defaultPreset=\"&lt;defaultPreset root=&quot;USER&quot;/&gt;\">\n"
                                 "      <FUTURE a=\"1\"><DEEPER/></FUTURE>\n"
                                 "    </settings>\n"
                                 "  </VALUE>\n"
                                 "</PROPERTIES>\n");
    ASSERT_TRUE (settingsFile().create().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText (original));

    {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings.getTree().getProperty ("futureKey").toString(), "42");
        EXPECT_EQ (settings.getTree().getProperty (SettingsKeys::defaultPreset).toString(), "<defaultPreset root=\"USER\"/>");
        settings.getTree().setProperty ("selectedTheme", "Day", nullptr);
    }

    const auto stored = treeInFile();
    EXPECT_EQ (stored.getProperty ("futureKey").toString(), "42");
    EXPECT_EQ (stored.getProperty ("selectedTheme").toString(), "Day");
    EXPECT_TRUE (stored.getChildWithName ("FUTURE").getChildWithName ("DEEPER").isValid());

    juce::PropertiesFile::Options options;
    EXPECT_EQ (juce::PropertiesFile (settingsFile(), options).getValue ("otherKey"), "kept");
}

TEST_F (PluginGlobalSettingsTest, BrokenOrHostileFilesGiveDefaultsAndAreSetAsideWhenASettingIsSaved)
{
    const auto deep = juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000);

    const std::vector<std::pair<const char*, juce::String>> cases {
        { "not XML", "garbage \x01\x02" },
        { "foreign root", "<OTHER><VALUE name=\"settings\"><settings selectedTheme=\"x\"/></VALUE></OTHER>" },
        { "settings value that is not XML", "<PROPERTIES><VALUE name=\"settings\" val=\"not xml\"/></PROPERTIES>" },
        { "truncated", "<PROPERTIES><VALUE name=\"settings\"><settings selectedTheme=\"x\"/></VAL" },
        { "external DTD", "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\"><PROPERTIES/>" },
        { "deep nesting", "<PROPERTIES><VALUE name=\"settings\">" + deep + "</VALUE></PROPERTIES>" },
        { "deep nesting inside the value",
          "<PROPERTIES><VALUE name=\"settings\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 40)
              + juce::String::repeatedString ("&lt;/a&gt;", 40) + "\"/></PROPERTIES>" },
        { "processing instruction followed by text", "<PROPERTIES><?a?>b</PROPERTIES>" },
        { "the same inside the value",
          "<PROPERTIES><VALUE name=\"settings\"><settings><?a?>b</settings></VALUE></PROPERTIES>" },
        { "base64 attribute of 2 GB",
          "<PROPERTIES><VALUE name=\"settings\"><settings base64:x=\"2000000000.AAAA\"/></VALUE></PROPERTIES>" },
    };

    for (const auto& [name, content] : cases)
    {
        ASSERT_TRUE (settingsFile().create().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithText (content));
        const auto original = settingsFile().loadFileAsString();

        zv::test::finishesWithin (std::chrono::seconds (10), name, [&, name = name] {
            zv::test::ScopedLargestAllocation largest;
            PluginGlobalSettings settings;
            EXPECT_EQ (settings.getTree().getNumProperties(), 0) << name;
            EXPECT_EQ (settings.getTree().getNumChildren(), 0) << name;
            EXPECT_LT (largest.bytes(), zv::pluginCore::SafeXmlLimits {}.maxBytes) << name;
            settings.getTree().setProperty ("showTooltips", false, nullptr);
        });

        const auto stored = treeInFile();
        EXPECT_EQ (stored.getNumProperties(), 1) << name;
        EXPECT_EQ (stored.getProperty ("showTooltips").toString(), "0") << name;
        EXPECT_EQ (setAsideFile().loadFileAsString(), original) << name;
    }

    // A 100 MB file is not read, and is set aside.
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES>"));
    std::filesystem::resize_file (settingsFile().getFullPathName().toStdString(), 100u * 1024u * 1024u);

    {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings.getTree().getNumProperties(), 0);
        settings.getTree().setProperty ("showTooltips", false, nullptr);
    }

    EXPECT_LT (settingsFile().getSize(), 10000);
    EXPECT_EQ (setAsideFile().getSize(), 100 * 1024 * 1024);
}

// A value held as XML is kept as one line of text, as JUCE's properties format does. JUCE's one-line
// writer writes an element that follows text as if indented, with a null line end that reaches strlen
// as soon as the element has elements of its own or attributes long enough to wrap: a file holding
// such a value crashed the host whenever an instance was made.
namespace
{
struct MixedValueCase
{
    const char* name;
    const char* file;
};

const MixedValueCase mixedValueCases[] = {
    { "TextThenAnElementWithChildren", "<PROPERTIES><VALUE name=\"x\"><a>t<b><c/></b></a></VALUE></PROPERTIES>" },
    { "TextThenLongAttributes",
      "<PROPERTIES><VALUE name=\"x\"><v>t<c a=\"</PROPS><ER></></VALE></>a\" b=\"\"/></v></VALUE></PROPERTIES>" },
    { "FoundByFuzzing", "<PROPERTIES><VALUE name=\"x\"><v>t<c a=\"</PROPS><ER></></VALE></>a\" b=\"\"/></></E></>" },
    { "LongAttributesTwoLevelsDown",
      "<PROPERTIES><VALUE name=\"x\"><a><b>text<c first=\"0123456789012345678901234567890\" second=\"0123456789012345678901234567890\"/>more</b></a></VALUE></PROPERTIES>" },
    { "TextBetweenElements", "<PROPERTIES><VALUE name=\"x\"><a><b/>t<c><d/></c>u</a></VALUE></PROPERTIES>" },
};

class MixedSettingsValue : public PluginGlobalSettingsTest, public ::testing::WithParamInterface<MixedValueCase>
{
};
} // namespace

TEST_P (MixedSettingsValue, IsReadWrittenAndReadAgainToTheSameValue)
{
    ASSERT_TRUE (settingsFile().create().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText (GetParam().file));
    const auto value = [] (const PluginGlobalSettings& s) { return s->getValue ("x"); };

    juce::String first;
    {
        PluginGlobalSettings settings;
        first = value (settings);
        ASSERT_TRUE (first.isNotEmpty());
        settings->getAllProperties().set ("plain", "<a x=\"1\"><b/></a>");
    }

    for (int round = 0; round < 2; ++round)
    {
        PluginGlobalSettings settings;
        EXPECT_EQ (value (settings), first) << round;
        EXPECT_EQ (settings->getValue ("plain"), "<a x=\"1\"><b/></a>") << round; // a value without text stays on one line
    }
}

INSTANTIATE_TEST_SUITE_P (Table, MixedSettingsValue, ::testing::ValuesIn (mixedValueCases), zv::test::rowName<MixedValueCase>);

// A value held as text that is XML is written as an element; one nested as deep as the reader
// allows would put the file past that depth, and every setting would be lost on the next read.
TEST_F (PluginGlobalSettingsTest, DeepXmlValuesStayTextSoThatTheFileReadsBack)
{
    const auto deep = juce::String::repeatedString ("<a>", 31) + juce::String::repeatedString ("</a>", 31);

    {
        PluginGlobalSettings settings;
        settings->getAllProperties().set ("deep", deep);
        settings.getTree().setProperty ("showTooltips", false, nullptr);
    }

    PluginGlobalSettings again;
    EXPECT_EQ (again->getValue ("deep"), deep);
    EXPECT_EQ (again.getTree().getProperty ("showTooltips").toString(), "0");
}

// The file is read when the first instance in the process is created: a hostile one froze every
// instance as the host created it.
TEST_F (PluginGlobalSettingsTest, AHostileFileNeverStopsAnInstanceFromStarting)
{
    ASSERT_TRUE (settingsFile().create().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><?a?>b</PROPERTIES>"));

    // Every processor takes its share of the settings as it is built.
    zv::test::finishesWithin (std::chrono::seconds (20), "reading the settings", [] {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings.getTree().getNumProperties(), 0);
    });
}

TEST_F (PluginGlobalSettingsTest, TheFileIsReplacedWholeWithNoStrayTemporaryFile)
{
    {
        PluginGlobalSettings settings;
        settings.getTree().setProperty ("selectedTheme", "Night", nullptr);
    }

    {
        PluginGlobalSettings settings;
        settings.getTree().setProperty ("selectedTheme", "Day", nullptr);
    }

    // Beside it only the lock the writers share.
    EXPECT_EQ (zv::test::listEverything (settingsFile().getParentDirectory()),
               juce::StringArray ({ ".Grelm2.settings.lock", "Grelm2.settings" }));
    EXPECT_EQ (treeInFile().getProperty ("selectedTheme").toString(), "Day");
}

TEST_F (PluginGlobalSettingsTest, AFolderWhereTheFileShouldBeIsNeitherWrittenOverNorMoved)
{
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());

    {
        PluginGlobalSettings settings;
        settings.getTree().setProperty ("selectedTheme", "Night", nullptr);
        EXPECT_FALSE (settings->writeToFile());
    }

    EXPECT_TRUE (settingsFile().isDirectory());
    EXPECT_FALSE (setAsideFile().exists());
}

// Settings another process saved, or that another program added, between this process's read and its
// write: the write brings only this process's changes.
TEST_F (PluginGlobalSettingsTest, AWriteKeepsWhatOthersAddedAfterThisProcessRead)
{
    ASSERT_TRUE (settingsFile().create().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"settings\"><settings selectedTheme=\"Moss\" "
                                                 "showTooltips=\"0\"/></VALUE></PROPERTIES>"));

    PluginGlobalSettings::InnerData ours (settingsFile());

    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"fromANewerVersion\" val=\"7\"/>"
                                                 "<VALUE name=\"settings\"><settings selectedTheme=\"Ember\" showTooltips=\"0\" "
                                                 "futureKey=\"1\"><FUTURE/></settings></VALUE></PROPERTIES>"));

    ours.settingsTree.removeProperty ("showTooltips", nullptr);
    ours.settingsTree.setProperty (SettingsKeys::defaultWidth, 1300, nullptr);
    ASSERT_TRUE (ours.writeToFile());

    const auto stored = treeInFile();
    EXPECT_EQ (stored.getProperty ("selectedTheme").toString(), "Ember");
    EXPECT_EQ (stored.getProperty ("futureKey").toString(), "1");
    EXPECT_TRUE (stored.getChildWithName ("FUTURE").isValid());
    EXPECT_FALSE (stored.hasProperty ("showTooltips"));
    EXPECT_EQ (stored.getProperty (SettingsKeys::defaultWidth).toString(), "1300");

    juce::PropertiesFile::Options options;
    EXPECT_EQ (juce::PropertiesFile (settingsFile(), options).getValue ("fromANewerVersion"), "7");

    // The live tree is not refreshed from the file: it was read once.
    EXPECT_EQ (ours.settingsTree.getProperty ("selectedTheme").toString(), "Moss");
}

// Once written, a change is not written again: a later change by another process stays. A value set
// back to what it was when read is no change at all.
TEST_F (PluginGlobalSettingsTest, OnlyChangesNotYetWrittenAreWritten)
{
    {
        PluginGlobalSettings settings;
        settings.getTree().setProperty ("selectedTheme", "Moss", nullptr);
        settings.getTree().setProperty ("showTooltips", true, nullptr);
    }

    PluginGlobalSettings::InnerData first (settingsFile());
    PluginGlobalSettings::InnerData second (settingsFile());

    first.settingsTree.setProperty ("selectedTheme", "Ember", nullptr);
    ASSERT_TRUE (first.writeToFile());

    second.settingsTree.setProperty ("selectedTheme", "Glacier", nullptr);
    second.settingsTree.setProperty ("showTooltips", false, nullptr);
    second.settingsTree.setProperty ("showTooltips", true, nullptr);
    ASSERT_TRUE (second.writeToFile());

    first.settingsTree.setProperty (SettingsKeys::defaultWidth, 1300, nullptr);
    ASSERT_TRUE (first.writeToFile());

    const auto stored = treeInFile();
    EXPECT_EQ (stored.getProperty ("selectedTheme").toString(), "Glacier");
    EXPECT_EQ (stored.getProperty ("showTooltips").toString(), "1");
    EXPECT_EQ (stored.getProperty (SettingsKeys::defaultWidth).toString(), "1300");
}

// Nothing changed, nothing written: the file keeps its bytes (a file written by hand, or by a later
// version, is not reformatted), and an explicit write answers that all is saved.
TEST_F (PluginGlobalSettingsTest, ARunThatChangesNothingWritesNothing)
{
    const juce::String handWritten ("<PROPERTIES><VALUE name=\"settings\" val=\"&lt;settings selectedTheme=&quot;Moss&quot;/&gt;\"/>"
                                    "<VALUE name=\"other\" val=\"x\"/></PROPERTIES>");
    ASSERT_TRUE (settingsFile().create().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText (handWritten));

    {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings->getStateWhenRead(), PluginGlobalSettings::InnerData::FileState::read);
        settings.getTree().setProperty ("selectedTheme", "Ember", nullptr);
        settings.getTree().setProperty ("selectedTheme", "Moss", nullptr);
        EXPECT_TRUE (settings->writeToFile());
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), handWritten);
    EXPECT_EQ (zv::test::listEverything (settingsFile().getParentDirectory()), juce::StringArray ({ "Grelm2.settings" }));
}

TEST_F (PluginGlobalSettingsTest, HoldersCreatedAtOnceOnManyThreadsShareOneInstance)
{
    constexpr int numThreads = 8;
    std::atomic<bool> go { false };
    std::vector<std::shared_ptr<PluginGlobalSettings::InnerData>> results (numThreads);
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
    {
        threads.emplace_back ([&, i]
        {
            while (! go.load())
                std::this_thread::yield();

            results[(size_t) i] = PluginGlobalSettings::getInstance();
        });
    }

    go = true;

    for (auto& t : threads)
        t.join();

    for (const auto& r : results)
        EXPECT_EQ (r.get(), results.front().get());
}
