#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Small geometry helpers for drawing filled-outline artwork with JUCE paths.
namespace artwork
{
/** One sub-path of a juce::Path, kept as its elements so it can be turned round or measured. */
struct SubPath
{
    struct Segment
    {
        juce::Path::Iterator::PathElementType type;
        juce::Point<float> p1, p2, p3; // control points first, end point last (as many as the type uses)
        juce::Point<float> end() const;
    };

    juce::Point<float> start;
    std::vector<Segment> segments;
    bool closed = false;

    /** Shoelace area of the flattened outline, positive when it runs clockwise on screen (y down). */
    float signedArea() const;
    SubPath reversed() const;
    void appendTo (juce::Path& path) const;
};

std::vector<SubPath> splitSubPaths (const juce::Path& path);

/** The same outlines, each running the other way (a mirror image, or a hole made from a shape). */
juce::Path reversed (const juce::Path& path);

/** Sub-path by sub-path: solid shapes run clockwise, holes anticlockwise, so the non-zero rule fills
    overlapping solids as one and cuts every hole (a hole must lie inside exactly one solid). */
void addSolid (juce::Path& dest, const juce::Path& shape);
void addHole (juce::Path& dest, const juce::Path& shape);

/** The outline of a pen line along `centreLine`, as one clockwise filled shape per sub-path. */
juce::Path penLine (const juce::Path& centreLine, float width,
                    juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved,
                    juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded);

/** Adds a circular arc as cubic segments (at most a quarter turn each) from the path's current
    point, which must lie on the arc. Angles in radians, clockwise from 12 o'clock like JUCE's. */
void arcTo (juce::Path& path, juce::Point<float> centre, float radius, float fromAngle, float toAngle);
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle);

/** The same outline with every curve cut at its horizontal and vertical turning points, so the
    control points (which JUCE counts in a path's bounds) no longer stick out past the drawn shape. */
juce::Path splitAtTurningPoints (const juce::Path& path);

/** Moves and scales the path so that its bounds become (0, 0, width, height). `distortion` receives
    how far the two scale factors differ (0 = proportions kept). */
juce::Path fitted (const juce::Path& path, float width, float height, float& distortion);

/** Aspect (width / height) of the path's bounds. */
float aspect (const juce::Path& path);

/** Solves f(x) = target for x in [lo, hi] by bisection; f must be monotonic there. */
template <typename Function>
float solve (Function&& f, float target, float lo, float hi)
{
    const bool rising = f (hi) > f (lo);

    for (int i = 0; i < 60; ++i)
    {
        const auto mid = 0.5f * (lo + hi);
        if ((f (mid) < target) == rising)
            lo = mid;
        else
            hi = mid;
    }

    return 0.5f * (lo + hi);
}

/** The path in JUCE's binary path stream, followed by two zero bytes. */
juce::MemoryBlock toIconStream (const juce::Path& path);

/** SVG path data (absolute M, L, Q, C, Z) with the given number of decimals. */
juce::String toSvgPathData (const juce::Path& path, int decimals);
} // namespace artwork
