#include "presets/PresetLocation.h"

#include "utilities/FileSystem.h"
#include "utilities/Utf8.h"

#include <cstring>

namespace zv::pluginCore
{
namespace
{
    constexpr std::array<PresetRoot, 3> allRoots { PresetRoot::factory, PresetRoot::user, PresetRoot::designer };

    // Far beyond any preset's place in its root, far below what the file system or JUCE's recursive
    // path walks have trouble with.
    constexpr std::size_t maxPathBytes = 1024;
    constexpr int maxPathParts = 32;

    /** A path from outside, before juce::File sees it: valid UTF-8 (JUCE's path functions step through
        malformed text inconsistently and can recurse without end), no control characters, bounded
        length and depth. */
    bool isAcceptablePath (const juce::String& path)
    {
        const auto* bytes = path.toRawUTF8();
        const auto numBytes = std::strlen (bytes);

        if (numBytes > maxPathBytes || ! isValidUtf8 (bytes, numBytes))
            return false;

        int parts = 1;

        for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
                return false;

            if (c == '/' && ++parts > maxPathParts)
                return false;
        }

        return true;
    }
} // namespace

PresetLocation::PresetLocation (const PresetPaths& paths)
    : roots { paths.factoryPresetsFolder, paths.userPresetsFolder, paths.designerPresetsFolder }
{
}

PresetLocation::PresetLocation (const PresetPaths& paths, const juce::File& file) : PresetLocation (paths)
{
    for (auto r : allRoots)
    {
        const auto& folder = getRootFolder (r);

        if (folder != juce::File() && file.isAChildOf (folder))
        {
            root = r;
            path = file.getRelativePathFrom (folder).replaceCharacter (juce::File::getSeparatorChar(), '/');
            return;
        }
    }
}

juce::String PresetLocation::getRootName (PresetRoot r)
{
    switch (r)
    {
        case PresetRoot::factory:  return "FACTORY";
        case PresetRoot::user:     return "USER";
        case PresetRoot::designer: return "DESIGNER";
    }

    return {};
}

std::optional<PresetRoot> PresetLocation::getRootFromName (const juce::String& name)
{
    for (auto r : allRoots)
        if (name == getRootName (r))
            return r;

    return std::nullopt;
}

void PresetLocation::writeTo (juce::XmlElement& element) const
{
    if (root.has_value())
        element.setAttribute ("root", getRootName (*root));

    element.setAttribute ("path", path);
}

void PresetLocation::readFrom (const juce::XmlElement& element)
{
    if (auto r = getRootFromName (element.getStringAttribute ("root")))
        root = r;

    if (element.hasAttribute ("path"))
        path = element.getStringAttribute ("path");
}

juce::File PresetLocation::resolve() const
{
    if (! root.has_value())
        return {};

    const auto& folder = getRootFolder (*root);

    if (folder == juce::File())
        return {};

    if (path.isEmpty())
        return folder;

    if (! isAcceptablePath (path))
        return {};

    // Each part a name: no "~" read as a home folder, no ".." out of the root.
    return FileSystem::getChildFile (folder, path);
}
} // namespace zv::pluginCore
