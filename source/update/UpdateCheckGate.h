#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv::pluginCore
{
/** Decides whether an update check may start now: at most one a day per user, across every instance
    in every process, and one at a time per process. One gate per process, shared by the open editors;
    an editor asks when it is created and holds the granted Ticket until its version check has reported.

    This build grants no check: tryBeginCheck answers no until the check itself is built. */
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

    /** Held while a check runs. Releasing it (or destroying it, or moving another ticket over it) lets the
        next check through; the day stays spent. Move-only. A ticket must not outlive its gate. */
    class Ticket
    {
    public:
        Ticket() = default;
        Ticket (Ticket&& other) noexcept;
        Ticket& operator= (Ticket&& other) noexcept;
        ~Ticket();

        void release() noexcept;
        bool isHeld() const noexcept { return gate != nullptr; }

    private:
        friend class UpdateCheckGate;
        explicit Ticket (UpdateCheckGate& owner) noexcept : gate (&owner) {}

        UpdateCheckGate* gate = nullptr;
    };

    UpdateCheckGate();
    explicit UpdateCheckGate (Config configToUse);
    virtual ~UpdateCheckGate();

    UpdateCheckGate (const UpdateCheckGate&) = delete;
    UpdateCheckGate& operator= (const UpdateCheckGate&) = delete;

    /** The process's gate, created when no editor holds one. */
    static std::shared_ptr<UpdateCheckGate> getSharedInstance();

    /** A ticket when a check may start now (the caller then owns the attempt), nothing otherwise. */
    virtual std::optional<Ticket> tryBeginCheck();

    bool isCheckRunning() const;
    const Config& getConfig() const noexcept { return config; }

protected:
    /** Marks a check as running and returns its ticket; nothing while one runs. For the deciding step. */
    std::optional<Ticket> beginCheck();

private:
    void endCheck() noexcept;

    Config config;
    juce::CriticalSection lock;
    bool checkRunning = false;
};
} // namespace zv::pluginCore
