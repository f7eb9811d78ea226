/*
 * Loads four embedded typefaces into a shared font set and seeds default colours for the
 * framework's components. Overrides JUCE drawing for scrollbars, text buttons, the caret, file
 * browser rows, tree triangles, labels, filled path buttons and the confirm dialog layout. Font
 * sizes are mostly fractions of the component being drawn, and component properties such as bold,
 * fontScale, vertical, noFolderIcon, rotate and animateOnMouseDown steer several choices.
 */
#include "editor_framework/LookAndFeel.h"

#include "editor_framework/ColourIds.h"
#include "editor_framework/ComponentMouseAnimator.h"
#include "editor_framework/DisplayTextComponent.h"
#include "editor_framework/TooltipDisplayComponent.h"
#include "editor_framework/UpdateChangeLogComponent.h"
#include "utilities/SharedInstance.h"

#include <FrameworkFonts.h>

#include <cmath>

namespace zv::pluginCore
{
namespace
{
    juce::Font makeEmbeddedFont (const char* data, int size)
    {
        return juce::Font (juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size)));
    }

    // Each channel c becomes 255 - (255 - c) / divisor (truncated), alpha kept.
    juce::Colour brightenTowardsWhite (juce::Colour c, float divisor)
    {
        const auto channel = [divisor] (juce::uint8 v)
        {
            // Example with divisor 2: channel 100 gives 255 - 155 / 2 = 177.5, cast down to 177;
            // white stays white, and a smaller divisor moves a channel closer to white.
            return static_cast<juce::uint8> (255.0f - (255.0f - static_cast<float> (v)) / divisor);
        };
        return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
    }

    bool isVerticalLinear (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
            || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
    }
} // namespace

//==============================================================================
LookAndFeel::ZvFonts::ZvFonts()
    : regular (makeEmbeddedFont (FrameworkFonts::BarlowRegular_ttf, FrameworkFonts::BarlowRegular_ttfSize)),
      semiBold (makeEmbeddedFont (FrameworkFonts::BarlowSemiBold_ttf, FrameworkFonts::BarlowSemiBold_ttfSize)),
      bold (makeEmbeddedFont (FrameworkFonts::BarlowBold_ttf, FrameworkFonts::BarlowBold_ttfSize)),
      mono (makeEmbeddedFont (FrameworkFonts::AzeretMonoLight_ttf, FrameworkFonts::AzeretMonoLight_ttfSize))
{
}

std::shared_ptr<LookAndFeel::ZvFonts> LookAndFeel::ZvFonts::getSharedInstance()
{
    // The returned pointer is kept in the fonts member, so the typefaces stay alive for as long as
    // this look-and-feel does.
    return pluginCore::getSharedWhileHeld<ZvFonts>();
}

void LookAndFeel::MyCaretComponent::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    juce::CaretComponent::setCaretPosition (characterArea); // restarts the blink, decides visibility
    // The base bounds are replaced by the character area narrowed to caretWidth (never negative),
    // so a 9-pixel-wide character gives a 1-pixel caret.
    setBounds (characterArea.withWidth (juce::jmax (caretWidth, 0)));
}

