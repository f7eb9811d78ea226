// The save dialog of "Save as..." on a real display: it answers with the folder it shows and the name as
// typed ("~Lead" stays "~Lead", where JUCE's own answer would make it a home folder's path), once, and
// never once it is gone.

#include "presets/PresetSaveDialog.h"
#include "support/PointerInput.h"
#include "support/TempFolders.h"
#include "support/WindowTests.h"

#include <gtest/gtest.h>

namespace
{
using zv::pluginCore::PresetSaveDialog;

template <typename ComponentType>
ComponentType* findInside (juce::Component& root, const std::function<bool (ComponentType&)>& matches)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child); found != nullptr && matches (*found))
            return found;
        if (auto* below = findInside<ComponentType> (*child, matches))
            return below;
    }
    return nullptr;
}

juce::Component* findDialogWindow()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == "save..." && window->isShowing())
            return window;
    return nullptr;
}

struct SaveDialogTest : public ::testing::Test
{
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (zv::test::requireVirtualScreen()); }

    /** Types the name into the dialog's file name box and presses its "Save" button. */
    static void typeAndSave (const juce::String& name)
    {
        auto* window = findDialogWindow();
        ASSERT_NE (window, nullptr) << "no dialog on screen";
        auto* box = findInside<juce::TextEditor> (*window, [] (juce::TextEditor&) { return true; });
        ASSERT_NE (box, nullptr);
        box->setText (name);
        auto* save = findInside<juce::TextButton> (*window, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
        ASSERT_NE (save, nullptr);
        save->triggerClick();
    }

    zv::test::ScopedTempFolder temp;
    std::unique_ptr<PresetSaveDialog> dialog;
    int answers = 0;
    juce::File answeredFolder;
    juce::String answeredName;

    PresetSaveDialog::Answer recordAndClose()
    {
        return [this] (const juce::File& folder, const juce::String& name)
        {
            ++answers;
            answeredFolder = folder;
            answeredName = name;
            dialog.reset(); // as the presets manager does: the dialog goes from within its answer
        };
    }
};
} // namespace

TEST_F (SaveDialogTest, AnswersWithTheFolderShownAndTheNameAsTyped)
{
    const auto folder = temp.makeFolder ("presets");

    for (const auto* typed : { "~Lead", " Soft", "Lead1", "a.b" })
    {
        answers = 0;
        dialog = std::make_unique<PresetSaveDialog> ("save...", folder, "*.zvpreset", recordAndClose());
        ASSERT_TRUE (zv::test::runMessageLoopUntil ([] { return findDialogWindow() != nullptr; }));
        ASSERT_NO_FATAL_FAILURE (typeAndSave (typed));
        ASSERT_TRUE (zv::test::runMessageLoopUntil ([this] { return answers > 0; })) << typed;
        EXPECT_TRUE (zv::test::runMessageLoopUntil ([] { return findDialogWindow() == nullptr; })) << typed;
        EXPECT_TRUE (zv::test::deliverPendingMessages());

        EXPECT_EQ (answers, 1) << typed;
        EXPECT_EQ (answeredFolder, folder) << typed;
        EXPECT_EQ (answeredName, juce::String (typed));
        EXPECT_EQ (dialog, nullptr);
        EXPECT_EQ (findDialogWindow(), nullptr) << typed;
    }
}

TEST_F (SaveDialogTest, CancelAnswersWithNoNameAndADialogDestroyedWhileOpenNeverAnswers)
{
    const auto folder = temp.makeFolder ("presets");

    dialog = std::make_unique<PresetSaveDialog> ("save...", folder, "*.zvpreset", recordAndClose());
    ASSERT_TRUE (zv::test::runMessageLoopUntil ([] { return findDialogWindow() != nullptr; }));
    auto* cancel = findInside<juce::TextButton> (*findDialogWindow(), [] (juce::TextButton& b) { return b.getButtonText() == "Cancel"; });
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (zv::test::runMessageLoopUntil ([this] { return answers > 0; }));
    EXPECT_EQ (answeredName, "");

    answers = 0;
    dialog = std::make_unique<PresetSaveDialog> ("save...", folder, "*.zvpreset", recordAndClose());
    ASSERT_TRUE (zv::test::runMessageLoopUntil ([] { return findDialogWindow() != nullptr; }));
    dialog.reset();
    EXPECT_TRUE (zv::test::runMessageLoopUntil ([] { return findDialogWindow() == nullptr; }));
    EXPECT_TRUE (zv::test::deliverPendingMessages());
    EXPECT_EQ (answers, 0);
}

