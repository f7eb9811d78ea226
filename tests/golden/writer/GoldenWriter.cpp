// Writes the golden renders of this build into tests/golden/references (or the folder given).
// Run it only from a build whose sound is known good: the test holds every later build to it.

#include "golden/GoldenRenders.h"

#include "platform/Platform.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Keep the user's and the shared data folders out of it.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grelm2_golden", "");
    zv::platform::ScopedPlatformOverride folders (scratch.getChildFile ("user"), scratch.getChildFile ("common"), "en");

    int failures = 0;

    for (const auto& c : zv::test::golden::cases())
    {
        auto file = zv::test::golden::referenceFile (c);

        if (argc > 1)
            file = juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])).getChildFile (file.getFileName());

        const auto audio = zv::test::golden::render (c);
        const bool ok = zv::test::golden::writeReference (file, audio);
        failures += ok ? 0 : 1;
        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << file.getSize() / 1024 << " KB)" << std::endl;
    }

    scratch.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
