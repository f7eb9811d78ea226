#pragma once

// What the tests that work the built VST3's editor with the pointer share: the plug-in in JUCE's VST3
// host with its editor in a window on the virtual display, where the product puts its header's
// controls, and the host's view of the plug-in (its parameters and its saved state).

#include "host/EditorWindow.h"
#include "host/OfflineHost.h"
#include "presets/PresetPaths.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zv::test
{
/** Where the product lays out its header for an editor of this size (integer pixels, as it does). */
struct HeaderGeometry
{
    HeaderGeometry (int editorWidth, int editorHeight);

    juce::Rectangle<int> menu, bar, undo, redo, aButton, copyAB, bButton, randomize, name, previousArrow, nextArrow;
    int menuItemHeight = 0;
};

/** Writes a picture for a person into build/pictures/editor. */
void writeEditorPicture (const juce::Image& image, const juce::String& name);

struct HostedEditorFixture : public ::testing::Test
{
    void TearDown() override;

    /** Empties the preset folders the plug-in reads (it finds them through the same data root). */
    void clearPresetFolders();

    /** Loads the built bundle. Fails the test when it cannot. */
    void loadPlugin();

    /** Shows the editor in a host window, at a size when one is given, and makes it the active window
        (JUCE closes a menu at once while its window is not the active one). */
    void openEditor (int width = -1, int height = -1);

    /** Where the editor's top-left shows on the screen, as the X server has it: the host's own idea of
        its window's place may stay where it asked for it, before the window manager moved the window. */
    juce::Point<int> origin() const;
    HeaderGeometry header() const { return { window->getEditor().getWidth(), window->getEditor().getHeight() }; }

    /** A left click (or a right one) at a point of the editor, then the host's message loop runs for a
        while. */
    void click (juce::Point<int> inEditor, int waitMs = 300, bool rightButton = false);

    /** Runs the host's message loop until the condition holds (true) or the time is up (false). */
    static bool waitUntil (const std::function<bool()>& condition, int timeoutMs = defaultWaitMs);

    /** The pixels the screen shows over the editor (at origin()). */
    juce::Image capture() const;

    /** The mean brightness of an area of the editor when nothing dims it: with the pointer resting at
        a point of the editor (where it will be once what dims it has gone: a hover lights what is
        under it) and the screen no longer changing. */
    float calmBrightness (juce::Rectangle<int> area, juce::Point<int> pointer);

    /** Waits until the screen over the editor no longer changes between two looks (what was on its
        way is drawn); `shown` is what it then shows. False when it kept changing. */
    bool waitUntilTheScreenStays (juce::Image& shown) const;

    /** Waits until a menu shows just below `fromY` in column x of the editor (compared with the screen
        before), and is drawn; its top row, or -1 when none came within the time. `after` is the screen
        with the menu drawn. */
    int waitForMenu (const juce::Image& before, int x, int fromY, juce::Image& after, int timeoutMs = defaultWaitMs) const;

    /** Opens a menu with a click at a point of the editor and waits for it as waitForMenu does. */
    int openMenuWithClick (juce::Point<int> at, int x, int fromY, juce::Image& after, bool rightButton = false);

    juce::AudioProcessorParameter& parameter (const char* id) const;
    /** Sets a parameter from the host's side, as its automation or a generic editor does. */
    void setFromHost (const char* id, const juce::String& text) const;
    std::vector<float> allValues() const;

    /** The plug-in's own state inside the host's saved state (null when it cannot be read). */
    std::unique_ptr<juce::XmlElement> savedState() const;
    /** Restores the host's state with the plug-in's own state replaced by this one. */
    void restoreState (const juce::XmlElement& ours) const;
    /** A parameter's value as the host's saved state holds it (in the parameter's own unit). */
    float valueInSavedState (const juce::String& id) const;

    /** The plug-in's current preset and its modified flag, from the host's state. */
    std::pair<juce::String, bool> currentPreset() const;

    pluginCore::PresetPaths paths;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<tools::EditorWindow> window;
};
} // namespace zv::test
