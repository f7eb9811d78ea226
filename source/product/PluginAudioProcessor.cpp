/*
 * Runs the effect. A dry path runs alongside a wet chain of input filter, distortion, output
 * filter and compressor, driven by two stereo LFOs, with parameter pointers resolved once into
 * Params. prepareToPlayInternal sizes buffers, prepares stages and ramps, reports latency and sets
 * active. Each block then picks the oversampling choice and latency, widens mono input and
 * sanitises it, and reads the play head into transport. It renders, smooths and scales the LFOs
 * and routes them to their targets, runs the wet chain, adds the delayed dry signal under ramped
 * gains and clamps the output. Until active is set, LatencyFollower reports latency on
 * oversampling changes.
 */
#include "product/PluginAudioProcessor.h"

#include <tuple>

#include "utilities/MathUtils.h"
#include "utilities/NumberParsing.h"
#include "product/ProductPresetPaths.h"
#include "engine/InputLimit.h"
#include "engine/VectorMath.h"

namespace zv::Grelm2
{
namespace
{
    // Upper bound for the dry delay in samples; set in prepareToPlayInternal before updateLatency
    // sets the delay itself.
    constexpr int maximumDryDelay = 2048;
    // The maker's web host. The product has no site or update service of its own yet, and a domain we
    // do not control must not receive the host's name nor have its replies shown as our change log: a
    // reserved name that never resolves, so the update check fails quietly and links lead nowhere.
    const juce::String webHost = "https://zelvar.example";

    // Readers for the cached parameters; percent turns the stored 0 to 100 into 0 to 1, so 25
    // reads as 0.25.
    bool isOn (const juce::AudioParameterBool* p) noexcept { return p->get(); }
    float percent (const juce::AudioParameterFloat* p) noexcept { return p->get() * 0.01f; }
    int indexOf (const juce::AudioParameterChoice* p) noexcept { return p->getIndex(); }
} // namespace

// Copies only the fields the host supplied; a missing tempo, signature or position leaves
// HostTransport's own default in place.
HostTransport toHostTransport (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    HostTransport transport;
    if (const auto bpm = position.getBpm())
        transport.tempo = *bpm;
    if (const auto signature = position.getTimeSignature())
        transport.timeSignature = HostTransport::TimeSignature { signature->numerator, signature->denominator };
    if (const auto ppq = position.getPpqPosition())
        transport.ppqPosition = *ppq;
    transport.isPlaying = position.getIsPlaying();
    return transport;
}

// Indexed by the Synced Period choice, whose list has 33 entries like this table; an index outside
// 0 to 32 falls back to {1, 4}. The default index 19 also gives {1, 4}.
NoteValue syncedPeriodToNoteValue (int choiceIndex) noexcept
{
    static constexpr NoteValue table[] = {
        { 24, 1 }, { 16, 1 }, { 32, 3 }, { 12, 1 }, { 8, 1 }, { 16, 3 }, { 6, 1 }, { 4, 1 }, { 8, 3 },
        { 3, 1 }, { 2, 1 }, { 4, 3 }, { 3, 2 }, { 1, 1 }, { 2, 3 }, { 3, 4 }, { 1, 2 }, { 1, 3 },
        { 3, 8 }, { 1, 4 }, { 2, 12 }, { 3, 16 }, { 1, 8 }, { 2, 24 }, { 3, 32 }, { 1, 16 }, { 2, 48 },
        { 3, 64 }, { 1, 32 }, { 1, 48 }, { 3, 128 }, { 1, 64 }, { 1, 96 },
    };
    return juce::isPositiveAndBelow (choiceIndex, static_cast<int> (std::size (table))) ? table[choiceIndex] : NoteValue { 1, 4 };
}

// Choices 0 to 2 keep their index, choice 3 maps to 5, and choices 4 and 5 map to 3 and 4. The
// "reserved" choices 6 and 7, and any other index, fall back to 4.
int waveformChoiceToIndex (int choiceIndex) noexcept
{
    // "ramp down" names how the modulated value moves: the oscillator itself rises.
    static constexpr int table[] = { 0, 1, 2, 5, 3, 4 };
    return juce::isPositiveAndBelow (choiceIndex, 6) ? table[choiceIndex] : 4;
}

/** Non-owning pointers to the parameters, for fast reads on the audio thread. */
struct PluginAudioProcessor::Params
{
    // Looks up a parameter by ID as type T and asserts in debug builds when the lookup yields
    // null.
    template <typename T>
    static T* find (const PluginAudioProcessor& p, const juce::ParameterID& id)
    {
        auto* parameter = p.findParameterAs<T> (id);
        jassert (parameter != nullptr);
        return parameter;
    }

