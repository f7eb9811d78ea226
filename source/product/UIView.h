/*
 * Keeps the selected LFO tab in a per-instance ValueTree through a CachedValue, and refreshes the
 * cache on every property change.
 */
#pragma once

#include "product/Grelm2Params.h"

#include <juce_data_structures/juce_data_structures.h>

namespace zv::Grelm2::data
{
/** The per-instance user-interface state: which LFO tab is selected. Never an undo step. */
class UIView : private juce::ValueTree::Listener
{
public:
    explicit UIView (juce::ValueTree uiViewTree) : tree (std::move (uiViewTree))
    {
        // Written before referTo so that saved state holds the property from the start with tab 0;
        // the null undo manager keeps it out of undo.
        if (! tree.hasProperty (SELECTED_LFO_TAB))
            tree.setProperty (SELECTED_LFO_TAB, 0, nullptr);

        selectedLfoTab.referTo (tree, SELECTED_LFO_TAB, nullptr, 0);
        tree.addListener (this);
    }

    ~UIView() override { tree.removeListener (this); }

    int getSelectedLfoTab() const { return selectedLfoTab.get(); }
    void setSelectedLfoTab (int tab) { selectedLfoTab = tab; }

    juce::ValueTree& getTree() noexcept { return tree; }

private:
    // Refreshes even for changes made through other handles to the same shared tree.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { selectedLfoTab.forceUpdateOfCachedValue(); }

    juce::ValueTree tree;
    juce::CachedValue<int> selectedLfoTab;
};
} // namespace zv::Grelm2::data
