#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zv::pluginCore
{
/** Puts the user's parameter edits into the undo manager at the moment they are made.

    An edit is a change made on the message thread while a gesture is open there (a drag, a wheel
    burst, a typed value, a click; the transaction is the one its control began). Nothing else is a
    step of the user's: host automation, a host's change from its own window, a state or preset being
    applied, an undo or redo itself. JUCE's parameter tree would record changes on a timer, up to half a
    second late, into whatever transaction is open by then (so an undo right after an edit took back
    the one before it, and a restore rode along with the user's last step): it is built without the
    undo manager, and this takes its place.

    The history can also be ended (a restore, a paste, an A/B switch) from any thread: at once on the
    message thread, else before the message thread next records, undoes or redoes. */
class ParameterEditRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    /** Both outlive this; the processor's parameters all exist already. */
    ParameterEditRecorder (juce::AudioProcessor& processor, juce::UndoManager& undoManager);
    ~ParameterEditRecorder() override;

    /** Message thread: the parameter's changes never enter the history (a choice whose control makes
        no undo step), so they never ride in another step either. */
    void keepOutOfUndo (const juce::AudioProcessorParameter& parameter);

    /** Changes made on the message thread while one lives are a state being applied, not edits (the
        locked parameters are set back inside gestures of their own). Other threads record nothing. */
    class ScopedStateChange
    {
    public:
        explicit ScopedStateChange (ParameterEditRecorder& recorderToUse);
        ~ScopedStateChange();

    private:
        ParameterEditRecorder& recorder;
        const bool counted;
        JUCE_DECLARE_NON_COPYABLE (ScopedStateChange)
    };

    /** Any thread (lock-free but on the message thread): nothing recorded so far can be undone or
        redone any more. */
    void endHistory();

    /** Message thread: ends the history now when an end is pending. */
    void applyPendingEnd();

private:
    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool gestureIsStarting) override;

    juce::AudioProcessor& processor;
    juce::UndoManager& undoManager;
    // Each parameter's value as last seen, on any thread: what an edit changes from.
    std::unique_ptr<std::atomic<float>[]> lastValues;
    // Message thread only.
    std::vector<bool> gestureOpen, outsideUndo;
    int openGestures = 0;
    int stateChanges = 0;
    std::atomic<bool> endPending { false };

    JUCE_DECLARE_NON_COPYABLE (ParameterEditRecorder)
};
} // namespace zv::pluginCore
