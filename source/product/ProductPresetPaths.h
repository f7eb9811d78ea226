#pragma once

#include "presets/PresetPaths.h"

namespace zv::Grelm2
{
/** The product's preset folders (created when missing; failures are not reported):
    factory = common data/Zelvar/Grelm2/presets, user = user data/Zelvar/Grelm2/presets,
    designer = common data/Zelvar/Grelm2/DesignersPresets, Init = factory/Init.zvpreset, ".zvpreset". */
pluginCore::PresetPaths createPresetPaths();
} // namespace zv::Grelm2
