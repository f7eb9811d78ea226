// The product look-and-feel: text sizes from categories and the editor's height, faces, colours, value
// read-outs, menu items, the tick, and the value text over a knob.

#include "editor/Grelm2LookAndFeel.h"
#include "editor/KnobDrawingSources.h"
#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/TooltipDisplayComponent.h"
#include "product/PluginAudioProcessor.h"
#include "support/BareEditor.h"
#include "support/EditorTestUtils.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
namespace
{
using test::BareEditor;

// Makes the product look-and-feel the default for each test and resets it in the destructor body,
// while the member still exists.
struct ProductLook : public ::testing::Test
{
    ProductLook() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~ProductLook() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    test::ScopedTestPlatform platform;
    Grelm2LookAndFeel lookAndFeel;
};

//==============================================================================
struct FontCase
{
    const char* name;
    // category and fontScale are set on the label only when not void. An editorHeight of 0 leaves
    // the label outside any editor.
    juce::var category;  // void: absent
    juce::var fontScale; // void: absent
    int editorHeight;    // 0: outside any editor
    float height;

    friend void PrintTo (const FontCase& c, std::ostream* os) { *os << c.name; }
};

class TextCategories : public ProductLook, public ::testing::WithParamInterface<FontCase>
{
};

TEST_P (TextCategories, GiveTheHeightInTheEditorsPixels)
{
    const auto& c = GetParam();
    BareEditor editor;
    // Makes the width 2.54 times the height, so the editor keeps its proportions at every height
    // in the table.
    editor.setSize (juce::roundToInt (c.editorHeight * 2.54), c.editorHeight);
    juce::Label label;
    label.setSize (400, 200); // room for any of these heights
    // The label joins the editor only for a non-zero height. This is how the last case tests text
    // outside any editor.
    if (c.editorHeight > 0)
        editor.addAndMakeVisible (label);
    if (! c.category.isVoid())
        label.getProperties().set ("cat", c.category);
    if (! c.fontScale.isVoid())
        label.getProperties().set ("fontScale", c.fontScale);

    EXPECT_NEAR (lookAndFeel.getFontScale (label), c.height, 1e-3f);
    EXPECT_NEAR (lookAndFeel.getLabelFont (label).getHeight(), c.height, 1e-3f);
}

// Heights scale linearly with the editor height from the design height of 1226. Category 2 gives
// 60 there and 60 x 413 / 1226 ≈ 20.21 at 413. Category 0 gives 45 at 613, and a fontScale of 2
// doubles that to 90. Unknown or negative categories give 36, and an absent category gives 45.
INSTANTIATE_TEST_SUITE_P (
    Cases, TextCategories,
    ::testing::Values (FontCase { "title0AtHalfHeight", 0, {}, 613, 45.0f },
                       FontCase { "title0AtHalfHeightScaledTwice", 0, 2.0, 613, 90.0f },
                       FontCase { "switch2AtDesignHeight", 2, {}, 1226, 60.0f },
                       FontCase { "switch2AtDefaultHeight", 2, {}, 413, 60.0f * 413.0f / 1226.0f },
                       FontCase { "bigKnobCaption6", 6, {}, 1226, 70.0f },
                       FontCase { "absentIsNormalText3", {}, {}, 1226, 45.0f },
                       FontCase { "unknown9", 9, {}, 1226, 36.0f },
                       FontCase { "negative", -1, {}, 1226, 36.0f },
                       FontCase { "outsideAnyEditorTheDesignHeight", {}, {}, 0, 45.0f }),
    test::CaseName());

// JUCE's own windows drawn with this look-and-feel outside any editor (the file chooser, where the
// system offers none) showed text at the raw design height of 45 pixels: "Cancel" and "Save" read
// "C..." and "S...". There, text fits the component.
TEST_F (ProductLook, TextOutsideAnyEditorFitsItsComponent)
{
    // Outside any editor the font follows the button: 28 pixels tall allows at most 0.6 x 28 =
    // 16.8, and "Cancel" must fit in 80 pixels.
    juce::TextButton cancel ("Cancel");
    cancel.setSize (80, 28);
    const auto buttonFont = lookAndFeel.getTextButtonFont (cancel, cancel.getHeight());
    EXPECT_LE (buttonFont.getHeight(), 0.6f * 28.0f);
    EXPECT_LE (buttonFont.getStringWidthFloat ("Cancel"), 80.0f);

    juce::Label fileLabel ({}, "file:");
    fileLabel.setSize (60, 24);
    EXPECT_LE (lookAndFeel.getLabelFont (fileLabel).getHeight(), 0.75f * 24.0f);

    // Inside an editor the categories hold as they are, whatever the component's own height.
    BareEditor editor;
    // The same button inside an editor of height 613 gets 45 x 613 / 1226 = 22.5, regardless of
    // its own 28-pixel height.
    editor.setSize (1557, 613);
    editor.addAndMakeVisible (cancel);
    EXPECT_NEAR (lookAndFeel.getTextButtonFont (cancel, cancel.getHeight()).getHeight(), 22.5f, 1e-3f);
}

TEST_F (ProductLook, TheDesignUnitIsTenUnitsOfTheEditorsWidth)
{
    // A component with no editor gets a unit of 10. Inside an editor 1557 wide the unit is 5, half
    // of that.
    juce::Component orphan;
    EXPECT_FLOAT_EQ (getDesignFontUnit (orphan), 10.0f);

    BareEditor editor;
    juce::Component child;
    editor.addAndMakeVisible (child);
    editor.setSize (1557, 613);
    EXPECT_NEAR (getDesignFontUnit (child), 5.0f, 1e-3f);
}

TEST_F (ProductLook, TextIsMontserratValuesAreAzeretMonoEmphasisStaysBarlow)
{
    EXPECT_EQ (lookAndFeel.regularFont.getTypefaceName(), "Montserrat");
    EXPECT_EQ (lookAndFeel.valueFont.getTypefaceName(), "Azeret Mono");
    EXPECT_EQ (lookAndFeel.boldFont.getTypefaceName(), lookAndFeel.fontSemiBold.getTypefaceName());
    EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont().getHeight(), 18.0f);

