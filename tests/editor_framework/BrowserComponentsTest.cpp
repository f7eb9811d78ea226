// The preset browser's folder tree, file tree and file table, on a fixture folder the tests write.
// Pictures of them land in build/pictures/browser.

#include "editor_framework/FileTableComponent.h"
#include "editor_framework/FolderTreeComponent.h"
#include "editor_framework/LookAndFeel.h"
#include "support/EditorTestUtils.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zv::pluginCore
{
namespace
{
// Resolved once, at static initialisation, from the build's pictures directory; only the Pictures
// test writes here, into the "browser" child.
const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("browser").getFullPathName();

/** root/ with folders, files, a hidden folder and a link to a folder. */
struct FixtureFolder
{
    // Leaves five visible folders under root (Bass, drums, Leads 10, Leads 2 and the link), plus a
    // hidden folder and two loose files that the folder tree must leave out; Bass is the only real
    // folder that holds a subfolder.
    FixtureFolder()
    {
        for (const auto* path : { "Bass/Sub Bass/deep.zvpreset", "Bass/round.zvpreset", "drums/kick.zvpreset",
                                  "Leads 10/saw.zvpreset", "Leads 2/square.zvpreset", ".hidden/secret.zvpreset",
                                  "notes.txt", "Init.zvpreset" })
        {
            const auto file = root.getChildFile (path);
            // Nested paths such as Bass/Sub Bass/deep.zvpreset get their folders made before the
            // file is written into them.
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<preset/>");
        }
        // The link points at Bass, so the tree should be able to open it as it opens Bass.
        root.getChildFile ("Bass").createSymbolicLink (root.getChildFile ("link to Bass"), false);
    }

    // Owns the temporary folder for the test's lifetime; declared before root because root is
    // built from it, and member order sets the order of construction.
    test::ScopedTempFolder temp;
    juce::File root = temp / "presets";
};

/** The component drawn at twice its size over the dark panel a browser would sit on (the tree itself
    is transparent). */
juce::Image pictureOnPanel (juce::Component& component, juce::Colour panel)
{
    // Twice the component's size in each direction, cleared to transparent before the panel colour
    // goes down.
    juce::Image image (juce::Image::ARGB, component.getWidth() * 2, component.getHeight() * 2, true);
    juce::Graphics g (image);
    g.fillAll (panel);
    // The fill comes before the scale, so the panel colour covers the whole doubled image while
    // the component paints in its own coordinates at twice their size.
    g.addTransform (juce::AffineTransform::scale (2.0f));
    component.paintEntireComponent (g, true);
    return image;
}

// Gives the file names of an item's direct sub-items in display order, skipping any sub-item that
// is not a FileListTreeItem; the order tests compare this list as a whole.
juce::StringArray childNames (juce::TreeViewItem& item)
{
    juce::StringArray names;
    for (int i = 0; i < item.getNumSubItems(); ++i)
        if (auto* f = dynamic_cast<FileListTreeItem*> (item.getSubItem (i)))
            names.add (f->file.getFileName());
    return names;
}

// Each test gets a fresh fixture folder, the framework look-and-feel as JUCE's default, and one
// running scan thread that every contents list in the test shares.
struct Browser : ::testing::Test
{
    Browser()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        thread.startThread();
    }

    ~Browser() override
    {
        // Runs before the members are destroyed, so scanning has stopped (waiting up to 2000 ms)
        // before the fixture folder is deleted.
        thread.stopThread (2000);
        // Cleared before the lookAndFeel member is destroyed, so JUCE's default never points at a
        // look-and-feel that is gone.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Runs the message loop until the list has finished scanning and the condition holds. */
    static bool scanned (const juce::DirectoryContentsList& list, const std::function<bool()>& condition = [] { return true; })
    {
        // Both must hold at the same time; the default condition makes it wait on the end of the
        // scan alone. The result is runMessageLoopUntil's own, which the tests assert on.
        return test::runMessageLoopUntil ([&] { return ! list.isStillLoading() && condition(); });
    }

    LookAndFeel lookAndFeel;
    juce::TimeSliceThread thread { "browser scan" };
    FixtureFolder fixture;
};

// Appends each reported folder's name in order, so a test can check that one selection gives
// exactly one call.
struct SelectionRecorder : public FolderTreeComponent::Listener
{
    void folderSelected (const juce::File& folder) override { selected.add (folder.getFileName()); }
    juce::StringArray selected;
};

//==============================================================================
TEST_F (Browser, TheFolderTreeListsFoldersInNaturalOrderAndOnlyThoseWithSubFoldersOpen)
{
    FolderTreeComponent folders (thread, fixture.root);
    folders.setBounds (0, 0, 240, 300);
    auto& tree = folders.getTree();
    auto* root = tree.getRootItem();
    ASSERT_NE (root, nullptr);

    // Waiting for five root children as well as for the end of the scan makes sure the tree has
    // built its items from the result, not only that the list has finished.
    ASSERT_TRUE (scanned (folders.getContents(), [&] { return tree.getRootItem()->getNumSubItems() == 5; }));
    // Read again after the scan rather than trusting the pointer taken before it.
    root = tree.getRootItem();

    // Files and hidden folders are not in it; "Leads 2" comes before "Leads 10".
    EXPECT_EQ (childNames (*root), (juce::StringArray { "Bass", "drums", "Leads 2", "Leads 10", "link to Bass" }));

    // The found item is dereferenced with no null check, so only names of folders shown in the
    // root can be passed in.
    const auto expandable = [&] (const char* name) { return tree.findItem (fixture.root.getChildFile (name))->mightContainSubItems(); };
    EXPECT_TRUE (expandable ("Bass"));
    EXPECT_TRUE (expandable ("link to Bass")); // followed
    EXPECT_FALSE (expandable ("drums"));       // presets only
    EXPECT_FALSE (expandable ("Leads 2"));

    auto* bass = tree.findItem (fixture.root.getChildFile ("Bass"));
    EXPECT_TRUE (bass->isFolder());
    // The folder's modification time, formatted as day, short month, two-digit year and time of
    // day.
    EXPECT_EQ (bass->getDateText(), fixture.root.getChildFile ("Bass").getLastModificationTime().formatted ("%d %b '%y %H:%M"));
}

TEST_F (Browser, OpeningListsAFolderAndClosingForgetsWhatWasBelowIt)
{
    FolderTreeComponent folders (thread, fixture.root);
    auto& tree = folders.getTree();
    ASSERT_TRUE (scanned (folders.getContents(), [&] { return tree.getRootItem()->getNumSubItems() == 5; }));

    const auto bassFolder = fixture.root.getChildFile ("Bass");
    const auto subBass = bassFolder.getChildFile ("Sub Bass");
    auto* bass = tree.findItem (bassFolder);
    bass->setOpen (true);
    // Opening starts a scan of Bass; its one subfolder appears only after that scan is delivered
    // on the message thread.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return bass->getNumSubItems() == 1; }));
    EXPECT_EQ (childNames (*bass), juce::StringArray { "Sub Bass" });
    ASSERT_NE (tree.findItem (subBass), nullptr);
    EXPECT_FALSE (tree.findItem (subBass)->mightContainSubItems());
    // Recorded while Sub Bass is shown, so the count after closing can be checked to drop by
    // exactly that one item.
    const auto itemsWhileOpen = tree.getController().getNumItems();

    bass->setOpen (false);
    EXPECT_EQ (tree.findItem (subBass), nullptr);
    EXPECT_EQ (bass->getNumSubItems(), 0);
    EXPECT_EQ (tree.getController().getNumItems(), itemsWhileOpen - 1);
    // Closing keeps the Bass item itself, so the same pointer is still found for its path.
    EXPECT_EQ (tree.findItem (bassFolder), bass); // one item per path, kept

    // A second opening lists the folder again, even though the earlier children were dropped.
    bass->setOpen (true);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return bass->getNumSubItems() == 1; }));
}

