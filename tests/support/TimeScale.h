#pragma once

// Set by the build: the sanitizer build runs the same work several times slower.
#ifndef GRELM2_TEST_TIME_SCALE
    #define GRELM2_TEST_TIME_SCALE 1
#endif

namespace zv::test
{
/** What bounds on elapsed time in the tests are multiplied by: 1 in the normal builds. Only for
    bounds on work this program does itself; a bound on the product's own waiting (a deadline, a
    frame) stays as it is or is judged against a baseline measured in the same run. */
constexpr int timeScale = GRELM2_TEST_TIME_SCALE;
static_assert (timeScale >= 1, "GRELM2_TEST_TIME_SCALE stretches bounds, never shrinks them");
} // namespace zv::test
