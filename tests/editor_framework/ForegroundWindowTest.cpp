#include "platform/ForegroundWindow.h"

#include <gtest/gtest.h>

namespace zv::platform
{
namespace
{
// This program runs without an X display: nothing says another application is in front.
TEST (ForegroundWindow, WithoutADisplayTheWindowInFrontCountsAsOurs)
{
    EXPECT_TRUE (ForegroundWindow::belongsToThisProcess());
    EXPECT_TRUE (ForegroundWindow::belongsToThisProcess()); // the failed connection is not retried into trouble
}

TEST (ForegroundWindow, OverridesNestAndUnwind)
{
    {
        const ScopedForegroundWindowOverride other ([] { return false; });
        EXPECT_FALSE (ForegroundWindow::belongsToThisProcess());
        {
            const ScopedForegroundWindowOverride ours ([] { return true; });
            EXPECT_TRUE (ForegroundWindow::belongsToThisProcess());
        }
        EXPECT_FALSE (ForegroundWindow::belongsToThisProcess());
    }
    EXPECT_TRUE (ForegroundWindow::belongsToThisProcess());
}
} // namespace
} // namespace zv::platform
