#include "editor/ThemeColours.h"

#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
ThemeColours getThemeColours (const PluginAudioProcessor&)
{
    return {};
}
} // namespace zv::Grelm2
