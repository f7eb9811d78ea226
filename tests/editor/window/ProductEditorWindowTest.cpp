// The product editor where a real display matters: on screen, an idle editor costs nothing; menus open
// inside the window and close with it. A virtual X display of 1920 x 1080 with a window manager
// (tools/with-display.sh). Labelled "window".

#include "editor/KnobDrawingSources.h"
#include "editor/PluginAudioProcessorEditor.h"
#include "editor/PluginEntry.h"
#include "editor_framework/PluginSliderControl.h"
#include "support/EditorTestUtils.h"
#include "support/TestEditor.h"
#include "support/TestPlatform.h"
#include "support/WindowTests.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
namespace
{
using test::movePointerTo;
using test::openModals;
using test::showOnScreen;

struct ProductEditorWindow : public ::testing::Test
{
    void SetUp() override { test::requireVirtualScreen(); }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test::deliverPendingMessages();
    }

    std::unique_ptr<PluginAudioProcessorEditor> openEditor (int width, int height)
    {
        processor->setEditorSize (width, height);
        return std::unique_ptr<PluginAudioProcessorEditor> (dynamic_cast<PluginAudioProcessorEditor*> (processor->createEditor()));
    }

    test::ScopedTestPlatform platform;
    std::unique_ptr<PluginAudioProcessor> processor = createPluginProcessor();
};

//==============================================================================
// With the pointer away and nothing changing, nothing of the editor is painted for a second.
TEST_F (ProductEditorWindow, AnIdleEditorRepaintsNothing)
{
    auto editor = openEditor (1270, 500);
    ASSERT_NE (editor, nullptr);
    test::PaintCounter counter;
    editor->addAndMakeVisible (counter);
    counter.setBounds (editor->getLocalBounds());

    showOnScreen (*editor);
    movePointerTo (editor->getScreenBounds().getCentre());
    movePointerTo ({ 1915, 1075 });

    // The window manager's and the pointer's last events may arrive late on a busy machine: wait
    // until a quiet moment first (an editor that never stops painting never has one).
    const auto quiet = test::runMessageLoopUntil ([&]
    {
        counter.paints = 0;
        test::runMessageLoop (300);
        return counter.paints.load() == 0;
    });
    ASSERT_TRUE (quiet) << "the editor kept painting";

    counter.paints = 0;
    test::runMessageLoop (1000);
    EXPECT_EQ (counter.paints.load(), 0);

    // The counter sees paints at all: a change of what the footer shows repaints it.
    auto* oversampling = processor->getParameterTree().getParameter ("oversampling");
    oversampling->setValueNotifyingHost (oversampling->convertTo0to1 (2.0f));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return counter.paints.load() > 0; }));
}

TEST_F (ProductEditorWindow, TheChoiceMenuOpensInsideTheWindowAndClosesWithTheEditor)
{
    auto editor = openEditor (1270, 500);
    showOnScreen (*editor);
    auto& box = editor->getFooter().oversamplingControl.comboControl.getComboBox();
    const auto before = box.getSelectedItemIndex();

    box.showPopup();
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return openModals() > 0; }));

    // The menu is a child of the editor: it opens inside the plug-in's window.
    auto* menu = test::findMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (editor->getLocalBounds().contains (menu->getBounds()));

    editor.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return openModals() == 0; }));
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    auto* oversampling = processor->getParameterTree().getParameter ("oversampling");
    EXPECT_EQ (juce::roundToInt (oversampling->convertFrom0to1 (oversampling->getValue())), before);
}

//==============================================================================
// The value text over a note-value knob opens its note menu on a click.
struct NoteKnob : public pluginCore::PluginSliderControl, public NoteValueMenuSource
{
    explicit NoteKnob (pluginCore::PluginProcessor& p)
        : pluginCore::PluginSliderControl (p, "lfo0SyncedPeriod", juce::Slider::RotaryVerticalDrag, "rate")
    {
        for (int i = 0; i < 9; ++i)
            menu.addItem (i + 1, "1/" + juce::String (1 << i));
    }

    juce::Slider& getNoteValueSlider() override { return getSlider(); }
    juce::PopupMenu& getNoteValueMenu() override { return menu; }

    juce::PopupMenu menu;
};

Grelm2LookAndFeel::SliderLabelComp* valueTextOf (pluginCore::PluginSliderControl& control)
{
    for (auto* child : control.getSlider().getChildren())
        if (auto* label = dynamic_cast<Grelm2LookAndFeel::SliderLabelComp*> (child))
            return label;
    return nullptr;
}

TEST_F (ProductEditorWindow, AClickOnTheNoteValueOpensTheNoteMenuInThreeColumnsUnderIt)
{
    auto editor = openEditor (1270, 500);
    auto knob = std::make_unique<NoteKnob> (*processor);
    editor->addAndMakeVisible (*knob);
    knob->setBounds (200, 150, 200, 200);
    showOnScreen (*editor);

    auto* label = valueTextOf (*knob);
    ASSERT_NE (label, nullptr);
    const auto centre = label->getLocalBounds().getCentre().toFloat();
    label->mouseDown (test::mouseEvent (*label, centre, test::leftButton, 1, false, centre));
    label->mouseUp (test::mouseEvent (*label, centre, test::leftButton, 1, false, centre));
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return openModals() > 0; }));

    auto* menu = test::findMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);
    EXPECT_GE (menu->getWidth(), 3 * label->getWidth());

    // The editor closing with the menu open: the menu goes first, then the knob.
    editor.reset();
    knob.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return openModals() == 0; }));
}
} // namespace
} // namespace zv::Grelm2
