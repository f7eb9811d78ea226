#pragma once

#include "presets/PresetPaths.h"

#include <array>
#include <cstdint>
#include <optional>

namespace zv::pluginCore
{
enum class PresetRoot : std::int32_t
{
    factory = 0,
    user = 1,
    designer = 2
};

/** A preset file as one of the three preset roots plus a path relative to it ("/" separators), so that
    a reference survives another user name or drive. Written as the attributes "root" ("FACTORY",
    "USER" or "DESIGNER") and "path" on an element the caller names ("lastPreset", "defaultPreset").

    A location may have no root: a file that lies in none of the three folders, or a location read from
    an element without a valid "root". Such a location writes no "root" and resolves to nothing. */
class PresetLocation
{
public:
    /** No root and an empty path; fill it with readFrom. */
    explicit PresetLocation (const PresetPaths& paths);

    /** The first root (factory, user, designer) that contains the file at any depth. */
    PresetLocation (const PresetPaths& paths, const juce::File& file);

    void writeTo (juce::XmlElement& element) const;

    /** A valid "root" (exact case) replaces the root, a present "path" the path; anything else keeps
        what was there. */
    void readFrom (const juce::XmlElement& element);

    /** The file the location names, always inside its root folder (the root folder itself for an empty
        path). An empty juce::File when there is no root, or when the path is absolute, climbs out of
        the root, is not valid UTF-8, holds control characters, or is longer than 1024 bytes or
        32 levels. */
    juce::File resolve() const;

    std::optional<PresetRoot> getRoot() const noexcept { return root; }
    const juce::String& getPath() const noexcept { return path; }
    const juce::File& getRootFolder (PresetRoot r) const noexcept { return roots[(size_t) r]; }

    static juce::String getRootName (PresetRoot r);
    static std::optional<PresetRoot> getRootFromName (const juce::String& name);

private:
    std::array<juce::File, 3> roots;
    std::optional<PresetRoot> root;
    juce::String path;
};
} // namespace zv::pluginCore
