#pragma once

namespace zv::pluginCore
{
/** Keeps the shared library that holds `address` loaded until the process ends, so that a thread left
    running in its code never outlives it. True when it is kept (the main program always is); false when
    that could not be made sure, and whatever runs there must be waited for instead. */
bool keepLoadedUntilExit (const void* address) noexcept;
} // namespace zv::pluginCore
