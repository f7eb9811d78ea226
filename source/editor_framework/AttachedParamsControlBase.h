#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::pluginCore
{
/** Binds several parameters of a tree to a control. Changes arrive on any thread (host automation on
    the audio thread) and are handed to parameterValueChanged on the message thread only: at once for a
    change made there, otherwise by an asynchronous update carrying the latest value of every bound
    parameter. A change on the audio thread takes a short lock and allocates nothing. */
class AttachedParamsControlBase : public juce::AudioProcessorValueTreeState::Listener,
                                  public juce::AsyncUpdater
{
public:
    AttachedParamsControlBase (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& parameterIDs);
    ~AttachedParamsControlBase() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Message thread only. */
    virtual void parameterValueChanged (const juce::String& parameterID, float newValue) = 0;

    void handleAsyncUpdate() override;

protected:
    /** Writes a plain value to a parameter, notifying the host, unless it holds that value already. */
    void setParameterValue (const juce::String& parameterID, float plainValue);

    juce::AudioProcessorValueTreeState& tree;
    const juce::StringArray paramIDs;

private:
    juce::CriticalSection lock;
    juce::HashMap<juce::String, float> latestValues;
};
} // namespace zv::pluginCore
