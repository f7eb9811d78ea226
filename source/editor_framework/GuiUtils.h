#pragma once

#include "framework/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zv::pluginCore::GuiUtils
{
/** Gives a drawable button its images as filled paths: normal (off path, off colour), over (off path,
    over colour), on (on path, on colour) and over when on (on path, over-on colour). The down image is
    the normal one for a button that triggers on mouse down and toggles on click, else the on image.
    The disabled images stay empty, so JUCE draws the normal image translucent. */
void setButtonImagesFromPaths (juce::DrawableButton& button,
                               const juce::Path& offPath, juce::Colour offColour,
                               const juce::Path& onPath, juce::Colour onColour,
                               juce::Colour overColour, juce::Colour overOnColour);

/** A parameter bound to a plain callback, with the tree's undo manager: the callback gets the plain
    value at once and after every change, always on the message thread. Write through the attachment's
    gesture calls. Null when the tree has no such parameter. */
std::unique_ptr<juce::ParameterAttachment> createParameterAttachment (PluginProcessor& processor,
                                                                      const juce::String& parameterID,
                                                                      std::function<void (float)> callback);
} // namespace zv::pluginCore::GuiUtils
