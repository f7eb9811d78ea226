#include "framework/PluginGlobalSettings.h"
#include "support/ChildProcessMode.h"
#include "support/TableRows.h"
#include "support/TestPlatform.h"
#include "utilities/SafeXml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using zv::pluginCore::PluginGlobalSettings;

// Several hosts, or a host that runs each plug-in in a process of its own, share one settings file.
// What one process saves must survive the others, and a file the plug-in cannot read must never be
// replaced unseen. Shown with real processes: this test program started again with --child.
namespace
{
constexpr uid_t unprivilegedId = 65534;

enum ChildExit
{
    childOk = 0,
    childWriteFailed = 1,
    childBadArguments = 2,
    childCannotDropPrivileges = 3,
    childNoReadOnlyMount = 4,
    childWaitedInVain = 5
};

bool waitForFile (const juce::File& file, int timeoutMs = 20000)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! file.exists())
    {
        if ((int) (juce::Time::getMillisecondCounter() - start) > timeoutMs)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

// "<program> --child settings <user data folder> <action>...": a process using the settings as a
// plug-in does. The actions, in order:
//   as-user                 drops root to an unprivileged user first (does nothing when not root)
//   read-only-mount <dir>   (root) a private mount namespace in which the folder is read-only
//   set <key> <value>, remove <key>   change the settings tree
//   write                   the explicit write of a user action; a failure makes the exit code 1
//   signal <file>, wait <file>, pause <ms>
// The last holder goes when the actions are done, and the process ends.
const zv::test::ChildMode settingsChild ("settings", [] (const juce::StringArray& args) -> int
{
    if (args.isEmpty())
        return childBadArguments;

    const juce::File userData (args[0]);
    int i = 1;

    // Done before any file is touched.
    for (; i < args.size(); ++i)
    {
        if (args[i] == "as-user")
        {
            if (::geteuid() == 0
                && (::setgroups (0, nullptr) != 0 || ::setresgid (unprivilegedId, unprivilegedId, unprivilegedId) != 0
                    || ::setresuid (unprivilegedId, unprivilegedId, unprivilegedId) != 0))
                return childCannotDropPrivileges;
        }
        else if (args[i] == "read-only-mount" && i + 1 < args.size())
        {
            const auto* folder = args[++i].toRawUTF8();

            if (::unshare (CLONE_NEWNS) != 0 || ::mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount (folder, folder, nullptr, MS_BIND, nullptr) != 0
                || ::mount (nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return childNoReadOnlyMount;
        }
        else
            break;
    }

    const zv::platform::ScopedPlatformOverride folders (userData, userData.getParentDirectory().getChildFile ("common"), "en");
    PluginGlobalSettings settings;
    int result = childOk;

    for (; i < args.size(); ++i)
    {
        const auto& action = args[i];
        const bool hasOne = i + 1 < args.size(), hasTwo = i + 2 < args.size();

        if (action == "set" && hasTwo)
        {
            settings.getTree().setProperty (juce::Identifier (args[i + 1]), args[i + 2], nullptr);
            i += 2;
        }
        else if (action == "remove" && hasOne)
            settings.getTree().removeProperty (juce::Identifier (args[++i]), nullptr);
        else if (action == "write")
        {
            if (! settings->writeToFile())
                result = childWriteFailed;
        }
        else if (action == "signal" && hasOne)
            juce::File (args[++i]).create();
        else if (action == "wait" && hasOne)
        {
            if (! waitForFile (juce::File (args[++i])))
                return childWaitedInVain;
        }
        else if (action == "pause" && hasOne)
            juce::Thread::sleep (args[++i].getIntValue());
        else
            return childBadArguments;
    }

    return result;
});

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** The settings tree in the file, when our reader accepts the file and its "settings" value. */
std::optional<juce::ValueTree> settingsInFile (const juce::File& file)
{
    const auto document = zv::pluginCore::SafeXml::parseFile (file, "PROPERTIES");

    if (document == nullptr)
        return std::nullopt;

    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") != "settings")
            continue;

        const auto* element = value->getFirstChildElement();
        const auto text = element != nullptr ? element->toString() : value->getStringAttribute ("val");

        if (auto tree = zv::pluginCore::SafeXml::parse (text))
            return juce::ValueTree::fromXml (*tree);

        return std::nullopt;
    }

    return juce::ValueTree ("settings");
}

juce::String valueInFile (const juce::File& file, const juce::Identifier& key)
{
    const auto tree = settingsInFile (file);
    return tree.has_value() ? tree->getProperty (key, "<absent>").toString() : juce::String ("<unreadable>");
}

class SettingsBetweenProcesses : public ::testing::Test
{
protected:
    juce::File userData() const { return platform.userData(); }
    juce::File folder() const { return userData().getChildFile ("Zelvar/Grelm2"); }
    juce::File settingsFile() const { return folder().getChildFile ("Grelm2.settings"); }
    juce::File setAsideFile() const { return folder().getChildFile ("Grelm2.settings.unreadable"); }
    juce::File signalFile (const juce::String& name) const { return platform.root().getChildFile (name); }

    std::unique_ptr<juce::ChildProcess> start (const juce::StringArray& actions) const
    {
        juce::StringArray args { userData().getFullPathName() };
        args.addArray (actions);
        return zv::test::startChild ("settings", args);
    }

    int run (const juce::StringArray& actions) const
    {
        auto child = start (actions);
        return zv::test::waitForChild (child.get());
    }

    /** The settings folder owned by the unprivileged user the children become (when we are root). */
    void giveFolderToTheUser() const
    {
        ASSERT_TRUE (folder().createDirectory().wasOk());

        if (runningAsRoot())
        {
            ASSERT_EQ (::chown (folder().getFullPathName().toRawUTF8(), unprivilegedId, unprivilegedId), 0);
        }
    }

    /** A settings file as a user's is after a while: theme, size, default preset, import answer. */
    static juce::String usersSettings (const juce::String& settingsAttributes = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"settings\">\n"
               "    <settings selectedTheme=\"Moss\" selectedThemeFile=\"/home/u/.config/Zelvar/Grelm2/themes/Moss.xml\""
               " defaultWidth=\"1400\" defaultHeight=\"551\" dontImportGrelmPreset=\"1\""
               " defaultPreset=\"&lt;defaultPreset root=&quot;USER&quot; path=&quot;Bass.zvpreset&quot;/&gt;\""
               + settingsAttributes + "/>\n  </VALUE>\n</PROPERTIES>\n";
    }

    zv::test::ScopedTestPlatform platform;
};
} // namespace

//==============================================================================
// Two processes read the file, each changes a setting of its own and both change the theme; they end
// one after the other. Before, the later one wrote the whole tree it had read and erased the other's.
namespace
{
struct ExitOrder
{
    const char* name;
    bool firstExitsFirst;
};

const ExitOrder exitOrders[] = { { "FirstStartedExitsFirst", true }, { "FirstStartedExitsLast", false } };

class TwoProcesses : public SettingsBetweenProcesses, public ::testing::WithParamInterface<ExitOrder>
{
};
} // namespace

TEST_P (TwoProcesses, KeepEachOthersChangesAndTheLaterWriteWinsTheSharedOne)
{
    ASSERT_TRUE (settingsFile().create().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText (usersSettings()));

    auto first = start ({ "set", "showTooltips", "0", "set", "selectedTheme", "Ember", "signal",
                          signalFile ("first-ready").getFullPathName(), "wait", signalFile ("first-go").getFullPathName() });
    auto second = start ({ "remove", "dontImportGrelmPreset", "set", "selectedTheme", "Glacier", "signal",
                           signalFile ("second-ready").getFullPathName(), "wait", signalFile ("second-go").getFullPathName() });
    ASSERT_TRUE (first != nullptr && second != nullptr);

    // Both have read the file and changed their settings before either writes.
    ASSERT_TRUE (waitForFile (signalFile ("first-ready")));
    ASSERT_TRUE (waitForFile (signalFile ("second-ready")));

    auto* earlier = GetParam().firstExitsFirst ? first.get() : second.get();
    auto* later = GetParam().firstExitsFirst ? second.get() : first.get();
    const juce::String earlierName = GetParam().firstExitsFirst ? "first" : "second";
    const juce::String laterName = GetParam().firstExitsFirst ? "second" : "first";

    ASSERT_TRUE (signalFile (earlierName + "-go").create());
    EXPECT_EQ (zv::test::waitForChild (earlier), childOk);
    ASSERT_TRUE (signalFile (laterName + "-go").create());
    EXPECT_EQ (zv::test::waitForChild (later), childOk);

    const auto tree = settingsInFile (settingsFile());
    ASSERT_TRUE (tree.has_value());
    EXPECT_EQ (tree->getProperty ("showTooltips").toString(), "0");
    EXPECT_FALSE (tree->hasProperty ("dontImportGrelmPreset"));
    EXPECT_EQ (tree->getProperty ("selectedTheme").toString(), GetParam().firstExitsFirst ? "Glacier" : "Ember");

    // What neither changed is as it was.
    EXPECT_EQ (tree->getProperty ("defaultWidth").toString(), "1400");
    EXPECT_EQ (tree->getProperty ("defaultPreset").toString(), "<defaultPreset root=\"USER\" path=\"Bass.zvpreset\"/>");
}

INSTANTIATE_TEST_SUITE_P (Orders, TwoProcesses, ::testing::ValuesIn (exitOrders), zv::test::rowName<ExitOrder>);

// Four processes at once, each writing its own setting again and again (as user actions do), over
// several rounds, while this process reads the file all the time.
TEST_F (SettingsBetweenProcesses, FourAtOnceLoseNothingAndTheFileIsAlwaysReadable)
{
    constexpr int rounds = 4, processes = 4, writesEach = 8;
    ASSERT_TRUE (settingsFile().create().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText (usersSettings()));

    int reads = 0;

    for (int round = 0; round < rounds; ++round)
    {
        // Every process has read the file and waits before any may go, however long a busy machine
        // takes to start them.
        const auto go = signalFile ("go-" + juce::String (round));
        std::vector<std::unique_ptr<juce::ChildProcess>> children;

        for (int p = 0; p < processes; ++p)
        {
            juce::StringArray actions { "signal", signalFile ("ready-" + juce::String (round) + "-" + juce::String (p)).getFullPathName(),
                                        "wait", go.getFullPathName() };

            for (int w = 0; w < writesEach; ++w)
                actions.addArray ({ "set", "key" + juce::String (p), juce::String (round) + "." + juce::String (w),
                                    "set", "lastWriter", juce::String (p), "write", "pause", juce::String (5 + 3 * p) });

            children.push_back (start (actions));
            ASSERT_NE (children.back(), nullptr);
        }
        for (int p = 0; p < processes; ++p)
            ASSERT_TRUE (waitForFile (signalFile ("ready-" + juce::String (round) + "-" + juce::String (p)))) << "round " << round;
        ASSERT_TRUE (go.create());

        const auto anyRunning = [&children]
        {
            for (auto& c : children)
                if (c->isRunning())
                    return true;
            return false;
        };

        while (anyRunning())
        {
            const auto tree = settingsInFile (settingsFile());
            ASSERT_TRUE (tree.has_value()) << "round " << round << ", read " << reads;
            ASSERT_EQ (tree->getProperty ("selectedTheme").toString(), "Moss") << "round " << round;
            ++reads;
        }

        for (auto& c : children)
            EXPECT_EQ (zv::test::waitForChild (c.get()), childOk) << "round " << round;

        for (int p = 0; p < processes; ++p)
            EXPECT_EQ (valueInFile (settingsFile(), "key" + juce::String (p)), juce::String (round) + "." + juce::String (writesEach - 1))
                << "round " << round << ", process " << p;
    }

    EXPECT_GT (reads, rounds);
    EXPECT_EQ (valueInFile (settingsFile(), "defaultPreset"), "<defaultPreset root=\"USER\" path=\"Bass.zvpreset\"/>");
    EXPECT_FALSE (setAsideFile().exists());
}

//==============================================================================
// A settings file this user cannot read, or that the reader refuses, holds what the user saved: a run
// that changes nothing leaves it as it is, byte for byte; a run that saves a setting moves it aside
// first. Before, every run wrote an empty tree over it when it ended, even a run that changed nothing.
namespace
{
enum class Access
{
    ownedByTheUser,
    ownedByTheUserMode000,
    ownedByRootMode0600 // as a run under sudo leaves it
};

struct UnreadableCase
{
    const char* name;
    std::string bytes;
    Access access = Access::ownedByTheUser;
};

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

std::string utf16WithoutByteOrderMark (const juce::String& text)
{
    std::string bytes;

    for (auto c : text)
    {
        bytes += (char) (c & 0xff);
        bytes += (char) ((c >> 8) & 0xff);
    }

    return bytes;
}

std::vector<UnreadableCase> unreadableCases()
{
    const auto users = [] (const juce::String& attributes = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\">\n"
               "    <settings selectedTheme=\"Moss\" defaultWidth=\"1400\" defaultHeight=\"551\" dontImportGrelmPreset=\"1\""
               " defaultPreset=\"&lt;defaultPreset root=&quot;USER&quot; path=&quot;Bass.zvpreset&quot;/&gt;\""
               + attributes + "/>\n  </VALUE>\n</PROPERTIES>\n";
    };

    std::string manyAttributes; // juce::String would copy itself whole at every append
    for (int i = 0; i < 11000; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"1\"";

    const auto nested = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\">\n"
                        "    <settings selectedTheme=\"Moss\" defaultWidth=\"1400\">"
                        + juce::String::repeatedString ("<a>", 40) + juce::String::repeatedString ("</a>", 40)
                        + "</settings>\n  </VALUE>\n</PROPERTIES>\n";

    // A theme named "Café" written by another program in Latin-1.
    auto latin1 = utf8 (users());
    latin1.replace (latin1.find ("Moss"), 4, "Caf\xe9");

    return {
        { "Latin1ByteInAValue", latin1 },
        { "RepeatedAttribute", utf8 (users (" selectedTheme=\"Ember\"")) },
        { "FortyLevelsOfNesting", utf8 (nested) },
        { "ElevenThousandAttributes", utf8 (users (juce::String (manyAttributes))) },
        { "Utf16WithoutByteOrderMark", utf16WithoutByteOrderMark (users()) },
        { "Mode000", utf8 (users()), Access::ownedByTheUserMode000 },
        { "OwnedByRootMode0600", utf8 (users()), Access::ownedByRootMode0600 },
    };
}

class UnreadableSettingsFile : public SettingsBetweenProcesses, public ::testing::WithParamInterface<UnreadableCase>
{
protected:
    void SetUp() override
    {
        if (GetParam().access == Access::ownedByRootMode0600 && ! runningAsRoot())
            GTEST_SKIP() << "a file owned by root needs root to make";

        giveFolderToTheUser();
        writeOriginal();
    }

    void writeOriginal() const
    {
        const auto& row = GetParam();
        const auto path = settingsFile().getFullPathName().toRawUTF8();
        ASSERT_TRUE (settingsFile().replaceWithData (row.bytes.data(), row.bytes.size()));

        if (runningAsRoot() && row.access != Access::ownedByRootMode0600)
        {
            ASSERT_EQ (::chown (path, unprivilegedId, unprivilegedId), 0);
        }

        ASSERT_EQ (::chmod (path, row.access == Access::ownedByTheUserMode000 ? 0 : row.access == Access::ownedByRootMode0600 ? 0600 : 0644), 0);

        // The run under sudo left its lock file too, which the user may only read.
        if (row.access == Access::ownedByRootMode0600)
        {
            const auto lockFile = folder().getChildFile (".Grelm2.settings.lock");
            ASSERT_TRUE (lockFile.create().wasOk());
            ASSERT_EQ (::chmod (lockFile.getFullPathName().toRawUTF8(), 0644), 0);
        }
    }

    juce::MemoryBlock original() const { return { GetParam().bytes.data(), GetParam().bytes.size() }; }
};
} // namespace

TEST_P (UnreadableSettingsFile, IsLeftAsItIsByARunThatChangesNothing)
{
    struct stat before {};
    ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &before), 0);

    EXPECT_EQ (run ({ "as-user" }), childOk);
    EXPECT_EQ (run ({ "as-user", "set", "selectedTheme", "Moss", "remove", "selectedTheme", "write" }), childOk);

    struct stat after {};
    ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_mode, before.st_mode);
    EXPECT_TRUE (bytesOf (settingsFile()) == original());
    EXPECT_FALSE (setAsideFile().exists());
}

