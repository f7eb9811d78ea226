/*
 * Tests the framework's LookAndFeel against fixed expectations across fonts, colours and drawing.
 * It covers the embedded Barlow and Azeret Mono faces in each font slot, and the shared fonts and
 * shared default look-and-feel with their lifetime. It also covers a table of default colours and
 * the font fitting for labels and text buttons. The drawing tests cover labels, scroll bars,
 * file-browser rows, path buttons and their rotation, the confirm dialog's layout, the caret and
 * the tree-view arrows. Many drawing tests attach a local LookAndFeel to a component, snapshot it,
 * and count or bound the pixels that differ from a known background, detaching the look-and-feel
 * at the end. RowPainter and the PathButtonDrawing fixture give the row and button tests a minimal
 * host with plain colours.
 */
#include "editor_framework/AnimatedFilledPathButton.h"
#include "editor_framework/ColourIds.h"
#include "editor_framework/ConfirmDialogComponent.h"
#include "editor_framework/DisplayTextComponent.h"
#include "editor_framework/Icons.h"
#include "editor_framework/LookAndFeel.h"
#include "editor_framework/PluginEditor.h"
#include "editor_framework/TooltipDisplayComponent.h"
#include "editor_framework/UpdateChangeLogComponent.h"
#include "support/EditorTestUtils.h"

#include <gtest/gtest.h>

namespace zv::pluginCore
{
namespace
{
// A pointer to member picks which font slot of a LookAndFeel is checked, so one table covers both
// the fontX slots and the regularFont and boldFont slots.
struct FontCase
{
    const char* name;
    juce::Font LookAndFeel::*font;
    const char* family;
    const char* style;

    friend void PrintTo (const FontCase& c, std::ostream* os) { *os << c.name; }
};

class EmbeddedFonts : public ::testing::TestWithParam<FontCase>
{
};

// Each slot holds its embedded face (not a system face chosen by style flags), at height 14, and keeps
// that face through a change of height.
TEST_P (EmbeddedFonts, HoldTheirFace)
{
    LookAndFeel lookAndFeel;
    // The reference binds to a slot inside this lookAndFeel, so it is only valid while lookAndFeel
    // lives.
    const auto& font = lookAndFeel.*GetParam().font;

    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    auto typeface = font.getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), GetParam().family);
    EXPECT_EQ (typeface->getStyle(), GetParam().style);

    // withHeight returns a new font whose face must stay the same. At 40 px against 14 px the text
    // should be about 2.86 times as wide, so requiring more than 2.5 leaves room for rounding.
    const auto taller = font.withHeight (40.0f);
    EXPECT_EQ (taller.getTypefacePtr()->getName(), GetParam().family);
    EXPECT_GT (taller.getStringWidthFloat ("Barlow"), font.getStringWidthFloat ("Barlow") * 2.5f);
}

// boldFont holds the SemiBold face, not Bold, and the table pins that down.
INSTANTIATE_TEST_SUITE_P (Slots, EmbeddedFonts,
                          ::testing::Values (FontCase { "regular", &LookAndFeel::fontRegular, "Barlow", "Regular" },
                                             FontCase { "semiBold", &LookAndFeel::fontSemiBold, "Barlow", "SemiBold" },
                                             FontCase { "bold", &LookAndFeel::fontBold, "Barlow", "Bold" },
                                             FontCase { "mono", &LookAndFeel::fontMono, "Azeret Mono", "Light" },
                                             FontCase { "regularFont", &LookAndFeel::regularFont, "Barlow", "Regular" },
                                             FontCase { "boldFont", &LookAndFeel::boldFont, "Barlow", "SemiBold" }),
                          test::CaseName());

TEST (LookAndFeel, FaceWidthsDiffer)
{
    // Regular, semibold and bold really are three faces.
    LookAndFeel lookAndFeel;
    const juce::String text ("Drive Crush Filter");
    const auto regular = lookAndFeel.fontRegular.getStringWidthFloat (text);
    const auto semiBold = lookAndFeel.fontSemiBold.getStringWidthFloat (text);
    const auto bold = lookAndFeel.fontBold.getStringWidthFloat (text);
    EXPECT_LT (regular, semiBold);
    EXPECT_LT (semiBold, bold);
}

