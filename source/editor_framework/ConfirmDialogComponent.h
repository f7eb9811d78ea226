#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zv::pluginCore
{
/** A message with two buttons that reports which one was pressed: false for the first, true for the
    second. Its layout comes from the look-and-feel; without the dialog interface the children keep
    the bounds they were given. */
class ConfirmDialogComponent : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = 0xcef0210,
        textColourId = 0xcef14a0
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void layoutConfirmDialog (ConfirmDialogComponent& dialog, juce::Label& message,
                                          juce::Button& button1, juce::Button& button2) = 0;
    };

    ConfirmDialogComponent (const juce::String& message, const juce::String& button1Text, const juce::String& button2Text);

    std::function<void (bool secondButton)> onResult;

    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    juce::TextButton& getButton1() noexcept { return button1; }
    juce::TextButton& getButton2() noexcept { return button2; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

private:
    juce::Label messageLabel;
    juce::TextButton button1, button2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmDialogComponent)
};
} // namespace zv::pluginCore
