/*
 * Draws every framework icon as a filled juce::Path on a large canvas, using the PathTools helpers
 * for stroking, solid and hole parts, arcs and fitting. drawIcons walks a table of entries, each
 * holding a name, a listed size and a drawing that takes a target aspect. Shapes with fixed
 * proportions ignore that aspect. dice, redo, chainLink, musicNote and makerLogo instead hand
 * solve a one-parameter draw lambda and a search range, so the drawn proportions approach width /
 * height. Every drawing then goes through splitAtTurningPoints and fitted, which records the
 * stretch in distortion. undo has no drawing and copies the entry before it, mirrored.
 */
#include "IconDrawings.h"
#include "PathTools.h"

#include <algorithm>
#include <cmath>
#include <functional>

// Each icon is drawn on a canvas of a few hundred units (fine enough for the stroker's flattening),
// then scaled to its listed size. Pen-like lines become filled outlines through penLine; holes are
// added with the opposite winding so the non-zero rule cuts them.
namespace artwork
{
namespace
{
    using juce::Path;
    using Point = juce::Point<float>;
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // points must not be empty, because front() is taken without a check; consecutive points
    // become straight segments of one open subpath.
    Path polyline (const std::vector<Point>& points)
    {
        Path p;
        p.startNewSubPath (points.front());

        for (size_t i = 1; i < points.size(); ++i)
            p.lineTo (points[i]);

        return p;
    }

    /** A curve y(t) for t in 0..1, sampled across the box (x0, x1). */
    Path sampledCurve (float x0, float x1, const std::function<float (float)>& y, int samples = 64)
    {
        std::vector<Point> points;

        // Yields samples + 1 points so that both ends, t = 0 and t = 1, are on the curve; 48
        // samples give 49 points.
        for (int i = 0; i <= samples; ++i)
        {
            const auto t = (float) i / (float) samples;
            points.push_back ({ x0 + t * (x1 - x0), y (t) });
        }

        return polyline (points);
    }

