/*
 * Checks the behaviour of three editor components through their public accessors.
 * DisplayTextComponent must stay read-only, change its text silently, bound over-long words and
 * text, sit inside a one-pixel frame and take its colours from the LookAndFeel.
 * ConfirmDialogComponent must report the pressed button through onResult and lay itself out only
 * under the framework LookAndFeel. UpdateChangeLogComponent must build its title from the
 * versions, report clicks and pass only web addresses to the platform launcher. Results arriving
 * through the message loop are awaited with the test helpers, and each test that sets a
 * LookAndFeel clears it before returning.
 */
#include "editor_framework/ConfirmDialogComponent.h"
#include "editor_framework/DisplayTextComponent.h"
#include "editor_framework/LookAndFeel.h"
#include "editor_framework/UpdateChangeLogComponent.h"
#include "support/EditorTestUtils.h"
#include "support/RecordingLauncher.h"

#include <gtest/gtest.h>

namespace zv::pluginCore
{
namespace
{
// The fixture only owns a LookAndFeel and does not install it as the default, so tests that need
// it set it on their component.
struct WithLookAndFeel : ::testing::Test
{
    LookAndFeel lookAndFeel;
};

using DisplayTextComponentTest = WithLookAndFeel;

TEST_F (DisplayTextComponentTest, IsReadOnlyWhateverIsTyped)
{
    DisplayTextComponent view;
    view.setLookAndFeel (&lookAndFeel);
    view.setBounds (0, 0, 200, 100);
    view.setText ("Version 1.0.2\n- better drive");

    EXPECT_TRUE (view.textEditor.isReadOnly());
    EXPECT_TRUE (view.textEditor.isMultiLine());
    EXPECT_TRUE (view.textEditor.isCaretVisible() == false);

    // With the caret at the end, any accepted keystroke would alter the text. Typing, backspace,
    // delete, cut and paste of a clipboard string must all leave it unchanged.
    view.textEditor.moveCaretToEnd();
    view.textEditor.keyPressed (juce::KeyPress ('x', {}, 'x'));
    view.textEditor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    view.textEditor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    view.textEditor.keyPressed (juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0)); // cut
    // This writes to the real system clipboard, so the paste below has text to insert.
    juce::SystemClipboard::copyTextToClipboard ("pasted");
    view.textEditor.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (view.textEditor.getText(), "Version 1.0.2\n- better drive");
    view.setLookAndFeel (nullptr);
}

TEST_F (DisplayTextComponentTest, SetTextSendsNoChangeNotification)
{
    struct Counter : public juce::TextEditor::Listener
    {
        int changes = 0;
        void textEditorTextChanged (juce::TextEditor&) override { ++changes; }
    } counter;

    DisplayTextComponent view;
    view.textEditor.addListener (&counter);
    view.setText ("one");
    view.setText ("two");
    // The loop is run before counting, so change notifications posted asynchronously would also be
    // caught.
    test::runMessageLoopPastTimers (20);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (view.textEditor.getText(), "two");
    view.textEditor.removeListener (&counter);
}

// JUCE's text editor splits a word wider than its line afresh for every line (a change log of one
// 64 KB word froze the editor for 11 s, 128 KB for 46 s): over-long words are broken, and the text is
// capped, so any reply the update check accepts is laid out quickly.
TEST_F (DisplayTextComponentTest, OverLongWordsAreBrokenAndTheTextIsCapped)
{
    // Returns the longest run of non-whitespace characters; for example, "ab cde" gives 3.
    const auto longestWord = [] (const juce::String& text)
    {
        int longest = 0, current = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            current = juce::CharacterFunctions::isWhitespace (*p) ? 0 : current + 1;
            longest = juce::jmax (longest, current);
        }
        return longest;
    };

    const auto ordinary = juce::String::fromUTF8 ("Version 1.0.2\n- the drive w\xc3\xa4kes \xe2\x80\x94 quietly\n  https://zelvar.example/notes");
    // Text with non-ASCII characters and a long address-like word must pass through unchanged.
    EXPECT_EQ (DisplayTextComponent::boundedForLayout (ordinary), ordinary) << "ordinary text is shown as it is";

    // A two-byte UTF-8 character repeated 1000 times makes a 1000-character word, so limits are
    // checked in characters, not bytes.
    const auto word = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa4"), 1000);
    const auto shown = DisplayTextComponent::boundedForLayout ("see " + word + " end");
    EXPECT_LE (longestWord (shown), DisplayTextComponent::maxWordLength);
    // Removing spaces must restore the original with its two inner spaces gone. The inserted
    // breaks must therefore be spaces, and no character of the word may be dropped.
    EXPECT_EQ (shown.removeCharacters (" "), ("see" + word + "end")) << "nothing is lost but the breaks";

