#include "support/ChildProcessMode.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE needs its message manager on the main thread for parameters, hosting and editors.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Started again by a test as a second process: run that part, not the tests.
    if (int exitCode = 0; zv::test::runChildModeIfAsked (argc, argv, exitCode))
        return exitCode;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
