/*
 * Shows the current preset's name between two arrow buttons and opens menus from the name. The
 * presets menu and its previous/next list are built only when the menu opens, or on the first
 * arrow press, and are kept in the bar. Manager notifications only queue an async update, which
 * sets the name text on the message loop. Menus open through the guard with callbacks that capture
 * the bar, so the destructor dismisses them.
 */
#include "editor_framework/PresetsBar.h"

#include "editor_framework/GuiUtils.h"
#include "editor_framework/Icons.h"
#include "framework/PluginProcessor.h"
#include "platform/Launcher.h"

namespace zv::pluginCore
{
namespace
{
    // What the bar shows while no preset is current.
    const char* const noPresetText = "Presets...";
}

PresetsBar::PresetNameButton::PresetNameButton() : juce::TextButton (noPresetText) {}

// A right click without a right-click handler falls through to the left-click handler.
void PresetsBar::PresetNameButton::clicked (const juce::ModifierKeys& modifiers)
{
    if (modifiers.isRightButtonDown() && onRightClick)
        onRightClick();
    else if (onLeftClick)
        onLeftClick();
}

//==============================================================================
PresetsBar::PresetsBar (PluginProcessor& owner)
    : processor (&owner), presetsManager (owner.getPresetsManager()), undoManager (&owner.getUndoManager())
{
    initialise();
}

// Leaves the processor null, so the menu never offers a manual and no manual URL is passed on.
PresetsBar::PresetsBar (PresetsManager& manager, juce::UndoManager* undo) : presetsManager (manager), undoManager (undo)
{
    initialise();
}

void PresetsBar::initialise()
{
    setOpaque (true);
    nameButton.setTriggeredOnMouseDown (true);
    nameButton.setWantsKeyboardFocus (false);

    for (auto* arrow : { &previousButton, &nextButton })
    {
        arrow->addListener (this);
        arrow->setWantsKeyboardFocus (false);
        addAndMakeVisible (*arrow);
    }

    nameButton.onLeftClick = [this] { showPresetsMenu(); };
    nameButton.onRightClick = [this] { showRightClickMenu(); };
    addAndMakeVisible (nameButton);

    // The colour pass draws the arrow images. The queued update sets the name once the message
    // loop runs.
    presetsManager.addListener (this);
    colourChanged();
    triggerAsyncUpdate();
}

PresetsBar::~PresetsBar()
{
    // Listening stops first so no new update is queued, then open menus go, then any pending
    // update.
    presetsManager.removeListener (this);
    menus.dismissAll();
    cancelPendingUpdate();
}

void PresetsBar::setCompactMenu (bool shouldBeCompact)
{
    if (compactMenu == shouldBeCompact)
        return;

    compactMenu = shouldBeCompact;

    // Rebuilds only a menu that was built before, so a bar that is only shown still walks no
    // folder.
    if (menuBuilds > 0)
        rebuildPresetsMenu();
}

void PresetsBar::rebuildPresetsMenu()
{
    // The manual item needs both a processor and a non-empty manual URL.
    const bool hasManual = processor != nullptr && ! processor->getManualURL().isEmpty();
    presetsMenu = buildPresetsMenu (PresetsMenuInputs::from (presetsManager, compactMenu, hasManual));
    ++menuBuilds;
}

juce::PopupMenu::Options PresetsBar::menuOptions()
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&nameButton)
        .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
        .withStandardItemHeight (juce::roundToInt (0.7 * nameButton.getHeight()))
        .withMinimumWidth (nameButton.getWidth());
}

void PresetsBar::showPresetsMenu()
{
    // Built afresh on every opening, so presets added on disk appear.
    rebuildPresetsMenu();
    menus.show (toPopupMenu (presetsMenu.menu), menuOptions(), [this] (int result) { presetsMenuItemChosen (result); });
}

void PresetsBar::presetsMenuItemChosen (int result)
{
    // Zero or less means the menu was dismissed without a choice.
    if (result <= 0)
        return;

    const auto manual = processor != nullptr ? processor->getManualURL() : juce::URL();
    handlePresetsMenuResult (result, presetsMenu, presetsManager, undoManager, manual);
}

