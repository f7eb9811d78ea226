#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zv::pluginCore
{
/** The one T of the process while anyone holds it: the first caller builds it, and it is destroyed
    when the last holder lets go, so nothing of it outlives the last plug-in instance (a host may
    unload the library right after). Any thread. */
template <typename T>
std::shared_ptr<T> getSharedWhileHeld()
{
    static juce::SpinLock lock;
    static std::weak_ptr<T> instance;

    const juce::SpinLock::ScopedLockType scope (lock);

    if (auto existing = instance.lock())
        return existing;

    auto created = std::make_shared<T>();
    instance = created;
    return created;
}
} // namespace zv::pluginCore
