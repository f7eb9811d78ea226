#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zv::pluginCore
{
/** A pop-up menu as plain data: what each menu shows (ids, texts, ticks, enabled states, separators,
    section headers and sub-menus) is built as one of these, compared with tables in tests, and only
    then turned into a juce::PopupMenu.

    The adding functions follow juce::PopupMenu's own rules, so the data says what the menu will show:
    a separator is dropped at the start of a menu or after another separator, and a sub-menu without
    items is disabled. */
struct MenuData
{
    struct Item;

    std::vector<Item> items;

    void addItem (int id, const juce::String& text, bool enabled = true, bool ticked = false);
    void addSeparator();
    void addSectionHeader (const juce::String& title);
    void addSubMenu (const juce::String& name, MenuData subMenu, bool ticked = false);

    /** An item drawn by a component of its own (a theme entry with its colour dots); the factory is
        called each time a juce::PopupMenu is made from the data. */
    using ComponentFactory = std::function<std::unique_ptr<juce::PopupMenu::CustomComponent>()>;
    void addCustomItem (int id, const juce::String& title, ComponentFactory makeComponent, bool ticked = false);

    bool isEmpty() const noexcept { return items.empty(); }

    /** The item with this id, searched depth first through the sub-menus; nullptr when there is none. */
    const Item* findItem (int id) const;
};

struct MenuData::Item
{
    enum class Kind
    {
        item,          ///< a choosable entry (id, text, enabled, ticked)
        separator,
        sectionHeader, ///< a title above a group (text)
        subMenu        ///< a named sub-menu (text, enabled, ticked, subMenu)
    };

    Kind kind = Kind::item;
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    MenuData subMenu;
    ComponentFactory makeComponent; ///< set only for custom items
};

/** The juce::PopupMenu that shows the data. */
juce::PopupMenu toPopupMenu (const MenuData& data);

/** Appends the data's items to a menu that already holds others (a separator at the join is dropped
    by the menu's own rule). */
void appendToPopupMenu (juce::PopupMenu& menu, const MenuData& data);
} // namespace zv::pluginCore
