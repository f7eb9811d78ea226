/*
 * Keeps one process-wide key-state pointer without a lock; each ScopedKeyStateOverride saves the
 * previous pointer and restores it on destruction, so nested overrides unwind like a stack.
 */
#include "platform/KeyState.h"

namespace zv::platform
{
namespace
{
    const KeyState*& currentOverride() noexcept
    {
        static const KeyState* keys = nullptr;
        return keys;
    }
} // namespace

ScopedKeyStateOverride::ScopedKeyStateOverride (const KeyState& keys) : previous (currentOverride())
{
    currentOverride() = &keys;
}

ScopedKeyStateOverride::~ScopedKeyStateOverride()
{
    currentOverride() = previous;
}

const KeyState* getKeyStateOverride() noexcept
{
    return currentOverride();
}
} // namespace zv::platform