TEST (LookAndFeel, SharedFontsAndLookAndFeelAreRebuiltAfterTheLastHolderGoes)
{
    // Held weakly so that this test does not itself keep the shared fonts alive.
    std::weak_ptr<LookAndFeel::ZvFonts> firstFonts;
    {
        // Two requests while one is held return the same instance, and while it lives it is
        // installed as JUCE's default look-and-feel.
        auto holder = PluginEditor::DefaultPluginLookAndFeel::getSharedInstance();
        auto second = PluginEditor::DefaultPluginLookAndFeel::getSharedInstance();
        EXPECT_EQ (holder, second);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &holder->lookAndFeel);
        firstFonts = LookAndFeel::ZvFonts::getSharedInstance();
        EXPECT_FALSE (firstFonts.expired());
    }

    // Once the last holder leaves scope, the shared fonts are released and the default is no
    // longer this framework's LookAndFeel.
    EXPECT_TRUE (firstFonts.expired());
    EXPECT_EQ (dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // A request after the teardown builds a new instance and installs it as the default again.
    auto again = PluginEditor::DefaultPluginLookAndFeel::getSharedInstance();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &again->lookAndFeel);
}

struct ColourCase
{
    const char* name;
    // A JUCE colour id; argb is the expected default packed as 0xAARRGGBB.
    int id;
    juce::uint32 argb;

    friend void PrintTo (const ColourCase& c, std::ostream* os) { *os << c.name; }
};

class ColourDefaults : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P (ColourDefaults, AreSet)
{
    LookAndFeel lookAndFeel;
    // isColourSpecified asks whether the colour is set in this look-and-feel itself, so a matching
    // value inherited from elsewhere does not pass.
    EXPECT_TRUE (lookAndFeel.isColourSpecified (GetParam().id));
    EXPECT_EQ (lookAndFeel.findColour (GetParam().id).getARGB(), GetParam().argb);
}

// The two DrawableButton entries are fully transparent; they still count only when the
// look-and-feel sets them, by the isColourSpecified check.
INSTANTIATE_TEST_SUITE_P (
    Table, ColourDefaults,
    ::testing::Values (ColourCase { "updateNotice", UpdateChangeLogComponent::backgroundColourId, 0xff111111 },
                       ColourCase { "dialogBackground", ConfirmDialogComponent::backgroundColourId, 0xffd3d3d3 },
                       ColourCase { "dialogText", ConfirmDialogComponent::textColourId, 0xff000000 },
                       ColourCase { "textViewBackground", DisplayTextComponent::backgroundColourId, 0xff0c0c0c },
                       ColourCase { "textViewText", DisplayTextComponent::textColourId, 0xffeeeeee },
                       ColourCase { "tooltipBackground", TooltipDisplayComponent::backgroundColourId, 0xff111111 },
                       ColourCase { "tooltipText", TooltipDisplayComponent::textColourId, 0xffaaaaaa },
                       ColourCase { "tooltipEmphasis", TooltipDisplayComponent::emphasisedTextColourId, 0xfff2f2f2 },
                       ColourCase { "tooltipIdle", TooltipDisplayComponent::idleTextColourId, 0xfff08080 },
                       ColourCase { "drawableButton", juce::DrawableButton::backgroundColourId, 0x00000000 },
                       ColourCase { "drawableButtonOn", juce::DrawableButton::backgroundOnColourId, 0x00000000 },
                       ColourCase { "header", ColourIds::pluginHeaderBackground, 0xff111111 },
                       ColourCase { "footer", ColourIds::productFooterBackground, 0xff111111 },
                       ColourCase { "presetsBar", ColourIds::presetsBarBackground, 0xff111111 },
                       ColourCase { "pathButtonDown", FilledPathButton::backgroundDownColourId, 0xff555555 },
                       ColourCase { "pathButton", FilledPathButton::backgroundColourId, 0xff555555 },
                       ColourCase { "pathButtonOver", FilledPathButton::backgroundOverColourId, 0xff555555 },
                       ColourCase { "pathOn", FilledPathButton::pathOnColourId, 0xffffffff },
                       ColourCase { "path", FilledPathButton::pathColourId, 0xffd3d3d3 },
                       // 211 -> 255 - 44 / 1.4 = 223.57, truncated
                       ColourCase { "pathOver", FilledPathButton::pathOverColourId, 0xffdfdfdf }),
    test::CaseName());

