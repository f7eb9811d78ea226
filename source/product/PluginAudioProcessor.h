#pragma once

#include "product/Grelm2LocalisedStringsManager.h"
#include "product/Grelm2Params.h"
#include "product/ThemesManager.h"
#include "engine/LfoSmoothingFilter.h"
#include "framework/PluginProcessor.h"
#include "product/UIView.h"
#include "engine/Compressor.h"
#include "engine/DistortionEngine.h"
#include "engine/FilterStage.h"
#include "engine/HostTransport.h"
#include "engine/LfoTempoSync.h"
#include "engine/SampleDelay.h"
#include "engine/StereoComplexLFO.h"

#include <array>
#include <atomic>
#include <functional>

namespace zv::Grelm2
{
/** A note value as a fraction of a whole note, kept as listed (2/12, not 1/6). */
struct NoteValue
{
    int numerator = 1;
    int denominator = 4;
};

/** The note value of a synced-period choice; 1/4 for anything outside the list. */
NoteValue syncedPeriodToNoteValue (int choiceIndex) noexcept;

/** The oscillator of a waveform choice (0 sine, 1 square, 2 triangle, 3 rising ramp, 4 falling ramp, 5 random). */
int waveformChoiceToIndex (int choiceIndex) noexcept;

/** The parts of the host's position that the tempo sync reads. */
HostTransport toHostTransport (const juce::AudioPlayHead::PositionInfo& position) noexcept;

/** The product's processor: parameters, the block chain around the engine, and the product's hooks. */
class PluginAudioProcessor : public pluginCore::PluginProcessor
{
public:
    PluginAudioProcessor();
    ~PluginAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Builds the product's editor for this processor. The editor lives in a layer above this one, so
        whoever creates the processor for a host installs it; without one, hosts get JUCE's generic
        editor. */
    using EditorFactory = std::function<juce::AudioProcessorEditor* (PluginAudioProcessor&)>;
    void setEditorFactory (EditorFactory factory) { editorFactory = std::move (factory); }

    //==============================================================================
    juce::String getWebBaseURL() const override;
    juce::String getProductPageURL() const override;
    juce::URL getManualURL() const override;
    void prepareToPlayInternal (double sampleRate, int samplesPerBlock) override;
    int getMaxLatencySamples (const juce::dsp::ProcessSpec&) const override { return 2048; }
    void processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    int getProductYear() const override { return 2026; }
    juce::String getVersionInfoText() const override;
    juce::AudioProcessorEditor* createPluginEditor() override;
    void prepareLoadedSettingsTree (juce::ValueTree settings) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return true; }
    void releaseResources() override { active.store (false); }
    void reset() override;

    //==============================================================================
    template <typename ParameterType>
    ParameterType* findParameterAs (const juce::ParameterID& id) const
    {
        return dynamic_cast<ParameterType*> (parameters.getParameter (id.getParamID()));
    }

    int getTransportJumpCount() const noexcept { return transportJumpCount.load (std::memory_order_relaxed); }
    bool isLfoSynced (bool secondLfo) const noexcept;
    data::UIView& getUIView() noexcept { return uiView; }
    ThemesManager& getThemesManager() noexcept { return themesManager; }
    const ThemesManager& getThemesManager() const noexcept { return themesManager; }
    const StereoComplexLFO& getLfoA() const noexcept { return lfoA; }
    const StereoComplexLFO& getLfoB() const noexcept { return lfoB; }

    /** Every channel of every sample: non-finite becomes 0, the rest is clamped to +-4. */
    static void sanitizeOutput (juce::AudioBuffer<float>& buffer) noexcept;

    void resetProcessingState();

    /** Seeds the generators that otherwise start from random seeds (the crusher's dither, each LFO
        channel's own random sequence), for renders that repeat exactly. The plug-in never calls it. */
    void seedRandomGenerators (juce::int64 seed) noexcept;

private:
    struct Params;

