/*
 * Implements the product processor's audio path and setup. A small Params struct holds parameter
 * pointers found once. The randomizer is told which parameters to skip and how far some may go.
 * processBlockInternal keeps an undelayed copy as the dry signal, delays the wet buffer by
 * compressorDelaySamples, and scales both with smoothed gains. It then delays the dry copy by the
 * reported latency, sums the two and clamps the result. prepareToPlayInternal must run first: it
 * sizes the work buffers, sets the smoothing ramps and sets the delays. createPluginFilter hands
 * hosts an instance that is already initialised.
 */
#include "core/PluginAudioProcessor.h"

#include "core/MathUtils.h"

namespace zv::Grelm2
{
namespace
{
    // This is the capacity of the dry delay line in samples, far above the two-sample latency it
    // is set to.
    constexpr int maximumDryDelay = 2048;
    constexpr int compressorDelaySamples = 2;
    const juce::String webHost = "https://www.zelvar.com";

    // This dereferences its argument without a check; the Params constructor asserts that every
    // pointer was found.
    bool isOn (const juce::AudioParameterBool* p) noexcept { return p->get(); }
} // namespace

/** Non-owning pointers to the parameters, for fast reads on the audio thread. */
struct PluginAudioProcessor::Params
{
    explicit Params (const PluginAudioProcessor& p)
        : dry (p.findParameterAs<juce::AudioParameterFloat> (Grelm2Params::dry)),
          wet (p.findParameterAs<juce::AudioParameterFloat> (Grelm2Params::wet)),
          dryEnabled (p.findParameterAs<juce::AudioParameterBool> (Grelm2Params::dryEnabled)),
          wetEnabled (p.findParameterAs<juce::AudioParameterBool> (Grelm2Params::wetEnabled)),
          oversampling (p.findParameterAs<juce::AudioParameterChoice> (Grelm2Params::oversampling)),
          lfoASync (p.findParameterAs<juce::AudioParameterBool> (Grelm2Params::lfoA.syncOrFree)),
          lfoBSync (p.findParameterAs<juce::AudioParameterBool> (Grelm2Params::lfoB.syncOrFree))
    {
        // jassert only checks in builds that evaluate assertions; in other builds a missing
        // parameter would stay null.
        jassert (dry && wet && dryEnabled && wetEnabled && oversampling && lfoASync && lfoBSync);
    }

    juce::AudioParameterFloat* dry;
    juce::AudioParameterFloat* wet;
    juce::AudioParameterBool* dryEnabled;
    juce::AudioParameterBool* wetEnabled;
    juce::AudioParameterChoice* oversampling;
    juce::AudioParameterBool* lfoASync;
    juce::AudioParameterBool* lfoBSync;
};

PluginAudioProcessor::PluginAudioProcessor()
    : pluginCore::PluginProcessor (createParameterLayout(), {}, addSettingsTreeDefaults),
      uiView (settingsTree.getOrCreateChildWithName (data::UIVIEW, nullptr))
{
    // Params is made in the body, after the base class has built the parameters from
    // createParameterLayout, so the lookups can find them.
    params = std::make_unique<Params> (*this);
    setUpParameterRandomizer();

    // Hosts may ask for the latency before the first preparation.
    updateLatency();
}

PluginAudioProcessor::~PluginAudioProcessor() = default;

void PluginAudioProcessor::addSettingsTreeDefaults (juce::ValueTree& settings)
{
    juce::ValueTree view (data::UIVIEW);
    data::UIView defaults (view);
    settings.appendChild (view, nullptr);
}

void PluginAudioProcessor::setUpParameterRandomizer()
{
    // The ten ids listed below are never randomized: the levels, their enables and link,
    // oversampling, the filter and compressor enables, and both LFO sync switches.
    randomizer = std::make_unique<pluginCore::ParameterRandomizer> (*this);

    for (const auto* id : { &Grelm2Params::wet, &Grelm2Params::dry, &Grelm2Params::dryEnabled, &Grelm2Params::wetEnabled,
                            &Grelm2Params::dryWetLink, &Grelm2Params::oversampling, &Grelm2Params::filterEnabled,
                            &Grelm2Params::lfoA.syncOrFree, &Grelm2Params::lfoB.syncOrFree, &Grelm2Params::compEnabled })
        randomizer->addExcludedParameter (id->getParamID());

    // Random choices stop before the "reserved" entries.
    const auto limitChoice = [this] (const juce::ParameterID& id, int lastAllowedIndex) {
        auto* parameter = parameters.getParameter (id.getParamID());
        // The index is snapped to a legal value and then normalised. For a hypothetical choice
        // with 6 entries (0..5), index 3 maps to 0.6, so random values stay in [0, 0.6].
        const auto top = parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (static_cast<float> (lastAllowedIndex)));
        randomizer->setAllowedRange (id.getParamID(), juce::Range<float> (0.0f, top));
    };
    limitChoice (Grelm2Params::filterType, 3);
    limitChoice (Grelm2Params::filterPosition, 1);
    limitChoice (Grelm2Params::lfoA.waveform, 5);
    limitChoice (Grelm2Params::lfoB.waveform, 5);

