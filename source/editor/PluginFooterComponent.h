#pragma once

#include "editor/PopupMenuGuard.h"
#include "editor_framework/ColourIds.h"
#include "editor_framework/PluginComboBoxControl.h"
#include "editor_framework/TooltipDisplayComponent.h"
#include "product/PluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::Grelm2
{
/** Whether the user wants the tooltip strip: the per-user setting "showTooltips", on when absent. */
bool getShowTooltipsSetting (PluginAudioProcessor& processor);

/** Stores the per-user setting "showTooltips" (every editor of the process follows it). */
void setShowTooltipsSetting (PluginAudioProcessor& processor, bool show);

/** The caption "drive os :" and a combo box on the "oversampling" parameter. */
class OversamplingControlComponent : public juce::Component
{
public:
    explicit OversamplingControlComponent (PluginAudioProcessor& processor);

    void resized() override;

    pluginCore::PluginComboBoxControl comboControl;
    juce::Label captionLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OversamplingControlComponent)
};

/** The strip at the bottom of the editor: the tooltip strip and the drive oversampling choice. A right
    click anywhere in it offers to switch the tooltip strip on or off for every instance of the user. */
class PluginFooterComponent : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = pluginCore::ColourIds::productFooterBackground
    };

    explicit PluginFooterComponent (PluginAudioProcessor& processor);
    ~PluginFooterComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** The tooltips menu ("On" / "Off"), asynchronously at the mouse. */
    void showFooterMenu();

    /** What the menu's answer does: 1 shows the strip and stores true, 2 hides it and stores false,
        anything else (0: dismissed) changes nothing. */
    void footerMenuResult (int result);

    /** The tooltips menu as it would open now. */
    juce::PopupMenu createFooterMenu() const;

    PluginAudioProcessor& processor;
    pluginCore::TooltipDisplayComponent tooltipDisplay;
    OversamplingControlComponent oversamplingControl;

private:
    PopupMenuGuard menus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginFooterComponent)
};

/** A panel over the whole editor with the product's name, version, years and maker, and a link to the
    maker's home page. A click on the link opens the page; a click anywhere closes the panel. */
class AboutComponent : public juce::Component
{
public:
    explicit AboutComponent (PluginAudioProcessor& processor);
    ~AboutComponent() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    /** The home page the link opens. */
    juce::URL getHomePage() const;

    PluginAudioProcessor& processor;
    juce::Colour backgroundColour { 0xff111111 };
    juce::Label nameLabel, versionLabel;
    int currentYear = 0;
    juce::Label yearsLabel, linkLabel, bottomRightLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
} // namespace zv::Grelm2
