// The header's A and B of the built VST3's editor, worked with the pointer in JUCE's VST3 host on a
// virtual display: a preset loaded while B is active becomes B's sound, the header shows B selected,
// and a click on the slot that looks selected keeps the loaded preset. What the header shows is read
// from the screen's pixels; the sound from the host's parameters and state.

#include "product/PluginAudioProcessor.h"

#include "support/HostedEditorFixture.h"

#include <gtest/gtest.h>

namespace
{
struct ABThroughTheEditor : public zv::test::HostedEditorFixture
{
    /** How many of a button's pixels are drawn light: the selected slot's letter is drawn light, the
        other in mid grey. */
    static int lightPixels (const juce::Image& screen, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += screen.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return count;
    }

    /** 'A' or 'B' when exactly one looks selected, else '?'. */
    char slotThatLooksSelected() const
    {
        const auto screen = capture();
        const auto a = lightPixels (screen, header().aButton), b = lightPixels (screen, header().bButton);
        return a > 10 && b == 0 ? 'A' : b > 10 && a == 0 ? 'B' : '?';
    }

    float drive() const { return parameter ("drive").getValue(); }

    static bool same (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs (a[i] - b[i]) > 1.0e-4f)
                return false;
        return true;
    }

    /** Waits until the header shows this slot selected (it repaints on the plug-in's own time). */
    bool headerShows (char slot) const
    {
        return waitUntil ([&] { return slotThatLooksSelected() == slot; });
    }
};

TEST_F (ABThroughTheEditor, APresetLoadedWhileBIsActiveIsBsSoundAndTheHeaderShowsB)
{
    // One user preset with drive at 60 %, written by the product's own code.
    clearPresetFolders();
    {
        zv::Grelm2::PluginAudioProcessor writer;
        writer.getParameterTree().getParameter ("drive")->setValueNotifyingHost (0.6f);
        ASSERT_TRUE (writer.getPresetsManager().savePresetToFile (paths.userPresetsFolder.getChildFile ("Sixty.zvpreset"), false));
    }
    ASSERT_NO_FATAL_FAILURE (loadPlugin());
    ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
    const auto geometry = header();
    const auto driveIs = [this] (float expected) { return waitUntil ([&] { return std::abs (drive() - expected) < 1.0e-4f; }); };

    // A holds drive 10 %; B starts as its copy, then gets 30 %.
    setFromHost ("drive", "10");
    ASSERT_TRUE (driveIs (0.1f));
    click (geometry.copyAB.getCentre());
    click (geometry.bButton.getCentre());
    ASSERT_TRUE (headerShows ('B'));
    setFromHost ("drive", "30");
    ASSERT_TRUE (driveIs (0.3f));

    // The preset loads into B: the header still shows B.
    click (geometry.nextArrow.getCentre());
    ASSERT_TRUE (driveIs (0.6f)) << "the preset did not load";
    ASSERT_EQ (currentPreset(), std::make_pair (juce::String ("USER:Sixty.zvpreset"), false));
    juce::Image screen;
    EXPECT_TRUE (waitUntilTheScreenStays (screen)); // the header has been drawn anew
    zv::test::writeEditorPicture (screen, "hosted_preset_loaded_in_b");
    const auto shown = slotThatLooksSelected();
    EXPECT_EQ (shown, 'B');

    // A click on the slot that looks selected changes nothing (the click has been handled once the
    // host's loop has run: the plug-in reads its X events there, in order).
    ASSERT_NE (shown, '?');
    click ((shown == 'A' ? geometry.aButton : geometry.bButton).getCentre(), 500);
    EXPECT_NEAR (drive(), 0.6f, 1.0e-4f) << "the loaded preset was replaced";
    EXPECT_EQ (currentPreset(), std::make_pair (juce::String ("USER:Sixty.zvpreset"), false));

    // A brings back A's sound, and B the preset: nothing was lost.
    click (geometry.aButton.getCentre());
    EXPECT_TRUE (driveIs (0.1f)) << drive();
    EXPECT_TRUE (headerShows ('A'));
    click (geometry.bButton.getCentre());
    EXPECT_TRUE (driveIs (0.6f)) << drive();
    EXPECT_TRUE (headerShows ('B'));
}

// A switch reads a slot without undo, and ends the undo history: in A randomise, switch to B,
// randomise twice, back to A; the undo button is then drawn dimmed, and undo and redo leave A with A's
// sound, never B's.
TEST_F (ABThroughTheEditor, UndoAfterASwitchKeepsTheSlotsOwnSound)
{
    clearPresetFolders();
    ASSERT_NO_FATAL_FAILURE (loadPlugin());
    ASSERT_NO_FATAL_FAILURE (openEditor (1270, 500));
    const auto geometry = header();
    // Where the pointer rests while the header is looked at: below it, lighting none of its buttons.
    const juce::Point<int> away (window->getEditor().getWidth() / 2, window->getEditor().getHeight() * 3 / 4);

    const auto randomise = [&] {
        const auto before = allValues();
        click (geometry.randomize.getCentre());
        EXPECT_TRUE (waitUntil ([&] { return ! same (allValues(), before); })) << "randomise changed nothing";
        return allValues();
    };

    const auto aBefore = allValues();
    const auto aRandomised = randomise();
    click (geometry.bButton.getCentre());
    ASSERT_TRUE (headerShows ('B'));
    randomise();
    const auto bSecond = randomise();
    const auto undoOffered = calmBrightness (geometry.undo, away);

    click (geometry.aButton.getCentre());
    ASSERT_TRUE (waitUntil ([&] { return same (allValues(), aRandomised); })) << "A did not come back";
    float undoAfterSwitch = 0.0f;
    EXPECT_TRUE (waitUntil ([&] { return (undoAfterSwitch = calmBrightness (geometry.undo, away)) < 0.8f * undoOffered; }))
        << "undo is still offered after the switch: " << undoAfterSwitch << " against " << undoOffered;

    for (const auto* press : { "undo", "redo", "undo" })
    {
        SCOPED_TRACE (press);
        click ((juce::String (press) == "undo" ? geometry.undo : geometry.redo).getCentre());
        juce::Image settled;
        EXPECT_TRUE (waitUntilTheScreenStays (settled)); // what the press did is drawn
        const auto shown = allValues();
        EXPECT_TRUE (same (shown, aRandomised) || same (shown, aBefore)) << "A shows a sound it never held";
        EXPECT_FALSE (same (shown, bSecond));
    }
    EXPECT_TRUE (headerShows ('A'));
}
} // namespace
