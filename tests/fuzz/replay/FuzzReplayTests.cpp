// Every input of the committed fuzz corpus, and every finding kept from a fuzz run, goes through its
// target again in the normal test run.

#include "fuzz/FuzzTargets.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The fixture is empty; each instantiation runs one named target from allTargets, and the same
// test body serves every target.
class FuzzReplay : public ::testing::TestWithParam<zv::fuzz::NamedTarget>
{
};

TEST_P (FuzzReplay, CorpusAndKeptFindingsKeepTheirPromises)
{
    const auto [name, target] = GetParam();
    const juce::File root (GRELM2_FUZZ_DATA_DIR);
    int inputs = 0;

    // For each target, both the corpus and the kept findings are read from a subfolder named after
    // the target, not recursing, in each of the two folders under the data directory.
    for (const auto* kind : { "corpus", "regressions" })
    {
        for (const auto& file : root.getChildFile (kind).getChildFile (name).findChildFiles (juce::File::findFiles, false))
        {
            if (file.getFileName().startsWithChar ('.'))
                continue;

            const auto path = file.getFullPathName();
            juce::MemoryBlock bytes;
            // ASSERT_TRUE returns from the whole test on the first unreadable file, naming its
            // path.
            ASSERT_TRUE (file.loadFileAsData (bytes)) << path;
            ++inputs;

            // The target is taken by an init-capture, since a structured binding can't be named in
            // a lambda capture before C++20.
            zv::test::finishesWithin (std::chrono::seconds (30), path.toRawUTF8(), [&, target = target] {
                try
                {
                    target (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
                }
                catch (const zv::fuzz::Finding& finding)
                {
                    ADD_FAILURE() << path << ": " << finding.what();
                }
            });
        }
    }

    // With no inputs at all the test fails, so a missing or misnamed folder is not a silent pass.
    EXPECT_GT (inputs, 0) << "no corpus for " << name;
}

// Each test is named after its target's name rather than an index.
INSTANTIATE_TEST_SUITE_P (Fuzz, FuzzReplay, ::testing::ValuesIn (zv::fuzz::allTargets),
                          [] (const ::testing::TestParamInfo<zv::fuzz::NamedTarget>& target) { return std::string (target.param.name); });
} // namespace
