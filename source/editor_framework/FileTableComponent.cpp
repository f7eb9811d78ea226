/*
 * Shows a DirectoryContentsList as a TableListBox whose cells are TableLabel children, with text
 * taken from the subclass's getCellText. The component is both the table's model and a listener of
 * the list, so every broadcast from the list refreshes the rows. Clicks, double clicks, selection
 * changes and the return key all end in onFileChosen with the row's file. A popup-menu click opens
 * a one-item menu that reveals the file through the platform launcher.
 */
#include "editor_framework/FileTableComponent.h"

#include "platform/Launcher.h"

namespace zv::pluginCore
{
void TableLabel::resized()
{
    // The font height follows the label at 70 percent: a 20-pixel row gives a 14-pixel font. The
    // comparison skips setFont and the repaint when nothing changed.
    const auto fitted = getFont().withHeight (0.7f * static_cast<float> (getHeight()));
    if (fitted != getFont())
    {
        setFont (fitted);
        repaint();
    }
}

//==============================================================================
FileTableComponent::FileTableComponent (juce::DirectoryContentsList& listToShow)
    : juce::DirectoryContentsDisplayComponent (listToShow),
      revealText (TRANS ("Reveal in the explorer"))
{
    // The table reads its rows through this model. Listening to the list keeps those rows in step
    // with its rescans.
    table.setModel (this);
    addAndMakeVisible (table);
    directoryContentsList.addChangeListener (this);
}

FileTableComponent::~FileTableComponent()
{
    // The listener and the model are detached before members are destroyed, so neither the list
    // nor the table calls back into a half-destroyed object.
    directoryContentsList.removeChangeListener (this);
    table.setModel (nullptr);
}

void FileTableComponent::initialiseHeader()
{
    // This is a virtual call into the subclass. It cannot be made from this class's constructor,
    // because the override is not yet in place while the base is being built.
    setUpHeader (table.getHeader());
}

juce::File FileTableComponent::getFileOfRow (int row) const
{
    return directoryContentsList.getFile (row);
}

//==============================================================================
int FileTableComponent::getNumSelectedFiles() const
{
    return table.getSelectedRows().size();
}

juce::File FileTableComponent::getSelectedFile (int index) const
{
    // index is a position among the selected rows. The SparseSet maps it to a row number.
    return getFileOfRow (table.getSelectedRows()[index]);
}

void FileTableComponent::deselectAllFiles()
{
    table.deselectAllRows();
}

void FileTableComponent::scrollToTop()
{
    table.getVerticalScrollBar().setCurrentRangeStart (0);
}

void FileTableComponent::setSelectedFile (const juce::File& file)
{
    if (directoryContentsList.getNumFiles() == 0)
        return;

    // Scans from the last row down, and the first match wins. updateContent first brings the
    // table's row count up to date, so a row the list has just gained is within its range.
    for (int row = directoryContentsList.getNumFiles(); --row >= 0;)
    {
        if (directoryContentsList.getFile (row) == file)
        {
            table.updateContent();
            table.selectRow (row);
            return;
        }
    }
}

//==============================================================================
int FileTableComponent::getNumRows()
{
    return directoryContentsList.getNumFiles();
}

void FileTableComponent::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
    {
        methods->drawFileTableRowBackground (*this, g, rowNumber, width, height, rowIsSelected);
        return;
    }

    // Without the look-and-feel interface, the row gets the list background, and a selected row
    // also gets a lighter rounded bar.
    const auto background = findColour (juce::ListBox::backgroundColourId);
    g.fillAll (background);

    if (rowIsSelected)
    {
        // Moves each channel toward 255 by a fixed share of its distance. For example, 145 becomes
        // 255 - 110 * 0.9090909, truncated to 155; 255 stays 255.
        const auto lighter = [] (juce::uint8 c) { return static_cast<juce::uint8> (255.0f - (255.0f - static_cast<float> (c)) * 0.9090909f); };
        g.setColour (juce::Colour (lighter (background.getRed()), lighter (background.getGreen()), lighter (background.getBlue()),
                                   background.getAlpha()));
        // The corner radius is a quarter of the row height, e.g. 5 for a 20-pixel row.
        g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 0.25f * static_cast<float> (height));
    }
}

