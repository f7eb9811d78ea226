#include "editor_framework/Icons.h"

namespace zv::pluginCore::Icons
{
namespace
{
    // Stand-ins of the right proportions until the drawn icons land.
    juce::Path box (float width, float height)
    {
        juce::Path p;
        p.addRectangle (0.0f, 0.0f, width, height);
        return p;
    }
} // namespace

juce::Path makerLogo() { return box (360, 85); }
juce::Path dice() { return box (548, 575); }
juce::Path copy() { return box (207, 256); }
juce::Path letterB() { return box (45, 64); }
juce::Path letterA() { return box (64, 64); }
juce::Path redo() { return box (370, 396); }
juce::Path undo() { return box (370, 396); }
juce::Path chevronRight() { return box (9, 16); }
juce::Path padlock() { return box (85, 100); }
juce::Path chainLink() { return box (22, 17); }
juce::Path musicNote() { return box (7, 16); }
juce::Path waveRampUp() { return box (30, 20); }
juce::Path waveTriangle() { return box (30, 20); }
juce::Path waveSquare() { return box (30, 20); }
juce::Path waveSine() { return box (30, 20); }
juce::Path waveRandom() { return box (30, 20); }
juce::Path filterComb() { return box (24, 12); }
juce::Path filterBandPass() { return box (25, 15); }
juce::Path filterHighPass() { return box (25, 15); }
juce::Path filterLowPass() { return box (25, 15); }
} // namespace zv::pluginCore::Icons
