#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{
// No test may touch the real home or shared folders: for the whole run, the application-data folders
// point into a temporary folder and the system language is English. Tests that need their own folders
// or language nest a ScopedTestPlatform inside this.
class TestPlatformEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { platform = std::make_unique<zv::test::ScopedTestPlatform> ("en"); }
    void TearDown() override { platform.reset(); }

private:
    std::unique_ptr<zv::test::ScopedTestPlatform> platform;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new TestPlatformEnvironment);
} // namespace