//==============================================================================
LookAndFeel::LookAndFeel()
    : fonts (ZvFonts::getSharedInstance()),
      fontRegular (fonts->regular),
      fontSemiBold (fonts->semiBold),
      fontBold (fonts->bold),
      fontMono (fonts->mono)
{
    const juce::Colour lightGrey (0xffd3d3d3);

    // Defaults only: a component that sets the same colour ID itself overrides them, since
    // findColour looks there first.
    setColour (UpdateChangeLogComponent::backgroundColourId, juce::Colour (0xff111111));
    setColour (ConfirmDialogComponent::backgroundColourId, lightGrey);
    setColour (ConfirmDialogComponent::textColourId, juce::Colour (0xff000000));
    setColour (DisplayTextComponent::backgroundColourId, juce::Colour (0xff0c0c0c));
    setColour (DisplayTextComponent::textColourId, juce::Colour (0xffeeeeee));
    setColour (TooltipDisplayComponent::backgroundColourId, juce::Colour (0xff111111));
    setColour (TooltipDisplayComponent::textColourId, juce::Colour (0xffaaaaaa));
    setColour (TooltipDisplayComponent::emphasisedTextColourId, juce::Colour (0xfff2f2f2));
    setColour (TooltipDisplayComponent::idleTextColourId, juce::Colour (0xfff08080));
    setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00000000));
    setColour (ColourIds::pluginHeaderBackground, juce::Colour (0xff111111));
    setColour (ColourIds::productFooterBackground, juce::Colour (0xff111111));
    setColour (ColourIds::presetsBarBackground, juce::Colour (0xff111111));
    // All three background states share one colour, so FilledPathButton's state choice changes
    // only the path colour.
    setColour (FilledPathButton::backgroundDownColourId, juce::Colour (0xff555555));
    setColour (FilledPathButton::backgroundColourId, juce::Colour (0xff555555));
    setColour (FilledPathButton::backgroundOverColourId, juce::Colour (0xff555555));
    setColour (FilledPathButton::pathOnColourId, juce::Colour (0xffffffff));
    setColour (FilledPathButton::pathColourId, lightGrey);
    // Hover colour derived from the normal path colour: each channel's distance to white shrinks
    // to 1 / 1.4, about 71 percent.
    setColour (FilledPathButton::pathOverColourId, brightenTowardsWhite (lightGrey, 1.4f));

    regularFont = fontRegular;
    boldFont = fontSemiBold;
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::setEditorSize (int width, int height) noexcept
{
    editorWidth = width;
    editorHeight = height;
}

int LookAndFeel::getFittedFontHeight (juce::Font font, int maximumWidth, int height, const juce::String& text)
{
    // The width is measured at full height and unscaled, so an earlier horizontal squeeze on the
    // passed font cannot understate it.
    font.setHeight (static_cast<float> (height));
    font.setHorizontalScale (1.0f);

    const auto textWidth = std::ceil (font.getStringWidthFloat (text));

    if (textWidth > static_cast<float> (maximumWidth))
        return static_cast<int> (static_cast<float> (maximumWidth) / textWidth * static_cast<float> (height));

    return height;
}

//==============================================================================
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool)
{
    // No thumb when the whole range is visible, so content that fits shows no scrollbar.
    if (scrollBar.getCurrentRange() == scrollBar.getRangeLimit())
        return;

    auto colour = scrollBar.findColour (juce::ScrollBar::thumbColourId);
    if (isMouseOver)
    {
        const auto channel = [] (juce::uint8 c)
        {
            // Hovering moves each channel 20 percent of the way to white: 100 becomes 255 - 155 *
            // 0.8 = 131.
            return static_cast<juce::uint8> (static_cast<int> (255.0f - (255.0f - static_cast<float> (c)) * 0.8f));
        };
        colour = juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
    }

    auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                     : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    // A 1-pixel margin on every side; width and height clamp at 0 for thin bars.
    thumb = { thumb.getX() + 1, thumb.getY() + 1, juce::jmax (0, thumb.getWidth() - 2), juce::jmax (0, thumb.getHeight() - 2) };

    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), 4.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto font = regularFont.withHeight (juce::jlimit (0.1f, 10000.0f, static_cast<float> (buttonHeight)));
    const auto fitted = getFittedFontHeight (font, button.getWidth(), buttonHeight, button.getButtonText());
    // Final height is 90 percent of the fitted one, capped at 70 percent of the button: height 30
    // with fitting text gives min(27, 21) = 21; text fitting only at 20 gives 18.
    return regularFont.withHeight (juce::jlimit (0.1f, 10000.0f,
                                                 juce::jmin (0.9f * static_cast<float> (fitted),
                                                             0.7f * static_cast<float> (buttonHeight))));
}

int LookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    const auto height = juce::jlimit (0.1f, 10000.0f, 0.7f * static_cast<float> (buttonHeight));
    // Text width at the same 70 percent height that caps getTextButtonFont, plus one button height
    // of padding: height 30 and text 60 wide give 90.
    return static_cast<int> (std::ceil (regularFont.withHeight (height).getStringWidthFloat (button.getButtonText()))) + buttonHeight;
}

juce::CaretComponent* LookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    auto* caret = new MyCaretComponent (keyFocusOwner);
    caret->caretWidth = 1;
    return caret;
}

void LookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                      const juce::String& filename, juce::Image* optionalIcon,
                                      const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                      bool isDirectory, bool isItemSelected, int,
                                      juce::DirectoryContentsDisplayComponent& display)
{
    auto* displayComponent = dynamic_cast<juce::Component*> (&display);
    const auto colour = [this, displayComponent] (int id)
    {
        return displayComponent != nullptr ? displayComponent->findColour (id) : findColour (id);
    };

    g.fillAll (colour (juce::TreeView::backgroundColourId));

    if (isItemSelected)
    {
        const auto clip = g.getClipBounds().toFloat();
        g.setColour (colour (juce::DirectoryContentsDisplayComponent::highlightColourId));
        // The highlight fills the clip bounds, not the whole row, with corners a quarter of that
        // height.
        g.fillRoundedRectangle (clip, clip.getHeight() / 4.0f);
    }

    // A true noFolderIcon property on the display drops both the icon and its reserved space.
    const bool noIcon = displayComponent != nullptr && static_cast<bool> (displayComponent->getProperties()["noFolderIcon"]);
    const auto h = static_cast<float> (height);
    int textX = 0;

    if (optionalIcon != nullptr && ! noIcon)
    {
        // The icon column is 1.5 row heights wide and drawn 2 pixels in: height 20 gives text at
        // 30 and an icon box of 26 by 16, never upscaled.
        textX = juce::roundToInt (1.5f * h);
        if (optionalIcon->isValid())
            g.drawImageWithin (*optionalIcon, 2, 2, textX - 4, height - 4,
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    }
    else
    {
        textX = juce::roundToInt (0.5f * h);
    }

    g.setColour (colour (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                        : juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont (regularFont.withHeight (0.7f * h));

    // Size and date columns only for files in rows wider than 450: width 500 gives the name 0 to
    // 350, size 350 to 392 and date 400 to 492.
    if (width > 450 && ! isDirectory)
    {
        const auto w = static_cast<float> (width);
        const auto sizeX = juce::roundToInt (0.7f * w);
        const auto dateX = juce::roundToInt (0.8f * w);

        g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);

        g.setFont (regularFont.withHeight (0.5f * h));
        g.setColour (juce::Colour (0xff555555));
        g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
        g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
    }
    else
    {
        g.drawFittedText (filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1);
    }
}

void LookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                            juce::Colour backgroundColour, bool isItemOpen, bool isMouseOver)
{
    juce::Path triangle;
    // Triangles in the unit square: open points down with its tip at the centre, closed points
    // right.
    if (isItemOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f);
    else
        triangle.addTriangle (0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f);

    // Contrasting with the row background keeps the triangle visible on light and dark trees;
    // hovering raises alpha from 0.3 to 0.5.
    g.setColour (backgroundColour.contrasting (1.0f).withAlpha (isMouseOver ? 0.5f : 0.3f));

    const juce::Rectangle<float> target (area.getX() + 2.0f, area.getY() + area.getHeight() / 3.0f,
                                         area.getWidth(), area.getHeight() / 3.0f);
    g.fillPath (triangle, triangle.getTransformToScaleToFit (target, true, juce::Justification::centred));
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return regularFont;
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While editing, the label's editor shows the text, so only the outline is drawn, and only
    // when enabled.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.4f;
        const auto font = getLabelFont (label);
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // Lines allowed are area height over font height, at least 2: area 40 with font 16 gives
        // 2, area 60 gives 3. A minimum scale of 1 forbids squeezing.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (2, static_cast<int> (static_cast<float> (area.getHeight()) / font.getHeight())), 1.0f);

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
        g.drawRect (label.getLocalBounds());
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRect (label.getLocalBounds());
    }
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    const auto& properties = label.getProperties();
    // A true bold property picks the semi-bold face.
    auto font = static_cast<bool> (properties["bold"]) ? boldFont : regularFont;
    const auto h = static_cast<float> (label.getHeight());

    float height = 0.8f * h;

    // A positive fontScale property wins; a missing property converts to 0 and falls through.
    if (const auto fontScale = static_cast<float> (properties["fontScale"]); fontScale > 0.0f)
    {
        height = h * fontScale;
    }
    else if (auto* slider = label.findParentComponentOfClass<juce::Slider>())
    {
        // A true vertical property measures from the label's width instead. A 20-high label gives
        // 12 in a vertical linear slider and 18 in any other slider.
        const auto base = static_cast<bool> (properties["vertical"]) ? static_cast<float> (label.getWidth()) : h;
        height = (isVerticalLinear (slider->getSliderStyle()) ? 0.6f : 0.9f) * base;
    }
    else if (label.findParentComponentOfClass<TooltipDisplayComponent>() != nullptr)
    {
        height = 0.6f * h;
    }

    font.setHeight (juce::jlimit (0.1f, 10000.0f, height));
    return font;
}

