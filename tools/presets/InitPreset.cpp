// grelm2_init_preset FILE: writes the "Init" preset (every parameter at its default) that the
// installation puts into the factory presets folder. It builds the processor itself, so the file
// always matches the parameters of this build.

#include "editor/PluginEntry.h"
#include "platform/Platform.h"
#include "product/InitPreset.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: grelm2_init_preset FILE\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    // The processor reads and writes the per-user settings: keep it away from the real ones.
    const auto scratch = juce::File::createTempFile ("grelm2-init");
    scratch.createDirectory();

    int status = 1;
    {
        const zv::platform::ScopedPlatformOverride folders (scratch.getChildFile ("user"), scratch.getChildFile ("common"), "en");
        auto processor = zv::Grelm2::createPluginProcessor();
        const auto text = zv::Grelm2::createInitPresetText (*processor);

        const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
        if (text.isNotEmpty() && target.getParentDirectory().createDirectory() && target.replaceWithText (text))
            status = 0;
        else
            std::cerr << "could not write " << target.getFullPathName() << "\n";
    }

    scratch.deleteRecursively();
    return status;
}
