#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace zv::tools
{
/** The most a state file may hold. A saved state is a few kilobytes. */
constexpr std::size_t maxStateFileBytes = 4 * 1024 * 1024;

/** Checks a state file as --save-state writes it, before JUCE's VST3 hosting parses it: JUCE's
    binary XML holding a "VST3PluginState" whose "IComponent" (and "IEditController", when there is
    one) holds what the plug-in's component saved, in JUCE's base64 form ("<size>.<text>").

    JUCE's hosting parses that XML with a parser that recurses once per level, and decodes each part
    into a block of whatever size its text names; the plug-in's VST3 wrapper then takes the length of
    the plug-in's own state from a trailer of its own. So everything is checked here first, with the
    project's hardened reader: the XML within SafeXml's limits, each part's size matching its text,
    and the trailer inside the part.

    pluginStateTag: the root tag of the plug-in's own state (pluginStateTag below); when not empty,
    the component's part must be a state the plug-in reads, with that root. Returns why the state is
    not one to load, or nothing. */
juce::String checkState (const void* data, std::size_t size, const juce::String& pluginStateTag);

/** The root tag of the plug-in's own state inside a state JUCE's hosting saved from it; empty when
    its component's part is no XML state. */
juce::String pluginStateTag (const juce::MemoryBlock& state);
} // namespace zv::tools
