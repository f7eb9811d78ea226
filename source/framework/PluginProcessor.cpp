#include "framework/PluginProcessor.h"

#include "framework/FinishableEditor.h"

#include "utilities/MathUtils.h"
#include "utilities/NumberParsing.h"
#include "utilities/SafeXml.h"
#include "presets/PresetLocation.h"

#include <cmath>
#include <limits>

namespace zv::pluginCore
{
namespace
{
    // State text is read with the checked number readers: JUCE's own have undefined behaviour on
    // some texts (long exponents, the smallest int) and give NaN and infinities.

    /** An editor dimension: -1 (unknown) when missing or not an int. */
    int readEditorSize (const juce::XmlElement& state, const char* attribute)
    {
        if (! state.hasAttribute (attribute))
            return -1;

        return parseInt (state.getStringAttribute (attribute)).value_or (-1);
    }

    /** A stored parameter value: what is not a finite number counts as 0; a number beyond the float
        range becomes the largest float, which the parameter's range then clamps like any other. */
    float readParameterValue (const juce::var& stored)
    {
        const auto number = stored.isString() ? parseFiniteDouble (stored.toString()).value_or (0.0)
                                              : static_cast<double> (stored);

        if (! std::isfinite (number))
            return 0.0f;

        constexpr auto largest = (double) std::numeric_limits<float>::max();
        return static_cast<float> (juce::jlimit (-largest, largest, number));
    }

    /** The normalised value to set for a stored real value. Through a skewed range, normalising and
        back moves a value by a few ulps, so a restored state would save a slightly different value
        each time; of the normalised values next to the plain one, the one that comes back closest
        (exactly, for every value this system stored) is taken. */
    float normalisedForStoredValue (const juce::RangedAudioParameter& parameter, float value)
    {
        const auto target = parameter.getNormalisableRange().snapToLegalValue (value);

        // What is saved after setting a normalised value: the parameter keeps the real value, and
        // the parameter tree records it normalised and back.
        const auto saved = [&parameter] (float normalised) {
            return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)));
        };

        const auto plain = parameter.convertTo0to1 (target);
        auto best = plain;
        auto bestError = std::abs (saved (plain) - target);

        for (const auto towards : { 0.0f, 1.0f })
        {
            auto candidate = plain;

            for (int step = 0; step < 16 && bestError > 0.0f; ++step)
            {
                candidate = std::nextafter (candidate, towards);
                const auto error = std::abs (saved (candidate) - target);

                if (error < bestError)
                {
                    best = candidate;
                    bestError = error;
                }
            }
        }

        return best;
    }
} // namespace

juce::AudioProcessor::BusesProperties PluginProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

PluginProcessor::PluginProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                  PresetPaths presetPaths,
                                  TreeInitialiser dataTreeInitialiser,
                                  TreeInitialiser settingsTreeInitialiser)
    : juce::AudioProcessor (makeBuses()),
      // Without the undo manager: the tree would record every change, the host's too, on a timer
      // into whatever step is open by then. The edit recorder records the user's as they are made.
      parameters (*this, nullptr, "PARAMS", std::move (layout)),
      presetsManager (*this, std::move (presetPaths))
{
    if (dataTreeInitialiser)
        dataTreeInitialiser (dataTree);
    if (settingsTreeInitialiser)
        settingsTreeInitialiser (settingsTree);

    for (const auto& child : parameters.state)
        if (auto* value = parameters.getRawParameterValue (child.getProperty ("id").toString()))
            savedParameters.emplace_back (child.getProperty ("id").toString(), value);

    stateLock.addClient (this);
    resetStateSlots();
}

PluginProcessor::~PluginProcessor()
{
    stateLock.removeClient (this);

    if (changeWatch.listening)
    {
        removeListener (&changeWatch);
        for (auto* parameter : getParameters())
            parameter->removeListener (&changeWatch);
    }
}

