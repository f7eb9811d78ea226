// What the user sets on purpose (the default preset, a theme) is written when it is set, and a data
// folder that cannot be written is told at once rather than found out at the next start.

#include "framework/PluginGlobalSettings.h"
#include "platform/Platform.h"
#include "product/PluginAudioProcessor.h"
#include "product/ThemesManager.h"
#include "support/ProcessorFixture.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{
const juce::String themeXml ("<theme mainColour=\"0xff3355aa\" lfoAColour=\"0xff00ff00\" lfoBColour=\"0xff0000ff\"/>");

juce::File settingsFileIn (const juce::File& userData) { return userData.getChildFile ("Zelvar/Grelm2/Grelm2.settings"); }
juce::File userPresetsIn (const juce::File& userData) { return userData.getChildFile ("Zelvar/Grelm2/presets"); }
juce::File userThemesIn (const juce::File& userData) { return userData.getChildFile ("Zelvar/Grelm2/themes"); }

/** One value of the settings tree as the file on disk holds it now. */
juce::String storedSetting (const juce::File& userData, const juce::String& key)
{
    const zv::pluginCore::PluginGlobalSettings::InnerData fromDisk (settingsFileIn (userData));
    return fromDisk.settingsTree.getProperty (key, juce::String()).toString();
}

// The child: sets the default preset and chooses a theme in a processor whose data folder is mounted
// read-only; prints what each call answered and whether the editor would have been told.
enum ChildResult
{
    bothRefusedAndTold = 0,
    defaultPresetClaimedStored = 10,
    defaultPresetNotTold = 11,
    themeClaimedStored = 12,
    setUpFailed = 13
};

const zv::test::ChildMode actionsOnReadOnlyData ("settingsActionsReadOnly", [] (const juce::StringArray& args)
{
    if (args.size() < 2)
        return (int) setUpFailed;

    const juce::File userData (args[0]), commonData (args[1]);
    const zv::platform::ScopedPlatformOverride folders (userData, commonData, "en");
    zv::test::ProcessorFixture fixture;
    auto& presets = fixture.processor.getPresetsManager();

    bool told = false;
    presets.setDefaultPresetFailureCallback ([&told] (const juce::String&) { told = true; });

    const auto preset = userPresetsIn (userData).getChildFile ("Keep.zvpreset");
    if (! presets.isPresetFile (preset))
        return (int) setUpFailed;

    if (presets.setAsDefaultPreset (preset))
        return (int) defaultPresetClaimedStored;
    if (! told)
        return (int) defaultPresetNotTold;

    auto& themes = fixture.processor.getThemesManager();
    if (! themes.selectThemeFile (userThemesIn (userData).getChildFile ("Harbour.xml")))
        return (int) setUpFailed;
    if (themes.storeSelection())
        return (int) themeClaimedStored;

    return (int) bothRefusedAndTold;
});
} // namespace

TEST (SettingsActions, TheDefaultPresetAndAThemeAreOnDiskAsSoonAsTheyAreChosen)
{
    zv::test::ScopedTestPlatform platform;
    zv::test::ProcessorFixture fixture;
    auto& presets = fixture.processor.getPresetsManager();
    const auto preset = presets.getPaths().userPresetsFolder.getChildFile ("Keep.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (preset, false));
    userThemesIn (platform.userData()).createDirectory();
    const auto theme = userThemesIn (platform.userData()).getChildFile ("Harbour.xml");
    ASSERT_TRUE (theme.replaceWithText (themeXml));

    bool told = false;
    presets.setDefaultPresetFailureCallback ([&told] (const juce::String&) { told = true; });

    // The processor (a holder of the settings) is still alive: only an immediate write puts them there.
    ASSERT_TRUE (presets.setAsDefaultPreset (preset));
    EXPECT_FALSE (told);
    EXPECT_TRUE (storedSetting (platform.userData(), "defaultPreset").contains ("Keep.zvpreset"));

    auto& themes = fixture.processor.getThemesManager();
    ASSERT_TRUE (themes.selectThemeFile (theme));
    ASSERT_TRUE (themes.storeSelection());
    EXPECT_EQ (storedSetting (platform.userData(), "selectedTheme"), "Harbour");
    EXPECT_EQ (storedSetting (platform.userData(), "selectedThemeFile"), theme.getFullPathName());
}

TEST (SettingsActions, AReadOnlyDataFolderIsToldAndTheFileIsLeftAsItWas)
{
    zv::test::ScopedTestPlatform platform;
    const auto userData = platform.userData();

    {
        // A preset, a theme and a settings file that already holds a choice, written while the folder
        // was still writable.
        zv::test::ProcessorFixture fixture;
        auto& presets = fixture.processor.getPresetsManager();
        ASSERT_TRUE (presets.savePresetToFile (presets.getPaths().userPresetsFolder.getChildFile ("Keep.zvpreset"), false));
        fixture.processor.getGlobalSettings().getTree().setProperty ("showTooltips", false, nullptr);
    }
    userThemesIn (userData).createDirectory();
    ASSERT_TRUE (userThemesIn (userData).getChildFile ("Harbour.xml").replaceWithText (themeXml));
    const auto before = settingsFileIn (userData).loadFileAsString();
    ASSERT_TRUE (before.contains ("showTooltips"));

    juce::String output;
    const auto result = zv::test::runChildWithReadOnlyFolder (userData, "settingsActionsReadOnly",
                                                              { userData.getFullPathName(), platform.commonData().getFullPathName() },
                                                              &output);
    if (result == zv::test::readOnlyRunUnavailable)
        GTEST_SKIP() << "no mount namespace here: " << output;

    EXPECT_EQ (result, bothRefusedAndTold) << output;
    EXPECT_EQ (settingsFileIn (userData).loadFileAsString(), before);
}