    using F = juce::AudioParameterFloat;
    using B = juce::AudioParameterBool;
    using C = juce::AudioParameterChoice;
    using P = Grelm2Params;

    struct Lfo
    {
        Lfo (const PluginAudioProcessor& p, const P::LfoParams& ids)
            : depth (find<F> (p, ids.depth)), sync (find<B> (p, ids.syncOrFree)), freeRate (find<F> (p, ids.freeRate)),
              syncedPeriod (find<C> (p, ids.syncedPeriod)), phaseDiff (find<F> (p, ids.phaseDiff)),
              waveform (find<C> (p, ids.waveform))
        {
        }

        F* depth;
        B* sync;
        F* freeRate;
        C* syncedPeriod;
        F* phaseDiff;
        C* waveform;
    };

    // Resolves every pointer once, so audio-thread reads need no lookups; the layout must already
    // hold each parameter with the matching type.
    explicit Params (const PluginAudioProcessor& p)
        : drive (find<F> (p, P::drive)), driveCharacter (find<F> (p, P::driveCharacter)),
          driveModDepth (find<F> (p, P::driveModDepth)), crushDitherAmount (find<F> (p, P::crushDitherAmount)),
          crushDitherDualMode (find<B> (p, P::crushDitherDualMode)), crush (find<F> (p, P::crush)),
          crushModDepth (find<F> (p, P::crushModDepth)), downsamp (find<F> (p, P::downsamp)),
          downsampModDepth (find<F> (p, P::downsampModDepth)), downsampJitter (find<F> (p, P::downsampJitter)),
          downsampJitterDualMode (find<B> (p, P::downsampJitterDualMode)), filterType (find<C> (p, P::filterType)),
          filterFreq (find<F> (p, P::filterFreq)), filterRes (find<F> (p, P::filterRes)),
          filterFreqModDepth (find<F> (p, P::filterFreqModDepth)), filterResModDepth (find<F> (p, P::filterResModDepth)),
          filterEnabled (find<B> (p, P::filterEnabled)), filterPosition (find<C> (p, P::filterPosition)),
          lfoA (p, P::lfoA), lfoB (p, P::lfoB),
          driveModSource (find<B> (p, P::driveModSource)), crushModSource (find<B> (p, P::crushModSource)),
          downsampModSource (find<B> (p, P::downsampModSource)), filterFreqModSource (find<B> (p, P::filterFreqModSource)),
          filterResModSource (find<B> (p, P::filterResModSource)),
          compEnabled (find<B> (p, P::compEnabled)), compAmount (find<F> (p, P::compAmount)), compPhat (find<B> (p, P::compPhat)),
          dry (find<F> (p, P::dry)), dryEnabled (find<B> (p, P::dryEnabled)), wet (find<F> (p, P::wet)),
          wetEnabled (find<B> (p, P::wetEnabled)), oversampling (find<C> (p, P::oversampling))
    {
    }

