#pragma once

namespace zv::platform
{
/** Whether a key is held down right now, asked of the windowing system rather than learnt from key
    events: a pop-up menu that has the keyboard focus keeps those events from its items. */
class KeyState
{
public:
    enum class Key
    {
        up,
        down
    };

    virtual ~KeyState() = default;

    virtual bool isKeyDown (Key key) const = 0;
};

/** While alive, getKeyStateOverride() names the given key state, so tests can press keys without a
    keyboard. Overrides nest; destroy them in reverse order of creation. Message thread. */
class ScopedKeyStateOverride
{
public:
    explicit ScopedKeyStateOverride (const KeyState& keys);
    ~ScopedKeyStateOverride();

    ScopedKeyStateOverride (const ScopedKeyStateOverride&) = delete;
    ScopedKeyStateOverride& operator= (const ScopedKeyStateOverride&) = delete;

private:
    const KeyState* previous = nullptr;
};

/** The key state a test installed; nullptr when none is. */
const KeyState* getKeyStateOverride() noexcept;
} // namespace zv::platform