    const auto huge = DisplayTextComponent::boundedForLayout (juce::String::repeatedString ("x", 1024 * 1024));
    // A 1 MB input must come out at most twice maxTextLength, which leaves room for inserted
    // breaks. It must end with the fixed marker checked below and contain no word over the limit.
    EXPECT_LE (huge.length(), DisplayTextComponent::maxTextLength * 2);
    EXPECT_TRUE (huge.endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6")));
    EXPECT_LE (longestWord (huge), DisplayTextComponent::maxWordLength);

    DisplayTextComponent view;
    view.setBounds (0, 0, 400, 200);
    // Going through setText checks that the view applies the same bounding to what the editor
    // receives.
    view.setText (juce::String::repeatedString ("y", 128 * 1024));
    EXPECT_LE (longestWord (view.textEditor.getText()), DisplayTextComponent::maxWordLength);
}

TEST_F (DisplayTextComponentTest, TheEditorSitsInsideAOnePixelFrame)
{
    DisplayTextComponent view;
    view.setBounds (0, 0, 200, 100);
    // The editor is inset by one pixel on every side: 200 x 100 gives (1, 1, 198, 98). At 2 x 2
    // and at 1 x 1 its width stays 0 rather than going negative.
    EXPECT_EQ (view.textEditor.getBounds(), juce::Rectangle<int> (1, 1, 198, 98));
    view.setSize (2, 2);
    EXPECT_EQ (view.textEditor.getWidth(), 0);
    view.setSize (1, 1);
    EXPECT_EQ (view.textEditor.getWidth(), 0);
}

TEST_F (DisplayTextComponentTest, ItsBackgroundColourRecoloursTheEditorAtOnce)
{
    DisplayTextComponent view;
    view.setLookAndFeel (&lookAndFeel);
    // colourChanged is called by hand so the view copies the framework LookAndFeel's background
    // into its editor.
    view.colourChanged();
    EXPECT_EQ (view.textEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff0c0c0c));

    const juce::Colour blue (0xff203080);
    view.setColour (DisplayTextComponent::backgroundColourId, blue);
    EXPECT_EQ (view.textEditor.findColour (juce::TextEditor::backgroundColourId), blue);
    // The highlight is derived from the background as contrasting(0.1), so it follows every
    // background change.
    EXPECT_EQ (view.textEditor.findColour (juce::TextEditor::highlightColourId), blue.contrasting (0.1f));
    view.setLookAndFeel (nullptr);
}

TEST_F (DisplayTextComponentTest, WithoutABackgroundColourAnywhereTheEditorKeepsItsOwn)
{
    juce::LookAndFeel_V4 plain;
    DisplayTextComponent view;
    view.setLookAndFeel (&plain);
    // LookAndFeel_V4 supplies no background for the view, and then the editor's existing colour
    // must stay as it was.
    const auto before = view.textEditor.findColour (juce::TextEditor::backgroundColourId);
    view.colourChanged();
    EXPECT_EQ (view.textEditor.findColour (juce::TextEditor::backgroundColourId), before);
    view.setLookAndFeel (nullptr);
}

//==============================================================================
using ConfirmDialogTest = WithLookAndFeel;

TEST_F (ConfirmDialogTest, ReportsWhichButtonWasPressed)
{
    ConfirmDialogComponent dialog ("Overwrite the preset?", "Cancel", "Overwrite");
    std::vector<bool> results;
    // onResult receives false for the first button and true for the second.
    dialog.onResult = [&] (bool second) { results.push_back (second); };

    dialog.getButton1().triggerClick();
    dialog.getButton2().triggerClick();
    // The results are awaited through the message loop and must arrive in click order.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return results.size() == 2; }));
    EXPECT_EQ (results, (std::vector<bool> { false, true }));

    EXPECT_EQ (dialog.getButton1().getButtonText(), "Cancel");
    EXPECT_EQ (dialog.getButton2().getButtonText(), "Overwrite");
    EXPECT_EQ (dialog.getMessageLabel().getText(), "Overwrite the preset?");
}

TEST_F (ConfirmDialogTest, WithoutOnResultTheButtonsDoNothing)
{
    ConfirmDialogComponent dialog ("Message", "One", "Two");
    dialog.getButton1().triggerClick();
    dialog.getButton2().triggerClick();
    // The test passes if clicks with no handler neither crash nor throw while pending messages
    // run.
    test::runMessageLoopPastTimers (30);
    SUCCEED();
}

TEST_F (ConfirmDialogTest, ALookAndFeelWithoutTheDialogInterfaceLeavesTheLayoutAlone)
{
    juce::LookAndFeel_V4 plain;
    ConfirmDialogComponent dialog ("Message", "One", "Two");
    dialog.setLookAndFeel (&plain);
    // Under a plain LookAndFeel the dialog must keep bounds the caller gave its buttons when it is
    // resized.
    dialog.getButton1().setBounds (5, 6, 70, 20);
    dialog.setBounds (0, 0, 400, 160);
    EXPECT_EQ (dialog.getButton1().getBounds(), juce::Rectangle<int> (5, 6, 70, 20));

    dialog.setLookAndFeel (&lookAndFeel);
    // The width changes to 401 so that a resize really happens and the dialog lays itself out
    // under the framework LookAndFeel.
    dialog.setSize (401, 160);
    EXPECT_NE (dialog.getButton1().getBounds(), juce::Rectangle<int> (5, 6, 70, 20));
    dialog.setLookAndFeel (nullptr);
}

