// libFuzzer's entry points for one target, chosen at compile time (GRELM2_FUZZ_TARGET).

#include "fuzz/FuzzTargets.h"

#include "platform/Platform.h"
#include "support/RemoveTree.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

#ifndef GRELM2_FUZZ_TARGET
 #error "GRELM2_FUZZ_TARGET names the target function"
#endif

namespace
{
// Made once, never torn down; held here so that LeakSanitizer sees them as in use.
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
zv::platform::ScopedPlatformOverride* dataFolders = nullptr;
juce::File scratchFolder;

void removeScratchFolder()
{
    zv::test::removeTree (scratchFolder); // it may hold names that are not UTF-8
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // For the whole run, never torn down: JUCE's message manager, and data folders in a scratch
    // folder of this process, so that nothing touches the user's own.
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();

    scratchFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("zv_grelm2_fuzz_" + juce::Uuid().toString());
    scratchFolder.createDirectory();
    std::atexit (removeScratchFolder);

    dataFolders = new zv::platform::ScopedPlatformOverride (scratchFolder.getChildFile ("user"),
                                                            scratchFolder.getChildFile ("common"), "en");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    try
    {
        return zv::fuzz::GRELM2_FUZZ_TARGET (data, size);
    }
    catch (const zv::fuzz::Finding& finding)
    {
        std::fprintf (stderr, "\n==FINDING== a promise was broken: %s\n", finding.what());
    }
    catch (...)
    {
        std::fprintf (stderr, "\n==FINDING== an exception left a reader\n");
    }

    std::fflush (stderr);
    std::abort();
}
