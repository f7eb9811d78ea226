#include "framework/ParameterEditRecorder.h"

#include <algorithm>
#include <utility>

namespace zv::pluginCore
{
namespace
{
    bool onMessageThread() noexcept { return juce::MessageManager::existsAndIsCurrentThread(); }

    /** One step's parameter changes: each parameter's value before the step and after it. */
    class ParameterEdits : public juce::UndoableAction
    {
    public:
        struct Edit
        {
            juce::AudioProcessorParameter* parameter;
            float before, after;
        };

        ParameterEdits (std::vector<Edit> editsMade, bool alreadyInPlace)
            : edits (std::move (editsMade)), inPlace (alreadyInPlace)
        {
        }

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

        // A step holds each parameter once, from its first value to its last.
        juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
        {
            const auto* later = dynamic_cast<const ParameterEdits*> (next);
            if (later == nullptr)
                return nullptr;

            auto merged = edits;
            for (const auto& edit : later->edits)
            {
                auto same = std::find_if (merged.begin(), merged.end(), [&] (const Edit& e) { return e.parameter == edit.parameter; });
                if (same != merged.end())
                    same->after = edit.after;
                else
                    merged.push_back (edit);
            }

            return new ParameterEdits (std::move (merged), false);
        }

    private:
        std::vector<Edit> edits;
        bool inPlace;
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

    for (size_t i = 0; i < count; ++i)
    {
        lastValues[i].store (parameters.getUnchecked (static_cast<int> (i))->getValue());
        parameters.getUnchecked (static_cast<int> (i))->addListener (this);
    }
}

ParameterEditRecorder::~ParameterEditRecorder()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void ParameterEditRecorder::keepOutOfUndo (const juce::AudioProcessorParameter& parameter)
{
    const auto index = static_cast<size_t> (parameter.getParameterIndex());
    if (index < outsideUndo.size())
        outsideUndo[index] = true;
}

ParameterEditRecorder::ScopedStateChange::ScopedStateChange (ParameterEditRecorder& recorderToUse)
    : recorder (recorderToUse), counted (onMessageThread())
{
    if (counted)
        ++recorder.stateChanges;
}

ParameterEditRecorder::ScopedStateChange::~ScopedStateChange()
{
    if (counted)
        --recorder.stateChanges;
}

void ParameterEditRecorder::endHistory()
{
    endPending.store (true);

    if (onMessageThread())
        applyPendingEnd();
}

void ParameterEditRecorder::applyPendingEnd()
{
    jassert (onMessageThread());

    // Never from inside an undo or redo: the undo manager is walking its history then.
    if (! undoManager.isPerformingUndoRedo() && endPending.exchange (false))
        undoManager.clearUndoHistory();
}

void ParameterEditRecorder::parameterValueChanged (int index, float newValue)
{
    // On any thread, the audio thread too: only the atomic store before we know it is the message thread.
    const auto slot = static_cast<size_t> (index);
    if (slot >= gestureOpen.size())
        return;

    const auto before = lastValues[slot].exchange (newValue);

    if (! onMessageThread() || openGestures == 0 || stateChanges > 0 || outsideUndo[slot]
        || undoManager.isPerformingUndoRedo() || before == newValue)
        return;

    // A restore on another thread ended the history meanwhile: this edit starts the new one.
    applyPendingEnd();
    undoManager.perform (new ParameterEdits ({ { processor.getParameters().getUnchecked (index), before, newValue } }, true));
}

void ParameterEditRecorder::parameterGestureChanged (int index, bool gestureIsStarting)
{
    const auto slot = static_cast<size_t> (index);
    if (! onMessageThread() || slot >= gestureOpen.size() || gestureOpen[slot] == gestureIsStarting)
        return;

    gestureOpen[slot] = gestureIsStarting;
    openGestures += gestureIsStarting ? 1 : -1;
}
} // namespace zv::pluginCore
