#include "golden/GoldenRenders.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace zv::test::golden;

namespace
{
class GoldenRender : public ::testing::TestWithParam<size_t>
{
};

// Every render stays within -100 dB (peak difference, relative to full scale) of the references
// written by a known-good build (writer/GoldenWriter.cpp writes them anew), or within the limit its
// case gives, with the reason.
//
// Some chains have so much gain for small signals (a resonant comb, Phat's drive of up to x9, 9.5 dB
// of make-up) that a change at the 24-bit level of their input comes out above -100 dB: merely
// rounding the input to 24 bits moves them by -94 dB. No path can repeat those more closely than
// that; they are held to what the 24-bit rounding does, with 6 dB to spare (two such changes
// may add), and the test prints both figures.
TEST_P (GoldenRender, MatchesTheReference)
{
    const auto& c = cases()[GetParam()];
    const auto reference = readReference (referenceFile (c));
    ASSERT_TRUE (reference.has_value()) << referenceFile (c).getFullPathName();

    const auto rendered = render (c);
    const auto difference = compare (rendered, *reference);
    const auto sensitivity = compare (rendered, render (c, true));

    std::cout << "golden " << c.name << ": worst difference " << juce::String (difference.decibels(), 1)
              << " dB (channel " << difference.channel << ", sample " << difference.sample << "); the input rounded to 24 bits makes "
              << juce::String (sensitivity.decibels(), 1) << " dB" << std::endl;
    RecordProperty ("worst_difference_db", juce::String (difference.decibels(), 1).toStdString());

    const float limit = juce::jmax (c.limitDb, sensitivity.decibels() + 6.0f);
    EXPECT_LE (difference.decibels(), limit) << "channel " << difference.channel << ", sample " << difference.sample
                                                << "\npeak difference (dB) in each 0.1 s: " << differenceOverTime (rendered, *reference);
}

INSTANTIATE_TEST_SUITE_P (Table, GoldenRender, ::testing::Range<size_t> (0, cases().size()),
                          [] (const ::testing::TestParamInfo<size_t>& param) { return std::string (cases()[param.param].name); });

// The storage itself: what is written comes back to within half a step of its grid.
TEST (GoldenStorage, ReadsBackWithinHalfAGridStep)
{
    auto audio = makeInput();
    audio.setSample (0, 10, 3.9f);
    audio.setSample (1, 20, -5.0f);   // beyond the processor's limit: kept as -4

    const auto file = juce::File::createTempFile (".g2r");
    ASSERT_TRUE (writeReference (file, audio));
    const auto back = readReference (file);
    file.deleteFile();
    ASSERT_TRUE (back.has_value());

    audio.setSample (1, 20, -4.0f);
    EXPECT_LE (compare (audio, *back).peak, 0.5f / 524288.0f);
}
} // namespace
