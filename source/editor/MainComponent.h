#pragma once

#include "editor/CompressorComponent.h"
#include "editor/DryWetComponent.h"
#include "editor/FilterComponent.h"
#include "editor/LfoControlsComponent.h"
#include "editor/ModDepthComponent.h"
#include "editor/ModulatedKnobControl.h"
#include "editor/SmallKnobControls.h"

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The panel between the editor's header and footer: the drive, crush and downsample knobs with the
    small knob under each, the modulation rows, the filter, dry/wet and compressor sections and the LFO
    panel. Every child sits at its rectangle of the 3114 x 1226 design space, scaled to the editor. */
class MainComponent : public juce::Component
{
public:
    explicit MainComponent (PluginAudioProcessor& processor);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    ModulatedKnobControl& getDriveKnob() noexcept { return driveKnob; }
    ModulatedKnobControl& getCrushKnob() noexcept { return crushKnob; }
    ModulatedKnobControl& getDownsampKnob() noexcept { return downsampKnob; }
    DriveCharacterControl& getDriveCharacterControl() noexcept { return driveCharacterControl; }
    CrushDitherControl& getCrushDitherControl() noexcept { return crushDitherControl; }
    DownsampJitterControl& getDownsampJitterControl() noexcept { return downsampJitterControl; }
    ModDepthComponent& getModDepthComponent() noexcept { return modDepthComponent; }
    FilterComponent& getFilterComponent() noexcept { return filterComponent; }
    DryWetComponent& getDryWetComponent() noexcept { return dryWetComponent; }
    LfoControlsComponent& getLfoControlsComponent() noexcept { return lfoControlsComponent; }
    CompressorComponent& getCompressorComponent() noexcept { return compressorComponent; }

    /** Every knob an LFO can modulate: drive, crush, downsample, filter frequency and resonance. */
    std::array<ModulatedKnobControl*, 5> getModulatedKnobs() noexcept;

private:
    PluginAudioProcessor& processor;
    DriveCharacterControl driveCharacterControl;
    CrushDitherControl crushDitherControl;
    DownsampJitterControl downsampJitterControl;
    ModulatedKnobControl driveKnob, crushKnob, downsampKnob;
    ModDepthComponent modDepthComponent;
    FilterComponent filterComponent;
    DryWetComponent dryWetComponent;
    LfoControlsComponent lfoControlsComponent;
    CompressorComponent compressorComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace zv::Grelm2
