/*
 * Polls the mouse every 40 ms and reads the tooltip of the control under it. The text is rebuilt
 * only when the tooltip string or the component pointer changed since the last poll. updateText
 * splits the tooltip into plain and bold runs of an AttributedString, or shows idleText when there
 * is no tooltip. resized scales both fonts to half the height and rebuilds the text; paint fills
 * the background and draws the text with a left inset.
 */
#include "editor_framework/TooltipDisplayComponent.h"

#include "platform/ForegroundWindow.h"
#include "utilities/MathUtils.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::pluginCore
{
TooltipDisplayComponent::TooltipDisplayComponent()
{
    text.setJustification (juce::Justification::centredLeft);
    // Sets opacity from the background colour now, because colourChanged runs on its own only
    // after a colour changes.
    colourChanged();
    startTimer (40);
}

TooltipDisplayComponent::~TooltipDisplayComponent()
{
    stopTimer();
}

void TooltipDisplayComponent::setFonts (const juce::Font& regular, const juce::Font& bold)
{
    regularFont = regular;
    boldFont = bold;
    resized();
}

void TooltipDisplayComponent::timerCallback()
{
    auto* under = findComponentUnderMouse();

    // Another plug-in's editor, or our editor's own background: leave the strip as it is.
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        if (under != nullptr && ! editor->isParentOf (under))
            return;

    juce::String tooltip;
    // The tooltip stays empty when the window in front is not this process's, when the control is
    // no TooltipClient, or when a modal component blocks it. The strip then clears.
    if (under != nullptr && platform::ForegroundWindow::belongsToThisProcess())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (under))
            if (! under->isCurrentlyBlockedByAnotherModalComponent())
                tooltip = client->getTooltip();

    // The pointer counts too: moving between two controls with the same tooltip still rebuilds the
    // text.
    const bool changed = tooltip != lastTooltip || under != lastComponent;
    lastTooltip = tooltip;
    lastComponent = under;

    if (! changed)
        return;

    if (tooltip.isNotEmpty())
    {
        tooltipText = tooltip;
        updateText();
    }
    else if (tooltipText.isNotEmpty())
    {
        tooltipText.clear();
        updateText();
    }
}

juce::Component* TooltipDisplayComponent::findComponentUnderMouse() const
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    return source.isTouch() ? nullptr : source.getComponentUnderMouse();
}

void TooltipDisplayComponent::updateText()
{
    text.clear();

    if (tooltipText.isNotEmpty())
    {
        // Pieces between "**" marks alternate normal and emphasised, starting normal; what follows
        // the last mark is normal whatever the count of marks.
        juce::StringArray pieces;
        // Example: "a**b**c" gives pieces "a", "b", "c", with b in bold. "**x**" gives "", "x",
        // "", and only x is drawn, in bold.
        for (auto rest = tooltipText;;)
        {
            const auto mark = rest.indexOf ("**");
            if (mark < 0)
            {
                pieces.add (rest);
                break;
            }
            pieces.add (rest.substring (0, mark));
            rest = rest.substring (mark + 2);
        }

        const auto normalColour = findColour (textColourId);
        const auto emphasisedColour = findColour (emphasisedTextColourId);

        for (int i = 0; i < pieces.size(); ++i)
        {
            if (pieces[i].isEmpty())
                continue;

            const bool isLast = i == pieces.size() - 1;
            const bool emphasised = ! isLast && (i % 2) == 1;
            text.append (pieces[i], emphasised ? boldFont : regularFont, emphasised ? emphasisedColour : normalColour);
        }
    }
    else if (idleText.isNotEmpty())
    {
        text.append (idleText, regularFont, findColour (idleTextColourId));
    }

    repaint();
}

void TooltipDisplayComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    // The text is inset by a third of the height, capped at the width: a height of 30 gives 10 px.
    const auto x = juce::jmin (getWidth(), getHeight() / 3);
    text.draw (g, juce::Rectangle<int> (x, 0, getWidth() - x, getHeight()).toFloat());
}

void TooltipDisplayComponent::resized()
{
    // The fonts are half the component's height, clamped so that a zero height still gives a
    // usable font size of 0.1.
    const auto height = juce::jlimit (0.1f, 10000.0f, static_cast<float> (getHeight()) * 0.5f);

    // Only a real change of height calls setHeight.
    if (! approximatelyEqual (regularFont.getHeight(), height))
        regularFont.setHeight (height);
    if (! approximatelyEqual (boldFont.getHeight(), height))
        boldFont.setHeight (height);

    updateText();
}

void TooltipDisplayComponent::colourChanged()
{
    // The strip is opaque only for a fully opaque background, so JUCE need not paint what lies
    // behind it.
    setOpaque (findColour (backgroundColourId).getAlpha() == 255);
}
} // namespace zv::pluginCore
