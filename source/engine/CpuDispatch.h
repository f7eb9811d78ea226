#pragma once

#include "engine/Kernels.h"

namespace zv::Grelm2::kernels
{
/** The kernels this process runs, chosen once, on first use: the x86-64-v3 build when the CPU has
    AVX2 and FMA (and the compiler made it), else the baseline build.

    The environment variable GRELM2_KERNELS forces a choice, read at that same first use:
    "baseline", or "x86-64-v3" (ignored where the CPU or the build lacks it). The tests run once
    under each. */
const Table& active() noexcept;

/** Whether this CPU can run the x86-64-v3 build and the build has one. */
bool v3Available() noexcept;
} // namespace zv::Grelm2::kernels
