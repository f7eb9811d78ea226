// Pictures of the product editor and of what its look-and-feel draws, for people to look at:
// build/pictures/editor/*.png. Each test also checks that its picture shows something.

#include "EditorFixture.h"
#include "editor/KnobDrawingSources.h"
#include "editor_framework/AnimatedFilledPathButton.h"
#include "editor_framework/GuiUtils.h"
#include "editor_framework/Icons.h"
#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/PluginToggleControl.h"
#include "support/BareEditor.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
namespace
{
// All pictures go to the editor folder under the directory given by GRELM2_PICTURES_DIR.
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor").getFullPathName();
// The background filled by this file's editor and sheet. The pixel counts measure how much of a
// picture differs from it.
const juce::Colour background (0xff171616);

//==============================================================================
struct EditorSize
{
    const char* name;
    int width, height;

    friend void PrintTo (const EditorSize& c, std::ostream* os) { *os << c.name; }
};

using EditorTitle = test::ProductEditorFixture;

class EditorPictures : public test::ProductEditorFixture, public ::testing::WithParamInterface<EditorSize>
{
};

// Whatever the editor holds, at each size; with every modulation on and the LFOs running, so that
// modulated knobs show their rings and dots.
TEST_P (EditorPictures, TheWholeEditor)
{
    const auto& c = GetParam();

    // Sets each parameter in its plain units, converted to 0..1 before being sent, so the values
    // read as the parameter's own units.
    auto& tree = processor->getParameterTree();
    const auto set = [&tree] (const char* id, float plain)
    {
        auto* p = tree.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    // Every modulation depth at 60, and crush and filter resonance switched to source 1, so the
    // modulated knobs have something to draw.
    for (const auto* id : { "driveModDepth", "crushModDepth", "downsampModDepth", "filterFreqModDepth", "filterResModDepth" })
        set (id, 60.0f);
    set ("crushModSource", 1.0f);
    set ("filterResModSource", 1.0f);
    set ("drive", 55.0f);
    set ("crush", 40.0f);
    set ("lfo0FreeRate", 3.0f);
    set ("lfo1FreeRate", 5.0f);

    // 20 blocks of 512 silent samples at 48 kHz (10240 samples, about 0.21 s) let the LFOs move
    // before the editor opens.
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
    {
        block.clear();
        processor->processBlock (block, midi);
    }

    auto editor = openEditor (c.width, c.height);
    ASSERT_EQ (editor->getWidth(), c.width);
    test::runMessageLoopPastTimers (100); // attachments and asynchronous updates

    const auto image = test::snapshot (*editor);
    test::writePicture (image, picturesFolder, juce::String ("editor_") + c.name);
    // Scales with the picture: at 1270 x 500, more than 635 pixels must differ from the
    // background.
    EXPECT_GT (test::countPixelsUnlike (image, background), c.width * c.height / 1000) << "the title and the footer's texts show";
    processor->releaseResources();
}

// Sizes from 3114 x 1226 down to 508 x 200, all close to a width of 2.54 times the height.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorPictures,
                          ::testing::Values (EditorSize { "3114x1226", 3114, 1226 }, EditorSize { "2540x1000", 2540, 1000 },
                                             EditorSize { "1270x500", 1270, 500 }, EditorSize { "1050x413", 1050, 413 },
                                             EditorSize { "508x200", 508, 200 }),
                          test::CaseName());

// The title in the header at the default size, four times enlarged: its outlines and their shadow.
TEST_F (EditorTitle, CloseUp)
{
    auto editor = openEditor();
    auto& logo = editor->getHeader().productLogoButton;
    // The logo's bounds grown by 4 pixels but kept inside the editor, snapshotted at scale 4.
    const auto image = editor->createComponentSnapshot (logo.getBounds().expanded (4).getIntersection (editor->getLocalBounds()), true, 4.0f);
    test::writePicture (image, picturesFolder, "editor_title_closeup");
    EXPECT_GT (test::countPixelsUnlike (image, background, 40), 1000);
}

//==============================================================================
// The look-and-feel's own drawing, on sheets in an editor of 1270 x 500 (so texts have the sizes they
// have there), drawn at twice the size.
struct BareEditor : public test::BareEditor
{
    // This BareEditor hides test::BareEditor within this file. Its fixed 1270 x 500 size sets the
    // text sizes the sheets are drawn with.
    BareEditor() { setSize (1270, 500); }
    void paint (juce::Graphics& g) override { g.fillAll (background); }
};

struct ModulatedKnob : public pluginCore::PluginSliderControl, public ModulationDotsSource
{
    ModulatedKnob (pluginCore::PluginProcessor& p, const juce::String& id, const juce::String& caption)
        : pluginCore::PluginSliderControl (p, id, juce::Slider::RotaryVerticalDrag, caption)
    {
        // The same travel angles as the knob drawing tests, so these knobs sweep as the product's
        // do.
        getSlider().setRotaryParameters (3.944444f, 8.621926f, true);
    }

