#pragma once

#include "platform/Platform.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace zv::test
{
/** A fresh folder under the system's temporary folder, removed with everything in it (links are
    removed, not followed). */
class ScopedTempFolder
{
public:
    ScopedTempFolder()
        // CTest runs tests in parallel processes: the name must be unique across them, not just unused.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("zv_grelm2_test_" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~ScopedTempFolder() { folder.deleteRecursively (false); }

    ScopedTempFolder (const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator= (const ScopedTempFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

private:
    juce::File folder;
};

/** Points the user and common application-data folders at two fresh temporary folders and sets the
    system language, for as long as it lives. */
class ScopedTestPlatform
{
public:
    explicit ScopedTestPlatform (const juce::String& language = "en")
        : overrideValues (userData(), commonData(), language)
    {
    }

    juce::File userData() const { return temp / "user"; }
    juce::File commonData() const { return temp / "common"; }
    const juce::File& root() const noexcept { return temp.get(); }

private:
    ScopedTempFolder temp;
    platform::ScopedPlatformOverride overrideValues;
};

/** Every entry of a folder, hidden ones included, as paths relative to it, sorted. */
inline juce::StringArray listEverything (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                juce::File::FollowSymlinks::no))
        names.add (f.getRelativePathFrom (folder));

    names.sort (false);
    return names;
}
} // namespace zv::test
