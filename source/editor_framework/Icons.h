#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zv::pluginCore
{
/** The framework's vector icons. Each call reads the icon's path data, compiled into the plug-in,
    into a new path. Buttons fill them in their own colours and scale them to their bounds, so only
    shape and proportions matter. Every icon is filled with the non-zero rule, never stroked. */
namespace Icons
{
    juce::Path makerLogo();      ///< a round mark and the lower-case wordmark, 360 x 85
    juce::Path dice();           ///< a die seen from above one corner, 548 x 575
    juce::Path copy();           ///< two sheets, 207 x 256
    juce::Path letterB();        ///< bold capital B, 45 x 64
    juce::Path letterA();        ///< bold capital A, 64 x 64
    juce::Path redo();           ///< circular arrow turning clockwise, 370 x 396
    juce::Path undo();           ///< mirror image of redo, 370 x 396
    juce::Path chevronRight();   ///< rounded chevron pointing right, 9 x 16
    juce::Path padlock();        ///< closed padlock, 85 x 100
    juce::Path chainLink();      ///< two interlocking links, 22 x 17
    juce::Path musicNote();      ///< a single note, 7 x 16
    juce::Path waveRampUp();     ///< 30 x 20
    juce::Path waveTriangle();   ///< 30 x 20
    juce::Path waveSquare();     ///< 30 x 20
    juce::Path waveSine();       ///< 30 x 20
    juce::Path waveRandom();     ///< 30 x 20
    juce::Path filterComb();     ///< 24 x 12
    juce::Path filterBandPass(); ///< 25 x 15
    juce::Path filterHighPass(); ///< 25 x 15
    juce::Path filterLowPass();  ///< 25 x 15
} // namespace Icons
} // namespace zv::pluginCore