TEST_F (ConfirmDialogTest, OpaqueOnlyWithAnOpaqueBackground)
{
    ConfirmDialogComponent dialog ("Message", "One", "Two");
    dialog.setLookAndFeel (&lookAndFeel);
    dialog.colourChanged();
    EXPECT_TRUE (dialog.isOpaque());
    EXPECT_EQ (dialog.getMessageLabel().findColour (juce::Label::textColourId), juce::Colours::black);

    // An alpha of 0x80 makes the background translucent, so the dialog must stop claiming to be
    // opaque.
    dialog.setColour (ConfirmDialogComponent::backgroundColourId, juce::Colour (0x80d3d3d3));
    EXPECT_FALSE (dialog.isOpaque());
    dialog.setLookAndFeel (nullptr);
}

//==============================================================================
using UpdateNoticeTest = WithLookAndFeel;

TEST_F (UpdateNoticeTest, ButtonsCallTheirActionsAndTheTitleNamesTheVersion)
{
    UpdateChangeLogComponent notice;
    int closes = 0, downloads = 0;
    notice.onClose = [&] { ++closes; };
    notice.onDownload = [&] { ++downloads; };

    notice.setCurrentVersion ("1.0.1");
    // Before a latest version is known, the title names only the current one.
    EXPECT_EQ (notice.getTitleLabel().getText(), "An update is available (you have 1.0.1)");

    // An empty product address opens nothing but still reports the click.
    notice.getDownloadButton().triggerClick();
    notice.getCloseButton().triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return closes == 1 && downloads == 1; }));
    // The close button also hides the notice.
    EXPECT_FALSE (notice.isVisible());
}

TEST_F (UpdateNoticeTest, TheTitleNamesTheLatestVersionOnceKnown)
{
    UpdateChangeLogComponent notice;
    EXPECT_EQ (notice.getTitleLabel().getText(), "An update is available");
    notice.setCurrentVersion ("1.0.1");
    notice.setLatestVersion ("1.0.2");
    EXPECT_EQ (notice.getTitleLabel().getText(), "An update is available: 1.0.2 (you have 1.0.1)");
}

TEST_F (UpdateNoticeTest, DownloadOpensTheProductPageThroughThePlatformOnly)
{
    // The launcher records the addresses it is asked to open, so the test can check what was
    // handed to the platform.
    test::RecordingLauncher launcher;

    UpdateChangeLogComponent notice;
    int downloads = 0;
    notice.onDownload = [&] { ++downloads; };

    notice.setDownloadPageURL ("https://zelvar.example/product/grelm?from=plug-in&v=1.0.1");
    notice.getDownloadButton().triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return downloads == 1; }));
    EXPECT_EQ (launcher.opened, juce::StringArray { "https://zelvar.example/product/grelm?from=plug-in&v=1.0.1" });

    // Only web addresses are handed on; the click is reported all the same.
    notice.setDownloadPageURL ("javascript:alert(1)");
    notice.getDownloadButton().triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return downloads == 2; }));
    EXPECT_EQ (launcher.opened.size(), 1);
}

TEST_F (UpdateNoticeTest, ANarrowNoticeKeepsTheCloseButtonWhole)
{
    UpdateChangeLogComponent notice;
    notice.setLookAndFeel (&lookAndFeel);
    // At 300 px wide the close button must keep a positive width, the download button must end at
    // or before it, and the download button must start no earlier than 15 % of the width, that is
    // 45 px.
    notice.setBounds (0, 0, 300, 300);

    auto& close = notice.getCloseButton();
    auto& download = notice.getDownloadButton();
    EXPECT_GT (close.getWidth(), 0);
    EXPECT_LE (download.getRight(), close.getX());
    EXPECT_GE (download.getX(), static_cast<int> (0.15f * 300.0f));
    notice.setLookAndFeel (nullptr);
}

TEST_F (UpdateNoticeTest, ItsBackgroundColourRecoloursTheTextView)
{
    UpdateChangeLogComponent notice;
    notice.setLookAndFeel (&lookAndFeel);
    // The view's colours below are derived from this one background colour.
    notice.setColour (UpdateChangeLogComponent::backgroundColourId, juce::Colour (0xff6e6e6e));

    auto& view = notice.getChangeLogView();
    EXPECT_EQ (view.findColour (DisplayTextComponent::backgroundColourId), juce::Colour (0xff646464)); // 110 x 0.909
    // The text colour is the notice background made contrasting by 0.8.
    EXPECT_EQ (view.findColour (DisplayTextComponent::textColourId), juce::Colour (0xff6e6e6e).contrasting (0.8f));
    notice.setLookAndFeel (nullptr);
}
} // namespace
} // namespace zv::pluginCore
