#pragma once

#include "editor/Grelm2LookAndFeel.h"
#include "editor/GrelmPresetConverterComponent.h"
#include "editor/MainComponent.h"
#include "editor/PluginFooterComponent.h"
#include "editor/ThemeMenu.h"
#include "editor_framework/PluginEditor.h"
#include "editor_framework/TimedCallback.h"
#include "product/PluginAudioProcessor.h"

#include <memory>

namespace zv::Grelm2
{
/** The product's editor window: the header strip with the title, the main panel, the footer with
    the tooltip strip and the drive oversampling choice, the about panel and the prompt to import the
    earlier product's presets, laid out proportionally at every size with the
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
    PluginFooterComponent& getFooter() noexcept { return footer; }
    HeaderArea& getHeader() noexcept { return header; }
    AboutComponent& getAboutComponent() noexcept { return aboutComponent; }
    GrelmPresetConverterComponent& getImportPrompt() noexcept { return *importPrompt; }
    bool wasImportPromptShown() const noexcept { return importPromptShown; }

    /** The "Theme" sub-menu of the header's menu: connect it to the header's preset-actions menu with
        ThemeMenuController::connectTo (the header lives shorter than the controller). */
    ThemeMenuController& getThemeMenuController() noexcept { return themeMenuController; }

    /** Shows the tooltip strip exactly when the user's setting asks for it. */
    void refreshTooltipVisibility();

    /** Shows the about panel over everything; a click on it hides it. The header's logos call this. */
    void showAbout();

    /** The processor's theme changed: every component takes its colours again and the editor redraws. */
    void onThemeChanged();

private:
    void applyThemeColours();

    // Set when the destructor's body ends; declared first, so it outlives every other member.
    bool membersGoing = false;
    std::shared_ptr<DefaultPluginLookAndFeel> sharedLookAndFeel;
    PluginAudioProcessor& processor;
    ThemeMenuController themeMenuController;
    MainComponent mainComponent;
    PluginFooterComponent footer;
    HeaderArea header;
    // Another editor of the process may change the setting; this one follows within ten seconds.
    pluginCore::TimedCallback tooltipsVisibilityTimer;
    AboutComponent aboutComponent;
    bool importPromptShown = false;
    std::unique_ptr<GrelmPresetConverterComponent> importPrompt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditor)
};
} // namespace zv::Grelm2
