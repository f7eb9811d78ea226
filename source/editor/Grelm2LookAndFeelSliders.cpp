// The knob and slider drawing of the product look-and-feel: rings with the modulation segment and the
// LFO dots, filled knobs, linear sliders, the value text over a knob and the value bubble.

#include "editor/Grelm2LookAndFeel.h"

#include "editor/KnobDrawing.h"
#include "editor/KnobDrawingSources.h"
#include "editor_framework/ComponentMouseAnimator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace zv::Grelm2
{
namespace
{
    // Takes the four rotary styles and no other; the label forwards mouse input only to sliders
    // that pass this test, so linear sliders keep the plain label behaviour.
    bool isRotary (juce::Slider::SliderStyle style) noexcept
    {
        return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
            || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
    }

    // Takes the four vertical styles; drawLinearSlider and getSliderLayout send every other style
    // down their horizontal path.
    bool isVertical (juce::Slider::SliderStyle style) noexcept
    {
        return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
            || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
    }

    // Angles run clockwise from twelve o'clock, matching the angles JUCE passes to
    // drawRotarySlider: angle 0 gives (cx, cy - radius), and pi/2 gives (cx + radius, cy).
    juce::Point<float> pointAt (float cx, float cy, float radius, float angle) noexcept
    {
        return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
    }

    // The disc is centred on the point, so a disc of the ring's thickness placed at the ring's
    // middle radius rounds off a segment end.
    void addDisc (juce::Path& path, juce::Point<float> centre, float diameter)
    {
        path.addEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
    }

    // The per-paint state shared by the rotary and linear drawing, computed once from the slider
    // by lookOf.
    struct SliderLook
    {
        float alpha;     // 0.5 when disabled
        bool hover;      // under the mouse or dragged, and enabled
        float progress;  // of the hover animation
    };

    // The hover test passes true so that the value label, a child of the slider, also counts as
    // under the mouse; the animator is asked to move toward 1 while hovering and toward 0
    // otherwise, and its current progress drives the hover growth and brightening.
    SliderLook lookOf (const juce::Slider& slider)
    {
        SliderLook look;
        look.alpha = slider.isEnabled() ? 1.0f : 0.5f;
        look.hover = slider.isEnabled() && slider.isMouseOverOrDragging (true);
        look.progress = pluginCore::GenericComponentAnimator::getMouseOverProgress (slider, look.hover ? 1.0f : 0.0f);
        return look;
    }
} // namespace

//==============================================================================
int countTrailDots (float movement, int waveform) noexcept
{
    // Counts one dot per 0.05 of movement, from 1 to 20: a movement of 0.12 gives ceil(2.4) = 3
    // dots, 0.03 gives 1 and 1.5 gives 20; the sign of the movement is ignored.
    const auto distance = std::abs (movement);
    const auto n = juce::jlimit (1, 20, static_cast<int> (std::ceil (distance / 0.05f)));

    // A single step means the dot barely moved, so no trail is drawn at all rather than one dot on
    // top of the current one.
    if (n == 1)
        return 0;
    // A ramp jumping back from its end to its start is no movement to draw.
    if ((waveform == 3 || waveform == 4) && distance > 0.55f)
        return 0;
    return n;
}

// Returns the angle where the thumb-coloured part of the ring gives way to the modulation-coloured
// part: with start -2.4, value 1.2 and modulation 0.25 it gives -2.4 + 3.6 * 0.75 = 0.3, so the
// last quarter of the travel is swept; modulation 1 returns the start angle.
float modulationSplitAngle (float startAngle, float valueAngle, float modulation) noexcept
{
    return startAngle + (valueAngle - startAngle) * (1.0f - modulation);
}

float lfoDotAngle (float valueAngle, float span, float output) noexcept
{
    return valueAngle - span * juce::jlimit (0.0f, 1.0f, output);
}

//==============================================================================
void Grelm2LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    // Paints either a filled knob with a pointer or a ring whose value part is split into a
    // thumb-coloured base and a modulation-coloured sweep, with the two LFO dots along the sweep.
    const auto look = lookOf (slider);
    const auto cx = static_cast<float> (x) + static_cast<float> (width) / 2.0f;
    const auto cy = static_cast<float> (y) + static_cast<float> (height) / 2.0f;
    // For a 100 by 80 knob e is 79 at rest and reaches 80 when the hover animation completes, so
    // every size below grows with the hover.
    const auto e = static_cast<float> (juce::jmin (width, height)) - 1.0f + look.progress; // grows under the mouse
    // The value angle, linear in the proportional position between the start and end angles.
    const auto va = startAngle + pos * (endAngle - startAngle);

    const auto trackColour = slider.findColour (juce::Slider::trackColourId, true).brighter (0.05f * look.progress)
                                 .withMultipliedAlpha (look.alpha);
    auto thumbColour = slider.findColour (juce::Slider::thumbColourId, true).withMultipliedAlpha (look.alpha);
    if (! slider.isEnabled())
        thumbColour = thumbColour.darker (0.4f);
    if (look.hover)
        thumbColour = thumbColour.brighter (0.06f);

    // A slider without the "filled" property reads a void value, which converts to false, so the
    // ring is the default drawing.
    if (static_cast<bool> (slider.getProperties()["filled"]))
    {
        g.setColour (trackColour);
        g.fillEllipse (cx - e / 2.0f, cy - e / 2.0f, e, e);

        const auto m = juce::jmax (1.0f, 0.1f * e);
        juce::Path pointer;
        pointer.addRoundedRectangle (-m / 2.0f, cy - e, m, 0.35f * e, 1.0f);
        g.setColour (thumbColour);
        // The pointer is built around the origin so that rotating it by the value angle turns it
        // about the knob centre before it is moved there.
        g.fillPath (pointer, juce::AffineTransform::rotation (va).translated (cx, cy));
        return;
    }

    // For e = 80: outer 36, thickness 3.04, middle 34.48 and an inner proportion of about 0.916,
    // the form addPieSegment needs to cut a ring band of that thickness.
    const auto outer = 0.45f * e;
    const auto thickness = 0.038f * e;
    const auto middle = outer - thickness / 2.0f;
    const auto inner = (outer - thickness) / outer;

    juce::Path arc;
    arc.addCentredArc (cx, cy, middle, middle, 0.0f, startAngle, endAngle, true);
    juce::Path travel;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (travel, arc);
    // The shadow is drawn from the stroked full travel only, before any fill, so the value and
    // modulation segments sit on top of it.
    juce::DropShadow (juce::Colours::black.withAlpha (look.alpha * 0.4f), 1, getShadowOffset (slider)).drawForPath (g, travel);
    g.setColour (trackColour);
    g.fillPath (travel);

    const auto segment = [&] (float from, float to)
    {
        juce::Path path;
        path.addPieSegment (cx - outer, cy - outer, 2.0f * outer, 2.0f * outer, from, to, inner);
        return path;
    };
    const auto end = [&] (juce::Path& path, float angle) { addDisc (path, pointAt (cx, cy, middle, angle), thickness); };

    // A missing "mod" property reads as a void value that converts to 0, which draws the plain
    // unmodulated ring.
    const auto modulation = static_cast<float> (static_cast<double> (slider.getProperties()["mod"]));

    if (modulation <= 0.0f)
    {
        auto value = segment (startAngle, va);
        end (value, startAngle);
        end (value, va);
        g.setColour (thumbColour);
        g.fillPath (value);
        return;
    }

    // Modulation above 1 is clamped so the split angle never passes the start angle.
    const auto md = juce::jmin (modulation, 1.0f);
    const auto modColour = slider.findColour (juce::Slider::rotarySliderFillColourId, true).withMultipliedAlpha (look.alpha);
    const auto sa = modulationSplitAngle (startAngle, va, md);

    auto base = segment (startAngle, sa);
    auto swept = segment (sa, va);
    // At full modulation the split equals the start angle and the base segment is empty, so the
    // start cap goes on the swept segment instead.
    end (startAngle < sa ? base : swept, startAngle);
    end (swept, va);

    g.setColour (modColour);
    g.fillPath (swept);
    g.setColour (thumbColour);
    g.fillPath (base);

    // The dots are only drawn when some parent component implements ModulationDotsSource; without
    // one, the split ring is the whole drawing.
    const auto* source = slider.findParentComponentOfClass<ModulationDotsSource>();
    if (source == nullptr)
        return;

    const auto dots = source->getModulationDots();
    // The dot radius follows half the ring thickness but never drops below 1.5 pixels, so dots
    // stay visible on small knobs.
    const auto r = juce::jmax (thickness / 2.0f, 1.5f);
    const auto span = (va - startAngle) * md;
    // A trail needs a previous position, permission from the source and no pending snap; otherwise
    // only the current dot is drawn.
    const bool trail = dots.hasPrevious && dots.trailAllowed && dots.snapPending == 0;

    const auto drawChannel = [&] (float displayed, float previous, float radius)
    {
        const auto z = lfoDotAngle (va, span, displayed);

        if (trail)
        {
            const auto zp = lfoDotAngle (va, span, previous);
            // The trail works in angles, so countTrailDots sees radians: a move of 0.12 radians
            // gives 3 dots at zp, zp + 0.04 and zp + 0.08, each fainter by a factor of 0.99.
            const auto d = z - zp;
            const auto n = countTrailDots (d, dots.lfoWaveform);
            for (int i = 0; i < n; ++i)
            {
                juce::Path dot;
                addDisc (dot, pointAt (cx, cy, radius, zp + static_cast<float> (i) / static_cast<float> (n) * d), 2.0f * r);
                // Each older trail dot fades by a further 0.99, and the alpha also carries the
                // disabled dimming.
                g.setColour (modColour.withAlpha (look.alpha * std::pow (0.99f, static_cast<float> (i + 1))));
                g.fillPath (dot);
            }
        }

        juce::Path dot;
        addDisc (dot, pointAt (cx, cy, radius, z), 2.0f * r);
        g.setColour (modColour);
        g.fillPath (dot);
    };

    // The left channel orbits just outside the ring and the right just inside, each offset by 1.5
    // dot radii so the dots clear the ring band.
    drawChannel (dots.displayedLeft, dots.previousLeft, outer + 1.5f * r);             // outside the ring
    drawChannel (dots.displayedRight, dots.previousRight, outer - thickness - 1.5f * r); // inside it
}

