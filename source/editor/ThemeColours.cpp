/*
 * Copies the three accent colours of the processor's current theme, read afresh on every call.
 */
#include "editor/ThemeColours.h"

#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
ThemeAccents getThemeColours (const PluginAudioProcessor& processor)
{
    const auto& colours = processor.getThemesManager().getCurrentColours();
    return { colours.mainColour, colours.lfoAColour, colours.lfoBColour };
}
} // namespace zv::Grelm2