    // These three are kept to the lower 90% of their normalised range.
    for (const auto* id : { &Grelm2Params::crush, &Grelm2Params::downsamp, &Grelm2Params::filterRes })
        randomizer->setAllowedRange (id->getParamID(), juce::Range<float> (0.0f, 0.9f));
}

//==============================================================================
juce::String PluginAudioProcessor::getWebBaseURL() const { return webHost + "/releaseNotes/grelm2"; }
juce::String PluginAudioProcessor::getProductPageURL() const { return webHost + "/product/grelm"; }

juce::URL PluginAudioProcessor::getManualURL() const
{
    return juce::URL (getWebBaseURL()).getChildURL ("manual.html?s=grelm2&v=" + getVersionString (true));
}

juce::String PluginAudioProcessor::getVersionInfoText() const
{
    return "v" + getVersionString (false) + " - " + juce::AudioProcessor::getWrapperTypeDescription (wrapperType);
}

juce::AudioProcessorEditor* PluginAudioProcessor::createPluginEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

bool PluginAudioProcessor::isLfoSynced (bool lfoB) const noexcept
{
    return isOn (lfoB ? params->lfoBSync : params->lfoASync);
}

//==============================================================================
float PluginAudioProcessor::getDryGain() const noexcept
{
    const auto level = params->dry->get();
    // The level is in decibels and is turned into gain as 10^(dB/20); for example, -6 dB gives
    // about 0.501. It is 0 when the level is disabled or at or below levelFloor.
    return isOn (params->dryEnabled) && level > levelFloor ? std::pow (10.0f, level * 0.05f) : 0.0f;
}

float PluginAudioProcessor::getWetGain() const noexcept
{
    const auto level = params->wet->get();
    return isOn (params->wetEnabled) && level > levelFloor ? std::pow (10.0f, level * 0.05f) : 0.0f;
}

void PluginAudioProcessor::updateLatency()
{
    // The latency is rounded for the dry delay and ceiled for the host; with 2 samples both give
    // 2, so dry and wet stay aligned.
    const float latency = static_cast<float> (compressorDelaySamples);
    SampleDelay::setDelay (dryDelay, juce::roundToInt (latency));
    setLatencySamples (static_cast<int> (std::ceil (latency)));
}

void PluginAudioProcessor::prepareWorkBuffers (int numSamples)
{
    for (auto* buffer : { &dryBuffer, &lfoABuffer, &lfoBBuffer })
        buffer->setSize (2, numSamples, false, false, true);
}