TEST_F (Browser, ChoosingAFolderTellsTheListeners)
{
    FolderTreeComponent folders (thread, fixture.root);
    SelectionRecorder recorder;
    folders.addListener (&recorder);
    auto& tree = folders.getTree();
    ASSERT_TRUE (scanned (folders.getContents(), [&] { return tree.getRootItem()->getNumSubItems() == 5; }));

    tree.setSelectedFile (fixture.root.getChildFile ("drums"));
    // The message loop is run until the recorder holds one entry, so the notification may arrive
    // only after setSelectedFile has returned.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.selected.size() == 1; }));
    EXPECT_EQ (recorder.selected, juce::StringArray { "drums" });
    EXPECT_EQ (folders.getSelectedFolder(), fixture.root.getChildFile ("drums"));
    EXPECT_EQ (tree.getNumSelectedFiles(), 1);
    EXPECT_EQ (tree.getSelectedFile (0), fixture.root.getChildFile ("drums"));

    // A path the tree does not show selects nothing.
    tree.setSelectedFile (fixture.root.getChildFile ("nowhere"));
    // The earlier selection of drums is gone as well.
    EXPECT_EQ (tree.getNumSelectedFiles(), 0);
    folders.removeListener (&recorder);
}

TEST_F (Browser, TheTreeFollowsTheDiskAndANewRoot)
{
    FolderTreeComponent folders (thread, fixture.root);
    auto& tree = folders.getTree();
    ASSERT_TRUE (scanned (folders.getContents(), [&] { return tree.getRootItem()->getNumSubItems() == 5; }));

    // These disk changes stay invisible to the tree until refresh starts a new scan.
    ASSERT_TRUE (fixture.root.getChildFile ("drums").deleteRecursively());
    ASSERT_TRUE (fixture.root.getChildFile ("Arps").createDirectory());
    folders.getContents().refresh();
    ASSERT_TRUE (scanned (folders.getContents(), [&] { return childNames (*tree.getRootItem()).contains ("Arps"); }));
    // Arps sorts first and the deleted drums is gone; the rest keep their natural order.
    EXPECT_EQ (childNames (*tree.getRootItem()), (juce::StringArray { "Arps", "Bass", "Leads 2", "Leads 10", "link to Bass" }));
    EXPECT_EQ (tree.findItem (fixture.root.getChildFile ("drums")), nullptr);

    // A new root replaces the listing, so an item from the old root, such as Arps, is no longer
    // found.
    folders.setRootFolder (fixture.root.getChildFile ("Bass"));
    ASSERT_TRUE (scanned (folders.getContents(), [&] { return childNames (*tree.getRootItem()) == juce::StringArray { "Sub Bass" }; }));
    EXPECT_EQ (tree.findItem (fixture.root.getChildFile ("Arps")), nullptr);
}

