/*
 * Supplies the plug-in's look-and-feel: shared embedded fonts, a colour scheme set from the
 * background and main colours, and drawing overrides for buttons, toggles, popup menus, combo
 * boxes, labels, resizers and path buttons. Text size flows from getCategoryDesignHeight through
 * getFontScale and getTextHeightFitting. Those steps read per-component properties ("cat",
 * "fontScale") and scale by the enclosing editor's size, with fixed fallbacks outside any editor.
 * Other properties ("flatToggle", "JustificationLeft", "rotate", "animateOnMouseDown") pick
 * drawing variants. It also lays out the presets bar and the plug-in header, building the header
 * from a shared logo-and-strip computation.
 */
#include "editor/Grelm2LookAndFeel.h"

#include "editor/DesignLayout.h"
#include "editor/MissingGlyphs.h"
#include "editor_framework/ColourIds.h"
#include "editor_framework/ComponentMouseAnimator.h"
#include "editor_framework/DisplayTextComponent.h"
#include "editor_framework/FilledPathButton.h"
#include "editor_framework/TooltipDisplayComponent.h"
#include "editor_framework/UpdateChangeLogComponent.h"
#include "utilities/SharedInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <ProductFonts.h>

#include <cmath>

namespace zv::Grelm2
{
namespace
{
    // Builds a font from font data held in memory; size is its length in bytes.
    juce::Font makeEmbeddedFont (const char* data, int size)
    {
        return juce::Font (juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size)));
    }

    // Null when the component is not inside a plug-in editor, as in a standalone window; callers
    // then use fixed sizes instead of scaling.
    const juce::AudioProcessorEditor* findEditor (const juce::Component& component)
    {
        return component.findParentComponentOfClass<juce::AudioProcessorEditor>();
    }

    // Multiplied into fill and text alpha, so disabled controls draw at half opacity.
    float alphaFactor (const juce::Component& component)
    {
        return component.isEnabled() ? 1.0f : 0.5f;
    }

    // 0.8 when on, 0.6 under the mouse, 0.4 otherwise; halved when disabled.
    float buttonBrightness (const juce::Button& button, bool highlighted)
    {
        auto brightness = button.getToggleState() ? 0.8f : (highlighted ? 0.6f : 0.4f);
        if (! button.isEnabled())
            brightness *= 0.5f;
        return brightness;
    }

    // A toggle marked "flatToggle" (the import prompt's) is drawn flat, as a ring with a dot.
    bool isFlatToggle (const juce::Component& component)
    {
        // A missing property reads as false, so only components that set it get the flat style.
        return static_cast<bool> (component.getProperties()["flatToggle"]);
    }

    // The alpha is clamped to 0..1; the offset comes from getShadowOffset, so the shadow shifts
    // with hover and press.
    juce::DropShadow shadowFor (const juce::Component& component, float alpha, int radius)
    {
        return juce::DropShadow (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)), radius,
                                 Grelm2LookAndFeel::getShadowOffset (component));
    }
} // namespace

// Grows linearly with the editor's width: an editor 1000 pixels wide gives about 3.21. Outside any
// editor it is a flat 10.
float getDesignFontUnit (const juce::Component& component)
{
    if (const auto* editor = findEditor (component))
        return static_cast<float> (editor->getWidth()) * 0.0032113038f;
    return 10.0f;
}

// Design-pixel text heights for each "cat" property value. Categories 3 and 4 share 45, and any
// other value, negatives included, gets 36.
float getCategoryDesignHeight (int category) noexcept
{
    switch (category)
    {
        case 0: return 90.0f;
        case 1: return 50.0f;
        case 2: return 60.0f;
        case 3: return 45.0f;
        case 4: return 45.0f;
        case 5: return 60.0f;
        case 6: return 70.0f;
        default: return 36.0f;
    }
}

//==============================================================================
Grelm2LookAndFeel::Fonts::Fonts()
    : montserrat (makeEmbeddedFont (ProductFonts::MontserratRegular_ttf, ProductFonts::MontserratRegular_ttfSize)),
      azeretMono (makeEmbeddedFont (ProductFonts::AzeretMonoLight_ttf, ProductFonts::AzeretMonoLight_ttfSize))
{
    // The LFO panel's phase caption needs a "φ", which the face lacks.
    if (auto* typeface = montserrat.getTypefacePtr().get())
        addMissingGlyphs (*typeface);
}

// Each look-and-feel keeps the returned pointer in productFonts, keeping the faces alive while it
// lives. Because azeretMono and montserrat are initialised from productFonts in the constructor
// list, productFonts must be declared before them.
std::shared_ptr<Grelm2LookAndFeel::Fonts> Grelm2LookAndFeel::Fonts::getSharedInstance()
{
    return pluginCore::getSharedWhileHeld<Fonts>();
}

//==============================================================================
Grelm2LookAndFeel::Grelm2LookAndFeel()
    : productFonts (Fonts::getSharedInstance()),
      azeretMono (productFonts->azeretMono),
      montserrat (productFonts->montserrat)
{
    // Plain text uses Montserrat; value read-outs (sliders, combo boxes, control menus) use the
    // mono face.
    regularFont = montserrat;
    valueFont = azeretMono;
    // The colour entries copy background and mainColour as they stand when applyColours runs;
    // later changes to those members show only after another call.
    applyColours();
}

Grelm2LookAndFeel::~Grelm2LookAndFeel() = default;

