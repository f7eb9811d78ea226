// Pictures of the main panel for a person to look at, in build/pictures/editor_sections: at three
// sizes, with each LFO tab, the compressor on and off, each filter type, and both LFOs modulating.
// Drawn with the product's look-and-feel, as the product editor draws the panel.

#include "SectionsFixture.h"
#include "editor/PluginAudioProcessorEditor.h"

namespace zv::test
{
namespace
{
// Renders the main panel of a test editor at three sizes and under several settings, and writes
// each snapshot to the editor_sections folder under a name made from the size and the setting. One
// test first checks that the product editor's main component, made through the processor's editor
// factory at each size, has the same bounds and pixels as the test editor drawn with the product
// look. The other tests change parameters through the fixture's set, let timers run, and only then
// write. The modulating pictures prepare the processor and render audio before the knobs refresh,
// so the LFO dots have outputs to show.
const juce::String picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor_sections").getFullPathName();

struct Size
{
    int width, height;
    // For example, 1270 by 500 gives "1270x500", which every picture name carries.
    juce::String name() const { return juce::String (width) + "x" + juce::String (height); }
};

// All three keep the same shape: 3114/1226, 1270/500 and 508/200 are each about 2.54. The middle
// one is the fixture's default size.
const Size sizes[] = { { 3114, 1226 }, { 1270, 500 }, { 508, 200 } };

struct Pictures : public SectionsFixture
{
    /** Lets both LFOs run and modulate every modulated knob, and takes their outputs twice, so that
        the dots have a trail. */
    void modulateEverything (SectionsTestEditor& editor)
    {
        prepare (processor);
        for (auto* id : { "driveModDepth", "crushModDepth", "downsampModDepth", "filterFreqModDepth", "filterResModDepth" })
            set (id, 80.0f);
        set ("drive", 70.0f);
        set ("crush", 55.0f);
        set ("downsamp", 40.0f);
        set ("filterRes", 60.0f);
        set ("crushModSource", 1.0f);
        set ("filterResModSource", 1.0f);
        set ("lfo0FreeRate", 0.7f);
        set ("lfo1FreeRate", 1.3f);
        set ("lfo1PhaseDiff", 30.0f);
        runMessageLoopPastTimers (20);

        // The first refresh places the dots. Three more blocks, 30 ms at 480 samples and 48 kHz,
        // move them, so the second refresh has a trail to draw.
        runAudio (processor, 10);
        for (auto* knob : editor.main.getModulatedKnobs())
            knob->refreshModulationDisplay();
        runAudio (processor, 3);
        for (auto* knob : editor.main.getModulatedKnobs())
            knob->refreshModulationDisplay();
        // The LEDs are updated directly from the processor's LFOs, without waiting for their
        // timer.
        editor.main.getLfoControlsComponent().getTab (0).updateLed (processor.getLfoA());
        editor.main.getLfoControlsComponent().getTab (1).updateLed (processor.getLfoB());
    }

    std::unique_ptr<SectionsTestEditor> openEditor (int width, int height)
    {
        // The product look makes these pictures match what the product editor draws.
        return SectionsFixture::openEditor (width, height, SectionsTestEditor::Look::product);
    }

    void write (SectionsTestEditor& editor, const juce::String& name)
    {
        // Lets the timers run so that parameter changes reach the components before the snapshot.
        runMessageLoopPastTimers (20);
        writePicture (snapshot (editor), picturesFolder, name);
    }
};

// The pictures show the panel as the product editor draws it, pixel for pixel.
TEST_F (Pictures, ShowTheMainPanelAsTheProductEditorDrawsIt)
{
    processor.setEditorFactory ([] (Grelm2::PluginAudioProcessor& p) -> juce::AudioProcessorEditor*
                                { return new Grelm2::PluginAudioProcessorEditor (p); });

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.name().toStdString());
        processor.setEditorSize (size.width, size.height);
        // Owns the editor that createEditor returns, so it is deleted at the end of each size.
        std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
        auto* product = dynamic_cast<Grelm2::PluginAudioProcessorEditor*> (created.get());
        ASSERT_NE (product, nullptr);
        ASSERT_EQ (product->getLocalBounds(), juce::Rectangle<int> (size.width, size.height));

        auto editor = openEditor (size.width, size.height);
        runMessageLoopPastTimers (20);
        ASSERT_EQ (editor->main.getBounds(), product->getMainComponent().getBounds());

        const auto ours = snapshot (editor->main);
        const auto theirs = snapshot (product->getMainComponent());
        int different = 0;
        // Each pixel is checked on its own 1x1 area against the product snapshot's pixel at the
        // same point, so any unlike pixel raises the count.
        for (int y = 0; y < ours.getHeight(); ++y)
            for (int x = 0; x < ours.getWidth(); ++x)
                different += countPixelsUnlike (ours, theirs.getPixelAt (x, y), 2, { x, y, 1, 1 });
        EXPECT_EQ (different, 0);
    }
}

TEST_F (Pictures, AtEachSizeWithEachLfoTabAndTheCompressorOnAndOff)
{
    for (const auto& size : sizes)
    {
        auto editor = openEditor (size.width, size.height);
        processor.getUIView().setSelectedLfoTab (0);
        set ("compEnabled", 0.0f);
        write (*editor, "main-" + size.name() + "-lfoA-compOff");

        processor.getUIView().setSelectedLfoTab (1);
        set ("compEnabled", 1.0f);
        set ("compAmount", 40.0f);
        set ("lfo1SyncOrFree", 1.0f);
        write (*editor, "main-" + size.name() + "-lfoB-compOn");

        // Returns LFO B to free and the compressor to off, so the next size starts from the same
        // state.
        set ("lfo1SyncOrFree", 0.0f);
        set ("compEnabled", 0.0f);
    }
}

TEST_F (Pictures, WithEachFilterType)
{
    const char* names[] = { "lowpass", "bandpass", "highpass", "comb" };
    for (const auto& size : sizes)
    {
        auto editor = openEditor (size.width, size.height);
        for (int type = 0; type < 4; ++type)
        {
            set ("filterType", static_cast<float> (type));
            // type % 2 alternates the position 0, 1, 0, 1, so both positions appear across the
            // four pictures.
            set ("filterPosition", static_cast<float> (type % 2));
            write (*editor, "filter-" + size.name() + "-" + names[type]);
        }
        set ("filterEnabled", 0.0f);
        write (*editor, "filter-" + size.name() + "-off");
        // Turned back on so that the next size's type pictures show the filter enabled.
        set ("filterEnabled", 1.0f);
    }
}

TEST_F (Pictures, WithBothLfosModulating)
{
    for (const auto& size : sizes)
    {
        auto editor = openEditor (size.width, size.height);
        modulateEverything (*editor);
        write (*editor, "modulating-" + size.name());

        // The drive knob close up, at twice the size.
        auto& knob = editor->main.getDriveKnob();
        // The scale of 2.0 renders the knob's bounds at twice the pixels.
        writePicture (knob.createComponentSnapshot (knob.getLocalBounds(), true, 2.0f), picturesFolder,
                      "modulating-" + size.name() + "-drive-knob");
    }
}
} // namespace
} // namespace zv::test
