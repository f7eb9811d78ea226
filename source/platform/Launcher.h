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

/** Starts a program (by default the desktop's "xdg-open") directly, without a shell, with the target
    as its single argument, so quotes, "$( )", ";" or line breaks in a file name are just characters
    of that name. The program is found on PATH (or taken as given when the name holds a "/"), runs
    detached from the caller and is not waited for.

    An empty target, or one that starts with "-" (the opener would read it as an option), is refused. */
class ProgramLauncher : public Launcher
{
public:
    explicit ProgramLauncher (juce::String programName = "xdg-open");

    bool open (const juce::String& target) override;

private:
    juce::String program;
};

/** The launcher that the helpers below use: a test's ScopedLauncherOverride while one lives, else a
    ProgramLauncher running "xdg-open". Message thread. */
Launcher& getLauncher();

/** While alive, getLauncher() returns the given launcher. Overrides nest; destroy them in reverse
    order of creation. */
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

/** Opens a web address in the default browser. Only "http", "https" and "file" addresses are
    opened; anything else (a "javascript:" or "smb:" link, an address without a scheme) is refused. */
bool openURL (const juce::URL& url);

/** Whether openURL would hand this address on. */
bool isOpenableURL (const juce::URL& url);
} // namespace zv::platform
