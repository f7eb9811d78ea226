#pragma once

#include "presets/StateLock.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zv::pluginCore
{
/** What the presets manager needs of the processor that owns it: the state as XML, in and out,
    the lock of whole state actions, the undo manager that records preset loads, the A/B slots and
    the default-preset setting. */
class PresetHost
{
public:
    virtual ~PresetHost() = default;

    /** The state; includeSessionState adds what only the host's state carries (editor size, locked
        parameters, user-interface state, current preset). */
    virtual std::unique_ptr<juce::XmlElement> getStateAsXml (bool includeSessionState) = 0;
    virtual void loadStateFromXml (const juce::XmlElement& state, bool includeSessionState) = 0;

    /** Held across every whole state action; it outlives the presets manager. */
    virtual StateLock& getStateLock() noexcept = 0;

    /** Message thread only, like every use of the undo manager. */
    virtual juce::UndoManager& getUndoManager() noexcept = 0;

    /** Any thread: nothing done so far can be undone any more (after a paste, which is no step of
        its own, an undo would mix the steps before it with the pasted sound). */
    virtual void endUndoHistory() = 0;

    /** Message thread: the undo history holds every edit made so far, and a pending end of it has
        been applied (before a step is added to it). */
    virtual void updateUndoHistory() = 0;

    /** Stores the loaded state in both A/B slots. */
    virtual void resetStateSlots() = 0;

    /** Remembers the file as the preset loaded when a new instance starts; false when it cannot (the
        settings could not be written). */
    virtual bool storeDefaultPreset (const juce::File& presetFile) = 0;
};
} // namespace zv::pluginCore
