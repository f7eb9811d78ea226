#include "editor_framework/AttachedParamsControlBase.h"

#include "utilities/MathUtils.h"

#include <vector>

namespace zv::pluginCore
{
AttachedParamsControlBase::AttachedParamsControlBase (juce::AudioProcessorValueTreeState& treeToUse,
                                                      const juce::StringArray& parameterIDs)
    : tree (treeToUse), paramIDs (parameterIDs)
{
    // Every entry exists from the start, so a change arriving on the audio thread only updates one.
    for (const auto& id : paramIDs)
        if (auto* parameter = tree.getParameter (id))
            latestValues.set (id, parameter->convertFrom0to1 (parameter->getValue()));
}

AttachedParamsControlBase::~AttachedParamsControlBase()
{
    for (const auto& id : paramIDs)
        tree.removeParameterListener (id, this);

    cancelPendingUpdate();
}

void AttachedParamsControlBase::parameterChanged (const juce::String& parameterID, float newValue)
{
    {
        const juce::ScopedLock scope (lock);
        latestValues.set (parameterID, newValue);
    }

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        cancelPendingUpdate();
        parameterValueChanged (parameterID, newValue);
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void AttachedParamsControlBase::handleAsyncUpdate()
{
    // Copied under the lock, delivered outside it: a delivery may write a parameter, whose listeners
    // run under that parameter's own lock while the audio thread may wait for ours with it held.
    std::vector<std::pair<juce::String, float>> values;
    {
        const juce::ScopedLock scope (lock);
        for (juce::HashMap<juce::String, float>::Iterator i (latestValues); i.next();)
            values.emplace_back (i.getKey(), i.getValue());
    }

    for (const auto& [id, value] : values)
        parameterValueChanged (id, value);
}

void AttachedParamsControlBase::setParameterValue (const juce::String& parameterID, float plainValue)
{
    auto* parameter = tree.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    const auto normalised = parameter->getNormalisableRange().convertTo0to1 (plainValue);
    if (! approximatelyEqual (normalised, parameter->getValue()))
        parameter->setValueNotifyingHost (normalised);
}
} // namespace zv::pluginCore
