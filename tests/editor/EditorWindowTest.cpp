// The product editor window, headless: how hosts get it, its layout at every size, the shared
// look-and-feel, the footer's controls and what reaches them from other threads.

#include "EditorFixture.h"
#include "editor_framework/PluginSliderControl.h"

#include <gtest/gtest.h>

#include <thread>

namespace zv::Grelm2
{
namespace
{
using Fixture = test::ProductEditorFixture;

//==============================================================================
TEST_F (Fixture, HostsGetTheProductEditorAndABareProcessorGetsJucesGenericOne)
{
    // Asserting non-null here stops the test before the null editor is used, since openEditor
    // hands back null when the host's editor is not the product type.
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isCreationFinished());

    // A processor made without the editor layer's entry point (the product layer's own tests) still
    // gives hosts an editor.
    PluginAudioProcessor bare;
    // The unique_ptr is declared after `bare`, so it is destroyed first and the generic editor
    // never outlives its processor.
    std::unique_ptr<juce::AudioProcessorEditor> generic (bare.createEditor());
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic.get()), nullptr);
}

TEST_F (Fixture, ANewInstanceOpensAtTheDefaultWidthWithTheFixedRatio)
{
    // With no stored size (openEditor's -1, -1) the editor picks its own default, and the
    // processor records the size it chose.
    auto editor = openEditor();
    EXPECT_EQ (editor->getWidth(), 1050);
    EXPECT_EQ (editor->getHeight(), 413);
    EXPECT_EQ (processor->getEditorWidth(), 1050);
    EXPECT_EQ (processor->getEditorHeight(), 413);
}

//==============================================================================
struct LayoutCase
{
    // Only PrintTo uses this, so a failing case is reported by this name instead of a dump of the
    // struct's bytes.
    const char* name;
    int width, height;
    // Expected pixel heights; main takes what header and footer leave, for example 1000 - 150 - 80
    // = 770.
    int headerHeight, footerHeight, mainHeight;

