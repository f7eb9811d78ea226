#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE needs its message manager on the main thread for parameters, hosting and editors.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