juce::Component* FileTableComponent::refreshComponentForCell (int rowNumber, int columnId, bool, juce::Component* existing)
{
    // Reuses the table's component when it is a TableLabel. Any other component passed in is
    // deleted, because the returned one takes its place.
    auto* label = dynamic_cast<TableLabel*> (existing);
    if (label == nullptr)
    {
        delete existing;
        label = new TableLabel();
        // The row under the label takes the clicks: selection, double clicks and the menu work as on
        // the rest of the row.
        label->setInterceptsMouseClicks (false, false);
    }

    // Row and column are set on every refresh, since one label is reused for different cells as
    // rows scroll.
    label->row = rowNumber;
    label->columnId = columnId;

    juce::DirectoryContentsList::FileInfo info;
    // A row the list gives no info for shows empty text instead of calling getCellText.
    const auto text = directoryContentsList.getFileInfo (rowNumber, info)
                          ? getCellText (directoryContentsList.getFile (rowNumber), info, columnId)
                          : juce::String();
    label->setText (text, juce::dontSendNotification);
    return label;
}

void FileTableComponent::chooseRow (int row)
{
    // Rows outside the list's current count are ignored.
    if (row < 0 || row >= directoryContentsList.getNumFiles())
        return;

    // selectRow on a row not yet selected also reaches selectedRowsChanged, which reports the file
    // too. A click on a new row therefore reaches onFileChosen both there and below.
    if (! table.isRowSelected (row))
        table.selectRow (row);

    if (onFileChosen)
        onFileChosen (getFileOfRow (row));
}

void FileTableComponent::cellClicked (int rowNumber, int, const juce::MouseEvent& e)
{
    // A popup-menu click only opens the menu. A left click, or an event with no modifiers at all,
    // chooses the row. Other buttons do nothing.
    if (e.mods.isPopupMenu())
        showContextMenu (rowNumber);
    else if (e.mods.isLeftButtonDown() || e.mods == juce::ModifierKeys())
        chooseRow (rowNumber);
}

void FileTableComponent::cellDoubleClicked (int rowNumber, int, const juce::MouseEvent&)
{
    chooseRow (rowNumber);
}

void FileTableComponent::selectedRowsChanged (int lastRowSelected)
{
    // The DirectoryContentsDisplayComponent's listeners are told first, then the callback. A
    // negative row reports no file.
    sendSelectionChangeMessage();

    if (lastRowSelected >= 0 && onFileChosen)
        onFileChosen (getFileOfRow (lastRowSelected));
}

void FileTableComponent::returnKeyPressed (int lastRowSelected)
{
    if (lastRowSelected >= 0 && onFileChosen)
        onFileChosen (getFileOfRow (lastRowSelected));
}

void FileTableComponent::showContextMenu (int row)
{
    const auto file = getFileOfRow (row);
    // An empty File, as getFile gives for an index out of range, offers no menu.
    if (file == juce::File())
        return;

    // The menu is rebuilt each time, so it holds just item 1. Any other result, such as dismissing
    // the menu, does nothing.
    contextMenu.clear();
    contextMenu.addItem (1, revealText);

    // Menu items are three quarters of a row tall, e.g. 18 for a 24-pixel row.
    const auto itemHeight = juce::roundToInt (0.75 * table.getRowHeight());
    // The lambda holds its own copy of the File, so the action does not depend on the row still
    // showing that file when the menu closes.
    contextMenu.showMenuAsync (juce::PopupMenu::Options().withStandardItemHeight (itemHeight),
                               [file] (int result)
                               {
                                   if (result == 1)
                                       platform::revealInFileManager (file);
                               });
}

//==============================================================================
void FileTableComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void FileTableComponent::resized()
{
    table.setBounds (getLocalBounds());
    // The header is a tenth of the height, truncated: 35 pixels for a 350-pixel table.
    table.setHeaderHeight (static_cast<int> (0.1 * getHeight()));
}

void FileTableComponent::lookAndFeelChanged()
{
    // The popup menu is not a child, so it does not inherit the look-and-feel. It is given it here
    // each time this component's look-and-feel changes.
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void FileTableComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Any broadcast from the list re-reads the row count and redraws.
    table.updateContent();
    table.repaint();
}
} // namespace zv::pluginCore
