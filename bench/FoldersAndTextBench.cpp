// What the disk and the update service hand the editor, at sizes users' machines reach: preset folder
// trees (deep, linked in webs, a link to /usr, thousands of presets), thousands of theme files, and a
// change log of the largest size the update check accepts. Milliseconds.

#include "editor/PluginAudioProcessorEditor.h"
#include "editor/PluginEntry.h"
#include "editor_framework/UpdateChangeLogComponent.h"
#include "framework/PresetActionsMenu.h"
#include "platform/Platform.h"
#include "presets/PresetMenus.h"
#include "product/GrelmPresetImport.h"
#include "product/ThemesManager.h"
#include "support/TestPlatform.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
enum class Tree
{
    onePreset,
    nested100,
    nested150,
    linkWeb12,
    linkWeb16,
    linkToUsr,
    presets10000
};

const char* nameOf (Tree tree)
{
    switch (tree)
    {
        case Tree::onePreset: return "one preset";
        case Tree::nested100: return "100 nested folders";
        case Tree::nested150: return "150 nested folders";
        case Tree::linkWeb12: return "link web, 12 levels";
        case Tree::linkWeb16: return "link web, 16 levels";
        case Tree::linkToUsr: return "a link to /usr";
        case Tree::presets10000: return "10,000 presets";
    }
    return "";
}

void writePreset (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<Grelm2 version=\"1.0.1\"><PARAMS><PARAM id=\"drive\" value=\"40\"/></PARAMS></Grelm2>");
}

/** The tree inside the folder; the web's real folders lie beside it in webRoot. */
void buildTree (Tree tree, const juce::File& folder, const juce::File& webRoot)
{
    folder.createDirectory();

    switch (tree)
    {
        case Tree::onePreset:
            writePreset (folder.getChildFile ("One.zvpreset"));
            break;

        case Tree::nested100:
        case Tree::nested150:
        {
            auto deepest = folder;
            for (int i = 0; i < (tree == Tree::nested100 ? 100 : 150); ++i)
                deepest = deepest.getChildFile ("d");
            writePreset (deepest.getChildFile ("Bottom.zvpreset"));
            break;
        }

        case Tree::linkWeb12:
        case Tree::linkWeb16:
        {
            // Each folder links twice to the next: 2^levels ways down to the one preset.
            const int levels = tree == Tree::linkWeb12 ? 12 : 16;
            for (int i = 0; i <= levels; ++i)
                webRoot.getChildFile ("L" + juce::String (i)).createDirectory();
            for (int i = 0; i < levels; ++i)
                for (const auto* link : { "a", "b" })
                    webRoot.getChildFile ("L" + juce::String (i + 1))
                        .createSymbolicLink (webRoot.getChildFile ("L" + juce::String (i)).getChildFile (link), true);
            writePreset (webRoot.getChildFile ("L" + juce::String (levels)).getChildFile ("Bottom.zvpreset"));
            webRoot.getChildFile ("L0").createSymbolicLink (folder.getChildFile ("web"), true);
            break;
        }

        case Tree::linkToUsr:
            writePreset (folder.getChildFile ("One.zvpreset"));
            juce::File ("/usr").createSymbolicLink (folder.getChildFile ("usr"), true);
            break;

        case Tree::presets10000:
            for (int i = 0; i < 10000; ++i)
                writePreset (folder.getChildFile ("Preset " + juce::String (i) + ".zvpreset"));
            break;
    }
}

/** Scratch data folders with the tree in this product's user presets and in the earlier product's. */
struct TreeSetUp
{
    explicit TreeSetUp (Tree tree)
    {
        const auto paths = zv::Grelm2::ImportFolders { zv::Grelm2::getGrelmPresetsFolder(), {}, {} };
        buildTree (tree, platform.userData().getChildFile ("Zelvar/Grelm2/presets"), platform.root().getChildFile ("web"));
        buildTree (tree, paths.oldPresetsFolder, platform.root().getChildFile ("old web"));
    }

    zv::test::ScopedTestPlatform platform;
};

// A host opening the plug-in's window: the processor built, the editor made and painted once (the
// presets bar, the import's search of the earlier product's folder, the themes).
void openingTheEditorWithAPresetTree (benchmark::State& state)
{
    const auto tree = static_cast<Tree> (state.range (0));
    state.SetLabel (nameOf (tree));
    juce::ScopedJuceInitialiser_GUI juce;
    TreeSetUp setUp (tree);
    juce::Image frame (juce::Image::ARGB, 1050, 413, true, juce::SoftwareImageType());
    const auto running = zv::Grelm2::createPluginProcessor(); // the shared tables stay built, as in a host

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            auto processor = zv::Grelm2::createPluginProcessor();
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
            editor.reset();
        }
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}

