#pragma once

#include "engine/DcBlocker.h"
#include "engine/GainRamp.h"
#include "engine/Kernels.h"
#include "engine/SoftClipper.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zv::Grelm2
{
/** The distortion of one channel: a boost of 16^drive (up to about 24 dB), soft clipping, an asymmetric
    exponential character curve, DC removal, then (1 - drive) x dry + drive x processed.
    Runs at whatever rate it is fed (inside the oversampler); the DC blocker and the 10 ms character
    ramp keep the rate given to prepare. Two paths share one state: processBlock for a constant drive,
    processModulated for a drive that changes every host sample. Latency 0. */
class DriveChannel
{
public:
    explicit DriveChannel (float asymmetry);

    void prepare (double sampleRate, int maxBlockSize);
    void reset() noexcept;

    /** Makes sure processBlock can take numSamples without growing its work buffer. */
    void reserve (int numSamples);

    /** Every gain, the character mix and its curve jump to the targets of the current drive and
        character. Unlike reset, which leaves the ramps where they are. */
    void settle() noexcept;

    void setDrive (float newDrive, bool force) noexcept;
    void setCharacter (float newCharacter) noexcept;

    void updateCharacterMix (bool immediate) noexcept;
    void setCharacterCurve (float mix) noexcept;
    float shapeCharacter (float x) const noexcept;
    void processCharacter (int numSamples) noexcept;

    /** Constant-drive path, in place. At rest it leaves the samples as they are (see isAtRest). */
    void processBlock (float* data, int numSamples) noexcept;

    /** Drive 0 with every gain and the character mix settled: the output is the input, exactly,
        and processBlock only moves the DC blocker through the wet signal (which the output no
        longer holds), so that waking continues from where the blocker would be. */
    bool isAtRest() const noexcept;

    /** Modulated path, in place: drivePerHostSample[j] holds for the `factor` samples of host sample j.
        The gains follow their targets sample by sample and the character mix follows without a ramp.
        factor is an oversampling factor, 1, 2, 4 or 8; the steps run vectorised, equal to the
        sample-by-sample algorithm up to float rounding. */
    void processModulated (float* data, const float* drivePerHostSample, int numHostSamples, int factor) noexcept;

    float getDrive() const noexcept              { return drive; }
    float getCharacter() const noexcept          { return character; }
    float getCharacterMix() const noexcept       { return characterMix.getCurrentValue(); }
    float getCharacterMixTarget() const noexcept { return characterMix.getTargetValue(); }
    float getDcCoefficient() const noexcept      { return dcBlocker.getCoefficient(); }

private:
    static constexpr float outputScale = 0.625f;

    float computeMix (float driveValue) const noexcept;
    void ensureCurve (float mix) noexcept;

    void followAtRest (const float* data, int numSamples) noexcept;

    template <int factor>
    void runModulated (float* data, const float* drives, int numHostSamples) noexcept;

    DcBlocker dcBlocker;
    SoftClipper clipper;
    const kernels::Table* kernelTable;   // chosen once per process, before the audio thread runs

    float kPositive = 2.0f, kNegative = 2.0f;
    float dPositive = 1.0f, dNegative = 1.0f;
    float normaliserPositive = 1.0f, normaliserNegative = 1.0f;

    GainRamp preGain, dryGain, wetGain, postGain, characterPreGain, characterOutputScale;

    juce::AudioBuffer<float> workBuffer { 1, 256 };

    float drive = -1.0f, dryGainTarget = -1.0f, preGainTarget = -1.0f, postGainTarget = -1.0f;
    float character = -1.0f;
    float characterPower = 0.0f;    // clamp (character, 0, 1)^0.85, cached with the character
    float curveMix = -1.0f;         // the mix the character curve was last built for

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> characterMix { 0.0f };
    float characterPreGainTarget = 1.0f;
    float characterOutputScaleTarget = 1.0f;
};

} // namespace zv::Grelm2
