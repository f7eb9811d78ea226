#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv::pluginCore
{
/** Decides whether an update check may start now: at most one a day per user, across every instance
    in every process, and one at a time per process. One gate per process, shared by the open editors;
    an editor asks when it is created and holds the granted Ticket until its version check has reported.

    The time of the last attempt is kept in a small marker file in the user's application data; its
    read-check-write runs under a system-wide lock named after that file, so two processes cannot both
    spend the day. The day is spent when the request really starts (Ticket::claimDay), not when the
    ticket is granted: a host may make an editor and drop it at once (JUCE's VST3 hosting asks whether
    there is an editor that way), and such an editor, gone before its request, leaves the day to the
    next one. A request that then fails is not retried before the next day.

    A marker time that cannot be read, or lies in the future (a clock that was wrong once, an edited
    file), counts as long ago: it must not block the check for ever. */
class UpdateCheckGate
{
public:
    struct Config
    {
        std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };
        juce::File folder;                         ///< where the marker file goes; empty: the user's default
        juce::String applicationName { "Grelm2" };
        juce::String companyName { "Zelvar" };
    };

    static constexpr juce::int64 checkIntervalMs = 86'400'000;

    /** Held while a check runs. Releasing it (or destroying it, or moving another ticket over it) lets the
        next check through; a day it claimed stays spent, one it did not stays free. Move-only. A ticket
        must not outlive its gate. */
    class Ticket
    {
    public:
        Ticket() = default;
        Ticket (Ticket&& other) noexcept;
        Ticket& operator= (Ticket&& other) noexcept;
        ~Ticket();

        void release() noexcept;
        bool isHeld() const noexcept { return gate != nullptr; }

        /** Spends the day for this check, right before its request starts: under the system-wide lock
            the marker is read again and, while a check is still due, the time written into it. True
            when the request may go (again true once claimed); false when the ticket is not held, the
            day was taken meanwhile (another process) or the marker cannot be written. */
        bool claimDay();

    private:
        friend class UpdateCheckGate;
        explicit Ticket (UpdateCheckGate& owner) noexcept : gate (&owner) {}

        UpdateCheckGate* gate = nullptr;
        bool dayClaimed = false;
    };

    UpdateCheckGate();
    explicit UpdateCheckGate (Config configToUse);
    virtual ~UpdateCheckGate();

    UpdateCheckGate (const UpdateCheckGate&) = delete;
    UpdateCheckGate& operator= (const UpdateCheckGate&) = delete;

    /** The process's gate, created when no editor holds one. */
    static std::shared_ptr<UpdateCheckGate> getSharedInstance();

    /** A ticket when a check is due and none runs in this process (the caller then owns the attempt),
        nothing otherwise. The marker is not written yet: Ticket::claimDay does that. */
    virtual std::optional<Ticket> tryBeginCheck();

    bool isCheckRunning() const;
    const Config& getConfig() const noexcept { return config; }

    /** <folder>/<applicationName>.updatecheck when a folder is configured, else
        <user application data>/<companyName>/<applicationName>/<applicationName>.updatecheck. */
    juce::File getMarkerFile() const;

    /** "ZelvarUpdateCheck_" and the 64-bit hash of the marker file's full path in hexadecimal. */
    juce::String getInterProcessLockName() const;

    /** The marker file's name parts and format (XML properties with the one value "lastAttemptTime"). */
    juce::PropertiesFile::Options getPropertiesFileOptions() const;

    /** Whether a check is due at `now` after an attempt at `lastAttempt` (milliseconds since 1970).
        Due when there was none (0 or below), when it lies in the future, or when a day has passed since.
        No sum here can overflow, whatever the values. */
    static bool isDue (juce::int64 now, juce::int64 lastAttempt) noexcept;

    /** The marker file's "lastAttemptTime", or 0 when the file is missing, unreadable, too large, not
        the expected XML, or the value is not a whole decimal number. */
    static juce::int64 readMarkerTime (const juce::File& markerFile);

protected:
    /** Marks a check as running and returns its ticket; nothing while one runs. For the deciding step. */
    std::optional<Ticket> beginCheck();

    /** Under the system-wide lock: reads the clock and the marker again and, when a check is still due,
        writes the time into it. True when this process now owns the day's attempt. */
    bool claimInMarkerFile();

private:
    void endCheck() noexcept;
    bool claimForRunningCheck();

    Config config;
    juce::CriticalSection lock;
    bool checkRunning = false;
    bool lastAttemptLoaded = false;
    juce::int64 lastAttemptTime = 0;
};
} // namespace zv::pluginCore
