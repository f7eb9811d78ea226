#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace zv::pluginCore
{
/** Which parameters the randomise button may change, and within which normalised range. */
class ParameterRandomizer
{
public:
    explicit ParameterRandomizer (juce::AudioProcessor& processorToUse) : processor (processorToUse) {}

    void addExcludedParameter (const juce::String& parameterID) { excluded.addIfNotAlreadyThere (parameterID); }
    bool isExcluded (const juce::String& parameterID) const { return excluded.contains (parameterID); }
    const juce::StringArray& getExcludedParameters() const noexcept { return excluded; }

    void setAllowedRange (const juce::String& parameterID, juce::Range<float> normalisedRange)
    {
        allowedRanges[parameterID] = normalisedRange;
    }

    /** The normalised range a random value is drawn from; the whole range unless limited. */
    juce::Range<float> getAllowedRange (const juce::String& parameterID) const
    {
        const auto found = allowedRanges.find (parameterID);
        return found != allowedRanges.end() ? found->second : juce::Range<float> (0.0f, 1.0f);
    }

    juce::AudioProcessor& getProcessor() const noexcept { return processor; }

    /** Gives every parameter with an identifier that is not excluded a random value in its allowed
        range, telling the host; meta-parameters first, then the others, each in the processor's order. */
    void randomizeParameters()
    {
        const auto& all = processor.getParameters();
        for (const bool meta : { true, false })
            for (auto* parameter : all)
                if (parameter->isMetaParameter() == meta)
                    if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                        if (! isExcluded (withID->paramID))
                            randomizeParameter (*withID);
    }

    void randomizeParameter (juce::AudioProcessorParameterWithID& parameter)
    {
        const auto range = getAllowedRange (parameter.paramID);
        auto value = range.getStart() + random.nextFloat() * range.getLength();

        // A switch or a choice takes one of its own steps: the host records, and an undo restores,
        // the value the parameter really has, not a point between two steps.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
            value = ranged->convertTo0to1 (ranged->convertFrom0to1 (value));

        // A gesture, as a control's change is: the host records it as the user's, and so does undo.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    }

private:
    juce::AudioProcessor& processor;
    juce::Random random; // seeded randomly
    juce::StringArray excluded;
    std::map<juce::String, juce::Range<float>> allowedRanges;
};
} // namespace zv::pluginCore