//==============================================================================
TEST (GetFittedFontHeight, KeepsTheHeightWhenTheTextFits)
{
    LookAndFeel lookAndFeel;
    // A wide area keeps the requested height, and an empty string keeps it even when only 10 px
    // wide.
    EXPECT_EQ (LookAndFeel::getFittedFontHeight (lookAndFeel.regularFont, 1000, 20, "Short"), 20);
    EXPECT_EQ (LookAndFeel::getFittedFontHeight (lookAndFeel.regularFont, 10, 20, juce::String()), 20);
}

TEST (GetFittedFontHeight, HalvesForTwiceTooWide)
{
    LookAndFeel lookAndFeel;
    const juce::String text ("proceed to download page");
    // The text's width at 40 px, rounded up. Since width grows roughly in step with height, half
    // that width should fit at about 20 px.
    const auto width = static_cast<int> (std::ceil (lookAndFeel.regularFont.withHeight (40.0f).getStringWidthFloat (text)));
    const auto fitted = LookAndFeel::getFittedFontHeight (lookAndFeel.regularFont, width / 2, 40, text);
    EXPECT_NEAR (fitted, 20, 1);
    // The fitted text, rounded up, may exceed half the width by one pixel to allow for the two
    // rounding steps.
    EXPECT_LE (std::ceil (lookAndFeel.regularFont.withHeight (static_cast<float> (fitted)).getStringWidthFloat (text)), width / 2 + 1);
}

//==============================================================================
TEST (LabelFont, FollowsFontScaleBoldAndSliderRules)
{
    LookAndFeel lookAndFeel;
    juce::Label label;
    label.setSize (100, 40);

    // With no properties, a 100 by 40 label gets 32 px, 0.8 of its height, in the Regular face.
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 32.0f);
    EXPECT_EQ (lookAndFeel.getLabelFont (label).getTypefacePtr()->getStyle(), "Regular");

    label.getProperties().set ("fontScale", 0.5);
    // fontScale replaces the 0.8 factor: 0.5 × 40 = 20.
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 20.0f);

    label.getProperties().set ("bold", true);
    // The bold property switches to the SemiBold face, the same one the boldFont slot holds.
    EXPECT_EQ (lookAndFeel.getLabelFont (label).getTypefacePtr()->getStyle(), "SemiBold");

    // fontScale is removed so that the parent rules below are measured on their own.
    label.getProperties().remove ("fontScale");
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    // Inside a slider, and then inside a tooltip strip, different factors apply to the same 100 by
    // 40 label.
    slider.addAndMakeVisible (label);
    label.getProperties().set ("vertical", true);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 60.0f); // 0.6 x width

    slider.setSliderStyle (juce::Slider::Rotary);
    label.getProperties().remove ("vertical");
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 36.0f); // 0.9 x height
    slider.removeChildComponent (&label);

    TooltipDisplayComponent strip;
    strip.addAndMakeVisible (label);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 24.0f); // 0.6 x height
    strip.removeChildComponent (&label);
}

TEST (DrawLabel, DisabledTextIsDrawnAtFortyPercent)
{
    LookAndFeel lookAndFeel;
    juce::Label label ({}, "MMMM");
    label.setLookAndFeel (&lookAndFeel);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setBounds (0, 0, 120, 40);

    // The highest red value over all pixels: with white text on black, this is the text's
    // brightest level.
    const auto brightest = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, static_cast<int> (image.getPixelAt (x, y).getRed()));
        return best;
    };

    const auto enabled = brightest (test::snapshot (label));
    label.setEnabled (false);
    const auto disabled = brightest (test::snapshot (label));

    EXPECT_EQ (enabled, 255);
    // Disabled text at 40 % of white is about 102, with three levels of slack for rounding and
    // anti-aliasing.
    EXPECT_NEAR (disabled, 0.4 * 255, 3);
    label.setLookAndFeel (nullptr);
}

