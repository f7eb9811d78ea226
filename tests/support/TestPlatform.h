#pragma once

#include "platform/Platform.h"
#include "support/TempFolders.h"

namespace zv::test
{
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
} // namespace zv::test