void Grelm2LookAndFeel::applyColours()
{
    // Popup menu and alert text use menuBase.contrasting (0.8f), a light colour against the dark
    // menu base.
    const auto bg = background;
    const auto main = mainColour;
    const juce::Colour lightGrey (0xffd3d3d3);
    const juce::Colour menuBase (0xff171616);

    setColour (juce::PopupMenu::highlightedTextColourId, main);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfc161515));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff161515));
    setColour (juce::PopupMenu::headerTextColourId, menuBase);
    setColour (juce::PopupMenu::textColourId, menuBase.contrasting (0.8f));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff161515));
    setColour (juce::AlertWindow::textColourId, menuBase.contrasting (0.8f));
    setColour (juce::AlertWindow::outlineColourId, menuBase.contrasting (0.8f));
    setColour (juce::Label::textColourId, lightGrey.darker (0.05f));
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxTextColourId, lightGrey.darker (0.3f));
    setColour (juce::Slider::textBoxHighlightColourId, lightGrey.darker (0.3f).brighter (0.4f));
    setColour (juce::Slider::thumbColourId, main);
    setColour (juce::Slider::trackColourId, juce::Colour (0xff444444));
    setColour (juce::Slider::backgroundColourId, bg);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOnId, main);
    setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, lightGrey.darker (0.05f).brighter (0.4f));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222121));
    setColour (juce::ToggleButton::textColourId, lightGrey.darker (0.05f));
    setColour (juce::ScrollBar::thumbColourId, bg.contrasting (0.4f));
    setColour (pluginCore::UpdateChangeLogComponent::backgroundColourId, bg.darker (0.1f));
    setColour (pluginCore::DisplayTextComponent::backgroundColourId, bg.darker (0.4f));
    setColour (pluginCore::DisplayTextComponent::textColourId, bg.contrasting (1.0f));
    setColour (pluginCore::TooltipDisplayComponent::backgroundColourId, bg);
    setColour (pluginCore::TooltipDisplayComponent::textColourId, bg.contrasting (1.0f).darker (0.4f));
    setColour (pluginCore::TooltipDisplayComponent::emphasisedTextColourId, bg.contrasting (1.0f).brighter (0.4f));
    setColour (pluginCore::TooltipDisplayComponent::idleTextColourId, juce::Colour (0xfff08080));
    setColour (juce::TooltipWindow::textColourId, lightGrey.darker (0.05f));
    setColour (juce::BubbleComponent::backgroundColourId, bg.darker (0.05f));
    setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff444444));
    setColour (pluginCore::ColourIds::pluginHeaderBackground, bg.darker (0.12f));
    setColour (pluginCore::ColourIds::presetsBarBackground, bg.darker (0.12f));
    setColour (pluginCore::ColourIds::productFooterBackground, bg.darker (0.12f));
    setColour (pluginCore::FilledPathButton::pathOnColourId, main);
    setColour (pluginCore::FilledPathButton::pathColourId, juce::Colour (0xff444444));
    setColour (pluginCore::FilledPathButton::pathOverColourId, juce::Colour (0xff808080));
}

float Grelm2LookAndFeel::getFontScale (const juce::Component& component) const
{
    const auto& properties = component.getProperties();
    // Without "cat" the component gets category 3 (45 design pixels). The height is scaled by
    // editor height over designHeight, then by "fontScale". For example, category 1 (50), an
    // editor at half designHeight and a fontScale of 1.2 give 50 × 0.5 × 1.2 = 30.
    const auto category = properties.contains ("cat") ? static_cast<int> (properties["cat"]) : 3;
    auto height = getCategoryDesignHeight (category);

    if (const auto* editor = findEditor (component))
        height *= static_cast<float> (editor->getHeight()) / designHeight;

    const auto fontScale = properties.contains ("fontScale") ? static_cast<double> (properties["fontScale"]) : 1.0;
    return height * static_cast<float> (fontScale);
}

juce::Point<int> Grelm2LookAndFeel::getShadowOffset (const juce::Component& component)
{
    // A disabled or pressed component gets no offset, so its shadow sits directly beneath it and
    // it looks pushed in. Hover drops the shadow one pixel further (1, 2) than rest (1, 1).
    if (! component.isEnabled() || component.isMouseButtonDown (true))
        return {};
    if (component.isMouseOverOrDragging (true))
        return { 1, 2 };
    return { 1, 1 };
}

//==============================================================================
juce::Path Grelm2LookAndFeel::getTickShape (float height)
{
    // The tick is outlined in its own units, then stretched, with proportions not kept, to fill a
    // box 0.8h wide and 0.7h tall at (0.1h, 0.15h).
    juce::Path tick;
    tick.startNewSubPath (6.338f, 4.647f);
    tick.lineTo (7.749f, 3.942f);
    tick.lineTo (9.720f, 7.884f);
    tick.lineTo (8.309f, 7.884f);
    tick.lineTo (12.251f, 0.0f);
    tick.lineTo (13.662f, 0.705f);
    tick.lineTo (9.014f, 10.0f);
    tick.closeSubPath();

    tick.applyTransform (tick.getTransformToScaleToFit (0.1f * height, 0.15f * height, 0.8f * height, 0.7f * height, false));
    return tick;
}