TEST (DrawLabel, ASmallTextAreaStillAllowsTwoLines)
{
    // Drawing the text of a 10 px label in a 14 px font must not squeeze it to nothing.
    LookAndFeel lookAndFeel;
    juce::Label label ({}, "two words");
    label.setLookAndFeel (&lookAndFeel);
    // fontScale 1.4 asks for 14 px in a 10 px tall label; any pixel more than 40 away from black
    // shows that some text was drawn.
    label.getProperties().set ("fontScale", 1.4);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setBounds (0, 0, 30, 10);
    EXPECT_GT (test::countPixelsUnlike (test::snapshot (label), juce::Colours::black, 40), 0);
    label.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (DrawScrollbar, ContentThatFitsDrawsNothing)
{
    LookAndFeel lookAndFeel;
    // A vertical bar with auto-hide off, so whether it draws depends only on the range, and a red
    // thumb that stands out from transparency.
    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&lookAndFeel);
    bar.setBounds (0, 0, 12, 100);
    bar.setAutoHide (false);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::red);

    bar.setRangeLimits (0.0, 100.0);
    bar.setCurrentRange (0.0, 100.0);
    // A current range equal to the whole limits draws no pixel at all, while half the range must
    // draw more than 100.
    EXPECT_EQ (test::countPixelsUnlike (test::snapshot (bar), juce::Colours::transparentBlack, 0), 0);

    bar.setCurrentRange (0.0, 50.0);
    EXPECT_GT (test::countPixelsUnlike (test::snapshot (bar), juce::Colours::transparentBlack, 0), 100);
    bar.setLookAndFeel (nullptr);
}

//==============================================================================
struct RowPainter : public juce::Component, public juce::DirectoryContentsDisplayComponent
{
    // The list has no filter and runs on this struct's own thread. The overrides report no
    // selection, so the struct serves only as the display argument that drawFileBrowserRow takes.
    RowPainter() : juce::DirectoryContentsDisplayComponent (list), list (nullptr, thread) {}

    int getNumSelectedFiles() const override { return 0; }
    juce::File getSelectedFile (int) const override { return {}; }
    void deselectAllFiles() override {}
    void scrollToTop() override {}
    void setSelectedFile (const juce::File&) override {}

    juce::TimeSliceThread thread { "rows" };
    juce::DirectoryContentsList list;
};

// Paints one 20 px row with fixed name, size and date texts into a cleared image, taking its
// colours from display.
juce::Image paintRow (LookAndFeel& lookAndFeel, RowPainter& display, int width, bool isDirectory, juce::Image* icon)
{
    juce::Image image (juce::Image::ARGB, width, 20, true);
    juce::Graphics g (image);
    lookAndFeel.drawFileBrowserRow (g, width, 20, {}, "Preset name", icon, "12 KB", "1 May 2026", isDirectory, false, 0, display);
    return image;
}

TEST (DrawFileBrowserRow, SizeAndDateAppearOnlyOnWideFileRows)
{
    LookAndFeel lookAndFeel;
    RowPainter display;
    display.setColour (juce::TreeView::backgroundColourId, juce::Colours::black);
    display.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::white);

    const auto sizeColumnInk = [] (const juce::Image& row)
    {
        // The size column is taken to start at 70 % of the row width: 451 px gives x 316 onward.
        const auto sizeX = juce::roundToInt (0.7f * static_cast<float> (row.getWidth()));
        return test::countPixelsUnlike (row, juce::Colours::black, 20, { sizeX, 0, row.getWidth() - sizeX, row.getHeight() });
    };

    // The threshold lies between 450 and 451 px: a file row shows size and date only from 451 px,
    // and a directory row never does.
    EXPECT_EQ (sizeColumnInk (paintRow (lookAndFeel, display, 450, false, nullptr)), 0);
    EXPECT_GT (sizeColumnInk (paintRow (lookAndFeel, display, 451, false, nullptr)), 0);
    EXPECT_EQ (sizeColumnInk (paintRow (lookAndFeel, display, 451, true, nullptr)), 0);
}