MenuData PresetsBar::buildRightClickMenu() const
{
    MenuData menu;
    menu.addItem (copyToClipboard, TRANS ("Copy to clipboard"));
    // Paste is enabled only with text on the clipboard. Set as Default is enabled only when the
    // current file is a preset file.
    menu.addItem (pasteFromClipboard, TRANS ("Paste from clipboard"), juce::SystemClipboard::getTextFromClipboard().isNotEmpty());
    menu.addSeparator();
    menu.addItem (setAsDefault, TRANS ("Set as Default Preset"), presetsManager.isPresetFile (presetsManager.getCurrentPresetFile()));
    menu.addItem (showPresetFile, TRANS ("Show preset in Finder"));
    return menu;
}

void PresetsBar::showRightClickMenu()
{
    // Captured at opening, so a preset loaded while the menu is open does not change which file
    // the choice applies to.
    const auto fileWhenOpened = presetsManager.getCurrentPresetFile();
    menus.show (toPopupMenu (buildRightClickMenu()), menuOptions(),
                [this, fileWhenOpened] (int result) { rightClickMenuItemChosen (result, fileWhenOpened); });
}

void PresetsBar::rightClickMenuItemChosen (int result, const juce::File& presetFileWhenOpened)
{
    switch (result)
    {
        case copyToClipboard: presetsManager.copyPresetToClipboard(); break;
        case pasteFromClipboard: presetsManager.pastePresetFromClipboard(); break;
        case setAsDefault: presetsManager.setAsDefaultPreset (presetFileWhenOpened); break;
        case showPresetFile:
            // Opened without a shell: a name with quotes or $( ) stays one argument.
            if (presetFileWhenOpened.getFullPathName().isNotEmpty() && presetFileWhenOpened.existsAsFile())
                platform::revealInFileManager (presetFileWhenOpened);
            else
                platform::revealInFileManager (presetsManager.getPaths().userPresetsFolder);
            break;
        default: break;
    }
}

//==============================================================================
void PresetsBar::buttonClicked (juce::Button* button)
{
    const int direction = button == &nextButton ? 1 : (button == &previousButton ? -1 : 0);
    if (direction == 0)
        return;

    // The list is built on the first arrow press if the menu was never built.
    if (menuBuilds == 0)
        rebuildPresetsMenu();

    const auto file = presetsMenu.getNeighbour (presetsManager.getCurrentPresetFile(), direction);
    // An empty path from the neighbour lookup loads nothing.
    if (file.getFullPathName().isNotEmpty())
        presetsManager.loadPresetFile (file, undoManager);
}

void PresetsBar::handleAsyncUpdate()
{
    // With no preset current (an undone first load), what a bar made now would show, not the name of
    // a preset whose values are gone.
    const auto& file = presetsManager.getCurrentPresetFile();
    if (file.getFullPathName().isEmpty())
        nameButton.setButtonText (noPresetText);
    else
        nameButton.setButtonText (file.getFileNameWithoutExtension() + (presetsManager.isDirty() ? "*" : ""));
}

//==============================================================================
void PresetsBar::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
}

void PresetsBar::resized()
{
    // A look-and-feel that implements the bar's layout takes over completely.
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
    {
        methods->layoutPresetsBar (*this, nameButton, previousButton, nextButton);
        return;
    }

    const auto w = getWidth();
    const auto h = getHeight();
    // Example with w 300 and h 30: t is 5. The arrows are 30-wide squares inset to 20 high at x 0
    // and x 270, and the name takes x 30 to 270 at full height.
    const auto t = h / 6;
    const auto s = juce::jmin (w, h);
    previousButton.setBounds (0, t, juce::jmax (s, 0), juce::jmax (h - 2 * t, 0));
    const auto s2 = juce::jmin (w - s, h);
    nextButton.setBounds (w - s2, t, juce::jmax (s2, 0), juce::jmax (h - 2 * t, 0));
    nameButton.setBounds (s, 0, w - s - s2, h);
}

void PresetsBar::colourChanged()
{
    const auto c = findColour (backgroundColourId);
    const auto chevron = Icons::chevronRight();
    auto back = chevron;
    // The back arrow is the same chevron turned half a turn. Both arrows use the same contrasting
    // shades of the bar's background.
    back.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));

    GuiUtils::setButtonImagesFromPaths (nextButton, chevron, c.contrasting (0.3f), chevron, c.contrasting (0.7f),
                                        c.contrasting (0.5f), c.contrasting (0.5f));
    GuiUtils::setButtonImagesFromPaths (previousButton, back, c.contrasting (0.3f), back, c.contrasting (0.7f),
                                        c.contrasting (0.5f), c.contrasting (0.5f));
    repaint();
}
} // namespace zv::pluginCore