//==============================================================================
void Grelm2LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool highlighted, bool down)
{
    // FilledPathButtons draw everything in drawFilledPathButton, so they get no background here.
    if (dynamic_cast<pluginCore::FilledPathButton*> (&button) != nullptr)
        return;

    const auto corner = getDesignFontUnit (button);
    // A button with keyboard focus is drawn more saturated (×1.3) than one without (×0.9).
    const auto saturation = button.hasKeyboardFocus (true) ? 1.3f : 0.9f;
    auto colour = backgroundColour.withMultipliedSaturation (saturation).withMultipliedAlpha (alphaFactor (button));

    // Buttons inside the plug-in header get a subtler hover and a faint darkening at rest.
    const bool inHeader = button.findParentComponentOfClass<pluginCore::PluginHeaderComponent>() != nullptr;

    // Pressed takes precedence over hover, and hover over the header's resting tint.
    if (down)
        colour = colour.contrasting (0.2f);
    else if (highlighted)
        colour = colour.contrasting (inHeader ? 0.02f : 0.05f);
    else if (inHeader)
        colour = colour.darker (0.02f);

    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    g.setColour (colour);

    // A standalone button is a rounded box inset 1.5 pixels, with width and height clamped at zero
    // so tiny buttons draw nothing rather than a negative box.
    if (! (left || right || top || bottom))
    {
        const juce::Rectangle<float> box (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f));
        g.fillRoundedRectangle (box, corner);
        if (inHeader)
        {
            g.setColour (colour.brighter (0.02f));
            g.drawRoundedRectangle (box, corner, 1.0f);
        }
        return;
    }

    juce::Path shape;
    // In a group, a corner is rounded only when neither of its sides is connected. For a button
    // connected on its left only, the two left corners are square and the two right corners
    // rounded.
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, corner, corner, ! (top || left), ! (top || right), ! (bottom || left),
                               ! (bottom || right));
    g.fillPath (shape);

    // Pressed or toggled grouped buttons get a one-pixel outline in the combo box focus colour.
    if (down || button.getToggleState())
    {
        g.setColour (button.findColour (juce::ComboBox::focusedOutlineColourId));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }
}

float Grelm2LookAndFeel::getTextHeightFitting (const juce::Component& component, float share) const
{
    // Outside any editor there is no size to scale from (the raw design height is 45 pixels): JUCE's
    // own windows drawn with this look-and-feel, such as the file chooser where the system has none,
    // get text that fits the component.
    auto height = getFontScale (component);

    if (findEditor (component) == nullptr)
        height = juce::jmin (height, share * static_cast<float> (component.getHeight()));

    // The clamp keeps the height positive even for a zero-height component.
    return juce::jlimit (0.1f, 10000.0f, height);
}

juce::Font Grelm2LookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // Outside an editor, button text is at most 60% of the button's height.
    return regularFont.withHeight (getTextHeightFitting (button, 0.6f));
}

void Grelm2LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());

    juce::Colour colour;
    // Toggled text uses the "on" colour. "Off" text is darkened by 0.4 when disabled and 0.1 at
    // rest, and not at all under the mouse, so hover brightens it.
    if (button.getToggleState())
        colour = button.findColour (juce::TextButton::textColourOnId);
    else
        colour = button.findColour (juce::TextButton::textColourOffId)
                     .darker (! button.isEnabled() ? 0.4f : (highlighted ? 0.0f : 0.1f));

    auto text = button.getButtonText();
    // Only the first letter is capitalised: "in" becomes "In" and the rest of the text is left
    // unchanged.
    if (text.isNotEmpty())
        text = text.substring (0, 1).toUpperCase() + text.substring (1);

    // The side inset is the design unit plus 2, truncated. The vertical inset is 30% of the height
    // capped at 4, so a 20-pixel button gets 4 rather than 6.
    auto insetX = static_cast<int> (getDesignFontUnit (button) + 2.0f);
    const auto insetY = juce::jmin (juce::roundToInt (0.3f * static_cast<float> (button.getHeight())), 4);

    // A short text in a narrow button (an LFO tab's letter at the smallest size) would otherwise lose
    // its one letter to an ellipsis: it may use the margins.
    if (font.getStringWidthFloat (text) > static_cast<float> (button.getWidth() - 2 * insetX))
        insetX = 0;

    const auto area = button.getLocalBounds().reduced (insetX, insetY);

    g.setFont (font);
    g.setColour (colour.withMultipliedAlpha (alphaFactor (button)));
    // The text may take up to two lines and is never squeezed horizontally (minimum scale 1.0). A
    // true "JustificationLeft" property aligns it left.
    g.drawFittedText (text, area,
                      static_cast<bool> (button.getProperties()["JustificationLeft"]) ? juce::Justification::centredLeft
                                                                                      : juce::Justification::centred,
                      2, 1.0f);
}

void Grelm2LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto h = static_cast<float> (button.getHeight());
    const auto w = static_cast<float> (button.getWidth());

    // The raised style casts a shadow from a disc covering the middle 75% of the square, its
    // strength tied to buttonBrightness.
    if (! isFlatToggle (button))
    {
        juce::Path ball;
        ball.addEllipse (0.125f * h, 0.125f * h, 0.75f * h, 0.75f * h);
        shadowFor (button, buttonBrightness (button, highlighted) * 0.6f, 2).drawForPath (g, ball);
    }

    // The tick box is a square as tall as the button, at its left edge.
    drawTickBox (g, button, 0.0f, 0.0f, h, h, button.getToggleState(), button.isEnabled(), highlighted, down);

    if (button.getButtonText().isEmpty())
        return;

    auto colour = button.findColour (juce::ToggleButton::textColourId);
    if (! button.isEnabled())
        colour = colour.darker (0.4f);

    // Label text starts 1.2 heights in, clear of the box. Its height comes straight from
    // getFontScale, not fitted to the component.
    const auto textX = juce::roundToInt (1.2f * h);
    g.setColour (colour);
    g.setFont (regularFont.withHeight (juce::jlimit (0.1f, 10000.0f, getFontScale (button))));
    g.drawFittedText (button.getButtonText(), textX, 0, static_cast<int> (w) - textX - 2, static_cast<int> (h),
                      juce::Justification::centredLeft, 10);
}

