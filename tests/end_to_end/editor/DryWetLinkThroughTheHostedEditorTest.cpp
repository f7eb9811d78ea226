// The dry/wet link of the built VST3's editor, worked with the pointer in JUCE's VST3 host on a virtual
// display: whichever way the link came on and whatever moved the levels before (the host's first
// values, which JUCE's VST3 wrapper hands to the editor only by message; an A/B switch; a preset), a
// drag of either level or a turn of the wheel keeps wet and dry apart by the distance they had when
// the gesture started. Read back from the host's state.

#include "product/PluginAudioProcessor.h"

#include "support/HostedEditorFixture.h"
#include "support/PointerInput.h"

#include <gtest/gtest.h>

namespace
{
using zv::tools::EditorWindow;

enum class LinkedBy
{
    onAtOpening,     // the host sets the link and both levels just before it opens the editor
    switchedOn,      // the user switches the link on in the editor
    afterABSwitch,   // switched on, then slot B brings other levels (linked)
    afterPresetLoad, // switched on, then a preset brings other levels (linked)
};

enum class Gesture
{
    dragWet,
    dragDry,
    wheelOnWet,
};

struct LinkCase
{
    LinkedBy linkedBy;
    Gesture gesture;
};

std::string nameOf (LinkedBy l)
{
    switch (l)
    {
        case LinkedBy::onAtOpening: return "onAtOpening";
        case LinkedBy::switchedOn: return "switchedOn";
        case LinkedBy::afterABSwitch: return "afterABSwitch";
        case LinkedBy::afterPresetLoad: return "afterPresetLoad";
    }
    return {};
}

std::string nameOf (Gesture g)
{
    switch (g)
    {
        case Gesture::dragWet: return "dragWet";
        case Gesture::dragDry: return "dragDry";
        case Gesture::wheelOnWet: return "wheelOnWet";
    }
    return {};
}

void PrintTo (const LinkCase& c, std::ostream* os) { *os << nameOf (c.linkedBy) << "_" << nameOf (c.gesture); }

// The levels the host gives (6 dB apart), and those slot B or the preset bring (12 dB apart).
constexpr float firstWet = -6.0f, firstDry = -12.0f;
constexpr float laterWet = -9.0f, laterDry = -21.0f;

/** Where the dry/wet section's controls are for an editor of this size (their design rectangles). */
struct DryWetGeometry
{
    DryWetGeometry (int w, int h) : sx (w / 3114.0f), sy (h / 1226.0f) {}

    juce::Point<int> at (float x, float y) const { return { juce::roundToInt (x * sx), juce::roundToInt (y * sy) }; }

    // Halfway down each level's fader, clear of its caption and its value below.
    juce::Point<int> wetLevel() const { return at (2814.0f + 130.0f, 715.0f); }
    juce::Point<int> dryLevel() const { return at (2484.0f + 130.0f, 715.0f); }
    juce::Point<int> linkButton() const { return at (2739.0f + 40.0f, 940.0f + 30.0f); }

    float sx, sy;
};

struct DryWetLinkThroughTheEditor : public zv::test::HostedEditorFixture, public ::testing::WithParamInterface<LinkCase>
{
    DryWetGeometry dryWet() const { return { window->getEditor().getWidth(), window->getEditor().getHeight() }; }

    float wet() const { return valueInSavedState ("wet"); }
    float dry() const { return valueInSavedState ("dry"); }
    bool linked() const { return parameter ("dryWetLink").getValue() >= 0.5f; }

    /** Waits until the plug-in holds these levels (what the host sets reaches it by message). */
    bool levelsAre (float wetDb, float dryDb) const
    {
        return waitUntil ([&] { return std::abs (wet() - wetDb) < 0.01f && std::abs (dry() - dryDb) < 0.01f; });
    }

    void setLevelsFromHost (float wetDb, float dryDb, bool link) const
    {
        setFromHost ("dryWetLink", link ? "Linked" : "Unlinked");
        setFromHost ("dry", juce::String (dryDb));
        setFromHost ("wet", juce::String (wetDb));
    }

    void switchLinkOn()
    {
        ASSERT_FALSE (linked());
        click (dryWet().linkButton());
        ASSERT_TRUE (waitUntil ([this] { return linked(); })) << "the link button did not switch the link on";
    }

