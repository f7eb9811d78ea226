#include "support/ChildProcessMode.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// JUCE needs its message manager on the main thread for parameters, hosting and editors.
int main (int argc, char** argv)
{
    // No test reaches the network. An editor's update check asks the maker's (reserved, unresolvable)
    // host: web requests go to a proxy address on loopback where nothing listens, so none leaves the
    // machine, not even a name lookup. The tests' own servers on loopback are reached directly.
    for (const auto* name : { "http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY" })
        ::setenv (name, "http://127.0.0.1:9", 1);
    for (const auto* name : { "no_proxy", "NO_PROXY" })
        ::setenv (name, "127.0.0.1,localhost", 1);

    juce::ScopedJuceInitialiser_GUI juce;

    // Started again by a test as a second process: run that part, not the tests.
    if (int exitCode = 0; zv::test::runChildModeIfAsked (argc, argv, exitCode))
        return exitCode;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
