// The footer's tooltips switch, the about panel, the prompt that offers the earlier product's presets
// and the Init preset, in the product editor without a display.

#include "EditorFixture.h"
#include "product/GrelmPresetImport.h"
#include "product/InitPreset.h"
#include "support/RecordingLauncher.h"
#include "utilities/SafeXml.h"

#include <gtest/gtest.h>

namespace zv::Grelm2
{
namespace
{
using Fixture = test::ProductEditorFixture;

juce::String menuText (const juce::PopupMenu& menu)
{
    juce::StringArray rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.add (item.isSectionHeader ? "[" + item.text + "]"
                                       : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
    }
    return rows.joinIntoString (" | ");
}

//==============================================================================
TEST_F (Fixture, TheFooterMenuSwitchesTheTooltipStripForEveryEditorOfTheUser)
{
    auto editor = openEditor();
    auto& footer = editor->getFooter();
    EXPECT_EQ (menuText (footer.createFooterMenu()), "[ Tooltips ] | 1 On * | 2 Off");

    footer.footerMenuResult (2);
    EXPECT_FALSE (footer.tooltipDisplay.isVisible());
    EXPECT_FALSE (getShowTooltipsSetting (*processor));
    EXPECT_EQ (menuText (footer.createFooterMenu()), "[ Tooltips ] | 1 On | 2 Off *");

    // Another editor of the process follows at its next look; a new one starts with the strip hidden.
    auto other = openEditor();
    EXPECT_FALSE (other->getFooter().tooltipDisplay.isVisible());

    // Dismissing the menu changes nothing.
    footer.footerMenuResult (0);
    EXPECT_FALSE (footer.tooltipDisplay.isVisible());
    EXPECT_FALSE (getShowTooltipsSetting (*processor));

    footer.footerMenuResult (1);
    EXPECT_TRUE (footer.tooltipDisplay.isVisible());
    EXPECT_FALSE (other->getFooter().tooltipDisplay.isVisible());
    other->refreshTooltipVisibility();
    EXPECT_TRUE (other->getFooter().tooltipDisplay.isVisible());

    // The setting is the user's, in the settings file, for every later processor too.
    footer.footerMenuResult (2);
    editor.reset();
    other.reset();
    processor.reset();
    processor = createPluginProcessor();
    EXPECT_FALSE (getShowTooltipsSetting (*processor));
}

TEST_F (Fixture, TheFooterStripTakesTheFootersBackground)
{
    auto editor = openEditor();
    auto& footer = editor->getFooter();
    footer.setColour (PluginFooterComponent::backgroundColourId, juce::Colour (0xff203040));
    EXPECT_EQ (footer.tooltipDisplay.findColour (pluginCore::TooltipDisplayComponent::backgroundColourId), juce::Colour (0xff203040));
}

//==============================================================================
TEST_F (Fixture, TheAboutPanelNamesTheProductItsVersionTheYearsAndTheMakersSite)
{
    auto editor = openEditor();
    auto& about = editor->getAboutComponent();
    EXPECT_FALSE (about.isVisible());

    EXPECT_EQ (about.nameLabel.getText(), "GRELM2");
    EXPECT_EQ (about.versionLabel.getText(), processor->getVersionInfoText());
    EXPECT_TRUE (about.versionLabel.getText().startsWith ("v1.0.1 - ")) << about.versionLabel.getText();
    EXPECT_TRUE (about.yearsLabel.getText().endsWith (juce::String (juce::Time::getCurrentTime().getYear()) + " Zelvar"))
        << about.yearsLabel.getText();
    EXPECT_EQ (about.linkLabel.getText(), "zelvar.example");
    EXPECT_EQ (about.bottomRightLabel.getText(), "");

    editor->showAbout();
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (about.isAlwaysOnTop());

    // The link is only as wide as its text, centred; it lies inside the panel.
    const auto& link = about.linkLabel;
    EXPECT_LT (link.getWidth(), about.getWidth() / 2);
    EXPECT_NEAR (link.getBounds().getCentreX(), about.getWidth() / 2, 2);
    EXPECT_GT (about.nameLabel.getHeight(), link.getHeight());
    EXPECT_LE (about.nameLabel.getBottom(), about.getHeight());
}

TEST_F (Fixture, AClickOnTheLinkOpensTheHomePageAndAnyClickClosesThePanel)
{
    test::RecordingLauncher launcher;
    auto editor = openEditor();
    auto& about = editor->getAboutComponent();

    editor->showAbout();
    about.mouseDown (test::mouseEvent (about, { 5.0f, 5.0f }, test::leftButton));
    EXPECT_FALSE (about.isVisible());
    EXPECT_TRUE (launcher.opened.isEmpty());

    editor->showAbout();
    // The link takes clicks and reports them to the panel, which hears them as the link's.
    bool linkTakesClicks = false, childrenTakeClicks = true;
    about.linkLabel.getInterceptsMouseClicks (linkTakesClicks, childrenTakeClicks);
    EXPECT_TRUE (linkTakesClicks);
    about.mouseDown (test::mouseEvent (about.linkLabel, { 2.0f, 2.0f }, test::leftButton));
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (launcher.opened.joinIntoString ("|"), "https://zelvar.example");
}

TEST_F (Fixture, TheAboutPanelTakesTheThemesColours)
{
    auto editor = openEditor();
    auto& about = editor->getAboutComponent();
    EXPECT_EQ (about.nameLabel.findColour (juce::Label::textColourId), processor->getThemesManager().getDefaultColours().mainColour);
    EXPECT_EQ (about.backgroundColour, editor->getProductLookAndFeel().background);
    EXPECT_EQ (about.versionLabel.findColour (juce::Label::textColourId), about.backgroundColour.contrasting (0.75f));
}

//==============================================================================
struct ImportPrompt : public Fixture
{
    juce::File oldPreset (const juce::String& relative)
    {
        const auto f = getGrelmPresetsFolder().getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<Grelm version=\"1.0\"><PARAMS drive=\"40\" bypassFilter=\"1\"/></Grelm>");
        return f;
    }

