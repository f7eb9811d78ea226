/*
 * Helpers that build button images from vector paths and bind parameters to callbacks. Image
 * building makes four filled drawables, picks the down image from the button's trigger and toggle
 * settings, and passes them all to setImages. Attachment building looks the parameter up in the
 * processor's tree and wires it to the processor's undo manager.
 */
#include "editor_framework/GuiUtils.h"

namespace zv::pluginCore::GuiUtils
{
namespace
{
    std::unique_ptr<juce::DrawablePath> makeFilledPath (const juce::Path& path, juce::Colour colour)
    {
        auto drawable = std::make_unique<juce::DrawablePath>();
        drawable->setPath (path);
        drawable->setFill (colour);
        // A zero stroke leaves only the fill, so the path's outline adds no width.
        drawable->setStrokeThickness (0.0f);
        return drawable;
    }
} // namespace

void setButtonImagesFromPaths (juce::DrawableButton& button,
                               const juce::Path& offPath, juce::Colour offColour,
                               const juce::Path& onPath, juce::Colour onColour,
                               juce::Colour overColour, juce::Colour overOnColour)
{
    const auto normal = makeFilledPath (offPath, offColour);
    const auto over = makeFilledPath (offPath, overColour);
    const auto normalOn = makeFilledPath (onPath, onColour);
    const auto overOn = makeFilledPath (onPath, overOnColour);

    // A button that toggles when pressed shows its old state while the mouse is still down.
    const bool pressShowsOff = button.getTriggeredOnMouseDown() && button.getClickingTogglesState();
    const auto* down = pressShowsOff ? normal.get() : normalOn.get();

    // DrawableButton keeps its own copies, so the local drawables may be freed on return.
    button.setImages (normal.get(), over.get(), down, nullptr,
                      normalOn.get(), overOn.get(), nullptr, nullptr);
}

std::unique_ptr<juce::ParameterAttachment> createParameterAttachment (PluginProcessor& processor,
                                                                      const juce::String& parameterID,
                                                                      std::function<void (float)> callback)
{
    auto& tree = processor.getParameterTree();
    auto* parameter = tree.getParameter (parameterID);
    // An unknown ID yields null, so callers must check before using the attachment.
    if (parameter == nullptr)
        return nullptr;

    auto attachment = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (callback), &processor.getUndoManager());
    // Runs the callback once now with the current value, so the caller's view starts in step with
    // the parameter.
    attachment->sendInitialUpdate();
    return attachment;
}
} // namespace zv::pluginCore::GuiUtils