void Grelm2LookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                     bool ticked, bool, bool highlighted, bool)
{
    // t is an eighth of the box width. For w = 16, t = 2: the flat ring spans 4..12, its dot
    // 6..10, and the normal disc 2..14.
    const auto t = w / 8.0f;
    const bool enabled = component.isEnabled();
    // Disabled drawing sets alpha to 0.4 outright rather than multiplying the colour's own alpha.
    const auto alpha = enabled ? 1.0f : 0.4f;

    const auto thumbColour = [&]
    {
        // The lookup searches parent components, so a thumb colour set on an enclosing section
        // applies here.
        auto thumb = component.findColour (juce::Slider::thumbColourId, true);
        return highlighted && enabled ? thumb.brighter (0.4f) : thumb;
    };

    if (isFlatToggle (component))
    {
        auto ring = component.findColour (juce::Slider::trackColourId, true);
        if (highlighted)
            ring = ring.darker (0.1f);
        g.setColour (ring.withAlpha (alpha));
        g.fillEllipse (x + 2.0f * t, y + 2.0f * t, w - 4.0f * t, h - 4.0f * t);

        if (ticked)
        {
            g.setColour (thumbColour().withAlpha (alpha));
            g.fillEllipse (x + 3.0f * t, y + 3.0f * t, w - 6.0f * t, h - 6.0f * t);
        }
        return;
    }

    juce::Colour colour;
    if (ticked)
        colour = thumbColour();
    else
    {
        // Unticked and under the mouse, the disc takes the darkened path-over colour; at rest it
        // takes the track colour.
        colour = highlighted ? component.findColour (pluginCore::FilledPathButton::pathOverColourId).darker (0.4f)
                             : component.findColour (juce::Slider::trackColourId, true);
    }

    g.setColour (colour.withAlpha (alpha));
    g.fillEllipse (x + t, y + t, w - 2.0f * t, h - 2.0f * t);
}

void Grelm2LookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool)
{
    // Only a shadow of the current image's outline is drawn; there is no background fill.
    if (auto* image = button.getCurrentImage())
        shadowFor (button, buttonBrightness (button, highlighted), 2).drawForPath (g, image->getOutlineAsPath());
}

//==============================================================================
juce::CaretComponent* Grelm2LookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The caller takes ownership of the returned caret, as with JUCE's own version.
    auto* caret = new MyCaretComponent (keyFocusOwner);
    caret->caretWidth = 2;

    // The caret colour contrasts with both the highlight and the highlighted text, so it stays
    // visible over a selection. Without a focus owner it keeps its default colour.
    if (keyFocusOwner != nullptr)
        caret->setColour (juce::CaretComponent::caretColourId,
                          juce::Colour::contrasting (keyFocusOwner->findColour (juce::TextEditor::highlightColourId),
                                                     keyFocusOwner->findColour (juce::TextEditor::highlightedTextColourId)));
    return caret;
}

//==============================================================================
juce::Font Grelm2LookAndFeel::getAlertWindowTitleFont() { return montserrat.withHeight (18.0f); }
// Alert window fonts use fixed pixel heights (18, 16, 14) and do not scale with the editor.
juce::Font Grelm2LookAndFeel::getAlertWindowMessageFont() { return montserrat.withHeight (16.0f); }
juce::Font Grelm2LookAndFeel::getAlertWindowFont() { return montserrat.withHeight (14.0f); }

//==============================================================================
void Grelm2LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    // The menu background has 4-pixel rounded corners.
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 4.0f);
}

