#pragma once

#include "presets/StateLock.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace zv::pluginCore
{
/** A tree of the processor's state that editors watch ("Data", "Settings") and that a host's save
    and restore reach on whatever thread the host uses.

    The live tree belongs to the message thread: only there is it changed, so its listeners hear of
    every change there. Saves read a copy kept under the state lock, which follows every change of the
    live tree. A loaded tree is merged into the copy at once and into the live tree once the action
    has ended, on the message thread. */
class MessageThreadTree : private juce::ValueTree::Listener
{
public:
    /** Both outlive this. */
    MessageThreadTree (juce::ValueTree& liveTree, StateLock& stateLock);
    ~MessageThreadTree() override;

    /** Inside a state action: the tree as a save sees it. */
    const juce::ValueTree& getForSaving() const noexcept { return copy; }

    /** Inside a state action: folds a loaded tree in (see mergeValueTrees). */
    void merge (const juce::ValueTree& loaded);

    /** Message thread, outside any action: the live tree takes the loads left for it; its listeners
        hear of them now. */
    void applyPendingMerges();

private:
    void refreshCopy();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { refreshCopy(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { refreshCopy(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { refreshCopy(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { refreshCopy(); }
    void valueTreeRedirected (juce::ValueTree&) override { refreshCopy(); }

    juce::ValueTree& live;
    StateLock& lock;
    juce::ValueTree copy;                  // under the lock
    std::vector<juce::ValueTree> pending;  // under the lock: loads the live tree has yet to take

    JUCE_DECLARE_NON_COPYABLE (MessageThreadTree)
};

/** Folds a loaded tree into a live one without replacing it, so listeners on the live tree stay attached. */
void mergeValueTrees (const juce::ValueTree& source, juce::ValueTree& target, juce::UndoManager* undoManager);
} // namespace zv::pluginCore
