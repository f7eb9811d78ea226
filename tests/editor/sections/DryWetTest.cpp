// The dry/wet section's link (the other level follows a user's move by the same decibels, never the
// host's) and lock (the four dry/wet identifiers join or leave the locked set together).

#include "SectionsFixture.h"

#include <thread>
#include <vector>

namespace zv::test
{
namespace
{
enum class Mover
{
    userMovesWet,
    userMovesDry,
    hostMovesWet,
    hostMovesDry
};

struct LinkCase
{
    const char* name;
    bool linked;
    float dry, wet;     // when the link is taken
    Mover mover;
    float moveTo;
    float dryAfter, wetAfter;

    friend void PrintTo (const LinkCase& c, std::ostream* os) { *os << c.name; }
};

const LinkCase linkCases[] = {
    { "wetUpMovesDryUp", true, -6.0f, -12.0f, Mover::userMovesWet, -3.0f, 3.0f, -3.0f },
    { "dryDownMovesWetDown", true, -6.0f, -12.0f, Mover::userMovesDry, -20.0f, -20.0f, -26.0f },
    { "dryStopsAtItsTop", true, -6.0f, -12.0f, Mover::userMovesWet, 18.0f, 18.0f, 18.0f },
    { "wetStopsAtItsBottom", true, -6.0f, -12.0f, Mover::userMovesDry, -45.0f, -45.0f, -48.0f },
    { "positiveOffset", true, -10.0f, 2.0f, Mover::userMovesDry, 0.0f, 0.0f, 12.0f },
    { "hostAutomationOfWetMovesOnlyWet", true, -6.0f, -12.0f, Mover::hostMovesWet, -3.0f, -6.0f, -3.0f },
    { "hostAutomationOfDryMovesOnlyDry", true, -6.0f, -12.0f, Mover::hostMovesDry, 0.0f, 0.0f, -12.0f },
    { "unlinkedWetMovesAlone", false, -6.0f, -12.0f, Mover::userMovesWet, -3.0f, -6.0f, -3.0f },
};

struct DryWetLink : public SectionsFixture, public ::testing::WithParamInterface<LinkCase>
{
};

/** What a drag does to the slider's callbacks, without pixel arithmetic: drag start, values, drag end. */
void userMoves (juce::Slider& slider, float value)
{
    const juce::Slider::ScopedDragNotification drag (slider);
    slider.setValue (value, juce::sendNotificationSync);
}

TEST_P (DryWetLink, TheOtherLevelFollowsOnlyTheUser)
{
    const auto& c = GetParam();
    auto editor = openEditor();
    auto& section = editor->main.getDryWetComponent();

    set ("dry", c.dry);
    set ("wet", c.wet);
    set ("dryWetLink", c.linked ? 1.0f : 0.0f);
    if (c.linked)
    {
        EXPECT_FLOAT_EQ (section.getLinkOffset(), c.wet - c.dry);
    }

    switch (c.mover)
    {
        case Mover::userMovesWet: userMoves (section.getWetLevelControl().getSlider(), c.moveTo); break;
        case Mover::userMovesDry: userMoves (section.getDryLevelControl().getSlider(), c.moveTo); break;
        case Mover::hostMovesWet: set ("wet", c.moveTo); break;
        case Mover::hostMovesDry: set ("dry", c.moveTo); break;
    }
    runMessageLoopPastTimers (20);

    EXPECT_NEAR (get ("dry"), c.dryAfter, 0.01f);
    EXPECT_NEAR (get ("wet"), c.wetAfter, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Levels, DryWetLink, ::testing::ValuesIn (linkCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The offset is the one at the moment the link is switched on, and at construction when already on.
TEST_F (SectionsFixture, TheLinkOffsetIsTakenWhenTheLinkIsSwitchedOn)
{
    set ("dry", -3.0f);
    set ("wet", 6.0f);
    set ("dryWetLink", 1.0f);
    {
        auto editor = openEditor();
        EXPECT_FLOAT_EQ (editor->main.getDryWetComponent().getLinkOffset(), 9.0f);
    }

    auto editor = openEditor();
    auto& section = editor->main.getDryWetComponent();
    set ("dryWetLink", 0.0f);
    set ("wet", -12.0f);
    EXPECT_FLOAT_EQ (section.getLinkOffset(), 9.0f); // off: nothing taken
    set ("dryWetLink", 1.0f);
    EXPECT_FLOAT_EQ (section.getLinkOffset(), -9.0f);
}

// A host may set the levels and the link on its own thread as the editor opens, so that their values
// reach the editor later, by message, the link's first (JUCE's VST3 wrapper delivers a session's first
// values so). A gesture keeps the distance the parameters have when it starts.
TEST_F (SectionsFixture, AGestureKeepsTheOffsetTheLevelsHaveWhenItStartsWhateverArrivedFirst)
{
    auto editor = openEditor();
    auto& section = editor->main.getDryWetComponent();
    std::thread host ([this]
    {
        set ("dryWetLink", 1.0f);
        set ("dry", -12.0f);
        set ("wet", -6.0f);
    });
    host.join();
    runMessageLoopPastTimers (50);

    userMoves (section.getWetLevelControl().getSlider(), -3.0f);
    EXPECT_NEAR (get ("dry"), -9.0f, 0.01f);
    userMoves (section.getDryLevelControl().getSlider(), -20.0f);
    EXPECT_NEAR (get ("wet"), -14.0f, 0.01f);
}

//==============================================================================
// Names as plain text: gtest keeps its cases past JUCE's leak counters.
struct LockCase
{
    const char* name;
    std::vector<const char*> before;
    bool lock;
    std::vector<const char*> after;

    static juce::StringArray names (const std::vector<const char*>& list) { return { list.data(), (int) list.size() }; }

    friend void PrintTo (const LockCase& c, std::ostream* os) { *os << c.name; }
};

const LockCase lockCases[] = {
    { "lockAddsAllFour", {}, true, { "wet", "dry", "wetEnabled", "dryEnabled" } },
    { "lockKeepsOthersAndAddsOnlyWhatIsMissing", { "drive", "dry" }, true, { "drive", "dry", "wet", "wetEnabled", "dryEnabled" } },
    { "unlockRemovesExactlyTheFour", { "drive", "wet", "dry", "wetEnabled", "dryEnabled", "crush" }, false, { "drive", "crush" } },
    { "unlockOfNothingLockedChangesNothing", { "drive" }, false, { "drive" } },
    { "namesAreCaseSensitive", { "Wet" }, true, { "Wet", "wet", "dry", "wetEnabled", "dryEnabled" } },
};

struct DryWetLock : public SectionsFixture, public ::testing::WithParamInterface<LockCase>
{
};

TEST_P (DryWetLock, TheLockButtonEditsTheLockedSet)
{
    const auto& c = GetParam();
    processor.setLockedParameters (LockCase::names (c.before));
    auto editor = openEditor();
    auto& lock = editor->main.getDryWetComponent().getLockButton();
    EXPECT_EQ (lock.getToggleState(), LockCase::names (c.before).contains ("wet"));

    // Put the button in the opposite state first, without a click, so that the click gives `lock`.
    lock.setToggleState (! c.lock, juce::dontSendNotification);
    lock.triggerClick();
    runMessageLoopPastTimers (20);

    EXPECT_EQ (lock.getToggleState(), c.lock);
    EXPECT_EQ (processor.getLockedParameters(), LockCase::names (c.after));
}

INSTANTIATE_TEST_SUITE_P (LockedSet, DryWetLock, ::testing::ValuesIn (lockCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// Locked levels survive a preset or state load.
TEST_F (SectionsFixture, LockedLevelsKeepTheirValuesThroughAStateLoad)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state); // dry and wet at -6

    auto editor = openEditor();
    auto& lock = editor->main.getDryWetComponent().getLockButton();
    set ("wet", 3.0f);
    lock.triggerClick();
    runMessageLoopPastTimers (20);
    ASSERT_TRUE (lock.getToggleState());

    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_NEAR (get ("wet"), 3.0f, 0.01f);
}

// Switching a path off greys its level, nothing else.
TEST_F (SectionsFixture, APathSwitchedOffGreysItsLevelOnly)
{
    auto editor = openEditor();
    auto& section = editor->main.getDryWetComponent();
    set ("dryEnabled", 0.0f);
    EXPECT_FALSE (section.getDryLevelControl().isEnabled());
    EXPECT_TRUE (section.getWetLevelControl().isEnabled());
    EXPECT_TRUE (section.getDryEnableControl().isEnabled());
    set ("dryEnabled", 1.0f);
    set ("wetEnabled", 0.0f);
    EXPECT_TRUE (section.getDryLevelControl().isEnabled());
    EXPECT_FALSE (section.getWetLevelControl().isEnabled());
}
} // namespace
} // namespace zv::test