// It opens over the window it was asked from (not in the middle of the screen), and once the system
// hands it the input focus, what is typed goes into its name box, as in a system save dialog.
TEST_F (SaveDialogTest, OpensOverItsOwnerWithTheKeyboardInTheNameBox)
{
    const auto folder = temp.makeFolder ("presets");
    juce::Component owner;
    owner.setSize (500, 300);
    const juce::Point<int> ownerAt (1100, 400); // away from the middle and the edges
    ASSERT_NO_FATAL_FAILURE (zv::test::showOnScreen (owner, ownerAt));
    // A busy window manager may leave a new window in the corner it mapped it in at first.
    ASSERT_TRUE (zv::test::askUntil ([&] { owner.setTopLeftPosition (ownerAt); },
                                     [&] { return owner.getScreenPosition().getDistanceFrom (ownerAt) < 60; }))
        << "the owner stays at " << owner.getScreenPosition().toString();

    dialog = std::make_unique<PresetSaveDialog> ("save...", folder, "*.zvpreset", recordAndClose(), &owner);
    juce::Component* window = nullptr;
    ASSERT_TRUE (zv::test::runMessageLoopUntil ([&] { return (window = findDialogWindow()) != nullptr; }));
    ASSERT_TRUE (zv::test::runMessageLoopUntil ([&] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }))
        << "the dialog never got the input focus";

    const auto ownerCentre = owner.getScreenBounds().getCentre();
    const auto dialogCentre = window->getScreenBounds().getCentre();
    EXPECT_LT (ownerCentre.getDistanceFrom (dialogCentre), 40) << "owner " << ownerCentre.toString() << ", dialog " << dialogCentre.toString();

    auto* box = findInside<juce::TextEditor> (*window, [] (juce::TextEditor&) { return true; });
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (zv::test::runMessageLoopUntil ([&] { return window->getPeer()->isFocused() && box->hasKeyboardFocus (false); }))
        << "focused: "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr ? juce::Component::getCurrentlyFocusedComponent()->getName() : "nothing");

    dialog.reset();
    EXPECT_TRUE (zv::test::runMessageLoopUntil ([] { return findDialogWindow() == nullptr; }));
}

// Escape cancels the dialog wherever the keyboard is in it: in the name box (which keeps Escape to
// itself) and in its list. A click into the list keeps the keyboard there, whether it comes right after
// the dialog opened (before the window has the input focus, while the dialog still asks for it) or once
// the name box has had the keyboard: the dialog asks for the focus again only until its name box has had
// it, or the user has put it somewhere in the dialog.
TEST_F (SaveDialogTest, EscapeCancelsAndTheKeyboardStaysWhereTheUserPutsIt)
{
    const auto folder = temp.makeFolder ("presets");
    folder.getChildFile ("Lead.zvpreset").replaceWithText ("<Grelm2/>");

    enum class Click
    {
        none,
        intoTheListAtOnce,
        intoTheListOnceTheNameBoxHasTheKeyboard
    };

    for (const auto click : { Click::none, Click::intoTheListAtOnce, Click::intoTheListOnceTheNameBoxHasTheKeyboard })
    {
        SCOPED_TRACE (click == Click::none ? "in the name box" : click == Click::intoTheListAtOnce ? "after a click into the list at once"
                                                                                                : "after a click into the list later");
        answers = 0;
        dialog = std::make_unique<PresetSaveDialog> ("save...", folder, "*.zvpreset", recordAndClose());
        juce::Component* window = nullptr;
        ASSERT_TRUE (zv::test::runMessageLoopUntil ([&] { return (window = findDialogWindow()) != nullptr; }));
        auto* box = findInside<juce::TextEditor> (*window, [] (juce::TextEditor&) { return true; });
        auto* list = findInside<juce::ListBox> (*window, [] (juce::ListBox&) { return true; });
        ASSERT_NE (box, nullptr);
        ASSERT_NE (list, nullptr);

        // Where the X server shows the list (the window manager may still be moving the window), once
        // it shows it at all: a click before then reaches nothing of the dialog.
        const auto clickIntoTheList = [&]
        {
            zv::test::ScreenWindow shown;
            ASSERT_TRUE (zv::test::runMessageLoopUntil ([&]
            {
                shown = zv::test::findWindow (reinterpret_cast<unsigned long> (window->getPeer()->getNativeHandle()));
                return shown.found && shown.viewable;
            })) << "the X server never showed the dialog";
            const auto inList = juce::Point<int> (shown.x, shown.y) + window->getLocalPoint (list, list->getLocalBounds().getCentre());
            ASSERT_TRUE (zv::test::clickOnScreen (inList.x, inList.y));
        };

        if (click == Click::intoTheListAtOnce)
        {
            ASSERT_TRUE (zv::test::runMessageLoopUntil ([&] { return window->getPeer() != nullptr && window->isShowing(); }));
            ASSERT_NO_FATAL_FAILURE (clickIntoTheList());
        }

        // JUCE's own focus first: asking the X server for its focus reads the click into Xlib's queue,
        // where JUCE's loop, waiting on the connection, does not see it until something else comes.
        ASSERT_TRUE (zv::test::runMessageLoopUntil ([&] { return (click == Click::intoTheListAtOnce ? list->hasKeyboardFocus (true)
                                                                                                     : box->hasKeyboardFocus (false))
                                                              && window->getPeer() != nullptr && window->getPeer()->isFocused(); }))
            << (click == Click::intoTheListAtOnce ? "the click did not put the keyboard into the list" : "the name box never had the keyboard");

        if (click == Click::intoTheListOnceTheNameBoxHasTheKeyboard)
        {
            ASSERT_NO_FATAL_FAILURE (clickIntoTheList());
            ASSERT_TRUE (zv::test::runMessageLoopUntil ([&] { return list->hasKeyboardFocus (true); }))
                << "the click did not put the keyboard into the list";
        }

        if (click != Click::none)
        {
            // Longer than the dialog ever asks for the focus again.
            zv::test::runMessageLoopPastTimers (3500);
            EXPECT_TRUE (list->hasKeyboardFocus (true)) << "the keyboard was taken back to the name box";
            EXPECT_FALSE (box->hasKeyboardFocus (false));
        }

        ASSERT_TRUE (zv::test::pressKeyOnKeyboard (zv::test::Key::escape));
        ASSERT_TRUE (zv::test::runMessageLoopUntil ([this] { return answers > 0; })) << "Escape did nothing";
        EXPECT_EQ (answeredName, "");
        EXPECT_TRUE (zv::test::runMessageLoopUntil ([] { return findDialogWindow() == nullptr; }));
    }
}
