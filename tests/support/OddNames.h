#pragma once

// Names that JUCE's path functions read as something else than a name (a leading "~" is a home folder
// to getChildFile, getSiblingFile and withFileExtension), or that sit at the edges of what a name may
// be, for tables that send them through every place where a listed or typed name meets a folder.

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace zv::test
{
struct OddName
{
    const char* caseName;
    const char* name;   ///< empty for the longest name a file system allows
    bool hidden = false; ///< starts with a dot: the presets menu leaves it out

    /** The name as a folder's name: 255 bytes for the longest. */
    juce::String asFolder() const { return withExtension ({}); }

    /** The name with the extension, within 255 bytes for the longest. */
    juce::String withExtension (const juce::String& extension) const
    {
        if (*name != 0)
            return juce::String::fromUTF8 (name) + extension;

        return juce::String::repeatedString ("n", 255 - extension.getNumBytesAsUTF8()) + extension;
    }

    friend void PrintTo (const OddName& n, std::ostream* os) { *os << n.caseName; }
};

inline const std::vector<OddName>& oddNames()
{
    static const std::vector<OddName> names {
        { "Tilde", "~" },
        { "TildeName", "~Pad" },
        { "TildeAUserName", "~root" }, // root's home folder exists on every system
        { "TwoDotsThenName", "..x", true },
        { "LeadingSpace", " Soft" },
        { "Longest", "" },
    };
    return names;
}
} // namespace zv::test
