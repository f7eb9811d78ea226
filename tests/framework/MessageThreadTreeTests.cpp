// A tree of the state that editors watch on the message thread while a host saves and restores it
// on a thread of its own.

#include "framework/MessageThreadTree.h"
#include "support/EditorTestUtils.h"

#include <gtest/gtest.h>

#include <thread>

using zv::pluginCore::MessageThreadTree;
using zv::pluginCore::StateLock;

namespace
{
const juce::Identifier tab ("TAB");

/** Records each change it hears and whether it heard it on the message thread. */
struct ThreadRecordingListener : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { record(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { record(); }

    void record()
    {
        ++changes;
        offMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
    }

    int changes = 0, offMessageThread = 0;
};

/** What the processor does with the tree's pending loads: takes them when an action ends. */
struct Processor : StateLock::Client
{
    Processor() { lock.addClient (this); }
    ~Processor() override { lock.removeClient (this); }
    void stateActionsEnded() override { tree.applyPendingMerges(); }

    juce::ValueTree live { "Settings" };
    StateLock lock;
    MessageThreadTree tree { live, lock };
};

juce::ValueTree loadedWithTab (int value)
{
    juce::ValueTree loaded ("Settings");
    juce::ValueTree view ("UIVIEW");
    view.setProperty (tab, value, nullptr);
    loaded.appendChild (view, nullptr);
    return loaded;
}

int savedTab (Processor& p)
{
    const StateLock::ScopedAction action (p.lock);
    return p.tree.getForSaving().getChildWithName ("UIVIEW")[tab];
}
} // namespace

// A restore on a host's thread: a save right after it, on that thread, has the restored tree; the
// live tree takes it on the message thread, where its listeners hear of it.
TEST (MessageThreadTree, ARestoreOnAnotherThreadReachesTheLiveTreeOnTheMessageThread)
{
    Processor p;
    p.live.appendChild (juce::ValueTree ("UIVIEW"), nullptr);
    p.live.getChildWithName ("UIVIEW").setProperty (tab, 0, nullptr);
    ThreadRecordingListener listener;
    p.live.addListener (&listener);

    int savedOnHostThread = -1;
    std::thread host ([&] {
        {
            const StateLock::ScopedAction action (p.lock);
            p.tree.merge (loadedWithTab (1));
        }
        savedOnHostThread = savedTab (p);
    });
    host.join();

    EXPECT_EQ (savedOnHostThread, 1);
    EXPECT_TRUE (zv::test::runMessageLoopUntil ([&] { return static_cast<int> (p.live.getChildWithName ("UIVIEW")[tab]) == 1; }));
    EXPECT_GT (listener.changes, 0);
    EXPECT_EQ (listener.offMessageThread, 0);
    EXPECT_EQ (savedTab (p), 1);
    p.live.removeListener (&listener);
}

// A change the user makes on the message thread is what the next save sees, and a load still on its
// way to the live tree is not lost under it.
TEST (MessageThreadTree, SavesFollowTheLiveTreeAndKeepLoadsOnTheirWay)
{
    Processor p;
    p.live.appendChild (juce::ValueTree ("UIVIEW"), nullptr);

    p.live.getChildWithName ("UIVIEW").setProperty (tab, 1, nullptr);
    EXPECT_EQ (savedTab (p), 1);

    std::thread host ([&] {
        const StateLock::ScopedAction action (p.lock);
        p.tree.merge (loadedWithTab (0));
    });
    host.join();

    // The live tree changes again before the load arrives: the save still holds the load.
    p.live.setProperty ("other", 3, nullptr);
    EXPECT_EQ (savedTab (p), 0);

    EXPECT_TRUE (zv::test::runMessageLoopUntil ([&] { return static_cast<int> (p.live.getChildWithName ("UIVIEW")[tab]) == 0; }));
    EXPECT_EQ (savedTab (p), 0);
}