    friend void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class Layout : public Fixture, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (Layout, HeaderMainPanelAndFooterShareTheHeightInFixedProportions)
{
    const auto& c = GetParam();
    auto editor = openEditor (c.width, c.height);
    // An assertion rather than an expectation, because with any other size every rectangle below
    // would be wrong and would only add noise.
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height)); // the stored size, kept

    EXPECT_EQ (editor->getHeader().getBounds(), juce::Rectangle<int> (0, 0, c.width, c.headerHeight));
    EXPECT_EQ (editor->getMainComponent().getBounds(), juce::Rectangle<int> (0, c.headerHeight, c.width, c.mainHeight));
    EXPECT_EQ (editor->getFooter().getBounds(), juce::Rectangle<int> (0, c.height - c.footerHeight, c.width, c.footerHeight));
    // Header and footer scale with the height at about 183/1226 and 98/1226 of it; this sum shows
    // that rounding leaves no gap or overlap between the three parts.
    EXPECT_EQ (c.headerHeight + c.mainHeight + c.footerHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P (Sizes, Layout,
                          ::testing::Values (LayoutCase { "designSize3114x1226", 3114, 1226, 183, 98, 945 },
                                             LayoutCase { "size2540x1000", 2540, 1000, 150, 80, 770 },
                                             LayoutCase { "size1270x500", 1270, 500, 75, 40, 385 },
                                             LayoutCase { "defaultSize1050x413", 1050, 413, 61, 33, 319 },
                                             LayoutCase { "smallest508x200", 508, 200, 30, 16, 154 }),
                          test::CaseName());

TEST_F (Fixture, TheFooterHoldsTheTooltipStripThenTheOversamplingChoiceWithAMarginAtTheRight)
{
    auto editor = openEditor();
    auto& footer = editor->getFooter();
    footer.setSize (1000, 40);

    // Below a one-pixel line: the strip, then 174 pixels for the choice (39 x 4.45), a gap of 19 and a
    // margin of 39.
    EXPECT_EQ (footer.tooltipDisplay.getBounds(), juce::Rectangle<int> (0, 1, 768, 39));
    // Worked numbers: 39 x 4.45 = 173.55 rounds to 174, and 1000 - 39 margin - 19 gap - 174 = 768,
    // which is both the strip's width and the choice's x.
    EXPECT_EQ (footer.oversamplingControl.getBounds(), juce::Rectangle<int> (768, 1, 174, 39));
    auto& choice = footer.oversamplingControl;
    EXPECT_EQ (choice.captionLabel.getBounds(), juce::Rectangle<int> (0, 0, 121, 39));
    // Caption and combo share the choice's 174 pixels: the combo ends at 128 + 46 = 174, leaving 7
    // pixels after the 121-wide caption.
    EXPECT_EQ (choice.comboControl.getBounds(), juce::Rectangle<int> (128, 7, 46, 25));
}

TEST_F (Fixture, TheTitleIsTheHeadersProductLogoAndClickingALogoCallsTheLogoAction)
{
    auto editor = openEditor();
    auto& header = editor->getHeader();
    header.setSize (1000, 150);
    EXPECT_EQ (header.productLogoButton.getBounds(), juce::Rectangle<int> (3, 0, 125, 150));
    EXPECT_EQ (header.makerLogoButton.getBounds(), juce::Rectangle<int> (830, 30, 200, 90));
    EXPECT_NE (header.productLogoButton.getNormalImage(), nullptr);

    int clicks = 0;
    header.onLogoClicked = [&clicks] { ++clicks; };
    // JUCE's triggerClick posts the click as a message, so the counter only moves once the message
    // loop runs below.
    header.productLogoButton.triggerClick();
    header.makerLogoButton.triggerClick();
    test::runMessageLoopPastTimers (50);
    EXPECT_EQ (clicks, 2);
}

//==============================================================================
TEST_F (Fixture, EveryOpenEditorSharesOneProductLookAndFeelInstalledWhileAnyIsOpen)
{
    // This is the baseline: before any editor exists the default look-and-feel is not the
    // product's, and the end of the test must come back to it.
    EXPECT_EQ (dynamic_cast<Grelm2LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    auto first = openEditor();
    auto second = openEditor();
    auto* shared = &first->getProductLookAndFeel();
    EXPECT_EQ (&second->getProductLookAndFeel(), shared);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    // The combo gets the shared instance without setting it itself, because it is the default
    // while editors are open.
    EXPECT_EQ (&first->getFooter().oversamplingControl.comboControl.getLookAndFeel(), shared);

    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared); // the other editor still uses it

    second.reset();
    // Closing the last editor uninstalls it, so the default no longer points at a look-and-feel
    // whose editors are gone.
    EXPECT_EQ (dynamic_cast<Grelm2LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    auto third = openEditor();
    EXPECT_EQ (dynamic_cast<Grelm2LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()),
               &third->getProductLookAndFeel());
}

//==============================================================================
TEST_F (Fixture, TheOversamplingChoiceListsTheNamedChoicesAndKeepsTheParametersValues)
{
    auto editor = openEditor();
    auto& box = editor->getFooter().oversamplingControl.comboControl.getComboBox();
    auto* oversampling = processor->getParameterTree().getParameter ("oversampling");
    ASSERT_NE (oversampling, nullptr);

    // The parameter's list is padded with empty entries, which a combo box refuses: only the names show.
    ASSERT_EQ (box.getNumItems(), 4);
    // Items 0 to 3 stand for the parameter's plain values 0 to 3: the value 2 shows "x4", and
    // index 3 stores 3.
    EXPECT_EQ (box.getItemText (0), "off");
    EXPECT_EQ (box.getItemText (3), "x8");

    // convertTo0to1 turns the plain value 2 into the normalised value the parameter stores; the
    // box updates before the next line without running the message loop.
    oversampling->setValueNotifyingHost (oversampling->convertTo0to1 (2.0f));
    EXPECT_EQ (box.getText(), "x4");

    // sendNotificationSync writes the parameter inside this call, so the checks below need no
    // message loop.
    box.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (oversampling->getCurrentValueAsText(), "x8");
    EXPECT_FLOAT_EQ (oversampling->convertFrom0to1 (oversampling->getValue()), 3.0f);
}

// A host automates on its audio thread; the control shows the value, on the message thread only.
TEST_F (Fixture, AParameterChangedByTheHostOnAnotherThreadShowsInItsControl)
{
    auto editor = openEditor();

    // One entry per control: the parameter to write from the other thread, its normalised target,
    // and a check that runs on the message thread.
    struct Shown
    {
        juce::RangedAudioParameter* parameter;
        float target; // normalised
        std::function<bool()> showsIt;
    };
    std::vector<Shown> controls;

    for (auto* combo : test::ProductEditorFixture::findAll<pluginCore::PluginComboBoxControl> (*editor))
    {
        auto& box = combo->getComboBox();
        auto* parameter = processor->getParameterTree().getParameter (box.getComponentID());
        ASSERT_NE (parameter, nullptr);
        // The target is the combo's last item, so that the selection moves to a known index.
        const auto index = box.getNumItems() - 1;
        controls.push_back ({ parameter, parameter->convertTo0to1 (static_cast<float> (index)),
                              [&box, index] { return box.getSelectedItemIndex() == index; } });
    }

    for (auto* knob : test::ProductEditorFixture::findAll<pluginCore::PluginSliderControl> (*editor))
    {
        // Knobs tied to several parameters are skipped, because one target could not be checked
        // against one slider.
        if (knob->getParameterIDs().size() != 1)
            continue;
        auto* parameter = processor->getParameterTree().getParameter (knob->getParameterIDs()[0]);
        ASSERT_NE (parameter, nullptr);
        // The target is 0.9 for a value below the middle and 0.1 otherwise, so it always lands far
        // from the current value; the slider shows plain units, hence convertFrom0to1 and a 1e-3
        // tolerance in the check.
        const auto target = parameter->getValue() < 0.5f ? 0.9f : 0.1f;
        auto& slider = knob->getSlider();
        controls.push_back ({ parameter, target, [&slider, parameter, target]
                              { return std::abs (slider.getValue() - parameter->convertFrom0to1 (target)) < 1e-3; } });
    }

    // Without this, a search that found no controls would let the test pass with nothing checked.
    ASSERT_FALSE (controls.empty());

    // All writes happen on this thread, and it is joined before any check, so the controls can
    // only change through updates delivered on the message thread.
    std::thread audio ([&controls]
    {
        for (auto& c : controls)
            c.parameter->setValueNotifyingHost (c.target);
    });
    audio.join();

    // runMessageLoopUntil pumps messages until the check holds; the parameter's name tells which
    // control failed.
    for (auto& c : controls)
        EXPECT_TRUE (test::runMessageLoopUntil (c.showsIt)) << c.parameter->getName (64);
}

//==============================================================================
TEST_F (Fixture, TheTooltipStripFollowsTheUsersSetting)
{
    auto& settings = processor->getGlobalSettings().getTree();
    // The setting is turned off before the editor exists, so the editor must read it when it is
    // created.
    settings.setProperty ("showTooltips", false, nullptr);

    auto editor = openEditor();
    EXPECT_FALSE (editor->getFooter().tooltipDisplay.isVisible());

    // Another editor of the process turned it on: this one follows at its next look.
    settings.setProperty ("showTooltips", true, nullptr);
    // The editor does not notice the change on its own; refreshTooltipVisibility reads the shared
    // setting again.
    editor->refreshTooltipVisibility();
    EXPECT_TRUE (editor->getFooter().tooltipDisplay.isVisible());

    // The strip draws with the product's faces.
    EXPECT_EQ (editor->getFooter().tooltipDisplay.getRegularFont().getTypefaceName(),
               editor->getProductLookAndFeel().montserrat.getTypefaceName());
}
} // namespace
} // namespace zv::Grelm2
