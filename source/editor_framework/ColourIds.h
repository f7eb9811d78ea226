#pragma once

namespace zv::pluginCore::ColourIds
{
// Colour identifiers of components built on this framework whose defaults the base look-and-feel sets.
// The components declare the same values as their own backgroundColourId.
constexpr int pluginHeaderBackground = 0xc324433;
constexpr int presetsBarBackground = 0xc19910;
constexpr int productFooterBackground = 0xc321192;
} // namespace zv::pluginCore::ColourIds
