#pragma once

#include "editor_framework/ColourIds.h"
#include "editor_framework/PopupMenuGuard.h"
#include "presets/PresetMenus.h"
#include "presets/PresetsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zv::pluginCore
{
class PluginProcessor;

/** The header's preset strip: the current preset's name (with "*" while it is modified), previous and
    next arrows that step through the listed presets, the presets menu on a left click on the name and
    a small context menu on a right click. It keeps no preset state of its own: it asks the presets
    manager and listens to it. Every load from the bar is one undo step.

    Message thread, except the two listener calls, which only schedule the name's update. */
class PresetsBar : public juce::Component,
                   private juce::Button::Listener,
                   private PresetsManager::Listener,
                   private juce::AsyncUpdater
{
public:
    static constexpr int backgroundColourId = ColourIds::presetsBarBackground;

    /** The name: a left click opens the presets menu, a right click the context menu. */
    class PresetNameButton : public juce::TextButton
    {
    public:
        PresetNameButton();

        std::function<void()> onLeftClick, onRightClick;

    protected:
        void clicked (const juce::ModifierKeys& modifiers) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameButton)
    };

    /** Implemented by a look-and-feel that lays out the bar's three buttons. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void layoutPresetsBar (PresetsBar& bar, juce::Button& nameButton, juce::Button& previousButton,
                                       juce::Button& nextButton) = 0;
    };

    /** Context menu ids. */
    enum RightClickIds
    {
        copyToClipboard = 1,
        pasteFromClipboard = 2,
        setAsDefault = 3,
        showPresetFile = 4
    };

    explicit PresetsBar (PluginProcessor& processor);
    /** Without a processor: the manual link is never offered. */
    PresetsBar (PresetsManager& manager, juce::UndoManager* undoManager);
    ~PresetsBar() override;

    /** Compact: the menu lists only presets (the header's menu offers the actions). Rebuilds a menu
        that was built. */
    void setCompactMenu (bool shouldBeCompact);
    bool isCompactMenu() const noexcept { return compactMenu; }

    /** Builds the menu and the previous/next list afresh from the folders. The bar builds them when
        the menu opens, and on the first previous or next before that: a bar that is only shown walks
        no folder. */
    void rebuildPresetsMenu();
    const PresetsMenu& getPresetsMenu() const noexcept { return presetsMenu; }
    /** How often the folders were walked for the menu. */
    int getMenuBuildCount() const noexcept { return menuBuilds; }

    void showPresetsMenu();
    void showRightClickMenu();

    /** The context menu as it would open now (Paste needs text on the clipboard, Set as Default a
        current preset file). */
    MenuData buildRightClickMenu() const;

    /** What the presets menu's answer does (nothing for 0). */
    void presetsMenuItemChosen (int result);
    /** What the context menu's answer does, for the preset that was current when it opened. */
    void rightClickMenuItemChosen (int result, const juce::File& presetFileWhenOpened);

    PresetNameButton& getNameButton() noexcept { return nameButton; }
    juce::DrawableButton& getPreviousButton() noexcept { return previousButton; }
    juce::DrawableButton& getNextButton() noexcept { return nextButton; }
    PopupMenuGuard& getMenuGuard() noexcept { return menus; }

    /** The name shown at once (the update otherwise waits for the message loop). */
    void updateNameNow() { handleUpdateNowIfNeeded(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

private:
    void initialise();
    juce::PopupMenu::Options menuOptions();

    void buttonClicked (juce::Button* button) override;
    void presetLoaded (const juce::File&) override { triggerAsyncUpdate(); }
    void presetDirtyStateChanged (bool) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    PluginProcessor* processor = nullptr;
    PresetsManager& presetsManager;
    juce::UndoManager* undoManager = nullptr;
    PresetNameButton nameButton;
    PresetsMenu presetsMenu;
    juce::DrawableButton previousButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton nextButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    bool compactMenu = false;
    int menuBuilds = 0;
    PopupMenuGuard menus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsBar)
};
} // namespace zv::pluginCore