TEST (DrawFileBrowserRow, NoFolderIconStartsTheTextAtHalfTheRowHeight)
{
    LookAndFeel lookAndFeel;
    RowPainter display;
    display.setColour (juce::TreeView::backgroundColourId, juce::Colours::black);
    display.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::white);

    juce::Image icon (juce::Image::RGB, 16, 16, false);
    icon.clear (icon.getBounds(), juce::Colours::red);

    // Finds the leftmost column with a pixel brighter than 0.3, where the icon or text starts; -1
    // means nothing was drawn.
    const auto firstInkColumn = [] (const juce::Image& row)
    {
        for (int x = 0; x < row.getWidth(); ++x)
            for (int y = 0; y < row.getHeight(); ++y)
                if (row.getPixelAt (x, y).getBrightness() > 0.3f)
                    return x;
        return -1;
    };

    const auto withIcon = paintRow (lookAndFeel, display, 300, false, &icon);
    // With an icon passed, ink appears in the first 28 px of the row.
    EXPECT_GT (test::countPixelsUnlike (withIcon, juce::Colours::black, 20, { 0, 0, 28, 20 }), 0); // the icon

    // Set on the display, noFolderIcon drops the icon even though one is passed, and the text
    // starts at half of the 20 px row height, 10 px, with 2 px of slack.
    display.getProperties().set ("noFolderIcon", true);
    const auto withoutIcon = paintRow (lookAndFeel, display, 300, false, &icon);
    EXPECT_GE (firstInkColumn (withoutIcon), 10);
    EXPECT_LE (firstInkColumn (withoutIcon), 12);
}

//==============================================================================
struct PathButtonDrawing : ::testing::Test
{
    PathButtonDrawing()
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 60, 60);
        // Plain colours make the checks simple: no background, a white path.
        button.setColour (FilledPathButton::backgroundColourId, juce::Colours::transparentBlack);
        button.setColour (FilledPathButton::backgroundOverColourId, juce::Colours::transparentBlack);
        button.setColour (FilledPathButton::backgroundDownColourId, juce::Colours::transparentBlack);
        button.setColour (FilledPathButton::pathColourId, juce::Colours::white);
        button.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    }
    ~PathButtonDrawing() override { button.setLookAndFeel (nullptr); }

    // The highest alpha of any pixel; with every background transparent, only the path
    // contributes.
    int maxAlpha()
    {
        const auto image = test::snapshot (button);
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
        return best;
    }

    LookAndFeel lookAndFeel;
    // A 10 by 2 bar is wide and flat, so its rotation shows plainly in its ink bounds.
    FilledPathButton button { "b", [] { juce::Path p; p.addRectangle (0, 0, 10, 2); return p; }() };
};

TEST_F (PathButtonDrawing, DisabledPathIsDrawnAtHalfAlpha)
{
    EXPECT_EQ (maxAlpha(), 255);
    button.setEnabled (false);
    // Half of 255 is 127.5, so one level either way.
    EXPECT_NEAR (maxAlpha(), 128, 1);
}

TEST_F (PathButtonDrawing, RotatePropertyTurnsThePathByTheAnimation)
{
    // A wide flat bar: turned by a quarter it stands upright.
    const auto inkBounds = [this]
    {
        const auto image = test::snapshot (button);
        juce::Rectangle<int> box;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
        return box;
    };

    const auto flat = inkBounds();
    EXPECT_GT (flat.getWidth(), flat.getHeight() * 3);

    // Without an animator the progress counts as 1: "rotate" 0.25 is a quarter turn.
    button.getProperties().set ("rotate", 0.25);
    const auto upright = inkBounds();
    EXPECT_GT (upright.getHeight(), upright.getWidth() * 3);

    // Half a turn lays the bar flat again.
    button.getProperties().set ("rotate", 0.5);
    const auto half = inkBounds();
    EXPECT_GT (half.getWidth(), half.getHeight() * 3);
}

