/*
 * Builds the plugin window: a header, the main area and a footer, plus hidden overlays for preset
 * notices, the about panel and an import prompt. Every editor shares one default look-and-feel
 * while it holds a pointer to it. The current theme's colours are copied into that look-and-feel
 * before each restyle. The presets manager reports confirmations and failures through callbacks
 * that reach this editor via SafePointers, and the destructor clears them. The theme menu
 * controller adds the "Theme" sub-menu to the header and calls back when the theme changes.
 */
#include "editor/PluginAudioProcessorEditor.h"

#include "editor_framework/ColourIds.h"
#include "utilities/SharedInstance.h"

#include <cmath>

#include <ProductArt.h>

namespace zv::Grelm2
{
namespace
{
    const juce::Colour editorBackground (0xff171616);

    // A fraction of a whole number of pixels, in single precision, truncated.
    int fractionOf (int pixels, float fraction)
    {
        // Truncates toward zero: fractionOf (601, 0.15f) is 90.15, giving 90.
        return static_cast<int> (fraction * static_cast<float> (pixels));
    }
} // namespace

//==============================================================================
PluginAudioProcessorEditor::DefaultPluginLookAndFeel::DefaultPluginLookAndFeel()
{
    // Creating the shared instance installs it as JUCE's default look-and-feel; its destructor
    // uninstalls it.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

PluginAudioProcessorEditor::DefaultPluginLookAndFeel::~DefaultPluginLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

std::shared_ptr<PluginAudioProcessorEditor::DefaultPluginLookAndFeel>
    PluginAudioProcessorEditor::DefaultPluginLookAndFeel::getSharedInstance()
{
    return pluginCore::getSharedWhileHeld<DefaultPluginLookAndFeel>();
}

//==============================================================================
PluginAudioProcessorEditor::PluginAudioProcessorEditor (PluginAudioProcessor& processorToUse, UpdateServices updateServices)
    : pluginCore::PluginEditor (processorToUse, std::move (updateServices)),
      sharedLookAndFeel (DefaultPluginLookAndFeel::getSharedInstance()),
      processor (processorToUse),
      themeMenuController (processorToUse.getThemesManager(), [this] { onThemeChanged(); }),
      mainComponent (processorToUse),
      footer (processorToUse),
      header (processorToUse, true),
      tooltipsVisibilityTimer ([this] { refreshTooltipVisibility(); }),
      aboutComponent (processorToUse)
{
    setOpaque (true);
    addAndMakeVisible (mainComponent);
    addAndMakeVisible (footer);

    auto& productLook = getProductLookAndFeel();
    footer.tooltipDisplay.setFonts (productLook.regularFont, productLook.boldFont);
    // Sets the footer's tooltip display from the stored setting now; the timer started below
    // rechecks it every ten seconds.
    refreshTooltipVisibility();

    addAndMakeVisible (header);

    // The title artwork is the product logo's only image.
    if (auto title = juce::Drawable::createFromImageData (ProductArt::title_svg, ProductArt::title_svgSize))
        header.productLogoButton.setImages (title.get());

    // The header's menu ends with the "Theme" sub-menu; either logo opens the about panel.
    header.setBurgerMenuCallbacks (
        [this] (pluginCore::MenuData& menu, int& nextItemId, pluginCore::PluginProcessor&)
        { themeMenuController.rebuildThemesSubMenu (menu, nextItemId); },
        [this] (int itemId, pluginCore::PluginProcessor&) { return themeMenuController.handleMenuResult (itemId); },
        [this] (int result, pluginCore::PluginProcessor&) { themeMenuController.menuClosed (result); });
    header.onLogoClicked = [this] { showAbout(); };

    // The overlay stays hidden until a preset notice shows it, and then sits above the other
    // children.
    overwriteOverlay.setAlwaysOnTop (true);
    addChildComponent (overwriteOverlay);
    processor.getPresetsManager().setSaveDialogOwner (this);
    // The presets manager belongs to the processor, which can outlive this editor. A SafePointer
    // is null once the editor is deleted, so a late call does nothing.
    processor.getPresetsManager().setOverwriteConfirmationCallback (
        [safeThis = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)] (const juce::String& presetName,
                                                                                     std::function<bool()> confirm)
        {
            if (safeThis != nullptr)
                safeThis->overwriteOverlay.show (presetName, std::move (confirm));
        });
    processor.getPresetsManager().setSaveFailureCallback (
        [safeThis = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)] (const juce::String& name,
                                                                                     pluginCore::PresetsManager::SaveFailure reason)
        {
            if (safeThis == nullptr)
                return;

            // A file that was not written gets the save-failure panel; any other failure reason
            // means the name itself cannot be used.
            if (reason == pluginCore::PresetsManager::SaveFailure::notWritten)
                safeThis->overwriteOverlay.showSaveFailure (name);
            else
                safeThis->overwriteOverlay.showNotice (TRANS ("Preset not saved"),
                                                       TRANS ("The name \"%preset%\" cannot be used for a preset.").replace ("%preset%", name)
                                                           + "\n\n" + TRANS ("Choose a name inside the folder shown, not starting with a dot."));
        });
    // Also tells, once, of a default preset that could not be read when the processor started.
    processor.getPresetsManager().setLoadFailureCallback (
        [safeThis = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)] (const juce::String& presetName)
        {
            if (safeThis != nullptr)
                safeThis->overwriteOverlay.showNotice (TRANS ("Preset not loaded"),
                                                       TRANS ("The preset \"%preset%\" could not be read.").replace ("%preset%", presetName)
                                                           + "\n\n" + TRANS ("The file may be damaged or not readable for your user."));
        });
    processor.getPresetsManager().setDefaultPresetFailureCallback (
        [safeThis = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)] (const juce::String& presetName)
        {
            if (safeThis != nullptr)
                safeThis->showSettingNotStored (TRANS ("The preset \"%preset%\" could not be stored as the default preset.")
                                                    .replace ("%preset%", presetName));
        });
    themeMenuController.onSelectionNotStored = [this]
    { showSettingNotStored (TRANS ("The theme is in use now, but it could not be stored for next time.")); };

    aboutComponent.setAlwaysOnTop (true);
    addChildComponent (aboutComponent);

    importPrompt = std::make_unique<GrelmPresetConverterComponent> (processorToUse);
    importPrompt->onNotice = [this] (const juce::String& title, const juce::String& message) { overwriteOverlay.showNotice (title, message); };
    importPrompt->onAnswerNotStored = [this] (const juce::String& what) { showSettingNotStored (what); };
    addChildComponent (*importPrompt);
    // The import prompt starts visible only when it reports that it should ask; importPromptShown
    // records that it did.
    if (importPrompt->shouldShowImportPrompt())
    {
        importPrompt->setVisible (true);
        importPromptShown = true;
    }

    tooltipsVisibilityTimer.startTimer (10000);

    // Copies the theme into the shared look-and-feel, then tells the children to re-read their
    // colours.
    applyThemeColours();
    sendLookAndFeelChange();
}

