#pragma once

#include "editor/Grelm2LookAndFeel.h"
#include "editor/GrelmPresetConverterComponent.h"
#include "editor/MainComponent.h"
#include "editor/PluginFooterComponent.h"
#include "editor/PresetOverwriteConfirmationOverlay.h"
#include "editor/ThemeMenu.h"
#include "editor_framework/PluginEditor.h"
#include "editor_framework/PluginHeaderComponent.h"
#include "editor_framework/TimedCallback.h"
#include "product/PluginAudioProcessor.h"

#include <memory>

namespace zv::Grelm2
{
/** The product's editor window: the header (logos, A/B, undo and redo, the presets bar, randomise and
    the menu with the "Theme" sub-menu), the main panel, the footer with the tooltip strip and the drive
    oversampling choice, the about panel, the prompt to import the earlier product's presets, and the
    question before a preset is overwritten above everything, laid out proportionally at every size
    with the fixed aspect ratio 2.54. It holds the process-wide product look-and-feel, which every
    component of every open editor draws with. Message thread only. */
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
    pluginCore::PluginHeaderComponent& getHeader() noexcept { return header; }
    PresetOverwriteConfirmationOverlay& getOverwriteOverlay() noexcept { return overwriteOverlay; }
    AboutComponent& getAboutComponent() noexcept { return aboutComponent; }
    GrelmPresetConverterComponent& getImportPrompt() noexcept { return *importPrompt; }
    bool wasImportPromptShown() const noexcept { return importPromptShown; }

    /** The "Theme" sub-menu of the header's menu. */
    ThemeMenuController& getThemeMenuController() noexcept { return themeMenuController; }

    /** Shows the tooltip strip exactly when the user's setting asks for it. */
    void refreshTooltipVisibility();

    /** Shows the about panel over everything; a click on it hides it. The header's logos call this. */
    void showAbout();

    /** The processor's theme changed: every component takes its colours again and the editor redraws. */
    void onThemeChanged();

    /** Tells, in the overlay, that a choice the user made applies now but could not be stored. */
    void showSettingNotStored (const juce::String& what);

private:
    void applyThemeColours();

    // Set when the destructor's body ends; declared first, so it outlives every other member.
    bool membersGoing = false;
    std::shared_ptr<DefaultPluginLookAndFeel> sharedLookAndFeel;
    PluginAudioProcessor& processor;
    ThemeMenuController themeMenuController;
    MainComponent mainComponent;
    PluginFooterComponent footer;
    pluginCore::PluginHeaderComponent header;
    PresetOverwriteConfirmationOverlay overwriteOverlay;
    // Another editor of the process may change the setting; this one follows within ten seconds.
    pluginCore::TimedCallback tooltipsVisibilityTimer;
    AboutComponent aboutComponent;
    bool importPromptShown = false;
    std::unique_ptr<GrelmPresetConverterComponent> importPrompt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditor)
};
} // namespace zv::Grelm2