    // A label in a slider or a choice box shows a value; others show text.
    juce::Slider slider;
    juce::ComboBox box;
    juce::Label inSlider, inBox, plain;
    slider.addAndMakeVisible (inSlider);
    box.addAndMakeVisible (inBox);
    EXPECT_EQ (lookAndFeel.getLabelFont (inSlider).getTypefaceName(), "Azeret Mono");
    EXPECT_EQ (lookAndFeel.getLabelFont (inBox).getTypefaceName(), "Azeret Mono");
    EXPECT_EQ (lookAndFeel.getLabelFont (plain).getTypefaceName(), "Montserrat");
}

//==============================================================================
struct ColourCase
{
    const char* name;
    int colourId;
    juce::uint32 argb;

    friend void PrintTo (const ColourCase& c, std::ostream* os) { *os << c.name; }
};

class DerivedColours : public ProductLook, public ::testing::WithParamInterface<ColourCase>
{
};

// Colours derived from light grey and the background by JUCE's darker and brighter.
TEST_P (DerivedColours, HaveTheirValues)
{
    EXPECT_EQ (lookAndFeel.findColour (GetParam().colourId).getARGB(), GetParam().argb);
}

INSTANTIATE_TEST_SUITE_P (
    Table, DerivedColours,
    ::testing::Values (ColourCase { "labelText", juce::Label::textColourId, 0xffc8c8c8 },
                       ColourCase { "valueText", juce::Slider::textBoxTextColourId, 0xffa2a2a2 },
                       ColourCase { "valueHighlight", juce::Slider::textBoxHighlightColourId, 0xffbcbcbc },
                       ColourCase { "buttonTextOff", juce::TextButton::textColourOffId, 0xffd7d7d7 },
                       ColourCase { "knobValueArc", juce::Slider::thumbColourId, 0xffb91b18 },
                       ColourCase { "headerBackground", 0xc324433, 0xff141313 },
                       ColourCase { "footerBackground", 0xc321192, 0xff141313 },
                       ColourCase { "bubbleBackground", juce::BubbleComponent::backgroundColourId, 0xff151414 },
                       ColourCase { "tooltipStripText", pluginCore::TooltipDisplayComponent::textColourId, 0xffb6b6b6 }),
    test::CaseName());

