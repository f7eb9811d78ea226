#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::pluginCore
{
/** Watches the host window from inside the editor: reports when it moves, when another application
    comes to the front (and back), and when the display scale becomes an even multiple above one.
    Polls every 59 ms and repaints nothing; while another application is in front it tracks nothing
    else. Message thread only. */
class PluginMoveDetector : public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pluginMoved() = 0;
        virtual void hostFocusChanged (bool hostInBackground) = 0;
        virtual void evenScaleChanged (bool evenScaleAboveOne) = 0;
    };

    static constexpr int pollMs = 59;

    /** Checks once at once, then every 59 ms. */
    explicit PluginMoveDetector (juce::Component& editor);
    ~PluginMoveDetector() override;

    /** Tells the new listener the current even-scale state first, then adds it. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    bool isHostInFront() const noexcept { return hostInFront; }
    bool isEvenScale() const noexcept { return evenScale; }

    /** One check; the timer calls it. */
    void timerCallback() override;

private:
    juce::ListenerList<Listener> listeners;
    juce::Component::SafePointer<juce::Component> editor;
    juce::Component::SafePointer<juce::Component> topLevel;
    juce::Point<float> lastScreenPosition;
    bool hostInFront = false;
    bool evenScale = false;

    JUCE_DECLARE_NON_COPYABLE (PluginMoveDetector)
};
} // namespace zv::pluginCore