PluginAudioProcessorEditor::~PluginAudioProcessorEditor()
{
    // A menu still open belongs to a component about to go: close it first (its answer, which JUCE
    // delivers later, then finds the component gone and does nothing).
    juce::PopupMenu::dismissAllActiveMenus();
    // Stops the timer so it cannot touch the footer while the editor is being destroyed.
    tooltipsVisibilityTimer.stopTimer();

    // Nothing may ask a dead overlay.
    processor.getPresetsManager().setSaveDialogOwner (nullptr);
    processor.getPresetsManager().setOverwriteConfirmationCallback ({});
    processor.getPresetsManager().setSaveFailureCallback ({});
    processor.getPresetsManager().setDefaultPresetFailureCallback ({});
    processor.getPresetsManager().setLoadFailureCallback ({});

    // A theme previewed from the menu and never chosen does not outlive the editor.
    themeMenuController.revertPreview();
    // Destroys the import prompt here, after its callbacks' targets have been unhooked.
    importPrompt.reset();

    // Releasing the last hold on the shared look-and-feel uninstalls it, and JUCE then tells every
    // component on the desktop, this half-destroyed editor included: it must not touch its children.
    membersGoing = true;
}

// Lays out once after the base class finishes building the editor.
void PluginAudioProcessorEditor::finishCreation()
{
    pluginCore::PluginEditor::finishCreation();
    editorBoundsChanged();
}

void PluginAudioProcessorEditor::refreshTooltipVisibility()
{
    footer.tooltipDisplay.setVisible (getShowTooltipsSetting (processor));
}

void PluginAudioProcessorEditor::showAbout()
{
    aboutComponent.setVisible (true);
}

void PluginAudioProcessorEditor::showSettingNotStored (const juce::String& what)
{
    overwriteOverlay.showNotice (TRANS ("Setting not saved"), what + "\n\n" + TRANS ("The folder may be read-only or the disk full."));
}

void PluginAudioProcessorEditor::onThemeChanged()
{
    applyThemeColours();
    sendLookAndFeelChange();
    repaint();
}

void PluginAudioProcessorEditor::applyThemeColours()
{
    // The look-and-feel is shared by every open editor: it holds the colours of the editor that
    // applied its theme last, and each editor applies its own before it redraws.
    const auto& colours = processor.getThemesManager().getCurrentColours();
    auto& look = getProductLookAndFeel();
    look.mainColour = colours.mainColour;
    look.lfoAColour = colours.lfoAColour;
    look.lfoBColour = colours.lfoBColour;
    look.applyColours();
}

void PluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (editorBackground);
}

void PluginAudioProcessorEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The import prompt covers the middle half of the width and the middle 40% of the height: w =
    // 1000 and h = 800 gives (250, 240, 500, 320).
    importPrompt->setBounds (fractionOf (w, 0.25f), fractionOf (h, 0.3f), fractionOf (w, 0.5f), fractionOf (h, 0.4f));
    aboutComponent.setBounds (0, 0, w, h);
    overwriteOverlay.setBounds (0, 0, w, h);
    // Resizing must not let other children cover a notice that is being shown.
    if (overwriteOverlay.isVisible())
        overwriteOverlay.toFront (false);

    // The header takes 15% of the height and the footer 8%, each capped so the two never exceed
    // the height; the main area gets the rest. For h = 800 that is 120, 64 and 616.
    const auto headerHeight = juce::jmin (h, fractionOf (h, 0.15f));
    const auto footerHeight = juce::jmin (h - headerHeight, fractionOf (h, 0.08f));

    header.setBounds (0, 0, w, headerHeight);
    footer.setBounds (0, h - footerHeight, w, footerHeight);
    mainComponent.setBounds (0, headerHeight, w, h - headerHeight - footerHeight);
}

void PluginAudioProcessorEditor::colourChanged()
{
    // Set at the end of the destructor: the look-and-feel change can call this while children are
    // being destroyed.
    if (membersGoing)
        return;

    applyThemeColours();
    // Popup menus opened from the header highlight their text in the theme's main colour.
    header.setColour (juce::PopupMenu::highlightedTextColourId, processor.getThemesManager().getCurrentColours().mainColour);
}
} // namespace zv::Grelm2
