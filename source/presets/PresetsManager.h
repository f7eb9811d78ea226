#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace zv::pluginCore
{
class PluginProcessor;

/** Keeper of the current preset and its modified ("dirty") flag.

    The flag may be raised on the audio thread (host automation). That path only touches atomics;
    listeners are always called on the message thread, from dispatchPendingNotices(). */
class PresetsManager
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void presetLoaded (const juce::File&) {}
        virtual void presetDirtyStateChanged (bool /*dirty*/) {}
    };

    explicit PresetsManager (PluginProcessor& owner);

    bool isDirty() const noexcept { return dirty.load(); }
    bool isLoadingPreset() const noexcept { return loadingPreset.load(); }

    /** Message thread: stores the flag and tells the listeners when it changed. */
    void setDirty (bool shouldBeDirty);

    /** Any thread, lock- and allocation-free: marks the preset modified when it was not.
        The listeners hear of it at the next dispatchPendingNotices(). */
    void markDirtyFromAnyThread() noexcept;

    /** Message thread: turns a pending notice from markDirtyFromAnyThread() into listener calls. */
    void dispatchPendingNotices();

    const juce::File& getCurrentPresetFile() const noexcept { return currentPresetFile; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    PluginProcessor& processor;
    juce::ListenerList<Listener> listeners;
    juce::File currentPresetFile;
    std::atomic<bool> dirty { false };
    std::atomic<bool> dirtyNoticePending { false };
    std::atomic<bool> loadingPreset { false };
};
} // namespace zv::pluginCore
