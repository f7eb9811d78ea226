#pragma once

#include "presets/MenuData.h"

namespace zv::test
{
/** A menu as lines of text, one per entry, for tables of expected menus:
    "6 Name" an item with its id, "[x]" ticked, "(disabled)"; "---" a separator; "== Title ==" a
    section header; "> Name" a sub-menu, its entries indented by two spaces; "{custom}" an item drawn
    by a component of its own. */
inline void appendMenuLines (juce::StringArray& lines, const zv::pluginCore::MenuData& menu, const juce::String& indent = {})
{
    using Kind = zv::pluginCore::MenuData::Item::Kind;

    for (const auto& item : menu.items)
    {
        const juce::String flags = juce::String (item.ticked ? " [x]" : "") + (item.enabled ? "" : " (disabled)");

        switch (item.kind)
        {
            case Kind::separator: lines.add (indent + "---"); break;
            case Kind::sectionHeader: lines.add (indent + "== " + item.text + " =="); break;
            case Kind::item:
                lines.add (indent + juce::String (item.id) + " " + item.text + flags + (item.makeComponent ? " {custom}" : ""));
                break;
            case Kind::subMenu:
                lines.add (indent + "> " + item.text + flags);
                appendMenuLines (lines, item.subMenu, indent + "  ");
                break;
        }
    }
}

inline juce::String menuText (const zv::pluginCore::MenuData& menu)
{
    juce::StringArray lines;
    appendMenuLines (lines, menu);
    return lines.joinIntoString ("\n");
}

/** The same lines read back from a juce::PopupMenu, to show that it holds what the data says. */
inline void appendPopupMenuLines (juce::StringArray& lines, const juce::PopupMenu& menu, const juce::String& indent = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const juce::String flags = juce::String (item.isTicked ? " [x]" : "") + (item.isEnabled ? "" : " (disabled)");

        if (item.isSeparator)
            lines.add (indent + "---");
        else if (item.isSectionHeader)
            lines.add (indent + "== " + item.text + " ==");
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + "> " + item.text + flags);
            appendPopupMenuLines (lines, *item.subMenu, indent + "  ");
        }
        else
            lines.add (indent + juce::String (item.itemID) + " " + item.text + flags + (item.customComponent != nullptr ? " {custom}" : ""));
    }
}

inline juce::String popupMenuText (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    appendPopupMenuLines (lines, menu);
    return lines.joinIntoString ("\n");
}

/** Expected lines joined as menuText joins them. */
inline juce::String lines (std::initializer_list<const char*> expected)
{
    juce::StringArray all;
    for (const auto* line : expected)
        all.add (juce::String::fromUTF8 (line));
    return all.joinIntoString ("\n");
}

inline juce::String lines (std::initializer_list<juce::String> expected)
{
    return juce::StringArray (expected.begin(), static_cast<int> (expected.size())).joinIntoString ("\n");
}
} // namespace zv::test