    juce::File userPresets() { return processor->getPresetsManager().getPaths().userPresetsFolder; }

    bool declined() { return isImportPromptDeclined (processor->getGlobalSettings()); }
};

TEST_F (ImportPrompt, NothingToImportShowsNoPrompt)
{
    auto editor = openEditor();
    EXPECT_FALSE (editor->wasImportPromptShown());
    EXPECT_FALSE (editor->getImportPrompt().isVisible());
}

TEST_F (ImportPrompt, EarlierPresetsWithoutCounterpartShowThePromptInTheMiddleOfTheEditor)
{
    oldPreset ("Bass/Fat.zvpreset");
    oldPreset ("Lead.zvpreset");
    userPresets().getChildFile ("Lead.zvpreset").replaceWithText ("already here");

    auto editor = openEditor (3114, 1226);
    auto& prompt = editor->getImportPrompt();
    EXPECT_TRUE (editor->wasImportPromptShown());
    EXPECT_TRUE (prompt.isVisible());
    ASSERT_EQ (prompt.getFilesToImport().size(), 1);
    EXPECT_EQ (prompt.getFilesToImport()[0].getFileName(), "Fat.zvpreset");
    EXPECT_EQ (prompt.getBounds(), juce::Rectangle<int> (778, 367, 1557, 490));

    EXPECT_EQ (prompt.getDialog().getMessageLabel().getText(), "Do you want to import your Grelm 1 presets ?");
    EXPECT_EQ (prompt.getDialog().getButton1().getButtonText(), "no");
    EXPECT_EQ (prompt.getDialog().getButton2().getButtonText(), "yes");
    EXPECT_EQ (prompt.getDontAskAgainToggle().getButtonText(), "Don't ask me again.");
    EXPECT_EQ (GrelmPresetConverterComponent::getProgressTitle(), "Importing your Grelm Presets...");

    // 5 pixels free at the bottom, the box in the left half of the bottom strip of 16 %.
    EXPECT_EQ (prompt.getDialog().getBounds(), juce::Rectangle<int> (0, 77, 1557, 331));
    EXPECT_EQ (prompt.getDontAskAgainToggle().getBounds(), juce::Rectangle<int> (5, 408, 774, 77));
}

// The prompt's toggle is flat: a ring in the toggle's track colour, with a dot in its thumb colour when
// ticked, and nothing else in its square: no shadow, no disc reaching further out.
TEST_F (ImportPrompt, TheToggleIsARingWithADotAndNoShadow)
{
    oldPreset ("Lead.zvpreset");
    auto editor = openEditor (3114, 1226);
    auto& prompt = editor->getImportPrompt();
    ASSERT_TRUE (prompt.isVisible());
    auto& toggle = prompt.getDontAskAgainToggle();
    const auto h = toggle.getHeight();
    ASSERT_GE (h, 40);

    const auto ring = toggle.findColour (juce::Slider::trackColourId);
    const auto dot = toggle.findColour (juce::Slider::thumbColourId);
    const auto centre = juce::Point<float> (0.5f, 0.5f) * static_cast<float> (h);
    const auto ringRadius = 0.25f * static_cast<float> (h);  // inset by two eighths
    const auto dotRadius = 0.125f * static_cast<float> (h);  // inset by three eighths

    // What lies under the toggle's square when it is not there.
    const auto square = toggle.getBounds().withWidth (h);
    toggle.setVisible (false);
    const auto without = test::snapshot (prompt).getClippedImage (square);
    toggle.setVisible (true);

    for (const bool ticked : { false, true })
    {
        SCOPED_TRACE (ticked ? "ticked" : "not ticked");
        toggle.setToggleState (ticked, juce::dontSendNotification);
        const auto image = test::snapshot (prompt).getClippedImage (square);
        const auto at = [&] (float radius) { return image.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y + radius)); };

