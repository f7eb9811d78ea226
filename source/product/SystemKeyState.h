#pragma once

#include "platform/KeyState.h"

namespace zv::Grelm2
{
/** The keyboard as the windowing system sees it (juce::KeyPress::isKeyCurrentlyDown). */
class SystemKeyState : public platform::KeyState
{
public:
    bool isKeyDown (Key key) const override;
};

/** The key state the editor's menus poll: a test's override when one is installed, else the system's. */
const platform::KeyState& getKeyState();
} // namespace zv::Grelm2