//==============================================================================
void Grelm2LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float minPos,
                                          float maxPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Draws a rounded track with its shadow and a value bar over it; hover brightens the track
    // and, when the bar is wide enough, adds a knob disc at its moving end.
    const auto look = lookOf (slider);
    const auto trackColour = slider.findColour (juce::Slider::trackColourId, true).brighter (0.15f * look.progress)
                                 .withMultipliedAlpha (look.alpha);
    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId, true).withMultipliedAlpha (look.alpha);
    const juce::DropShadow shadow (juce::Colour (0x33000000), 1, getShadowOffset (slider));

    const auto fillRounded = [&g] (juce::Rectangle<float> area, float corner, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (area, corner);
    };
    const auto trackShape = [&shadow, &g] (juce::Rectangle<float> area, float corner)
    {
        juce::Path path;
        path.addRoundedRectangle (area, corner);
        shadow.drawForPath (g, path);
    };

    if (isVertical (style))
    {
        const bool hasTextBox = slider.getTextBoxPosition() != juce::Slider::NoTextBox;
        // The track is a thin line in the middle of the width: 40 pixels wide with a text box
        // gives 40 / 30, about 1.33, and it never goes below 1 pixel.
        const auto t = juce::jmax (1.0f, static_cast<float> (width) / (hasTextBox ? 30.0f : 10.0f));
        auto half = static_cast<float> (width) / 2.0f;
        // On an even width the centre is moved half a pixel so that the integer container of the
        // track does not spread it over an extra column.
        if (width % 2 == 0)
            half -= 0.5f;

        const auto track = juce::Rectangle<float> (static_cast<float> (x) + half - t / 2.0f, static_cast<float> (y), t,
                                                   static_cast<float> (height))
                               .getSmallestIntegerContainer()
                               .toFloat();
        const auto corner = t / 2.0f;
        trackShape (track, corner);
        fillRounded (track, corner, trackColour);

        // The value bar runs from the slider position down to the track's bottom, clamped into the
        // track so a position outside it cannot draw past the ends.
        const auto top = static_cast<float> (juce::roundToInt (pos));
        fillRounded (track.withTop (juce::jlimit (track.getY(), track.getBottom(), top)), corner, thumbColour);
        return;
    }

    // The horizontal track takes about half the height and starts a quarter of the height down: 20
    // pixels high gives t = 9.5, offset 4.75, before rounding out to whole pixels.
    auto t = static_cast<float> (height) / 2.0f;
    if (height % 2 == 0)
        t -= 0.5f;

    const auto track = juce::Rectangle<float> (static_cast<float> (x), static_cast<float> (y) + t / 2.0f,
                                               static_cast<float> (width), t)
                           .getSmallestIntegerContainer()
                           .toFloat();
    const auto corner = t / 2.0f;
    const auto trackHeight = track.getHeight();
    const auto knob = 0.8f * trackHeight;
    trackShape (track, corner);
    fillRounded (track, corner, trackColour);

    const auto knobIn = [&] (juce::Rectangle<float> square, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (square.withSizeKeepingCentre (knob, knob));
    };

    if (style == juce::Slider::TwoValueHorizontal)
    {
        auto lo = static_cast<float> (juce::roundToInt (minPos));
        auto hi = static_cast<float> (juce::roundToInt (maxPos));
        // A range narrower than half the track height is widened about its centre: track height 10
        // with ends 50 and 52 draws from 48.5 to 53.5, so the bar never vanishes.
        if (hi - lo < trackHeight / 2.0f)
        {
            const auto centre = (lo + hi) / 2.0f;
            lo = centre - trackHeight / 4.0f;
            hi = centre + trackHeight / 4.0f;
        }

        const auto bar = track.withLeft (lo).withRight (hi);
        fillRounded (bar, corner, thumbColour);

        // The end knobs need at least 1.8 track heights of bar so the two discs do not overlap;
        // the one nearer the mouse is drawn darker to show which end a drag takes.
        if (look.hover && bar.getWidth() >= 1.8f * trackHeight)
        {
            const auto first = bar.withWidth (trackHeight);
            const auto last = bar.withLeft (bar.getRight() - trackHeight);
            const auto mouseX = slider.getMouseXYRelative().toFloat().x;
            const bool firstNearer = std::abs (mouseX - first.getCentreX()) <= std::abs (mouseX - last.getCentreX());
            knobIn (first, thumbColour.darker (firstNearer ? 0.6f : 0.3f));
            knobIn (last, thumbColour.darker (firstNearer ? 0.3f : 0.6f));
        }
        return;
    }

    const auto value = static_cast<float> (juce::roundToInt (pos));
    // The value bar fills from the left edge up to the rounded position, clamped into the track.
    const auto bar = track.withRight (juce::jlimit (track.getX(), track.getRight(), value));
    fillRounded (bar, corner, thumbColour);

    if (look.hover && bar.getWidth() >= 1.8f * trackHeight)
        knobIn (bar.withLeft (bar.getRight() - trackHeight), thumbColour.darker (0.6f));
}

