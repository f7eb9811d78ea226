#pragma once

#include "editor_framework/ConfirmDialogComponent.h"
#include "editor_framework/FilledPathButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zv::pluginCore
{
/** The framework's look-and-feel: JUCE's dark V4 scheme with the framework's colour defaults, its own
    drawing of a few JUCE widgets, path buttons and the confirm dialog's layout, and the embedded fonts.

    Fonts are chosen by typeface, never by style flags: a bold or italic flag on an embedded typeface
    makes JUCE drop the typeface for a system face. */
class LookAndFeel : public juce::LookAndFeel_V4,
                    public FilledPathButton::LookAndFeelMethods,
                    public ConfirmDialogComponent::LookAndFeelMethods
{
public:
    /** The four embedded faces, built once per process while a look-and-feel holds them. The mono slot
        holds Azeret Mono Light; no drawing uses it. */
    struct ZvFonts
    {
        ZvFonts();

        juce::Font regular, semiBold, bold, mono;

        static std::shared_ptr<ZvFonts> getSharedInstance();
    };

    /** A caret one pixel wide (JUCE's is two). */
    class MyCaretComponent : public juce::CaretComponent
    {
    public:
        explicit MyCaretComponent (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner) {}
        void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

        int caretWidth = 1;
    };

    LookAndFeel();
    ~LookAndFeel() override;

    /** The size of the editor that uses this look-and-feel (the one resized last). */
    void setEditorSize (int width, int height) noexcept;
    int getEditorWidth() const noexcept { return editorWidth; }
    int getEditorHeight() const noexcept { return editorHeight; }

    /** The height at which `text` in `font` fits `maximumWidth`: `height` when it fits already. */
    static int getFittedFontHeight (juce::Font font, int maximumWidth, int height, const juce::String& text);

    // juce::ScrollBar
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    // juce::Button
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** The width at which the text shows at its full size: measured with the font the button gets once
        its text fits, not with the one fitted to its current width (which makes a narrow button stay
        narrow). */
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    // juce::TextEditor
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    // juce::FileBrowserComponent
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file, const juce::String& filename,
                             juce::Image* optionalIcon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    // juce::TreeView
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isItemOpen, bool isMouseOver) override;
    // juce::PopupMenu
    juce::Font getPopupMenuFont() override;
    // juce::Label
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;

    // FilledPathButton
    void drawFilledPathButton (juce::Graphics&, juce::Button&, bool highlighted, bool down,
                               const juce::BorderSize<int>& insets) override;
    // ConfirmDialogComponent
    void layoutConfirmDialog (ConfirmDialogComponent& dialog, juce::Label& message,
                              juce::Button& button1, juce::Button& button2) override;

protected:
    int editorHeight = 100;
    int editorWidth = 100;
    std::shared_ptr<ZvFonts> fonts;

public:
    // The framework's faces at height 14, and the slots the drawing uses; derived look-and-feels may
    // assign the slots in their constructors.
    juce::Font fontRegular, fontSemiBold, fontBold, fontMono;
    juce::Font valueFont { juce::String(), 14.0f, juce::Font::plain };
    juce::Font regularFont { juce::String(), 14.0f, juce::Font::plain };
    juce::Font boldFont { juce::String(), 14.0f, juce::Font::plain };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace zv::pluginCore
