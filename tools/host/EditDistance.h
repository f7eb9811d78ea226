#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace zv::tools
{
/** Levenshtein distance: the fewest single-character insertions, deletions and substitutions that
    turn one text into the other. For suggesting what a mistyped name meant. */
inline int editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<int> row (static_cast<size_t> (b.length() + 1));
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int> (j);

    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            const auto column = static_cast<size_t> (j);
            const int above = row[column];
            row[column] = std::min ({ above + 1, row[column - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row.back();
}
} // namespace zv::tools
