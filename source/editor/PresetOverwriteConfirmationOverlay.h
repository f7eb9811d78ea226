#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zv::Grelm2
{
/** The question before "Save" writes over the current preset: a dimmed layer over the whole editor
    with a box naming the preset, "Save" on the left and "Cancel" on the right. It does not block; the
    save runs when the user presses "Save". The save reports whether the file was written: when it was
    not, the box stays up and says so, and nothing claims success. A failed "Save as..." and other
    notices (a setting that could not be stored) are shown in the same box. Message thread only. */
class PresetOverwriteConfirmationOverlay : public juce::Component
{
public:
    /** The write over the preset; true when the file was written. */
    using SaveAction = std::function<bool()>;

    PresetOverwriteConfirmationOverlay();

    /** Asks about the preset; ignored while a question is already showing. */
    void show (const juce::String& presetName, SaveAction onConfirm);

    /** Tells that a preset could not be written ("Save as..." to a file that cannot be written), as
        a failed overwrite does: only a button to close it. Replaces a question still showing. */
    void showSaveFailure (const juce::String& presetName);

    /** Tells something that went wrong (or how an action ended) in the same box, with only a button to
        close it. Replaces a question still showing. */
    void showNotice (const juce::String& title, const juce::String& message);

    /** Answers the question: with true, runs the kept action. A failed write keeps the overlay up with
        the failure shown and only a button to close it. */
    void close (bool confirmed);

    /** Whether the last confirmed write failed (the overlay then shows the failure). */
    bool isShowingFailure() const noexcept { return showingFailure; }

    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::Rectangle<int> getBox() const noexcept { return box; }

    /** Return answers with the default (Save, or Close where that is the only button), Escape cancels. */
    bool keyPressed (const juce::KeyPress& key) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** In front, with the keyboard: what is typed now answers it (it is shown already). */
    void present();
    void showQuestion();
    void showFailure();
    void showClosingOnly (const juce::String& title, const juce::String& message);
    void fitMessage();

    juce::Label titleLabel;
    juce::Label messageLabel;
    juce::TextButton cancelButton;
    juce::TextButton saveButton;
    juce::Rectangle<int> box;
    SaveAction onConfirm;
    juce::String presetName;
    bool showingFailure = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetOverwriteConfirmationOverlay)
};
} // namespace zv::Grelm2
