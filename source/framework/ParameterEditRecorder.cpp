#include "framework/ParameterEditRecorder.h"

#include <algorithm>
#include <utility>

namespace zv::pluginCore
{
namespace
{
    bool onMessageThread() noexcept { return juce::MessageManager::existsAndIsCurrentThread(); }

    // How many steps, each holding every parameter at most once, wait for the history at most. The
    // message thread records them long before (a few milliseconds after each ends, or when the history
    // is used); only a program that never returns to its message loop could make more.
    constexpr size_t maxPendingSteps = 64;

    // How soon an ended step reaches the history while an undo button shows it.
    constexpr int pollMilliseconds = 20;

    /** One step's parameter changes: each parameter's value before the step and after it. */
    class ParameterEdits : public juce::UndoableAction
    {
    public:
        struct Edit
        {
            juce::AudioProcessorParameter* parameter;
            float before, after;
        };

        explicit ParameterEdits (std::vector<Edit> editsMade) : edits (std::move (editsMade)) {}

        bool perform() override
        {
            // The values are in place when the step is made; only a redo sets them.
            if (! std::exchange (inPlace, false))
                for (const auto& edit : edits)
                    edit.parameter->setValueNotifyingHost (edit.after);
            return true;
        }

        bool undo() override
        {
            for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
                edit->parameter->setValueNotifyingHost (edit->before);
            return true;
        }

        int getSizeInUnits() override { return static_cast<int> (sizeof (*this) + edits.size() * sizeof (Edit)); }