        EXPECT_EQ (at (0.5f * (dotRadius + ringRadius)), ring);
        EXPECT_EQ (at (0.0f), ticked ? dot : ring);

        int outside = 0, unlike = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < h; ++x)
                if (juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f).getDistanceFrom (centre) > ringRadius + 1.5f)
                {
                    ++outside;
                    unlike += test::countPixelsUnlike (image, without.getPixelAt (x, y), 2, { x, y, 1, 1 });
                }
        EXPECT_GT (outside, h * h / 2);
        EXPECT_EQ (unlike, 0) << "drawn outside the ring";
    }
}

struct AnswerCase
{
    std::string name;
    bool dontAskAgain;
    bool promptReturns;
};

class ImportPromptNo : public ImportPrompt, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P (ImportPromptNo, NoStoresTheBoxHidesThePromptAndImportsNothing)
{
    const auto& c = GetParam();
    oldPreset ("Lead.zvpreset");

    {
        auto editor = openEditor();
        auto& prompt = editor->getImportPrompt();
        ASSERT_TRUE (prompt.isVisible());
        prompt.getDontAskAgainToggle().setToggleState (c.dontAskAgain, juce::sendNotificationSync);
        prompt.getDialog().getButton1().triggerClick();
        test::runMessageLoopUntil ([&] { return ! prompt.isVisible(); }, 1000);
        EXPECT_FALSE (prompt.isVisible());
        EXPECT_EQ (declined(), c.dontAskAgain);
        EXPECT_EQ (prompt.getConverter(), nullptr);
    }

    EXPECT_FALSE (userPresets().getChildFile ("Lead.zvpreset").exists());
    auto next = openEditor();
    EXPECT_EQ (next->getImportPrompt().isVisible(), c.promptReturns);
}

INSTANTIATE_TEST_SUITE_P (Answers, ImportPromptNo,
                          ::testing::Values (AnswerCase { "boxTickedNeverAgain", true, false },
                                             AnswerCase { "boxClearAskedAgain", false, true }),
                          test::CaseName());

//==============================================================================
TEST_F (Fixture, TheInitPresetHoldsEveryParameterAtItsDefault)
{
    auto& tree = processor->getParameterTree();
    auto* drive = tree.getParameter ("drive");
    ASSERT_NE (drive, nullptr);
    drive->setValueNotifyingHost (0.9f);

    const auto text = createInitPresetText (*processor);
    const auto xml = pluginCore::SafeXml::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Grelm2");

    const auto* params = xml->getChildByName ("PARAMS");
    ASSERT_NE (params, nullptr);
    int count = 0;
    for (const auto* param : params->getChildIterator())
    {
        auto* p = tree.getParameter (param->getStringAttribute ("id"));
        ASSERT_NE (p, nullptr) << param->getStringAttribute ("id");
        EXPECT_NEAR (param->getDoubleAttribute ("value"), p->convertFrom0to1 (p->getDefaultValue()), 1e-6)
            << param->getStringAttribute ("id");
        ++count;
    }
    EXPECT_EQ (count, processor->getParameters().size());

    // Loaded into a processor whose values were moved, it brings every default back.
    auto other = createPluginProcessor();
    for (auto* p : other->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
    const auto file = platform.root().getChildFile ("Init.zvpreset");
    ASSERT_TRUE (file.replaceWithText (text));
    other->getPresetsManager().loadPresetFile (file, nullptr);
    for (auto* p : other->getParameters())
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6) << p->getName (64);
}
// What the installation writes: the tool's file, put where the presets expect "Init", loads every default.
TEST_F (Fixture, TheInstalledInitPresetLoadsEveryDefault)
{
    const auto initFile = processor->getPresetsManager().getPaths().initPresetFile;
    ASSERT_NE (initFile, juce::File());

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { GRELM2_INIT_PRESET_TOOL, initFile.getFullPathName() }, 0));
    ASSERT_TRUE (tool.waitForProcessToFinish (30000));
    ASSERT_EQ (tool.getExitCode(), 0u);
    ASSERT_TRUE (initFile.existsAsFile());

    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.7f : 0.3f);
    processor->getPresetsManager().loadInitPreset();
    for (auto* p : processor->getParameters())
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6) << p->getName (64);
    EXPECT_EQ (processor->getPresetsManager().getCurrentPresetFile(), initFile);
}
} // namespace
} // namespace zv::Grelm2
