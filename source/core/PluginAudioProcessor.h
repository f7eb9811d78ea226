/*
 * Declares the product's audio processor on top of pluginCore::PluginProcessor, overriding the
 * base's prepareToPlayInternal and processBlockInternal hooks. The parameter set lives behind a
 * privately defined Params held by pointer. Next to it sit work buffers for the dry signal and
 * both LFOs, smoothed dry and wet gains, and two-entry sample delays for the wet and dry paths. A
 * transport-jump counter and the UIView are exposed to other parts, and findParameterAs gives
 * typed access to the parameter tree.
 */
#pragma once

#include "core/Grelm2Params.h"
#include "core/PluginProcessor.h"
#include "core/UIView.h"
#include "engine/SampleDelay.h"

#include <array>
#include <atomic>

namespace zv::Grelm2
{
/** The product's processor: parameters, the block chain around the engine, and the product's hooks. */
class PluginAudioProcessor : public pluginCore::PluginProcessor
{
public:
    PluginAudioProcessor();
    // Declared here and defined out of line, because the unique_ptr to the incomplete Params can
    // only be destroyed where Params is complete.
    ~PluginAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    juce::String getWebBaseURL() const override;
    juce::String getProductPageURL() const override;
    juce::URL getManualURL() const override;
    void prepareToPlayInternal (double sampleRate, int samplesPerBlock) override;
    // Ignores the spec and always reports the same bound of 2048 samples.
    int getMaxLatencySamples (const juce::dsp::ProcessSpec&) const override { return 2048; }
    void processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    int getProductYear() const override { return 2026; }
    juce::String getVersionInfoText() const override;
    juce::AudioProcessorEditor* createPluginEditor() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return true; }
    // Does nothing, so nothing prepared in prepareToPlayInternal is released here.
    void releaseResources() override {}
    void reset() override;

    //==============================================================================
    template <typename ParameterType>
    ParameterType* findParameterAs (const juce::ParameterID& id) const
    {
        // Null when no parameter has that ID, and also when it has another type, since a
        // dynamic_cast to a pointer fails to null.
        return dynamic_cast<ParameterType*> (parameters.getParameter (id.getParamID()));
    }

    // A relaxed load: only the count itself is read, with no ordering against any other state.
    int getTransportJumpCount() const noexcept { return transportJumpCount.load (std::memory_order_relaxed); }
    bool isLfoSynced (bool lfoB) const noexcept;
    data::UIView& getUIView() noexcept { return uiView; }

    /** Every channel of every sample: non-finite becomes 0, the rest is clamped to +-4. */
    static void sanitizeOutput (juce::AudioBuffer<float>& buffer) noexcept;

    void resetProcessingState();

private:
    // Defined only in the implementation, so changing the parameter set does not touch this
    // header.
    struct Params;

    void setUpParameterRandomizer();
    void prepareWorkBuffers (int numSamples);
    void updateLatency();
    float getDryGain() const noexcept;
    float getWetGain() const noexcept;

    static void addSettingsTreeDefaults (juce::ValueTree& settings);

    juce::AudioPlayHead::PositionInfo cachedPosition;
    juce::int64 lastSamplePosition = 0;
    // Atomic so that getTransportJumpCount can read it while another thread updates it.
    std::atomic<int> transportJumpCount { 0 };

    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
    juce::AudioBuffer<float> dryBuffer, lfoABuffer, lfoBBuffer;
    const float levelFloor = -48.0f;
    // Both gains start at 0.
    juce::SmoothedValue<float> dryGain { 0.0f }, wetGain { 0.0f };

    std::unique_ptr<Params> params;

    data::UIView uiView;

    // The wet path's constant 2 samples (the compressor's look-ahead) and the dry path's latency.
    std::array<SampleDelay, 2> wetDelay;
    std::array<SampleDelay, 2> dryDelay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};
} // namespace zv::Grelm2
