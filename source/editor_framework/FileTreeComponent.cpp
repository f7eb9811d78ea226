/*
 * Builds a folder tree from a root DirectoryContentsList in three layers. DirectoryScanner owns
 * one extra contents list per opened folder, keyed by full path, and forwards every change of the
 * root or of those lists to its Listener. FileTreeComponent::Controller is that listener: it keeps
 * a map from full path to item, creates, updates and sorts items from each list, and removes those
 * a finished scan no longer lists. As items open and close, it opens or closes the matching
 * scanner lists. FileListTreeItem draws one row and takes its icon from the image cache or from
 * the list's time-slice thread, repainting the tree through an async update.
 */
#include "editor_framework/FileTreeComponent.h"

#include "presets/FolderScan.h"
#include "utilities/FolderListing.h"

#include <set>

namespace juce
{
// The platform's icon for a file: JUCE's own file views use it too (on Linux it has none).
Image juce_createIconForFile (const File& file);
} // namespace juce

namespace zv::pluginCore
{
namespace
{
    // Full path names key both the scanner's lists and the controller's items, so each path maps
    // to at most one entry in each.
    juce::String pathOf (const juce::File& file) { return file.getFullPathName(); }

    /** JUCE's contents list cannot skip a name that is not UTF-8 (it would write past a string): a
        folder holding one is shown empty. */
    juce::File listable (const juce::File& folder) { return juceCanListFolder (folder) ? folder : juce::File(); }

    /** Every item below `item` (not the item itself), depth first. */
    template <typename Function>
    void forEachItemBelow (juce::TreeViewItem& item, Function&& function)
    {
        // Visits each child before that child's own children. For items A (with x and y) and B,
        // the order is A, x, y, B.
        for (int i = 0; i < item.getNumSubItems(); ++i)
            if (auto* sub = item.getSubItem (i))
            {
                function (*sub);
                forEachItemBelow (*sub, function);
            }
    }

