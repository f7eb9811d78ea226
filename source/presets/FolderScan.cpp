#include "presets/FolderScan.h"

#include "utilities/FileSystem.h"

#include <set>
#include <vector>

namespace zv::pluginCore
{
namespace
{
    /** Remembers the real folders already walked. */
    class VisitedFolders
    {
    public:
        /** False when the folder was seen before (or cannot be resolved). */
        bool add (const juce::File& folder)
        {
            const auto canonical = FileSystem::getCanonicalFile (folder);

            if (canonical == juce::File())
                return false;

            return visited.insert (canonical.getFullPathName()).second;
        }

    private:
        std::set<juce::String> visited;
    };

    juce::Array<juce::File> listChildren (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    }

    /** Visits the children of every folder below start once (so link loops end). The visitor says
        whether a child is a match and may name a folder to enter when the walk is recursive. */
    template <typename Visitor>
    bool walkFolders (const juce::File& start, bool recursive, Visitor&& visit)
    {
        VisitedFolders visited;
        std::vector<juce::File> pending { start };

        while (! pending.empty())
        {
            const auto folder = pending.back();
            pending.pop_back();

            if (! visited.add (folder))
                continue;

            for (const auto& child : listChildren (folder))
            {
                juce::File folderToEnter;

                if (visit (child, folderToEnter))
                    return true;

                if (recursive && folderToEnter != juce::File())
                    pending.push_back (folderToEnter);
            }
        }

        return false;
    }

    bool containsFileWithExtension (const juce::File& start, const juce::String& extension, bool recursive)
    {
        return walkFolders (start, recursive, [&] (const juce::File& child, juce::File& folderToEnter) {
            const auto resolved = resolveShortcut (child);

            if (resolved.hasFileExtension (extension))
                return true;

            if (resolved.isDirectory())
                folderToEnter = resolved;

            return false;
        });
    }

    bool containsFolder (const juce::File& folder)
    {
        for (const auto& child : listChildren (folder))
            if (resolveShortcut (child).isDirectory())
                return true;

        return false;
    }

    bool matchesAnyPattern (const juce::String& name, const juce::StringArray& patterns)
    {
        for (const auto& pattern : patterns)
            if (name.matchesWildcard (pattern, ! juce::File::areFileNamesCaseSensitive()))
                return true;

        return false;
    }

    bool walkFindsMatch (const juce::File& start, int whatToLookFor, bool recursive, const juce::String& wildcard)
    {
        const bool wantFiles = (whatToLookFor & juce::File::findFiles) != 0;
        const bool wantFolders = (whatToLookFor & juce::File::findDirectories) != 0;
        const bool skipHidden = (whatToLookFor & juce::File::ignoreHiddenFiles) != 0;
        const auto patterns = juce::StringArray::fromTokens (wildcard, ";", "");

        return walkFolders (start, recursive, [&] (const juce::File& child, juce::File& folderToEnter) {
            if ((skipHidden && child.isHidden()) || ! child.exists()) // a link that leads nowhere is nothing
                return false;

            const bool isFolder = child.isDirectory();

            if ((isFolder ? wantFolders : wantFiles) && matchesAnyPattern (child.getFileName(), patterns))
                return true;

            if (isFolder)
                folderToEnter = child;

            return false;
        });
    }
} // namespace

bool isShortcut (const juce::File& file)
{
    return file.hasFileExtension (".lnk");
}

juce::File resolveShortcut (const juce::File& file)
{
    if (! file.isSymbolicLink())
        return file;

    const auto target = FileSystem::getCanonicalFile (file);
    return target != juce::File() ? target : file;
}

bool containsMatchingFiles (const juce::File& folder, int whatToLookFor, bool recursive, const juce::String& wildcard)
{
    const auto start = resolveShortcut (folder);

    if (! start.isDirectory())
        return false;

    const bool wantFiles = (whatToLookFor & juce::File::findFiles) != 0;
    const bool wantFolders = (whatToLookFor & juce::File::findDirectories) != 0;

    if (wildcard != "*" && wantFiles)
        return containsFileWithExtension (start, wildcard.removeCharacters ("*"), recursive);

    if (wantFolders && ! wantFiles)
        return containsFolder (start);

    return walkFindsMatch (start, whatToLookFor, recursive, wildcard);
}
} // namespace zv::pluginCore
