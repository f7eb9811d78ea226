#pragma once

#include "editor/Grelm2LookAndFeel.h"
#include "editor/MainComponent.h"
#include "editor_framework/PluginComboBoxControl.h"
#include "editor_framework/PluginEditor.h"
#include "editor_framework/TimedCallback.h"
#include "editor_framework/TooltipDisplayComponent.h"
#include "product/PluginAudioProcessor.h"

#include <memory>

namespace zv::Grelm2
{
/** Whether the user wants the tooltip strip: the per-user setting "showTooltips", on when absent. */
bool getShowTooltipsSetting (PluginAudioProcessor& processor);

/** The product's editor window: the header strip with the title, the main panel and the footer with
    the tooltip strip and the drive oversampling choice, laid out proportionally at every size with the
    fixed aspect ratio 2.54. It holds the process-wide product look-and-feel, which every component of
    every open editor draws with. Message thread only. */
class PluginAudioProcessorEditor : public pluginCore::PluginEditor
{
public:
    /** Holds the process-wide product look-and-feel and installs it as JUCE's default while it lives. */
    struct DefaultPluginLookAndFeel
    {
        DefaultPluginLookAndFeel();
        ~DefaultPluginLookAndFeel();

        Grelm2LookAndFeel lookAndFeel;

        /** The live instance, or a new one when no editor holds it. */
        static std::shared_ptr<DefaultPluginLookAndFeel> getSharedInstance();
    };

    /** The strip at the top: the product's title on the header colour. */
    class HeaderArea : public juce::Component
    {
    public:
        HeaderArea();

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::DrawableButton productLogo { "productLogo", juce::DrawableButton::ImageFitted };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderArea)
    };

    /** The strip at the bottom: the tooltip strip and the drive oversampling choice with its caption. */
    class FooterArea : public juce::Component
    {
    public:
        explicit FooterArea (PluginAudioProcessor& processor);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void colourChanged() override;

        pluginCore::TooltipDisplayComponent tooltipDisplay;
        juce::Label oversamplingCaption;
        pluginCore::PluginComboBoxControl oversamplingChoice;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterArea)
    };

    static constexpr double aspectRatio = 2.54;

    explicit PluginAudioProcessorEditor (PluginAudioProcessor& processor, UpdateServices updateServices = {});
    ~PluginAudioProcessorEditor() override;

    /** The editor base's finishing step, then the display's limits at once: a host's first resize
        asks the constrainer before any resize has brought them in, and a correction made while the
        host is resizing never reaches the host's window. */
    void finishCreation() override;

    SizeLimits getSizeLimits() override { return { 200, 200, 10000, 10000 }; }
    double getFixedAspectRatio() override { return aspectRatio; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    Grelm2LookAndFeel& getProductLookAndFeel() const noexcept { return sharedLookAndFeel->lookAndFeel; }
    MainComponent& getMainComponent() noexcept { return mainComponent; }
    FooterArea& getFooter() noexcept { return footer; }
    HeaderArea& getHeader() noexcept { return header; }

    /** Shows the tooltip strip exactly when the user's setting asks for it. */
    void refreshTooltipVisibility();

private:
    void applyThemeColours();

    std::shared_ptr<DefaultPluginLookAndFeel> sharedLookAndFeel;
    PluginAudioProcessor& processor;
    MainComponent mainComponent;
    FooterArea footer;
    HeaderArea header;
    // Another editor of the process may change the setting; this one follows within ten seconds.
    pluginCore::TimedCallback tooltipsVisibilityTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditor)
};
} // namespace zv::Grelm2
