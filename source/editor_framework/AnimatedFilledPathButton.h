#pragma once

#include "editor_framework/ComponentIgnoringRightButton.h"
#include "editor_framework/ComponentMouseAnimator.h"
#include "editor_framework/FilledPathButton.h"

namespace zv::pluginCore
{
/** A path button with 120 ms hover, press, release and show animations, triggered on mouse down, that
    ignores right clicks and Ctrl+Alt clicks. Nothing runs until the mouse first acts on it. */
class AnimatedFilledPathButton : public AnimatedComponent<ComponentIgnoringRightButton<FilledPathButton>>
{
public:
    static constexpr int animationMs = 120;

    AnimatedFilledPathButton (const juce::String& name, const juce::Path& path);
};
} // namespace zv::pluginCore
