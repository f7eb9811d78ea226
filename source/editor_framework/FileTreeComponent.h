#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace zv::pluginCore
{
class FileTreeComponent;

/** Keeps one contents list per opened folder below a root list, and tells its listener what changed. */
class DirectoryScanner : private juce::ChangeListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void rootChanged() = 0;
        virtual void directoryChanged (const juce::DirectoryContentsList& contents) = 0;
    };

    DirectoryScanner (juce::DirectoryContentsList& rootToWatch, Listener& listenerToTell);
    ~DirectoryScanner() override;

    /** Lists the folder (with the root's filter, thread and kinds of entry) and rescans it. */
    void open (const juce::File& folder);

    /** Forgets the lists of this folder and of every folder below it. */
    void close (const juce::File& folder);

    juce::DirectoryContentsList& getRoot() const noexcept { return root; }
    const juce::DirectoryContentsList* findList (const juce::File& folder) const;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::DirectoryContentsList& root;
    Listener& listener;
    juce::File lastRoot;
    std::map<juce::String, std::unique_ptr<juce::DirectoryContentsList>> lists;

    JUCE_DECLARE_NON_COPYABLE (DirectoryScanner)
};

/** One row of the file tree: a file or folder, its size and date texts and its icon. */
class FileListTreeItem : public juce::TreeViewItem,
                         private juce::TimeSliceClient,
                         private juce::AsyncUpdater
{
public:
    FileListTreeItem (FileTreeComponent& owner, const juce::File& file);
    ~FileListTreeItem() override;

    /** Told when the item is opened (true) or closed (false). */
    std::function<void (const juce::File&, bool)> onOpennessChanged;

    /** Takes what the contents list knows of the file. `mayExpand`: whether it offers to open. */
    void update (const juce::DirectoryContentsList::FileInfo& info, bool mayExpand);

    const juce::File file;

    bool isFolder() const noexcept { return folder; }
    const juce::String& getSizeText() const noexcept { return sizeText; }
    const juce::String& getDateText() const noexcept { return dateText; }

    bool mightContainSubItems() override { return expandable; }
    juce::String getUniqueName() const override { return file.getFullPathName(); }
    int getItemHeight() const override;
    juce::var getDragSourceDescription() override;
    void itemOpennessChanged (bool isNowOpen) override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    juce::String getAccessibilityName() override { return file.getFileName(); }
    void itemClicked (const juce::MouseEvent& e) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;

    /** Where icons come from (the platform's, which on Linux has none); tests may replace it. */
    static std::function<juce::Image (const juce::File&)>& iconSource();

private:
    int useTimeSlice() override;
    void handleAsyncUpdate() override;
    void updateIcon (bool onlyFromCache);

    FileTreeComponent& owner;
    bool folder = true;
    bool expandable = false;
    juce::Image icon;
    juce::String sizeText, dateText;
    juce::CriticalSection iconLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListTreeItem)
};

/** A tree of the folders (and files) below the contents list's folder. Behaves like JUCE's file tree,
    except that it is meant for folders: a folder offers to open only when it holds a sub-folder
    (links followed), and nothing opens when the list also lists files. The tree keeps one item per
    full path and lists each opened folder through its own contents list. */
class FileTreeComponent : public juce::TreeView,
                          public juce::DirectoryContentsDisplayComponent
{
public:
    class Controller;

    explicit FileTreeComponent (juce::DirectoryContentsList& listToShow);
    ~FileTreeComponent() override;

    int getNumSelectedFiles() const override { return juce::TreeView::getNumSelectedItems(); }
    juce::File getSelectedFile (int index = 0) const override;
    void deselectAllFiles() override;
    void scrollToTop() override;
    void setSelectedFile (const juce::File& file) override;

    /** Rebuilds the tree from the root folder. */
    void refresh();

    void setDragAndDropDescription (const juce::String& description);
    const juce::String& getDragAndDropDescription() const noexcept { return dragAndDropDescription; }

    void setItemHeight (int newHeight);
    int getItemHeight() const noexcept { return itemHeight; }

    /** The item shown for a full path, if any. */
    FileListTreeItem* findItem (const juce::File& file) const;
    Controller& getController() const noexcept { return *controller; }

private:
    juce::String dragAndDropDescription;
    int itemHeight = 22;
    std::unique_ptr<Controller> controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTreeComponent)
};

/** Builds and updates the tree's items from the scanner's lists. */
class FileTreeComponent::Controller : private DirectoryScanner::Listener
{
public:
    explicit Controller (FileTreeComponent& owner);
    ~Controller() override;

    FileListTreeItem* findItem (const juce::File& file) const;
    int getNumItems() const noexcept { return static_cast<int> (items.size()); }
    DirectoryScanner& getScanner() noexcept { return scanner; }

private:
    void rootChanged() override;
    void directoryChanged (const juce::DirectoryContentsList& contents) override;

    void buildRoot();
    FileListTreeItem* createItem (const juce::File& file);
    void openednessChanged (FileListTreeItem& item, bool isNowOpen);
    void forget (juce::TreeViewItem& item);
    bool mayExpand (const juce::File& file, bool isFolder) const;

    FileTreeComponent& owner;
    DirectoryScanner scanner;
    std::map<juce::String, FileListTreeItem*> items;

    JUCE_DECLARE_NON_COPYABLE (Controller)
};
} // namespace zv::pluginCore
