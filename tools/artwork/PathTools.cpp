/*
 * Geometry helpers that build filled artwork from JUCE paths and export it. splitSubPaths turns a
 * path into SubPath records (start point, segments, closed flag). The other helpers measure,
 * reverse or rewrite those records and put them back with appendTo, so most operations go path,
 * then SubPaths, then path. Solids and holes differ only in direction, the sign of signedArea, and
 * the non-zero fill rule set in toIconStream depends on that. splitAtTurningPoints makes a path's
 * bounds match its drawn shape, so fitted can scale it into a box before it is serialised.
 */
#include "PathTools.h"

#include <algorithm>
#include <cmath>

namespace artwork
{
using Element = juce::Path::Iterator;

// Each element type keeps its end point in a different slot: lines in p1, quadratics in p2, cubics
// in p3; any other type falls back to p1.
juce::Point<float> SubPath::Segment::end() const
{
    switch (type)
    {
        case Element::quadraticTo: return p2;
        case Element::cubicTo:     return p3;
        default:                   return p1;
    }
}

float SubPath::signedArea() const
{
    // Closing the copy adds the edge back to the start, so an open sub-path is measured as a
    // closed outline instead of losing its last edge from the sum.
    juce::Path outline;
    appendTo (outline);
    outline.closeSubPath();

    double area = 0.0;
    juce::PathFlatteningIterator it (outline, {}, 0.05f);

    // Shoelace sum over the flattened pieces (tolerance 0.05). With y pointing down, the square
    // (0,0), (1,0), (1,1), (0,1) runs clockwise and sums to 0 + 1 + 1 + 0 = 2, so its area is +1.
    while (it.next())
        area += (double) it.x1 * it.y2 - (double) it.x2 * it.y1;

    return (float) (0.5 * area);
}

SubPath SubPath::reversed() const
{
    SubPath result;
    result.closed = closed;
    // The reversed run starts where the original ended; an empty sub-path keeps its own start.
    result.start = segments.empty() ? start : segments.back().end();

    // Segments are walked last to first. Each one now ends at the previous segment's end (or the
    // old start for the first) and its control points swap order. So start A, line to B, cubic
    // (C1, C2, D) becomes start D, cubic (C2, C1, B), line to A.
    for (auto i = (int) segments.size() - 1; i >= 0; --i)
    {
        const auto& s = segments[(size_t) i];
        const auto from = i > 0 ? segments[(size_t) i - 1].end() : start;

        switch (s.type)
        {
            case Element::quadraticTo: result.segments.push_back ({ s.type, s.p1, from, {} }); break;
            case Element::cubicTo:     result.segments.push_back ({ s.type, s.p2, s.p1, from }); break;
            // Any type other than the two curves is written back as a line to the earlier point.
            default:                   result.segments.push_back ({ Element::lineTo, from, {}, {} }); break;
        }
    }

    return result;
}

void SubPath::appendTo (juce::Path& path) const
{
    path.startNewSubPath (start);

    for (const auto& s : segments)
    {
        switch (s.type)
        {
            case Element::quadraticTo: path.quadraticTo (s.p1, s.p2); break;
            case Element::cubicTo:     path.cubicTo (s.p1, s.p2, s.p3); break;
            default:                   path.lineTo (s.p1); break;
        }
    }

    if (closed)
        path.closeSubPath();
}

// Each close or drawing element is attached to the sub-path most recently started, so the records
// keep the path's order and its element values unchanged.
std::vector<SubPath> splitSubPaths (const juce::Path& path)
{
    std::vector<SubPath> result;
    Element it (path);

    while (it.next())
    {
        const juce::Point<float> p1 { it.x1, it.y1 }, p2 { it.x2, it.y2 }, p3 { it.x3, it.y3 };

        switch (it.elementType)
        {
            case Element::startNewSubPath:
                result.push_back ({});
                result.back().start = p1;
                break;
            case Element::closePath:
                result.back().closed = true;
                break;
            default:
                result.back().segments.push_back ({ it.elementType, p1, p2, p3 });
                break;
        }
    }

    return result;
}

juce::Path reversed (const juce::Path& path)
{
    juce::Path result;

    for (const auto& sub : splitSubPaths (path))
        sub.reversed().appendTo (result);

    return result;
}

namespace
{
    // A sub-path whose direction already matches is copied and any other is reversed. addSolid
    // therefore leaves every outline with positive signed area and addHole with negative. A
    // zero-area sub-path counts as not clockwise.
    void addOriented (juce::Path& dest, const juce::Path& shape, bool clockwise)
    {
        for (const auto& sub : splitSubPaths (shape))
        {
            if ((sub.signedArea() > 0.0f) == clockwise)
                sub.appendTo (dest);
            else
                sub.reversed().appendTo (dest);
        }
    }
} // namespace

void addSolid (juce::Path& dest, const juce::Path& shape) { addOriented (dest, shape, true); }
void addHole (juce::Path& dest, const juce::Path& shape) { addOriented (dest, shape, false); }

juce::Path penLine (const juce::Path& centreLine, float width,
                    juce::PathStrokeType::JointStyle joint, juce::PathStrokeType::EndCapStyle cap)
{
    // An open line strokes to one closed outline, so each outline can be turned clockwise on its own.
    for ([[maybe_unused]] const auto& sub : splitSubPaths (centreLine))
        jassert (! sub.closed);

    juce::Path outline;
    // The stroker may return its outline in either direction, so addSolid turns each of its
    // sub-paths clockwise; 4.0 is the extra-accuracy factor handed to the stroker.
    juce::PathStrokeType (width, joint, cap).createStrokedPath (outline, centreLine, {}, 4.0f);

    juce::Path result;
    addSolid (result, outline);
    return result;
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

void arcTo (juce::Path& path, juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    const auto span = toAngle - fromAngle;
    // Uses one cubic per quarter turn at most; the small extra on the quarter keeps an exact
    // quarter turn at one piece despite float rounding. A half turn (span π) gives 2 pieces of
    // π/2, and a zero span still gives one degenerate piece.
    const auto pieces = juce::jmax (1, (int) std::ceil (std::abs (span) / (juce::MathConstants<float>::halfPi + 1.0e-4f)));
    const auto step = span / (float) pieces;
    // Handle length of a cubic arc piece: for a quarter turn, 4/3 · tan(π/8) ≈ 0.5523 times the
    // radius.
    const auto handle = 4.0f / 3.0f * std::tan (step / 4.0f) * radius;

    // Direction of travel for a rising angle: d/da of (sin a, -cos a).
    auto tangent = [] (float a) { return juce::Point<float> (std::cos (a), std::sin (a)); };

    // Each piece runs from a0 to a1, leaving p0 along the tangent and reaching p1 against it. The
    // handle carries the sign of the step, so a falling angle runs the other way round.
    for (int i = 0; i < pieces; ++i)
    {
        const auto a0 = fromAngle + step * (float) i;
        const auto a1 = a0 + step;
        const auto p0 = pointOnCircle (centre, radius, a0);
        const auto p1 = pointOnCircle (centre, radius, a1);
        path.cubicTo (p0 + tangent (a0) * handle, p1 - tangent (a1) * handle, p1);
    }
}

namespace
{
    using P = juce::Point<float>;

    // Parameters in (0, 1) where a coordinate of the curve turns, for one axis.
    void turningPoints (std::vector<float>& ts, const float* c, int degree)
    {
        auto add = [&ts] (double t)
        {
            // Roots at the very ends are dropped, since a cut there would leave a near-empty
            // piece.
            if (t > 1.0e-4 && t < 1.0 - 1.0e-4)
                ts.push_back ((float) t);
        };

        if (degree == 2)
        {
            // The quadratic's derivative is zero at t = (c0 − c1) / (c0 − 2c1 + c2); for 0, 1, 0
            // that is −1 / −2 = 0.5. A zero denominator means the coordinate moves at a constant
            // rate and never turns.
            const double denominator = c[0] - 2.0 * c[1] + c[2];
            if (std::abs (denominator) > 1.0e-9)
                add ((c[0] - c[1]) / denominator);
            return;
        }

        // Derivative of the cubic, divided by 3: a t^2 + b t + k.
        const double a = -c[0] + 3.0 * c[1] - 3.0 * c[2] + c[3];
        const double b = 2.0 * (c[0] - 2.0 * c[1] + c[2]);
        const double k = c[1] - c[0];

        // With no square term the derivative is linear and has at most one root.
        if (std::abs (a) < 1.0e-9)
        {
            if (std::abs (b) > 1.0e-9)
                add (-k / b);
            return;
        }

        // A negative discriminant leaves the coordinate monotonic; otherwise both roots are
        // offered and add keeps those inside (0, 1).
        const auto discriminant = b * b - 4.0 * a * k;
        if (discriminant < 0.0)
            return;

        const auto root = std::sqrt (discriminant);
        add ((-b + root) / (2.0 * a));
        add ((-b - root) / (2.0 * a));
    }

    // de Casteljau: the curve's points split at t into the first part and the remaining part.
    std::pair<std::vector<P>, std::vector<P>> splitCurve (const std::vector<P>& pts, float t)
    {
        // first gathers the leftmost point of each interpolation level and second the rightmost,
        // inserted at the front, so both halves come out in curve order with degree + 1 points
        // each.
        std::vector<P> first { pts.front() }, second { pts.back() }, level = pts;

        while (level.size() > 1)
        {
            std::vector<P> next;
            for (size_t i = 0; i + 1 < level.size(); ++i)
                next.push_back (level[i] + (level[i + 1] - level[i]) * t);
            first.push_back (next.front());
            second.insert (second.begin(), next.back());
            level = next;
        }

        return { first, second };
    }
} // namespace

juce::Path splitAtTurningPoints (const juce::Path& path)
{
    juce::Path result;

    for (auto sub : splitSubPaths (path))
    {
        std::vector<SubPath::Segment> segments;
        auto from = sub.start;

        for (const auto& s : sub.segments)
        {
            // Lines have no turning points and pass through unchanged; from tracks the previous
            // end point, which is every curve's first control point.
            const auto degree = s.type == Element::quadraticTo ? 2 : s.type == Element::cubicTo ? 3 : 1;

            if (degree == 1)
            {
                segments.push_back (s);
                from = s.end();
                continue;
            }

            std::vector<P> pts { from, s.p1, s.p2, s.p3 };
            // pts holds degree + 1 points (start, controls, end), so a quadratic drops p3.
            pts.resize ((size_t) degree + 1);

            std::vector<float> ts;
            float xs[4], ys[4];
            for (int i = 0; i <= degree; ++i)
            {
                xs[i] = pts[(size_t) i].x;
                ys[i] = pts[(size_t) i].y;
            }
            turningPoints (ts, xs, degree);
            turningPoints (ts, ys, degree);
            // Turning points of x and y are merged and sorted so the curve is cut from its start
            // towards its end.
            std::sort (ts.begin(), ts.end());

            float done = 0.0f;
            for (auto t : ts)
            {
                if (t - done < 1.0e-4f)
                    continue;

                // Each later cut applies to the remaining piece, so t is rescaled to it. Cuts at
                // 0.25 and 0.75 become 0.25 on the whole curve and (0.75 − 0.25) / 0.75 ≈ 0.667 on
                // the rest. A cut within 1e-4 of the previous one is skipped.
                auto [head, rest] = splitCurve (pts, (t - done) / (1.0f - done));
                segments.push_back ({ s.type, head[1], head[2], degree == 3 ? head[3] : P() });
                pts = rest;
                done = t;
            }

            // The piece left after the last cut ends at the original end point.
            segments.push_back ({ s.type, pts[1], pts[2], degree == 3 ? pts[3] : P() });
            from = s.end();
        }

        sub.segments = segments;
        sub.appendTo (result);
    }

    // The rebuilt path starts fresh, so the original's fill rule is copied over.
    result.setUsingNonZeroWinding (path.isUsingNonZeroWinding());
    return result;
}

juce::Path fitted (const juce::Path& path, float width, float height, float& distortion)
{
    const auto bounds = path.getBounds();
    // Each axis is scaled on its own. Fitting 20 × 10 bounds into 100 × 100 gives sx 5 and sy 10,
    // so distortion is 5 / 10 − 1 = −0.5.
    const auto sx = width / bounds.getWidth();
    const auto sy = height / bounds.getHeight();
    distortion = sx / sy - 1.0f;

    auto result = path;
    // Moving the bounds' corner to the origin before scaling keeps it there, so the result spans
    // (0, 0) to (width, height).
    result.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()).scaled (sx, sy));
    return result;
}

