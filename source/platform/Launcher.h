#pragma once

#include <juce_core/juce_core.h>

namespace zv::platform
{
/** Opens a folder, a file or a web address with the desktop's default application. */
class Launcher
{
public:
    virtual ~Launcher() = default;

    /** Hands the target to the opener as one argument; true when the opener was started. */
    virtual bool open (const juce::String& target) = 0;
};

/** Starts "xdg-open" directly (posix_spawnp, no shell) with the target as its single argument, so
    quotes, "$( )", ";" or line breaks are just characters of the target. It is not waited for.
    An empty target, or one that starts with "-" (the opener would read it as an option), is refused. */
class ProgramLauncher : public Launcher
{
public:
    explicit ProgramLauncher (juce::String programName = "xdg-open");

    bool open (const juce::String& target) override;

private:
    juce::String program;
};

/** A test's ScopedLauncherOverride while one lives, else a ProgramLauncher running "xdg-open". */
Launcher& getLauncher();

/** While alive, getLauncher() returns the given launcher. Destroy overrides in reverse order. */
class ScopedLauncherOverride
{
public:
    explicit ScopedLauncherOverride (Launcher& launcher);
    ~ScopedLauncherOverride();

    ScopedLauncherOverride (const ScopedLauncherOverride&) = delete;
    ScopedLauncherOverride& operator= (const ScopedLauncherOverride&) = delete;

private:
    Launcher* previous = nullptr;
};

/** Shows a file in the file manager: a folder is opened itself, a file by opening the folder that
    holds it. False when there is nothing to open or the opener could not be started. */
bool revealInFileManager (const juce::File& fileOrFolder);

/** Opens a web address in the default browser. Only "http", "https" and "file" addresses are opened. */
bool openURL (const juce::URL& url);

/** Whether openURL would hand this address on. */
bool isOpenableURL (const juce::URL& url);
} // namespace zv::platform
