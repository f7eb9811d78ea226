#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::pluginCore
{
/** A component that ignores presses with the right button, or with Ctrl and Alt held together: the
    press, the drags that follow it and its release never reach the component. (Dropping only the press
    would let a right-drag move a knob outside any gesture.) A release always follows the decision made
    for its press, so an accepted drag is always ended. */
template <class ComponentType>
class ComponentIgnoringRightButton : public ComponentType
{
public:
    using ComponentType::ComponentType;

    static bool isIgnoredPress (const juce::MouseEvent& e) noexcept
    {
        return e.mods.isRightButtonDown() || (e.mods.isCtrlDown() && e.mods.isAltDown());
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        pressIgnored = isIgnoredPress (e);

        if (! pressIgnored)
            ComponentType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! pressIgnored)
            ComponentType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! std::exchange (pressIgnored, false))
            ComponentType::mouseUp (e);
    }

protected:
    /** True from an ignored press until its release. */
    bool isIgnoringPress() const noexcept { return pressIgnored; }

private:
    bool pressIgnored = false;
};
} // namespace zv::pluginCore
