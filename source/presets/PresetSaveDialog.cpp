#include "presets/PresetSaveDialog.h"

namespace zv::pluginCore
{
namespace
{
    constexpr int focusRetryMs = 100;
    constexpr int maxFocusRequests = 30;
} // namespace

PresetSaveDialog::Window::Window (const juce::String& title, juce::FileBrowserComponent& browser, juce::Colour background)
    : juce::FileChooserDialogBox (title, {}, browser, false, background, nullptr)
{
}

void PresetSaveDialog::Window::focusGained (FocusChangeType)
{
    if (onFocus)
        onFocus();
}

PresetSaveDialog::PresetSaveDialog (const juce::String& title, const juce::File& start, const juce::String& pattern,
                                    Answer answer, juce::Component* over)
    : filter (pattern, {}, {}),
      browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, start, &filter, nullptr),
      window (title, browser, browser.findColour (juce::AlertWindow::backgroundColourId))
{
    // Over the editor, where the user is looking, as a system dialog opens over its window.
    window.centreWithDefaultSize (over != nullptr && over->isShowing() ? over : nullptr);
    // A click made before the system handed the window the input focus was lost to JUCE (it gives
    // the focus to the window): the keyboard goes where the user clicked, else to the name box.
    window.onFocus = [this]
    {
        if (clicked != nullptr && clicked->isShowing())
            clicked->grabKeyboardFocus();
        else if (auto* box = getNameBox(); box != nullptr && box->isShowing())
            box->grabKeyboardFocus();
    };
    window.addMouseListener (this, true);

    // The answer is kept by the callback, not by this object, which the answer may destroy.
    const juce::Component::SafePointer<juce::Component> shown (&window);
    window.enterModalState (true,
                            juce::ModalCallbackFunction::create ([this, shown, answer = std::move (answer)] (int result)
                            {
                                if (shown == nullptr)
                                    return;

                                const auto folder = browser.getRoot();
                                const auto name = result != 0 ? getTypedName() : juce::String();
                                window.setVisible (false);
                                answer (folder, name);
                            }),
                            false);
    window.onFocus();

    // Escape cancels wherever the keyboard is: the dialog's Cancel button takes it as its shortcut,
    // but the name box keeps Escape to itself.
    if (auto* box = getNameBox())
        box->onEscapeKey = [this] { window.exitModalState (0); };

    // A window manager busy with the new window may lose the request for the input focus: it is made
    // again until the name box has the keyboard, for a few seconds at most; never once the name box
    // had it, nor once the user has clicked in the dialog or put the keyboard elsewhere in it.
    startTimer (focusRetryMs);
}

void PresetSaveDialog::mouseDown (const juce::MouseEvent& event)
{
    clicked = event.eventComponent;
    stopTimer();
}

PresetSaveDialog::~PresetSaveDialog()
{
    stopTimer();
    window.removeMouseListener (this);
    window.exitModalState (0);
}

void PresetSaveDialog::timerCallback()
{
    auto* box = getNameBox();
    auto* peer = window.getPeer();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool windowHasKeyboard = peer != nullptr && peer->isFocused();
    const bool boxHasKeyboard = windowHasKeyboard && box != nullptr && box->hasKeyboardFocus (false);
    const bool movedElsewhere = windowHasKeyboard && focused != nullptr && focused != &window && window.isParentOf (focused)
                             && (box == nullptr || ! box->isParentOf (focused));

    if (boxHasKeyboard || movedElsewhere || ! window.isShowing() || ++focusRequests > maxFocusRequests)
    {
        stopTimer();
        return;
    }

    window.toFront (true);
    window.onFocus();
}

juce::TextEditor* PresetSaveDialog::getNameBox() const
{
    // The browser keeps its file name box to itself; it is its only text editor.
    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            return box;

    return nullptr;
}

juce::String PresetSaveDialog::getTypedName() const
{
    if (auto* box = getNameBox())
        return box->getText();

    return {};
}
} // namespace zv::pluginCore