    struct ByName
    {
        // Items that are not FileListTreeItem compare equal. On Windows folders come before files;
        // everywhere the names then sort in natural order, so "preset2" comes before "preset10".
        static int compareElements (juce::TreeViewItem* a, juce::TreeViewItem* b)
        {
            const auto* fa = dynamic_cast<FileListTreeItem*> (a);
            const auto* fb = dynamic_cast<FileListTreeItem*> (b);
            if (fa == nullptr || fb == nullptr)
                return 0;

           #if JUCE_WINDOWS
            if (fa->isFolder() != fb->isFolder())
                return fa->isFolder() ? -1 : 1;
           #endif

            return fa->file.getFileName().compareNatural (fb->file.getFileName());
        }
    };
} // namespace

//==============================================================================
DirectoryScanner::DirectoryScanner (juce::DirectoryContentsList& rootToWatch, Listener& listenerToTell)
    : root (rootToWatch), listener (listenerToTell), lastRoot (rootToWatch.getDirectory())
{
    // Listening to the root reports both rescans and a new root folder, which lastRoot tells
    // apart.
    root.addChangeListener (this);
}

DirectoryScanner::~DirectoryScanner()
{
    root.removeChangeListener (this);
    // Each per-folder list is detached before the map destroys it.
    for (auto& [path, list] : lists)
        list->removeChangeListener (this);
}

void DirectoryScanner::open (const juce::File& folder)
{
    // operator[] inserts an empty slot for a new path, filled just below. Opening the same folder
    // again reuses its list and only sets its directory again and rescans.
    auto& list = lists[pathOf (folder)];

    if (list == nullptr)
    {
        list = std::make_unique<juce::DirectoryContentsList> (root.getFilter(), root.getTimeSliceThread());
        list->setIgnoresHiddenFiles (root.ignoresHiddenFiles());
        list->addChangeListener (this);
    }

    // listable may turn the folder into an empty File, which lists nothing, so such a folder shows
    // empty.
    list->setDirectory (listable (folder), root.isFindingDirectories(), root.isFindingFiles());
    list->refresh();
}

void DirectoryScanner::close (const juce::File& folder)
{
    for (auto it = lists.begin(); it != lists.end();)
    {
        const juce::File listed (it->first);
        // Matches the folder itself and any descendant by path. Closing /a removes /a and /a/b/c,
        // but not /ab.
        if (listed == folder || listed.isAChildOf (folder))
        {
            it->second->removeChangeListener (this);
            // erase returns the next iterator, so removing inside the loop keeps the iteration
            // valid.
            it = lists.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

const juce::DirectoryContentsList* DirectoryScanner::findList (const juce::File& folder) const
{
    // The root folder answers with the root list itself, which is never in the map.
    if (folder == root.getDirectory())
        return &root;

    const auto found = lists.find (pathOf (folder));
    return found != lists.end() ? found->second.get() : nullptr;
}

void DirectoryScanner::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only contents lists are handled; any other broadcaster is ignored.
    auto* changed = dynamic_cast<juce::DirectoryContentsList*> (source);
    if (changed == nullptr)
        return;

    if (changed == &root)
    {
        // A new root folder makes every per-folder list stale, so they are all dropped and the
        // listener rebuilds everything. A rescan of the same root instead re-lists each tracked
        // folder with the root's current kinds of entry.
        if (root.getDirectory() != lastRoot)
        {
            lastRoot = root.getDirectory();
            for (auto& [path, list] : lists)
                list->removeChangeListener (this);
            lists.clear();
            listener.rootChanged();
        }
        else
        {
            for (auto& [path, list] : lists)
            {
                list->setDirectory (listable (juce::File (path)), root.isFindingDirectories(), root.isFindingFiles());
                list->refresh();
            }
        }
    }

    // The listener hears every change from a contents list after the bookkeeping above, including
    // the root's list right after rootChanged.
    listener.directoryChanged (*changed);
}

//==============================================================================
FileListTreeItem::FileListTreeItem (FileTreeComponent& ownerTree, const juce::File& f) : file (f), owner (ownerTree)
{
}

FileListTreeItem::~FileListTreeItem()
{
    // The item leaves the time-slice thread and cancels any pending repaint, so neither calls back
    // into a destroyed item. Its sub-items are then deleted.
    owner.directoryContentsList.getTimeSliceThread().removeTimeSliceClient (this);
    cancelPendingUpdate();
    clearSubItems();
}

std::function<juce::Image (const juce::File&)>& FileListTreeItem::iconSource()
{
    // A function-local static, created on first use and shared by every item. Replacing it changes
    // where all later icons come from.
    static std::function<juce::Image (const juce::File&)> source = [] (const juce::File& f) { return juce::juce_createIconForFile (f); };
    return source;
}

void FileListTreeItem::update (const juce::DirectoryContentsList::FileInfo& info, bool mayExpand)
{
    // The texts are worked out once per update, not at each paint.
    sizeText = juce::File::descriptionOfSizeInBytes (info.fileSize);
    dateText = info.modificationTime.formatted ("%d %b '%y %H:%M");
    folder = info.isDirectory;
    expandable = mayExpand;
    repaintItem();
}

int FileListTreeItem::getItemHeight() const
{
    return owner.getItemHeight();
}

juce::var FileListTreeItem::getDragSourceDescription()
{
    return owner.getDragAndDropDescription();
}

void FileListTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (onOpennessChanged)
        onOpennessChanged (file, isNowOpen);
}

void FileListTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    juce::Image iconToDraw;
    {
        const juce::ScopedLock lock (iconLock);

        // This runs under iconLock, since the time-slice thread may set icon at the same moment.
        // Painting only looks in the cache. On a miss, the item asks the list's thread to make the
        // icon.
        if (file != juce::File())
        {
            updateIcon (true);
            if (icon.isNull())
                owner.directoryContentsList.getTimeSliceThread().addTimeSliceClient (this);
        }

        // Copies the Image handle under the lock, so drawing below happens without holding it.
        iconToDraw = icon;
    }

    owner.getLookAndFeel().drawFileBrowserRow (g, width, height, file, file.getFileName(), &iconToDraw, sizeText, dateText,
                                               folder, isSelected(), getIndexInParent(), owner);
}

void FileListTreeItem::itemClicked (const juce::MouseEvent& e)
{
    owner.sendMouseClickMessage (file, e);
}

void FileListTreeItem::itemDoubleClicked (const juce::MouseEvent& e)
{
    // The base call opens or closes an expandable item before the owner's listeners are told of
    // the double click.
    juce::TreeViewItem::itemDoubleClicked (e);
    owner.sendDoubleClickMessage (file);
}

void FileListTreeItem::itemSelectionChanged (bool)
{
    owner.sendSelectionChangeMessage();
}

int FileListTreeItem::useTimeSlice()
{
    // Runs on the list's thread and may create the icon. Returning -1 removes the client after
    // this one call, whether or not an icon came.
    updateIcon (false);
    return -1;
}

void FileListTreeItem::handleAsyncUpdate()
{
    // Runs on the message thread after triggerAsyncUpdate and repaints the whole tree.
    owner.repaint();
}

void FileListTreeItem::updateIcon (bool onlyFromCache)
{
    // Once an icon is set, no further lookups happen.
    if (! icon.isNull())
        return;

    // The full path plus a fixed suffix keys the shared ImageCache, so items for the same file
    // share one icon.
    const auto hash = (file.getFullPathName() + "_iconCacheSalt").hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hash);