// JUCE's contents list makes a juce::String of every name it meets and cannot skip one that is not
// UTF-8 (it would write past the string): a folder holding such a name is shown empty.
TEST_F (Browser, AFolderHoldingANameThatIsNotUtf8IsShownEmpty)
{
    // Written with fopen on a byte path rather than through juce::File, so the name reaches the
    // disk as raw bytes.
    const auto makeBadFile = [] (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString() + "/aaaaaaaaaaaaaa\xf0.zvpreset";
        std::FILE* f = std::fopen (path.c_str(), "w");
        ASSERT_NE (f, nullptr);
        std::fclose (f);
    };

    makeBadFile (fixture.root.getChildFile ("Bass"));

    FolderTreeComponent folders (thread, fixture.root);
    auto& tree = folders.getTree();
    ASSERT_TRUE (scanned (folders.getContents(), [&] { return tree.getRootItem()->getNumSubItems() == 5; }));

    auto* bass = tree.findItem (fixture.root.getChildFile ("Bass"));
    ASSERT_NE (bass, nullptr);
    bass->setOpen (true);
    // Bass has a contents list of its own in the scanner, and it is that list's scan that must
    // end, not the root's.
    const auto* bassList = tree.getController().getScanner().findList (fixture.root.getChildFile ("Bass"));
    ASSERT_NE (bassList, nullptr);
    ASSERT_TRUE (scanned (*bassList));
    // Delivers what the finished scan posted before the child count is checked.
    EXPECT_TRUE (test::deliverPendingMessages()); // what its scan told the tree
    EXPECT_EQ (bass->getNumSubItems(), 0);

    // A second such name is written into the root itself. Moving the root away and back then
    // forces a fresh scan of it.
    makeBadFile (fixture.root);
    folders.setRootFolder (fixture.root.getChildFile ("drums"));
    folders.setRootFolder (fixture.root);
    ASSERT_TRUE (scanned (folders.getContents()));
    EXPECT_TRUE (test::deliverPendingMessages());
    // Covers both outcomes: no root item at all, or a root item with no children.
    EXPECT_EQ (tree.getRootItem() != nullptr ? tree.getRootItem()->getNumSubItems() : 0, 0);
}

//==============================================================================
/** A table of preset files: name without extension, and size. */
struct PresetTable : public FileTableComponent
{
    // initialiseHeader is called here rather than by the base, since a virtual call made during
    // FileTableComponent's construction would not reach this class's setUpHeader.
    explicit PresetTable (juce::DirectoryContentsList& list) : FileTableComponent (list) { initialiseHeader(); }

