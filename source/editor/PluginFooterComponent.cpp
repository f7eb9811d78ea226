/*
 * Builds the editor's bottom strip and the about panel. The footer puts the tooltip strip on the
 * left and the oversampling choice at the right, and turns right clicks heard from both children
 * into a tooltips menu. The menu's answer is stored in the processor's global settings tree and
 * applied to the strip at once. The about panel fills its labels from the processor when it is
 * built, takes its colours only from the product look-and-feel, and lays its labels out as
 * fractions of its height.
 */
#include "editor/PluginFooterComponent.h"

#include "editor/Grelm2LookAndFeel.h"
#include "platform/Launcher.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace zv::Grelm2
{
namespace
{
    // Both helpers below read and write this one property, so a renamed key would read as absent,
    // that is as on.
    const juce::Identifier showTooltipsKey { "showTooltips" };

    // The first year the product was sold; the about panel names the years from it to now.
    constexpr int firstYear = 2026;

    // A fraction of a whole number of pixels, in single precision, truncated.
    int fractionOf (int pixels, float fraction)
    {
        // Truncates toward zero: fractionOf (200, 0.7f) is 140, and fractionOf (7, 0.2f) is 1, not
        // 1.4.
        return static_cast<int> (fraction * static_cast<float> (pixels));
    }
} // namespace

bool getShowTooltipsSetting (PluginAudioProcessor& processor)
{
    // An absent property gives the default true, so a user who never chose sees the strip.
    return static_cast<bool> (processor.getGlobalSettings().getTree().getProperty (showTooltipsKey, true));
}

void setShowTooltipsSetting (PluginAudioProcessor& processor, bool show)
{
    // A null undo manager keeps the change out of any undo history.
    processor.getGlobalSettings().getTree().setProperty (showTooltipsKey, show, nullptr);
}

//==============================================================================
OversamplingControlComponent::OversamplingControlComponent (PluginAudioProcessor& processor)
    : comboControl (processor, "oversampling")
{
    auto& box = comboControl.getComboBox();
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1e1e1e));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffafafaf));
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTooltip (TRANS ("Drive Oversample"));

    captionLabel.setText ("drive os :", juce::dontSendNotification);
    captionLabel.setTooltip (TRANS ("Drive Oversample"));
    captionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff8c8c8c));
    captionLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (captionLabel);
    addAndMakeVisible (comboControl);
}

void OversamplingControlComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // 70 % caption; the box in the rest, inset by a fifth of the height.
    const auto lw = juce::jmin (w, fractionOf (w, 0.7f));
    captionLabel.setBounds (0, 0, lw, h);

    const auto rest = w - lw;
    const auto vm = fractionOf (h, 0.2f);
    const auto inset = juce::jmin (rest, vm);
    // With w 200 and h 20: lw 140, rest 60, vm 4 and inset 4, so the box sits at (144, 4) and is
    // 56 by 12; the jmin and jmax calls keep every size at zero or more when the component is
    // tiny.
    comboControl.setBounds (lw + inset, vm, juce::jmax (0, rest - inset), juce::jmax (0, h - 2 * vm));
}

//==============================================================================
PluginFooterComponent::PluginFooterComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse), oversamplingControl (processorToUse)
{
    // paint fills every pixel, so nothing behind the footer needs drawing.
    setOpaque (true);
    addAndMakeVisible (tooltipDisplay);
    addAndMakeVisible (oversamplingControl);

    // Right clicks on the strip or the combo box reach the footer's menu too. The footer listens to its
    // children, not to itself: a listener on itself would hear its own clicks twice and open two menus.
    tooltipDisplay.addMouseListener (this, true);
    oversamplingControl.addMouseListener (this, true);
}

PluginFooterComponent::~PluginFooterComponent()
{
    // Unhooks the listeners added in the constructor before the children, which are members, are
    // destroyed after this body.
    tooltipDisplay.removeMouseListener (this);
    oversamplingControl.removeMouseListener (this);
}

