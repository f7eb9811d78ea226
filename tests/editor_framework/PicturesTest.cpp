// Pictures of what the framework draws, for people to look at: build/pictures/editor_framework/*.png.
// Each test also checks that its picture is not empty.

#include "editor_framework/AnimatedFilledPathButton.h"
#include "editor_framework/ConfirmDialogComponent.h"
#include "editor_framework/DisplayTextComponent.h"
#include "editor_framework/GuiUtils.h"
#include "editor_framework/Icons.h"
#include "editor_framework/LookAndFeel.h"
#include "editor_framework/PluginComboBoxControl.h"
#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/PluginToggleControl.h"
#include "editor_framework/TabAttachment.h"
#include "editor_framework/TooltipDisplayComponent.h"
#include "editor_framework/UpdateChangeLogComponent.h"
#include "support/EditorTestUtils.h"
#include "support/TestPlatform.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace zv::pluginCore
{
namespace
{
// Each picture is written to the editor_framework subfolder of the folder named by
// GRELM2_PICTURES_DIR.
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor_framework").getFullPathName();
// Every picture is painted over this colour first. picture() counts only the pixels that differ
// from it, so a component drawn entirely in this colour counts as empty.
const juce::Colour panelColour (0xff1b1b1b);

// The platform member is built before lookAndFeel and destroyed after it. Both outlive every
// component a test body creates, because those components are locals of the test body.
struct Pictures : ::testing::Test
{
    // Installing the default here, before any test body runs, lets components without their own
    // LookAndFeel find the framework one. Sheet::paint and IconGrid::paint cast to it and depend
    // on that.
    Pictures() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // The destructor body runs before the lookAndFeel member is destroyed, so the default is
    // cleared while the object it points at is still alive.
    ~Pictures() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** Paints a component on the panel colour at twice its size, writes it, and checks it shows something. */
    juce::Image picture (juce::Component& component, const juce::String& name, float scale = 2.0f)
    {
        // Each side is scaled and rounded. A 110 x 130 knob at the default scale 2 gives a 220 x
        // 260 image; the last argument clears it first.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (component.getWidth()) * scale),
                           juce::roundToInt (static_cast<float> (component.getHeight()) * scale), true);
        {
            // The Graphics lives in its own block so that drawing is finished before the image is
            // written and its pixels are counted.
            juce::Graphics g (image);
            g.fillAll (panelColour);
            // The transform is added after the fill, so the panel colour covers the whole image
            // while the component paints in its own unscaled coordinates.
            g.addTransform (juce::AffineTransform::scale (scale));
            // paintEntireComponent also paints the children, and passing true ignores the
            // component's alpha level.
            component.paintEntireComponent (g, true);
        }
        test::writePicture (image, picturesFolder, name);
        // More than 50 pixels must differ from the panel colour. The name is streamed into the
        // failure message so the empty picture can be identified.
        EXPECT_GT (test::countPixelsUnlike (image, panelColour), 50) << name;
        return image;
    }

    /** A panel that holds components side by side with a caption under each. */
    struct Sheet : public juce::Component
    {
        // Items go left to right in one row, each 10 px from its slot's left edge, and the next
        // slot starts width + 20 further on. For example, two 48-wide items are placed at x 10 and
        // 78, and the sheet becomes 136 x 88.
        void add (juce::Component& c, const juce::String& caption, int width, int height)
        {
            // Only a pointer is kept, so the caller owns the component and must keep it alive
            // while the sheet is painted.
            items.push_back ({ &c, caption });
            addAndMakeVisible (c);
            c.setBounds (x + 10, 10, width, height);
            x += width + 20;
            // The height comes from the last item added, not the tallest one. The 40 extra pixels
            // leave room for the caption row.
            setSize (x, height + 40);
        }

        // Each caption sits 4 px below its component and is 8 px wider on each side, so a caption
        // a little wider than its component still fits.
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::white.withAlpha (0.7f));
            // The cast to a reference throws std::bad_cast unless the LookAndFeel is the
            // framework's. The fixture's default LookAndFeel satisfies this.
            g.setFont (dynamic_cast<LookAndFeel&> (getLookAndFeel()).regularFont.withHeight (12.0f));
            for (auto& [c, caption] : items)
                g.drawText (caption, c->getX() - 8, c->getBottom() + 4, c->getWidth() + 16, 16, juce::Justification::centred);
        }

        std::vector<std::pair<juce::Component*, juce::String>> items;
        // Running right edge of the row, including the trailing 10 px of the last slot's gap.
        int x = 0;
    };

    test::ScopedTestPlatform platform;
    LookAndFeel lookAndFeel;
};

