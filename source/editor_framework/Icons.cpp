/*
 * Rebuilds the framework's icons from path data compiled into the plug-in. Each icon function
 * passes its own array and byte count to one shared loader. The loader wraps the bytes in a memory
 * stream and lets juce::Path read them back, so every call decodes afresh and hands back an
 * independent path that the caller may scale or transform.
 */
#include "editor_framework/Icons.h"

#include <FrameworkIcons.h>

// The path data is drawn by tools/artwork and stored in JUCE's binary path stream.
namespace zv::pluginCore::Icons
{
namespace
{
    // The size arrives as an int from the generated resource header and is cast to size_t for the
    // stream.
    juce::Path load (const char* data, int size)
    {
        juce::Path path;
        // With keepInternalCopy false the stream reads the compiled array in place; that array
        // lasts for the whole program, so no copy is needed.
        juce::MemoryInputStream stream (data, (size_t) size, false);
        path.loadPathFromStream (stream);
        return path;
    }
} // namespace

// Each function must pair an array with its own size constant, or the loader reads the wrong
// number of bytes.
juce::Path makerLogo() { return load (FrameworkIcons::makerLogo_bin, FrameworkIcons::makerLogo_binSize); }
juce::Path dice() { return load (FrameworkIcons::dice_bin, FrameworkIcons::dice_binSize); }
juce::Path copy() { return load (FrameworkIcons::copy_bin, FrameworkIcons::copy_binSize); }
juce::Path letterB() { return load (FrameworkIcons::letterB_bin, FrameworkIcons::letterB_binSize); }
juce::Path letterA() { return load (FrameworkIcons::letterA_bin, FrameworkIcons::letterA_binSize); }
juce::Path redo() { return load (FrameworkIcons::redo_bin, FrameworkIcons::redo_binSize); }
juce::Path undo() { return load (FrameworkIcons::undo_bin, FrameworkIcons::undo_binSize); }
juce::Path chevronRight() { return load (FrameworkIcons::chevronRight_bin, FrameworkIcons::chevronRight_binSize); }
juce::Path padlock() { return load (FrameworkIcons::padlock_bin, FrameworkIcons::padlock_binSize); }
juce::Path chainLink() { return load (FrameworkIcons::chainLink_bin, FrameworkIcons::chainLink_binSize); }
juce::Path musicNote() { return load (FrameworkIcons::musicNote_bin, FrameworkIcons::musicNote_binSize); }
juce::Path waveRampUp() { return load (FrameworkIcons::waveRampUp_bin, FrameworkIcons::waveRampUp_binSize); }
juce::Path waveTriangle() { return load (FrameworkIcons::waveTriangle_bin, FrameworkIcons::waveTriangle_binSize); }
juce::Path waveSquare() { return load (FrameworkIcons::waveSquare_bin, FrameworkIcons::waveSquare_binSize); }
juce::Path waveSine() { return load (FrameworkIcons::waveSine_bin, FrameworkIcons::waveSine_binSize); }
juce::Path waveRandom() { return load (FrameworkIcons::waveRandom_bin, FrameworkIcons::waveRandom_binSize); }
juce::Path filterComb() { return load (FrameworkIcons::filterComb_bin, FrameworkIcons::filterComb_binSize); }
juce::Path filterBandPass() { return load (FrameworkIcons::filterBandPass_bin, FrameworkIcons::filterBandPass_binSize); }
juce::Path filterHighPass() { return load (FrameworkIcons::filterHighPass_bin, FrameworkIcons::filterHighPass_binSize); }
juce::Path filterLowPass() { return load (FrameworkIcons::filterLowPass_bin, FrameworkIcons::filterLowPass_binSize); }
} // namespace zv::pluginCore::Icons