// Changing mainColour alone is not enough: applyColours must run before findColour returns the new
// colour for the ids that follow it.
TEST_F (ProductLook, ANewThemeColourReachesWhatIsDerivedFromIt)
{
    lookAndFeel.mainColour = juce::Colour (0xff2080ff);
    lookAndFeel.applyColours();
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), juce::Colour (0xff2080ff));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xff2080ff));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff2080ff));
}

// The offset depends on whether the control is enabled, and disabling only the parent is enough to
// drop it from (1, 1) to (0, 0).
TEST_F (ProductLook, ShadowsSinkWhenDisabledAndRestSlightlyBelowOtherwise)
{
    juce::Component parent, control;
    parent.addAndMakeVisible (control);
    EXPECT_EQ (Grelm2LookAndFeel::getShadowOffset (control), juce::Point<int> (1, 1));
    parent.setEnabled (false);
    EXPECT_EQ (Grelm2LookAndFeel::getShadowOffset (control), juce::Point<int> (0, 0));
}

// For a 20-pixel box, the tick spans 2 to 18 across (10% to 90%) and 3 to 17 down (15% to 85%).
TEST_F (ProductLook, TheTickFillsTheMiddleOfItsBox)
{
    const auto bounds = lookAndFeel.getTickShape (20.0f).getBounds();
    EXPECT_NEAR (bounds.getX(), 2.0f, 1e-3f);
    EXPECT_NEAR (bounds.getRight(), 18.0f, 1e-3f);
    EXPECT_NEAR (bounds.getY(), 3.0f, 1e-3f);
    EXPECT_NEAR (bounds.getBottom(), 17.0f, 1e-3f);
}

//==============================================================================
// A value read-out: the number in full colour, the unit faded after a narrow space.
struct ReadOut : public ProductLook
{
    /** The brightest red channel (0 to 1) drawn left of x, and from x on, for a text drawn white. */
    std::pair<float, float> brightestEachSide (const juce::String& text, float x)
    {
        // The label sits in a slider so it is drawn as a value, and it is left-justified so the
        // number starts at x = 0. There is no editor, so widthOf measures at the height of 45 used
        // outside any editor.
        juce::Slider slider;
        juce::Label label;
        slider.addAndMakeVisible (label);
        label.setBounds (0, 0, 300, 60);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
        label.setText (text, juce::dontSendNotification);

        juce::Image image (juce::Image::RGB, 300, 60, true);
        juce::Graphics g (image);
        lookAndFeel.drawLabel (g, label);

        // The text is white on black, so red alone measures brightness. Each pixel raises the
        // maximum of the side its column falls on.
        float left = 0.0f, right = 0.0f;
        for (int py = 0; py < 60; ++py)
            for (int px = 0; px < 300; ++px)
            {
                auto& side = static_cast<float> (px) < x ? left : right;
                side = juce::jmax (side, image.getPixelAt (px, py).getFloatRed());
            }
        return { left, right };
    }

    float widthOf (const juce::String& text)
    {
        return lookAndFeel.valueFont.withHeight (45.0f).getStringWidthFloat (text);
    }
};

