#include "presets/PresetsManager.h"

namespace zv::pluginCore
{
PresetsManager::PresetsManager (PluginProcessor& owner) : processor (owner)
{
    juce::ignoreUnused (processor);
}

void PresetsManager::setDirty (bool shouldBeDirty)
{
    dirtyNoticePending.store (false);

    if (dirty.exchange (shouldBeDirty) != shouldBeDirty)
        listeners.call ([shouldBeDirty] (Listener& l) { l.presetDirtyStateChanged (shouldBeDirty); });
}

void PresetsManager::markDirtyFromAnyThread() noexcept
{
    bool expected = false;
    if (dirty.compare_exchange_strong (expected, true))
        dirtyNoticePending.store (true);
}

void PresetsManager::dispatchPendingNotices()
{
    if (dirtyNoticePending.exchange (false))
    {
        const bool state = dirty.load();
        listeners.call ([state] (Listener& l) { l.presetDirtyStateChanged (state); });
    }
}
} // namespace zv::pluginCore