TEST_P (UnreadableSettingsFile, IsMovedAsideByARunThatSavesASetting)
{
    EXPECT_EQ (run ({ "as-user", "set", "selectedTheme", "Ember", "write" }), childOk);

    ASSERT_TRUE (setAsideFile().existsAsFile());
    EXPECT_TRUE (bytesOf (setAsideFile()) == original());
    const auto tree = settingsInFile (settingsFile());
    ASSERT_TRUE (tree.has_value());
    EXPECT_EQ (tree->getProperty ("selectedTheme").toString(), "Ember");

    // The next time, an older one set aside is replaced.
    writeOriginal();
    EXPECT_EQ (run ({ "as-user", "set", "selectedTheme", "Glacier" }), childOk);
    EXPECT_TRUE (bytesOf (setAsideFile()) == original());
    EXPECT_EQ (valueInFile (settingsFile(), "selectedTheme"), "Glacier");
    EXPECT_EQ (zv::test::listEverything (folder()),
               juce::StringArray ({ ".Grelm2.settings.lock", "Grelm2.settings", "Grelm2.settings.unreadable" }));
}

INSTANTIATE_TEST_SUITE_P (Files, UnreadableSettingsFile, ::testing::ValuesIn (unreadableCases()), zv::test::rowName<UnreadableCase>);

