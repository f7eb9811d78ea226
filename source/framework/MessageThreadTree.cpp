/*
 * Keeps a lock-guarded copy of a live tree that only the message thread changes, refreshing it
 * from every listener callback so a save from any thread sees current state. A loaded tree is
 * merged into the copy at once and held in pending. applyPendingMerges later folds pending into
 * the live tree on the message thread. mergeValueTrees does the folding in place: it copies
 * properties and pairs children by type and position.
 */
#include "framework/MessageThreadTree.h"

#include <map>

namespace zv::pluginCore
{
MessageThreadTree::MessageThreadTree (juce::ValueTree& liveTree, StateLock& stateLock)
    : live (liveTree), lock (stateLock), copy (liveTree.createCopy())
{
    // Each kind of change on the live tree calls refreshCopy through the listener overrides, so
    // the copy never lags behind it.
    live.addListener (this);
}

MessageThreadTree::~MessageThreadTree()
{
    live.removeListener (this);
}

void MessageThreadTree::merge (const juce::ValueTree& loaded)
{
    jassert (lock.isHeldByCurrentThread());
    mergeValueTrees (loaded, copy, nullptr);
    pending.push_back (loaded);
    lock.noticeRaised();
}

void MessageThreadTree::refreshCopy()
{
    // Loads not yet in the live tree stay in the copy: merging the same tree twice changes nothing.
    const StateLock::ScopedLock hold (lock);
    copy = live.createCopy();
    for (const auto& loaded : pending)
        mergeValueTrees (loaded, copy, nullptr);
}

void MessageThreadTree::applyPendingMerges()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    std::vector<juce::ValueTree> loads;
    {
        const StateLock::ScopedLock hold (lock);
        // Taken as a copy so the lock is released before the live tree's listeners run; they take
        // it again in refreshCopy.
        loads = pending;
    }

    // Outside the lock, so its listeners may do as they like. They are kept pending until the live
    // tree has them all, so that a save meanwhile still sees each whole.
    for (const auto& loaded : loads)
        mergeValueTrees (loaded, live, nullptr);

    const StateLock::ScopedLock hold (lock);
    // Only the loads taken above are dropped; any merged meanwhile stay pending and are laid over
    // the fresh copy.
    pending.erase (pending.begin(), pending.begin() + static_cast<std::ptrdiff_t> (juce::jmin (loads.size(), pending.size())));
    copy = live.createCopy();
    for (const auto& loaded : pending)
        mergeValueTrees (loaded, copy, nullptr);
}

//==============================================================================
void mergeValueTrees (const juce::ValueTree& source, juce::ValueTree& target, juce::UndoManager* undoManager)
{
    if (! target.isValid())
        return;

    if (source != target)
        target.copyPropertiesFrom (source, undoManager);

    using Groups = std::map<juce::String, std::vector<juce::ValueTree>>;
    const auto group = [] (const juce::ValueTree& tree) {
        Groups groups;
        for (const auto& child : tree)
            groups[child.getType().toString()].push_back (child);
        return groups;
    };

    const auto sourceGroups = group (source);
    const auto targetGroups = group (target);

    // Children pair by type and order. A target with three "Slot" children and a source with two
    // loses its third Slot. Removal runs from the back.
    for (const auto& [type, children] : targetGroups)
    {
        const auto found = sourceGroups.find (type);
        const size_t keep = found != sourceGroups.end() ? found->second.size() : 0;
        for (size_t i = children.size(); i > keep; --i)
            target.removeChild (children[i - 1], undoManager);
    }

    for (const auto& [type, children] : sourceGroups)
    {
        const auto found = targetGroups.find (type);
        const size_t paired = found != targetGroups.end() ? std::min (children.size(), found->second.size()) : 0;

        for (size_t i = 0; i < paired; ++i)
        {
            auto targetChild = found->second[i];
            mergeValueTrees (children[i], targetChild, undoManager);
        }

        // Unpaired source children go in as copies, so the target never shares nodes with the
        // loaded tree.
        for (size_t i = paired; i < children.size(); ++i)
            target.appendChild (children[i].createCopy(), undoManager);
    }
}
} // namespace zv::pluginCore
