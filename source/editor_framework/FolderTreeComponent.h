#pragma once

#include "editor_framework/FileTreeComponent.h"

namespace zv::pluginCore
{
/** A tree of the folders below a root folder, for a preset browser: choosing a folder tells the
    listeners which one. The folders are scanned on the given thread, which the owner runs. */
class FolderTreeComponent : public juce::Component,
                            private juce::FileBrowserListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void folderSelected (const juce::File& folder) = 0;
    };

    FolderTreeComponent (juce::TimeSliceThread& scanningThread, const juce::File& rootFolder);
    ~FolderTreeComponent() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setRootFolder (const juce::File& rootFolder);
    const juce::File& getSelectedFolder() const noexcept { return selectedFolder; }

    FileTreeComponent& getTree() noexcept { return tree; }
    juce::DirectoryContentsList& getContents() noexcept { return contents; }

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    juce::ListenerList<Listener> listeners;
    juce::WildcardFileFilter filter { "*", "*", "folders" };
    juce::DirectoryContentsList contents;
    juce::File selectedFolder;
    FileTreeComponent tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTreeComponent)
};
} // namespace zv::pluginCore