void PluginFooterComponent::paint (juce::Graphics& g)
{
    const auto colour = findColour (backgroundColourId);
    g.fillAll (colour);
    g.setColour (colour.brighter (0.03f));
    // A one-pixel line just brighter than the background along the top edge; jmin keeps it inside
    // a footer of zero height.
    g.fillRect (0, 0, getWidth(), juce::jmin (getHeight(), 1));
}

void PluginFooterComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight() < 2 ? 0 : getHeight() - 1; // below the one-pixel top line

    // A right margin of h and a gap of h / 2; the choice takes a fixed multiple of the height.
    auto avail = w - juce::jmin (w, h);
    avail -= juce::jmin (avail, h / 2);
    const auto choiceWidth = juce::jmin (avail, static_cast<int> (std::lround (static_cast<double> (h) * 4.45)));

    // With w 500 and a height of 22 (h 21): avail is 500 − 21 − 10 = 469, and the choice is
    // round(93.45) = 93 wide at x 376; the tooltip strip takes 0 to 376.
    oversamplingControl.setBounds (avail - choiceWidth, 1, choiceWidth, h);
    tooltipDisplay.setBounds (0, 1, avail - choiceWidth, h);
}

void PluginFooterComponent::colourChanged()
{
    // The strip takes the footer's background, so it blends in whenever the footer's colour is
    // set.
    tooltipDisplay.setColour (pluginCore::TooltipDisplayComponent::backgroundColourId, findColour (backgroundColourId));
}

void PluginFooterComponent::mouseUp (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    // The event may come from a child, so it is converted to footer coordinates; a release dragged
    // outside the footer opens nothing.
    const auto position = event.getEventRelativeTo (this).getPosition();
    if (getLocalBounds().contains (position))
        showFooterMenu();
}

juce::PopupMenu PluginFooterComponent::createFooterMenu() const
{
    // Read again each time, so the tick shows the stored setting, including one changed by another
    // editor.
    const auto on = getShowTooltipsSetting (processor);

    juce::PopupMenu menu;
    menu.addSectionHeader (" Tooltips ");
    // Ids 1 and 2 are what footerMenuResult decodes; JUCE reserves 0 for a dismissed menu.
    menu.addItem (1, "On", true, on);
    menu.addItem (2, "Off", true, ! on);
    return menu;
}

void PluginFooterComponent::showFooterMenu()
{
    // The menu opens inside the editor, with its item height tied to the footer: a height of 22
    // gives items 15 high.
    auto options = juce::PopupMenu::Options()
                       .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
                       .withStandardItemHeight (juce::roundToInt (0.7 * getHeight()));

    // Goes through the guard, so the answer is dropped once the footer is gone and an open menu
    // closes with it.
    menus.show (createFooterMenu(), options, [this] (int result) { footerMenuResult (result); });
}

void PluginFooterComponent::footerMenuResult (int result)
{
    if (result == 0)
        return;

    // Stores the choice for every editor, and applies it to this one at once.
    setShowTooltipsSetting (processor, result == 1);
    tooltipDisplay.setVisible (result == 1);
}