void PluginProcessor::initialise()
{
    loadDefaultPreset();

    // The default preset loads before we listen, so loading it never marks the preset modified.
    if (! std::exchange (changeWatch.listening, true))
    {
        for (auto* parameter : getParameters())
            parameter->addListener (&changeWatch);
        addListener (&changeWatch);
    }
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    try
    {
        prepareToPlayInternal (sampleRate, samplesPerBlock);

        const juce::dsp::ProcessSpec spec { sampleRate,
                                            static_cast<juce::uint32> (juce::jmax (1, samplesPerBlock)),
                                            static_cast<juce::uint32> (juce::jmax (1, getTotalNumOutputChannels())) };

        const int needed = juce::jmax (1, getMaxLatencySamples (spec));
        if (bypassDelay == nullptr || bypassDelayCapacity < needed)
        {
            bypassDelayCapacity = needed;
            bypassDelay = std::make_unique<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>> (needed);
        }

        bypassDelay->prepare (spec);
        bypassDelayChannels = static_cast<int> (spec.numChannels);

        const int channels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
        bypassScratch.setSize (channels, static_cast<int> (spec.maximumBlockSize), false, false, true);
        recentInput.setSize (channels, bypassDelayCapacity, false, true, true);
        recentInput.clear();
        recentInputWrite = 0;
        bypassedLastBlock = false;
    }
    catch (...)
    {
        // A failed preparation leaves the previous one in place; the host sees nothing.
    }
}

void PluginProcessor::checkStateRestored()
{
    bool expected = true;
    if (stateRestored.compare_exchange_strong (expected, false))
        stateWasRestored();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    try
    {
        checkStateRestored();
        rememberInput (buffer);
        bypassedLastBlock = false;
        processBlockInternal (buffer, midi);
    }
    catch (...)
    {
        buffer.clear();
    }
}

void PluginProcessor::rememberInput (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Only as much as a bypass delay can reach back (the latency, with room for it to grow).
    const int capacity = recentInput.getNumSamples();
    const int wanted = juce::jmax (64, getLatencySamples());
    const int count = juce::jmin (buffer.getNumSamples(), capacity, wanted);

    if (count <= 0)
        return;

    const int offset = buffer.getNumSamples() - count;
    const int first = juce::jmin (count, capacity - recentInputWrite);

    for (int ch = 0; ch < recentInput.getNumChannels(); ++ch)
    {
        if (ch >= buffer.getNumChannels() || buffer.hasBeenCleared())
        {
            recentInput.clear (ch, recentInputWrite, first);
            recentInput.clear (ch, 0, count - first);
            continue;
        }

        recentInput.copyFrom (ch, recentInputWrite, buffer, ch, offset, first);
        recentInput.copyFrom (ch, 0, buffer, ch, offset + first, count - first);
    }

    recentInputWrite = (recentInputWrite + count) % capacity;
}

void PluginProcessor::startBypassDelay (int latency) noexcept
{
    // The line starts holding the input's last `latency` samples, as if it had always been fed.
    bypassDelay->reset();
    bypassDelay->setDelay (static_cast<float> (latency));

    const int capacity = recentInput.getNumSamples();
    const int count = juce::jmin (latency, capacity);

    for (int channel = 0; channel < juce::jmin (bypassDelayChannels, recentInput.getNumChannels()); ++channel)
    {
        const auto* recent = recentInput.getReadPointer (channel);

        for (int k = count; k > 0; --k)
        {
            bypassDelay->pushSample (channel, recent[(recentInputWrite - k + capacity) % capacity]);
            bypassDelay->popSample (channel);
        }
    }
}

