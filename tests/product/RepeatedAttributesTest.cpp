// An attribute given twice in one element: JUCE keeps both, its readers take the first value and a
// rewrite keeps the last, so the document would change its meaning once saved. Every reader of outside
// XML treats such an element as invalid.

#include "product/ThemesManager.h"
#include "support/BinaryXml.h"
#include "support/ProcessorFixture.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

using namespace zv::test;

namespace
{
class RepeatedAttributes : public ::testing::Test
{
protected:
    // Each test gets its own platform, made before the test body runs; the files each test writes
    // go into that platform's data folders.
    ScopedTestPlatform platform;
};
} // namespace

TEST_F (RepeatedAttributes, MakeAHostStateInvalid)
{
    ProcessorFixture fixture;
    // The value 12 differs from both 90 and 10, so a drive still at 12 shows that the whole state
    // was refused, not that either duplicate was applied.
    fixture.set ("drive", 12.0f);

    // The first text repeats the attribute on a PARAM, the second on the root element; each must
    // be refused.
    for (const auto* text : { "<Grelm2 version=\"1.0.1\"><PARAMS><PARAM id=\"drive\" value=\"90\" value=\"10\"/></PARAMS></Grelm2>",
                              "<Grelm2 version=\"1.0.1\" version=\"1.0.1\"><PARAMS><PARAM id=\"drive\" value=\"90\"/></PARAMS></Grelm2>" })
    {
        // The text gets JUCE's binary wrapping, as a host would hand it over.
        const auto blob = wrappedAsHostState (text);
        fixture.processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_NEAR (fixture.real ("drive"), 12.0f, 1e-3f) << text;
    }
}

TEST_F (RepeatedAttributes, MakeAPresetFileInvalid)
{
    ProcessorFixture fixture;
    fixture.set ("drive", 12.0f);
    auto& presets = fixture.processor.getPresetsManager();
    const auto file = presets.getPaths().userPresetsFolder.getChildFile ("Twice.zvpreset");
    // Here the id is the repeated attribute: read first it names drive, read last it names wet.
    ASSERT_TRUE (file.replaceWithText ("<Grelm2 version=\"1.0.1\"><PARAMS><PARAM id=\"drive\" id=\"wet\" value=\"90\"/></PARAMS></Grelm2>"));

    presets.loadPresetFile (file, nullptr);
    EXPECT_NEAR (fixture.real ("drive"), 12.0f, 1e-3f);
    // An empty file means the refused file never became the current preset.
    EXPECT_EQ (presets.getCurrentPresetFile(), juce::File());
}

TEST_F (RepeatedAttributes, MakeTheSettingsFileInvalid)
{
    const auto file = zv::pluginCore::PluginGlobalSettings::InnerData::getDefaultSettingsFile();
    ASSERT_TRUE (file.create().wasOk());

    // The tree stored as an element, and stored as text.
    for (const auto* text : { "<PROPERTIES><VALUE name=\"settings\"><settings showTooltips=\"0\" showTooltips=\"1\"/></VALUE></PROPERTIES>",
                              "<PROPERTIES><VALUE name=\"settings\" val=\"&lt;settings showTooltips=&quot;0&quot; "
                              "showTooltips=&quot;1&quot;/&gt;\"/></PROPERTIES>" })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        // A new settings object is constructed after each write, so it reads that file; the
        // repeated showTooltips must not reach the tree.
        const zv::pluginCore::PluginGlobalSettings settings;
        EXPECT_FALSE (settings.getTree().hasProperty ("showTooltips")) << text;
    }
}

TEST_F (RepeatedAttributes, MakeAThemeFileNoTheme)
{
    const auto file = platform.userData().getChildFile ("Twice.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<theme mainColour=\"0xff000001\" mainColour=\"0xff000009\" lfoAColour=\"0xff000002\" "
                                       "lfoBColour=\"0xff000003\"/>"));
    zv::Grelm2::ThemeColours colours;
    // The file is refused even though every colour is present once the repeated one is set aside.
    EXPECT_FALSE (zv::Grelm2::ThemesManager::parseThemeFile (file, colours));
}