    // With onlyFromCache, as from paint, a cache miss stops here. Otherwise the icon source is
    // called and a valid result is cached. An empty iconSource yields no icon.
    if (image.isNull() && ! onlyFromCache && iconSource())
    {
        image = iconSource() (file);
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, hash);
    }

    if (image.isValid())
    {
        {
            const juce::ScopedLock lock (iconLock);
            icon = image;
        }
        // The repaint is deferred because this may run on the time-slice thread.
        triggerAsyncUpdate();
    }
}

//==============================================================================
FileTreeComponent::Controller::Controller (FileTreeComponent& ownerTree)
    : owner (ownerTree), scanner (ownerTree.directoryContentsList, *this)
{
    // All members exist by the time the body runs, so buildRoot may use the scanner and the map.
    buildRoot();
}

FileTreeComponent::Controller::~Controller() = default;

FileListTreeItem* FileTreeComponent::Controller::findItem (const juce::File& file) const
{
    const auto found = items.find (pathOf (file));
    return found != items.end() ? found->second : nullptr;
}

void FileTreeComponent::Controller::buildRoot()
{
    // Deleting the root item deletes every item, so the map of raw pointers is cleared with it to
    // leave no stale entries.
    owner.deleteRootItem();
    items.clear();

    auto* rootItem = createItem (owner.directoryContentsList.getDirectory());
    owner.setRootItem (rootItem);
    // The root is opened so its children appear even though it is hidden. The resulting openness
    // change stops early in openednessChanged.
    rootItem->setOpen (true);

    // Fills the first level from what the root list already holds.
    directoryChanged (owner.directoryContentsList);
}

FileListTreeItem* FileTreeComponent::Controller::createItem (const juce::File& file)
{
    auto* item = new FileListTreeItem (owner, file);
    // The callback captures the item and this controller. The tree owns the item; the map only
    // points to it.
    item->onOpennessChanged = [this, item] (const juce::File&, bool isNowOpen) { openednessChanged (*item, isNowOpen); };
    items[pathOf (file)] = item;
    return item;
}

void FileTreeComponent::Controller::openednessChanged (FileListTreeItem& item, bool isNowOpen)
{
    if (&item == owner.getRootItem())
        return; // the root shows the root list, which its owner scans

    if (isNowOpen)
    {
        scanner.open (item.file);
        return;
    }

    // Closed: what was below it is forgotten and listed afresh when it opens again.
    forget (item);
    // forget walks the sub-items, so it must run before clearSubItems deletes them. The scanner
    // then drops the lists of this folder and of everything below it.
    item.clearSubItems();
    scanner.close (item.file);
}

void FileTreeComponent::Controller::forget (juce::TreeViewItem& item)
{
    forEachItemBelow (item, [this] (juce::TreeViewItem& below)
    {
        if (auto* f = dynamic_cast<FileListTreeItem*> (&below))
            items.erase (pathOf (f->file));
    });
}

bool FileTreeComponent::Controller::mayExpand (const juce::File& file, bool isFolder) const
{
    const auto& list = owner.directoryContentsList;

    // Nothing expands for a file, or when the list also finds files. A folder the filter rejects
    // does not expand either.
    if (! isFolder || list.isFindingFiles())
        return false;

    if (const auto* filter = list.getFilter(); filter != nullptr && ! filter->isDirectorySuitable (file))
        return false;

    // Otherwise containsMatchingFiles decides, searching the folder for directories with the
    // pattern "*".
    return containsMatchingFiles (file, juce::File::findDirectories, true, "*");
}