void PluginProcessor::processWhileBypassed (const juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int capacity = bypassScratch.getNumSamples();
    const int channels = juce::jmin (bypassScratch.getNumChannels(), buffer.getNumChannels());

    if (capacity <= 0 || channels <= 0)
        return;

    // In pieces no longer than the prepared block, as the scratch buffer is never resized here.
    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
    {
        const int count = juce::jmin (capacity, buffer.getNumSamples() - start);

        for (int ch = 0; ch < bypassScratch.getNumChannels(); ++ch)
        {
            if (ch < channels && ! buffer.hasBeenCleared())
                bypassScratch.copyFrom (ch, 0, buffer, ch, start, count);
            else
                bypassScratch.clear (ch, 0, count);
        }

        juce::AudioBuffer<float> piece (bypassScratch.getArrayOfWritePointers(), bypassScratch.getNumChannels(), count);
        processBlockInternal (piece, midi);
    }
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (bypassDelay == nullptr)
        return;

    juce::ScopedNoDenormals noDenormals;

    try
    {
        checkStateRestored();
        processWhileBypassed (buffer, midi);
    }
    catch (...)
    {
        // The bypassed output is the input's; a failure of the product's processing does not touch it.
    }

    // Read after the product's block, which may have changed the latency.
    const int latency = getLatencySamples();

    if (! bypassedLastBlock)
        startBypassDelay (latency);
    else if (! approximatelyEqual (bypassDelay->getDelay(), static_cast<float> (latency)))
        bypassDelay->setDelay (static_cast<float> (latency));

    bypassedLastBlock = true;

    const int preparedChannels = bypassDelayChannels;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        if (channel >= preparedChannels)
        {
            juce::FloatVectorOperations::clear (samples, buffer.getNumSamples());
            continue;
        }

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            bypassDelay->pushSample (channel, samples[i]);
            samples[i] = bypassDelay->popSample (channel);
        }
    }
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    auto* editor = createPluginEditor();

    if (auto* finishable = dynamic_cast<FinishableEditor*> (editor))
        finishable->finishCreation();

    return editor;
}

//==============================================================================
void PluginProcessor::ChangeWatch::parameterValueChanged (int, float)
{
    // Any thread, under the parameter's lock: atomics only. Every change counts, even one whose value
    // the tree has already stored: a state being applied on another thread stores the value it finds,
    // which may be this one.
    processor.presetsManager.parameterChangeBegins();
}

void PluginProcessor::ChangeWatch::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    processor.presetsManager.parameterChangeEnded();
}

//==============================================================================
juce::String PluginProcessor::getVersionString (bool removeWhitespace) const
{
    juce::String version (GRELM2_VERSION_STRING);

    if (isBeta())
    {
        version << " beta";
        if (getBetaNumber() > 0)
            version << " " << getBetaNumber();
    }

    return removeWhitespace ? version.removeCharacters (" \n\r\t") : version;
}

juce::String PluginProcessor::getVersionInfoText() const
{
    juce::String text;
    text << getName() << " - " << juce::AudioProcessor::getWrapperTypeDescription (wrapperType)
         << (isBeta() ? " Beta" : "") << " \n\n"
         << TRANS ("version") << " " << getVersionString (false) << "  (" << __DATE__ << ")";
    return text;
}