TEST_F (ReadOut, TheNumberIsFullTheUnitFaded)
{
    // The split lies 1 pixel past the width of "12.5". The number must reach above 0.9, and the
    // unit must land between 0.3 and 0.55.
    const auto [number, unit] = brightestEachSide ("12.5 dB", widthOf ("12.5") + 1.0f);
    EXPECT_GT (number, 0.9f);
    EXPECT_GT (unit, 0.3f);
    EXPECT_LT (unit, 0.55f);
}

TEST_F (ReadOut, MinusInfinityShowsAloneWithoutItsUnit)
{
    // Nothing at all may be drawn from just past "-inf" on, so the unit " dB" is left out.
    const auto [infinity, rest] = brightestEachSide ("-inf dB", widthOf ("-inf") + 1.0f);
    EXPECT_GT (infinity, 0.9f);
    EXPECT_EQ (rest, 0.0f);
}

TEST_F (ReadOut, AWordWithoutDigitsIsAllUnit)
{
    // With the split at 299, every column counts as left. A word with no digits is drawn entirely
    // at the faded strength.
    const auto [off, nothing] = brightestEachSide ("Off", 299.0f);
    EXPECT_GT (off, 0.3f);
    EXPECT_LT (off, 0.55f);
    EXPECT_EQ (nothing, 0.0f);
}

TEST_F (ReadOut, ANarrowBoxShrinksTheReadOutInsteadOfCuttingItsEnds)
{
    juce::Slider slider;
    juce::Label label;
    slider.addAndMakeVisible (label);
    label.setBounds (0, 0, 40, 60);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setText ("-6.0 dB", juce::dontSendNotification);

    juce::Image image (juce::Image::RGB, 40, 60, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawLabel (g, label);
    }

    // More than 20 pixels are drawn, but the outermost columns 0 and 39 stay black, so the text
    // was shrunk to fit rather than clipped.
    EXPECT_GT (test::countPixelsUnlike (image, juce::Colours::black, 40), 20);
    EXPECT_EQ (test::countPixelsUnlike (image, juce::Colours::black, 40, { 0, 0, 1, 60 }), 0) << "cut at the left";
    EXPECT_EQ (test::countPixelsUnlike (image, juce::Colours::black, 40, { 39, 0, 1, 60 }), 0) << "cut at the right";
}

//==============================================================================
TEST_F (ProductLook, AMenuItemTickedGetsTheFullHighlightAndOneUnderTheMouseAFaintOne)
{
    // Draws one item over white and samples (195, 15), right of the short text, so only the
    // background shows there.
    const auto backgroundUnder = [this] (bool highlighted, bool ticked)
    {
        juce::PopupMenu::Item item ("x8");
        item.itemID = 4;
        item.isTicked = ticked;

        juce::Image image (juce::Image::RGB, 200, 30, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            lookAndFeel.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 30 }, highlighted, item, juce::PopupMenu::Options());
        }
        return image.getPixelAt (195, 15); // right of the text
    };

    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    const auto highlight = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId);
    EXPECT_TRUE (near (backgroundUnder (false, true), highlight));
    // An item under the mouse that is not ticked gets the highlight at alpha 51 (20% of 255) over
    // white. A ticked item gets the full highlight, and a plain item leaves white untouched.
    EXPECT_TRUE (near (backgroundUnder (true, false), juce::Colours::white.overlaidWith (highlight.withAlpha (static_cast<juce::uint8> (51)))));
    EXPECT_TRUE (near (backgroundUnder (false, false), juce::Colours::white));
}

//==============================================================================
// The value text over a knob hands gestures to the knob (that a click on a note-value knob opens its
// menu needs a display: tests/editor/window).
struct NoteKnob : public pluginCore::PluginSliderControl, public NoteValueMenuSource
{
    // A slider control for the "lfo0SyncedPeriod" parameter that also offers a two-item menu,
    // through the overrides below, as a note-value knob does.
    explicit NoteKnob (pluginCore::PluginProcessor& p)
        : pluginCore::PluginSliderControl (p, "lfo0SyncedPeriod", juce::Slider::RotaryVerticalDrag, "rate")
    {
        menu.addItem (1, "1/4");
        menu.addItem (2, "1/8");
    }