// The presets menu as the presets bar builds it when it opens, and the list previous/next step through.
void buildingThePresetsMenu (benchmark::State& state)
{
    const auto tree = static_cast<Tree> (state.range (0));
    state.SetLabel (nameOf (tree));
    juce::ScopedJuceInitialiser_GUI juce;
    TreeSetUp setUp (tree);
    const auto processor = zv::Grelm2::createPluginProcessor();
    const auto inputs = zv::pluginCore::PresetsMenuInputs::from (processor->getPresetsManager(), true, true);

    for (auto _ : state)
    {
        const auto menu = zv::pluginCore::buildPresetsMenu (inputs);
        auto popup = zv::pluginCore::toPopupMenu (menu.menu);
        benchmark::DoNotOptimize (popup.getNumItems());
    }
}

constexpr auto allTrees = { Tree::onePreset, Tree::nested100, Tree::nested150, Tree::linkWeb12, Tree::linkWeb16,
                            Tree::linkToUsr, Tree::presets10000 };

void everyTree (benchmark::internal::Benchmark* b)
{
    for (const auto tree : allTrees)
        b->Arg (static_cast<int> (tree));
}

BENCHMARK (openingTheEditorWithAPresetTree)->Apply (everyTree)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (buildingThePresetsMenu)->Apply (everyTree)->Iterations (5)->Unit (benchmark::kMillisecond);

//==============================================================================
/** 10,000 theme files of 60 KB each in the user's themes folder, the last one selected by name. */
struct ThemesSetUp
{
    ThemesSetUp()
    {
        const auto themes = zv::Grelm2::getThemesFolderBeside (platform.userData().getChildFile ("Zelvar/Grelm2/presets"));
        themes.createDirectory();
        const auto text = juce::String ("<theme mainColour=\"0xff203040\" lfoAColour=\"0xff506070\" lfoBColour=\"0xff8090a0\">")
                        + juce::String::repeatedString (" ", 60 * 1024 - 100) + "</theme>";

        for (int i = 0; i < 10000; ++i)
            themes.getChildFile ("Theme " + juce::String (i) + ".xml").replaceWithText (text);
    }

    zv::test::ScopedTestPlatform platform;
};

// Building a processor restores the theme saved by name.
void buildingAProcessorWithTenThousandThemes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ThemesSetUp setUp;
    zv::pluginCore::PluginGlobalSettings settings;
    settings.getTree().setProperty ("selectedTheme", "Theme 9999", nullptr);

    for (auto _ : state)
    {
        auto processor = zv::Grelm2::createPluginProcessor();
        benchmark::DoNotOptimize (processor->getThemesManager().getCurrentTheme().name);
    }
}

// The header's menu made as it opens: the preset actions and the theme sub-menu.
void openingTheHeaderMenuWithTenThousandThemes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ThemesSetUp setUp;
    auto processor = zv::Grelm2::createPluginProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto& productEditor = dynamic_cast<zv::Grelm2::PluginAudioProcessorEditor&> (*editor);
    zv::pluginCore::PresetActionsMenu actions (*processor);
    productEditor.getThemeMenuController().connectTo (actions);

    for (auto _ : state)
    {
        juce::PopupMenu menu;
        int nextItemId = zv::pluginCore::PresetMenuIds::firstExtraItem;
        actions.addItemsTo (menu, nextItemId);
        benchmark::DoNotOptimize (menu.getNumItems());

        state.PauseTiming(); // closing it re-applies the theme to the editor: not part of opening
        actions.menuFinished (0);
        state.ResumeTiming();
    }
}

BENCHMARK (buildingAProcessorWithTenThousandThemes)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (openingTheHeaderMenuWithTenThousandThemes)->Iterations (5)->Unit (benchmark::kMillisecond);

//==============================================================================
// The update notice laid out and drawn with a change log of the largest size the check accepts.
void layingOutAChangeLog (benchmark::State& state)
{
    const auto kind = state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;

    juce::String text;
    if (kind == 0)
    {
        state.SetLabel ("one word of 1 MB");
        text = juce::String::repeatedString ("x", 1024 * 1024);
    }
    else if (kind == 1)
    {
        state.SetLabel ("1 MB of prose");
        text = juce::String::repeatedString ("Fixed a click when the drive wakes. ", 1024 * 1024 / 36);
    }
    else
    {
        state.SetLabel ("a word of 64 KB in prose");
        text = "Fixed: " + juce::String::repeatedString ("y", 64 * 1024) + " and more.";
    }

    juce::Image frame (juce::Image::ARGB, 1050, 413, true, juce::SoftwareImageType());
    const auto lookAndFeel = zv::pluginCore::PluginEditor::DefaultPluginLookAndFeel::getSharedInstance();

    for (auto _ : state)
    {
        zv::pluginCore::UpdateChangeLogComponent notice;
        notice.setBounds (0, 0, 1050, 413);
        notice.setChangeLog (text);
        notice.setVisible (true);
        juce::Graphics g (frame);
        notice.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (525, 200));
    }
}

BENCHMARK (layingOutAChangeLog)->DenseRange (0, 2)->Iterations (3)->Unit (benchmark::kMillisecond);
} // namespace
