#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace zv::tools
{
/** Texts longer than this are compared by their lengths only: no such text is a mistyped name. */
constexpr int editDistanceMaxLength = 256;

/** Levenshtein distance: the fewest single-character insertions, deletions and substitutions that
    turn one text into the other. For suggesting what a mistyped name meant.

    Each text is walked once, into its characters (juce::String's index walks from the start on
    every call). When either is longer than editDistanceMaxLength, the longer length stands in for
    the distance: an upper bound, far beyond any suggestion. */
inline int editDistance (const juce::String& a, const juce::String& b)
{
    const auto characters = [] (const juce::String& text, std::vector<juce::juce_wchar>& out)
    {
        int count = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++count)
        {
            const auto c = p.getAndAdvance();
            if (count < editDistanceMaxLength)
                out.push_back (c);
        }
        return count;
    };

    std::vector<juce::juce_wchar> x, y;
    const int lengthA = characters (a, x), lengthB = characters (b, y);
    if (lengthA > editDistanceMaxLength || lengthB > editDistanceMaxLength)
        return std::max (lengthA, lengthB);

    std::vector<int> row (y.size() + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int> (j);

    for (size_t i = 1; i <= x.size(); ++i)
    {
        int diagonal = row[0];
        row[0] = static_cast<int> (i);
        for (size_t j = 1; j <= y.size(); ++j)
        {
            const int above = row[j];
            row[j] = std::min ({ above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row.back();
}
} // namespace zv::tools