    void setUpParameterRandomizer();
    void prepareWorkBuffers (int numSamples);
    void updateLatency();
    /** The latency with the oversampling choice given: the engine's and the compressor's. */
    int latencyInSamplesFor (int oversamplingChoice) const noexcept;
    float pathGain (const juce::AudioParameterFloat* level, const juce::AudioParameterBool* enabled) const noexcept;
    float getDryGain() const noexcept;
    float getWetGain() const noexcept;
    void updateFilterStageSettings() noexcept;
    /** Each modulation target's depth (0..1) and LFO (B or A), read once per block so that every
        part of the block sees the same routing. */
    struct ModulationRoutes
    {
        enum Target { drive, crush, downsample, filterFreq, filterRes, numTargets };
        float depth[numTargets];
        bool fromB[numTargets];

        /** Whether any target takes the given LFO (a depth of 0 ignores its buffer). */
        bool takes (bool fromLfoB) const noexcept;
    };

    ModulationRoutes readModulationRoutes() const noexcept;

    /** A filter target's modulation as a depth for each LFO, each gliding over 10 ms, so that a
        new depth or a new source fades in instead of stepping. While a glide runs, the filter
        reads both LFOs mixed at their depths (with a depth of 1). */
    struct FilterModulation
    {
        juce::SmoothedValue<float> fromA { 0.0f }, fromB { 0.0f };
        juce::AudioBuffer<float> mixed;

        void setTargets (float depth, bool fromLfoB, bool jump) noexcept;
        bool isGliding() const noexcept { return fromA.isSmoothing() || fromB.isSmoothing(); }
    };

    /** The LFO buffer and depth the filter stages take for a target this block. */
    std::pair<const juce::AudioBuffer<float>*, float> filterModulationFor (FilterModulation& modulation, bool fromLfoB,
                                                                           float depth, int numSamples) noexcept;
    void updateDistortionSettings (const ModulationRoutes& routes) noexcept;
    /** One LFO's sync, rate, waveform and phase for this block (the two then render together). */
    void setUpLfo (StereoComplexLFO& lfo, LfoTempoSync& tempoSync,
                    bool synced, int noteIndex, float freeRate, int waveformChoice,
                    float phaseDifference) noexcept;
    const juce::AudioBuffer<float>& modulationBuffer (bool fromB) const noexcept;

    static void addSettingsTreeDefaults (juce::ValueTree& settings);

    juce::AudioPlayHead::PositionInfo cachedPosition;
    HostTransport transport;
    bool hostGivesPosition = false;
    juce::int64 lastSamplePosition = 0;
    std::atomic<int> transportJumpCount { 0 };
    pluginCore::PluginGlobalSettings productSettings;
    ThemesManager themesManager;

    // Between prepareToPlay and releaseResources, when blocks may come at any moment.
    std::atomic<bool> active { false };

    /** While no block can come, the latency a host reads follows the oversampling choice at once
        (set by the host, a restore or a preset): hosts read it as they activate the plug-in, before
        its preparation. While blocks come, the next one chooses and reports it. */
    struct LatencyFollower : juce::AudioProcessorValueTreeState::Listener
    {
        explicit LatencyFollower (PluginAudioProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String&, float choice) override;
        PluginAudioProcessor& processor;
    };
    LatencyFollower latencyFollower { *this };
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
    juce::AudioBuffer<float> dryBuffer, lfoABuffer, lfoBBuffer;
    const float levelFloor = -48.0f;
    juce::SmoothedValue<float> dryGain { 0.0f }, wetGain { 0.0f };

    std::unique_ptr<Params> params;
    juce::SmoothedValue<float> lfoADepth { 1.0f }, lfoBDepth { 1.0f };
    FilterModulation filterFreqModulation, filterResModulation;
    // A new instance's first block finds every ramp at its target.
    bool settleOnNextBlock = true;

    FilterStage inputFilter, outputFilter;
    DistortionEngine distortion;
    StereoComplexLFO lfoA { 0.0f, 0.0f, 1.0f }, lfoB { 0.0f, 0.0f, 1.0f };
    LfoSmoothingFilter lfoASmoothing, lfoBSmoothing;

    data::UIView uiView;
    LfoTempoSync lfoATempoSync, lfoBTempoSync;
    Compressor compressor;
    SampleDelay::Pair dryDelay;
    LocalisedStringsManager productLocalisation;
    EditorFactory editorFactory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};
} // namespace zv::Grelm2