juce::BorderSize<int> LookAndFeel::getLabelBorderSize (juce::Label&)
{
    return {};
}

//==============================================================================
void LookAndFeel::drawFilledPathButton (juce::Graphics& g, juce::Button& button, bool highlighted, bool down,
                                        const juce::BorderSize<int>& insets)
{
    const bool enabled = button.isEnabled();
    highlighted = highlighted && enabled;

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // Margins are 10 percent of each side, capped at 3 pixels: width 20 gives 2, width 100 gives
    // 3.
    const auto mx = juce::jmin (juce::roundToInt (0.1f * static_cast<float> (w)), 3);
    const auto my = juce::jmin (juce::roundToInt (0.1f * static_cast<float> (h)), 3);

    // Insets are taken inside the margins; if they exceed the space, the size goes negative and
    // the empty check below stops drawing.
    auto area = juce::Rectangle<float> (static_cast<float> (mx + insets.getLeft()),
                                        static_cast<float> (my + insets.getTop()),
                                        static_cast<float> (juce::jmax (w - 2 * mx, 0) - insets.getLeftAndRight()),
                                        static_cast<float> (juce::jmax (h - 2 * my, 0) - insets.getTopAndBottom()));

    const auto overProgress = GenericComponentAnimator::getMouseOverProgress (button, (enabled && highlighted) ? 1.0f : 0.0f);
    // Below full hover progress the area shrinks about its centre to 90 percent plus 10 percent of
    // the progress: 0 gives 90 percent, 0.5 gives 95.
    if (overProgress != 1.0f)
        area = area.withSizeKeepingCentre (area.getWidth() * (0.9f + 0.1f * overProgress),
                                           area.getHeight() * (0.9f + 0.1f * overProgress));

    if (area.isEmpty())
        return;

    // A button that triggers on mouse down is on only by toggle state; any other also shows on
    // while pressed.
    const bool on = button.getTriggeredOnMouseDown() ? button.getToggleState() : (button.getToggleState() || down);

    juce::Colour colour;
    // On uses the on colour; progress within 0 to 1 blends normal into hover colour by that
    // amount; any other value takes the plain highlighted choice.
    if (on)
        colour = button.findColour (FilledPathButton::pathOnColourId);
    else if (overProgress >= 0.0f && overProgress <= 1.0f)
        colour = button.findColour (FilledPathButton::pathColourId)
                     .interpolatedWith (button.findColour (FilledPathButton::pathOverColourId), overProgress);
    else
        colour = button.findColour (highlighted ? FilledPathButton::pathOverColourId : FilledPathButton::pathColourId);

    // Disabled halves alpha, rounded: 255 becomes 128.
    if (! enabled)
        colour = colour.withAlpha (static_cast<juce::uint8> (juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.5f))));

    // Only a FilledPathButton has paths to draw; any other button gets nothing from here.
    auto* pathButton = dynamic_cast<FilledPathButton*> (&button);
    if (pathButton == nullptr)
        return;

    // auto makes a copy, so the transforms below leave the button's stored path unchanged.
    auto path = on ? pathButton->getDownPath() : (highlighted ? pathButton->getOverPath() : pathButton->getNormalPath());
    if (path.isEmpty())
        return;

    path.applyTransform (path.getTransformToScaleToFit (area, true, juce::Justification::centred));

    const auto turns = static_cast<float> (static_cast<double> (button.getProperties()["rotate"]));
    if (turns != 0.0f)
    {
        // The rotate property counts turns, scaled by mouse-down or mouse-over progress as
        // animateOnMouseDown chooses: 0.5 turns at progress 1 rotates by pi about the area's
        // centre.
        const auto progress = static_cast<bool> (button.getProperties()["animateOnMouseDown"])
                                  ? GenericComponentAnimator::getMouseDownProgress (button, 1.0f)
                                  : GenericComponentAnimator::getMouseOverProgress (button, 1.0f);
        path.applyTransform (juce::AffineTransform::rotation (progress * turns * juce::MathConstants<float>::twoPi,
                                                              area.getCentreX(), area.getCentreY()));
    }

    g.setColour (colour);
    g.fillPath (path);

    // When on, a 0.5-pixel stroke in the same colour thickens the shape slightly.
    if (on)
        g.strokePath (path, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void LookAndFeel::layoutConfirmDialog (ConfirmDialogComponent& dialog, juce::Label& message,
                                       juce::Button& button1, juce::Button& button2)
{
    const auto width = dialog.getWidth();
    const auto height = dialog.getHeight();

    // Margin is 2 percent of the width; d is the inner width, t a third of the height below the
    // margin. Width 400, height 150 give m 8, d 384, t 47.
    const auto m = juce::roundToInt (0.02f * static_cast<float> (width));
    const auto d = juce::jmax (width - 2 * m, 0);
    const auto t = juce::jmax (height - m, 0) / 3;

    message.setBounds (m, m, d, t);

    // Button height is a quarter of the dialog and the message font 75 percent of that: 38 and
    // 28.5 for height 150.
    const auto bh = juce::roundToInt (0.25f * static_cast<float> (height));
    message.setFont (regularFont.withHeight (juce::jlimit (0.1f, 10000.0f, 0.75f * static_cast<float> (bh))));

    // Text buttons take the width their own look-and-feel fits to their text at this height; other
    // buttons keep their current width.
    const auto fittedWidth = [bh] (juce::Button& b)
    {
        if (auto* textButton = dynamic_cast<juce::TextButton*> (&b))
            return b.getLookAndFeel().getTextButtonWidthToFitText (*textButton, bh);
        return b.getWidth();
    };

    const auto width1 = fittedWidth (button1);
    const auto width2 = fittedWidth (button2);
    const auto gap = static_cast<int> (0.067f * static_cast<float> (d));
    // Puts the button row's centre at 2t: 94 - 19 = 75 in the example.
    const auto top = 2 * t - bh / 2;
    // The two buttons and the gap are centred about d / 2.
    const auto left1 = d / 2 - juce::roundToInt (static_cast<float> (width1 + width2 + gap) / 2.0f);

    button1.setBounds (left1, top, width1, bh);
    button2.setBounds (left1 + width1 + gap, top, width2, bh);
}
} // namespace zv::pluginCore