void Grelm2LookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted,
                                                      const juce::PopupMenu::Item& item,
                                                      const juce::PopupMenu::Options& options)
{
    // A separator is a one-pixel line inset 2 pixels at each side, near mid-height; jmin keeps it
    // inside the row even when the row is very short.
    if (item.isSeparator)
    {
        const auto h = juce::jmax (0, area.getHeight());
        g.setColour (juce::Colour (0x66444444));
        g.fillRect (area.getX() + 2, area.getY() + juce::jmin (h, h / 2 - 1), juce::jmax (0, area.getWidth() - 4), 1);
        return;
    }

    const auto* target = options.getTargetComponent();
    const auto textColour = findColour (juce::PopupMenu::textColourId);
    // The highlight text colour comes from the menu's target component when there is one, so a
    // control's section colour carries into its menu.
    const auto highlightTextColour = target != nullptr ? target->findColour (juce::PopupMenu::highlightedTextColourId, true)
                                                       : findColour (juce::PopupMenu::highlightedTextColourId);
    const auto r = area.reduced (1);

    // A ticked item gets the full highlight background; a hovered one only about a fifth of its
    // opacity (51 of 255).
    if (highlighted || item.isTicked)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .withAlpha (static_cast<juce::uint8> (item.isTicked ? 255 : 51)));
        g.fillRect (r);
    }

    // Menus opened from a control show values (note lengths, waveforms, choices) in the value face.
    auto font = target != nullptr && target->findParentComponentOfClass<pluginCore::PluginHeaderComponent>() == nullptr
                    ? valueFont
                    : getPopupMenuFont();
    // The fitted height is further capped at 65% of the row height and clamped to stay positive.
    const auto fitted = static_cast<float> (getFittedFontHeight (font, area.getWidth(), area.getHeight(), item.text));
    font.setHeight (juce::jlimit (0.1f, 10000.0f, juce::jmin (fitted, 0.65f * static_cast<float> (area.getHeight()))));

    // The left indent is half the reduced row height, bounded by its width: a 24-pixel row,
    // reduced to 22, is indented 11 plus 1.
    const auto pad = juce::jmin (r.getWidth(), r.getHeight() / 2);
    auto textArea = juce::Rectangle<int> (r.getX() + pad + 1, r.getY(), r.getWidth() - pad, r.getHeight());
    const auto opacity = item.isEnabled ? 1.0f : 0.4f;

    // The arrow is drawn for a non-empty submenu and also for any item whose ID is 0.
    const bool hasSubMenu = (item.subMenu != nullptr && item.subMenu->getNumItems() > 0) || item.itemID == 0;
    if (hasSubMenu)
    {
        // The arrow is sized from the menu font's ascent (60%), reserved from the right of the
        // text area, and points right from that edge.
        const auto a = 0.6f * getPopupMenuFont().getAscent();
        textArea.removeFromRight (static_cast<int> (a));
        const auto ax = static_cast<float> (textArea.getRight());
        const auto cy = static_cast<float> (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (ax, cy - a / 2.0f, ax, cy + a / 2.0f, ax + 0.6f * a, cy);
        g.setColour ((item.isTicked ? highlightTextColour : textColour).withMultipliedAlpha (opacity));
        g.fillPath (arrow);
    }

    // This keeps a 3-pixel right margin for both the item text and the shortcut.
    textArea.removeFromRight (3);
    g.setColour ((highlighted || item.isTicked ? highlightTextColour : textColour).withMultipliedAlpha (opacity));
    g.setFont (font);
    g.drawFittedText (item.text, textArea, juce::Justification::centredLeft, 1);

    if (item.shortcutKeyDescription.isNotEmpty())
    {
        // Shortcut text is right-aligned in the same area, at 75% height and 95% width.
        g.setFont (font.withHeight (0.75f * font.getHeight()).withHorizontalScale (0.95f));
        g.drawText (item.shortcutKeyDescription, textArea, juce::Justification::centredRight, true);
    }
}

void Grelm2LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& name)
{
    const auto colour = findColour (juce::PopupMenu::headerTextColourId);
    // The header's band is a strong contrast of the header text colour, and the text is drawn in
    // that colour itself.
    g.setColour (colour.contrasting (0.65f));
    g.fillRect (area);

    // e is a 20% inset that sets the left margin and places the text toward the bottom-left.
    const auto e = static_cast<int> (0.2f * static_cast<float> (area.getHeight()));
    g.setFont (getPopupMenuFont());
    g.setColour (colour);
    g.drawFittedText (name, area.getX() + e, area.getY() + e / 2, area.getWidth() - e, area.getHeight() - e,
                      juce::Justification::bottomLeft, 1);
}

juce::Font Grelm2LookAndFeel::getPopupMenuFont()
{
    // The height is a sixtieth of editorWidth as last stored, but at least 11: 900 gives 15, and
    // 600 gives 11, not 10.
    return regularFont.withHeight (juce::jmax (11.0f, static_cast<float> (editorWidth) / 60.0f));
}

void Grelm2LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator is a tenth of the standard height, or 10 when no standard height (below 1)
        // is given.
        idealHeight = standardMenuItemHeight < 1 ? 10 : standardMenuItemHeight / 10;
        return;
    }

    // With no standard height, rows are 80% of the menu font height. Width is one height plus the
    // text measured at 75% height, but at least two heights: height 20 and text 50.3 pixels wide
    // give 71.
    const auto height = standardMenuItemHeight > 0 ? standardMenuItemHeight
                                                   : juce::roundToInt (0.8f * getPopupMenuFont().getHeight());
    const auto font = getPopupMenuFont().withHeight (juce::jlimit (0.1f, 10000.0f, 0.75f * static_cast<float> (height)));

    idealHeight = height;
    idealWidth = juce::jmax (2 * height, height + static_cast<int> (std::ceil (font.getStringWidthFloat (text))));
}

int Grelm2LookAndFeel::getPopupMenuBorderSize()
{
    // Menus have a fixed 3-pixel border.
    return 3;
}

//==============================================================================
void Grelm2LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The corner radius is a third of the height.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height),
                            static_cast<float> (height) / 3.0f);
}

void Grelm2LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto h = box.getHeight();
    // The label is inset h/4 on the left and is h/2 narrower, leaving equal margins on both sides.
    label.setBounds (h / 4, 0, box.getWidth() - h / 2, h);
    label.setFont (getComboBoxFont (box));
}

// withParentComponent gets null when the box is not inside an editor, and the menu then opens as
// its own window.
juce::PopupMenu::Options Grelm2LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Opens inside the plug-in window, without scrolling to the chosen item.
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withItemThatMustBeVisible (0)
        .withTargetComponent (&box)
        .withParentComponent (box.findParentComponentOfClass<juce::AudioProcessorEditor>());
}