    F* drive;
    F* driveCharacter;
    F* driveModDepth;
    F* crushDitherAmount;
    B* crushDitherDualMode;
    F* crush;
    F* crushModDepth;
    F* downsamp;
    F* downsampModDepth;
    F* downsampJitter;
    B* downsampJitterDualMode;
    C* filterType;
    F* filterFreq;
    F* filterRes;
    F* filterFreqModDepth;
    F* filterResModDepth;
    B* filterEnabled;
    C* filterPosition;
    Lfo lfoA, lfoB;
    B* driveModSource;
    B* crushModSource;
    B* downsampModSource;
    B* filterFreqModSource;
    B* filterResModSource;
    B* compEnabled;
    F* compAmount;
    B* compPhat;
    F* dry;
    B* dryEnabled;
    F* wet;
    B* wetEnabled;
    C* oversampling;
};

// The base class builds the parameters from createParameterLayout before the body runs, so Params
// can be made there. The theme folders are computed once beside the factory and user preset
// folders and captured by the lambdas.
PluginAudioProcessor::PluginAudioProcessor()
    : pluginCore::PluginProcessor (createParameterLayout(), createPresetPaths(), {}, addSettingsTreeDefaults),
      themesManager ([folder = getThemesFolderBeside (getPresetsManager().getPaths().factoryPresetsFolder)] { return folder; },
                     [folder = getThemesFolderBeside (getPresetsManager().getPaths().userPresetsFolder)] { return folder; },
                     getDefaultThemeColours()),
      uiView (settingsTree.getOrCreateChildWithName (data::UIVIEW, nullptr))
{
    themesManager.restoreSelectedTheme();
    params = std::make_unique<Params> (*this);
    setUpParameterRandomizer();

    // Hosts may ask for the latency before the first preparation.
    updateLatency();
    // Registered after the first latency is set; the destructor removes the same listener.
    parameters.addParameterListener (Grelm2Params::oversampling.getParamID(), &latencyFollower);
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    parameters.removeParameterListener (Grelm2Params::oversampling.getParamID(), &latencyFollower);
}

void PluginAudioProcessor::addSettingsTreeDefaults (juce::ValueTree& settings)
{
    juce::ValueTree view (data::UIVIEW);
    data::UIView defaults (view);
    settings.appendChild (view, nullptr);
}

// Text that does not parse becomes tab 0.
void PluginAudioProcessor::prepareLoadedSettingsTree (juce::ValueTree settings)
{
    // A loaded tab is text, and the tab's cached value would read it with JUCE's integer reader,
    // which has undefined behaviour on some numbers: it is read here with the checked one.
    for (auto view : settings)
        if (view.hasType (data::UIVIEW) && view.hasProperty (data::SELECTED_LFO_TAB))
            view.setProperty (data::SELECTED_LFO_TAB,
                              pluginCore::parseInt (view[data::SELECTED_LFO_TAB].toString()).value_or (0), nullptr);
}

// Excluded parameters keep their values when randomising: levels, path switches, the link,
// oversampling, the filter switch, both LFO sync modes and the compressor switch.
void PluginAudioProcessor::setUpParameterRandomizer()
{
    randomizer = std::make_unique<pluginCore::ParameterRandomizer> (*this);

    for (const auto* id : { &Grelm2Params::wet, &Grelm2Params::dry, &Grelm2Params::dryEnabled, &Grelm2Params::wetEnabled,
                            &Grelm2Params::dryWetLink, &Grelm2Params::oversampling, &Grelm2Params::filterEnabled,
                            &Grelm2Params::lfoA.syncOrFree, &Grelm2Params::lfoB.syncOrFree, &Grelm2Params::compEnabled })
        randomizer->addExcludedParameter (id->getParamID());

    // Random choices stop before the "reserved" entries.
    const auto limitChoice = [this] (const juce::ParameterID& id, int lastAllowedIndex) {
        // The top is the normalised position of lastAllowedIndex: filter type 3 of 0..15 gives
        // 0.2, and waveform 5 of 0..7 gives about 0.714.
        auto* parameter = parameters.getParameter (id.getParamID());
        const auto top = parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (static_cast<float> (lastAllowedIndex)));
        randomizer->setAllowedRange (id.getParamID(), juce::Range<float> (0.0f, top));
    };
    limitChoice (Grelm2Params::filterType, 3);
    limitChoice (Grelm2Params::filterPosition, 1);
    limitChoice (Grelm2Params::lfoA.waveform, 5);
    limitChoice (Grelm2Params::lfoB.waveform, 5);