void FileTreeComponent::Controller::rootChanged()
{
    buildRoot();
}

void FileTreeComponent::Controller::directoryChanged (const juce::DirectoryContentsList& contents)
{
    // Lists for folders without an item, or whose item is closed, are ignored. The root always
    // counts as open.
    auto* parent = findItem (contents.getDirectory());
    if (parent == nullptr || ! (parent == owner.getRootItem() || parent->isOpen()))
        return;

    // The paths in this listing, used below to find children that have gone.
    std::set<juce::String> listed;

    for (int i = 0; i < contents.getNumFiles(); ++i)
    {
        juce::DirectoryContentsList::FileInfo info;
        // An entry without info is skipped. After loading finishes, such an entry counts as gone.
        if (! contents.getFileInfo (i, info))
            continue;

        const auto file = contents.getFile (i);
        listed.insert (pathOf (file));

        auto* item = findItem (file);
        if (item == nullptr)
        {
            item = createItem (file);
            parent->addSubItem (item);
        }

        // Existing items are updated in place, so their selection and openness survive a rescan.
        item->update (info, mayExpand (file, info.isDirectory));

        // A folder that is still open after a rescan gets its own list rescanned too.
        if (item->isOpen() && info.isDirectory)
            scanner.open (file);
    }

    // While the list is still being filled, an entry not yet listed may still come.
    if (! contents.isStillLoading())
    {
        // Walks backwards so removing index i does not shift the indexes still to be checked.
        for (int i = parent->getNumSubItems(); --i >= 0;)
        {
            auto* item = dynamic_cast<FileListTreeItem*> (parent->getSubItem (i));
            if (item != nullptr && listed.count (pathOf (item->file)) == 0)
            {
                // Descendants and the item leave the map, and its lists are closed, before
                // removeSubItem deletes the item. This way no entry keeps a pointer to a deleted
                // item.
                forget (*item);
                items.erase (pathOf (item->file));
                scanner.close (item->file);
                parent->removeSubItem (i, true);
            }
        }
    }

    // Sorting after every change keeps the order independent of when entries arrived.
    ByName byName;
    parent->sortSubItems (byName);
}

//==============================================================================
FileTreeComponent::FileTreeComponent (juce::DirectoryContentsList& listToShow)
    : juce::DirectoryContentsDisplayComponent (listToShow)
{
    // With the root hidden, its children form the top level shown.
    setRootItemVisible (false);
    controller = std::make_unique<Controller> (*this);
}

FileTreeComponent::~FileTreeComponent()
{
    // The items, whose callbacks point into the controller, are deleted before the controller. The
    // controller's scanner then detaches from its lists.
    deleteRootItem();
    controller.reset();
}

void FileTreeComponent::refresh()
{
    // The old controller goes first, which stops its scanner listening. The items go next, and a
    // new controller then builds the root afresh.
    controller.reset();
    deleteRootItem();
    controller = std::make_unique<Controller> (*this);
}

FileListTreeItem* FileTreeComponent::findItem (const juce::File& file) const
{
    return controller->findItem (file);
}

juce::File FileTreeComponent::getSelectedFile (int index) const
{
    // No item at that index, or one that is not a FileListTreeItem, gives an empty File.
    if (auto* item = dynamic_cast<const FileListTreeItem*> (getSelectedItem (index)))
        return item->file;

    return {};
}

void FileTreeComponent::deselectAllFiles()
{
    clearSelectedItems();
}

void FileTreeComponent::scrollToTop()
{
    getViewport()->getVerticalScrollBar().setCurrentRangeStart (0);
}

void FileTreeComponent::setSelectedFile (const juce::File& target)
{
    // The hidden root is never selected, and an unknown file clears the selection. The second
    // argument deselects every other item.
    if (auto* item = findItem (target); item != nullptr && item != getRootItem())
        item->setSelected (true, true);
    else
        clearSelectedItems();
}

void FileTreeComponent::setDragAndDropDescription (const juce::String& description)
{
    dragAndDropDescription = description;
}

void FileTreeComponent::setItemHeight (int newHeight)
{
    // treeHasChanged makes the tree lay out again, and each item reads the new height through
    // getItemHeight.
    if (itemHeight != newHeight)
    {
        itemHeight = newHeight;

        if (auto* root = getRootItem())
            root->treeHasChanged();
    }
}
} // namespace zv::pluginCore