//==============================================================================
void Grelm2LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Labels outside sliders keep the base look-and-feel's drawing.
    if (label.findParentComponentOfClass<juce::Slider>() == nullptr)
    {
        pluginCore::LookAndFeel::drawLabel (g, label);
        return;
    }

    // A value read-out: the number in full colour, the unit after a narrow space and faded.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its text editor shows the text, so only the outline is
    // drawn.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
        {
            g.setColour (label.findColour (juce::Label::outlineColourId));
            g.drawRect (label.getLocalBounds());
        }
        return;
    }

    const auto alpha = label.isEnabled() ? 1.0f : 0.4f;
    const auto colour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    const auto text = label.getText();

    juce::String number, unit;
    // Without this case, "-inf dB" would split after its leading minus into number "-" and unit
    // "inf dB".
    if (text.startsWith ("-inf"))
    {
        number = "-inf";
    }
    else
    {
        // The split falls after the last digit, minus or dot. "12.5 Hz" gives number "12.5" and
        // unit "Hz". Text with no such character, such as "Off", gives an empty number and is
        // drawn wholly as a faded unit.
        const auto split = text.lastIndexOfAnyOf ("-0123456789.") + 1;
        number = text.substring (0, split);
        unit = text.substring (split).trimStart();
    }

    // A read-out wider than its box (a narrow fader's) shrinks rather than losing its ends.
    auto font = getLabelFont (label);
    // This measures exactly what is drawn: the number, a quarter-height space, then the unit.
    const auto widthAt = [&number, &unit] (const juce::Font& f)
    {
        auto width = f.getStringWidthFloat (number);
        if (unit.isNotEmpty())
            width += f.withHeight (0.25f * f.getHeight()).getStringWidthFloat (" ") + f.getStringWidthFloat (unit);
        return width;
    };
    const auto room = area.getWidth() - 2.0f; // a pixel clear at each end
    // The font shrinks in proportion: room 40, width 50 and height 12 give 9.6. Nothing changes
    // when there is no room at all.
    if (const auto width = widthAt (font); width > room && room > 0.0f)
        font.setHeight (juce::jmax (0.1f, font.getHeight() * room / width));

    juce::AttributedString string;
    // The read-out stays on one line.
    string.setJustification (label.getJustificationType());
    string.setWordWrap (juce::AttributedString::none);

    if (number.isNotEmpty())
        string.append (number, font, colour);

    if (unit.isNotEmpty())
    {
        string.append (" ", font.withHeight (0.25f * font.getHeight()), colour);
        // The unit is drawn at 45% of the number's alpha.
        string.append (unit, font, colour.withMultipliedAlpha (0.45f));
    }

    string.draw (g, area);

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

juce::Font Grelm2LookAndFeel::getLabelFont (juce::Label& label)
{
    // Value displays (inside a slider or combo box) use the mono face, up to 75% of the label
    // height outside an editor.
    const bool showsValue = label.findParentComponentOfClass<juce::Slider>() != nullptr
                         || label.findParentComponentOfClass<juce::ComboBox>() != nullptr;
    return (showsValue ? valueFont : regularFont).withHeight (getTextHeightFitting (label, 0.75f));
}

//==============================================================================
void Grelm2LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto track = findColour (juce::Slider::trackColourId);
    g.setColour ((isMouseOver || isMouseDragging) ? track.brighter (0.2f) : track.darker (0.2f));

    // The grip is three dots of a 2×2 grid, the top-left omitted; each dot is 22% of the smaller
    // side, rounded. A 16×16 corner gets 4-pixel dots at (8,8), (8,0) and (0,8).
    const auto d = static_cast<float> (juce::roundToInt (0.22f * static_cast<float> (juce::jmin (w, h))));
    const auto hw = static_cast<float> (w) / 2.0f;
    const auto hh = static_cast<float> (h) / 2.0f;
    g.fillEllipse (hw, hh, d, d);
    g.fillEllipse (hw, 0.0f, d, d);
    g.fillEllipse (0.0f, hh, d, d);
}

void Grelm2LookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    // With an empty border nothing is drawn. Otherwise the interior is excluded so only the frame
    // band is stroked, and the saved state restores the clip afterwards.
    if (border.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.excludeClipRegion (border.subtractedFrom (juce::Rectangle<int> (w, h)));
    g.setColour (background.contrasting (0.05f));
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (w) - 1.0f, static_cast<float> (h) - 1.0f, 3.0f, 1.0f);
}

