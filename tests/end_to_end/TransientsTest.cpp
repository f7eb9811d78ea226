// The moments between steady states, through the built bundle in a host that changes parameters,
// bypass and input during playback: a new instance's first milliseconds, non-finite and absurd
// input, a stage switched on after resting, host bypass, and modulation depth and source. Each is
// compared with a render that has no such moment (a warmed instance, or one never switched).

#include "ScriptedPlayback.h"
#include "support/CaseNames.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using zv::test::ScriptedPlayback;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

int ms (double milliseconds, double sampleRate = rate) { return (int) std::lround (milliseconds * 0.001 * sampleRate); }

// A sample on a block boundary near a time: the host's changes land at block starts.
int blockNear (double milliseconds, int blockSize = block, double sampleRate = rate)
{
    return (ms (milliseconds, sampleRate) / blockSize) * blockSize;
}

ScriptedPlayback withSettings (std::vector<std::pair<juce::String, juce::String>> settings)
{
    ScriptedPlayback playback;
    playback.settings = std::move (settings);
    return playback;
}

/** The largest step from one sample to the next over a range, both channels. */
float largestStep (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    float largest = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = std::max (start, 1); i < std::min (end, buffer.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (buffer.getSample (ch, i) - buffer.getSample (ch, i - 1)));

    return largest;
}

juce::String describe (const std::vector<std::pair<juce::String, juce::String>>& settings)
{
    juce::StringArray parts;
    for (const auto& [id, text] : settings)
        parts.add (id + "=" + text);
    return parts.joinIntoString (", ");
}
} // namespace

//==============================================================================
// A new instance's first block finds its ramps, levels and smoothers at their targets: it sounds
// like an instance that has been running (on silence) all along.
struct FirstMillisecondsCase
{
    const char* name;
    std::vector<std::pair<juce::String, juce::String>> settings;
    double windowMs;

    friend void PrintTo (const FirstMillisecondsCase& c, std::ostream* os) { *os << c.name; }
};

struct FirstMilliseconds : ::testing::TestWithParam<FirstMillisecondsCase> {};