    ModulationDots getModulationDots() const override { return dots; }
    ModulationDots dots;
};

struct LookAndFeelPictures : public ::testing::Test
{
    LookAndFeelPictures()
    {
        // Holding the shared instance keeps it alive for the whole test. The actual look-and-feel
        // is its lookAndFeel member, which the tests reach through it.
        lookAndFeel = PluginAudioProcessorEditor::DefaultPluginLookAndFeel::getSharedInstance();
        editor.addAndMakeVisible (sheet);
    }

    // Sizes the sheet, snapshots it at twice its size, and saves the picture. It then requires
    // more than 500 pixels unlike the background, so an empty sheet fails.
    juce::Image picture (const juce::String& name, int width, int height)
    {
        sheet.setBounds (0, 0, width, height);
        const auto image = test::snapshot (sheet, 2.0f);
        test::writePicture (image, picturesFolder, name);
        EXPECT_GT (test::countPixelsUnlike (image, background), 500) << name;
        return image;
    }

    struct Sheet : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (background);
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.setFont (12.0f);
            for (auto& [area, text] : captions)
                g.drawText (text, area, juce::Justification::centred);
        }

        void add (juce::Component& c, juce::Rectangle<int> area, const juce::String& caption)
        {
            addAndMakeVisible (c);
            c.setBounds (area);
            // The caption strip is 14 pixels tall, 2 pixels below the control, and 20 pixels wider
            // on each side. For example, { 10, 10, 130, 130 } gets { -10, 142, 170, 14 }.
            captions.push_back ({ area.withY (area.getBottom() + 2).withHeight (14).expanded (20, 0), caption });
        }

        std::vector<std::pair<juce::Rectangle<int>, juce::String>> captions;
    };

    test::ScopedTestPlatform platform;
    PluginAudioProcessor processor;
    std::shared_ptr<PluginAudioProcessorEditor::DefaultPluginLookAndFeel> lookAndFeel;
    BareEditor editor;
    Sheet sheet;
};

