// Pictures of the main panel for a person to look at, in build/pictures/editor_sections: at three
// sizes, with each LFO tab, the compressor on and off, each filter type, and both LFOs modulating.
// Drawn with the framework's look-and-feel and the ring knobs of the tests' own look-and-feel.

#include "SectionsFixture.h"

namespace zv::test
{
namespace
{
const juce::String picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor_sections").getFullPathName();

struct Size
{
    int width, height;
    juce::String name() const { return juce::String (width) + "x" + juce::String (height); }
};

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
        runMessageLoop (20);

        runAudio (processor, 10);
        for (auto* knob : editor.main.getModulatedKnobs())
            knob->refreshModulationDisplay();
        runAudio (processor, 3);
        for (auto* knob : editor.main.getModulatedKnobs())
            knob->refreshModulationDisplay();
        editor.main.getLfoControlsComponent().getTab (0).updateLed (processor.getLfoA());
        editor.main.getLfoControlsComponent().getTab (1).updateLed (processor.getLfoB());
    }

    void write (SectionsTestEditor& editor, const juce::String& name)
    {
        runMessageLoop (20);
        writePicture (snapshot (editor), picturesFolder, name);
    }
};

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
            set ("filterPosition", static_cast<float> (type % 2));
            write (*editor, "filter-" + size.name() + "-" + names[type]);
        }
        set ("filterEnabled", 0.0f);
        write (*editor, "filter-" + size.name() + "-off");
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
        writePicture (knob.createComponentSnapshot (knob.getLocalBounds(), true, 2.0f), picturesFolder,
                      "modulating-" + size.name() + "-drive-knob");
    }
}
} // namespace
} // namespace zv::test
