#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace zv::pluginCore
{
/** The one lock of an instance's whole state actions: a host's save and restore (on whatever thread
    the host uses), a preset load and the undo or redo of one, paste, the A/B switch and copy. Each
    runs inside one ScopedAction, so a save never sees half of another action. Recursive: an action
    may be made of others.

    Listeners hear of what an action did once it has ended, on the message thread: its parts leave
    their notices pending, and when the outermost action ends the clients deliver them, at once on the
    message thread, else on the message thread soon after. Nothing under the lock waits for the
    message thread, and the audio thread never takes it. */
class StateLock : private juce::AsyncUpdater
{
public:
    /** Delivers what the actions left pending: on the message thread, with the lock free. */
    struct Client
    {
        virtual ~Client() = default;
        virtual void stateActionsEnded() = 0;
    };

    StateLock() = default;
    ~StateLock() override;

    /** A whole state action. */
    class ScopedAction
    {
    public:
        explicit ScopedAction (StateLock& lockToHold);
        ~ScopedAction();

    private:
        StateLock& lock;
        JUCE_DECLARE_NON_COPYABLE (ScopedAction)
    };

    /** A short read or write of state that raises no notice of its own. */
    class ScopedLock
    {
    public:
        explicit ScopedLock (StateLock& lockToHold) : lock (lockToHold.mutex) { lock.enter(); }
        ~ScopedLock() { lock.exit(); }

    private:
        juce::CriticalSection& lock;
        JUCE_DECLARE_NON_COPYABLE (ScopedLock)
    };

    /** A client left something to tell: the end of the action that is running, or of the next one,
        delivers it. Any thread; lock-free. */
    void noticeRaised() noexcept { noticesPending.store (true); }

    /** Whether the calling thread is inside an action. */
    bool isHeldByCurrentThread() const noexcept;

    /** Any thread. Delivery runs on the message thread without the lock, so a client must not be
        removed (nor this lock destroyed) while the message thread may be delivering: the instance that
        owns both is destroyed on the message thread, or under the message manager's lock, as JUCE's
        plug-in wrappers delete their processor. A host thread deleting an instance right after a
        restore it made would leave the delivery of that restore to a dead client. */
    void addClient (Client* client);
    void removeClient (Client* client);

private:
    void actionsEnded();
    void handleAsyncUpdate() override;

    juce::CriticalSection mutex;
    int depth = 0; // under the mutex
    std::atomic<juce::Thread::ThreadID> holder { nullptr };
    std::atomic<bool> noticesPending { false };
    juce::Array<Client*> clients;

    JUCE_DECLARE_NON_COPYABLE (StateLock)
};
} // namespace zv::pluginCore
