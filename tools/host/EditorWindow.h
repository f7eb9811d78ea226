#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zv::tools
{
/** A hosted plug-in's editor in a window on the screen, as a host shows it: JUCE's VST3 host embeds
    the plug-in's own (native) window in it. Needs an X display with a window manager. Message thread
    only; the window and the editor must go before the plug-in. */
class EditorWindow
{
public:
    /** Creates the plug-in's editor and shows it in a window at the position (screen coordinates of
        the editor's top-left corner); null, with the reason in `error`, when there is no display or
        the plug-in gives no editor. */
    static std::unique_ptr<EditorWindow> open (juce::AudioPluginInstance& plugin, juce::String& error,
                                               juce::Point<int> position = { 40, 60 });

    /** Deletes the editor, then the window. */
    ~EditorWindow();

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }
    juce::DocumentWindow& getWindow() const noexcept { return *window; }

    /** Asks for a size as a host does when its window is resized; the plug-in may answer with another
        (its aspect ratio, its limits, the display). Waits a little and returns the size the editor has
        then. The window is moved, when needed, so that the editor stays on the screen. */
    juce::Rectangle<int> resize (int width, int height);

    /** The same, as a user does it: on a window that has been on the screen for a moment, and the size
        then left as it is for a moment. A plug-in may take only such a size for the user's choice (ours
        does: a resize while its window settles may be the window manager's, one undone at once the
        host's). */
    juce::Rectangle<int> resizeAsUser (int width, int height);

    void setVisible (bool shouldBeVisible);

    /** Runs the message loop until the editor's pixels on the screen stop changing (and show more than
        the host's black background), or the time is up; true when they settled. */
    bool waitUntilDrawn (int timeoutMs = 5000);

    /** The pixels the screen shows over the editor. */
    juce::Image capture (juce::String& error) const;

    /** Runs the message loop (the plug-in's timers, paints and messages) for a while. */
    static void runFor (int milliseconds);

private:
    EditorWindow() = default;
    void keepOnScreen();

    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace zv::tools
