#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zv::pluginCore
{
/** The save dialog of "Save as..." where the system offers none of its own: JUCE's file browser in a
    dialog window, answering with the folder it shows and the name typed into it, as typed.

    juce::FileChooser would answer with one file made by juce::File::getChildFile, which reads a typed
    "~Lead" as the home folder of a user "Lead" (or, with no such user, as a path relative to the
    working folder): what folder the user saw and what they typed could not be told apart any more.
    The presets manager joins the name to the folder itself. The dialog asks nothing about overwriting:
    the presets manager asks about the file it will really write. */
class PresetSaveDialog : private juce::Timer, private juce::MouseListener
{
public:
    /** The folder the dialog shows and the name typed; an empty name when cancelled. */
    using Answer = std::function<void (const juce::File& folder, const juce::String& name)>;

    /** Shows the dialog at once, not blocking, over the given component (the editor; none: the middle
        of the screen), with the keyboard in its name box. The answer comes once, on the message thread,
        unless the dialog is destroyed first; the dialog hides itself before it answers, and may be
        destroyed from within the answer. */
    PresetSaveDialog (const juce::String& title, const juce::File& start, const juce::String& pattern, Answer answer,
                      juce::Component* over = nullptr);
    ~PresetSaveDialog() override;

private:
    /** The window hands the keyboard focus it is given to the name box: JUCE gives it to the window
        when the system's input focus arrives, after the window has shown. */
    struct Window : public juce::FileChooserDialogBox
    {
        Window (const juce::String& title, juce::FileBrowserComponent& browser, juce::Colour background);
        void focusGained (FocusChangeType) override;
        std::function<void()> onFocus;
    };

    juce::TextEditor* getNameBox() const;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent& event) override;
    juce::String getTypedName() const;

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    Window window;
    int focusRequests = 0;
    // What the user clicked in the dialog: where the keyboard goes once the window has it.
    juce::Component::SafePointer<juce::Component> clicked;

    JUCE_DECLARE_NON_COPYABLE (PresetSaveDialog)
};
} // namespace zv::pluginCore
