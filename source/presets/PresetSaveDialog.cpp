#include "presets/PresetSaveDialog.h"

namespace zv::pluginCore
{
PresetSaveDialog::PresetSaveDialog (const juce::String& title, const juce::File& start, const juce::String& pattern, Answer answer)
    : filter (pattern, {}, {}),
      browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, start, &filter, nullptr),
      window (title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
{
    window.centreWithDefaultSize (nullptr);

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
}

PresetSaveDialog::~PresetSaveDialog()
{
    window.exitModalState (0);
}

juce::String PresetSaveDialog::getTypedName() const
{
    // The browser keeps its file name box to itself; it is its only text editor.
    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            return box->getText();

    return {};
}
} // namespace zv::pluginCore