TEST_F (Pictures, PathButtonsInEachState)
{
    Sheet sheet;
    // The buttons are held by unique_ptr, so their addresses stay fixed when the vector grows
    // while the sheet keeps pointers to them.
    std::vector<std::unique_ptr<FilledPathButton>> buttons;
    const auto add = [&] (const juce::String& caption, std::function<void (FilledPathButton&)> setUp)
    {
        auto& b = *buttons.emplace_back (std::make_unique<FilledPathButton> ("b", Icons::undo()));
        sheet.add (b, caption, 48, 48); // showing a button resets its state: set it afterwards
        setUp (b);
    };

    add ("normal", [] (FilledPathButton&) {});
    add ("over", [] (FilledPathButton& b) { b.setState (juce::Button::buttonOver); });
    add ("down", [] (FilledPathButton& b) { b.setState (juce::Button::buttonDown); });
    add ("on", [] (FilledPathButton& b) { b.setToggleState (true, juce::dontSendNotification); });
    add ("disabled", [] (FilledPathButton& b) { b.setEnabled (false); });

    // The randomise button's look: animated, a quarter turn with the press.
    AnimatedFilledPathButton dice ("dice", Icons::dice());
    dice.getProperties().set ("rotate", 0.25);
    dice.getProperties().set ("animateOnMouseDown", true);
    sheet.add (dice, "animated", 48, 48);
    // The animator is driven by hand: a mouse enter at the button's centre, then three timer
    // ticks. The picture thus shows the state after three ticks without waiting for a real timer.
    dice.getAnimator().mouseEnter (test::mouseEvent (dice, { 24, 24 }));
    for (int i = 0; i < 3; ++i)
        dice.getAnimator().timerCallback();

    // Image buttons of the header, off and on.
    juce::DrawableButton off ("off", juce::DrawableButton::ImageFitted), on ("on", juce::DrawableButton::ImageFitted);
    // Both buttons get identical paths and colours, so the only difference in the picture comes
    // from the toggle state set on one of them.
    for (auto* b : { &off, &on })
        GuiUtils::setButtonImagesFromPaths (*b, Icons::letterA(), juce::Colour (0xff555555), Icons::letterA(),
                                            juce::Colour (0xffe6e6e6), juce::Colour (0xff9a9a9a), juce::Colour (0xff9a9a9a));
    on.setToggleState (true, juce::dontSendNotification);
    sheet.add (off, "image off", 48, 48);
    sheet.add (on, "image on", 48, 48);

    picture (sheet, "buttons");
}

TEST_F (Pictures, EveryIcon)
{
    struct IconGrid : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // The list is rebuilt on each paint, and its order sets the grid order.
            const std::vector<std::pair<const char*, juce::Path>> icons {
                { "makerLogo", Icons::makerLogo() },       { "dice", Icons::dice() },
                { "copy", Icons::copy() },                 { "letterB", Icons::letterB() },
                { "letterA", Icons::letterA() },           { "redo", Icons::redo() },
                { "undo", Icons::undo() },                 { "chevronRight", Icons::chevronRight() },
                { "padlock", Icons::padlock() },           { "chainLink", Icons::chainLink() },
                { "musicNote", Icons::musicNote() },       { "waveRampUp", Icons::waveRampUp() },
                { "waveTriangle", Icons::waveTriangle() }, { "waveSquare", Icons::waveSquare() },
                { "waveSine", Icons::waveSine() },         { "waveRandom", Icons::waveRandom() },
                { "filterComb", Icons::filterComb() },     { "filterBandPass", Icons::filterBandPass() },
                { "filterHighPass", Icons::filterHighPass() }, { "filterLowPass", Icons::filterLowPass() },
            };

            const auto font = dynamic_cast<LookAndFeel&> (getLookAndFeel()).regularFont.withHeight (13.0f);
            // Five icons per row: index i goes to column i % 5 and row i / 5. For example, i = 7
            // lands in column 2, row 1, at (300, 130). Twenty icons fill four rows.
            for (size_t i = 0; i < icons.size(); ++i)
            {
                const auto cell = juce::Rectangle<float> (static_cast<float> (i % 5) * cellWidth,
                                                          static_cast<float> (i / 5) * cellHeight, cellWidth, cellHeight);
                const auto& [name, path] = icons[i];
                // A 150 x 130 cell shrinks by 14 on each side to 122 x 102, then loses 20 more at
                // the bottom for the name, leaving a 122 x 82 frame.
                const auto area = cell.reduced (14.0f).withTrimmedBottom (20.0f);

                g.setColour (juce::Colours::white.withAlpha (0.08f));
                g.drawRect (area);
                g.setColour (juce::Colour (0xffe6e6e6));
                // The path is scaled to fit the frame with its proportions kept, whatever
                // coordinates the icon was drawn in.
                g.fillPath (path, path.getTransformToScaleToFit (area, true));
                g.setColour (juce::Colours::white.withAlpha (0.7f));
                g.setFont (font);
                // The name is centred in the bottom 30 px of the cell, below the trimmed frame.
                g.drawText (name, cell.withTop (cell.getBottom() - 30.0f), juce::Justification::centred);
            }
        }

        // These must match the 150 and 130 used in setSize below; otherwise the grid is clipped or
        // padded.
        const float cellWidth = 150.0f, cellHeight = 130.0f;
    } grid;

    grid.setSize (5 * 150, 4 * 130);
    // At scale 1.5 the 750 x 520 grid becomes a 1125 x 780 image.
    picture (grid, "icons", 1.5f);
}

