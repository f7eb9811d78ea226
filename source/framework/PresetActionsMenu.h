#pragma once

#include "presets/PresetMenus.h"

#include <functional>

namespace zv::pluginCore
{
class PluginProcessor;
class PresetsManager;

/** The preset section of the header's menu: "Save", "Save as...", "Init" and "Manual" (ids 1 to 4),
    then the product's own items (the theme sub-menu) through the hooks, numbered from the id the
    caller passes (the header passes 1000).

    The product's items are added to the same menu data, so the whole header menu can be compared
    with a table before it becomes a juce::PopupMenu. Message thread. */
class PresetActionsMenu
{
public:
    using AddExtraItems = std::function<void (MenuData& menu, int& nextItemId, PluginProcessor& processor)>;
    using HandleExtraItem = std::function<bool (int itemId, PluginProcessor& processor)>;
    using AfterMenuResult = std::function<void (int result, PluginProcessor& processor)>;

    explicit PresetActionsMenu (PluginProcessor& processor);

    AddExtraItems addExtraItems;
    HandleExtraItem handleExtraItem;
    AfterMenuResult afterMenuResult;

    /** The preset actions, then (after a separator) the product's items when addExtraItems is set. */
    void addItemsTo (MenuData& menu, int& nextItemId);
    void addItemsTo (juce::PopupMenu& menu, int& nextItemId);

    /** A result above 0: 1 saves over the current preset, 2 saves under a new name, 3 loads the Init
        preset (one undo step), 4 opens the manual; each returns true. Any other id goes to
        handleExtraItem, whose answer is returned (false without the hook). */
    bool handleMenuResult (int result);

    /** What the header's menu callback does with every result, 0 (dismissed) included: the dispatch
        above for a result above 0, then afterMenuResult. */
    void menuFinished (int result);

private:
    PluginProcessor& processor;
    PresetsManager& manager;
};
} // namespace zv::pluginCore