    /** A user preset that links the later levels, written by the product's own code. */
    juce::File writeLinkedPreset()
    {
        zv::Grelm2::PluginAudioProcessor writer;
        auto& tree = writer.getParameterTree();
        const auto set = [&tree] (const char* id, float value)
        {
            auto* p = tree.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        };
        set ("dryWetLink", 1.0f);
        set ("wet", laterWet);
        set ("dry", laterDry);
        const auto file = paths.userPresetsFolder.getChildFile ("Linked Later.zvpreset");
        EXPECT_TRUE (writer.getPresetsManager().savePresetToFile (file, false));
        return file;
    }
};

TEST_P (DryWetLinkThroughTheEditor, TheOtherLevelKeepsTheOffsetTheLevelsHadWhenTheGestureStarted)
{
    const auto& c = GetParam();
    clearPresetFolders();
    if (c.linkedBy == LinkedBy::afterPresetLoad)
        writeLinkedPreset();
    ASSERT_NO_FATAL_FAILURE (loadPlugin());

    float expectedOffset = firstWet - firstDry;
    switch (c.linkedBy)
    {
        case LinkedBy::onAtOpening:
            // As a host restoring a session: the values, then at once the editor.
            setLevelsFromHost (firstWet, firstDry, true);
            ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
            ASSERT_TRUE (levelsAre (firstWet, firstDry));
            ASSERT_TRUE (linked());
            break;

        case LinkedBy::switchedOn:
            setLevelsFromHost (firstWet, firstDry, false);
            ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
            ASSERT_TRUE (levelsAre (firstWet, firstDry));
            ASSERT_NO_FATAL_FAILURE (switchLinkOn());
            break;

        case LinkedBy::afterABSwitch:
        {
            // Both slots hold the later levels, linked (a restored state fills both); the live sound
            // then gets the first levels, unlinked.
            setLevelsFromHost (laterWet, laterDry, true);
            ASSERT_TRUE (levelsAre (laterWet, laterDry));
            const auto state = savedState();
            ASSERT_NE (state, nullptr);
            restoreState (*state);
            setLevelsFromHost (firstWet, firstDry, false);
            ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
            ASSERT_TRUE (levelsAre (firstWet, firstDry));
            ASSERT_NO_FATAL_FAILURE (switchLinkOn());

            click (header().bButton.getCentre());
            ASSERT_TRUE (levelsAre (laterWet, laterDry)) << "slot B did not bring its levels";
            ASSERT_TRUE (linked());
            expectedOffset = laterWet - laterDry;
            break;
        }

        case LinkedBy::afterPresetLoad:
            setLevelsFromHost (firstWet, firstDry, false);
            ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
            ASSERT_TRUE (levelsAre (firstWet, firstDry));
            ASSERT_NO_FATAL_FAILURE (switchLinkOn());

            // The only preset: either arrow loads it.
            click (header().nextArrow.getCentre());
            ASSERT_TRUE (levelsAre (laterWet, laterDry)) << "the preset did not load";
            ASSERT_EQ (currentPreset().first, "USER:Linked Later.zvpreset");
            ASSERT_TRUE (linked());
            expectedOffset = laterWet - laterDry;
            break;
    }

    const auto wetBefore = wet(), dryBefore = dry();
    const auto geometry = dryWet();
    const bool movesWet = c.gesture != Gesture::dragDry;
    const auto target = origin() + (movesWet ? geometry.wetLevel() : geometry.dryLevel());
    switch (c.gesture)
    {
        case Gesture::dragWet:
        case Gesture::dragDry:
            ASSERT_TRUE (zv::test::dragOnScreen (target.x, target.y, target.x, target.y - 10));
            break;
        case Gesture::wheelOnWet:
            ASSERT_TRUE (zv::test::turnWheelOnScreen (target.x, target.y, 2));
            break;
    }

    // The gesture's level rises; then the wheel's gesture ends, and nothing moves any more.
    EXPECT_TRUE (waitUntil ([&] { return (movesWet ? wet() - wetBefore : dry() - dryBefore) > 1.0f; }))
        << "the " << (movesWet ? "wet" : "dry") << " level did not follow the pointer";

    // The other level follows through the plug-in's own messages (and the wheel's gesture ends on its
    // timer): waited for.
    EXPECT_TRUE (waitUntil ([&] { return std::abs (wet() - dry() - expectedOffset) < 0.02f; }))
        << "wet " << wetBefore << " -> " << wet() << ", dry " << dryBefore << " -> " << dry() << ": offset " << wet() - dry()
        << " instead of " << expectedOffset;
    EXPECT_TRUE (linked());
}

INSTANTIATE_TEST_SUITE_P (
    LinkedByAndGesture, DryWetLinkThroughTheEditor,
    ::testing::ValuesIn ([]
    {
        std::vector<LinkCase> cases;
        for (const auto l : { LinkedBy::onAtOpening, LinkedBy::switchedOn, LinkedBy::afterABSwitch, LinkedBy::afterPresetLoad })
            for (const auto g : { Gesture::dragWet, Gesture::dragDry, Gesture::wheelOnWet })
                cases.push_back ({ l, g });
        return cases;
    }()),
    [] (const auto& testCase) { return nameOf (testCase.param.linkedBy) + "_" + nameOf (testCase.param.gesture); });
} // namespace
