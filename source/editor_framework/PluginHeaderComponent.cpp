/*
 * Builds the editor's top bar and ties each control to the processor: the A/B toggles and copy
 * button to its state slots, undo and redo to its history, the burger menu to a PresetActionsMenu,
 * and the dice button to the randomiser when there is one. The constructor creates and wires the
 * children, then rebuildButtons paints their icons in colours derived from the background and lays
 * them out; colourChanged repeats this. Undo-manager and active-slot changes both arrive in
 * changeListenerCallback, and preset loads in presetLoaded; each refreshes the undo buttons or the
 * A/B toggles. The layout is left to the look-and-feel when it implements LookAndFeelMethods;
 * otherwise it is computed from fractions of the header's size.
 */
#include "editor_framework/PluginHeaderComponent.h"

#include "editor_framework/GuiUtils.h"
#include "editor_framework/Icons.h"
#include "framework/PluginProcessor.h"

namespace zv::pluginCore
{
namespace
{
    // Three bars in the unit square, each 0.7 wide from x 0.15 and 0.1 tall, with a 0.05 corner
    // radius; the gaps between them are 0.14 (0.44 - 0.2 - 0.1).
    juce::Path menuIcon()
    {
        juce::Path bars;
        for (const auto y : { 0.2f, 0.44f, 0.68f })
            bars.addRoundedRectangle (0.15f, y, 0.7f, 0.1f, 0.05f);
        // The unit square's corners, so the bars keep their place when the button fits the path.
        bars.startNewSubPath (0.0f, 0.0f);
        bars.startNewSubPath (1.0f, 1.0f);
        return bars;
    }