    juce::Slider& getNoteValueSlider() override { return getSlider(); }
    juce::PopupMenu& getNoteValueMenu() override { return menu; }

    juce::PopupMenu menu;
};

struct ValueText : public ProductLook
{
    // Gives the knob a place in an editor of 800 x 400 before each test. processor is declared
    // before knob, so it exists when knob's initializer uses it.
    ValueText()
    {
        editor.setSize (800, 400);
        editor.addAndMakeVisible (knob);
        knob.setBounds (100, 100, 200, 200);
    }

    // Finds the value text as the first SliderLabelComp child of the control's slider, or nullptr
    // if there is none.
    static Grelm2LookAndFeel::SliderLabelComp* valueTextOf (pluginCore::PluginSliderControl& control)
    {
        for (auto* child : control.getSlider().getChildren())
            if (auto* label = dynamic_cast<Grelm2LookAndFeel::SliderLabelComp*> (child))
                return label;
        return nullptr;
    }

    // JUCE shows popup menus as modal components, so an opened menu would show up in this count.
    static int openMenus() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    PluginAudioProcessor processor;
    BareEditor editor;
    NoteKnob knob { processor };
};

TEST_F (ValueText, ADragOnTheNoteValueTurnsTheKnobAndOpensNoMenu)
{
    auto* text = valueTextOf (knob);
    ASSERT_NE (text, nullptr);
    auto& label = *text;
    const auto before = knob.getSlider().getValue();
    const auto from = label.getLocalBounds().getCentre().toFloat();
    const auto to = from - juce::Point<float> (0.0f, 60.0f);

    // A 60-pixel upward drag from the label's centre. With RotaryVerticalDrag this raises the
    // knob's value. The message loop then runs past 100 ms, so any menu opened later would also be
    // counted.
    label.mouseDown (test::mouseEvent (label, from, test::leftButton, 1, false, from));
    label.mouseDrag (test::mouseEvent (label, to, test::leftButton, 1, true, from));
    label.mouseUp (test::mouseEvent (label, to, test::leftButton, 1, true, from));
    test::runMessageLoopPastTimers (100);

    EXPECT_GT (knob.getSlider().getValue(), before);
    EXPECT_EQ (openMenus(), 0);
}

TEST_F (ValueText, OnAnOtherKnobALeftClickEditsTheValueAndARightClickDoesNot)
{
    // A second, ordinary knob in the same editor, whose value text is editable on a single click.
    pluginCore::PluginSliderControl drive (processor, "drive", juce::Slider::RotaryVerticalDrag, "drive");
    editor.addAndMakeVisible (drive);
    drive.setBounds (400, 100, 200, 200);

    auto* label = valueTextOf (drive);
    ASSERT_NE (label, nullptr);
    ASSERT_TRUE (label->isEditableOnSingleClick());

    const auto centre = label->getLocalBounds().getCentre().toFloat();
    // A right click must not start editing. The left click that follows must.
    label->mouseDown (test::mouseEvent (*label, centre, test::rightButton, 1, false, centre));
    label->mouseUp (test::mouseEvent (*label, centre, test::rightButton, 1, false, centre));
    EXPECT_FALSE (label->isBeingEdited());

    label->mouseDown (test::mouseEvent (*label, centre, test::leftButton, 1, false, centre));
    label->mouseUp (test::mouseEvent (*label, centre, test::leftButton, 1, false, centre));
    EXPECT_TRUE (label->isBeingEdited());
    // Closes the editor and discards its text, so no edit stays open when the test ends.
    label->hideEditor (true);
}
} // namespace
} // namespace zv::Grelm2