TEST_F (LookAndFeelPictures, KnobsWithValueModulationDotsAndTrails)
{
    auto& tree = processor.getParameterTree();
    const auto setPlain = [&tree] (const char* id, float plain)
    {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    // One knob per parameter, each set to a different value, so the picture shows zero, plain,
    // quarter-swept, trailing and disabled states side by side.
    setPlain ("drive", 0.0f);
    setPlain ("crush", 50.0f);
    setPlain ("downsamp", 80.0f);
    setPlain ("filterRes", 70.0f);
    setPlain ("compAmount", 60.0f);

    ModulatedKnob atZero (processor, "drive", "drive"), plain (processor, "crush", "crush"),
        quarter (processor, "downsamp", "dwsp"), trail (processor, "filterRes", "res"), disabled (processor, "compAmount", "amnt");

    quarter.getSlider().getProperties().set ("mod", 0.25);
    quarter.setColour (juce::Slider::rotarySliderFillColourId, lookAndFeel->lookAndFeel.lfoAColour);
    quarter.dots.displayedLeft = 0.8f;
    quarter.dots.displayedRight = 0.3f;

    trail.getSlider().getProperties().set ("mod", 0.6);
    trail.setColour (juce::Slider::rotarySliderFillColourId, lookAndFeel->lookAndFeel.lfoBColour);
    trail.dots = { 0.9f, 0.6f, 0.2f, 0.1f, true, true, 0, 0 };

    disabled.getSlider().getProperties().set ("mod", 0.4);
    disabled.setColour (juce::Slider::rotarySliderFillColourId, lookAndFeel->lookAndFeel.lfoAColour);
    disabled.setEnabled (false);

    // A big knob: its value in the bigger text category.
    quarter.getSlider().getProperties().set ("cat", 5);
    quarter.getSlider().lookAndFeelChanged();

    // The filled style has no text box, so only the disc and pointer show.
    pluginCore::PluginSliderControl filled (processor, "lfo0Depth", juce::Slider::RotaryVerticalDrag, {});
    filled.getSlider().getProperties().set ("filled", true);
    filled.getSlider().setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // Six knobs of 130 pixels, 150 apart, end with x at 910, which then becomes the sheet's width.
    int x = 10;
    for (auto [knob, caption] : { std::pair<juce::Component*, const char*> { &atZero, "at zero" }, { &plain, "no modulation" },
                                  { &quarter, "a quarter swept, big" }, { &trail, "swept, moving (trail)" },
                                  { &disabled, "disabled" }, { &filled, "filled (LFO depth)" } })
    {
        sheet.add (*knob, { x, 10, 130, 130 }, caption);
        x += 150;
    }
    picture ("lookandfeel_knobs", x, 170);
}

TEST_F (LookAndFeelPictures, SlidersSwitchesButtonsAndAChoice)
{
    auto* character = processor.getParameterTree().getParameter ("driveCharacter");
    character->setValueNotifyingHost (0.4f);
    pluginCore::PluginSliderControl horizontal (processor, "driveCharacter", juce::Slider::LinearHorizontal, {});
    horizontal.getSlider().setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    pluginCore::PluginSliderControl vertical (processor, "wet", juce::Slider::LinearVertical, "  ");
    vertical.getProperties().set ("labelAbove", true);

    // Category 2, the one the font table uses for switches. filterEnabled is then set to 1, so one
    // switch shows on and the other off.
    pluginCore::PluginToggleControl on (processor, "filterEnabled", "F i l t e r", "off", "on");
    pluginCore::PluginToggleControl off (processor, "compEnabled", "C o m p", "off", "on");
    on.getButton().getProperties().set ("cat", 2);
    off.getButton().getProperties().set ("cat", 2);
    processor.getParameterTree().getParameter ("filterEnabled")->setValueNotifyingHost (1.0f);

    // Transparent tab buttons whose text colour alone shows which is on: the main colour for "In",
    // which is toggled on, and grey otherwise.
    juce::TextButton in ("In"), out ("Out"), plainButton ("button text");
    in.setClickingTogglesState (true);
    in.setToggleState (true, juce::dontSendNotification);
    in.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    out.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    in.setColour (juce::TextButton::textColourOnId, lookAndFeel->lookAndFeel.mainColour);
    in.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));
    out.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));

    juce::DrawableButton lock ("lock", juce::DrawableButton::ImageOnButtonBackground);
    pluginCore::GuiUtils::setButtonImagesFromPaths (lock, pluginCore::Icons::padlock(), juce::Colour (0xff808080),
                                                    pluginCore::Icons::padlock(), lookAndFeel->lookAndFeel.mainColour,
                                                    juce::Colour (0xffaaaaaa), juce::Colour (0xffdddddd));
    pluginCore::AnimatedFilledPathButton lowPass ("lp", pluginCore::Icons::filterLowPass());
    pluginCore::AnimatedFilledPathButton comb ("comb", pluginCore::Icons::filterComb());
    lowPass.setToggleState (true, juce::dontSendNotification);

    pluginCore::PluginComboBoxControl choice (processor, "oversampling");
    choice.getComboBox().setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1e1e1e));
    choice.getComboBox().setColour (juce::ComboBox::textColourId, juce::Colour (0xffafafaf));

    sheet.add (horizontal, { 10, 40, 120, 20 }, "linear");
    sheet.add (vertical, { 150, 10, 50, 150 }, "vertical");
    sheet.add (on, { 220, 40, 140, 30 }, "switch on");
    sheet.add (off, { 220, 100, 140, 30 }, "switch off");
    sheet.add (in, { 380, 20, 60, 30 }, "tab on");
    sheet.add (out, { 380, 80, 60, 30 }, "tab off");
    sheet.add (plainButton, { 460, 40, 130, 36 }, "text button");
    sheet.add (lock, { 610, 40, 40, 40 }, "image button");
    sheet.add (lowPass, { 670, 40, 50, 30 }, "path on");
    sheet.add (comb, { 740, 40, 50, 30 }, "path off");
    sheet.add (choice, { 810, 40, 90, 24 }, "choice");
    picture ("lookandfeel_controls", 920, 180);
}