    private:
        std::vector<Edit> edits;
        bool inPlace = true;
    };
} // namespace

ParameterEditRecorder::ParameterEditRecorder (juce::AudioProcessor& processorToWatch, juce::UndoManager& undo)
    : processor (processorToWatch), undoManager (undo)
{
    const auto& parameters = processor.getParameters();
    const auto count = static_cast<size_t> (parameters.size());

    lastValues = std::make_unique<std::atomic<float>[]> (count);
    gestureOpen.assign (count, false);
    outsideUndo.assign (count, false);
    burstGesture.assign (count, false);
    noteSerial.assign (count, 0);
    noteIndex.assign (count, 0);
    notes.reserve (juce::jmax<size_t> (1, count) * maxPendingSteps);
    steps.reserve (maxPendingSteps);

    for (size_t i = 0; i < count; ++i)
    {
        lastValues[i].store (parameters.getUnchecked (static_cast<int> (i))->getValue());
        parameters.getUnchecked (static_cast<int> (i))->addListener (this);
    }
}

ParameterEditRecorder::~ParameterEditRecorder()
{
    stopTimer();

    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void ParameterEditRecorder::keepOutOfUndo (const juce::AudioProcessorParameter& parameter)
{
    const auto index = static_cast<size_t> (parameter.getParameterIndex());
    if (index < outsideUndo.size())
        outsideUndo[index] = true;
}

//==============================================================================
ParameterEditRecorder::ScopedStateChange::ScopedStateChange (ParameterEditRecorder& recorderToUse)
    : recorder (recorderToUse), counted (onMessageThread())
{
    if (! counted)
        return;

    // The state may set a parameter inside a gesture of its own (a locked one): never inside a burst's.
    recorder.endBurst();
    ++recorder.stateChanges;
}

ParameterEditRecorder::ScopedStateChange::~ScopedStateChange()
{
    if (counted)
        --recorder.stateChanges;
}

ParameterEditRecorder::ScopedStep::ScopedStep (ParameterEditRecorder& recorderToUse) : recorder (recorderToUse)
{
    jassert (onMessageThread());

    // Another action: a burst still open is a step of its own, and its parameter gets no second gesture.
    recorder.endBurst();

    if (! recorder.isUnderway())
    {
        ++recorder.stepSerial;
        recorder.stepStarted = false;
    }

    ++recorder.openScopedSteps;
}

ParameterEditRecorder::ScopedStep::~ScopedStep()
{
    if (--recorder.openScopedSteps == 0 && ! recorder.isUnderway())
        recorder.record (true);
}

ParameterEditRecorder::ScopedPolling::ScopedPolling (ParameterEditRecorder& recorderToUse) : recorder (recorderToUse)
{
    jassert (onMessageThread());

    if (recorder.pollers++ == 0)
        recorder.startTimer (pollMilliseconds);

    recorder.record (false);
}

ParameterEditRecorder::ScopedPolling::~ScopedPolling()
{
    if (--recorder.pollers == 0)
        recorder.stopTimer();

    recorder.record (false);
}

ParameterEditRecorder::ScopedBurstEvent::ScopedBurstEvent (ParameterEditRecorder& recorderToUse, Burst& burst)
    : recorder (recorderToUse)
{
    jassert (onMessageThread());

    // Another burst ends here; so does this one when a step began since its last event: its gesture
    // opens again, as a step of its own.
    if (recorder.openBurst != &burst || (recorder.burstGestures > 0 && recorder.burstStep != recorder.stepSerial))
        recorder.endBurst();

    recorder.openBurst = &burst;
    ++recorder.burstEvents;
}

ParameterEditRecorder::ScopedBurstEvent::~ScopedBurstEvent()
{
    // Between its events a burst's edits wait, open: an undo button shows them at once.
    if (--recorder.burstEvents == 0 && recorder.hasEditsToRecord())
        recorder.undoManager.sendSynchronousChangeMessage();
}

void ParameterEditRecorder::burstEnded (const Burst& burst) noexcept
{
    if (openBurst == &burst)
        openBurst = nullptr;
}

void ParameterEditRecorder::endBurst()
{
    jassert (onMessageThread());

    if (auto* burst = std::exchange (openBurst, nullptr))
        burst->endBurstGesture();
}

//==============================================================================
void ParameterEditRecorder::endHistory()
{
    ++endsRequested;

    if (onMessageThread())
        record (true);
}

void ParameterEditRecorder::updateHistory()
{
    jassert (onMessageThread());
    // The history is used for an action of the user's (an undo, a load): a burst ends before it.
    endBurst();
    record (true);
}

void ParameterEditRecorder::recordEndedSteps()
{
    jassert (onMessageThread());
    record (false);
}

void ParameterEditRecorder::timerCallback()
{
    record (false);
}

void ParameterEditRecorder::record (bool includingOpenStep)
{
    // Never from inside an undo or redo: the undo manager is walking its history then.
    if (undoManager.isPerformingUndoRedo())
        return;

    const auto ends = endsRequested.load();
    if (ends != endsApplied)
    {
        endsApplied = ends;
        undoManager.clearUndoHistory();
    }

    // The step still being made is the last one; left out, it stays as it is.
    const bool openStepPending = stepStarted && isUnderway();
    const auto recorded = openStepPending && ! includingOpenStep ? steps.size() - 1 : steps.size();
    const auto& parameters = processor.getParameters();

    for (size_t s = 0; s < recorded; ++s)
    {
        // Made before an end of the history: ended with it.
        if (steps[s].endsBefore != ends)
            continue;

        const auto end = s + 1 < steps.size() ? steps[s + 1].firstNote : notes.size();
        std::vector<ParameterEdits::Edit> edits;

        for (auto n = steps[s].firstNote; n < end; ++n)
        {
            const auto& made = notes[n];
            auto* parameter = parameters.getUnchecked (made.parameter);
            auto same = std::find_if (edits.begin(), edits.end(), [parameter] (const auto& e) { return e.parameter == parameter; });

            if (same != edits.end())
                same->after = made.after;
            else
                edits.push_back ({ parameter, made.before, made.after });
        }

        edits.erase (std::remove_if (edits.begin(), edits.end(), [] (const auto& e) { return e.before == e.after; }), edits.end());

        if (! edits.empty())
        {
            undoManager.beginNewTransaction();
            undoManager.perform (new ParameterEdits (std::move (edits)));
        }
    }

    if (recorded == steps.size())
    {
        // What waited left no step (its edits came back to where they began): the buttons hear of it.
        if (! notes.empty())
            undoManager.sendChangeMessage();

        notes.clear();
        steps.clear();

        // A step still open goes on as a step of its own: the history holds what it did so far.
        if (stepStarted && isUnderway())
            ++stepSerial;

        stepStarted = false;
        return;
    }

    // Only the open step is left: its notes move to the front of the storage.
    const auto first = steps.back().firstNote;
    notes.erase (notes.begin(), notes.begin() + static_cast<std::ptrdiff_t> (first));
    steps.erase (steps.begin(), steps.end() - 1);
    steps.front().firstNote = 0;

    for (size_t p = 0; p < noteSerial.size(); ++p)
        if (noteSerial[p] == stepSerial)
            noteIndex[p] -= first;
}

//==============================================================================
void ParameterEditRecorder::note (int index, float before, float after) noexcept
{
    // Runs under the parameter's lock, which the audio thread may be waiting for: it only writes into
    // the storage reserved for it.
    const auto slot = static_cast<size_t> (index);
    const auto ends = endsRequested.load();

    // The history was ended while the step was being made: what follows is a step of the new one.
    if (stepStarted && steps.back().endsBefore != ends)
    {
        ++stepSerial;
        stepStarted = false;
    }

    if (stepStarted && noteSerial[slot] == stepSerial)
    {
        notes[noteIndex[slot]].after = after;
        return;
    }

    if (! stepStarted)
    {
        makeRoomForStep (ends);
        steps.push_back ({ notes.size(), ends });
        stepStarted = true;
    }

    // Each step holds a parameter once, so the storage holds every step it has room for.
    if (notes.size() == notes.capacity())
    {
        jassertfalse;
        return;
    }

    noteSerial[slot] = stepSerial;
    noteIndex[slot] = notes.size();
    notes.push_back ({ index, before, after });
}

void ParameterEditRecorder::makeRoomForStep (juce::uint32 ends) noexcept
{
    // Runs where note() does: it moves what the reserved storage holds, and allocates nothing. Only a
    // program that never returns to its message loop makes so many steps (nothing records them).
    if (steps.size() < steps.capacity())
        return;

    // Steps made before an end of the history are never recorded: their room is free.
    size_t ended = 0;
    while (ended < steps.size() && steps[ended].endsBefore != ends)
        ++ended;

    if (ended > 0)
    {
        const auto freed = ended < steps.size() ? steps[ended].firstNote : notes.size();
        notes.erase (notes.begin(), notes.begin() + static_cast<std::ptrdiff_t> (freed));
        steps.erase (steps.begin(), steps.begin() + static_cast<std::ptrdiff_t> (ended));
        for (auto& step : steps)
            step.firstNote -= freed;
        return;
    }

    // Else the two oldest steps become one: coarser, but no edit is lost, and each parameter is
    // still in it once (its value before the first, after the second).
    jassert (steps.size() >= 2);
    const auto second = steps[1].firstNote;
    const auto end = steps.size() > 2 ? steps[2].firstNote : notes.size();
    auto kept = second;

    for (auto n = second; n < end; ++n)
    {
        const auto firstEnd = notes.begin() + static_cast<std::ptrdiff_t> (second);
        const auto same = std::find_if (notes.begin(), firstEnd, [&] (const Note& m) { return m.parameter == notes[n].parameter; });

        if (same != firstEnd)
            same->after = notes[n].after;
        else
            notes[kept++] = notes[n];
    }

    const auto removed = end - kept;
    notes.erase (notes.begin() + static_cast<std::ptrdiff_t> (kept), notes.begin() + static_cast<std::ptrdiff_t> (end));
    steps.erase (steps.begin() + 1);
    for (size_t s = 1; s < steps.size(); ++s)
        steps[s].firstNote -= removed;
}

void ParameterEditRecorder::parameterValueChanged (int index, float newValue)
{
    // On any thread, the audio thread too: only the atomic store before we know it is the message thread.
    const auto slot = static_cast<size_t> (index);
    if (slot >= gestureOpen.size())
        return;

    const auto before = lastValues[slot].exchange (newValue);

    // Only what a control changes inside the gesture it holds on that very parameter (a burst's
    // gesture is held only while one of its events is handled).
    if (! onMessageThread() || ! gestureOpen[slot] || stateChanges > 0 || outsideUndo[slot]
        || undoManager.isPerformingUndoRedo() || before == newValue || (burstGesture[slot] && burstEvents == 0))
        return;

    note (index, before, newValue);
}

void ParameterEditRecorder::parameterGestureChanged (int index, bool gestureIsStarting)
{
    const auto slot = static_cast<size_t> (index);
    if (! onMessageThread() || slot >= gestureOpen.size() || gestureOpen[slot] == gestureIsStarting)
        return;

    if (gestureIsStarting)
    {
        // The first gesture to open begins a step; those it brings along (a linked level) join it. A
        // resting burst brings none: what opens between its events is a step of its own.
        const bool joins = openGestures > burstGestures || openScopedSteps > 0 || (burstEvents > 0 && burstGestures > 0);
        if (! joins)
        {
            ++stepSerial;
            stepStarted = false;
        }

        if (burstEvents > 0)
        {
            burstGesture[slot] = true;
            ++burstGestures;
            burstStep = stepSerial;
        }
    }
    else if (burstGesture[slot])
    {
        burstGesture[slot] = false;
        --burstGestures;
    }

    gestureOpen[slot] = gestureIsStarting;
    openGestures += gestureIsStarting ? 1 : -1;
}
} // namespace zv::pluginCore