//==============================================================================
AboutComponent::AboutComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse), currentYear (juce::Time::getCurrentTime().getYear())
{
    nameLabel.setText (processor.getName().toUpperCase(), juce::dontSendNotification);
    versionLabel.setText (processor.getVersionInfoText(), juce::dontSendNotification);

    // A range from the first year to now, or the current year alone when it is not past the first.
    const auto years = currentYear > firstYear ? juce::String (firstYear) + " - " + juce::String (currentYear)
                                               : juce::String (currentYear);
    yearsLabel.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + years + " Zelvar", juce::dontSendNotification);
    // Shows only the domain of the home page, not the full URL.
    linkLabel.setText (getHomePage().getDomain(), juce::dontSendNotification);

    // Every label ignores clicks, so a click falls through to the panel's mouseDown, which hides
    // the panel.
    for (auto* label : { &nameLabel, &versionLabel, &yearsLabel, &linkLabel, &bottomRightLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    // The years and the bottom-right label share one set of bounds, so they are aligned to
    // opposite corners.
    yearsLabel.setJustificationType (juce::Justification::bottomLeft);
    bottomRightLabel.setJustificationType (juce::Justification::bottomRight);

    // The link is the one label that takes clicks; the panel listens to it, so its clicks reach
    // mouseDown with the label as eventComponent.
    linkLabel.setInterceptsMouseClicks (true, false);
    linkLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    linkLabel.addMouseListener (this, false);

    setOpaque (true);
    colourChanged();

    nameLabel.getProperties().set ("fontScale", 6.0);
    linkLabel.getProperties().set ("fontScale", 2.0);
}

AboutComponent::~AboutComponent()
{
    linkLabel.removeMouseListener (this);
}

juce::URL AboutComponent::getHomePage() const
{
    // The maker's home page: the root of the web host the processor names.
    const juce::URL base (processor.getWebBaseURL());
    // Keeps only the scheme and the domain, dropping any path or query of the processor's base
    // URL.
    return juce::URL (base.getScheme() + "://" + base.getDomain());
}

void AboutComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &linkLabel)
        platform::openURL (getHomePage());

    // Runs on every click, whether it was on the link or anywhere else.
    setVisible (false);
}

void AboutComponent::lookAndFeelChanged()
{
    // The link's clickable width depends on the look-and-feel's font, so a new look-and-feel needs
    // a new layout.
    resized();
}

void AboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void AboutComponent::colourChanged()
{
    // Any other look-and-feel leaves the colours as they were.
    auto* look = dynamic_cast<Grelm2LookAndFeel*> (&getLookAndFeel());
    if (look == nullptr)
        return;

    backgroundColour = look->background;
    for (auto* label : { &nameLabel, &linkLabel })
        label->setColour (juce::Label::textColourId, look->mainColour);
    for (auto* label : { &versionLabel, &yearsLabel, &bottomRightLabel })
        label->setColour (juce::Label::textColourId, backgroundColour.contrasting (0.75f));
    repaint();
}

void AboutComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto m = fractionOf (h, 0.03f);
    const auto ih = juce::jmax (0, h - 2 * m);
    const auto iw = juce::jmax (0, w - 2 * m);

    // The bottom row is 5 % of the inner height, capped by it: with h 410, m is 12, ih is 386 and
    // e is 19, so the row sits at y 379.
    const auto e = juce::jmin (ih, fractionOf (ih, 0.05f));
    bottomRightLabel.setBounds (m, m + ih - e, iw, e);
    yearsLabel.setBounds (m, m + ih - e, iw, e);

    const auto c = ih - e;
    const auto g = fractionOf (ih, 0.1f);
    const auto k = fractionOf (ih, 0.08f);

    // Each height is capped by what is left of c, so nothing reaches the bottom row. With ih 386:
    // c is 367, g is 38 and k is 30; the name is at 69 with height 114, the version at 171
    // (overlapping the name by g / 3), and the link at 213 with height 30.
    const auto o = juce::jmin (c, g);
    const auto nameTop = m + o + g / 2;
    const auto nameH = juce::jmin (c - o, 3 * g);
    nameLabel.setBounds (m, nameTop, iw, nameH);

    const auto versionTop = nameTop + nameH - g / 3;
    auto left = c - o - nameH;
    const auto versionH = juce::jmin (left, k);
    versionLabel.setBounds (m, versionTop, iw, versionH);

    left -= versionH;
    const auto gap = juce::jmin (left, g / 3);
    const auto linkH = juce::jmin (left - gap, k);
    linkLabel.setBounds (m, versionTop + versionH + gap, iw, linkH);

    // Only the text itself takes clicks.
    const auto font = getLookAndFeel().getLabelFont (linkLabel);
    // The text's width in the label's font, rounded up; the label is then narrowed to it and
    // centred in the inner width, keeping its y and height.
    const auto linkW = static_cast<int> (std::ceil (font.getStringWidthFloat (linkLabel.getText())));
    linkLabel.setBounds (m + (iw - linkW) / 2, linkLabel.getY(), linkW, linkH);
}
} // namespace zv::Grelm2