TEST_F (LookAndFeelPictures, AMenuABubbleAndTheResizer)
{
    struct Drawn : public juce::Component
    {
        explicit Drawn (Grelm2LookAndFeel& l) : look (l) {}

        void paint (juce::Graphics& g) override
        {
            // Paints the menu pieces straight onto one graphics context: 26-pixel rows stacked
            // down from y = 3, with an 8-pixel separator between them.
            look.drawPopupMenuBackground (g, 220, 190);
            const juce::PopupMenu::Options options;
            juce::PopupMenu sub;
            sub.addItem (9, "inner");

            const auto item = [] (const char* text, int id, bool ticked, bool enabled)
            {
                juce::PopupMenu::Item i (text);
                i.itemID = id;
                i.isTicked = ticked;
                i.isEnabled = enabled;
                return i;
            };

            look.drawPopupMenuSectionHeader (g, { 3, 3, 214, 26 }, " Tooltips ");
            look.drawPopupMenuItemWithOptions (g, { 3, 29, 214, 26 }, false, item ("ticked", 1, true, true), options);
            look.drawPopupMenuItemWithOptions (g, { 3, 55, 214, 26 }, true, item ("under the mouse", 2, false, true), options);
            look.drawPopupMenuItemWithOptions (g, { 3, 81, 214, 26 }, false, item ("disabled", 3, false, false), options);
            juce::PopupMenu::Item separator;
            separator.isSeparator = true;
            look.drawPopupMenuItemWithOptions (g, { 3, 107, 214, 8 }, false, separator, options);
            auto withSub = item ("Theme", 4, false, true);
            withSub.subMenu = std::make_unique<juce::PopupMenu> (sub);
            look.drawPopupMenuItemWithOptions (g, { 3, 115, 214, 26 }, false, withSub, options);
            auto withKey = item ("Undo", 5, false, true);
            withKey.shortcutKeyDescription = "Ctrl+Z";
            look.drawPopupMenuItemWithOptions (g, { 3, 141, 214, 26 }, false, withKey, options);

            struct Bubble : public juce::BubbleComponent
            {
                void getContentSize (int& w, int& h) override { w = 90; h = 40; }
                void paintContent (juce::Graphics&, int, int) override {}
            } bubble;
            bubble.setSize (90, 40);
            {
                // Restores the origin after the bubble, so the resizers below are placed from the
                // sheet's own origin.
                const juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (250, 20);
                look.drawBubble (g, bubble, { 45.0f, 60.0f }, { 0.0f, 0.0f, 90.0f, 40.0f });
                g.setColour (juce::Colours::white);
                g.setFont (look.valueFont.withHeight (16.0f));
                g.drawText ("-6.0 dB", 0, 0, 90, 40, juce::Justification::centred);
            }

            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (270, 120);
            look.drawCornerResizer (g, 40, 40, false, false);
            // setOrigin moves relative to the current origin, so the second resizer is drawn at
            // (330, 120).
            g.setOrigin (60, 0);
            look.drawCornerResizer (g, 40, 40, true, false);
        }

        Grelm2LookAndFeel& look;
    } drawn (lookAndFeel->lookAndFeel);

    // Added with an empty caption, so only the drawn pieces label this sheet.
    sheet.add (drawn, { 10, 10, 400, 190 }, {});
    picture ("lookandfeel_menu_bubble_resizer", 420, 220);
}
} // namespace
} // namespace zv::Grelm2
