// Names that a directory listing hands back: any bytes but '/' and 0, up to 255 of them.

#include "fuzz/FuzzTargets.h"

#include "platform/Platform.h"
#include "presets/FolderScan.h"
#include "presets/PresetMenus.h"
#include "product/GrelmPresetImport.h"
#include "product/ThemesManager.h"
#include "support/RemoveTree.h"
#include "utilities/AtomicFileWriter.h"
#include "utilities/FolderListing.h"
#include "utilities/Utf8.h"
#include "utilities/WriterSupport.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::fuzz
{
namespace
{
    /** The bytes cut into names at '/' and 0, at most 64 of them. */
    std::vector<std::string> namesIn (const std::uint8_t* data, std::size_t size)
    {
        std::vector<std::string> names (1);

        for (std::size_t i = 0; i < size && names.size() <= 64; ++i)
        {
            if (data[i] == '/' || data[i] == 0)
                names.emplace_back();
            else if (names.back().size() < 255)
                names.back().push_back (static_cast<char> (data[i]));
        }

        return names;
    }

    /** Made with the bytes as they are: even places a file, odd ones a folder holding a preset. Gives
        each name made, and whether it is a file. */
    std::map<std::string, bool> create (const juce::File& folder, const std::vector<std::string>& names)
    {
        std::map<std::string, bool> made;
        const std::string base = folder.getFullPathName().toStdString() + "/";

        for (std::size_t i = 0; i < names.size(); ++i)
        {
            const auto& name = names[i];

            if (name.empty() || name == "." || name == ".." || made.count (name) != 0)
                continue;

            const auto path = base + name;
            bool ok = false;

            if (i % 2 == 0)
            {
                const int fd = ::open (path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
                ok = fd >= 0 && ::write (fd, "<Grelm/>", 8) == 8;
                if (fd >= 0)
                    ::close (fd);
            }
            else if (::mkdir (path.c_str(), 0700) == 0)
            {
                const int fd = ::open ((path + "/Inside.zvpreset").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                ok = fd >= 0;
                if (fd >= 0)
                    ::close (fd);
            }

            if (ok)
                made[name] = i % 2 == 0;
        }

        return made;
    }
} // namespace

int folderNames (const std::uint8_t* data, std::size_t size)
{
    const auto folder = platform::Platform::getUserApplicationDataFolder().getChildFile ("fuzz-names");
    test::removeTree (folder);
    check (folder.createDirectory().wasOk(), "the scratch folder can be made");

    const auto made = create (folder, namesIn (data, size));

    int invalid = 0;
    std::set<std::string> valid;

    int invalidPresetFiles = 0;

    for (const auto& [name, isFile] : made)
    {
        if (pluginCore::isValidUtf8 (name.data(), name.size()))
        {
            valid.insert (name);
            continue;
        }

        ++invalid;

        std::string end (name.substr (name.size() - std::min<std::size_t> (name.size(), 9)));
        for (auto& c : end)
            c = static_cast<char> (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        invalidPresetFiles += isFile && end == ".zvpreset" ? 1 : 0;
    }

    // The listing itself: every valid name once, every other one counted and skipped.
    const auto listing = pluginCore::listFolder (folder);
    check (listing.invalidNames == invalid, "every name that is not UTF-8 is counted");
    check (listing.entries.size() == valid.size(), "every valid name is listed");

    for (const auto& entry : listing.entries)
    {
        const auto bytes = entry.name.toStdString();
        check (valid.count (bytes) != 0, "a listed name is one that was made, byte for byte");
        check (entry.kind != pluginCore::FolderEntry::Kind::other, "files and folders are told apart");
    }

    // Everything that lists folders for the user: the presets menu, the folder scan, themes, the import.
    pluginCore::PresetsMenuInputs inputs;
    inputs.paths.userPresetsFolder = folder;
    inputs.paths.presetFileExtension = ".zvpreset";
    const auto menu = pluginCore::buildPresetsMenu (inputs);

    for (const auto& path : menu.presetFiles)
        check (pluginCore::isValidUtf8 (path) && juce::File (path).existsAsFile(), "a listed preset is a file with a valid name");

    (void) pluginCore::containsMatchingFiles (folder, juce::File::findFilesAndDirectories, true, "*");
    (void) Grelm2::ThemesManager::findThemeFiles (folder);

    Grelm2::ImportFolders folders { folder, folder.getChildFile ("never made"), ".zvpreset" };
    int namesNotUtf8 = 0;
    for (const auto& file : Grelm2::listOldPresets (folders, {}, &namesNotUtf8))
        check (pluginCore::isValidUtf8 (file.getFullPathName()), "an earlier preset offered has a valid name");
    check (namesNotUtf8 == invalidPresetFiles, "every earlier preset left out for its name is counted, and nothing else");

    // A save among the names: its clean-up removes hidden files of its own for that file only, and of
    // those only the ones a writer of this machine and pid namespace left (all of them are fresh).
    const std::string savedName ("Saved.zvpreset");
    const auto saved = folder.getChildFile (savedName);
    check (pluginCore::writeFileAtomically (saved, juce::String ("<Grelm/>")) || saved.isDirectory(),
           "a save among any names succeeds unless a folder has the file's name");

    const auto base = folder.getFullPathName().toStdString() + "/";
    const auto identity = pluginCore::WriterSupport::writerIdentity();

    for (const auto& entry : made)
    {
        const auto& name = entry.first;
        struct stat info {};
        const bool stays = ::lstat ((base + name).c_str(), &info) == 0;
        pluginCore::WriterSupport::TemporaryName parsed;
        const bool removable = pluginCore::WriterSupport::isTemporaryNameFor (name, savedName, parsed) && ! identity.empty()
                               && parsed.identity == identity;
        check (stays || removable, "a save removes nothing but what its own dead writers left");
    }

    test::removeTree (folder);
    return 0;
}
} // namespace zv::fuzz
