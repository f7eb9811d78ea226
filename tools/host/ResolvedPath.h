#pragma once

#include <string>

namespace zv::tools
{
/** Where a path the tool is given leads, as the system resolves it when it opens the path.

    The path is taken from the current folder and walked name by name, as the kernel walks it: a
    symbolic link is followed where it stands, so that a ".." after it leaves the folder the link leads
    to, not the folder the link is in ("takes/../in.wav" is not "in.wav" when takes is a link to another
    folder). The last name's links are followed too: the file read or written is the one at their end,
    and writing it there leaves the links as they are. Names stay the system's bytes: a link may lead
    to a name that is not UTF-8, which the caller checks before it makes a juce::String. */
struct ResolvedPath
{
    enum class Outcome
    {
        found,         ///< `path` names what is there
        missing,       ///< `path` names nothing yet; its folder is there
        missingFolder, ///< `folder`, on the way, does not exist
        notAFolder,    ///< `folder`, on the way, is not a folder
        failed         ///< `error` (an errno: ELOOP, EACCES, ENAMETOOLONG ...) stopped the walk
    };

    Outcome outcome = Outcome::failed;

    /** Absolute, with every link, "." and ".." resolved as far as the walk went, the rest as given. */
    std::string path;

    /** For missingFolder and notAFolder: the folder the walk could not enter. */
    std::string folder;

    int error = 0;

    /** The path as given, from the current folder, nothing resolved: the system resolves it wherever
        it is opened, to the same file, where `path` cannot serve (a name that is not UTF-8). */
    std::string asGiven;

    /** The path names this process's stdout, descriptor 1 (/dev/stdout, /dev/fd/1, /proc/self/fd/1,
        however spelt); `path` is then "/dev/stdout". */
    bool standardOutput = false;
};

/** Resolves a path as given on the command line ("-" is not a path here: the caller reads it as
    stdout). */
ResolvedPath resolvePath (const std::string& given);

/** The folder a resolved path lies in. */
std::string folderOf (const std::string& resolvedPath);
} // namespace zv::tools