    juce::String getCellText (const juce::File& file, const juce::DirectoryContentsList::FileInfo& info, int columnId) override
    {
        // Column 1 shows the name without its extension; every other column id shows the size
        // text.
        return columnId == 1 ? file.getFileNameWithoutExtension() : juce::File::descriptionOfSizeInBytes (info.fileSize);
    }

    // The ids 1 and 2 must match the ones getCellText checks.
    void setUpHeader (juce::TableHeaderComponent& header) override
    {
        header.addColumn ("Name", 1, 180);
        header.addColumn ("Size", 2, 80);
    }
};

// Adds three presets and a text file to drums, which already holds kick.zvpreset, and points a
// filtered list at it; only the four .zvpreset files pass the filter.
struct TableFixture : Browser
{
    TableFixture()
    {
        for (const auto* name : { "b 10.zvpreset", "B 2.zvpreset", "a.zvpreset", "notes.txt" })
            folder.getChildFile (name).replaceWithText ("<preset/>");
        // Files only, no subfolders, so each row is one preset.
        list.setDirectory (folder, false, true);
    }

    // Builds a new column-1 cell for every row and reads its label text; passing nullptr as the
    // existing component makes the call return one the caller owns, hence the unique_ptr.
    juce::StringArray names (PresetTable& table)
    {
        juce::StringArray result;
        for (int row = 0; row < table.getNumRows(); ++row)
        {
            std::unique_ptr<juce::Component> cell (table.refreshComponentForCell (row, 1, false, nullptr));
            result.add (dynamic_cast<juce::Label&> (*cell).getText());
        }
        return result;
    }

    // Declared in this order because filter must exist before list takes its address, and list
    // also uses the base fixture's thread.
    juce::File folder = fixture.root.getChildFile ("drums");
    juce::WildcardFileFilter filter { "*.zvpreset", "*", "presets" };
    juce::DirectoryContentsList list { &filter, thread };
};

TEST_F (TableFixture, TheTableShowsTheFolderPresetsInNaturalOrder)
{
    PresetTable table (list);
    table.setBounds (0, 0, 300, 200);
    ASSERT_TRUE (scanned (list, [&] { return table.getNumRows() == 4; })); // kick, a, B 2, b 10

    // Case is ignored and the digits are compared as numbers, so "B 2" comes before "b 10".
    EXPECT_EQ (names (table), (juce::StringArray { "a", "B 2", "b 10", "kick" }));

    std::unique_ptr<juce::Component> size (table.refreshComponentForCell (0, 2, false, nullptr));
    // Row 0 is a.zvpreset, whose content "<preset/>" is 9 characters, so its size text is the one
    // for 9 bytes.
    EXPECT_EQ (dynamic_cast<juce::Label&> (*size).getText(), juce::File::descriptionOfSizeInBytes (9));

    // A label is reused for the same cell, and its font follows its height.
    auto* cell = table.refreshComponentForCell (1, 1, false, nullptr);
    // Handing the earlier label back for another row returns the same object, now holding the new
    // row.
    EXPECT_EQ (table.refreshComponentForCell (2, 1, false, cell), cell);
    EXPECT_EQ (dynamic_cast<TableLabel*> (cell)->row, 2);
    // A label 20 pixels high gets a 14-pixel font.
    cell->setSize (100, 20);
    EXPECT_FLOAT_EQ (dynamic_cast<juce::Label*> (cell)->getFont().getHeight(), 14.0f);
    // Deleted by hand, since this cell came back as a raw pointer that the caller owns.
    delete cell;

    // The header takes a tenth of the height.
    EXPECT_EQ (table.getTable().getHeaderHeight(), 20);
}

TEST_F (TableFixture, SelectingAFileSelectsItsRowAloneAndReportsIt)
{
    PresetTable table (list);
    table.setBounds (0, 0, 300, 200);
    ASSERT_TRUE (scanned (list, [&] { return table.getNumRows() == 4; }));

    juce::Array<juce::File> chosen;
    table.onFileChosen = [&] (const juce::File& f) { chosen.add (f); };

    // onFileChosen is checked straight after the call, so the report comes during setSelectedFile.
    table.setSelectedFile (folder.getChildFile ("b 10.zvpreset"));
    EXPECT_EQ (table.getNumSelectedFiles(), 1);
    EXPECT_EQ (table.getSelectedFile (0), folder.getChildFile ("b 10.zvpreset"));
    EXPECT_EQ (chosen.getLast(), folder.getChildFile ("b 10.zvpreset"));

    // Not in the list: nothing changes.
    table.setSelectedFile (folder.getChildFile ("notes.txt"));
    // notes.txt is filtered out of the list, so it has no row and the earlier selection stays.
    EXPECT_EQ (table.getSelectedFile (0), folder.getChildFile ("b 10.zvpreset"));

    // A click on a cell chooses its row.
    const auto countBefore = chosen.size();
    // Row 0 is a.zvpreset in natural order.
    table.cellClicked (0, 1, test::mouseEvent (table, { 5, 5 }, test::leftButton));
    EXPECT_EQ (table.getSelectedFile (0), folder.getChildFile ("a.zvpreset"));
    // Only requires that at least one report was added, not how many.
    EXPECT_GT (chosen.size(), countBefore);
    EXPECT_EQ (chosen.getLast(), folder.getChildFile ("a.zvpreset"));

    table.deselectAllFiles();
    EXPECT_EQ (table.getNumSelectedFiles(), 0);
}

