/*
 * Tests PresetLocation, which stores a preset file as one of the USER, FACTORY or DESIGNER roots
 * plus a path relative to that root. It writes the two as attributes of an XML element, reads them
 * back and resolves them to a file. Each test gets its own temporary platform folders through
 * ScopedTestPlatform, and the preset paths are made from them. Files outside every root get no
 * root and resolve to an empty juce::File. So do stored paths that would leave their root, or that
 * hold control characters, malformed UTF-8, more than 1024 bytes or more than 32 levels.
 */
#include "support/PresetsHelpers.h"
#include "presets/PresetLocation.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <string>

using zv::pluginCore::PresetLocation;
using zv::pluginCore::PresetRoot;

namespace
{
class PresetLocationTest : public ::testing::Test
{
protected:
    // Declared before paths, which is built from it, because members are initialised in
    // declaration order.
    zv::test::ScopedTestPlatform platform;
    const zv::pluginCore::PresetPaths paths = zv::test::makePresetPaths (platform);

    juce::String toXmlText (const PresetLocation& location) const
    {
        juce::XmlElement e ("defaultPreset");
        location.writeTo (e);
        // Written on a single line without the XML header, so the result can be compared with the
        // expected strings exactly.
        return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    PresetLocation readBack (const juce::String& xmlText) const
    {
        // Starts from a location with no root, so anything resolved comes only from the element
        // read.
        PresetLocation location (paths);
        location.readFrom (*juce::parseXML (xmlText));
        return location;
    }
};
} // namespace

TEST_F (PresetLocationTest, FilesInTheRootsBecomeRootAndRelativePathAndResolveBack)
{
    struct Case
    {
        juce::File file;
        const char* expectedXml;
    };

    const Case cases[] {
        { paths.userPresetsFolder.getChildFile ("Bass/Deep.zvpreset"),
          "<defaultPreset root=\"USER\" path=\"Bass/Deep.zvpreset\"/>" },
        { paths.factoryPresetsFolder.getChildFile ("Lead.zvpreset"),
          "<defaultPreset root=\"FACTORY\" path=\"Lead.zvpreset\"/>" },
        { paths.initPresetFile, "<defaultPreset root=\"FACTORY\" path=\"Init.zvpreset\"/>" },
        // The designer folder lies beside the factory folder, so it never matches the factory root.
        { paths.designerPresetsFolder.getChildFile ("Ann/Pad.zvpreset"),
          "<defaultPreset root=\"DESIGNER\" path=\"Ann/Pad.zvpreset\"/>" },
    };

    for (const auto& c : cases)
    {
        const PresetLocation location (paths, c.file);
        EXPECT_EQ (toXmlText (location), c.expectedXml);
        // Each case must survive the round trip: written, parsed back into a fresh location and
        // resolved to the same file.
        EXPECT_EQ (readBack (c.expectedXml).resolve(), c.file) << c.expectedXml;
    }
}

TEST_F (PresetLocationTest, AFileOutsideTheRootsHasNoRootAndResolvesToNothing)
{
    const auto outside = platform.root().getChildFile ("Desktop/Mine.zvpreset");
    const PresetLocation location (paths, outside);

    EXPECT_FALSE (location.getRoot().has_value());
    // With no root, only an empty path attribute is written, and reading that back resolves to
    // nothing as well.
    EXPECT_EQ (toXmlText (location), "<defaultPreset path=\"\"/>");
    EXPECT_EQ (location.resolve(), juce::File());
    EXPECT_EQ (readBack (toXmlText (location)).resolve(), juce::File());

    // The product folder itself is not inside any root.
    EXPECT_FALSE (PresetLocation (paths, paths.factoryPresetsFolder.getParentDirectory()).getRoot().has_value());
}

TEST_F (PresetLocationTest, ReadingKeepsWhatTheElementDoesNotValidlyReplace)
{
    PresetLocation location (paths, paths.userPresetsFolder.getChildFile ("A.zvpreset"));

    // The lower-case root is not accepted, so the user root set by the constructor stays while the
    // path is replaced.
    location.readFrom (*juce::parseXML ("<x root=\"user\" path=\"B.zvpreset\"/>")); // root is case-sensitive
    EXPECT_EQ (location.getRoot(), PresetRoot::user);
    EXPECT_EQ (location.getPath(), "B.zvpreset");

    location.readFrom (*juce::parseXML ("<x root=\"FACTORY\"/>")); // no path: the path stays
    EXPECT_EQ (location.getRoot(), PresetRoot::factory);
    EXPECT_EQ (location.getPath(), "B.zvpreset");

    location.readFrom (*juce::parseXML ("<x path=\"\"/>")); // an empty path replaces it
    EXPECT_EQ (location.getPath(), "");
    EXPECT_EQ (location.resolve(), paths.factoryPresetsFolder); // the root itself, which readers reject

    EXPECT_EQ (readBack ("<x path=\"A.zvpreset\"/>").resolve(), juce::File()); // never had a root
}

TEST_F (PresetLocationTest, PathsThatLeaveTheRootAreRefused)
{
    // Absolute paths, paths whose .. segments climb above the root, and a path starting with two
    // slashes; each must resolve to an empty file.
    const char* hostile[] {
        "/etc/passwd",
        "../../../../etc/passwd",
        "..",
        "Bass/../../presets2/x.zvpreset",
        "./../x.zvpreset",
        "//etc/passwd",
    };

    for (const auto* path : hostile)
    {
        juce::XmlElement e ("lastPreset");
        e.setAttribute ("root", "USER");
        e.setAttribute ("path", path);
        PresetLocation location (paths);
        location.readFrom (e);
        EXPECT_EQ (location.resolve(), juce::File()) << path;
    }

    // Pairs of a stored path and the path expected under the user folder. A single-dot segment is
    // dropped, and names that only begin with .. are kept as names.
    const std::pair<const char*, const char*> legitimate[] {
        { "Bass/./Deep.zvpreset", "Bass/Deep.zvpreset" },
        { "..Odd name.zvpreset", "..Odd name.zvpreset" },
        { "Bass/..Deep.zvpreset", "Bass/..Deep.zvpreset" },
        { "~/x.zvpreset", "~/x.zvpreset" }, // a folder named "~" inside the root, not the home folder
    };

    for (const auto& [path, expected] : legitimate)
    {
        juce::XmlElement e ("lastPreset");
        e.setAttribute ("root", "USER");
        e.setAttribute ("path", path);
        PresetLocation location (paths);
        location.readFrom (e);
        EXPECT_EQ (location.resolve(), juce::File (paths.userPresetsFolder.getFullPathName() + "/" + expected)) << path;
    }
}

// Paths come from host states and the settings file. JUCE's path functions step through malformed
// UTF-8 inconsistently: resolving this one recursed until the host's stack overflowed.
TEST_F (PresetLocationTest, PathsFromOutsideAreCheckedBeforeTheFileSystemSeesThem)
{
    const auto resolveUserPath = [this] (const juce::String& path) {
        juce::XmlElement e ("lastPreset");
        e.setAttribute ("root", "USER");
        e.setAttribute ("path", path);
        PresetLocation location (paths);
        location.readFrom (e);
        return location.resolve();
    };

    const auto bytes = [] (const std::string& b) { return juce::String::fromUTF8 (b.data(), static_cast<int> (b.size())); };
    const auto part = juce::String::repeatedString ("a", 30);

    // Pairs of case name and stored path. The last two each go one past a limit that the accepted
    // list below sits on. 1025 bytes is set against 1024, and 32 a/ folders plus the file (33
    // levels) against 31 plus the file (32 levels).
    const std::pair<const char*, juce::String> refused[] {
        { "malformed UTF-8 (stack overflow)", bytes ("s\x01\x8a\x8d\xdf" "b\x9aMs/et") },
        { "cut UTF-8 sequence", bytes ("Bass/Deep\xe2\x82") },
        { "tab", "Bass/De\tep.zvpreset" },
        { "line feed", "Bass\n/Deep.zvpreset" },
        { "delete", "Bass/\x7f.zvpreset" },
        { "C1 control", bytes ("Bass/\xc2\x85.zvpreset") },
        { "1025 bytes", juce::String::repeatedString ("x", 1025) },
        { "33 levels", juce::String::repeatedString ("a/", 32) + "x.zvpreset" },
    };

    for (const auto& [name, path] : refused)
    {
        // Each case runs through finishesWithin with a ten-second limit and the case name, and the
        // lambda captures its own copies of the name and path.
        zv::test::finishesWithin (std::chrono::seconds (10), name, [&, caseName = name, casePath = path] {
            EXPECT_EQ (resolveUserPath (casePath), juce::File()) << caseName;
        });
    }

    // The limits themselves, and text that is merely not ASCII, are fine.
    const juce::String accepted[] {
        // Exactly 1024 bytes, exactly 32 levels, and well-formed UTF-8 that is not ASCII.
        juce::String::repeatedString ("x", 1024),
        juce::String::repeatedString ("a/", 31) + "x.zvpreset",
        bytes ("Ren\xc3\xa9/\xe2\x82\xac \xf0\x9f\x8e\xb8.zvpreset"),
    };

    for (const auto& path : accepted)
        EXPECT_EQ (resolveUserPath (path), juce::File (paths.userPresetsFolder.getFullPathName() + "/" + path)) << path;
}