    // Cuts toward zero, which for the non-negative sizes used here is a floor: 0.03 * 1050 = 31.5
    // gives 31.
    int truncated (double value) { return static_cast<int> (value); }
} // namespace

// The randomiser pointer may be null; the dice button is then never added as a child, and the
// fallback layout skips it.
PluginHeaderComponent::PluginHeaderComponent (PluginProcessor& owner, bool)
    : processor (owner),
      presetsManager (&owner.getPresetsManager()),
      undoManager (&owner.getUndoManager()),
      presetsBar (owner),
      randomizer (owner.getParameterRandomizer()),
      randomizeButton ({}, Icons::dice())
{
    setOpaque (true);
    addAndMakeVisible (presetsBar);
    presetsBar.setCompactMenu (true);

    // A and B form one radio group, so turning one on turns the other off; their clicks reach
    // buttonClicked through the listener.
    for (auto* button : { &aButton, &bButton })
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (2);
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    copyABButton.setTriggeredOnMouseDown (true);
    copyABButton.setTooltip (TRANS ("Copy the active state to the inactive one"));
    addAndMakeVisible (copyABButton);
    // Set without notification so buttonClicked does not run and switch the processor's slot;
    // showActiveSlot below then matches them to the slot the processor really has.
    aButton.setToggleState (true, juce::dontSendNotification);
    bButton.setToggleState (false, juce::dontSendNotification);

    abSwitchCallback = [this] (bool slotA) { processor.switchStateSlot (slotA); };
    setABCopyCallback ([this] { processor.copyStateToOtherSlot(); });

    showActiveSlot();

    undoButton.onClick = [this] { processor.undo(); };
    redoButton.onClick = [this] { processor.redo(); };
    productLogoButton.onClick = [this] { if (onLogoClicked) onLogoClicked(); };
    makerLogoButton.onClick = [this] { if (onLogoClicked) onLogoClicked(); };
    for (auto* button : { &undoButton, &redoButton, &productLogoButton, &makerLogoButton })
    {
        button->setTriggeredOnMouseDown (true);
        addAndMakeVisible (*button);
    }

    // Created before the menu button can be clicked; setBurgerMenuCallbacks, buildBurgerMenu and
    // handleBurgerMenuResult each still check it for null.
    presetActionsMenu = std::make_unique<PresetActionsMenu> (processor);
    menuButton.setTriggeredOnMouseDown (true);
    menuButton.onClick = [this] { showBurgerMenu(); };
    addAndMakeVisible (menuButton);

    // Without keyboard focus, a click on these buttons leaves the focus where it was.
    for (auto* button : { &aButton, &bButton, &copyABButton, &undoButton, &redoButton, &productLogoButton,
                          &makerLogoButton, &menuButton })
        button->setWantsKeyboardFocus (false);

    // Also runs resized, so the children get their first bounds here.
    rebuildButtons();

    // Registered only once every child exists, since each callback touches the buttons;
    // updateUndoButtons gives them their enabled state before the first change arrives.
    undoManager->addChangeListener (this);
    updateUndoButtons();
    presetsManager->addListener (this);
    processor.getActiveSlotBroadcaster().addChangeListener (this);
}

// Removes each listener the constructor added, so no broadcaster calls into a destroyed header.
PluginHeaderComponent::~PluginHeaderComponent()
{
    processor.getActiveSlotBroadcaster().removeChangeListener (this);
    undoManager->removeChangeListener (this);
    presetsManager->removeListener (this);
    menus.dismissAll();
}

void PluginHeaderComponent::setBurgerMenuCallbacks (PresetActionsMenu::AddExtraItems addExtraItems,
                                                    PresetActionsMenu::HandleExtraItem handleExtraItem,
                                                    PresetActionsMenu::AfterMenuResult afterMenuResult)
{
    if (presetActionsMenu == nullptr)
        return;

    presetActionsMenu->addExtraItems = std::move (addExtraItems);
    presetActionsMenu->handleExtraItem = std::move (handleExtraItem);
    presetActionsMenu->afterMenuResult = std::move (afterMenuResult);
}

void PluginHeaderComponent::setABCopyCallback (std::function<void()> callback)
{
    abCopyCallback = std::move (callback);
    // The button calls through abCopyCallback rather than holding the action itself, so a later
    // call replaces the action without touching the button again.
    copyABButton.onClick = [this] { if (abCopyCallback) abCopyCallback(); };
}

//==============================================================================
MenuData PluginHeaderComponent::buildBurgerMenu()
{
    MenuData menu;
    // The preset actions number their items from firstExtraItemId; addItemsTo moves nextItemId
    // past each id it uses.
    int nextItemId = firstExtraItemId;
    if (presetActionsMenu != nullptr)
        presetActionsMenu->addItemsTo (menu, nextItemId);
    return menu;
}

void PluginHeaderComponent::showBurgerMenu()
{
    // The sizes follow the header: a 40 px presets bar gives 28 px items, and a 30 px menu button
    // gives a menu at least 240 px wide.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&menuButton)
                             .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
                             .withStandardItemHeight (juce::roundToInt (0.7 * presetsBar.getHeight()))
                             .withMinimumWidth (juce::roundToInt (8.0 * menuButton.getHeight()));

    // The guard drops an answer that arrives after the header has gone.
    menus.show (toPopupMenu (buildBurgerMenu()), options, [this] (int result) { handleBurgerMenuResult (result); });
}

void PluginHeaderComponent::handleBurgerMenuResult (int result)
{
    if (presetActionsMenu != nullptr)
        presetActionsMenu->menuFinished (result);
}

//==============================================================================
void PluginHeaderComponent::rebuildButtons()
{
    // Each icon takes its normal, on and hover colours from contrasts of the background. A, B and
    // copy are dim when off, so only the active slot stands out.
    const auto bg = findColour (backgroundColourId);
    const auto strong = bg.contrasting (0.8f);
    const auto medium = bg.contrasting (0.75f);
    const auto weak = bg.contrasting (0.65f);
    const juce::Colour dim (0xff555555);

    const auto set = [] (juce::DrawableButton& button, const juce::Path& path, juce::Colour normal, juce::Colour on,
                         juce::Colour over, juce::Colour overOn)
    { GuiUtils::setButtonImagesFromPaths (button, path, normal, path, on, over, overOn); };

    set (makerLogoButton, Icons::makerLogo(), strong, medium, weak, weak);
    set (undoButton, Icons::undo(), strong, medium, weak, weak);
    set (redoButton, Icons::redo(), strong, medium, weak, weak);
    if (showMenuButton)
        set (menuButton, menuIcon(), strong, medium, weak, weak);
    set (aButton, Icons::letterA(), dim, strong, weak, weak);
    set (bButton, Icons::letterB(), dim, strong, weak, weak);
    set (copyABButton, Icons::copy(), dim, juce::Colour (0xffd3d3d3), weak, weak);

    for (auto* button : { &aButton, &bButton })
    {
        button->setEdgeIndent (0);
        button->repaint();
    }

    if (randomizer != nullptr)
    {
        randomizeButton.getProperties().set ("rotate", 0.25);
        randomizeButton.getProperties().set ("animateOnMouseDown", true);
        randomizeButton.setTooltip (TRANS ("Randomize parameters"));
        randomizeButton.setWantsKeyboardFocus (false);
        randomizeButton.onClick = [this] { randomize(); };
        addAndMakeVisible (randomizeButton);
    }

    resized();
}

void PluginHeaderComponent::randomize()
{
    if (randomizer == nullptr)
        return;

    // One whole change: a host that saves meanwhile sees all of it or none; one undo step.
    const StateLock::ScopedAction action (processor.getStateLock());
    const ParameterEditRecorder::ScopedStep oneStep (processor.getEditRecorder());
    randomizer->randomizeParameters();
}

//==============================================================================
void PluginHeaderComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only two broadcasters are registered here, so anything other than the slot broadcaster is
    // the undo manager.
    if (source == &processor.getActiveSlotBroadcaster())
        showActiveSlot();
    else
        updateUndoButtons();
}