void PluginAudioProcessor::prepareToPlayInternal (double sampleRate, int samplesPerBlock)
{
    // The sample rate is held at 1 or above; at 48000 the ramp is floor(480) = 480 samples, which
    // is 10 ms.
    const double fs = juce::jmax (sampleRate, 1.0);
    prepareWorkBuffers (samplesPerBlock);

    lastSampleRate = fs;
    lastBlockSize = samplesPerBlock;

    resetProcessingState();

    const int rampLength = static_cast<int> (std::floor (fs * 0.01));
    dryGain.reset (rampLength);
    wetGain.reset (rampLength);
    // The gains start at the current parameter values, so playback does not ramp up from an old
    // value.
    dryGain.setCurrentAndTargetValue (getDryGain());
    wetGain.setCurrentAndTargetValue (getWetGain());

    SampleDelay::setMaximumDelay (dryDelay, maximumDryDelay);
    // The wet delay line gets one sample more capacity than the delay it is set to.
    SampleDelay::setMaximumDelay (wetDelay, compressorDelaySamples + 1);
    SampleDelay::setDelay (wetDelay, compressorDelaySamples);
    updateLatency();
}

void PluginAudioProcessor::reset()
{
    resetProcessingState();
}

void PluginAudioProcessor::resetProcessingState()
{
    SampleDelay::setMaximumDelay (dryDelay, maximumDryDelay);
    SampleDelay::setMaximumDelay (wetDelay, compressorDelaySamples + 1);
    cachedPosition = {};
    lastSamplePosition = 0;
}

void PluginAudioProcessor::processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The latency is refreshed on every block, before the early return for empty blocks.
    updateLatency();

    const int n = buffer.getNumSamples();
    if (n < 1)
        return;

    // The buffers are resized to this block's length; setSize with avoidReallocating reuses memory
    // it already has.
    prepareWorkBuffers (n);

    // A mono input feeds both channels.
    if (! buffer.hasBeenCleared())
        for (int ch = getTotalNumInputChannels(); ch < juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels()); ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, n);

    if (auto* host = getPlayHead())
        cachedPosition = host->getPosition().orFallback (juce::AudioPlayHead::PositionInfo {});

    if ((isLfoSynced (false) || isLfoSynced (true)) && cachedPosition.getIsPlaying())
    {
        if (const auto position = cachedPosition.getTimeInSamples())
        {
            const auto difference = *position - lastSamplePosition;
            lastSamplePosition = *position;
            // A move of more than two blocks in either direction counts as a jump. With n = 512, a
            // move of 1025 samples counts and a move of 1024 does not. lastSamplePosition changes
            // only while a synced LFO is playing.
            if (difference > 2 * static_cast<juce::int64> (n) || difference < -2 * static_cast<juce::int64> (n))
                transportJumpCount.fetch_add (1, std::memory_order_relaxed);
        }
    }

    // The dry copy is taken before the wet delay and gains, so it holds the unprocessed input.
    dryBuffer.makeCopyOf (buffer, true);

    SampleDelay::process (wetDelay, buffer);

    dryGain.setTargetValue (getDryGain());
    wetGain.setTargetValue (getWetGain());
    // The gains are applied before the dry delay, so the dry gain ramp leads the delayed dry
    // signal by the delay length.
    dryGain.applyGain (dryBuffer, n);
    wetGain.applyGain (buffer, n);
    SampleDelay::process (dryDelay, dryBuffer);

    if (! dryBuffer.hasBeenCleared())
    {
        for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels()); ++ch)
        {
            // Where the wet buffer is flagged as cleared, the dry signal is copied in rather than
            // added.
            if (buffer.hasBeenCleared())
                buffer.copyFrom (ch, 0, dryBuffer, ch, 0, n);
            else
                buffer.addFrom (ch, 0, dryBuffer, ch, 0, n);
        }
    }

    sanitizeOutput (buffer);
}

void PluginAudioProcessor::sanitizeOutput (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = samples[i];
            // Non-finite samples become 0 and the rest are clamped to ±4.
            samples[i] = std::isfinite (x) ? juce::jlimit (-4.0f, 4.0f, x) : 0.0f;
        }
    }
}
} // namespace zv::Grelm2

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto processor = std::make_unique<zv::Grelm2::PluginAudioProcessor>();
    // initialise runs before the host gets the instance; code that constructs the processor
    // directly has to call it itself.
    processor->initialise();
    return processor.release();
}
