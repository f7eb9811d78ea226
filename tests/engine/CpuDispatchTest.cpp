#include "engine/CpuDispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace zv::Grelm2;

// CTest runs the engine's tests under each build of the kernels (GRELM2_KERNELS): the one forced is
// the one running. ("x86-64-v3" is also what a CPU with AVX2 and FMA gets unforced.)
TEST (CpuDispatch, RunsTheBuildThatWasForced)
{
    const char* forced = std::getenv ("GRELM2_KERNELS");

    if (forced == nullptr)
        GTEST_SKIP() << "nothing forced: " << kernels::active().name;

    if (std::strcmp (forced, "x86-64-v3") == 0 && ! kernels::v3Available())
        GTEST_SKIP() << "this CPU or build has no x86-64-v3 kernels";

    EXPECT_STREQ (kernels::active().name, forced);
}