//==============================================================================
void Grelm2LookAndFeel::drawFilledPathButton (juce::Graphics& g, juce::Button& button, bool highlighted, bool down,
                                              const juce::BorderSize<int>& insets)
{
    // Only FilledPathButtons are drawn; any other button is ignored.
    auto* pathButton = dynamic_cast<pluginCore::FilledPathButton*> (&button);
    if (pathButton == nullptr)
        return;

    const bool enabled = button.isEnabled();
    // Disabled buttons never show the hover state.
    highlighted = highlighted && enabled;

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // Margins are 10% of each side, capped at 3 pixels, plus the given insets; the sizes are
    // clamped at zero.
    const auto mx = juce::jmin (juce::roundToInt (0.1f * static_cast<float> (w)), 3);
    const auto my = juce::jmin (juce::roundToInt (0.1f * static_cast<float> (h)), 3);

    auto area = juce::Rectangle<float> (static_cast<float> (mx + insets.getLeft()), static_cast<float> (my + insets.getTop()),
                                        static_cast<float> (juce::jmax (w - 2 * mx, 0) - insets.getLeftAndRight()),
                                        static_cast<float> (juce::jmax (h - 2 * my, 0) - insets.getTopAndBottom()));

    // Never quite full size: there is room for the shadow and for the hover growth.
    const auto overProgress = pluginCore::GenericComponentAnimator::getMouseOverProgress (button, highlighted ? 1.0f : 0.0f);
    // The path fills 90% of the area at rest, growing to 91% as the hover animation completes.
    const auto scale = 0.9f + 0.01f * overProgress;
    area = area.withSizeKeepingCentre (area.getWidth() * scale, area.getHeight() * scale);

    if (area.isEmpty())
        return;

    // Buttons triggered on mouse-down show "on" only from their toggle state; others also while
    // held down.
    const bool on = button.getTriggeredOnMouseDown() ? button.getToggleState() : (button.getToggleState() || down);

    juce::Colour colour;
    if (on)
        colour = button.findColour (pluginCore::FilledPathButton::pathOnColourId);
    else if (overProgress >= 0.0f && overProgress <= 1.0f)
        colour = button.findColour (pluginCore::FilledPathButton::pathColourId)
                     .interpolatedWith (button.findColour (pluginCore::FilledPathButton::pathOverColourId), overProgress);
    else
        colour = button.findColour (highlighted ? pluginCore::FilledPathButton::pathOverColourId
                                                : pluginCore::FilledPathButton::pathColourId);

    if (! enabled)
        colour = colour.withAlpha (static_cast<juce::uint8> (juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.5f))));

    // The on, hover and normal paths are chosen in that order, and an empty path draws nothing.
    auto path = on ? pathButton->getDownPath() : (highlighted ? pathButton->getOverPath() : pathButton->getNormalPath());
    if (path.isEmpty())
        return;

    // The path is scaled to fit the area, keeping its proportions, and centred.
    path.applyTransform (path.getTransformToScaleToFit (area, true, juce::Justification::centred));

    // "rotate" is in turns; a missing property reads as 0 and means no rotation. The angle follows
    // the press or hover animation: rotate 0.5 at progress 0.5 gives a quarter turn.
    const auto turns = static_cast<float> (static_cast<double> (button.getProperties()["rotate"]));
    if (turns != 0.0f)
    {
        const auto progress = static_cast<bool> (button.getProperties()["animateOnMouseDown"])
                                  ? pluginCore::GenericComponentAnimator::getMouseDownProgress (button, 1.0f)
                                  : pluginCore::GenericComponentAnimator::getMouseOverProgress (button, 1.0f);
        path.applyTransform (juce::AffineTransform::rotation (progress * turns * juce::MathConstants<float>::twoPi,
                                                              area.getCentreX(), area.getCentreY()));
    }

    // The shadow is drawn before the fill so it lies beneath the path.
    shadowFor (button, buttonBrightness (button, highlighted), 2).drawForPath (g, path);

    g.setColour (colour);
    g.fillPath (path);

    if (on)
        g.strokePath (path, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
void Grelm2LookAndFeel::layoutPresetsBar (pluginCore::PresetsBar& bar, juce::Button& nameButton,
                                          juce::Button& previousButton, juce::Button& nextButton)
{
    // The preset name uses category 6, the largest design height (70).
    nameButton.getProperties().set ("cat", 6);
    nameButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff121314));

    const auto w = bar.getWidth();
    const auto h = bar.getHeight();
    // The arrows are inset by a sixth of the height top and bottom.
    const auto c = h / 6;
    const auto ah = juce::jmax (h - 2 * c, 0);

    // Compact layout: w 200 and h 30 give arrows 21 wide at 179 and 158, a 3-pixel gap, and the
    // name across 0..155 at full height.
    if (bar.isCompactMenu())
    {
        // Both arrows at the right end.
        const auto s = juce::roundToInt (0.7 * h);
        const auto nw = juce::jmin (w, s);
        nextButton.setBounds (w - nw, c, nw, ah);
        auto rest = w - nw;
        const auto pw = juce::jmin (rest, s);
        previousButton.setBounds (rest - pw, c, pw, ah);
        rest -= pw;
        rest -= juce::jmin (rest, juce::roundToInt (0.1 * h));
        nameButton.setBounds (0, 0, rest, h);
        return;
    }

    // Normal layout: square arrows at each end and the name between them; w 200 and h 30 put the
    // name across 30..170.
    const auto pw = juce::jmin (w, h);
    previousButton.setBounds (0, c, pw, ah);
    const auto n = juce::jmin (w - pw, h);
    nextButton.setBounds (w - n, c, n, ah);
    nameButton.setBounds (pw, 0, w - pw - n, h);
}

namespace
{
    struct HeaderStrip
    {
        int x, y, w, h;
    };

