#pragma once

#include "framework/LocalisedStringsManager.h"
#include "framework/MessageThreadTree.h"
#include "framework/ParameterEditRecorder.h"
#include "framework/ParameterRandomizer.h"
#include "framework/PluginGlobalSettings.h"
#include "presets/PresetsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace zv::pluginCore
{
/** The framework's audio-processor base: parameter tree with undo, extra state trees, presets,
    A/B slots, locked parameters and a bypass path delayed by the reported latency.
    Products derive from it and supply the hooks. No exception leaves the host entry points.

    Threads: a host may save and restore the state on a thread of its own while the user loads,
    undoes or switches A/B on the message thread. Each of these is one whole action under the state
    lock (StateLock); listeners hear of it on the message thread once it has ended. The undo manager
    is used on the message thread only; it holds the user's edits (ParameterEditRecorder) and preset
    loads, and nothing is done to it while JUCE tells a parameter's listeners of a change. A save reads the parameters' own values, never the parameter tree, which the message
    thread brings up to date. The processor is destroyed on the message thread or under the message
    manager's lock (as JUCE's wrappers delete it), never while the message thread tells of an action
    that has ended (StateLock). */
class PluginProcessor : public juce::AudioProcessor,
                        public PresetHost,
                        private StateLock::Client
{
public:
    using TreeInitialiser = std::function<void (juce::ValueTree&)>;

    PluginProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                     PresetPaths presetPaths,
                     TreeInitialiser dataTreeInitialiser,
                     TreeInitialiser settingsTreeInitialiser);
    ~PluginProcessor() override;

    //==============================================================================
    // Product hooks
    virtual void initialise();
    virtual juce::String getWebBaseURL() const = 0;
    virtual juce::String getProductPageURL() const = 0;
    virtual juce::URL getManualURL() const { return {}; }
    virtual void prepareToPlayInternal (double sampleRate, int samplesPerBlock) = 0;
    virtual void stateWasRestored() {}
    virtual int getMaxLatencySamples (const juce::dsp::ProcessSpec& spec) const = 0;
    virtual void processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    virtual int getProductYear() const = 0;
    virtual juce::String getVersionInfoText() const;
    virtual juce::String getAdditionalInfoText() const { return {}; }
    virtual juce::String getVersionString (bool removeWhitespace) const;
    virtual bool isBeta() const { return false; }
    virtual int getBetaNumber() const { return 0; }
    virtual juce::AudioProcessorEditor* createPluginEditor() = 0;
    std::unique_ptr<juce::XmlElement> getStateAsXml (bool includeSessionState) override;
    void loadStateFromXml (const juce::XmlElement& state, bool includeSessionState) override;
    virtual void prepareLoadedDataTree (juce::ValueTree) {}
    virtual void prepareLoadedSettingsTree (juce::ValueTree) {}
    virtual std::unique_ptr<juce::XmlElement> createStateXmlRoot() const;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override { return "Grelm2"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Default preset: the "defaultPreset" setting names it as a location inside a preset root.
    void loadDefaultPreset();
    /** Stores the location in the settings and writes them at once; false when they could not be written. */
    bool storeDefaultPreset (const juce::File& presetFile) override;

    //==============================================================================
    // Undo and redo (message thread): each one whole state action, as the step may be a preset load.
    void undo();
    void redo();
    /** Any thread: what undo holds so far is gone (a restore, a paste, an A/B switch); on the message
        thread at once, else before the message thread next uses the history. */
    void endUndoHistory() override;
    /** Message thread: the history holds every edit made so far (the recorder only notes them while
        JUCE tells of a change, and records them soon after). */
    void updateUndoHistory() override;
    /** Message thread: the parameter's changes are no undo step, and never part of one. */
    void keepOutOfUndo (const juce::String& parameterID);
    /** What puts the user's edits into the undo history (its steps, and keeping it up to date while an
        undo button shows it). */
    ParameterEditRecorder& getEditRecorder() noexcept { return editRecorder; }

    //==============================================================================
    // A/B slots. A switch ends the undo history: the steps before it were made to the other slot.
    void switchStateSlot (bool slotA);
    void copyStateToOtherSlot();
    void resetStateSlots() override;
    bool isSlotAActive() const noexcept { return slotAActive.load(); }
    /** Tells its listeners, on the message thread, that the active slot changed (once the action
        that changed it has ended). */
    juce::ChangeBroadcaster& getActiveSlotBroadcaster() noexcept { return activeSlotChanges; }

    //==============================================================================
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    juce::UndoManager& getUndoManager() noexcept override { return undoManager; }
    StateLock& getStateLock() noexcept override { return stateLock; }
    juce::ValueTree& getDataTree() noexcept { return dataTree; }
    juce::ValueTree& getSettingsTree() noexcept { return settingsTree; }
    PresetsManager& getPresetsManager() noexcept { return presetsManager; }
    ParameterRandomizer* getParameterRandomizer() const noexcept { return randomizer.get(); }
    PluginGlobalSettings& getGlobalSettings() noexcept { return globalSettings; }

    /** The last editor size, -1 when unknown. Written by the editor on the message thread and read by
        the host's state save on any thread: both halves travel as one atomic value. */
    int getEditorWidth() const noexcept { return unpackWidth (editorSize.load()); }
    int getEditorHeight() const noexcept { return unpackHeight (editorSize.load()); }
    void setEditorSize (int width, int height) noexcept { editorSize.store (packSize (width, height)); }

    /** The identifiers whose values survive a load; any thread. */
    juce::StringArray getLockedParameters() const;
    void setLockedParameters (const juce::StringArray& identifiers);

    /** Samples of input delay the bypass path can hold; grows, never shrinks. */
    int getBypassDelayCapacity() const noexcept { return bypassDelayCapacity; }

    /** The state's root tag: the plug-in name without spaces, underscores, hyphens and colons. */
    juce::String getStateRootTag() const;

protected:
    // First: everything below may take it, the presets manager until it goes.
    mutable StateLock stateLock;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    juce::ValueTree dataTree { "Data" };
    juce::ValueTree settingsTree { "Settings" };
    std::unique_ptr<ParameterRandomizer> randomizer;
    LocalisedStringsManager localisation;
    PluginGlobalSettings globalSettings;

private:
    // After the parameter tree: it listens to the parameters the tree made.
    ParameterEditRecorder editRecorder { *this, undoManager };

    /** Marks the preset modified when a parameter changes. JUCE tells a parameter's listeners in the
        reverse order of adding, so this one, added after the parameter tree's, hears of a change before
        the tree stores the value a save reads (and before every listener added earlier, an editor's
        among them); as a processor listener it hears last that the change has been told. */
    struct ChangeWatch : public juce::AudioProcessorParameter::Listener, public juce::AudioProcessorListener
    {
        explicit ChangeWatch (PluginProcessor& owner) : processor (owner) {}

        void parameterValueChanged (int index, float newValue) override;
        void parameterGestureChanged (int, bool) override {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        PluginProcessor& processor;
        bool listening = false;
    };

    void setParameterValuesFromTree (const juce::ValueTree& parameterStates);
    static void applyParameterValueFromTree (juce::RangedAudioParameter& parameter, const juce::ValueTree& parameterStates);
    juce::MemoryBlock getStateAsBinary();
    void setActiveSlot (bool slotA);
    void stateActionsEnded() override;

    static BusesProperties makeBuses();

    static constexpr juce::uint64 packSize (int width, int height) noexcept
    {
        return (static_cast<juce::uint64> (static_cast<juce::uint32> (width)) << 32)
             | static_cast<juce::uint32> (height);
    }
    static constexpr int unpackWidth (juce::uint64 size) noexcept { return static_cast<int> (static_cast<juce::uint32> (size >> 32)); }
    static constexpr int unpackHeight (juce::uint64 size) noexcept { return static_cast<int> (static_cast<juce::uint32> (size)); }

    PresetsManager presetsManager;
    ChangeWatch changeWatch { *this };
    std::atomic<juce::uint64> editorSize { packSize (-1, -1) };
    juce::StringArray lockedParameters; // under the state lock
    // What a save reads: each parameter's identifier and value, in the parameter tree's order.
    std::vector<std::pair<juce::String, const std::atomic<float>*>> savedParameters;
    MessageThreadTree savedData { dataTree, stateLock }, savedSettings { settingsTree, stateLock };
    std::atomic<bool> stateRestored { false };
    int bypassDelayCapacity = 0;
    int bypassDelayChannels = 0;
    std::unique_ptr<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>> bypassDelay;
    // While bypassed, the product still processes each block, on a copy whose output is dropped:
    // leaving bypass then continues from the state it would have had, with nothing held from before.
    juce::AudioBuffer<float> bypassScratch;
    // The latest input samples of the processed blocks, which the bypass delay starts from when
    // bypass is engaged (so that its first samples are the live signal's, delayed).
    juce::AudioBuffer<float> recentInput;
    int recentInputWrite = 0;
    bool bypassedLastBlock = false;

    void checkStateRestored();
    void rememberInput (const juce::AudioBuffer<float>& buffer) noexcept;
    void startBypassDelay (int latency) noexcept;
    void processWhileBypassed (const juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    juce::MemoryBlock slotAState, slotBState; // under the state lock
    std::atomic<bool> slotAActive { true };
    std::atomic<bool> slotChangePending { false };
    juce::ChangeBroadcaster activeSlotChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
} // namespace zv::pluginCore
