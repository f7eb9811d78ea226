#pragma once

#include "presets/MenuData.h"
#include "product/ThemesManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv::pluginCore
{
class PresetActionsMenu;
}

namespace zv::Grelm2
{
/** One entry of the "Theme" sub-menu: the theme's name and its three colour dots, a mark at the left
    when it is the theme in force. While it is in a menu window, it looks every 33 ms at the arrow keys
    (through the replaceable key state: the menu window keeps key events from its items) and, when the
    keyboard brought the highlight onto it, asks for a live preview.

    A theme file's colours are read when the entry is first drawn, not when the menu is built: a folder
    of thousands of themes costs nothing until they are seen. A file that is no theme (any more) shows
    its name without dots. */
class ThemeMenuItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    /** The colours, asked at each drawing (a file's source reads the file once); nothing when it is no theme. */
    using ColourSource = std::function<std::optional<ThemeColours>()>;

    ThemeMenuItemComponent (const juce::String& name, ColourSource colours, bool ticked,
                            std::function<void()> onArrowKey, std::function<void()> onMouseActivity,
                            std::function<bool()> canPreview, std::function<void()> onPreview);
    ThemeMenuItemComponent (const juce::String& name, ThemeColours colours, bool ticked,
                            std::function<void()> onArrowKey, std::function<void()> onMouseActivity,
                            std::function<bool()> canPreview, std::function<void()> onPreview);
    ~ThemeMenuItemComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void parentHierarchyChanged() override;

    /** One look at the keys and the highlight; the entries' shared timer calls it every 33 ms. */
    void poll();
    void poll (bool arrowKeyDown);

    /** Stops the polling and forgets the callbacks: the controller they reach is going. */
    void detach();

    /** Polled while it sits in a menu window (it has a parent) and is not detached. */
    bool isPolling() const noexcept { return ticker != nullptr; }
    const juce::String& getThemeName() const noexcept { return name; }
    /** The colours (read on first use); the default colours of a plain juce::Colour when it is no theme. */
    ThemeColours getColours() const;
    bool hasColours() const;
    bool isTicked() const noexcept { return ticked; }

    class Ticker;

private:
    void mouseActivity();
    void updatePolling();
    std::optional<ThemeColours> readColours() const;

    juce::String name;
    ColourSource colourSource;
    bool ticked = false;
    bool wasHighlighted = false;
    bool detached = false;
    std::function<void()> onArrowKey, onMouseActivity;
    std::function<bool()> canPreview;
    std::function<void()> onPreview;
    std::shared_ptr<Ticker> ticker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeMenuItemComponent)
};

/** The "Theme" sub-menu of the header's menu for one editor: the default theme and every theme file
    of the factory and user folders. Choosing applies the theme and remembers it per user; walking the
    entries with the arrow keys previews each on the editor; when the menu ends without a theme chosen,
    the theme in force before it opened comes back.

    The header calls three things: rebuildThemesSubMenu when it builds its menu, handleMenuResult with
    a chosen id, and menuClosed with every result (0 when dismissed). connectTo installs all three on
    the header's preset-actions menu. Message thread only. */
class ThemeMenuController
{
public:
    struct ThemeItem
    {
        int itemId = 0;
        juce::String file;
    };

    ThemeMenuController (ThemesManager& themesManager, std::function<void()> onThemeChanged);
    ~ThemeMenuController();

    /** Appends the "Theme" sub-menu (after a separator) and advances the id past its items. */
    void rebuildThemesSubMenu (pluginCore::MenuData& parent, int& nextItemId);
    void rebuildThemesSubMenu (juce::PopupMenu& parent, int& nextItemId);

    /** True when the id was one of this menu's (the theme is then chosen). */
    bool handleMenuResult (int itemId);

    /** Every end of the menu, after the result was handled: restores the theme in force before the
        menu opened unless a theme was chosen. */
    void menuClosed (int result);

    /** Restores the saved theme when a preview is still in force (the editor is closing). */
    void revertPreview();

    /** Installs the three hooks of the header's menu (adding the sub-menu, a chosen id, every end). */
    void connectTo (pluginCore::PresetActionsMenu& menu);

    //==============================================================================
    void rememberCurrentTheme();
    void chooseDefault();
    void chooseThemeFile (const juce::File& file);
    void previewDefault();
    void previewThemeFile (const juce::File& file);

    bool isPreviewArmed() const noexcept { return previewArmed; }
    bool isKeyboardNavigation() const noexcept { return keyboardNavigation; }
    int getDefaultItemId() const noexcept { return defaultItemId; }
    const std::vector<ThemeItem>& getItems() const noexcept { return items; }
    const Theme& getSavedTheme() const noexcept { return savedTheme; }

    /** Told when a chosen theme is in force but could not be stored in the settings file. */
    std::function<void()> onSelectionNotStored;

    /** The entry components of open menus that are still alive. */
    juce::Array<ThemeMenuItemComponent*> getLiveItemComponents() const;

private:
    void addThemeItems (pluginCore::MenuData& menu, const juce::Array<juce::File>& files, int& nextItemId,
                        const Theme& current);
    pluginCore::MenuData::ComponentFactory makeItemFactory (const juce::String& name,
                                                           ThemeMenuItemComponent::ColourSource colours, bool ticked,
                                                           std::function<void (ThemeMenuController&)> preview);
    void themeChanged();
    void storeSelection();

    ThemesManager& themesManager;
    std::function<void()> onThemeChanged;
    int defaultItemId = 0;
    std::vector<ThemeItem> items;
    Theme savedTheme {};
    bool previewArmed = false;
    bool keyboardNavigation = false;

    // The entries' callbacks reach the controller only through this: it goes with the controller,
    // and the entries still alive are detached, so no entry timer ever calls into a dead controller.
    std::shared_ptr<ThemeMenuController*> self;
    juce::Array<juce::Component::SafePointer<ThemeMenuItemComponent>> liveItems;

    JUCE_DECLARE_NON_COPYABLE (ThemeMenuController)
};
} // namespace zv::Grelm2