juce::String PluginProcessor::getStateRootTag() const
{
    return getName().removeCharacters (" _-:");
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginProcessor::createStateXmlRoot() const
{
    auto root = std::make_unique<juce::XmlElement> (getStateRootTag());
    root->setAttribute ("company", "Zelvar");
    root->setAttribute ("version", getVersionString (true));
    return root;
}

std::unique_ptr<juce::XmlElement> PluginProcessor::getStateAsXml (bool includeSessionState)
{
    const StateLock::ScopedAction action (stateLock);

    auto root = std::make_unique<juce::XmlElement> (getStateRootTag());
    root->setAttribute ("version", getVersionString (true));

    // The values the parameter tree would hold once brought up to date, read from the parameters
    // themselves: the tree is the message thread's, and a host saves on whatever thread it likes.
    auto* params = root->createNewChildElement (parameters.state.getType().toString());
    for (const auto& [id, value] : savedParameters)
    {
        auto* param = params->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", juce::var (static_cast<double> (value->load())).toString());
    }

    if (includeSessionState)
    {
        const auto size = editorSize.load();
        if (unpackWidth (size) > 0)
            root->setAttribute ("pluginEditorWidth", unpackWidth (size));
        if (unpackHeight (size) > 0)
            root->setAttribute ("pluginEditorHeight", unpackHeight (size));

        if (auto settings = savedSettings.getForSaving().createXml())
            root->addChildElement (settings.release());

        root->setAttribute ("lockedParams", lockedParameters.joinIntoString (";"));

        // A file in none of the preset roots (or a root itself) has no location a restore could
        // resolve, so nothing is recorded for it: the state then restores to itself.
        const auto presetFile = presetsManager.getCurrentPresetFile();
        const PresetLocation location (presetsManager.getPaths(), presetFile);
        if (presetFile.getFullPathName().isNotEmpty() && location.getRoot().has_value())
        {
            auto* lastPreset = root->createNewChildElement ("lastPreset");
            location.writeTo (*lastPreset);
            lastPreset->setAttribute ("dirty", presetsManager.isDirty() ? 1 : 0);
        }
    }

    const auto& data = savedData.getForSaving();
    if (data.getNumProperties() > 0 || data.getNumChildren() > 0)
        if (auto xml = data.createXml())
            root->addChildElement (xml.release());

    return root;
}

void PluginProcessor::loadStateFromXml (const juce::XmlElement& state, bool includeSessionState)
{
    const StateLock::ScopedAction action (stateLock);
    const ParameterEditRecorder::ScopedStateChange notAnEdit (editRecorder);

    if (! state.hasTagName (getStateRootTag()))
        return;

    if (includeSessionState)
    {
        setEditorSize (readEditorSize (state, "pluginEditorWidth"), readEditorSize (state, "pluginEditorHeight"));
    }

    if (auto* params = state.getChildByName (parameters.state.getType()))
    {
        std::vector<std::pair<juce::RangedAudioParameter*, float>> kept;
        for (const auto& id : lockedParameters)
            if (auto* parameter = parameters.getParameter (id))
                kept.emplace_back (parameter, parameter->convertFrom0to1 (parameter->getValue()));

        setParameterValuesFromTree (juce::ValueTree::fromXml (*params));

        for (auto& [parameter, value] : kept)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value)));
            parameter->endChangeGesture();
        }
    }

    if (auto* data = state.getChildByName ("Data"))
    {
        auto loaded = juce::ValueTree::fromXml (*data);
        prepareLoadedDataTree (loaded);
        savedData.merge (loaded);
    }

    if (includeSessionState)
    {
        if (auto* settings = state.getChildByName ("Settings"))
        {
            auto loaded = juce::ValueTree::fromXml (*settings);
            prepareLoadedSettingsTree (loaded);
            savedSettings.merge (loaded);
        }
    }

    stateRestored.exchange (true);
}

void PluginProcessor::setParameterValuesFromTree (const juce::ValueTree& parameterStates)
{
    // Meta parameters first: they may drive the others.
    for (const bool meta : { true, false })
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->isMetaParameter() == meta)
                    applyParameterValueFromTree (*ranged, parameterStates);
}

void PluginProcessor::applyParameterValueFromTree (juce::RangedAudioParameter& parameter,
                                                   const juce::ValueTree& parameterStates)
{
    const auto child = parameterStates.getChildWithProperty ("id", parameter.getParameterID());
    if (! child.isValid() || ! child.hasProperty ("value"))
        return;

    const auto normalised = normalisedForStoredValue (parameter, readParameterValue (child.getProperty ("value")));
    if (! approximatelyEqual (normalised, parameter.getValue()))
        parameter.setValueNotifyingHost (normalised);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        if (auto state = getStateAsXml (true))
            copyXmlToBinary (*state, destData);
    }
    catch (...)
    {
        destData.reset();
    }
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Whole: an A/B switch or a load on the message thread waits for it, and it for them.
    const StateLock::ScopedAction action (stateLock);
    const PresetsManager::ScopedStateApplication restoring (presetsManager);

    try
    {
        // Outside input: size and depth are capped, and nothing outside the blob is ever read.
        if (auto state = SafeXml::parseBinary (data, sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0u))
        {
            auto* lastPreset = state->getChildByName ("lastPreset");
            if (lastPreset != nullptr)
            {
                // Only a file inside one of the preset roots is ever taken.
                PresetLocation location (presetsManager.getPaths());
                location.readFrom (*lastPreset);
                presetsManager.setCurrentPresetFile (location.resolve());
            }

            loadStateFromXml (*state, true);

            if (lastPreset != nullptr && lastPreset->hasAttribute ("dirty"))
                presetsManager.setDirty (lastPreset->getBoolAttribute ("dirty"));

            lockedParameters.clear();
            lockedParameters.addTokens (state->getStringAttribute ("lockedParams"), ";", {});
            lockedParameters.removeEmptyStrings();

            // Undone, a step from before would mix its values with the restored ones.
            endUndoHistory();
        }

        resetStateSlots();
    }
    catch (...)
    {
    }
}

