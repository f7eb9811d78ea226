#include "editor_framework/FolderTreeComponent.h"

#include "utilities/FolderListing.h"

namespace zv::pluginCore
{
FolderTreeComponent::FolderTreeComponent (juce::TimeSliceThread& scanningThread, const juce::File& rootFolder)
    : contents (&filter, scanningThread), tree (contents)
{
    setRootFolder (rootFolder);
    tree.addListener (this);
    addAndMakeVisible (tree);
}

FolderTreeComponent::~FolderTreeComponent()
{
    tree.removeListener (this);
}

void FolderTreeComponent::setRootFolder (const juce::File& rootFolder)
{
    // JUCE's contents list cannot skip a name that is not UTF-8 (it would write past a string): such
    // a folder is shown empty.
    contents.setDirectory (juceCanListFolder (rootFolder) ? rootFolder : juce::File(), true, false);
}

void FolderTreeComponent::resized()
{
    tree.setBounds (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
}

void FolderTreeComponent::selectionChanged()
{
    const auto file = tree.getSelectedFile (0);
    if (! file.exists())
        return;

    if (auto* first = tree.getItemOnRow (0))
        first->setOpen (true);

    selectedFolder = file;
    listeners.call ([&] (Listener& l) { l.folderSelected (file); });
}
} // namespace zv::pluginCore
