/*
 * A dimmed overlay with a rounded panel that fills a fixed fraction of the component: 15% inset
 * and 70% of each side. resized lays out the title at the top, the two buttons along the bottom
 * right and the change log between them, all sized from the panel's inner height. The setters only
 * store values; the version setters rebuild the title from both versions. colourChanged derives
 * the log view's colours from backgroundColourId, but only when this component or its LookAndFeel
 * specifies that colour.
 */
#include "editor_framework/UpdateChangeLogComponent.h"

#include "platform/Launcher.h"

namespace zv::pluginCore
{
UpdateChangeLogComponent::UpdateChangeLogComponent()
    : titleLabel (juce::String(), TRANS ("An update is available")),
      downloadButton (TRANS ("proceed to download page")),
      closeButton (TRANS ("close"))
{
    // paint covers everything with translucent black, so what lies behind the overlay must still
    // be drawn.
    setOpaque (false);

    addAndMakeVisible (closeButton);
    addAndMakeVisible (downloadButton);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (changeLogView);

    downloadButton.onClick = [this]
    {
        // Through the desktop's opener with the address as one argument: no shell sees it.
        if (! downloadPage.isEmpty())
            platform::openURL (downloadPage);
        // onDownload runs even when no download page was set.
        if (onDownload)
            onDownload();
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    // Applies colours already specified at construction.
    colourChanged();
}

void UpdateChangeLogComponent::setCurrentVersion (const juce::String& version)
{
    currentVersion = version;
    updateTitle();
}

void UpdateChangeLogComponent::setLatestVersion (const juce::String& version)
{
    latestVersion = version;
    updateTitle();
}

void UpdateChangeLogComponent::updateTitle()
{
    // Example: latest "2.1" and current "2.0" give "An update is available: 2.1 (you have 2.0)".
    // An empty version leaves its part out.
    auto title = TRANS ("An update is available");

    if (latestVersion.isNotEmpty())
        title << ": " << latestVersion;

    if (currentVersion.isNotEmpty())
        title << " (" << TRANS ("you have") << " " << currentVersion << ")";

    titleLabel.setText (title, juce::dontSendNotification);
}

void UpdateChangeLogComponent::setDownloadPageURL (const juce::String& url)
{
    // The string is stored as a URL as given; an empty string leaves downloadPage empty, so the
    // button opens nothing.
    downloadPage = juce::URL (url);
}

void UpdateChangeLogComponent::setChangeLog (const juce::String& changeLog)
{
    changeLogView.setText (changeLog);
}

juce::Rectangle<int> UpdateChangeLogComponent::getPanelBounds() const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The fractions are scaled by the component size and truncated: 1000 × 600 gives x 150, y 90,
    // w 700, h 420.
    return { static_cast<int> (panelArea.getX() * w), static_cast<int> (panelArea.getY() * h),
             static_cast<int> (panelArea.getWidth() * w), static_cast<int> (panelArea.getHeight() * h) };
}

void UpdateChangeLogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x66000000));

    const auto panel = getPanelBounds().toFloat();
    // Rounded corners are 2% of the panel height.
    const auto corner = 0.02f * panel.getHeight();
    const auto colour = findColour (backgroundColourId);

    g.setColour (colour);
    g.fillRoundedRectangle (panel, corner);

    g.setColour (colour.contrasting (0.5f));
    // The outline is inset by half a pixel so the 1 px stroke lies on the fill's edge. The sizes
    // never go below zero.
    g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f,
                            juce::jmax (0.0f, panel.getWidth() - 1.0f), juce::jmax (0.0f, panel.getHeight() - 1.0f),
                            corner, 1.0f);
}

void UpdateChangeLogComponent::resized()
{
    const auto panel = getPanelBounds();
    // The margin is 5% of the panel's shorter side: a 700 × 420 panel gives 21. Then iw is 658, ih
    // is 378, rowH is 45 and gap is 15.
    const auto m = juce::jmin (static_cast<int> (0.05f * static_cast<float> (panel.getHeight())),
                               static_cast<int> (0.05f * static_cast<float> (panel.getWidth())));
    const auto x = panel.getX() + m;
    const auto y = panel.getY() + m;
    const auto iw = juce::jmax (0, panel.getWidth() - 2 * m);
    const auto ih = juce::jmax (0, panel.getHeight() - 2 * m);

    const auto rowH = static_cast<int> (0.12f * static_cast<float> (ih));
    const auto gap = rowH / 3;

    // Each part takes at most what is left of ih, so a tiny panel gives zero heights, not negative
    // ones.
    const auto titleH = juce::jmin (ih, rowH);
    titleLabel.setBounds (x, y, iw, titleH);
    auto rest = ih - titleH;

    const auto gap1 = juce::jmin (rest, gap);
    const auto textTop = y + titleH + gap1;
    rest -= gap1;

    const auto buttonH = juce::jmin (rest, rowH);
    // The buttons sit on the bottom edge of the inner area.
    const auto buttonY = y + ih - buttonH;
    rest -= buttonH;

    // The close button is as wide as its text needs, at most iw, and right-aligned.
    const auto closeWidth = juce::jmin (iw, getLookAndFeel().getTextButtonWidthToFitText (closeButton, rowH));
    closeButton.setBounds (x + iw - closeWidth, buttonY, closeWidth, buttonH);

    // The download button ends a gap of rowH left of the close button (less if space is short) and
    // is right-aligned against that gap.
    const auto available = iw - closeWidth - juce::jmin (iw - closeWidth, rowH);
    const auto downloadWidth = juce::jmin (available, getLookAndFeel().getTextButtonWidthToFitText (downloadButton, rowH));
    downloadButton.setBounds (x + available - downloadWidth, buttonY, downloadWidth, buttonH);

    // The log's font is half a row high and is reapplied on each layout.
    changeLogView.textEditor.applyFontToAllText (juce::Font (static_cast<float> (rowH) * 0.5f));
    // The log fills the space between the title gap and the buttons, less one more gap above the
    // buttons.
    changeLogView.setBounds (x, textTop, iw, rest - juce::jmin (rest, gap));
}

void UpdateChangeLogComponent::colourChanged()
{
    // With no colour specified anywhere, the log keeps its own colours.
    if (! isColourSpecified (backgroundColourId) && ! getLookAndFeel().isColourSpecified (backgroundColourId))
        return;

    const auto c = findColour (backgroundColourId);
    // Scaling by 0.909 darkens each channel: 200 becomes 181 after truncation. Alpha is kept as it
    // is.
    const auto scale = [] (juce::uint8 v) { return static_cast<juce::uint8> (static_cast<float> (v) * 0.9090909f); };

    changeLogView.setColour (DisplayTextComponent::backgroundColourId,
                             juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha()));
    changeLogView.setColour (DisplayTextComponent::textColourId, c.contrasting (0.8f));
}

void UpdateChangeLogComponent::lookAndFeelChanged()
{
    // A new LookAndFeel may specify the colour, so the log colours are derived again.
    colourChanged();
}
} // namespace zv::pluginCore
