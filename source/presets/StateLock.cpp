/*
 * Serialises whole state actions: a ScopedAction holds the mutex, re-entered by nested actions on
 * the same thread and counted in depth, with holder naming the thread inside. When the outermost
 * action ends and a notice is pending, every registered client hears stateActionsEnded on the
 * message thread, directly or through an async update.
 */
#include "presets/StateLock.h"

namespace zv::pluginCore
{
StateLock::~StateLock()
{
    cancelPendingUpdate();
}

StateLock::ScopedAction::ScopedAction (StateLock& lockToHold) : lock (lockToHold)
{
    lock.mutex.enter();

    if (lock.depth++ == 0)
        lock.holder.store (juce::Thread::getCurrentThreadId());
}

StateLock::ScopedAction::~ScopedAction()
{
    const bool outermost = --lock.depth == 0;

    if (outermost)
        lock.holder.store (nullptr);

    lock.mutex.exit();

    // Only the outermost end delivers, and the exchange lets one ending claim each pending notice.
    if (! outermost || ! lock.noticesPending.exchange (false))
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        lock.actionsEnded();
    else
        lock.triggerAsyncUpdate();
}

bool StateLock::isHeldByCurrentThread() const noexcept
{
    return holder.load() == juce::Thread::getCurrentThreadId();
}

void StateLock::addClient (Client* client)
{
    const juce::ScopedLock sl (mutex);
    clients.addIfNotAlreadyThere (client);
}

void StateLock::removeClient (Client* client)
{
    const juce::ScopedLock sl (mutex);
    clients.removeFirstMatchingValue (client);
}

void StateLock::actionsEnded()
{
    // The copy lets clients be called without the mutex, so their callbacks may start actions of
    // their own.
    juce::Array<Client*> toTell;
    {
        const juce::ScopedLock sl (mutex);
        toTell = clients;
    }

    for (auto* client : toTell)
        client->stateActionsEnded();
}

void StateLock::handleAsyncUpdate()
{
    actionsEnded();
}
} // namespace zv::pluginCore