//==============================================================================
void PluginProcessor::loadDefaultPreset()
{
    const auto text = globalSettings.getTree().getProperty (SettingsKeys::defaultPreset).toString();
    if (text.isEmpty())
        return;

    auto element = SafeXml::parse (text);
    if (element == nullptr)
        return;

    PresetLocation location (presetsManager.getPaths());
    location.readFrom (*element);

    const auto file = location.resolve();
    if (presetsManager.isPresetFile (file))
        presetsManager.loadPresetFile (file, nullptr);
}

bool PluginProcessor::storeDefaultPreset (const juce::File& presetFile)
{
    juce::XmlElement element ("defaultPreset");
    PresetLocation (presetsManager.getPaths(), presetFile).writeTo (element);
    globalSettings.getTree().setProperty (SettingsKeys::defaultPreset, element.toString(), nullptr);

    // The user asked for it now: stored now, and a read-only data folder is told, not found out later.
    return globalSettings->writeToFile();
}

//==============================================================================
juce::MemoryBlock PluginProcessor::getStateAsBinary()
{
    juce::MemoryBlock block;
    if (auto state = getStateAsXml (false))
        copyXmlToBinary (*state, block);
    return block;
}

void PluginProcessor::switchStateSlot (bool slotA)
{
    // Whole: a restore on another thread comes before it or after it, never between the store and
    // the load (which would load a slot the restore has replaced).
    const StateLock::ScopedAction action (stateLock);

    if (slotA == slotAActive)
        return;

    (slotAActive ? slotAState : slotBState) = getStateAsBinary();

    const auto& requested = slotA ? slotAState : slotBState;
    if (! requested.isEmpty())
        if (auto state = getXmlFromBinary (requested.getData(), static_cast<int> (requested.getSize())))
            loadStateFromXml (*state, false);

    setActiveSlot (slotA);

    // The history holds steps made to the other slot: undone here, they would show this one values
    // it never held.
    endUndoHistory();
}

void PluginProcessor::copyStateToOtherSlot()
{
    const StateLock::ScopedAction action (stateLock);
    (slotAActive ? slotBState : slotAState) = getStateAsBinary();
}

void PluginProcessor::resetStateSlots()
{
    const StateLock::ScopedAction action (stateLock);
    slotAState = getStateAsBinary();
    slotBState = slotAState;
    setActiveSlot (true);
}

void PluginProcessor::setActiveSlot (bool slotA)
{
    if (slotAActive.exchange (slotA) == slotA)
        return;

    slotChangePending.store (true);
    stateLock.noticeRaised();
}

void PluginProcessor::stateActionsEnded()
{
    editRecorder.recordEndedSteps();
    savedData.applyPendingMerges();
    savedSettings.applyPendingMerges();

    if (slotChangePending.exchange (false))
        activeSlotChanges.sendSynchronousChangeMessage();
}

//==============================================================================
void PluginProcessor::undo()
{
    const StateLock::ScopedAction action (stateLock);
    editRecorder.updateHistory();
    undoManager.undo();
}

void PluginProcessor::redo()
{
    const StateLock::ScopedAction action (stateLock);
    editRecorder.updateHistory();
    undoManager.redo();
}

void PluginProcessor::updateUndoHistory()
{
    editRecorder.updateHistory();
}

void PluginProcessor::endUndoHistory()
{
    editRecorder.endHistory();
    // Off the message thread, the end of the action hands it to the message thread.
    stateLock.noticeRaised();
}

void PluginProcessor::keepOutOfUndo (const juce::String& parameterID)
{
    if (auto* parameter = parameters.getParameter (parameterID))
        editRecorder.keepOutOfUndo (*parameter);
}

juce::StringArray PluginProcessor::getLockedParameters() const
{
    const StateLock::ScopedLock hold (stateLock);
    return lockedParameters;
}

void PluginProcessor::setLockedParameters (const juce::StringArray& identifiers)
{
    const StateLock::ScopedLock hold (stateLock);
    lockedParameters = identifiers;
}
} // namespace zv::pluginCore
