#pragma once

#include "product/PluginAudioProcessor.h"

#include <memory>

namespace zv::Grelm2
{
/** The processor as a host gets it: initialised, and building the product's editor. */
std::unique_ptr<PluginAudioProcessor> createPluginProcessor();
} // namespace zv::Grelm2
