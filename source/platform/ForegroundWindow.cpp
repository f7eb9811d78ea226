/*
 * Reports whether the window in front belongs to this process, asking a test's
 * ScopedForegroundWindowOverride when one is installed and the X11 desktop otherwise. Overrides
 * form a stack through their previous pointers; the newest one is kept in a mutex-guarded
 * process-wide slot.
 */
#include "platform/ForegroundWindow.h"

#include "platform/X11ActiveWindow.h"

#include <mutex>
#include <unistd.h>

namespace zv::platform
{
namespace
{
    struct OverrideState
    {
        std::mutex mutex;
        const ScopedForegroundWindowOverride* current = nullptr;
    };

    OverrideState& overrideState()
    {
        static OverrideState state;
        return state;
    }
} // namespace

bool ForegroundWindow::belongsToThisProcess()
{
    // The function is copied under the lock and called after the lock is released, so it can
    // itself query or create overrides without deadlocking on the non-recursive mutex.
    std::function<bool()> answer;
    {
        auto& state = overrideState();
        const std::lock_guard<std::mutex> lock (state.mutex);
        if (state.current != nullptr)
            answer = state.current->answer;
    }

    if (answer)
        return answer();

    // Both unknown and thisProcess answer true; only a window known to belong to another process
    // gives false.
    return x11::findActiveWindowOwner (static_cast<long> (::getpid())) != x11::WindowOwner::otherProcess;
}

ScopedForegroundWindowOverride::ScopedForegroundWindowOverride (std::function<bool()> belongsToThisProcess)
    : answer (std::move (belongsToThisProcess))
{
    auto& state = overrideState();
    const std::lock_guard<std::mutex> lock (state.mutex);
    previous = state.current;
    state.current = this;
}

ScopedForegroundWindowOverride::~ScopedForegroundWindowOverride()
{
    auto& state = overrideState();
    const std::lock_guard<std::mutex> lock (state.mutex);
    state.current = previous;
}
} // namespace zv::platform
