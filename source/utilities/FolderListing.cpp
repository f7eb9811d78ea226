/*
 * Lists folders through open, fdopendir and readdir, so that each name is checked as UTF-8 before
 * any juce::String is made of it, and classifies entries from the listing's d_type plus fstatat
 * relative to the folder's descriptor. forEachEntry owns the descriptor for one listing, and
 * listFolder and juceCanListFolder drive it with their own visitors. walkFolderTree calls
 * listFolder once per folder with the room that the shared entry budget still leaves, optionally
 * sorts each listing with sortByName, and records device and inode pairs so each real folder is
 * entered at most once.
 */
#include "utilities/FolderListing.h"

#include "utilities/FileSystem.h"
#include "utilities/Utf8.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::pluginCore
{
namespace
{
    // Only folders get a device and inode, since only they are compared to keep a walk from
    // entering one folder twice.
    void setFromStat (FolderEntry& entry, const struct stat& info)
    {
        if (S_ISDIR (info.st_mode))
        {
            entry.kind = FolderEntry::Kind::folder;
            entry.device = static_cast<std::uint64_t> (info.st_dev);
            entry.inode = static_cast<std::uint64_t> (info.st_ino);
        }
        else if (S_ISREG (info.st_mode))
        {
            entry.kind = FolderEntry::Kind::file;
        }
        else
        {
            entry.kind = FolderEntry::Kind::other;
        }
    }

    /** What an entry is, from the listing's type where that is enough: a regular file costs nothing more,
        a folder one stat (for its identity), a link one stat of what it leads to. */
    void classify (int folderDescriptor, const char* name, unsigned char type, FolderEntry& entry)
    {
        struct stat info {};

        // DT_UNKNOWN comes from file systems that do not fill d_type; it is settled with an lstat,
        // and a link then takes the DT_LNK path. A failed stat leaves the kind at other. Types
        // such as DT_FIFO or DT_SOCK are never statted and stay other.
        if (type == DT_REG)
        {
            entry.kind = FolderEntry::Kind::file;
            return;
        }

        if (type == DT_UNKNOWN)
        {
            if (::fstatat (folderDescriptor, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                return;

            if (! S_ISLNK (info.st_mode))
            {
                setFromStat (entry, info);
                return;
            }

            type = DT_LNK;
        }

        if (type == DT_LNK)
        {
            entry.isLink = true;

            // This stat follows the link, so kind, device and inode describe its target; a
            // dangling link fails here and stays other with isLink set.
            if (::fstatat (folderDescriptor, name, &info, 0) == 0)
                setFromStat (entry, info);

            return;
        }

        if (type == DT_DIR && ::fstatat (folderDescriptor, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            setFromStat (entry, info);
    }

    struct DirCloser
    {
        void operator() (DIR* d) const noexcept { ::closedir (d); }
    };

    /** "/" before the name makes compareNatural treat a name as it does inside a full path. */
    juce::String sortKey (const juce::String& name)
    {
        return "/" + name;
    }

    /** Calls visit (entry, length of its name, the folder's descriptor) for each entry but "." and "..";
        false from it ends the listing. */
    template <typename Visit>
    void forEachEntry (const juce::File& folder, Visit&& visit)
    {
        const auto& path = folder.getFullPathName();

        if (path.isEmpty())
            return;

        const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (descriptor < 0)
            return;

        // On success fdopendir takes over the descriptor and closedir releases both; on failure
        // the descriptor is still ours and must be closed by hand.
        std::unique_ptr<DIR, DirCloser> dir (::fdopendir (descriptor));

        if (dir == nullptr)
        {
            ::close (descriptor);
            return;
        }

        while (const auto* found = ::readdir (dir.get()))
        {
            if (std::strcmp (found->d_name, ".") == 0 || std::strcmp (found->d_name, "..") == 0)
                continue;

            // dirfd gives the open folder's descriptor, which classify passes to fstatat so each
            // name is looked up inside this folder and not through its path again.
            if (! visit (*found, std::strlen (found->d_name), ::dirfd (dir.get())))
                break;
        }
    }
} // namespace

int comparePathsNaturally (const juce::String& a, const juce::String& b)
{
    // Three steps give a total order: natural order without case, then with case, then plain
    // comparison. Example: "Take2" comes before "take10" at the first step; "Kick" and "kick" tie
    // there and are ordered by the second step.
    if (const int ignoringCase = a.compareNatural (b, false); ignoringCase != 0)
        return ignoringCase;

    if (const int withCase = a.compareNatural (b, true); withCase != 0)
        return withCase;

    return a.compare (b);
}

void sortByName (std::vector<FolderEntry>& entries)
{
    // Each key is built once and paired with its index, so the sort moves small pairs and each
    // entry is moved only once, into its final place.
    std::vector<std::pair<juce::String, std::size_t>> keys;
    keys.reserve (entries.size());

    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back (sortKey (entries[i].name), i);

    std::sort (keys.begin(), keys.end(), [] (const auto& a, const auto& b) { return comparePathsNaturally (a.first, b.first) < 0; });

    std::vector<FolderEntry> sorted;
    sorted.reserve (entries.size());

    for (const auto& key : keys)
        sorted.push_back (std::move (entries[key.second]));

    entries = std::move (sorted);
}

FolderListing listFolder (const juce::File& folder, int maxEntries, const SkippedNameHandler& onSkipped)
{
    FolderListing listing;

    // A negative cap lists nothing; a cap of 0 marks the listing truncated as soon as one valid
    // name turns up.
    if (maxEntries < 0)
        return listing;

    forEachEntry (folder, [&] (const dirent& found, std::size_t length, int folderDescriptor)
    {
        // Invalid names neither count toward maxEntries nor end the listing; they are classified
        // only when a handler listens.
        if (! isValidUtf8 (found.d_name, length))
        {
            ++listing.invalidNames;

            if (onSkipped)
            {
                FolderEntry skipped;
                classify (folderDescriptor, found.d_name, found.d_type, skipped);
                onSkipped (std::string_view (found.d_name, length), skipped.kind);
            }

            return true;
        }

        // The cap is checked only when one more valid entry shows up, so truncated means an entry
        // really was left out, not just that the cap was reached.
        if (static_cast<int> (listing.entries.size()) >= maxEntries)
        {
            listing.truncated = true;
            return false;
        }

        FolderEntry entry;
        entry.name = juce::String::fromUTF8 (found.d_name, static_cast<int> (length));
        classify (folderDescriptor, found.d_name, found.d_type, entry);
        listing.entries.push_back (std::move (entry));
        return true;
    });

    return listing;
}

bool juceCanListFolder (const juce::File& folder)
{
    // Names only: nothing is classified, and the first bad name answers.
    bool allValid = true;
    forEachEntry (folder, [&allValid] (const dirent& found, std::size_t length, int)
    {
        // The assignment's value ends the listing at the first invalid name. An empty folder, or
        // one that cannot be opened, leaves the answer true.
        return allValid = isValidUtf8 (found.d_name, length);
    });
    return allValid;
}

//==============================================================================
FolderTree walkFolderTree (const juce::File& root, const FolderWalkLimits& limits, const FolderWalkStop& shouldStop,
                           const SkippedNameHandler& onSkipped)
{
    FolderTree tree;
    tree.root = root;

    struct stat info {};

    // stat follows links, so a link to a folder is a valid root, and its target's identity seeds
    // visited.
    if (root.getFullPathName().isEmpty() || ::stat (root.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return tree;

    tree.rootIsFolder = true;

    using Identity = std::pair<std::uint64_t, std::uint64_t>;
    std::set<Identity> visited { { static_cast<std::uint64_t> (info.st_dev), static_cast<std::uint64_t> (info.st_ino) } };

    // One folder waiting to be listed: the node that takes its listing, the unique_ptr to reset if
    // it is skipped, its path as reached, its depth below the root and its identity.
    struct Pending
    {
        std::unique_ptr<FolderTree::Node>* owner; ///< the entry's contents; null for the root
        FolderTree::Node* node;
        juce::File folder;
        int depth;
        Identity identity;
        bool throughLink;
    };

    // Each generation is walked depth first; folders first reached through a link wait for the next one.
    std::vector<Pending> current { { nullptr, &tree.top, root, 0, {}, false } };
    std::vector<Pending> later;

    // The outer loop runs one round per generation of link-reached folders; the inner loop is a
    // stack of the folders in the current round.
    while (! current.empty())
    {
        while (! current.empty())
        {
            // Popping from the back walks depth first. A folder reached through a link is put into
            // visited only here, not when it was queued, so a way without links found meanwhile
            // wins and this entry is left without contents.
            auto pending = std::move (current.back());
            current.pop_back();

            // A folder that is not walked after all has no contents: it was not listed.
            const auto notWalked = [&pending]
            {
                if (pending.owner != nullptr)
                    pending.owner->reset();
            };

            // A folder waiting behind a link may have been walked by then along a way without one.
            if (pending.throughLink && ! visited.insert (pending.identity).second)
            {
                notWalked();
                continue;
            }

            // room shrinks with every entry listed anywhere, so maxEntries bounds the whole walk;
            // once it is used up, every remaining folder is left without contents.
            const int room = limits.maxEntries - tree.entriesListed;

            if (room <= 0)
            {
                tree.truncated = true;
                notWalked();
                continue;
            }

            auto listing = listFolder (pending.folder, room, onSkipped);
            ++tree.foldersWalked;
            tree.invalidNames += listing.invalidNames;
            tree.truncated = tree.truncated || listing.truncated;

            if (limits.sorted)
                sortByName (listing.entries);

            // node points to tree.top or a heap Node whose entries are filled once here and never
            // grown again, which keeps the &entry.contents pointers queued below valid.
            auto& entries = pending.node->entries;
            entries.reserve (listing.entries.size());

            for (auto& found : listing.entries)
            {
                FolderTree::Entry entry;
                entry.file = FileSystem::getChildFile (pending.folder, found.name);
                entry.entry = std::move (found);
                entries.push_back (std::move (entry));
                ++tree.entriesListed;

                // The stop check runs after the entry is already in the tree, so the entry that
                // stopped the walk is part of the returned tree.
                if (shouldStop && shouldStop (entries.back().entry, entries.back().file))
                {
                    tree.stopped = true;
                    return tree;
                }
            }

            std::vector<Pending> children;

            for (auto& entry : entries)
            {
                const auto& e = entry.entry;

                if (! e.isFolder() || (e.isLink && ! limits.followLinks))
                    continue;

                // Example with maxDepth 32: the root is depth 0 and its children depth 1; folders
                // at depth 32 are listed, but their subfolders are not entered.
                if (pending.depth + 1 > limits.maxDepth)
                {
                    tree.truncated = true;
                    continue;
                }

                const Identity identity { e.device, e.inode };

                // A link to a folder already seen is skipped now; otherwise it waits for the next
                // round, with an empty node made for it.
                if (e.isLink)
                {
                    if (visited.count (identity) != 0)
                        continue;

                    entry.contents = std::make_unique<FolderTree::Node>();
                    later.push_back ({ &entry.contents, entry.contents.get(), entry.file, pending.depth + 1, identity, true });
                    continue;
                }

                // A folder whose identity is already in visited, such as a second way in through a
                // bind mount, stays an entry with null contents.
                if (! visited.insert (identity).second)
                    continue;

                entry.contents = std::make_unique<FolderTree::Node>();
                children.push_back ({ &entry.contents, entry.contents.get(), entry.file, pending.depth + 1, identity, false });
            }

            // Reversed onto the stack, so the first child is walked first.
            current.insert (current.end(), std::make_move_iterator (children.rbegin()), std::make_move_iterator (children.rend()));
        }

        // later was filled in discovery order; reversing it makes popping from the back walk the
        // first-found link first.
        std::reverse (later.begin(), later.end());
        current = std::move (later);
        later.clear();
    }

    return tree;
}
} // namespace zv::pluginCore