TEST (PathButtonAnimation, RotationFollowsThePressWhenAskedTo)
{
    LookAndFeel lookAndFeel;
    AnimatedFilledPathButton button ("dice", [] { juce::Path p; p.addRectangle (0, 0, 10, 2); return p; }());
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 60, 60);
    button.getProperties().set ("rotate", 0.25);
    // animateOnMouseDown ties the rotation to the press progress rather than the finished hover.
    button.getProperties().set ("animateOnMouseDown", true);

    auto& animator = button.getAnimator();
    animator.mouseDown (test::mouseEvent (button, { 30, 30 }, test::leftButton));
    // Press just started: progress 0, the bar lies flat although the hover is complete.
    EXPECT_FLOAT_EQ (GenericComponentAnimator::getMouseDownProgress (button, 1.0f), 0.0f);
    const auto image = test::snapshot (button);
    // Counts the rows holding at least one bright, nearly opaque pixel. A flat bar covers fewer
    // than 20 of the 60 rows.
    int rowsWithInk = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 200 && image.getPixelAt (x, y).getBrightness() > 0.7f)
            {
                ++rowsWithInk;
                break;
            }
    EXPECT_LT (rowsWithInk, 20);
    button.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (LayoutConfirmDialog, PlacesMessageAndButtons)
{
    LookAndFeel lookAndFeel;
    ConfirmDialogComponent dialog ("Import the presets?", "No", "Yes");
    dialog.setLookAndFeel (&lookAndFeel);
    dialog.setBounds (0, 0, 500, 200);

    const auto m = 10;           // 2 % of 500
    const auto t = (200 - m) / 3; // 63
    const auto bh = 50;          // a quarter of the height
    // The message spans the width less both margins, 500 − 2 × 10 = 480, and its height is a third
    // of what is left below the top margin, 63.
    EXPECT_EQ (dialog.getMessageLabel().getBounds(), juce::Rectangle<int> (m, m, 480, t));

    auto& b1 = dialog.getButton1();
    auto& b2 = dialog.getButton2();
    EXPECT_EQ (b1.getHeight(), bh);
    // The buttons are centred on the line at 2 × 63 = 126, so their tops are at 126 − 25 = 101.
    EXPECT_EQ (b1.getY(), 2 * t - bh / 2);
    EXPECT_EQ (b2.getY(), b1.getY());
    EXPECT_EQ (b1.getWidth(), lookAndFeel.getTextButtonWidthToFitText (b1, bh));
    // The gap between the buttons is 6.7 % of the 480 px content width, 32.16 truncated to 32, and
    // the pair is centred on x 240 within a pixel.
    EXPECT_EQ (b2.getX(), b1.getRight() + static_cast<int> (0.067f * 480.0f));
    EXPECT_NEAR ((b1.getX() + b2.getRight()) / 2, 240, 1);
    dialog.setLookAndFeel (nullptr);
}

TEST (TextButtonFont, FitsTheButtonWidth)
{
    LookAndFeel lookAndFeel;
    juce::TextButton wide ("OK"), narrow ("proceed to download page");
    wide.setSize (200, 40);
    narrow.setSize (60, 40);

    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (wide, 40).getHeight(), 28.0f); // 0.7 x height
    const auto font = lookAndFeel.getTextButtonFont (narrow, 40);
    // The long text in a 60 px button forces the font below 10 px and keeps the text's width
    // within the button, still in the Barlow face.
    EXPECT_LT (font.getHeight(), 10.0f);
    EXPECT_LE (font.getStringWidthFloat (narrow.getButtonText()), 60.0f);
    EXPECT_EQ (font.getTypefacePtr()->getName(), "Barlow");
}

TEST (Caret, IsOnePixelWide)
{
    LookAndFeel lookAndFeel;
    juce::TextEditor editor;
    std::unique_ptr<juce::CaretComponent> caret (lookAndFeel.createCaretComponent (&editor));
    // The given width of 2 px is narrowed to 1 px, while x, y and height pass through unchanged.
    caret->setCaretPosition ({ 5, 6, 2, 14 });
    EXPECT_EQ (caret->getBounds(), juce::Rectangle<int> (5, 6, 1, 14));
    EXPECT_FALSE (caret->isVisible()); // the editor has no keyboard focus
}

TEST (DrawTreeviewPlusMinusBox, PointsRightWhenClosedAndDownWhenOpen)
{
    LookAndFeel lookAndFeel;
    // Draws the arrow in a 30 px square and returns the bounds of the pixels with alpha over 40.
    const auto draw = [&] (bool open)
    {
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        lookAndFeel.drawTreeviewPlusMinusBox (g, { 0.0f, 0.0f, 30.0f, 30.0f }, juce::Colours::black, open, true);
        juce::Rectangle<int> box;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
        return box;
    };

    const auto closed = draw (false);
    const auto open = draw (true);
    // A closed arrow points right, so it is taller than wide; an open one points down, so it is
    // wider than tall.
    EXPECT_GT (closed.getHeight(), closed.getWidth());
    EXPECT_GT (open.getWidth(), open.getHeight());
}
} // namespace
} // namespace zv::pluginCore