    // These three stay in the lower 90 % of their normalised range, 0 to 90 on the linear 0 to 100
    // scale.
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

// A set editorFactory supplies the editor; without one, JUCE's generic parameter editor is shown.
juce::AudioProcessorEditor* PluginAudioProcessor::createPluginEditor()
{
    if (editorFactory)
        return editorFactory (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

// Stereo output only, from a stereo or mono main input; processBlockInternal copies a mono input
// into the second channel.
bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

bool PluginAudioProcessor::isLfoSynced (bool secondLfo) const noexcept
{
    return isOn (secondLfo ? params->lfoB.sync : params->lfoA.sync);
}

//==============================================================================
float PluginAudioProcessor::pathGain (const juce::AudioParameterFloat* level, const juce::AudioParameterBool* enabled) const noexcept
{
    // At and below the floor a level means silence, as its "-inf" text says.
    const auto decibels = level->get();
    // -6 dB gives 10^(-0.3), about 0.501; a disabled path gives 0 whatever its level.
    return isOn (enabled) && decibels > levelFloor ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

float PluginAudioProcessor::getDryGain() const noexcept { return pathGain (params->dry, params->dryEnabled); }
float PluginAudioProcessor::getWetGain() const noexcept { return pathGain (params->wet, params->wetEnabled); }

// Adds the oversampler's latency to the compressor's fixed latency. The dry delay takes the
// rounded value while the host is told the ceiling, so 10.3 samples delays the dry path by 10 and
// reports 11.
void PluginAudioProcessor::updateLatency()
{
    const float latency = distortion.getLatencyInSamples() + static_cast<float> (Compressor::latencyInSamples);
    SampleDelay::setDelay (dryDelay, juce::roundToInt (latency));
    setLatencySamples (static_cast<int> (std::ceil (latency)));
}

// The latency a given oversampling choice would have, computed without switching the oversampler.
int PluginAudioProcessor::latencyInSamplesFor (int oversamplingChoice) const noexcept
{
    return static_cast<int> (std::ceil (distortion.getLatencyInSamplesFor (oversamplingChoice)
                                        + static_cast<float> (Compressor::latencyInSamples)));
}

// Acts only while not active; once active, processBlockInternal recomputes latency every block
// from the selected oversampler.
void PluginAudioProcessor::LatencyFollower::parameterChanged (const juce::String&, float choice)
{
    if (! processor.active.load())
        processor.setLatencySamples (processor.latencyInSamplesFor (juce::roundToInt (choice)));
}

// Two channels of numSamples each; content is not kept, and the allocation is reused when it is
// large enough.
void PluginAudioProcessor::prepareWorkBuffers (int numSamples)
{
    for (auto* buffer : { &dryBuffer, &lfoABuffer, &lfoBBuffer, &filterFreqModulation.mixed, &filterResModulation.mixed })
        buffer->setSize (2, numSamples, false, false, true);
}

// Gives the depth to the LFO the target uses and zero to the other. jump sets both at once,
// otherwise they glide: switching from A to B at depth 0.5 ramps A from 0.5 to 0 and B from 0 to
// 0.5.
void PluginAudioProcessor::FilterModulation::setTargets (float depth, bool fromLfoB, bool jump) noexcept
{
    const float a = fromLfoB ? 0.0f : depth;
    const float b = fromLfoB ? depth : 0.0f;

    if (jump)
    {
        fromA.setCurrentAndTargetValue (a);
        fromB.setCurrentAndTargetValue (b);
    }
    else
    {
        fromA.setTargetValue (a);
        fromB.setTargetValue (b);
    }
}

// While neither ramp moves, the filter gets the target's own LFO buffer together with the depth it
// must apply.
std::pair<const juce::AudioBuffer<float>*, float> PluginAudioProcessor::filterModulationFor (FilterModulation& modulation, bool fromLfoB,
                                                                                             float depth, int numSamples) noexcept
{
    if (! modulation.isGliding())
        return { &modulationBuffer (fromLfoB), depth };

    // Both LFOs at their gliding depths; the filter scales by 1.
    auto* mixedLeft = modulation.mixed.getWritePointer (0);
    auto* mixedRight = modulation.mixed.getWritePointer (1);
    const auto* aLeft = lfoABuffer.getReadPointer (0);
    const auto* aRight = lfoABuffer.getReadPointer (1);
    const auto* bLeft = lfoBBuffer.getReadPointer (0);
    const auto* bRight = lfoBBuffer.getReadPointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = modulation.fromA.getNextValue();
        const float b = modulation.fromB.getNextValue();
        mixedLeft[i] = a * aLeft[i] + b * bLeft[i];
        mixedRight[i] = a * aRight[i] + b * bRight[i];
    }

    return { &modulation.mixed, 1.0f };
}

// Both stages get the same cutoff, resonance and type. Only the stage at the chosen position is
// active, and neither is when the filter is off.
void PluginAudioProcessor::updateFilterStageSettings() noexcept
{
    const bool enabled = isOn (params->filterEnabled);
    const bool atInput = indexOf (params->filterPosition) == 0;
    inputFilter.setActive (enabled && atInput);
    outputFilter.setActive (enabled && ! atInput);

    for (auto* stage : { &inputFilter, &outputFilter })
    {
        stage->setCutoff (params->filterFreq->get());
        stage->setResonance (percent (params->filterRes));
        stage->setType (indexOf (params->filterType));
    }
}

// One depth (0 to 1) and one source per target, in the order drive, crush, downsample, filter
// freq, filter res; that order must match ModulationRoutes' target indices.
PluginAudioProcessor::ModulationRoutes PluginAudioProcessor::readModulationRoutes() const noexcept
{
    using R = ModulationRoutes;
    ModulationRoutes routes {};
    const std::pair<const juce::AudioParameterFloat*, const juce::AudioParameterBool*> targets[R::numTargets] = {
        { params->driveModDepth, params->driveModSource }, { params->crushModDepth, params->crushModSource },
        { params->downsampModDepth, params->downsampModSource }, { params->filterFreqModDepth, params->filterFreqModSource },
        { params->filterResModDepth, params->filterResModSource }
    };

    for (int t = 0; t < R::numTargets; ++t)
    {
        routes.depth[t] = targets[t].first->get() * 0.01f;
        routes.fromB[t] = targets[t].second->get();
    }

    return routes;
}

// True when some target uses the given LFO at a nonzero depth; a target at depth 0 does not count.
bool PluginAudioProcessor::ModulationRoutes::takes (bool fromLfoB) const noexcept
{
    for (int t = 0; t < numTargets; ++t)
        if (fromB[t] == fromLfoB && depth[t] != 0.0f)
            return true;

    return false;
}

// Character and dither are clamped to 0 to 1, while the other amounts pass as read; the shared
// flags are the inverse of the dual-mode toggles.
void PluginAudioProcessor::updateDistortionSettings (const ModulationRoutes& routes) noexcept
{
    distortion.setDrive (percent (params->drive));
    distortion.setDriveModDepth (routes.depth[ModulationRoutes::drive]);
    distortion.setCharacter (juce::jlimit (0.0f, 1.0f, percent (params->driveCharacter)));
    distortion.setDitherAmount (juce::jlimit (0.0f, 1.0f, percent (params->crushDitherAmount)));
    distortion.setSharedDither (! isOn (params->crushDitherDualMode));
    distortion.setCrush (percent (params->crush));
    distortion.setCrushModDepth (routes.depth[ModulationRoutes::crush]);
    distortion.setDownsample (percent (params->downsamp));
    distortion.setDownsampleModDepth (routes.depth[ModulationRoutes::downsample]);
    distortion.setJitter (percent (params->downsampJitter));
    distortion.setSharedJitter (! isOn (params->downsampJitterDualMode));
}

const juce::AudioBuffer<float>& PluginAudioProcessor::modulationBuffer (bool fromB) const noexcept
{
    return fromB ? lfoBBuffer : lfoABuffer;
}

// Reads the play head once so both tempo syncs follow the host before the first block.
void PluginAudioProcessor::prepareToPlayInternal (double sampleRate, int samplesPerBlock)
{
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            for (auto* sync : { &lfoATempoSync, &lfoBTempoSync })
                sync->updateFromPosition (toHostTransport (*position));

    // A rate of 0 or below is treated as 1 so the divisions below stay finite.
    const double fs = juce::jmax (sampleRate, 1.0);
    prepareWorkBuffers (samplesPerBlock);

    // Smoothing coefficients, filters and compressor are rebuilt only on a rate or block-size
    // change; everything after is redone on every call.
    const bool rateChanged = ! pluginCore::approximatelyEqual (fs, lastSampleRate);
    const int oldBlockSize = lastBlockSize;
    lastSampleRate = fs;
    lastBlockSize = samplesPerBlock;

    if (rateChanged)
    {
        // One-pole 1 kHz low-pass (bilinear transform) that smooths the LFO steps.
        const float k = std::tan (3141.5928f / static_cast<float> (fs));
        lfoASmoothing.setCoefficients (k);
        lfoBSmoothing.setCoefficients (k);
    }

    if (rateChanged || samplesPerBlock != oldBlockSize)
    {
        updateFilterStageSettings();
        inputFilter.prepare (fs, samplesPerBlock);
        outputFilter.prepare (fs, samplesPerBlock);

        compressor.prepare (fs, samplesPerBlock, getTotalNumOutputChannels());
        compressor.setPhatEnabled (isOn (params->compPhat));
        compressor.setAmount (percent (params->compAmount), true);
        compressor.setEnabled (isOn (params->compEnabled));
    }

    lfoASmoothing.reset();
    lfoBSmoothing.reset();

    distortion.prepare (fs, samplesPerBlock);
    // Chosen now, not at the first block, so that the latency a host reads as it activates the
    // plug-in is the first block's.
    distortion.setOversamplingChoice (indexOf (params->oversampling));
    lfoA.prepare (static_cast<float> (fs));
    lfoB.prepare (static_cast<float> (fs));

    // 10 ms ramps, 441 samples at 44100 Hz; depths and gains start at their current values, so
    // playback begins without a glide.
    const int rampLength = static_cast<int> (std::floor (fs * 0.01));
    lfoADepth.reset (rampLength);
    lfoBDepth.reset (rampLength);
    lfoADepth.setCurrentAndTargetValue (percent (params->lfoA.depth));
    lfoBDepth.setCurrentAndTargetValue (percent (params->lfoB.depth));

    {
        using R = ModulationRoutes;
        const auto routes = readModulationRoutes();
        filterFreqModulation.fromA.reset (rampLength);
        filterFreqModulation.fromB.reset (rampLength);
        filterResModulation.fromA.reset (rampLength);
        filterResModulation.fromB.reset (rampLength);
        filterFreqModulation.setTargets (routes.depth[R::filterFreq], routes.fromB[R::filterFreq], true);
        filterResModulation.setTargets (routes.depth[R::filterRes], routes.fromB[R::filterRes], true);
    }

    // Clears stage state, the dry delay and transport after the stages are prepared; the tempo
    // syncs keep what they read at the top.
    resetProcessingState();

    dryGain.reset (rampLength);
    wetGain.reset (rampLength);
    dryGain.setCurrentAndTargetValue (getDryGain());
    wetGain.setCurrentAndTargetValue (getWetGain());

    // The maximum must be in place before updateLatency sets the delay.
    SampleDelay::setMaximumDelay (dryDelay, maximumDryDelay);
    updateLatency();
    // From here on LatencyFollower stops reporting and each block does.
    active.store (true);
}

// Clears processing state only; ramps, settings and buffer sizes stay as prepared.
void PluginAudioProcessor::reset()
{
    resetProcessingState();
}

void PluginAudioProcessor::resetProcessingState()
{
    distortion.reset();
    lfoASmoothing.reset();
    lfoBSmoothing.reset();
    inputFilter.reset();
    outputFilter.reset();
    compressor.reset();
    for (auto& delay : dryDelay)
        delay.clear();
    cachedPosition = {};
    transport = {};
    lastSamplePosition = 0;
}

// The bit crusher takes seed; the four LFO channels take seed + 1 to seed + 4, A's two channels
// first, then B's.
void PluginAudioProcessor::seedRandomGenerators (juce::int64 seed) noexcept
{
    distortion.getBitCrusher().getRandom().setSeed (seed);
    juce::int64 next = seed;

    for (auto* lfo : { &lfoA, &lfoB })
        for (int ch = 0; ch < 2; ++ch)
            lfo->getChannel (ch).getRandom().setOwnSeed (++next);
}

// Synced: the period is recomputed when the mode changes, and a new note value updates the sync
// from transport. Free: the period is the reciprocal of the rate, 0 Hz giving period 0. For
// example, 4 Hz gives period 0.25, and rate then reads back as 4.
void PluginAudioProcessor::setUpLfo (StereoComplexLFO& lfo, LfoTempoSync& tempoSync,
                                      bool synced, int noteIndex, float freeRate,
                                      int waveformChoice, float phaseDifference) noexcept
{
    if (tempoSync.setSync (synced))
        tempoSync.recomputePeriod();

    if (synced)
    {
        const auto note = syncedPeriodToNoteValue (noteIndex);
        if (tempoSync.setNoteValue (note.numerator, note.denominator))
            tempoSync.update (true, transport);
    }
    else
    {
        const float freePeriod = freeRate > 0.0f ? 1.0f / freeRate : 0.0f;
        if (! pluginCore::approximatelyEqual (tempoSync.period, freePeriod))
            tempoSync.period = freePeriod;
    }

    // With a host position this block, the sync is updated every block from transport.
    if (hostGivesPosition)
        tempoSync.update (false, transport);

    const float rate = tempoSync.period > 0.0f ? 1.0f / tempoSync.period : 0.0f;
    lfo.setWaveform (waveformChoiceToIndex (waveformChoice));
    lfo.setRate (rate);
    lfo.setPhaseDifference (phaseDifference);

    // A synced LFO jumps to the phase the transport position implies, when the sync can give one.
    if (synced)
        if (const auto phase = tempoSync.getPhaseAtPosition (transport))
            lfo.setPhase (*phase);
}

void PluginAudioProcessor::processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Select the oversampler before the latency is worked out, so that the host and the dry delay
    // hear of a new choice on the block that uses it.
    distortion.setOversamplingChoice (indexOf (params->oversampling));
    updateLatency();

    const int n = buffer.getNumSamples();
    // An empty block still updates latency but renders nothing.
    if (n < 1)
        return;

    // Sized to this block's length, which may differ from the prepared size. The mono copy below
    // fills the channels from the input count up to the output count with channel 0.
    prepareWorkBuffers (n);

    // A mono input feeds both channels.
    if (! buffer.hasBeenCleared())
        for (int ch = getTotalNumInputChannels(); ch < juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels()); ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, n);

    // Before any stage keeps it: a NaN or an infinity from upstream becomes silence, an absurd
    // level is held where every recursion stays finite.
    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            vmath::sanitizeInput (buffer.getWritePointer (ch), n, inputLimit);

    // A settle request is consumed once: this block jumps ramps and stages to their targets
    // instead of gliding.
    const bool settle = settleOnNextBlock;
    settleOnNextBlock = false;

    hostGivesPosition = false;
    if (auto* host = getPlayHead())
    {
        // A host without a position leaves cachedPosition empty and hostGivesPosition false, so
        // setUpLfo skips its per-block sync update.
        const auto position = host->getPosition();
        hostGivesPosition = position.hasValue();
        cachedPosition = position.orFallback (juce::AudioPlayHead::PositionInfo {});
    }
    transport = toHostTransport (cachedPosition);

    // Counts position jumps only while a synced LFO plays. A move of more than two block lengths
    // either way adds one: more than 1024 samples for 512-sample blocks.
    if ((isLfoSynced (false) || isLfoSynced (true)) && cachedPosition.getIsPlaying())
    {
        if (const auto position = cachedPosition.getTimeInSamples())
        {
            const auto difference = *position - lastSamplePosition;
            lastSamplePosition = *position;
            if (difference > 2 * static_cast<juce::int64> (n) || difference < -2 * static_cast<juce::int64> (n))
                transportJumpCount.fetch_add (1, std::memory_order_relaxed);
        }
    }

    // Keeps the sanitised input for the dry path before any stage changes buffer.
    dryBuffer.makeCopyOf (buffer, true);

    const auto& a = params->lfoA;
    setUpLfo (lfoA, lfoATempoSync, isOn (a.sync), indexOf (a.syncedPeriod),
              a.freeRate->get(), indexOf (a.waveform), percent (a.phaseDiff));

    const auto& b = params->lfoB;
    setUpLfo (lfoB, lfoBTempoSync, isOn (b.sync), indexOf (b.syncedPeriod),
              b.freeRate->get(), indexOf (b.waveform), percent (b.phaseDiff));
    // Renders both LFOs raw into their buffers; smoothing and depth follow.
    StereoComplexLFO::renderBoth (lfoA, lfoABuffer.getWritePointer (0), lfoABuffer.getWritePointer (1),
                                  lfoB, lfoBBuffer.getWritePointer (0), lfoBBuffer.getWritePointer (1), n);

    // Each LFO through its 1 kHz smoothing, both at once, then its depth. An LFO that no target
    // takes (and whose depth stands still) leaves its buffer raw: nothing reads it this block. Its
    // smoothing only follows the input, so that it stands where it should when a target takes it.
    using R = ModulationRoutes;
    const auto routes = readModulationRoutes();
    lfoADepth.setTargetValue (percent (a.depth));
    lfoBDepth.setTargetValue (percent (b.depth));
    // settle makes the filter modulation jump to its targets rather than glide.
    filterFreqModulation.setTargets (routes.depth[R::filterFreq], routes.fromB[R::filterFreq], settle);
    filterResModulation.setTargets (routes.depth[R::filterRes], routes.fromB[R::filterRes], settle);

    if (settle)
    {
        lfoADepth.setCurrentAndTargetValue (lfoADepth.getTargetValue());
        lfoBDepth.setCurrentAndTargetValue (lfoBDepth.getTargetValue());
        inputFilter.settle();
        outputFilter.settle();
        distortion.settle();
        compressor.settle();
    }

    // A filter target gliding away from an LFO still reads it.
    const bool filterGlides = filterFreqModulation.isGliding() || filterResModulation.isGliding();
    // An LFO is read when a target takes it, while its depth still ramps, or while a filter glide
    // blends both LFOs.
    const bool aRead = routes.takes (false) || lfoADepth.isSmoothing() || filterGlides;
    const bool bRead = routes.takes (true) || lfoBDepth.isSmoothing() || filterGlides;

    // When both are read, one paired call smooths them; otherwise each read LFO is smoothed alone
    // in the loop below.
    if (aRead && bRead)
        LfoSmoothingFilter::processPair (lfoASmoothing, lfoABuffer.getWritePointer (0), lfoABuffer.getWritePointer (1),
                                         lfoBSmoothing, lfoBBuffer.getWritePointer (0), lfoBBuffer.getWritePointer (1), n);

    for (auto [read, smoothing, depth, lfoBuffer] : { std::tuple { aRead, &lfoASmoothing, &lfoADepth, &lfoABuffer },
                                                      std::tuple { bRead, &lfoBSmoothing, &lfoBDepth, &lfoBBuffer } })
    {
        if (! read)
        {
            smoothing->follow (lfoBuffer->getReadPointer (0), lfoBuffer->getReadPointer (1), n);
            continue;
        }

        if (! (aRead && bRead))
            smoothing->process (lfoBuffer->getWritePointer (0), lfoBuffer->getWritePointer (1), n);

        // Depth is applied after smoothing, with its own 10 ms ramp.
        depth->applyGain (*lfoBuffer, n);
    }

    // Filter settings are refreshed every block before either filter runs.
    updateFilterStageSettings();
    const auto [freqLfo, freqModDepth] = filterModulationFor (filterFreqModulation, routes.fromB[R::filterFreq],
                                                              routes.depth[R::filterFreq], n);
    const auto [resLfo, resModDepth] = filterModulationFor (filterResModulation, routes.fromB[R::filterRes],
                                                            routes.depth[R::filterRes], n);
    const auto& freqModulation = *freqLfo;
    const auto& resModulation = *resLfo;
    // The wet chain runs on buffer in this order: input filter, distortion, output filter,
    // compressor.
    inputFilter.process (buffer, freqModulation, resModulation, freqModDepth, resModDepth);

    updateDistortionSettings (routes);
    // Each distortion target reads the buffer of its chosen LFO; the depths come from
    // updateDistortionSettings just above.
    distortion.process (buffer, modulationBuffer (routes.fromB[R::drive]), modulationBuffer (routes.fromB[R::crush]),
                        modulationBuffer (routes.fromB[R::downsample]));

    outputFilter.process (buffer, freqModulation, resModulation, freqModDepth, resModDepth);

    compressor.setEnabled (isOn (params->compEnabled));
    compressor.setPhatEnabled (isOn (params->compPhat));
    compressor.setAmount (percent (params->compAmount), false);
    compressor.process (buffer);

    dryGain.setTargetValue (getDryGain());
    wetGain.setTargetValue (getWetGain());

    if (settle)
    {
        dryGain.setCurrentAndTargetValue (dryGain.getTargetValue());
        wetGain.setCurrentAndTargetValue (wetGain.getTargetValue());
    }

    // Gains ramp over 10 ms; the dry signal is scaled, then delayed by the wet chain's rounded
    // latency.
    dryGain.applyGain (dryBuffer, n);
    wetGain.applyGain (buffer, n);
    SampleDelay::process (dryDelay, dryBuffer);

    // Dry is copied into a cleared wet buffer and added otherwise; a cleared dry buffer adds
    // nothing.
    if (! dryBuffer.hasBeenCleared())
    {
        for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels()); ++ch)
        {
            if (buffer.hasBeenCleared())
                buffer.copyFrom (ch, 0, dryBuffer, ch, 0, n);
            else
                buffer.addFrom (ch, 0, dryBuffer, ch, 0, n);
        }
    }

    sanitizeOutput (buffer);
}

// Non-finite samples become 0 and the rest are clamped to ±4, so 7.5 becomes 4.
void PluginAudioProcessor::sanitizeOutput (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = samples[i];
            samples[i] = std::isfinite (x) ? juce::jlimit (-4.0f, 4.0f, x) : 0.0f;
        }
    }
}
} // namespace zv::Grelm2
