#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace zv::pluginCore
{
/** One entry of a folder as the disk lists it. */
struct FolderEntry
{
    enum class Kind
    {
        file,   ///< a regular file, or a link to one
        folder, ///< a folder, or a link to one
        other   ///< a pipe, device or socket, or a link that leads nowhere
    };

    juce::String name;
    Kind kind = Kind::other;
    bool isLink = false;
    std::uint64_t device = 0, inode = 0; ///< of the folder itself (a link's target), for folders only

    bool isFolder() const noexcept { return kind == Kind::folder; }
    bool isFile() const noexcept { return kind == Kind::file; }
    /** As juce::File::isHidden on this platform: the name starts with a dot. */
    bool isHidden() const noexcept { return name.startsWithChar ('.'); }
};

/** What one folder holds. */
struct FolderListing
{
    std::vector<FolderEntry> entries;
    int invalidNames = 0;   ///< entries skipped because their names are not valid UTF-8
    bool truncated = false; ///< more entries than the cap: the rest are not listed
};

/** Hears an entry that a listing skips because its name is not valid UTF-8: the name's bytes (never
    made into a juce::String) and what the entry is (for a link, what it leads to). */
using SkippedNameHandler = std::function<void (std::string_view name, FolderEntry::Kind kind)>;

/** The direct children of a folder ("." and ".." left out), at most maxEntries of them, in the order
    the disk gives them.

    Every directory listing of the plug-in goes through here. Names come from the disk and are outside
    input: JUCE's UTF-8 reading trusts a lead byte and steps over the bytes it announces, so a name such
    as "abc\xf0" would make it write past the end of the string it builds. A name that is not valid
    UTF-8 is counted and skipped before any juce::String is made of it (onSkipped, when given, hears
    it). Links are followed to learn what they lead to; nothing is resolved to a canonical path. */
FolderListing listFolder (const juce::File& folder, int maxEntries = std::numeric_limits<int>::max(),
                          const SkippedNameHandler& onSkipped = {});

/** True when JUCE's own directory classes (juce::DirectoryContentsList, which list through juce::String
    with no way to skip an entry) may be handed the folder: every name in it is valid UTF-8. */
bool juceCanListFolder (const juce::File& folder);

/** Natural order of two paths: ignoring case, digit runs by value; paths that differ only in case
    still get a fixed order. */
int comparePathsNaturally (const juce::String& a, const juce::String& b);

/** Sorts entries of one folder by name in the order comparePathsNaturally gives their full paths. */
void sortByName (std::vector<FolderEntry>& entries);

//==============================================================================
/** Bounds of a walk through a folder tree. */
struct FolderWalkLimits
{
    int maxDepth = 32;        ///< levels below the root that are entered
    int maxEntries = 20000;   ///< entries listed in the whole walk
    bool followLinks = true;  ///< links to folders are entered (each real folder still only once)
    bool sorted = true;       ///< each folder's entries in natural order of their names; a walk that only
                              ///< looks for one match may leave them in the disk's order
};

/** A folder tree as one walk found it. Each entry of a folder that was walked knows its own contents
    when it is a folder the walk entered.

    Each real folder (device and inode) is walked at most once: a second way to it (a link, a bind
    mount) is listed as an entry without contents. Folders reached without links are walked before any
    reached through a link, and fewer links before more, so a folder is listed where it really lies
    when the tree holds it. Folders deeper than maxDepth and entries beyond maxEntries are not listed. */
struct FolderTree
{
    struct Node;

    struct Entry
    {
        FolderEntry entry;
        juce::File file;                 ///< the entry's path as reached (through links, never resolved)
        std::unique_ptr<Node> contents;  ///< for a folder the walk entered; null otherwise
    };

    struct Node
    {
        std::vector<Entry> entries; ///< in natural order of their names (unless the walk was not sorted)
    };

    juce::File root;
    Node top;
    int invalidNames = 0;
    int foldersWalked = 0;
    int entriesListed = 0;
    bool truncated = false; ///< a cap (entries or depth) left something out
    bool stopped = false;   ///< the caller's stop request ended the walk early
    bool rootIsFolder = false;
};

/** Asked after every entry listed (with the entry and its path); true ends the walk at once. */
using FolderWalkStop = std::function<bool (const FolderEntry&, const juce::File&)>;

/** Walks the tree below root (a link as root is followed). Nothing happens for a root that is no folder.
    onSkipped hears each entry of a walked folder whose name is not valid UTF-8 (such a folder is not
    entered). */
FolderTree walkFolderTree (const juce::File& root, const FolderWalkLimits& limits = {},
                           const FolderWalkStop& shouldStop = {}, const SkippedNameHandler& onSkipped = {});
} // namespace zv::pluginCore
