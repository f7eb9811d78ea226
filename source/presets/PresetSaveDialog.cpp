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
    window.onFocus = [this]
    {
        if (auto* box = getNameBox(); box != nullptr && box->isShowing())
            box->grabKeyboardFocus();
    };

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

    // A window manager busy with the new window may lose the request for the input focus: it is made
    // again until the name box has the keyboard, for a few seconds at most (never once it had it).
    startTimer (focusRetryMs);
}

PresetSaveDialog::~PresetSaveDialog()
{
    stopTimer();
    window.exitModalState (0);
}

void PresetSaveDialog::timerCallback()
{
    auto* box = getNameBox();
    auto* peer = window.getPeer();
    const bool hasKeyboard = peer != nullptr && peer->isFocused() && box != nullptr && box->hasKeyboardFocus (false);

    if (hasKeyboard || ! window.isShowing() || ++focusRequests > maxFocusRequests)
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