//==============================================================================
// A folder the user may not write: a setting saved when the user makes it is told as not saved, and
// the file stays as it was.
namespace
{
struct ReadOnlyCase
{
    const char* name;
    bool readOnlyMount; // else the folder's mode is 555, for the unprivileged user
    bool unreadableFile;
};

const ReadOnlyCase readOnlyCases[] = {
    { "FolderMode555", false, false },
    { "FolderMode555WithARefusedFile", false, true },
    { "ReadOnlyMount", true, false },
    { "ReadOnlyMountWithARefusedFile", true, true },
};

class ReadOnlySettingsFolder : public SettingsBetweenProcesses, public ::testing::WithParamInterface<ReadOnlyCase>
{
};
} // namespace

TEST_P (ReadOnlySettingsFolder, AnExplicitWriteFailsAndTheFileStays)
{
    const auto& row = GetParam();

    if (row.readOnlyMount && ! runningAsRoot())
        GTEST_SKIP() << "a mount needs root";

    giveFolderToTheUser();

    // An earlier run wrote the file (and made the lock file).
    ASSERT_EQ (run ({ "as-user", "set", "selectedTheme", "Moss", "write" }), childOk);

    if (row.unreadableFile)
    {
        ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"settings\"><settings selectedTheme=\"Moss\" "
                                                     "selectedTheme=\"Moss\"/></VALUE></PROPERTIES>"));
    }

    const auto before = bytesOf (settingsFile());
    const auto entries = zv::test::listEverything (folder());

    if (row.readOnlyMount)
    {
        const auto result = run ({ "read-only-mount", folder().getFullPathName(), "set", "selectedTheme", "Ember", "write" });

        if (result == childNoReadOnlyMount)
            GTEST_SKIP() << "no mount namespace here";

        EXPECT_EQ (result, childWriteFailed);
    }
    else
    {
        ASSERT_EQ (::chmod (folder().getFullPathName().toRawUTF8(), 0555), 0);
        EXPECT_EQ (run ({ "as-user", "set", "selectedTheme", "Ember", "write" }), childWriteFailed);
        ASSERT_EQ (::chmod (folder().getFullPathName().toRawUTF8(), 0755), 0);
    }

    EXPECT_TRUE (bytesOf (settingsFile()) == before);
    EXPECT_EQ (zv::test::listEverything (folder()), entries);
}

INSTANTIATE_TEST_SUITE_P (Folders, ReadOnlySettingsFolder, ::testing::ValuesIn (readOnlyCases), zv::test::rowName<ReadOnlyCase>);
