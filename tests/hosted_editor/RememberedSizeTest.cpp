// The size the built VST3's editor remembers for new instances, over many fresh runs of the offline
// host (grelm2_host --editor-picture): each on a display of its own (tools/with-display.sh: Xvfb and
// openbox) with a fresh data folder, five at a time. While the host's window is being shown, the
// window manager may configure it to a passing size, which JUCE's VST3 host hands to the editor as a
// resize; none of that is the user's. A run that resizes the editor as a user does (--editor-size)
// must leave that size as the default; every other run must leave none, and show the editor at the
// size it opened at.

#include "host/ScreenCapture.h"
#include "support/ChildProcessMode.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <vector>

namespace
{
const juce::File bundle { GRELM2_TEST_VST3_PATH };
const juce::File host { GRELM2_TEST_HOST_PATH };
const juce::File withDisplay = juce::File (GRELM2_SOURCE_DIR).getChildFile ("tools/with-display.sh");

/** defaultWidth and defaultHeight of the settings file under a data folder, when it holds them. */
std::optional<juce::Point<int>> rememberedSize (const juce::File& dataRoot)
{
    const auto file = dataRoot.getChildFile ("user/Zelvar/Grelm2/Grelm2.settings");
    const auto document = juce::XmlDocument::parse (file);
    if (document == nullptr)
        return std::nullopt;

    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
        for (auto* settings : value->getChildWithTagNameIterator ("settings"))
            if (settings->hasAttribute ("defaultWidth") || settings->hasAttribute ("defaultHeight"))
                return juce::Point<int> (settings->getIntAttribute ("defaultWidth", -1), settings->getIntAttribute ("defaultHeight", -1));

    return std::nullopt;
}

/** The size the tool reports for its picture: "wrote the editor (W x H) to ...". */
juce::String shownSize (const juce::String& output)
{
    return output.fromFirstOccurrenceOf ("wrote the editor (", false, false).upToFirstOccurrenceOf (")", false, false);
}

struct HostRun
{
    int index = 0;
    bool resizes = false;
    std::unique_ptr<zv::test::ScopedTempFolder> data = std::make_unique<zv::test::ScopedTempFolder>();
    juce::ChildProcess process;
};

TEST (RememberedSize, OverThirtyFreshRunsItIsNeverOneTheUserDidNotChoose)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    ASSERT_TRUE (host.existsAsFile()) << host.getFullPathName();
    ASSERT_TRUE (withDisplay.existsAsFile()) << withDisplay.getFullPathName();

    constexpr int runs = 30, atOnce = 5;
    int notAtItsSize = 0; // runs whose editor the host's window left at another size than it opened at

    for (int first = 0; first < runs; first += atOnce)
    {
        std::vector<std::unique_ptr<HostRun>> batch;

        for (int i = first; i < std::min (first + atOnce, runs); ++i)
        {
            auto run = std::make_unique<HostRun>();
            run->index = i;
            run->resizes = i % 5 == 4;

            const auto& data = run->data->get();
            juce::StringArray command { "/usr/bin/env", "GRELM2_DATA_ROOT=" + data.getFullPathName(),
                                        withDisplay.getFullPathName(), host.getFullPathName(),
                                        "--plugin", bundle.getFullPathName(),
                                        "--editor-picture", data.getChildFile ("editor.png").getFullPathName(),
                                        "--editor-wait", "1" };
            if (run->resizes)
                command.addArray ({ "--editor-size", "1270x500" });

            ASSERT_TRUE (run->process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
            batch.push_back (std::move (run));
        }

        for (auto& run : batch)
        {
            const auto output = run->process.readAllProcessOutput();
            ASSERT_TRUE (run->process.waitForProcessToFinish (60000)) << output;
            ASSERT_EQ (run->process.getExitCode(), 0u) << output;

            const auto remembered = rememberedSize (run->data->get());
            const auto shown = shownSize (output);

            if (run->resizes)
            {
                EXPECT_EQ (shown, "1270 x 500") << "run " << run->index << ":\n" << output;
                EXPECT_EQ (remembered, std::optional<juce::Point<int>> ({ 1270, 500 }))
                    << "run " << run->index << " (resized to 1270 x 500) remembered "
                    << (remembered.has_value() ? remembered->toString() : juce::String ("nothing"));
            }
            else
            {
                notAtItsSize += shown != "1050 x 413" ? 1 : 0;
                EXPECT_FALSE (remembered.has_value())
                    << "run " << run->index << " (not resized; the editor showed " << shown << ") remembered "
                    << remembered->toString();
            }
        }
    }

    EXPECT_EQ (notAtItsSize, 0) << notAtItsSize << " of " << runs - runs / 5
                                << " runs without a resize showed the editor at another size than it opened at";
}

//==============================================================================
// Offline hosts opening their editors at once on one display: a window manager slowed by the others
// may take a new window on at the first size and place its native window had, and the host's window
// then keeps whatever size the editor answers to that. Every editor must still show at the size it
// opened at (1050 x 413 without a size stored anywhere), and none remember one.

constexpr int hostsAtOnce = 4, roundsTogether = 6;

/** Started on a display of its own: opens the hosts' editors together, round after round, and prints
    "shown R.I: W x H, remembered ..." for each. */
const zv::test::ChildMode editorsTogether ("editors-together", [] (const juce::StringArray&)
{
    for (int round = 0; round < roundsTogether; ++round)
    {
        std::vector<std::unique_ptr<HostRun>> batch;

        for (int i = 0; i < hostsAtOnce; ++i)
        {
            auto run = std::make_unique<HostRun>();
            run->index = i;

            const auto& data = run->data->get();
            const juce::StringArray command { "/usr/bin/env", "GRELM2_DATA_ROOT=" + data.getFullPathName(),
                                              host.getFullPathName(), "--plugin", bundle.getFullPathName(),
                                              "--editor-picture", data.getChildFile ("editor.png").getFullPathName() };

            if (! run->process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            {
                std::cout << "cannot start " << command.joinIntoString (" ") << std::endl;
                return 1;
            }
            batch.push_back (std::move (run));
        }

        for (auto& run : batch)
        {
            const auto output = run->process.readAllProcessOutput();
            if (! run->process.waitForProcessToFinish (60000) || run->process.getExitCode() != 0)
            {
                std::cout << "run " << round << "." << run->index << " failed:\n" << output << std::endl;
                return 1;
            }

            const auto remembered = rememberedSize (run->data->get());
            std::cout << "shown " << round << "." << run->index << ": " << shownSize (output) << ", remembered "
                      << (remembered.has_value() ? remembered->toString() : juce::String ("nothing")) << std::endl;
        }
    }

    return 0;
});

TEST (RememberedSize, EditorsOpenedTogetherOnOneDisplayShowAtTheirSize)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    ASSERT_TRUE (host.existsAsFile()) << host.getFullPathName();

    juce::ChildProcess display;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE (display.start (juce::StringArray { withDisplay.getFullPathName(), self, "--child", "editors-together" },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

    const auto output = display.readAllProcessOutput();
    ASSERT_TRUE (display.waitForProcessToFinish (300000)) << output;
    ASSERT_EQ (display.getExitCode(), 0u) << output;

    int shown = 0;
    juce::StringArray wrong;

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (! line.startsWith ("shown "))
            continue;

        ++shown;
        if (! line.endsWith (": 1050 x 413, remembered nothing"))
            wrong.add (line);
    }

    EXPECT_EQ (shown, hostsAtOnce * roundsTogether) << output;
    EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " of " << shown << " editors opened together:\n"
                                  << wrong.joinIntoString ("\n");
}
} // namespace