    // The logos at both ends, and the strip in the middle that holds the rest.
    HeaderStrip layoutLogosAndStrip (const juce::Component& header, juce::Button& makerLogo, juce::Button& productLogo,
                                     bool withMenuButton)
    {
        const auto w = header.getWidth();
        const auto h = header.getHeight();
        // Each logo takes up to a fifth of the width and is pushed outward by h/5. The strip is
        // the middle 60% by 70%, further inset by 18% (menu) or 23% of its width and 10% of its
        // height. With w 1000, h 50 and no menu, the product logo lands at (23,0,125,50), the
        // maker logo at (810,10,200,30) and the strip at (338,10,324,30).
        const auto m = static_cast<int> (0.2 * w);
        const auto lm = juce::jmin (w, m / 6);
        const auto r = juce::jmin (static_cast<int> (m / 1.6), w - lm);
        productLogo.setBounds (lm - h / 5, 0, r, h);

        const auto mw = juce::jmin (w - lm - r, m);
        const auto my = static_cast<int> (0.2 * h);
        makerLogo.setBounds (w - mw + h / 5, my, mw, juce::jmax (h - 2 * my, 0));

        const auto cx0 = static_cast<int> (0.2 * w);
        const auto cw0 = juce::jmax (w - 2 * cx0, 0);
        const auto ix = static_cast<int> ((withMenuButton ? 0.18 : 0.23) * cw0);
        const auto cy0 = static_cast<int> (0.15 * h);
        const auto ch0 = juce::jmax (h - 2 * cy0, 0);
        const auto iy = static_cast<int> (0.1 * ch0);
        return { cx0 + ix, cy0 + iy, juce::jmax (cw0 - 2 * ix, 0), juce::jmax (ch0 - 2 * iy, 0) };
    }

    void layoutAroundPresetsBar (const HeaderStrip& strip, const juce::Rectangle<int>& bar, bool withMenuButton,
                                 juce::Button& undoButton, juce::Button& redoButton, juce::Button& randomizeButton,
                                 juce::Button& aButton, juce::Button& copyABButton, juce::Button& bButton)
    {
        const auto cy = strip.y, ch = strip.h;
        // u, 65% of the strip height, is the slot width. Undo and redo sit 4u and 3u left of the
        // bar, or 5u and 4u with a menu button. A, copy and B fill three u-wide cells starting u
        // right of the bar, and randomise sits at 5u. With a strip height of 30, u is 20.
        const auto u = juce::roundToInt (0.65 * ch);
        const auto pbx = bar.getX();
        const auto undoSlot = withMenuButton ? 5 : 4;
        undoButton.setBounds (pbx - undoSlot * u, cy, u, ch);
        redoButton.setBounds (pbx - (undoSlot - 1) * u, cy, u, ch);

        const auto x0 = bar.getRight() + u;
        const auto a = juce::roundToInt (0.7 * u);
        const auto c = juce::roundToInt (0.85 * u);
        // A and B are 70% of a slot and copy 85%, each centred in its cell.
        aButton.setBounds (x0 + (u - a) / 2, cy + (ch - a) / 2, a, a);
        copyABButton.setBounds (x0 + u + (u - c) / 2, cy + (ch - c) / 2, c, c);
        bButton.setBounds (x0 + 2 * u + (u - a) / 2, cy + (ch - a) / 2, a, a);

        randomizeButton.setBounds (bar.getRight() + 5 * u, cy, juce::jmax (static_cast<int> (0.8 * ch), 0), ch);
    }
} // namespace

void Grelm2LookAndFeel::layoutPluginHeaderWithMenuButton (pluginCore::PluginHeaderComponent& header,
                                                          juce::Button& menuButton, pluginCore::PresetsBar& presetsBar,
                                                          juce::Button& undoButton, juce::Button& redoButton,
                                                          juce::Button& makerLogoButton, juce::Button& productLogoButton,
                                                          juce::Button& randomizeButton, juce::Button& aButton,
                                                          juce::Button& copyABButton, juce::Button& bButton)
{
    const auto strip = layoutLogosAndStrip (header, makerLogoButton, productLogoButton, true);

    // The menu button takes a square of side s at the strip's start, inset by a sixth. An empty
    // square and a 20% gap are reserved, and the bar gets the rest. A (308,10,384,30) strip gives
    // the menu (313,15,20,20) and the bar (344,10,318,30).
    const auto s = juce::jmin (strip.w, strip.h);
    menuButton.setBounds (strip.x + s / 6, strip.y + strip.h / 6, s - 2 * (s / 6), strip.h - 2 * (strip.h / 6));
    auto rest = strip.w - s;
    rest -= juce::jmin (rest, strip.h); // an empty square at the strip's right end
    const auto gap = juce::jmin (juce::roundToInt (0.2 * s), rest);
    presetsBar.setBounds (strip.x + s + gap, strip.y, rest - gap, strip.h);

    layoutAroundPresetsBar (strip, presetsBar.getBounds(), true, undoButton, redoButton, randomizeButton, aButton,
                            copyABButton, bButton);
}

void Grelm2LookAndFeel::layoutPluginHeader (pluginCore::PluginHeaderComponent& header, pluginCore::PresetsBar& presetsBar,
                                            juce::Button& undoButton, juce::Button& redoButton,
                                            juce::Button& makerLogoButton, juce::Button& productLogoButton,
                                            juce::Button& randomizeButton, juce::Button& aButton,
                                            juce::Button& copyABButton, juce::Button& bButton)
{
    const auto strip = layoutLogosAndStrip (header, makerLogoButton, productLogoButton, false);
    // Without a menu button the presets bar takes the whole strip.
    presetsBar.setBounds (strip.x, strip.y, strip.w, strip.h);
    layoutAroundPresetsBar (strip, presetsBar.getBounds(), false, undoButton, redoButton, randomizeButton, aButton,
                            copyABButton, bButton);
}
} // namespace zv::Grelm2