TEST_F (TableFixture, ASelectedRowIsDrawnLighter)
{
    PresetTable table (list);
    // Row 0 is painted unselected in this background colour; row 1 is painted selected below it.
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff202020));

    juce::Image image (juce::Image::ARGB, 100, 40, true);
    {
        juce::Graphics g (image);
        table.paintRowBackground (g, 0, 100, 20, false);
        // Moves the second row's painting to y 20 through 40, so each row is sampled at its
        // middle, y 10 and y 30.
        g.setOrigin (0, 20);
        table.paintRowBackground (g, 1, 100, 20, true);
    }
    EXPECT_EQ (image.getPixelAt (50, 10), juce::Colour (0xff202020));
    EXPECT_EQ (image.getPixelAt (50, 30), juce::Colour (0xff343434)); // 255 - (255 - 32) x 0.909
}

//==============================================================================
TEST_F (Browser, Pictures)
{
    // As a browser panel would set them: the tree on its panel's colour, the selection in an accent.
    const juce::Colour panel (0xff1b1b1b);
    FolderTreeComponent folders (thread, fixture.root);
    folders.setBounds (0, 0, 260, 220);
    auto& tree = folders.getTree();
    tree.setColour (juce::TreeView::backgroundColourId, panel);
    // The selection is drawn in this colour, so the selected Sub Bass stands out in the picture.
    tree.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour (0xff2d6a86));
    ASSERT_TRUE (scanned (folders.getContents(), [&] { return tree.getRootItem()->getNumSubItems() == 5; }));
    auto* bass = tree.findItem (fixture.root.getChildFile ("Bass"));
    // Bass must be opened and scanned before its Sub Bass item exists to be selected.
    bass->setOpen (true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return bass->getNumSubItems() == 1; }));
    tree.setSelectedFile (fixture.root.getChildFile ("Bass/Sub Bass"));
    test::deliverPendingMessages();

    const auto treeImage = pictureOnPanel (folders, panel);
    test::writePicture (treeImage, picturesFolder, "folder-tree");
    // The threshold checks only that a good deal was drawn over the panel, not what was drawn.
    EXPECT_GT (test::countPixelsUnlike (treeImage, panel), 2000);

    const auto presets = fixture.root.getChildFile ("Leads 10");
    // Six presets join saw.zvpreset in Leads 10, which is why the table below waits for 7 rows.
    for (const auto* name : { "Acid Lead.zvpreset", "Brass Stab 2.zvpreset", "Brass Stab 10.zvpreset", "Crushed Bell.zvpreset",
                              "Detuned Saw.zvpreset", "Fuzz Organ.zvpreset" })
        presets.getChildFile (name).replaceWithText ("<preset name=\"" + juce::String (name) + "\"/>");

    juce::WildcardFileFilter filter ("*.zvpreset", "*", "presets");
    juce::DirectoryContentsList list (&filter, thread);
    list.setDirectory (presets, false, true);
    PresetTable table (list);
    table.setBounds (0, 0, 320, 200);
    ASSERT_TRUE (scanned (list, [&] { return table.getNumRows() == 7; }));
    // Rebuilds the table's rows before the selection and the snapshot.
    table.getTable().updateContent();
    table.setSelectedFile (presets.getChildFile ("Brass Stab 10.zvpreset"));
    test::deliverPendingMessages();

    const auto tableImage = test::snapshot (table, 2.0f);
    test::writePicture (tableImage, picturesFolder, "file-table");
    EXPECT_GT (test::countPixelsUnlike (tableImage, table.findColour (juce::ListBox::backgroundColourId)), 500);
}
} // namespace
} // namespace zv::pluginCore
