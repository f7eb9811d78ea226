#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::pluginCore
{
/** A button drawn as a filled vector path by the look-and-feel (nothing is drawn without the
    framework's look-and-feel). Which path and colour show in which state, and how an animation moves
    them, is the look-and-feel's. */
class FilledPathButton : public juce::Button
{
public:
    enum ColourIds
    {
        backgroundDownColourId = 0x1320100,
        backgroundColourId = 0x1320101,
        backgroundOverColourId = 0x1320102,
        pathOnColourId = 0x1320103,
        pathColourId = 0x1320104,
        pathOverColourId = 0x1320105
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawFilledPathButton (juce::Graphics& g, juce::Button& button, bool highlighted, bool down,
                                           const juce::BorderSize<int>& insets) = 0;
    };

    FilledPathButton (const juce::String& name, const juce::Path& path);

    /** Replaces the paths shown normally, under the mouse and when on or pressed. */
    void setPaths (const juce::Path& normal, const juce::Path& over, const juce::Path& down);

    const juce::Path& getNormalPath() const noexcept { return normalPath; }
    const juce::Path& getOverPath() const noexcept { return overPath; }
    const juce::Path& getDownPath() const noexcept { return downPath; }

    void setPathInsets (const juce::BorderSize<int>& insets);
    const juce::BorderSize<int>& getPathInsets() const noexcept { return pathInsets; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Path normalPath, overPath, downPath;
    juce::BorderSize<int> pathInsets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilledPathButton)
};
} // namespace zv::pluginCore
