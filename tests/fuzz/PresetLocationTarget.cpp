// Preset locations from outside attributes ("lastPreset" in host states, "defaultPreset" in settings).

#include "fuzz/FuzzTargets.h"

#include "presets/PresetLocation.h"
#include "product/ProductPresetPaths.h"

#include <cstring>

namespace zv::fuzz
{
int presetLocation (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    // The first byte chooses the "root" attribute and whether there is a "path"; the rest is the
    // path, unchecked bytes as they come from outside. An arbitrary root text runs to a zero byte.
    const auto choice = data[0];
    const auto* rest = reinterpret_cast<const char*> (data + 1);
    auto restSize = size - 1;

    juce::XmlElement element ("lastPreset");

    switch (choice % 6)
    {
        case 0: element.setAttribute ("root", "USER"); break;
        case 1: element.setAttribute ("root", "FACTORY"); break;
        case 2: element.setAttribute ("root", "DESIGNER"); break;
        case 3: element.setAttribute ("root", "user"); break;
        case 4:
        {
            const auto length = ::strnlen (rest, restSize);
            element.setAttribute ("root", juce::String::fromUTF8 (rest, static_cast<int> (length)));
            const auto used = juce::jmin (restSize, length + 1);
            rest += used;
            restSize -= used;
            break;
        }
        default: break;
    }

    if ((choice & 0x80) == 0)
        element.setAttribute ("path", juce::String::fromUTF8 (rest, static_cast<int> (restSize)));

    const auto paths = Grelm2::createPresetPaths();
    pluginCore::PresetLocation location (paths);
    location.readFrom (element);
    const auto file = location.resolve();

    if (file == juce::File())
        return 0;

    check (location.getRoot().has_value(), "only a location with a root resolves");
    const auto& folder = location.getRootFolder (*location.getRoot());

    if (file == folder)
        return 0;

    const auto folderPath = folder.getFullPathName() + "/";
    const auto fullPath = file.getFullPathName();
    check (fullPath.startsWith (folderPath) && file.isAChildOf (folder), "the file lies inside its root");

    for (const auto& part : juce::StringArray::fromTokens (fullPath.substring (folderPath.length()), "/", ""))
        check (part.isNotEmpty() && part != "." && part != "..", "no part of the path climbs or repeats");

    const pluginCore::PresetLocation back (paths, file);
    check (back.getRoot() == location.getRoot() && back.resolve() == file, "the file's own location resolves back to it");
    return 0;
}
} // namespace zv::fuzz
