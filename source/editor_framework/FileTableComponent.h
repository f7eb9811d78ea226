#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zv::pluginCore
{
/** A label in a cell of a file table: it remembers its cell, and its text follows its height. */
class TableLabel : public juce::Label
{
public:
    TableLabel() = default;

    int row = -1;
    int columnId = 0;

    void resized() override;
};

/** A table of the files of one folder (a contents list), for a preset browser. Abstract: a subclass
    says which columns there are and what each cell shows. A click, a double click, a change of the
    selection or the return key report the row's file; a right click offers to reveal it in the file
    manager. */
class FileTableComponent : public juce::Component,
                           public juce::TableListBoxModel,
                           public juce::DirectoryContentsDisplayComponent,
                           private juce::ChangeListener
{
public:
    /** Optional look-and-feel interface: the background of a row. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual void drawFileTableRowBackground (juce::Component& table, juce::Graphics& g, int rowNumber,
                                                 int width, int height, bool rowIsSelected) = 0;
    };

    explicit FileTableComponent (juce::DirectoryContentsList& listToShow);
    ~FileTableComponent() override;

    /** Receives the file of a clicked, double-clicked or selected row. */
    std::function<void (const juce::File&)> onFileChosen;
    /** For the owner's use; the table never calls it. */
    std::function<void (const juce::File&)> onFileAction;

    /** A cell's text: the file's entry in the list and the column. */
    virtual juce::String getCellText (const juce::File& file, const juce::DirectoryContentsList::FileInfo& info, int columnId) = 0;
    /** Adds the columns to the header. */
    virtual void setUpHeader (juce::TableHeaderComponent& header) = 0;

    juce::TableListBox& getTable() noexcept { return table; }
    juce::File getFileOfRow (int row) const;

    //==============================================================================
    int getNumSelectedFiles() const override;
    juce::File getSelectedFile (int index) const override;
    void deselectAllFiles() override;
    void scrollToTop() override;
    void setSelectedFile (const juce::File& file) override;

    //==============================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& e) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent& e) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

protected:
    /** Puts the header's columns in place; a subclass's constructor calls it once it can say them. */
    void initialiseHeader();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void chooseRow (int row);
    void showContextMenu (int row);

    juce::TableListBox table;
    juce::PopupMenu contextMenu;
    juce::String revealText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTableComponent)
};
} // namespace zv::pluginCore
