// Menus of the main panel open asynchronously. A menu answered after its editor closed does nothing,
// and a menu still open when the editor goes is closed with it. A choice is one undo step. Menus need
// a display (JUCE places them on one), hence the window tests.

#include "editor/sections/SectionsFixture.h"

namespace zv::test
{
namespace
{
using Main = Grelm2::MainComponent;

struct MenuCase
{
    const char* name;
    const char* parameterId;
    std::function<juce::Component* (Main&)> open; // opens the menu, returns its window
    int downs;                                   // keyboard steps to the item chosen
    float chosenValue;

    friend void PrintTo (const MenuCase& c, std::ostream* os) { *os << c.name; }
};

const MenuCase menuCases[] = {
    { "dualModeMenu", "crushDitherDualMode", [] (Main& m)
      {
          m.getCrushDitherControl().showDualModeMenu();
          return m.getCrushDitherControl().getOpenMenuWindow();
      }, 1, 0.0f },
    { "jitterDualModeMenu", "downsampJitterDualMode", [] (Main& m)
      {
          m.getDownsampJitterControl().showDualModeMenu();
          return m.getDownsampJitterControl().getOpenMenuWindow();
      }, 2, 1.0f },
    { "waveformMenu", "lfo1Waveform", [] (Main& m)
      {
          auto& picker = m.getLfoControlsComponent().getControls (1).getWaveformButton();
          picker.showWaveformMenu();
          return picker.getOpenMenuWindow();
      }, 4, 3.0f },
    { "noteMenu", "lfo0SyncedPeriod", [] (Main& m)
      {
          auto& knob = m.getLfoControlsComponent().getControls (0).getSyncedPeriodKnob();
          knob.showMenu (knob.getSlider());
          return knob.getOpenMenuWindow();
      }, 31, 26.0f },
};

struct MenuLifetime : public SectionsFixture, public ::testing::WithParamInterface<MenuCase>
{
    void SetUp() override
    {
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "needs an X display: run under tools/with-display.sh";
    }

    int modalCount() const { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
};

// A menu answered while the editor lives sets its value, as one undo step.
TEST_P (MenuLifetime, AnAnswerWhileTheEditorLivesSetsTheValueAsOneUndoStep)
{
    const auto& c = GetParam();
    auto editor = openEditor();
    undo().clearUndoHistory();
    const auto before = get (c.parameterId);
    auto* window = c.open (editor->main);
    ASSERT_NE (window, nullptr);

    chooseMenuItem (*window, c.downs);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return get (c.parameterId) == c.chosenValue; })) << get (c.parameterId);
    ASSERT_TRUE (waitForTreeToCatchUp (processor.getParameterTree(), c.parameterId));
    EXPECT_EQ (countUndoSteps (processor), 1);
    processor.undo();
    EXPECT_EQ (get (c.parameterId), before);
}

// The user chose an item; the editor closed before the answer arrived: nothing happens.
TEST_P (MenuLifetime, AnAnswerArrivingAfterTheEditorClosedDoesNothing)
{
    const auto& c = GetParam();
    const auto before = get (c.parameterId);
    auto editor = openEditor();
    auto* window = c.open (editor->main);
    ASSERT_NE (window, nullptr);

    chooseMenuItem (*window, c.downs); // the answer is on its way
    editor.reset();
    EXPECT_TRUE (runMessageLoopPastTimers (100)); // it arrives
    EXPECT_EQ (get (c.parameterId), before);
}

// A menu still open when the editor goes is closed with it and then deleted.
TEST_P (MenuLifetime, AMenuStillOpenIsClosedWithTheEditor)
{
    const auto& c = GetParam();
    const auto before = get (c.parameterId);
    const auto modalBefore = modalCount();
    auto editor = openEditor();
    juce::Component::SafePointer<juce::Component> window (c.open (editor->main));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (modalCount(), modalBefore + 1);

    editor.reset();
    ASSERT_NE (window, nullptr); // deleted once its close is delivered
    EXPECT_FALSE (window->isCurrentlyModal (false));
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (modalCount(), modalBefore);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return window == nullptr; }));
    EXPECT_EQ (get (c.parameterId), before);
}

INSTANTIATE_TEST_SUITE_P (MainPanel, MenuLifetime, ::testing::ValuesIn (menuCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// Choosing the dual mode already in force writes nothing and leaves no undo step.
TEST_F (SectionsFixture, ChoosingTheDualModeInForceChangesNothing)
{
    auto editor = openEditor();
    auto& dither = editor->main.getCrushDitherControl(); // per-channel by default
    undo().clearUndoHistory();
    dither.showDualModeMenu();
    ASSERT_NE (dither.getOpenMenuWindow(), nullptr);
    chooseMenuItem (*dither.getOpenMenuWindow(), 2); // "Per-Channel"
    EXPECT_TRUE (runMessageLoopUntil ([&] { return dither.getOpenMenuWindow() == nullptr; }));
    EXPECT_TRUE (runMessageLoopPastTimers (treeCopyMaxIntervalMs)); // the answer, and the tree's copy
    EXPECT_EQ (get ("crushDitherDualMode"), 1.0f);
    EXPECT_EQ (countUndoSteps (processor), 0);
}

// The note menu's items act a moment after the menu closes; an item acting after the editor closed
// does nothing.
TEST_F (SectionsFixture, ANoteItemActingAfterTheEditorClosedDoesNothing)
{
    std::function<void()> action;
    {
        auto editor = openEditor();
        juce::PopupMenu::MenuItemIterator item (editor->main.getLfoControlsComponent().getControls (0).getSyncedPeriodKnob().getMenu());
        ASSERT_TRUE (item.next());
        action = item.getItem().action;
    }
    action();
    EXPECT_EQ (get ("lfo0SyncedPeriod"), 19.0f);
}
} // namespace
} // namespace zv::test
