#pragma once

#include <juce_core/juce_core.h>

namespace zv::pluginCore
{
// Where the plug-in keeps its data. Each function creates the levels below the application-data
// folder that do not exist yet (the result of the creation is not checked) and returns the path,
// so callers can use it at once. Nothing is cached: every call asks the platform again.
// When the platform names no application-data folder, the functions return an empty juce::File and
// create nothing.

juce::File getUserAppDataFolder();
juce::File getCommonAppDataFolder();

/** user application data / maker / product */
juce::File getUserProductFolder (const juce::String& maker, const juce::String& product);

/** common application data / maker / product */
juce::File getCommonProductFolder (const juce::String& maker, const juce::String& product);

/** user product folder / "presets" */
juce::File getUserPresetsFolder (const juce::String& maker, const juce::String& product);

/** common product folder / "presets" */
juce::File getCommonPresetsFolder (const juce::String& maker, const juce::String& product);

/** common product folder / "DesignersPresets" (beside "presets", not inside it) */
juce::File getCommonDesignerPresetsFolder (const juce::String& maker, const juce::String& product);
} // namespace zv::pluginCore