int Grelm2LookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    // getSliderLayout insets the vertical slider bounds by this radius, so 1 leaves a one-pixel
    // margin round the track.
    return 1;
}

juce::Slider::SliderLayout Grelm2LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    const auto style = slider.getSliderStyle();
    juce::Slider::SliderLayout layout;

    // Every non-vertical style gets the whole area as slider bounds and a text box in its centre:
    // 100 by 80 gives an 80 by 20 box at (10, 30).
    if (! isVertical (style))
    {
        // The value sits over the middle of a knob.
        const auto tw = juce::roundToInt (0.8f * static_cast<float> (w));
        const auto th = juce::roundToInt (0.25f * static_cast<float> (h));
        layout.sliderBounds = { 0, 0, w, h };
        layout.textBoxBounds = { (w - tw) / 2, (h - th) / 2, tw, th };
        return layout;
    }

    const auto position = slider.getTextBoxPosition();
    const bool hasTextBox = position != juce::Slider::NoTextBox;
    // Vertical sliders give their text box 12% of the height: 200 pixels high gives a 24-pixel
    // strip above or below the track.
    const auto f = juce::roundToInt (0.12f * static_cast<float> (h));
    auto area = juce::Rectangle<int> (0, 0, w, h);

    if (hasTextBox)
    {
        // A vertical bar shows its value over the whole slider, so the text box takes the full
        // area and the bar is only inset by one pixel.
        if (style == juce::Slider::LinearBarVertical)
            layout.textBoxBounds = area;
        else if (position == juce::Slider::TextBoxBelow)
            layout.textBoxBounds = { 0, h - f, w, f };
        else
            layout.textBoxBounds = { 0, 0, w, f };
    }

    if (style == juce::Slider::LinearBarVertical)
    {
        layout.sliderBounds = { 1, 1, w - 2, h - 2 };
        return layout;
    }

    // Outside the bar style, the strip used by the text box is removed from the track area, so the
    // text never overlaps the track.
    if (hasTextBox)
    {
        if (position == juce::Slider::TextBoxBelow)
            area.removeFromBottom (f);
        else
            area.removeFromTop (f);
    }

    layout.sliderBounds = area.reduced (getSliderThumbRadius (slider));
    return layout;
}

