// Draws the framework's icons and the product's title artwork and writes them into the resources
// folder (icons/<name>.bin, artwork/title.svg). The written files are committed, so a build never
// runs this; with --check it writes nothing and fails when the committed files differ from what the
// drawing code makes now.
//
//   grelm2_artwork <resources folder> [--check]

#include "IconDrawings.h"
#include "PathTools.h"
#include "TitleArtwork.h"

#include <cmath>
#include <iostream>

namespace
{
// Float data compared with a small tolerance: the drawing code may round differently on another
// compiler without the artwork changing.
bool sameIconStream (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // Reads a block back through JUCE's path stream format and splits it into sub-paths, so the
    // comparison works on geometry rather than on raw float bytes.
    auto load = [] (const juce::MemoryBlock& data)
    {
        juce::Path p;
        juce::MemoryInputStream in (data, false);
        p.loadPathFromStream (in);
        return artwork::splitSubPaths (p);
    };

    const auto pa = load (a), pb = load (b);

    // Sub-path count and byte length must match exactly. Only coordinates get a tolerance, so an
    // added or dropped element always counts as a change.
    if (pa.size() != pb.size() || a.getSize() != b.getSize())
        return false;

    // Points less than a thousandth of a unit apart count as equal; element types and the closed
    // flag must match exactly.
    auto near = [] (juce::Point<float> p, juce::Point<float> q) { return p.getDistanceFrom (q) < 1.0e-3f; };

    for (size_t i = 0; i < pa.size(); ++i)
    {
        if (pa[i].segments.size() != pb[i].segments.size() || pa[i].closed != pb[i].closed || ! near (pa[i].start, pb[i].start))
            return false;

        for (size_t j = 0; j < pa[i].segments.size(); ++j)
        {
            const auto& s = pa[i].segments[j];
            const auto& t = pb[i].segments[j];

            if (s.type != t.type || ! near (s.p1, t.p1) || ! near (s.p2, t.p2) || ! near (s.p3, t.p3))
                return false;
        }
    }

    return true;
}

// The text with its numbers taken out, and the numbers.
std::pair<juce::String, std::vector<double>> splitNumbers (const juce::String& text)
{
    // Any character that can start a number goes to readDoubleValue. When it consumes text, the
    // number goes to the list and a '#' takes its place, so M10.5 -3Z gives the skeleton M# #Z and
    // the numbers 10.5 and -3.
    juce::String skeleton;
    std::vector<double> numbers;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (juce::CharacterFunctions::isDigit (*p) || *p == '-' || *p == '.')
        {
            auto start = p;
            numbers.push_back (juce::CharacterFunctions::readDoubleValue (p));

            // Nothing was read here, so the character is kept and the pointer is moved on by hand;
            // otherwise the loop would stay on it.
            if (p == start)
                skeleton << *p++;
            else
                skeleton << '#';
        }
        else
        {
            skeleton << *p++;
        }
    }

    return { skeleton, numbers };
}

// Texts are equal when everything but the numbers matches character for character and each number
// pair is within 0.02. That is a little over the 0.01 step of the two decimals the title's path
// data uses, so values one rounding step apart still pass.
bool sameSvg (const juce::String& a, const juce::String& b)
{
    const auto [skeletonA, numbersA] = splitNumbers (a);
    const auto [skeletonB, numbersB] = splitNumbers (b);

    if (skeletonA != skeletonB || numbersA.size() != numbersB.size())
        return false;

    for (size_t i = 0; i < numbersA.size(); ++i)
        if (std::abs (numbersA[i] - numbersB[i]) > 0.02)
            return false;

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: grelm2_artwork <resources folder> [--check]\n";
        return 2;
    }

    // The folder is taken relative to the working directory; getChildFile also accepts an absolute
    // path.
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // --check is recognised only as the second argument; anything else there means write mode.
    const bool check = argc > 2 && juce::String (argv[2]) == "--check";
    const auto fonts = resources.getChildFile ("fonts");
    int failures = 0;

    // In check mode a difference is printed to stderr and counted. Otherwise, on every write, the
    // file's name and details go to stdout and the comparison result goes unused.
    auto report = [&] (const juce::File& file, bool same, const juce::String& details)
    {
        if (check && ! same)
        {
            std::cerr << file.getFullPathName() << " differs from what the drawing code makes; run grelm2_artwork to rewrite it\n";
            ++failures;
        }
        else
        {
            std::cout << file.getFileName() << "  " << details << "\n";
        }
    };

    for (const auto& icon : artwork::drawIcons (fonts))
    {
        const auto data = artwork::toIconStream (icon.path);
        const auto file = resources.getChildFile ("icons/" + icon.name + ".bin");
        // The committed bytes are read before anything is written, so the comparison is against
        // the file as it was.
        juce::MemoryBlock committed;
        file.loadFileAsData (committed);

        if (! check)
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithData (data.getData(), data.getSize());
        }

        // Distortion is printed as a percentage with two decimals: 0.0123 shows as 1.23 %.
        report (file, sameIconStream (data, committed),
                juce::String (data.getSize()) + " bytes, " + juce::String (artwork::splitSubPaths (icon.path).size())
                    + " sub-paths, stretched " + juce::String (icon.distortion * 100.0f, 2) + " %");
    }

    const auto svg = artwork::drawTitleSvg (fonts);
    const auto svgFile = resources.getChildFile ("artwork/title.svg");
    const auto committedSvg = svgFile.loadFileAsString();

    if (! check)
    {
        svgFile.getParentDirectory().createDirectory();
        svgFile.replaceWithText (svg, false, false, "\n");
    }

    report (svgFile, sameSvg (svg, committedSvg), juce::String (svg.getNumBytesAsUTF8()) + " bytes");
    // Exit status is 0 when everything matched or was written and 1 when --check found
    // differences; missing arguments gave 2 above.
    return failures == 0 ? 0 : 1;
}