void PluginHeaderComponent::updateUndoButtons()
{
    // Edits still waiting for the history (a wheel burst) are what an undo takes back first, and once
    // they are in, nothing is left to redo.
    const bool editsWaiting = processor.getEditRecorder().hasEditsToRecord();
    undoButton.setEnabled (undoManager->canUndo() || editsWaiting);
    redoButton.setEnabled (undoManager->canRedo() && ! editsWaiting);
}

// Other buttons reach this listener only if added elsewhere; only A and B act here.
void PluginHeaderComponent::buttonClicked (juce::Button* button)
{
    if (button != &aButton && button != &bButton)
        return;

    const bool slotA = button == &aButton;
    aButton.setToggleState (slotA, juce::dontSendNotification);
    bButton.setToggleState (! slotA, juce::dontSendNotification);

    if (abSwitchCallback)
        abSwitchCallback (slotA);
    // Reads the slot back from the processor, so the toggles show the slot it actually holds after
    // the switch.
    showActiveSlot();
}

void PluginHeaderComponent::presetLoaded (const juce::File&)
{
    // A load keeps the active slot; the loaded sound is that slot's until the user leaves it.
    showActiveSlot();
}

void PluginHeaderComponent::showActiveSlot()
{
    const bool slotA = processor.isSlotAActive();
    aButton.setToggleState (slotA, juce::dontSendNotification);
    bButton.setToggleState (! slotA, juce::dontSendNotification);
}

//==============================================================================
void PluginHeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
}

void PluginHeaderComponent::colourChanged()
{
    rebuildButtons();
}

void PluginHeaderComponent::resized()
{
    // A look-and-feel that lays out the header sets every child's bounds itself; the fractions
    // below are used only when it does not.
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
    {
        if (showMenuButton)
            methods->layoutPluginHeaderWithMenuButton (*this, menuButton, presetsBar, undoButton, redoButton, makerLogoButton,
                                                       productLogoButton, randomizeButton, aButton, copyABButton, bButton);
        else
            methods->layoutPluginHeader (*this, presetsBar, undoButton, redoButton, makerLogoButton, productLogoButton,
                                         randomizeButton, aButton, copyABButton, bButton);
        return;
    }

    const auto w = getWidth();
    const auto h = getHeight();

    // Logos at both ends.
    const auto mx = truncated (0.03 * w), my = truncated (0.1 * h);
    const auto iw = juce::jmax (0, w - 2 * mx), ih = juce::jmax (0, h - 2 * my);
    const auto q = truncated (0.2 * iw);
    const auto pw = juce::jmin (iw, q / 2);
    productLogoButton.setBounds (mx, my, pw, ih);
    const auto mw = juce::jmin (q, iw - pw);
    makerLogoButton.setBounds (mx + iw - mw, my, mw, ih);

    // The row in the middle.
    const auto hx = truncated (0.2 * w), vy = truncated (0.15 * h);
    const auto cw = juce::jmax (0, w - 2 * hx), ch = juce::jmax (0, h - 2 * vy);
    const auto vy2 = truncated (0.1 * ch), bh = juce::jmax (0, ch - 2 * vy2);
    const auto hx2 = truncated (0.23 * cw);
    auto rowWidth = juce::jmax (0, cw - 2 * hx2);
    auto x = hx + hx2;
    const auto y = vy + vy2;

    if (showMenuButton)
    {
        // A square of side bh inset by d = bh / 6 on each side. With bh 34: bounds (359, 18, 24,
        // 24), gap 7, then x is 395 and rowWidth 301.
        const auto ms = juce::jmin (rowWidth, bh);
        const auto d = bh / 6;
        menuButton.setBounds (x + d, y + d, juce::jmax (0, ms - 2 * d), juce::jmax (0, bh - 2 * d));
        const auto gap = juce::jmin (juce::roundToInt (0.2 * bh), rowWidth - ms);
        x += ms + gap;
        rowWidth -= ms + gap;
    }

    // With bh 34: s is 20 and abWidth 60, so A sits at x 395, copy at 415, B at 435, and the
    // presets bar at 455 with width 241. On a row narrower than 3 * s, jlimit shrinks copy and
    // then B toward zero width so they do not run past abWidth.
    const auto s = juce::roundToInt (0.6 * bh);
    const auto abWidth = juce::jmin (3 * s, rowWidth);
    aButton.setBounds (x, y, juce::jmin (s, abWidth), s);
    copyABButton.setBounds (x + s, y, juce::jlimit (0, s, abWidth - s), s);
    bButton.setBounds (x + 2 * s, y, juce::jlimit (0, s, abWidth - 2 * s), s);
    presetsBar.setBounds (x + abWidth, y, rowWidth - abWidth, bh);

    // Sits one bh to the right of the presets bar and is 0.8 * bh wide, which is 27 for bh 34.
    if (randomizer != nullptr)
        randomizeButton.setBounds (presetsBar.getRight() + bh, y, juce::jmax (0, truncated (0.8 * bh)), bh);
}
} // namespace zv::pluginCore
