#pragma once

#include "editor_framework/PopupMenuGuard.h"

namespace zv::Grelm2
{
// The framework's guard: the header and the presets bar open their menus through it as well.
using PopupMenuGuard = pluginCore::PopupMenuGuard;
} // namespace zv::Grelm2