juce::Label* Grelm2LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Slider takes ownership of the label returned here, as JUCE does for the label from
    // createSliderTextBox.
    auto* label = new SliderLabelComp();
    const auto style = slider.getSliderStyle();

    label->setTooltip (slider.getTooltip());
    // Only the value 5 of "cat" is carried over to the label; any other category on the slider
    // leaves the label with no "cat".
    if (static_cast<int> (slider.getProperties()["cat"]) == 5)
        label->getProperties().set ("cat", 5);

    // Horizontal linear styles right-align their value; knobs and vertical sliders centre it.
    const bool rightAligned = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
                           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    label->setJustificationType (rightAligned ? juce::Justification::centredRight : juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    label->setBorderSize (juce::BorderSize<int> (0));

    const auto text = slider.findColour (juce::Slider::textBoxTextColourId, true);
    const auto boxBackground = slider.findColour (juce::Slider::textBoxBackgroundColourId, true);
    const auto outline = slider.findColour (juce::Slider::textBoxOutlineColourId, true);
    const auto highlight = slider.findColour (juce::Slider::textBoxHighlightColourId, true);
    const bool bar = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;

    label->setColour (juce::Label::textColourId, text);
    label->setColour (juce::Label::textWhenEditingColourId, text);
    // Bar styles draw the value over the bar itself, so the label background is transparent until
    // editing begins.
    label->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : boxBackground);
    label->setColour (juce::Label::backgroundWhenEditingColourId, boxBackground);
    label->setColour (juce::Label::outlineColourId, outline);
    label->setColour (juce::TextEditor::textColourId, text);
    label->setColour (juce::TextEditor::outlineColourId, outline);
    label->setColour (juce::TextEditor::focusedOutlineColourId, outline);
    label->setColour (juce::TextEditor::highlightColourId, highlight);
    label->setColour (juce::TextEditor::highlightedTextColourId, highlight.contrasting (0.8f));
    return label;
}

