/*
 * Builds the preset section of a menu and carries out the item the user picks. The MenuData
 * overload fills the menu, and the PopupMenu overload builds the same MenuData and then converts
 * it. When the menu closes, menuFinished runs the dispatch for a chosen item, then afterMenuResult
 * for every result.
 */
#include "framework/PresetActionsMenu.h"

#include "framework/PluginProcessor.h"
#include "platform/Launcher.h"

namespace zv::pluginCore
{
PresetActionsMenu::PresetActionsMenu (PluginProcessor& owner)
    : processor (owner), manager (owner.getPresetsManager())
{
}

void PresetActionsMenu::addItemsTo (MenuData& menu, int& nextItemId)
{
    // The flag says whether the product has a manual URL.
    addPresetActions (menu, PresetActionsInputs::from (manager, ! processor.getManualURL().isEmpty()));

    // Product items come after a separator, numbered from the caller's nextItemId.
    if (addExtraItems)
    {
        menu.addSeparator();
        addExtraItems (menu, nextItemId, processor);
    }
}

void PresetActionsMenu::addItemsTo (juce::PopupMenu& menu, int& nextItemId)
{
    MenuData data;
    addItemsTo (data, nextItemId);
    appendToPopupMenu (menu, data);
}

bool PresetActionsMenu::handleMenuResult (int result)
{
    switch (result)
    {
        case PresetMenuIds::save: manager.resaveCurrentPreset(); return true;
        case PresetMenuIds::saveAs: manager.savePresetAs(); return true;
        case PresetMenuIds::init: manager.loadInitPreset(); return true;
        case PresetMenuIds::manual:
            // The URL is read again when the item is chosen; an empty one opens nothing, but the
            // id still counts as handled.
            if (const auto manual = processor.getManualURL(); ! manual.isEmpty())
                platform::openURL (manual);
            return true;
        default: break;
    }

    // Ids beyond the four preset actions go to the product's hook.
    return handleExtraItem ? handleExtraItem (result, processor) : false;
}

void PresetActionsMenu::menuFinished (int result)
{
    // Zero (menu dismissed) and negative results skip dispatch but still reach afterMenuResult.
    if (result > 0)
        handleMenuResult (result);

    if (afterMenuResult)
        afterMenuResult (result, processor);
}
} // namespace zv::pluginCore
