/*
 * Holds pop-up menus as a plain list of items and turns them into juce::PopupMenu objects. The
 * adding functions append one item each, and findItem searches the list and the nested sub-menus
 * depth first. toPopupMenu and appendToPopupMenu call each other for every sub-menu, so a whole
 * menu tree is rebuilt each time it is converted.
 */
#include "presets/MenuData.h"

namespace zv::pluginCore
{
void MenuData::addItem (int id, const juce::String& text, bool enabled, bool ticked)
{
    Item item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    items.push_back (std::move (item));
}

void MenuData::addSeparator()
{
    // Keeping a separator out of an empty menu and out of a run of separators makes the data match
    // what the menu shows; a separator at the end is still kept.
    if (items.empty() || items.back().kind == Item::Kind::separator)
        return;

    Item item;
    item.kind = Item::Kind::separator;
    items.push_back (std::move (item));
}

void MenuData::addSectionHeader (const juce::String& title)
{
    Item item;
    item.kind = Item::Kind::sectionHeader;
    item.text = title;
    items.push_back (std::move (item));
}

void MenuData::addSubMenu (const juce::String& name, MenuData subMenu, bool ticked)
{
    Item item;
    item.kind = Item::Kind::subMenu;
    item.text = name;
    // isEmpty checks only the sub-menu's own list, so a sub-menu holding just a section header
    // still counts as enabled.
    item.enabled = ! subMenu.isEmpty();
    item.ticked = ticked;
    item.subMenu = std::move (subMenu);
    items.push_back (std::move (item));
}

void MenuData::addCustomItem (int id, const juce::String& title, ComponentFactory makeComponent, bool ticked)
{
    // addItem always pushes one entry, so back() is the custom item just added.
    addItem (id, title, true, ticked);
    items.back().makeComponent = std::move (makeComponent);
}

const MenuData::Item* MenuData::findItem (int id) const
{
    for (const auto& item : items)
    {
        // Only choosable entries match; a sub-menu's own id is never returned, and with duplicate
        // ids the first one in depth-first order wins.
        if (item.kind == Item::Kind::item && item.id == id)
            return &item;

        if (item.kind == Item::Kind::subMenu)
            if (const auto* found = item.subMenu.findItem (id))
                return found;
    }

    return nullptr;
}

void appendToPopupMenu (juce::PopupMenu& menu, const MenuData& data)
{
    using Kind = MenuData::Item::Kind;

    for (const auto& item : data.items)
    {
        switch (item.kind)
        {
            case Kind::separator:
                menu.addSeparator();
                break;

            case Kind::sectionHeader:
                menu.addSectionHeader (item.text);
                break;

            case Kind::subMenu:
                menu.addSubMenu (item.text, toPopupMenu (item.subMenu), item.enabled, juce::Image(), item.ticked);
                break;

            case Kind::item:
                // The factory runs on every conversion; a missing factory, or one that returns
                // nullptr, falls back to a plain item.
                if (auto component = item.makeComponent != nullptr ? item.makeComponent() : nullptr)
                    menu.addCustomItem (item.id, std::move (component), nullptr, item.text);
                else
                    menu.addItem (item.id, item.text, item.enabled, item.ticked);
                break;
        }
    }
}

juce::PopupMenu toPopupMenu (const MenuData& data)
{
    juce::PopupMenu menu;
    appendToPopupMenu (menu, data);
    return menu;
}
} // namespace zv::pluginCore
