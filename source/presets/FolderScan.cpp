/*
 * Answers whether a folder holds a matching entry by running a bounded walkFolderTree that stops
 * at the first entry a test accepts. containsMatchingFiles first resolves a link given as the
 * start folder, then picks one of three tests: an extension match for file wildcards, a folder
 * test on direct children, or matching names against semicolon-separated wildcard patterns.
 */
#include "presets/FolderScan.h"

#include "utilities/FileSystem.h"
#include "utilities/FolderListing.h"

namespace zv::pluginCore
{
namespace
{
    bool matchesAnyPattern (const juce::String& name, const juce::StringArray& patterns)
    {
        // Case is ignored exactly when the file system ignores it.
        for (const auto& pattern : patterns)
            if (name.matchesWildcard (pattern, ! juce::File::areFileNamesCaseSensitive()))
                return true;

        return false;
    }

    FolderWalkLimits limitsFor (bool recursive)
    {
        FolderWalkLimits limits;

        // Depth zero keeps the walk to the start folder's own entries.
        if (! recursive)
            limits.maxDepth = 0;

        limits.sorted = false; // any match will do
        return limits;
    }

    /** Where a link leads; the link itself when that cannot be worked out. */
    juce::File targetOrSelf (const juce::File& link)
    {
        const auto target = FileSystem::getCanonicalFile (link);
        return target != juce::File() ? target : link;
    }

    /** True when the walk stopped at an entry the test accepted. */
    template <typename Test>
    bool walkFinds (const juce::File& start, bool recursive, Test&& test)
    {
        // The walk's stopped flag is set when the test accepts an entry, so it means a match was
        // found.
        return walkFolderTree (start, limitsFor (recursive),
                               [&test] (const FolderEntry& entry, const juce::File& file) { return test (entry, file); })
            .stopped;
    }
} // namespace

bool isFileWithExtension (const FolderEntry& entry, const juce::String& extension)
{
    // Prefixing "/" builds a path only for the extension check, so an entry "a.zvpreset" tests as
    // "/a.zvpreset" without touching the disk.
    return entry.isFile() && juce::File::createFileWithoutCheckingPath ("/" + entry.name).hasFileExtension (extension);
}

bool isShortcut (const juce::File& file)
{
    return file.hasFileExtension (".lnk");
}

juce::File resolveShortcut (const juce::File& file)
{
    return file.isSymbolicLink() ? targetOrSelf (file) : file;
}

bool containsMatchingFiles (const juce::File& folder, int whatToLookFor, bool recursive, const juce::String& wildcard)
{
    const auto start = resolveShortcut (folder);

    if (! start.isDirectory())
        return false;

    const bool wantFiles = (whatToLookFor & juce::File::findFiles) != 0;
    const bool wantFolders = (whatToLookFor & juce::File::findDirectories) != 0;

    if (wildcard != "*" && wantFiles)
    {
        // "*.zvpreset" becomes ".zvpreset"; a plain "*" never reaches this branch.
        const auto extension = wildcard.removeCharacters ("*");
        return walkFinds (start, recursive, [&extension] (const FolderEntry& entry, const juce::File&) {
            return isFileWithExtension (entry, extension);
        });
    }

    // The recursive flag is ignored here: only direct children are checked.
    if (wantFolders && ! wantFiles)
        return walkFinds (start, false, [] (const FolderEntry& entry, const juce::File&) { return entry.isFolder(); });

    const bool skipHidden = (whatToLookFor & juce::File::ignoreHiddenFiles) != 0;
    // A wildcard such as "*.txt;*.wav" becomes two patterns, and any one of them may match.
    const auto patterns = juce::StringArray::fromTokens (wildcard, ";", "");

    return walkFinds (start, recursive, [&] (const FolderEntry& entry, const juce::File&) {
        // Entries of other kinds never match, whatever their name.
        if (entry.kind == FolderEntry::Kind::other || (skipHidden && entry.isHidden()))
            return false;

        return (entry.isFolder() ? wantFolders : wantFiles) && matchesAnyPattern (entry.name, patterns);
    });
}
} // namespace zv::pluginCore
