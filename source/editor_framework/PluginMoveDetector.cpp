/*
 * Polls the process's foreground state and the editor's top-level peer, and tells listeners three
 * things: when this process gains or loses the front, when the window's screen origin moves, and
 * when the editor's scale becomes even and above one. The scale is checked again only after a
 * move. Past the focus check, nothing runs while another process is in front.
 */
#include "editor_framework/PluginMoveDetector.h"

#include "platform/ForegroundWindow.h"

#include <cmath>

namespace zv::pluginCore
{
PluginMoveDetector::PluginMoveDetector (juce::Component& editorToWatch) : editor (&editorToWatch)
{
    // Runs one check before the first tick. No listener exists yet, so this only sets the state.
    timerCallback();
    startTimer (pollMs);
}

PluginMoveDetector::~PluginMoveDetector()
{
    stopTimer();
}

void PluginMoveDetector::addListener (Listener* listener)
{
    listener->evenScaleChanged (evenScale);
    listeners.add (listener);
}

void PluginMoveDetector::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void PluginMoveDetector::timerCallback()
{
    const bool ours = platform::ForegroundWindow::belongsToThisProcess();
    if (ours != hostInFront)
    {
        hostInFront = ours;
        listeners.call ([ours] (Listener& l) { l.hostFocusChanged (! ours); });
    }

    if (! ours)
        return;

    // The top-level component is found once and cached. The safe pointer becomes null if that
    // component is deleted, and the next check walks up again.
    if (topLevel == nullptr)
    {
        auto* c = editor.getComponent();
        while (c != nullptr && c->getParentComponent() != nullptr)
            c = c->getParentComponent();
        topLevel = c;
    }

    if (topLevel == nullptr)
        return;

    auto* peer = topLevel->getPeer();
    if (peer == nullptr)
        return;

    const auto position = peer->localToGlobal (juce::Point<float>());
    // Exact comparison, so any change counts as a move. A move made while in the background is
    // reported at the first check back in front.
    if (position == lastScreenPosition)
        return;

    lastScreenPosition = position;
    listeners.call ([] (Listener& l) { l.pluginMoved(); });

    auto* watched = editor.getComponent();
    if (watched == nullptr)
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (watched->getScreenBounds());
    const bool nowEven = [&]
    {
        if (display == nullptr)
            return false;

        const auto scale = static_cast<double> (juce::Component::getApproximateScaleFactorForComponent (watched)) * display->scale;
        // Example: 1.0 × 2.0 gives 2.0, which is even; 1.5 × 2.0 gives 3.0, which is not; 1.0
        // fails the first test.
        return scale > 1.0 && std::fmod (scale, 2.0) == 0.0;
    }();

    if (nowEven != evenScale)
    {
        evenScale = nowEven;
        listeners.call ([nowEven] (Listener& l) { l.evenScaleChanged (nowEven); });
    }
}
} // namespace zv::pluginCore
