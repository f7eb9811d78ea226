#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zv::pluginCore
{
/** Puts the user's parameter edits into the undo manager, one step per gesture.

    An edit is a change the message thread makes to a parameter while that parameter's own gesture is
    open there: what a control changes inside its gesture (a drag, a wheel burst, a typed value, a
    click), and what it moves with it inside gestures of their own (a linked level, a range slider's
    other thumb, a randomisation). Nothing else is a step of the user's: host automation, a host's
    change from its own window (even while the user holds another knob), a state or preset being
    applied, an undo or redo itself. A step runs from the moment a gesture opens while none is open
    until all are closed again (or for the life of a ScopedStep) and holds each parameter once.
    However many steps wait for the history, none is lost: with the reserved storage full, the two
    oldest become one.

    JUCE calls a parameter's listeners under that parameter's lock, which the audio thread takes to
    deliver the host's automation: there the change is only noted (no allocation, no lock), and the
    notes become undo steps outside, on the message thread: at once when the history is used
    (updateHistory, before every undo, redo, load or end of the history), and shortly after a step
    ends while an editor shows the undo button (ScopedPolling).

    A burst (wheel notches a slider makes one gesture, open between them) is a step of its own: a
    gesture that opens between its events begins another step, and the user's other actions (a
    randomisation, an undo or redo, a load, a state applied) end the burst first, so that no gesture
    of a parameter ever opens inside another of the same parameter.

    The history can also be ended (a restore, a paste, an A/B switch) from any thread: at once on the
    message thread, else when the message thread next updates it. */
class ParameterEditRecorder : private juce::AudioProcessorParameter::Listener, private juce::Timer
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

    /** Message thread: the gestures made while one lives are one step (a randomisation gives each
        parameter a gesture of its own), which is in the history as soon as it ends. */
    class ScopedStep
    {
    public:
        explicit ScopedStep (ParameterEditRecorder& recorderToUse);
        ~ScopedStep();

    private:
        ParameterEditRecorder& recorder;
        JUCE_DECLARE_NON_COPYABLE (ScopedStep)
    };

    /** What holds a burst's gesture open between its events (a slider's wheel notches). */
    class Burst
    {
    public:
        virtual ~Burst() = default;
        /** Ends the burst's gesture now (then calls burstEnded). Never called inside a parameter's
            listener callbacks. */
        virtual void endBurstGesture() = 0;
    };

    /** Message thread: one event of a burst (a notch) is being handled; its gesture opens or goes on
        inside, and what opens with it (a linked level) is part of its step. It first ends any other
        burst, and this one too when another step began since its last event (its gesture then opens
        again, as a step of its own). */
    class ScopedBurstEvent
    {
    public:
        ScopedBurstEvent (ParameterEditRecorder& recorderToUse, Burst& burst);
        ~ScopedBurstEvent();

    private:
        ParameterEditRecorder& recorder;
        JUCE_DECLARE_NON_COPYABLE (ScopedBurstEvent)
    };

    /** Message thread: whether edits wait to enter the history (a burst's, while it is open). An undo
        takes them back first; once they are in, nothing is left to redo. The undo manager's listeners
        hear when this changes. */
    bool hasEditsToRecord() const noexcept { return ! notes.empty(); }

    /** Message thread: the burst's gesture has ended. */
    void burstEnded (const Burst& burst) noexcept;

    /** Message thread, outside any parameter's listener callbacks: the user does something else, so a
        burst still open ends now. */
    void endBurst();

    /** Any thread (lock-free but on the message thread): nothing recorded so far can be undone or
        redone any more. */
    void endHistory();

    /** Message thread, outside any parameter's listener callbacks: applies a pending end of the
        history, then puts the edits noted since into it, a transaction per step. A step still open
        goes in as far as it has come; what it changes from now on is a step of its own. */
    void updateHistory();

    /** Message thread: while one lives (an editor's undo button), ended steps reach the history within
        a few milliseconds, so that the button shows them. */
    class ScopedPolling
    {
    public:
        explicit ScopedPolling (ParameterEditRecorder& recorderToUse);
        ~ScopedPolling();

    private:
        ParameterEditRecorder& recorder;
        JUCE_DECLARE_NON_COPYABLE (ScopedPolling)
    };

    /** Message thread: what updateHistory does, but a step still open stays open (a state action
        that ends while the user holds a knob does not cut the knob's step in two). */
    void recordEndedSteps();

private:
    struct Note
    {
        int parameter;
        float before, after;
    };

    struct Step
    {
        size_t firstNote;
        juce::uint32 endsBefore; // how many ends of the history had been asked for when it began
    };

    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool gestureIsStarting) override;
    void timerCallback() override;

    void note (int index, float before, float after) noexcept;
    void makeRoomForStep (juce::uint32 ends) noexcept;
    void record (bool includingOpenStep);
    /** Whether something other than a resting burst (its gestures open between its events) holds the
        step being made open. */
    bool isHeld() const noexcept { return openGestures > burstGestures || openScopedSteps > 0 || burstEvents > 0; }
    /** Whether the step being made is still open. */
    bool isUnderway() const noexcept { return isHeld() || (burstGestures > 0 && burstStep == stepSerial); }

    juce::AudioProcessor& processor;
    juce::UndoManager& undoManager;
    // Each parameter's value as last seen, on any thread: what an edit changes from.
    std::unique_ptr<std::atomic<float>[]> lastValues;
    std::atomic<juce::uint32> endsRequested { 0 };

    // Message thread only. The notes and steps not yet in the history live in storage reserved here,
    // as the listener that notes them may not allocate.
    std::vector<bool> gestureOpen, outsideUndo;
    std::vector<bool> burstGesture; // per parameter: its open gesture opened in a burst's event
    int openGestures = 0;
    int burstGestures = 0;
    int burstEvents = 0;
    Burst* openBurst = nullptr;
    juce::uint32 burstStep = 0;      // the step the open burst makes
    int openScopedSteps = 0;
    int stateChanges = 0;
    int pollers = 0;
    juce::uint32 endsApplied = 0;
    std::vector<Note> notes;
    std::vector<Step> steps;
    juce::uint32 stepSerial = 0;                 // of the step the next note joins
    bool stepStarted = false;                    // whether that step has a Step entry yet
    std::vector<juce::uint32> noteSerial;        // per parameter: the step of its last note
    std::vector<size_t> noteIndex;               // per parameter: where its last note is

    JUCE_DECLARE_NON_COPYABLE (ParameterEditRecorder)
};
} // namespace zv::pluginCore
