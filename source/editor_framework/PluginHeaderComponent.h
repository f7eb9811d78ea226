#pragma once

#include "editor_framework/AnimatedFilledPathButton.h"
#include "editor_framework/ColourIds.h"
#include "editor_framework/PopupMenuGuard.h"
#include "editor_framework/PresetsBar.h"
#include "framework/PluginProcessor.h"
#include "framework/PresetActionsMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zv::pluginCore
{
class ParameterRandomizer;
class PluginProcessor;

/** The editor's top bar: the menu button, the product's and the maker's logos, the A / Copy AB / B
    state compare, the presets bar, undo and redo, and the randomise button. It acts on the processor
    directly (A/B slots, undo manager, presets manager, randomiser). Its menu holds the preset actions
    and, after them, the product's own items (the "Theme" sub-menu) through setBurgerMenuCallbacks.

    A menu still open when the header goes is dismissed, and an answer that arrives after that does
    nothing. Message thread only. */
class PluginHeaderComponent : public juce::Component,
                              private juce::ChangeListener,
                              private juce::Button::Listener,
                              private PresetsManager::Listener
{
public:
    static constexpr int backgroundColourId = ColourIds::pluginHeaderBackground;

    /** Implemented by a look-and-feel that lays out the header; it sets the bounds of every child. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void layoutPluginHeaderWithMenuButton (PluginHeaderComponent& header, juce::Button& menuButton,
                                                       PresetsBar& presetsBar, juce::Button& undoButton,
                                                       juce::Button& redoButton, juce::Button& makerLogoButton,
                                                       juce::Button& productLogoButton, juce::Button& randomizeButton,
                                                       juce::Button& aButton, juce::Button& copyABButton,
                                                       juce::Button& bButton) = 0;
        virtual void layoutPluginHeader (PluginHeaderComponent& header, PresetsBar& presetsBar,
                                         juce::Button& undoButton, juce::Button& redoButton,
                                         juce::Button& makerLogoButton, juce::Button& productLogoButton,
                                         juce::Button& randomizeButton, juce::Button& aButton,
                                         juce::Button& copyABButton, juce::Button& bButton) = 0;
    };

    /** The menu's product items start at this id. */
    static constexpr int firstExtraItemId = PresetMenuIds::firstExtraItem;

    PluginHeaderComponent (PluginProcessor& processor, bool showMenuButton);
    ~PluginHeaderComponent() override;

    /** The product's items of the menu: added after the preset actions (from id 1000), chosen, and told
        of every result including 0 (dismissed). */
    void setBurgerMenuCallbacks (PresetActionsMenu::AddExtraItems addExtraItems,
                                 PresetActionsMenu::HandleExtraItem handleExtraItem,
                                 PresetActionsMenu::AfterMenuResult afterMenuResult);

    /** The menu as it would open now. */
    MenuData buildBurgerMenu();
    void showBurgerMenu();
    /** What an answer of the menu does: the preset actions or the product's items, then the
        after-result hook (also for 0). */
    void handleBurgerMenuResult (int result);

    void rebuildButtons();

    PresetsBar& getPresetsBar() noexcept { return presetsBar; }
    PopupMenuGuard& getMenuGuard() noexcept { return menus; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    /** Both logos call it; empty until the product sets it. */
    std::function<void()> onLogoClicked;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}
    void presetLoaded (const juce::File&) override;
    void updateUndoButtons();
    /** A and B show the processor's active slot: after clicks, loads, pastes, undos and host restores. */
    void showActiveSlot();
    void setABCopyCallback (std::function<void()> callback);
    void randomize();

    PluginProcessor& processor;
    PresetsManager* presetsManager = nullptr;
    juce::UndoManager* undoManager = nullptr;
    // While the undo button shows the history, the user's ended steps reach it at once.
    ParameterEditRecorder::ScopedPolling undoHistoryPolling { processor.getEditRecorder() };

public:
    PresetsBar presetsBar;

private:
    std::unique_ptr<PresetActionsMenu> presetActionsMenu;
    bool showMenuButton = true;

public:
    juce::DrawableButton menuButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton undoButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton redoButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton makerLogoButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton productLogoButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton aButton { "A", juce::DrawableButton::ImageFitted };
    juce::DrawableButton copyABButton { "Copy AB", juce::DrawableButton::ImageFitted };
    juce::DrawableButton bButton { "B", juce::DrawableButton::ImageFitted };

private:
    ParameterRandomizer* randomizer = nullptr;

public:
    AnimatedFilledPathButton randomizeButton;

private:
    std::function<void (bool)> abSwitchCallback;
    std::function<void()> abCopyCallback;
    PopupMenuGuard menus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeaderComponent)
};
} // namespace zv::pluginCore
