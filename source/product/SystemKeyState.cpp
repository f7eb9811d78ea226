/*
 * Reads arrow-key state from JUCE's live keyboard query, and hands out either an installed
 * override or one shared system instance.
 */
#include "product/SystemKeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::Grelm2
{
bool SystemKeyState::isKeyDown (Key key) const
{
    switch (key)
    {
        case Key::up: return juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::upKey);
        case Key::down: return juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::downKey);
    }

    // Reached only for a Key value outside the two cases handled above.
    return false;
}

const platform::KeyState& getKeyState()
{
    if (const auto* keys = platform::getKeyStateOverride())
        return *keys;

    static const SystemKeyState system;
    return system;
}
} // namespace zv::Grelm2