    // Scaling x by -1 flips the drawing across the y axis, so the copy lies at negative x.
    Path mirroredX (const Path& p)
    {
        auto result = p;
        result.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));
        return result;
    }

    //==================================================================================================
    // Waveforms: one pen width on a 600 x 400 canvas; the centre line keeps half a pen from the edges.
    constexpr float waveW = 600, waveH = 400, wavePen = 44, waveInset = wavePen / 2;

    Path waveRampUp()
    {
        // With an inset of 22 the centre line spans x 22..578 and y 22..378: it rises from
        // bottom-left to top-right, then drops straight down.
        const auto l = waveInset, r = waveW - waveInset, t = waveInset, b = waveH - waveInset;
        return penLine (polyline ({ { l, b }, { r, t }, { r, b } }), wavePen);
    }

    Path waveTriangle()
    {
        const auto l = waveInset, r = waveW - waveInset, t = waveInset, b = waveH - waveInset;
        // third is (578 - 22) / 3 ≈ 185.3, so the peaks and trough fall at x 22, 207.3, 392.7 and
        // 578.
        const auto third = (r - l) / 3;
        return penLine (polyline ({ { l, b }, { l + third, t }, { l + 2 * third, b }, { r, t } }), wavePen);
    }

    Path waveSquare()
    {
        const auto l = waveInset, r = waveW - waveInset, t = waveInset, b = waveH - waveInset;
        // The line starts and ends at mid height, with one high half and one low half. Mitered
        // joins keep the right-angle corners sharp.
        const auto mid = waveH / 2, centre = waveW / 2;
        return penLine (polyline ({ { l, mid }, { l, t }, { centre, t }, { centre, b }, { r, b }, { r, mid } }),
                        wavePen, juce::PathStrokeType::mitered);
    }

    Path waveSine()
    {
        // amplitude is 200 - 22 = 178, so one full period touches the top and bottom centre lines
        // exactly. y grows downwards, hence the minus before the sine.
        const auto amplitude = waveH / 2 - waveInset;
        return penLine (sampledCurve (waveInset, waveW - waveInset,
                                      [=] (float t) { return waveH / 2 - amplitude * std::sin (twoPi * t); }, 48),
                        wavePen);
    }

    Path waveRandom()
    {
        const auto l = waveInset, r = waveW - waveInset, t = waveInset, b = waveH - waveInset;
        // Each level is a fraction of the height from the top: 0 is the top centre line, 1 is the
        // bottom.
        const float levels[] = { 0.6f, 0.0f, 0.8f, 0.3f, 1.0f };
        const auto steps = (int) std::size (levels);
        std::vector<Point> points;

        for (int i = 0; i < steps; ++i)
        {
            // For example, level 0.6 gives y = 22 + 0.6 * 356 = 235.6.
            const auto y = t + levels[i] * (b - t);
            // Each level is held for one step of 556 / 5 = 111.2 units. Two points per step make
            // the jumps between levels vertical.
            points.push_back ({ l + (r - l) * (float) i / (float) steps, y });
            points.push_back ({ l + (r - l) * (float) (i + 1) / (float) steps, y });
        }

        return penLine (polyline (points), wavePen, juce::PathStrokeType::mitered);
    }

    //==================================================================================================
    // Filter responses: level in dB over a log-frequency axis, on a 600 x 360 canvas.
    constexpr float filterW = 600, filterH = 360, filterPen = 40, filterInset = filterPen / 2;

    // t from 0 to 1 maps to octaves from -octavesAcross/2 to +octavesAcross/2 around the centre.
    // dB is clamped to floorDb..0, with floorDb negative, and then scaled so that 0 dB sits on the
    // top line and floorDb on the bottom one.
    Path responseCurve (const std::function<float (float octaves)>& dB, float octavesAcross, float floorDb)
    {
        const auto top = filterInset, bottom = filterH - filterInset;
        return penLine (sampledCurve (filterInset, filterW - filterInset, [=] (float t)
                                      {
                                          const auto level = juce::jlimit (floorDb, 0.0f, dB ((t - 0.5f) * octavesAcross));
                                          return top + (bottom - top) * level / floorDb;
                                      }, 48),
                        filterPen);
    }

    // Second-order Butterworth low-pass; the cutoff sits left of centre so the slope meets the corner.
    float lowPassDb (float octaves)
    {
        // Adding 0.9 octave moves the point where ratio is 1, about -3 dB, to 0.9 octave left of
        // centre.
        const auto ratio = std::pow (2.0f, octaves + 0.9f);
        return -10.0f * std::log10 (1.0f + std::pow (ratio, 4.0f));
    }

    // The floor is the level at +3 octaves, the right edge of a 6-octave span: 2^3.9 ≈ 14.9,
    // giving about -47 dB, so the slope reaches the bottom line exactly at the right end.
    Path filterLowPass() { return responseCurve (lowPassDb, 6.0f, lowPassDb (3.0f)); }

    // The mirror puts the cutoff right of centre with the slope falling to the left.
    Path filterHighPass() { return mirroredX (filterLowPass()); }

    Path filterBandPass()
    {
        auto bandPassDb = [] (float octaves)
        {
            constexpr float q = 1.2f;
            const auto ratio = std::pow (2.0f, octaves);
            // detune is zero at octave 0, giving 0 dB at the centre, and its square is the same
            // for +o and -o, so the peak is symmetric.
            const auto detune = q * (ratio - 1.0f / ratio);
            return -10.0f * std::log10 (1.0f + detune * detune);
        };

        // The floor is the level at ±2.5 octaves, the edges of a 5-octave span, about -16.5 dB, so
        // both ends touch the bottom line.
        return responseCurve (bandPassDb, 5.0f, bandPassDb (2.5f));
    }

    // A feedback comb: narrow peaks over broad valleys, each peak ending in a vertical line.
    Path filterComb()
    {
        constexpr float w = 600, h = 300, pen = 40, inset = pen / 2;
        constexpr float feedback = 0.9f;
        const auto left = inset, right = w - inset, top = inset, bottom = h - inset;
        // The resonant peaks only rise to half height; the vertical lines carry on above them.
        const auto tip = top + 0.5f * (bottom - top);
        // (580 - 20) / 3 ≈ 186.7 units per period, for three peaks across.
        const auto period = (right - left) / 3;

        auto magnitude = [] (float phase)
        {
            return 1.0f / std::sqrt (1.0f + feedback * feedback - 2.0f * feedback * std::cos (phase));
        };
        // With feedback 0.9, lowest is 1 / 1.9 ≈ 0.53 at phase π and highest is 1 / 0.1 = 10 at
        // phase 0. The level is normalised between them.
        const auto lowest = magnitude (pi), highest = magnitude (0.0f);

        Path result;
        result.addPath (penLine (sampledCurve (left, right, [&] (float t)
                                               {
                                                   // t = 0 gives phase -π, a valley. Peaks fall where
                                                   // 3t - 0.5 is whole, at t = 1/6, 1/2 and 5/6, which
                                                   // are x ≈ 113.3, 300 and 486.7.
                                                   const auto phase = twoPi * (3.0f * t - 0.5f);
                                                   const auto level = (magnitude (phase) - lowest) / (highest - lowest);
                                                   return bottom - level * (bottom - tip);
                                               }, 120),
                                 pen));

        for (int i = 0; i < 3; ++i)
        {
            // These x values match the peaks traced above, so each line rises straight out of a
            // peak tip.
            const auto x = left + period * ((float) i + 0.5f);
            // The line runs from the tip up to y = 16 with a thinner pen of 32, and is added as a
            // separate solid.
            addSolid (result, penLine (polyline ({ { x, tip }, { x, pen * 0.4f } }), pen * 0.8f));
        }

        return result;
    }

    //==================================================================================================
    Path chevronRight()
    {
        constexpr float w = 360, h = 640, pen = 100, inset = pen / 2;
        // With a pen of 100 the centre line runs (50, 50), (310, 320), (50, 590), so the stroke
        // fills the 360 x 640 box.
        return penLine (polyline ({ { inset, inset }, { w - inset, h / 2 }, { inset, h - inset } }), pen);
    }

    Path musicNote (float targetAspect)
    {
        constexpr float height = 640, stem = 58, tilt = -0.38f;

        auto draw = [&] (float radiusX)
        {
            const auto radiusY = radiusX * 0.72f;
            Path head;
            head.addEllipse (-radiusX, -radiusY, 2 * radiusX, 2 * radiusY);
            head.applyTransform (juce::AffineTransform::rotation (tilt));
            head = splitAtTurningPoints (head); // so its bounds are the drawn oval's
            const auto headBounds = head.getBounds();
            // This moves the head so its left edge is at x = 0 and its bottom sits on y = 640.
            head.applyTransform (juce::AffineTransform::translation (-headBounds.getX(), height - headBounds.getBottom()));

            // The stem stands on the head's right flank, from its centre line to the top.
            const auto centreY = height - headBounds.getBottom();
            // The stem's right side sits 6 units inside the head's right edge, and the stem ends 4
            // units above the head's centre so the two overlap.
            const auto right = headBounds.getWidth() - 6.0f;
            Path stemBar;
            stemBar.addRectangle (right - stem, 0.0f, stem, centreY - 4.0f);

            Path note;
            addSolid (note, head);
            addSolid (note, stemBar);
            return note;
        };

        // solve searches the x radius between 60 and 200 for the note's aspect. The listed 7 x 16
        // asks for 0.4375.
        return draw (solve ([&] (float r) { return aspect (splitAtTurningPoints (draw (r))); }, targetAspect, 60.0f, 200.0f));
    }

    Path padlock()
    {
        constexpr float w = 340, bodyTop = 170, bodyBottom = 400, pen = 46;
        constexpr float centreX = w / 2, shackleRadius = 88;
        // arcCentreY = 88 + 23 = 111, so the outer edge of the stroked arc touches y = 0.
        const auto arcCentreY = shackleRadius + pen / 2;

        Path shackle;
        // The legs start at y = 200, 30 units inside the body, so the shackle overlaps the body
        // without a seam.
        shackle.startNewSubPath (centreX - shackleRadius, bodyTop + 30);
        shackle.lineTo (centreX - shackleRadius, arcCentreY);
        arcTo (shackle, { centreX, arcCentreY }, shackleRadius, -0.5f * pi, 0.5f * pi);
        shackle.lineTo (centreX + shackleRadius, bodyTop + 30);

        Path body;
        body.addRoundedRectangle (0.0f, bodyTop, w, bodyBottom - bodyTop, 42.0f);

        // One outline for the keyhole: a round hole over a slot that widens downwards.
        const Point hole { centreX, 263 };
        constexpr float holeRadius = 30, slotTop = 11, slotBottom = 17, slotEnd = 345;
        // meet is where the slot's half-width of 11 meets the circle of radius 30: asin(11 / 30) ≈
        // 0.375 radians.
        const auto meet = std::asin (slotTop / holeRadius);
        Path keyhole;
        keyhole.startNewSubPath (centreX - slotBottom, slotEnd);
        keyhole.lineTo (pointOnCircle (hole, holeRadius, pi + meet));
        // From π + meet to 3π - meet the arc covers 2π - 2·meet, leaving open only the part where
        // the slot joins.
        arcTo (keyhole, hole, holeRadius, pi + meet, 3 * pi - meet);
        // The slot widens from a half-width of 11 at the hole to 17 at y = 345, inside the body,
        // which ends at 400.
        keyhole.lineTo (centreX + slotBottom, slotEnd);
        keyhole.closeSubPath();

        Path result;
        // Butt caps keep the leg ends flat where they sink into the body.
        addSolid (result, penLine (shackle, pen, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        addSolid (result, body);
        // The keyhole is added as a hole, so it cuts through the body under non-zero winding.
        addHole (result, keyhole);
        return result;
    }

    Path copy()
    {
        // The front sheet is shifted by (114, 122), and the sheet behind stays at the origin.
        constexpr float sheetW = 300, sheetH = 390, offsetX = 114, offsetY = 122;
        constexpr float pen = 40, inset = pen / 2, corner = 34, gap = 34;

        Path front;
        front.addRoundedRectangle (offsetX, offsetY, sheetW, sheetH, 42.0f);

        // What shows of the sheet behind: its outline, up to a gap before the front sheet.
        const auto l = inset, t = inset, r = sheetW - inset, b = sheetH - inset;
        Path back;
        // The back outline starts on its right edge at y = 122 - 34 = 88 and stops 34 units short
        // of the front sheet on both ends.
        back.startNewSubPath (r, offsetY - gap);
        back.lineTo (r, t + corner);
        arcTo (back, { r - corner, t + corner }, corner, 0.5f * pi, 0.0f);
        back.lineTo (l + corner, t);
        arcTo (back, { l + corner, t + corner }, corner, 0.0f, -0.5f * pi);
        back.lineTo (l, b - corner);
        arcTo (back, { l + corner, b - corner }, corner, -0.5f * pi, -pi);
        // The outline ends at x = 114 - 34 = 80 on the bottom centre line. Its corners use radius
        // 34 around r = 280, t = 20 and l = 20.
        back.lineTo (offsetX - gap, b);

        Path result;
        addSolid (result, front);
        addSolid (result, penLine (back, pen, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        return result;
    }

    //==================================================================================================
    Path letterA()
    {
        constexpr float size = 640, apexHalf = 92, leg = 172, barTop = 372, barBottom = 490;
        constexpr float centre = size / 2;
        // slope = (320 - 92) / 640 = 0.35625.
        const auto slope = (centre - apexHalf) / size; // horizontal run per unit of height, outer edge

        // This is the x of the left leg's inner edge at height y. At the base, y = 640, it equals
        // leg = 172, and it moves right as y rises.
        auto innerLeft = [&] (float y) { return leg + (size - y) * slope; };
        // The inner edges meet at the centre at y = 640 - 148 / 0.35625 ≈ 224.6, the apex of the
        // counter.
        const auto counterApex = size - (centre - leg) / slope;

        Path outline;
        outline.startNewSubPath (centre - apexHalf, 0);
        outline.lineTo (centre + apexHalf, 0);
        outline.lineTo (size, size);
        outline.lineTo (size - leg, size);
        // By symmetry the right inner edge at the bar bottom is 640 - innerLeft(490) = 640 - 225.4
        // = 414.6.
        outline.lineTo (size - innerLeft (barBottom), barBottom);
        outline.lineTo (innerLeft (barBottom), barBottom);
        outline.lineTo (leg, size);
        outline.lineTo (0, size);
        outline.closeSubPath();

        Path counter;
        // The counter is the triangle above the crossbar, cut later as a hole.
        counter.addTriangle (centre, counterApex, size - innerLeft (barTop), barTop, innerLeft (barTop), barTop);

        Path result;
        addSolid (result, outline);
        addHole (result, counter);
        return result;
    }

    Path letterB()
    {
        constexpr float stem = 150, bar = 118;
        constexpr float upperRight = 405, lowerRight = 450, waist = 318, height = 640;

        // Only the two right-hand corners are rounded, which keeps the stem side square. A radius
        // of half the height turns the right side into a half-round.
        auto bowl = [] (float x, float y, float w, float h, float radius)
        {
            Path p;
            p.addRoundedRectangle (x, y, w, h, radius, radius, false, true, false, true);
            return p;
        };

        // upperH = 318 + 59 = 377 and lowerTop = 259, so the two bowls overlap over the crossbar
        // band 259..377.
        const auto upperH = waist + bar / 2, lowerTop = waist - bar / 2;
        Path result;
        addSolid (result, bowl (0, 0, upperRight, upperH, upperH * 0.5f));
        addSolid (result, bowl (0, lowerTop, lowerRight, height - lowerTop, (height - lowerTop) * 0.5f));

        // The counters are 259 - 118 = 141 and 640 - 118 - 377 = 145 high. They start at the
        // stem's right edge, x = 150.
        const auto upperCounterH = lowerTop - bar, lowerCounterH = height - bar - (waist + bar / 2);
        addHole (result, bowl (stem, bar, upperRight - stem - bar * 1.05f, upperCounterH, upperCounterH * 0.5f));
        addHole (result, bowl (stem, waist + bar / 2, lowerRight - stem - bar * 1.1f, lowerCounterH, lowerCounterH * 0.5f));
        return result;
    }

    //==================================================================================================
    // A die from above one corner: three faces with a gap between them, their pips cut out.
    Path dice (float targetAspect)
    {
        // halfWidth is edge · √3/2, the horizontal half-span of the top face's rhombus.
        constexpr float edge = 300, halfWidth = edge * 0.8660254f, topHalfHeight = 135;
        constexpr float inset = 0.045f, corner = 0.16f;

        auto draw = [&] (float drop)
        {
            const Point top { 0, -topHalfHeight }, right { halfWidth, 0 }, centre { 0, topHalfHeight },
                left { -halfWidth, 0 }, down { 0, drop };

            // Maps the unit square onto a face: (1, 0) goes to origin + u, (0, 1) goes to origin +
            // v, and (0, 0) goes to origin.
            auto faceMap = [] (Point origin, Point u, Point v)
            { return juce::AffineTransform (u.x, v.x, origin.x, u.y, v.y, origin.y); };

            struct Face
            {
                juce::AffineTransform map;
                std::vector<Point> pips;
                float pipRadius;
            };

            // The top face spans from the top vertex towards the right and left corners. The side
            // faces hang down by drop. Each face's pips are placed on its diagonal in face units.
            const Face faces[] = {
                { faceMap (top, right - top, left - top), { { 0.5f, 0.5f } }, 0.15f },
                { faceMap (left, centre - left, down), { { 0.27f, 0.27f }, { 0.73f, 0.73f } }, 0.115f },
                { faceMap (centre, right - centre, down), { { 0.25f, 0.25f }, { 0.5f, 0.5f }, { 0.75f, 0.75f } }, 0.105f },
            };

            Path result;

            for (const auto& face : faces)
            {
                Path side;
                // A 0.045 inset on each side of the unit square leaves the gap between faces after
                // mapping.
                side.addRoundedRectangle (inset, inset, 1 - 2 * inset, 1 - 2 * inset, corner);
                side.applyTransform (face.map);
                addSolid (result, side);

                for (auto pip : face.pips)
                {
                    Path hole;
                    hole.addEllipse (pip.x - face.pipRadius, pip.y - face.pipRadius, 2 * face.pipRadius, 2 * face.pipRadius);
                    hole.applyTransform (face.map);
                    addHole (result, hole);
                }
            }

            return result;
        };

        // solve searches the side faces' drop between 150 and 450 to reach the listed aspect, 548
        // / 575.
        return draw (solve ([&] (float drop) { return aspect (splitAtTurningPoints (draw (drop))); }, targetAspect, 150.0f, 450.0f));
    }

    //==================================================================================================
    // A thick clockwise arrow round a circle: tail rounded, head at the upper right pointing along
    // the circle. The head's width is solved for the listed proportions.
    Path redo (float targetAspect)
    {
        constexpr float radius = 250, thickness = 104;
        // Angles are in radians: tail = 0.30 + 0.62 + 0.72 = 1.64.
        constexpr float headBase = 0.30f, headLength = 0.62f, tail = headBase + headLength + 0.72f;

        auto draw = [&] (float headHalfWidth)
        {
            const Point c;
            const auto outer = radius + thickness / 2, inner = radius - thickness / 2;
            // end ≈ 6.58, so the body arc covers about 4.94 radians from the tail.
            const auto end = headBase + twoPi; // the arc runs clockwise from the tail round to the head

            Path arrow;
            arrow.startNewSubPath (pointOnCircle (c, outer, tail));
            arcTo (arrow, c, outer, tail, end);
            // The head widens to radius ± headHalfWidth and has its point headLength further round
            // on the centre line.
            arrow.lineTo (pointOnCircle (c, radius + headHalfWidth, end));
            arrow.lineTo (pointOnCircle (c, radius, end + headLength));
            arrow.lineTo (pointOnCircle (c, radius - headHalfWidth, end));
            arrow.lineTo (pointOnCircle (c, inner, end));
            arcTo (arrow, c, inner, end, tail);
            // A half-turn of radius thickness / 2 around the centre line at the tail joins the
            // inner edge back to the outer one, rounding the tail.
            arcTo (arrow, pointOnCircle (c, radius, tail), thickness / 2, tail + pi, tail + twoPi);
            arrow.closeSubPath();

            Path result;
            addSolid (result, arrow);
            return result;
        };

        // solve searches the head's half-width between 60 and 240 to reach 370 / 396.
        return draw (solve ([&] (float hw) { return aspect (splitAtTurningPoints (draw (hw))); }, targetAspect, 60.0f, 240.0f));
    }

    //==================================================================================================
    // Two stadium-shaped links on a diagonal. Where their centre lines cross, one passes over the
    // other: the lower one is cut back on both sides of the crossing.
    Path chainLink (float targetAspect)
    {
        constexpr float radius = 78, straight = 150, pen = 46, spacing = 250, offset = 40, gap = 30;

        auto stadium = [&] (Point centre, float angle)
        {
            // Sampled closed centre line, as points (dense, so cut ends land where asked).
            std::vector<Point> points;
            // y is negated so that a positive angle tilts the axis up and to the right on screen.
            const Point axis { std::cos (angle), -std::sin (angle) }, across { -axis.y, axis.x };
            constexpr int perHalf = 48;

            for (int half = 0; half < 2; ++half)
            {
                const auto sign = half == 0 ? 1.0f : -1.0f;
                const auto end = centre + axis * (sign * straight / 2);

                // Each half takes 48 points over half a circle. The straight sides appear as the
                // single segments between the halves, for 96 points in all.
                for (int i = 0; i < perHalf; ++i)
                {
                    const auto a = pi * (float) i / (float) perHalf - 0.5f * pi;
                    const auto local = axis * (sign * radius * std::cos (a)) + across * (sign * radius * std::sin (a));
                    points.push_back (end + local);
                }
            }

            return points;
        };

        auto draw = [&] (float angle)
        {
            const Point axis { std::cos (angle), -std::sin (angle) }, across { -axis.y, axis.x };
            // The links sit spacing apart along the axis and are pushed offset apart across it, so
            // their outlines cross.
            std::vector<Point> links[2] = { stadium (axis * (-spacing / 2) + across * (offset / 2), angle),
                                            stadium (axis * (spacing / 2) - across * (offset / 2), angle) };

            std::vector<Point> crossings;
            const auto n0 = links[0].size(), n1 = links[1].size();

            // Every segment of one link is tested against every segment of the other, 96 x 96
            // pairs. The modulo closes each loop.
            for (size_t i = 0; i < n0; ++i)
                for (size_t j = 0; j < n1; ++j)
                {
                    const juce::Line<float> a (links[0][i], links[0][(i + 1) % n0]), b (links[1][j], links[1][(j + 1) % n1]);
                    Point at;
                    if (a.intersects (b, at))
                        crossings.push_back (at);
                }

            // Sort the crossings along the diagonal's normal so the upper one goes to the first link.
            std::sort (crossings.begin(), crossings.end(),
                       [&] (Point p, Point q) { return p.getDotProduct (across) < q.getDotProduct (across); });

            // cutRadius = 23 + 30 + 23 = 76. Points of the lower link closer than that to a
            // crossing are dropped.
            const auto cutRadius = pen * 0.5f + gap + pen * 0.5f;
            Path result;

            for (int link = 0; link < 2; ++link)
            {
                const auto& pts = links[link];
                std::vector<bool> keep (pts.size(), true);

                for (size_t k = 0; k < crossings.size(); ++k)
                    if ((int) (k % 2) != link) // this link passes under at crossing k
                        for (size_t i = 0; i < pts.size(); ++i)
                            if (pts[i].getDistanceFrom (crossings[k]) < cutRadius)
                                keep[i] = false;

                // Walk round from a cut so each kept run becomes one open line.
                size_t first = 0;
                while (first < pts.size() && keep[first])
                    ++first;

                std::vector<Point> run;
                auto flush = [&]
                {
                    // Runs of one point are discarded because they cannot form a segment.
                    if (run.size() > 1)
                        addSolid (result, penLine (polyline (run), pen, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
                    run.clear();
                };

                for (size_t step = 1; step <= pts.size(); ++step)
                {
                    const auto i = (first + step) % pts.size();
                    if (keep[i])
                        run.push_back (pts[i]);
                    else
                        flush();
                }

                flush();
            }

            return result;
        };

        // solve searches the diagonal's angle between 0.3 and 0.75 radians to reach 22 / 17.
        return draw (solve ([&] (float angle) { return aspect (splitAtTurningPoints (draw (angle))); }, targetAspect, 0.3f, 0.75f));
    }

    //==================================================================================================
    // The maker's mark: a disc with a softly clipped wave cut through it, then the lower-case wordmark.
    Path makerLogo (const juce::File& fontsFolder, float targetAspect)
    {
        constexpr float diameter = 340, pen = 40, gapToWord = 80;
        const auto r = diameter / 2;

        Path disc;
        disc.addEllipse (0, 0, diameter, diameter);

        // reach = 108.8 and swing = 51.
        const auto reach = r * 0.64f, swing = r * 0.3f;
        // tanh soft-clips the sine. Dividing by tanh(2.2) ≈ 0.976 lets the peaks reach exactly
        // ±swing.
        const auto drive = 2.2f, norm = std::tanh (drive);
        auto wave = sampledCurve (r - reach, r + reach, [&] (float t)
                                  { return r - swing * std::tanh (drive * std::sin (twoPi * t)) / norm; }, 120);

        Path mark;
        addSolid (mark, disc);
        // The stroked wave is cut from the disc as a hole.
        addHole (mark, penLine (wave, pen));

        const auto typeface = loadTypeface (fontsFolder.getChildFile ("Barlow-SemiBold.ttf"));

        auto draw = [&] (float fontHeight)
        {
            juce::Font font (typeface);
            font.setHeight (fontHeight);
            font.setExtraKerningFactor (0.02f);

            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, "zelvar", 0, 0);
            Path word;
            glyphs.createPath (word);

            const auto bounds = word.getBounds();
            // The word's left edge goes to x = 340 + 80 = 420, and its vertical centre goes to the
            // disc's centre, y = 170.
            word.applyTransform (juce::AffineTransform::translation (diameter + gapToWord - bounds.getX(),
                                                                     r - bounds.getCentreY()));
            Path logo = mark;
            logo.addPath (word);
            return logo;
        };

        // solve searches the font height between 100 and 600 to reach 360 / 85.
        return draw (solve ([&] (float h) { return aspect (splitAtTurningPoints (draw (h))); }, targetAspect, 100.0f, 600.0f));
    }
} // namespace

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    // An unreadable or empty file yields a null Ptr instead of a typeface.
    if (! file.loadFileAsData (data) || data.isEmpty())
        return {};

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

std::vector<IconArtwork> drawIcons (const juce::File& fontsFolder)
{
    struct Entry
    {
        const char* name;
        float width, height;
        std::function<Path (float aspect)> draw;
    };

    // Wraps a drawing without parameters into one that takes the aspect and ignores it.
    auto fixed = [] (Path (*f)()) { return [f] (float) { return f(); }; };

    // The order matches the Icons interface. undo must stay right after redo, because it copies
    // the previous entry.
    const Entry entries[] = {
        { "makerLogo", 360, 85, [&] (float a) { return makerLogo (fontsFolder, a); } },
        { "dice", 548, 575, dice },
        { "copy", 207, 256, fixed (copy) },
        { "letterB", 45, 64, fixed (letterB) },
        { "letterA", 64, 64, fixed (letterA) },
        { "redo", 370, 396, redo },
        { "undo", 370, 396, {} }, // the mirror image of redo, made below
        { "chevronRight", 9, 16, fixed (chevronRight) },
        { "padlock", 85, 100, fixed (padlock) },
        { "chainLink", 22, 17, chainLink },
        { "musicNote", 7, 16, musicNote },
        { "waveRampUp", 30, 20, fixed (waveRampUp) },
        { "waveTriangle", 30, 20, fixed (waveTriangle) },
        { "waveSquare", 30, 20, fixed (waveSquare) },
        { "waveSine", 30, 20, fixed (waveSine) },
        { "waveRandom", 30, 20, fixed (waveRandom) },
        { "filterComb", 24, 12, fixed (filterComb) },
        { "filterBandPass", 25, 15, fixed (filterBandPass) },
        { "filterHighPass", 25, 15, fixed (filterHighPass) },
        { "filterLowPass", 25, 15, fixed (filterLowPass) },
    };

    std::vector<IconArtwork> icons;

    for (const auto& entry : entries)
    {
        IconArtwork icon { entry.name, {}, entry.width, entry.height, 0.0f };

        if (entry.draw)
        {
            // The target aspect is width / height; chainLink, for example, asks for 22 / 17 ≈
            // 1.29. fitted is given icon.distortion.
            icon.path = fitted (splitAtTurningPoints (entry.draw (entry.width / entry.height)), entry.width, entry.height, icon.distortion);
        }
        else
        {
            // icons.back() is redo's finished icon. The scale by -1 moves it to x -370..0, and
            // translating by the width brings it back to 0..370.
            const auto& redoIcon = icons.back();
            icon.path = redoIcon.path;
            icon.path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (entry.width, 0.0f));
        }

        // Non-zero winding is what makes the parts added as holes cut through the solids.
        icon.path.setUsingNonZeroWinding (true);
        icons.push_back (icon);
    }

    return icons;
}
} // namespace artwork