TEST_P (FirstMilliseconds, MatchAnInstanceThatRanOnSilenceFirst)
{
    const auto& c = GetParam();
    SCOPED_TRACE (describe (c.settings));

    const int length = ms (c.windowMs);
    const auto input = zv::test::music (rate, length);
    const auto fresh = withSettings (c.settings).render (input);
    const auto warmed = withSettings (c.settings).warmUp ((int) rate).render (input);

    for (const double window : { 5.0, 20.0, c.windowMs })
    {
        const float freshPeak = zv::test::peakOf (fresh, 0, ms (window));
        const float warmedPeak = zv::test::peakOf (warmed, 0, ms (window));
        EXPECT_NEAR (juce::Decibels::gainToDecibels (freshPeak), juce::Decibels::gainToDecibels (warmedPeak), 0.05)
            << "first " << window << " ms";
    }

    EXPECT_LT (zv::test::largestDifference (fresh, warmed, 0, length), 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Transients, FirstMilliseconds, ::testing::Values (
    FirstMillisecondsCase { "Defaults", {}, 40.0 },
    FirstMillisecondsCase { "DryOff", { { "dryEnabled", "Off" } }, 40.0 },
    FirstMillisecondsCase { "HighPassAt1kResonance80", { { "filterType", "Hipass" }, { "filterFreq", "1000" }, { "filterRes", "80" } }, 40.0 },
    FirstMillisecondsCase { "CompressorAmount60", { { "compEnabled", "On" }, { "compAmount", "60" } }, 250.0 },
    FirstMillisecondsCase { "Drive60At8x", { { "drive", "60" }, { "driveCharacter", "50" }, { "oversampling", "x8" } }, 40.0 }),
    zv::test::CaseName {});

//==============================================================================
// A NaN or an infinity from upstream is silence to every stage (so the render equals one whose
// input had 0 there), at every rate and block size; absurd levels leave the plug-in playing.
struct BadInputCase
{
    const char* name;
    std::vector<std::pair<juce::String, juce::String>> settings;
    float value;
    double sampleRate;
    int blockSize;

    friend void PrintTo (const BadInputCase& c, std::ostream* os) { *os << c.name; }
};

struct BadInput : ::testing::TestWithParam<BadInputCase> {};

TEST_P (BadInput, IsSilenceToEveryStage)
{
    const auto& c = GetParam();
    SCOPED_TRACE (describe (c.settings));

    const int length = ms (1000.0, c.sampleRate);
    const int where = ms (250.0, c.sampleRate) + 3;
    auto clean = zv::test::music (c.sampleRate, length);
    clean.setSample (0, where, 0.0f);
    auto spoilt = clean;
    spoilt.setSample (0, where, c.value);

    auto playback = withSettings (c.settings);
    playback.sampleRate = c.sampleRate;
    playback.blockSize = c.blockSize;

    const auto expected = playback.render (clean);
    const auto rendered = playback.render (spoilt);

    ASSERT_TRUE (zv::test::allFinite (rendered));
    EXPECT_GT (zv::test::rmsDecibels (rendered, length - ms (200.0, c.sampleRate), length), -40.0f);
    EXPECT_LT (zv::test::largestDifference (rendered, expected, 0, length), 1.0e-6f);
}

const auto notANumber = std::numeric_limits<float>::quiet_NaN();
const auto infinity = std::numeric_limits<float>::infinity();
const std::vector<std::pair<juce::String, juce::String>> lowPassAtInput { { "filterPosition", "Input" }, { "filterRes", "60" } };
const std::vector<std::pair<juce::String, juce::String>> highPassAtInput { { "filterPosition", "Input" }, { "filterType", "Hipass" }, { "filterFreq", "200" } };
const std::vector<std::pair<juce::String, juce::String>> everything { { "filterPosition", "Input" }, { "filterType", "Bandpass" },
    { "filterFreq", "800" }, { "drive", "60" }, { "oversampling", "x8" }, { "compEnabled", "On" }, { "compAmount", "60" } };

INSTANTIATE_TEST_SUITE_P (Transients, BadInput, ::testing::Values (
    BadInputCase { "NanLowPassAtInput48k512", lowPassAtInput, notANumber, 48000.0, 512 },
    BadInputCase { "NanLowPassAtInput44k64", lowPassAtInput, notANumber, 44100.0, 64 },
    BadInputCase { "NanLowPassAtInput96k2048", lowPassAtInput, notANumber, 96000.0, 2048 },
    BadInputCase { "InfinityHighPassAtInput", highPassAtInput, infinity, 48000.0, 512 },
    BadInputCase { "NegativeInfinityEverything", everything, -infinity, 48000.0, 256 },
    BadInputCase { "NanEverything", everything, notANumber, 48000.0, 512 }),
    zv::test::CaseName {});

struct AbsurdInput : ::testing::TestWithParam<BadInputCase> {};

TEST_P (AbsurdInput, LeavesThePluginPlayingAsBefore)
{
    const auto& c = GetParam();
    SCOPED_TRACE (describe (c.settings));

    const int length = ms (2000.0);
    const int where = ms (250.0) + 3;
    const auto clean = zv::test::music (rate, length);
    // 10 ms of it on both channels, as from an upstream plug-in that blew up.
    auto spoilt = clean;
    for (int i = where; i < where + ms (10.0); ++i)
        for (int ch = 0; ch < 2; ++ch)
            spoilt.setSample (ch, i, ((i + ch) % 2 == 0 ? 1.0f : -1.0f) * c.value);

    auto playback = withSettings (c.settings);
    playback.blockSize = c.blockSize;
    const auto expected = playback.render (clean);
    const auto rendered = playback.render (spoilt);

    ASSERT_TRUE (zv::test::allFinite (rendered));

    // The spike's own effects (the compressor's release, the ratio's glide) are over after a second.
    const int from = length - ms (500.0);
    EXPECT_NEAR (zv::test::rmsDecibels (rendered, from, length), zv::test::rmsDecibels (expected, from, length), 0.5);
    EXPECT_LT (zv::test::largestDifference (rendered, expected, from, length), 0.05f);
}

INSTANTIATE_TEST_SUITE_P (Transients, AbsurdInput, ::testing::Values (
    BadInputCase { "Burst1e20Compressor", { { "compEnabled", "On" }, { "compAmount", "60" }, { "filterEnabled", "Off" } }, 1.0e20f, rate, block },
    BadInputCase { "Burst3e38At8x", { { "drive", "60" }, { "oversampling", "x8" }, { "filterEnabled", "Off" } }, 3.0e38f, rate, block },
    BadInputCase { "Burst3e38Everything", everything, 3.0e38f, rate, block }),
    zv::test::CaseName {});

//==============================================================================
// A filter switched off during music and on again holds nothing of the music before: into silence
// it stays silent, into music it fades in without a burst above the never-switched render.
struct RestingFilterCase
{
    const char* name;
    std::vector<std::pair<juce::String, juce::String>> settings;

    friend void PrintTo (const RestingFilterCase& c, std::ostream* os) { *os << c.name; }
};

struct RestingFilter : ::testing::TestWithParam<RestingFilterCase> {};

TEST_P (RestingFilter, StartsAgainWithNothingFromBefore)
{
    const auto& c = GetParam();
    SCOPED_TRACE (describe (c.settings));

    const int musicEnd = blockNear (1000.0);
    const int off = blockNear (500.0);
    const int on = musicEnd + blockNear (800.0);
    const int length = on + ms (300.0);

    auto input = zv::test::music (rate, length);
    for (int ch = 0; ch < 2; ++ch)
        input.clear (ch, musicEnd, length - musicEnd);

    const auto switched = withSettings (c.settings).at (off, "filterEnabled", "Off").at (on, "filterEnabled", "On").render (input);
    EXPECT_LT (zv::test::peakOf (switched, on, length), 1.0e-4f) << "into silence";

    // Into music: off at 0.5 s, on again at 1 s, against a filter that stayed on.
    const auto musicOnly = zv::test::music (rate, ms (1500.0));
    const int backOn = blockNear (1000.0);
    const auto stayedOn = withSettings (c.settings).render (musicOnly);
    const auto backAgain = withSettings (c.settings).at (off, "filterEnabled", "Off").at (backOn, "filterEnabled", "On").render (musicOnly);
    const float burst = zv::test::peakOf (backAgain, backOn, backOn + ms (50.0));
    const float settled = zv::test::peakOf (stayedOn, backOn, backOn + ms (50.0));
    EXPECT_LT (juce::Decibels::gainToDecibels (burst / settled), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Transients, RestingFilter, ::testing::Values (
    RestingFilterCase { "CombResonance95", { { "filterType", "Comb" }, { "filterFreq", "220" }, { "filterRes", "95" } } },
    RestingFilterCase { "BandPassResonance60", { { "filterType", "Bandpass" }, { "filterFreq", "600" }, { "filterRes", "60" } } },
    RestingFilterCase { "LowPassResonance80", { { "filterType", "Lowpass" }, { "filterFreq", "900" }, { "filterRes", "80" } } },
    RestingFilterCase { "HighPassResonance80AtInput", { { "filterType", "Hipass" }, { "filterFreq", "400" }, { "filterRes", "80" }, { "filterPosition", "Input" } } }),
    zv::test::CaseName {});

// The compressor's detector starts again from the signal it meets, not from a loud passage it
// heard before its rest.
TEST (Transients, CompressorSwitchedOnAfterRestingStartsFromTheSignalItMeets)
{
    const int loudEnd = blockNear (1000.0);
    const int length = loudEnd + ms (1000.0);
    auto input = zv::test::tone (rate, 330.0, 0.9f, length);
    input.applyGain (loudEnd, length - loudEnd, juce::Decibels::decibelsToGain (-30.0f));

    const auto playback = withSettings ({ { "compEnabled", "On" }, { "compAmount", "100" }, { "dryEnabled", "Off" } });
    const int off = blockNear (500.0);
    const int on = loudEnd + blockNear (300.0);
    const auto never = playback.render (input);
    auto switchedPlayback = playback;
    const auto switched = switchedPlayback.at (off, "compEnabled", "Off").at (on, "compEnabled", "On").render (input);

    EXPECT_NEAR (zv::test::rmsDecibels (switched, on + ms (10.0), on + ms (50.0)),
                 zv::test::rmsDecibels (never, on + ms (10.0), on + ms (50.0)), 1.0);
    EXPECT_NEAR (zv::test::rmsDecibels (switched, on + ms (300.0), on + ms (350.0)),
                 zv::test::rmsDecibels (never, on + ms (300.0), on + ms (350.0)), 0.2);
}

//==============================================================================
// Host bypass: engaged, the output is the live input delayed by the reported latency from its
// first sample, every time; left, the plug-in sounds as if it had never been bypassed.
struct BypassCase
{
    const char* name;
    std::vector<std::pair<juce::String, juce::String>> settings;
    int latency;

    friend void PrintTo (const BypassCase& c, std::ostream* os) { *os << c.name; }
};

struct HostBypass : ::testing::TestWithParam<BypassCase> {};

TEST_P (HostBypass, PlaysTheLiveInputDelayedAndLeavesWithoutReplay)
{
    const auto& c = GetParam();
    SCOPED_TRACE (describe (c.settings));

    const int length = ms (2500.0);
    const auto input = zv::test::music (rate, length);
    const int firstOn = blockNear (500.0), firstOff = blockNear (1000.0);
    const int secondOn = blockNear (1500.0), secondOff = blockNear (2000.0);

    auto playback = withSettings (c.settings);
    const auto never = playback.render (input);
    const auto bypassed = playback.at (firstOn, "bypass", "on").at (firstOff, "bypass", "off")
                                  .at (secondOn, "bypass", "on").at (secondOff, "bypass", "off").render (input);

    for (const auto& [on, off] : { std::pair { firstOn, firstOff }, std::pair { secondOn, secondOff } })
    {
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = on; i < off; ++i)
                largest = std::max (largest, std::abs (bypassed.getSample (ch, i) - input.getSample (ch, i - c.latency)));

        EXPECT_LT (largest, 1.0e-6f) << "bypassed from " << on;
        EXPECT_LT (zv::test::largestDifference (bypassed, never, off, off + ms (100.0)), 0.02f) << "left at " << off;
        EXPECT_LT (zv::test::largestDifference (bypassed, never, off, off + ms (100.0)), 1.0e-4f) << "left at " << off;
    }
}

INSTANTIATE_TEST_SUITE_P (Transients, HostBypass, ::testing::Values (
    BypassCase { "Defaults", {}, 2 },
    BypassCase { "Drive60At8x", { { "drive", "60" }, { "oversampling", "x8" } }, 7 }),
    zv::test::CaseName {});

//==============================================================================
// The filter's modulation depth and source glide like the parameters they modulate: no step in the
// output larger than the music's own.
struct ModulationCase
{
    const char* name;
    std::vector<std::pair<juce::String, juce::String>> settings;
    const char* identifier;
    const char* text;

    friend void PrintTo (const ModulationCase& c, std::ostream* os) { *os << c.name; }
};

struct ModulationMove : ::testing::TestWithParam<ModulationCase> {};

TEST_P (ModulationMove, StepsNoMoreThanTheSignalItself)
{
    const auto& c = GetParam();
    SCOPED_TRACE (describe (c.settings));

    const int change = blockNear (500.0);
    const int length = change + ms (200.0);
    const auto input = zv::test::tone (rate, 220.0, 0.5f, length);
    const auto rendered = withSettings (c.settings).at (change, c.identifier, c.text).render (input);

    const float own = largestStep (rendered, change - ms (100.0), change);
    const float after = largestStep (rendered, change, change + ms (20.0));
    EXPECT_LT (after, 1.5f * own) << c.identifier << " to " << c.text;
}

const std::vector<std::pair<juce::String, juce::String>> resonantLowPass {
    { "filterType", "Lowpass" }, { "filterFreq", "2000" }, { "filterRes", "80" }, { "lfo0FreeRate", "3" },
    { "lfo1FreeRate", "0.7" }, { "lfo1PhaseDiff", "50" }, { "lfo1Waveform", "tri" }
};

std::vector<std::pair<juce::String, juce::String>> plus (std::vector<std::pair<juce::String, juce::String>> settings,
                                                         std::vector<std::pair<juce::String, juce::String>> more)
{
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

INSTANTIATE_TEST_SUITE_P (Transients, ModulationMove, ::testing::Values (
    ModulationCase { "ResonanceDepth0To100", resonantLowPass, "filterResModDepth", "100" },
    ModulationCase { "ResonanceDepth100To0", plus (resonantLowPass, { { "filterResModDepth", "100" } }), "filterResModDepth", "0" },
    ModulationCase { "ResonanceSourceAToB", plus (resonantLowPass, { { "filterResModDepth", "100" } }), "filterResModSource", "LFO B" },
    ModulationCase { "FrequencyDepth0To100", resonantLowPass, "filterFreqModDepth", "100" },
    ModulationCase { "FrequencySourceAToB", plus (resonantLowPass, { { "filterFreqModDepth", "80" } }), "filterFreqModSource", "LFO B" }),
    zv::test::CaseName {});

// A slow sweep of the resonance's modulation depth, moved once per 2048-sample block as a host's
// automation moves it, glides between the blocks' values: nothing above the music's own content
// (here a low tone through a resonant low-pass, whose output holds nothing above 6 kHz) appears.
TEST (Transients, ASlowSweepOfTheResonanceDepthDoesNotZip)
{
    constexpr int sweepBlock = 2048;
    constexpr int steps = 48; // about two seconds
    const int start = 12 * sweepBlock;
    const int length = start + (steps + 4) * sweepBlock;

    auto playback = withSettings (resonantLowPass);
    playback.blockSize = sweepBlock;
    for (int k = 1; k <= steps; ++k)
        playback.at (start + k * sweepBlock, "filterResModDepth", juce::String (100.0 * k / steps));

    auto rendered = playback.render (zv::test::tone (rate, 220.0, 0.5f, length));

    // Fourth-order high-pass at 6 kHz, run once over the whole render.
    for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
    {
        juce::dsp::IIR::Filter<float> first, second;
        first.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 6000.0, 0.54);
        second.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 6000.0, 1.31);
        auto* samples = rendered.getWritePointer (ch);
        for (int i = 0; i < length; ++i)
            samples[i] = second.processSample (first.processSample (samples[i]));
    }

    const float steady = zv::test::rmsDecibels (rendered, 4 * sweepBlock, start);
    const float sweeping = zv::test::rmsDecibels (rendered, start + sweepBlock, start + steps * sweepBlock);
    EXPECT_LT (sweeping, -90.0f) << "sweeping: " << sweeping << ", steady: " << steady << " dBFS";
}