juce::Font Grelm2LookAndFeel::getSliderPopupFont (juce::Slider& slider)
{
    // The height is clamped so a zero or huge scale still yields a usable font.
    return valueFont.withHeight (juce::jlimit (0.1f, 10000.0f, getFontScale (slider)));
}

int Grelm2LookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

void Grelm2LookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                                    const juce::Rectangle<float>& body)
{
    juce::Path path;
    // The body is reduced by half a pixel so the one-pixel outline stays inside the bubble; the
    // arrow base is 20% of the body height and the corner radius at most 15 pixels or 10% of
    // either side.
    path.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip,
                    0.2f * body.getHeight(), juce::jmin (15.0f, 0.1f * body.getWidth(), 0.1f * body.getHeight()));

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (path);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

//==============================================================================
juce::Slider* Grelm2LookAndFeel::SliderLabelComp::findSlider() const
{
    return findParentComponentOfClass<juce::Slider>();
}

void Grelm2LookAndFeel::SliderLabelComp::repaintSlider() const
{
    if (auto* slider = findSlider())
        slider->repaint();
}

// Repaints the slider so that its hover look, which counts the label as part of the slider,
// follows the mouse onto and off the label.
void Grelm2LookAndFeel::SliderLabelComp::mouseEnter (const juce::MouseEvent&)
{
    repaintSlider();
}