TEST_F (Pictures, Knob)
{
    test::TestProcessor processor;
    // The value is set before the control is built, so the knob shows 6 dB rather than the default
    // 0.
    processor.setPlainValue ("gain", 6.0f);
    PluginSliderControl knob (processor, "gain", juce::Slider::RotaryHorizontalVerticalDrag, "Gain");
    // With no text box, the picture shows only the rotary knob and its caption.
    knob.getSlider().setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setBounds (0, 0, 110, 130);
    // Pending message-loop work is allowed to run before painting, so asynchronous updates to the
    // control reach the picture.
    test::runMessageLoopPastTimers (20);
    picture (knob, "knob");
}

TEST_F (Pictures, RangeSlider)
{
    test::TestProcessor processor;
    // The two thumbs are bound to "low" and "high", which start at 20 and 80 of 0..100.
    PluginSliderControl range (processor, juce::StringArray { "low", "high" }, juce::Slider::TwoValueHorizontal, {});
    range.setBounds (0, 0, 260, 60);
    for (int i = 0; i < 2; ++i)
        range.getValueLabel (i)->setVisible (true);
    test::runMessageLoopPastTimers (20);
    picture (range, "range-slider");
}

TEST_F (Pictures, SwitchChoiceBoxAndTabRow)
{
    test::TestProcessor processor;
    // For choice parameters the plain value is the index: mode 2 is "Hard", after the empty entry
    // at index 1, and tab 1 is "Two".
    processor.setPlainValue ("enabled", 1.0f);
    processor.setPlainValue ("mode", 2.0f);
    processor.setPlainValue ("tab", 1.0f);

    Sheet sheet;
    PluginToggleControl toggle (processor, "enabled", "Enabled", "Switch on", "Switch off");
    PluginComboBoxControl choice (processor, "mode");
    sheet.add (toggle, "switch", 110, 28);
    sheet.add (choice, "choice box", 140, 28);

    juce::Component tabs;
    std::array<juce::TextButton, 4> tabButtons;
    const juce::StringArray names { "One", "Two", "Three", "Four" };
    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        tabButtons[i].setButtonText (names[static_cast<int> (i)]);
        // Only inner edges are joined: the first button on its right, the last on its left, the
        // middle ones on both. The four then draw as one segmented row.
        tabButtons[i].setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0) | (i < 3 ? juce::Button::ConnectedOnRight : 0));
        tabButtons[i].setBounds (static_cast<int> (i) * 60, 0, 60, 28);
        tabs.addAndMakeVisible (tabButtons[i]);
    }
    // The attachment binds the four buttons to "tab", which was set to 1 above, and records
    // changes on the processor's undo manager.
    TabAttachment tabAttachment (processor.parameter ("tab"),
                                 { &tabButtons[0], &tabButtons[1], &tabButtons[2], &tabButtons[3] }, &processor.getUndoManager());
    sheet.add (tabs, "tab row", 240, 28);
    test::runMessageLoopPastTimers (20);

    picture (sheet, "switch-choice-tabs");
}

TEST_F (Pictures, TooltipStripWithEmphasis)
{
    // Overriding findComponentUnderMouse lets the test pick the component whose tooltip is shown,
    // independent of the real mouse.
    struct Strip : public TooltipDisplayComponent
    {
        juce::Component* under = nullptr;
        juce::Component* findComponentUnderMouse() const override { return under; }
    } strip;

    juce::TextButton control;
    control.setTooltip ("Turns the **drive** up before the crusher; **Alt-click** returns it to its default");
    strip.setFonts (lookAndFeel.regularFont, lookAndFeel.boldFont);
    strip.setBounds (0, 0, 620, 32);
    strip.under = &control;
    // Calling the timer callback directly makes the strip pick up the tooltip of under at once.
    strip.timerCallback();
    picture (strip, "tooltip-strip");
}

TEST_F (Pictures, ConfirmDialog)
{
    ConfirmDialogComponent dialog ("Import the presets of the earlier version?", "Not now", "Import");
    dialog.setBounds (0, 0, 460, 170);
    picture (dialog, "confirm-dialog");
}

TEST_F (Pictures, TextView)
{
    DisplayTextComponent view;
    view.setBounds (0, 0, 360, 150);
    // The last line is longer than 360 px of text, so the picture shows wrapping.
    view.setText ("Version 1.0.2\n\n- The drive keeps its character at low levels.\n- Presets load faster.\n"
                  "- A long line that has to wrap onto the next line of the view because it does not fit.");
    picture (view, "text-view");
}

TEST_F (Pictures, UpdateNotice)
{
    UpdateChangeLogComponent notice;
    notice.setCurrentVersion ("1.0.1");
    notice.setLatestVersion ("1.0.2");
    notice.setChangeLog ("Version 1.0.2\n\n- The drive keeps its character at low levels.\n- Presets load faster.");
    notice.setBounds (0, 0, 760, 300);
    notice.setVisible (true);
    // Scale 1 keeps the notice at its own 760 x 300 size.
    picture (notice, "update-notice", 1.0f);
}
} // namespace
} // namespace zv::pluginCore
