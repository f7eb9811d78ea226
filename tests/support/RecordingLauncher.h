#pragma once

#include "platform/Launcher.h"

namespace zv::test
{
/** Takes the place of the desktop's opener while it lives and records what it was asked to open. */
class RecordingLauncher : public zv::platform::Launcher
{
public:
    RecordingLauncher() : installed (*this) {}

    bool open (const juce::String& target) override
    {
        opened.add (target);
        return true;
    }

    juce::StringArray opened;

private:
    zv::platform::ScopedLauncherOverride installed;
};
} // namespace zv::test