void Grelm2LookAndFeel::SliderLabelComp::mouseExit (const juce::MouseEvent&)
{
    repaintSlider();
}

// Inside a NoteValueMenuSource the press goes to its note-value slider rather than the slider
// found by the parent search; a non-rotary target is not forwarded at all.
void Grelm2LookAndFeel::SliderLabelComp::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider* slider = findSlider();
    if (auto* note = findParentComponentOfClass<NoteValueMenuSource>())
        slider = &note->getNoteValueSlider();

    if (slider != nullptr && isRotary (slider->getSliderStyle()))
        slider->mouseDown (e.getEventRelativeTo (slider));
}

void Grelm2LookAndFeel::SliderLabelComp::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* slider = findSlider(); slider != nullptr && isRotary (slider->getSliderStyle()))
        slider->mouseDrag (e.getEventRelativeTo (slider));
}

void Grelm2LookAndFeel::SliderLabelComp::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel turns over a knob's value turn the knob; over any other slider the label handles the
    // wheel itself.
    if (auto* slider = findSlider(); slider != nullptr && isRotary (slider->getSliderStyle()))
        slider->mouseWheelMove (e.getEventRelativeTo (slider), wheel);
    else
        juce::Label::mouseWheelMove (e, wheel);
}

void Grelm2LookAndFeel::SliderLabelComp::mouseUp (const juce::MouseEvent& e)
{
    // This branch handles every release over a note-value label and returns, so such labels never
    // open the text editor.
    if (auto* note = findParentComponentOfClass<NoteValueMenuSource>())
    {
        auto& inner = note->getNoteValueSlider();

        // A click picks a note value from the menu; a drag turns the knob instead.
        if (! e.mouseWasDraggedSinceMouseDown())
            note->getNoteValueMenu().showMenuAsync (juce::PopupMenu::Options()
                                                        .withTargetComponent (this)
                                                        .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
                                                        .withStandardItemHeight (getHeight())
                                                        .withMinimumNumColumns (3)
                                                        .withMinimumWidth (3 * getWidth()));

        // The release is still forwarded so the knob ends any drag it started in mouseDown.
        if (isRotary (inner.getSliderStyle()))
            inner.mouseUp (e.getEventRelativeTo (&inner));
        if (auto* knob = dynamic_cast<juce::Component*> (note))
            knob->repaint();
        return;
    }

    // Only a plain left click with no drag opens the text editor, so a drag on the value turns the
    // knob without entering edit mode.
    if (isEditableOnSingleClick() && isEnabled() && getLocalBounds().contains (e.getPosition()) && ! e.mouseWasDraggedSinceMouseDown()
        && ! e.mods.isRightButtonDown() && ! e.mods.isPopupMenu())
        showEditor();

    // After the editor may have opened, a rotary slider still gets the release and a repaint so
    // its drag state and hover look are updated.
    if (auto* slider = findSlider(); slider != nullptr && isRotary (slider->getSliderStyle()))
    {
        slider->mouseUp (e.getEventRelativeTo (slider));
        slider->repaint();
    }
}

juce::TextEditor* Grelm2LookAndFeel::SliderLabelComp::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setBorder (juce::BorderSize<int> (0));
    textEditor->setJustification (getJustificationType());
    textEditor->setTooltip (getTooltip());

    const auto fontHeight = getLookAndFeel().getLabelFont (*this).getHeight();
    // The top indent centres the text vertically: a 24-pixel label with 14-pixel text gets an
    // indent of 5, and a font taller than the label gives 0 rather than a negative indent.
    textEditor->setIndents (4, juce::jmax (0, juce::roundToInt ((static_cast<float> (getHeight()) - fontHeight) / 2.0f)));
    return textEditor;
}
} // namespace zv::Grelm2