float aspect (const juce::Path& path)
{
    const auto bounds = path.getBounds();
    return bounds.getWidth() / bounds.getHeight();
}

juce::MemoryBlock toIconStream (const juce::Path& path)
{
    auto copy = path;
    // Icons are stored with the non-zero rule, which the clockwise solids and anticlockwise holes
    // from addSolid and addHole depend on.
    copy.setUsingNonZeroWinding (true);

    juce::MemoryOutputStream out;
    copy.writePathToStream (out);
    out.writeByte (0);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String toSvgPathData (const juce::Path& path, int decimals)
{
    auto number = [decimals] (float v)
    {
        // Zeros are trimmed only when there is a decimal point: 12.50 becomes 12.5 and 100.00
        // becomes 100, while with 0 decimals 100 keeps its zeros. A value rounding to −0.00 comes
        // out as 0.
        auto text = juce::String (v, decimals);

        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text == "-0" ? juce::String ("0") : text;
    };

    auto point = [&number] (float x, float y) { return number (x) + " " + number (y); };

    juce::StringArray parts;
    Element it (path);

    while (it.next())
    {
        switch (it.elementType)
        {
            case Element::startNewSubPath: parts.add ("M" + point (it.x1, it.y1)); break;
            case Element::lineTo:          parts.add ("L" + point (it.x1, it.y1)); break;
            case Element::quadraticTo:     parts.add ("Q" + point (it.x1, it.y1) + " " + point (it.x2, it.y2)); break;
            case Element::cubicTo:
                parts.add ("C" + point (it.x1, it.y1) + " " + point (it.x2, it.y2) + " " + point (it.x3, it.y3));
                break;
            case Element::closePath:       parts.add ("Z"); break;
            default: break;
        }
    }

    // Parts are joined with no separator; each begins with its command letter, so the data reads
    // like M1 2L3 4Z.
    return parts.joinIntoString ("");
}
} // namespace artwork
