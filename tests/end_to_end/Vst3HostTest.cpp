// The built VST3 bundle, loaded through JUCE's VST3 hosting as a host would load it.

#include "engine/DistortionEngine.h"
#include "host/OfflineHost.h"
#include "product/PluginAudioProcessor.h"
#include "support/AudioBuffers.h"
#include "support/GeneratedSignals.h"
#include "support/Deadline.h"
#include "support/EditorTestUtils.h"
#include "support/HostedState.h"

#include <gtest/gtest.h>

#include <thread>

using zv::tools::OfflineHost;
using zv::test::HostedState;

namespace
{
// The bundle path comes in as a compile definition. A VST3 bundle is a folder, so SetUp checks it
// with isDirectory before trying to load it.
const juce::File bundle { GRELM2_TEST_VST3_PATH };

// Each test gets a fresh instance loaded at 48 kHz with a 512-sample maximum block. Tests that
// need another rate, or a second or third instance, call load themselves.
struct HostedPlugin : ::testing::Test
{
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before `plugin` is touched. A missing bundle therefore
        // reports its path instead of failing later on a null instance.
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        plugin = load (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
    }

    // On failure this returns null and reports the loader's error text through a non-fatal EXPECT.
    // Callers still need their own ASSERT_NE, and every caller here has one.
    static std::unique_ptr<juce::AudioPluginInstance> load (double rate, int block)
    {
        juce::String error;
        auto instance = OfflineHost::load (bundle, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// These are the 44 identifiers in the order the plug-in publishes its parameters. Tests index
// hosted parameters 0 to 43 by position and use this table to name them, so its order must follow
// the processor's layout. Index 5, "drive", is read by position further down.
const char* const identifiers[] = {
    "dry", "wet", "dryEnabled", "wetEnabled", "dryWetLink", "drive", "driveCharacter", "driveModDepth",
    "crushDitherAmount", "crushDitherDualMode", "crush", "crushModDepth", "downsamp", "downsampModDepth",
    "downsampJitter", "downsampJitterDualMode", "filterEnabled", "filterType", "filterPosition", "filterFreq",
    "filterRes", "filterFreqModDepth", "filterResModDepth", "lfo0Depth", "lfo0SyncOrFree", "lfo0FreeRate",
    "lfo0SyncedPeriod", "lfo0Waveform", "lfo0PhaseDiff", "lfo1Depth", "lfo1SyncOrFree", "lfo1FreeRate",
    "lfo1SyncedPeriod", "lfo1Waveform", "lfo1PhaseDiff", "driveModSource", "crushModSource", "downsampModSource",
    "filterFreqModSource", "filterResModSource", "compEnabled", "compAmount", "compPhat", "oversampling"
};
} // namespace

// This is the description and bus layout as the host reports it. The latency of 2 is the
// default-settings value, and it is the same base that the oversampling latency tests add to.
TEST_F (HostedPlugin, IdentityBusesAndLatency)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Grelm2");
    EXPECT_EQ (description.manufacturerName, "Zelvar");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getLatencySamples(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
}

TEST_F (HostedPlugin, PublishesTheParametersWithIdentifiersNamesAndDefaults)
{
    // A directly constructed processor is the reference for names, defaults and value texts. The
    // hosted values are compared with the plug-in's own parameter tree rather than with literals.
    zv::Grelm2::PluginAudioProcessor reference;
    const auto& hosted = plugin->getParameters();

    // JUCE's VST3 wrapper adds a bypass parameter for the host after ours.
    ASSERT_EQ (hosted.size(), 45);
    // Only the first 44 are ours. Index 44 is the wrapper's bypass, which is checked by name after
    // the loop.
    for (int i = 0; i < 44; ++i)
    {
        SCOPED_TRACE (identifiers[i]);
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[i]);
        ASSERT_NE (p, nullptr);
        // VST3 parameter IDs are not the identifier strings themselves, so the expected ID is
        // derived through vst3ParameterIdFor.
        EXPECT_EQ (p->getParameterID(), OfflineHost::vst3ParameterIdFor (identifiers[i]));

        auto* mine = reference.getParameterTree().getParameter (identifiers[i]);
        ASSERT_NE (mine, nullptr);
        EXPECT_EQ (p->getName (128), mine->getName (128));
        // Both the current value and the reported default are checked: a fresh instance must sit
        // at its defaults and also report them.
        EXPECT_NEAR (p->getValue(), mine->getDefaultValue(), 1e-6f);
        EXPECT_NEAR (p->getDefaultValue(), mine->getDefaultValue(), 1e-6f);
        EXPECT_EQ (p->getCurrentValueAsText(), mine->getCurrentValueAsText());
        EXPECT_TRUE (p->isAutomatable());
    }
    EXPECT_TRUE (hosted[44]->getName (64).containsIgnoreCase ("bypass"));
}

TEST_F (HostedPlugin, NoiseAtSeveralRatesAndBlockSizesGivesFiniteOutput)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int block : { 1, 17, 64, 256, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            // The instance is prepared for 1024-sample blocks while the render uses 1, 17, 64 and
            // so on. This covers blocks below the prepared size, including odd ones.
            auto instance = load (rate, 1024);
            ASSERT_NE (instance, nullptr);
            ASSERT_TRUE (OfflineHost::setParameterFromText (*instance, "dry", "0"));
            OfflineHost::setParameterFromText (*instance, "wet", "0");

            // One-sample blocks get a shorter signal (2000 samples) so the number of process calls
            // stays small.
            const auto input = zv::test::noise (block == 1 ? 2000 : 8192);
            const auto out = OfflineHost::render (*instance, input, block);
            EXPECT_TRUE (zv::test::allFiniteAndNormal (out));
            // This RMS floor catches a render that is finite only because it came out silent.
            EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 0.1f);
        }
    }
}

TEST_F (HostedPlugin, StateRoundTripKeepsEveryParameterAndResavesTheSameBytes)
{
    // The fixed seed makes the random parameter values the same on every run, so a failure
    // repeats.
    juce::Random random (11);
    for (int i = 0; i < 44; ++i)
        plugin->getParameters()[i]->setValueNotifyingHost (random.nextFloat());

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto other = load (48000.0, 512);
    ASSERT_NE (other, nullptr);
    // A second instance restores the state, so nothing carried in the first instance can hide a
    // missing field.
    other->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // Choices and switches snap inside the plug-in, so compare what it shows.
    const auto& mine = plugin->getParameters();
    const auto& theirs = other->getParameters();
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ (theirs[i]->getCurrentValueAsText(), mine[i]->getCurrentValueAsText()) << identifiers[i];

    // The state saved from the restored instance must match the original byte for byte: nothing is
    // lost or added on a save-restore-save cycle.
    juce::MemoryBlock resaved;
    other->getStateInformation (resaved);
    EXPECT_EQ (resaved, state);

    // A third instance compares normalised values exactly. This is stricter than the text
    // comparison above, which can hide rounding.
    auto third = load (48000.0, 512);
    ASSERT_NE (third, nullptr);
    third->setStateInformation (resaved.getData(), static_cast<int> (resaved.getSize()));
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ (third->getParameters()[i]->getValue(), theirs[i]->getValue()) << identifiers[i];
}

TEST_F (HostedPlugin, ValueTextsRoundTripThroughTextToValue)
{
    // The seed is fixed. In the inner loop, k = 0 and k = 1 pin the range ends and the other six
    // values are random.
    juce::Random random (5);
    for (int i = 0; i < 44; ++i)
    {
        auto* p = plugin->getParameters()[i];
        for (int k = 0; k < 8; ++k)
        {
            p->setValueNotifyingHost (k == 0 ? 0.0f : k == 1 ? 1.0f : random.nextFloat());
            const auto text = p->getCurrentValueAsText();
            const auto value = p->getValue();
            // getValueForText parses the shown text the way a host parses a value the user typed.
            const auto back = p->getValueForText (text);

            // Typing the shown text selects the same step, or lands within the text's precision...
            if (p->isDiscrete() || p->isBoolean())
                EXPECT_EQ (p->getText (back, 1024), text) << identifiers[i];
            else
                EXPECT_NEAR (back, value, 0.01f) << identifiers[i] << " '" << text << "'";

            // ...and the text of that value reads back to itself.
            const auto shown = p->getText (back, 1024);
            // After one round, text to value to text must be a fixed point, even though the first
            // round may move the value within the text's precision.
            EXPECT_EQ (p->getText (p->getValueForText (shown), 1024), shown) << identifiers[i] << " '" << shown << "'";
        }
    }
}

TEST_F (HostedPlugin, BypassedPluginDelaysByItsLatency)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // This sets the bypass parameter that JUCE's VST3 wrapper adds, through the same call a host's
    // switch would use.
    bypass->setValueNotifyingHost (1.0f);

    // With a ramp, each output sample identifies the input index it came from, so a delay that is
    // one sample off fails.
    const auto input = zv::test::ramp (2048);
    const auto out = OfflineHost::render (*plugin, input, 512);
    const int latency = plugin->getLatencySamples();
    // The first `latency` samples must be exact zeros: the delay line starts empty.
    for (int i = 0; i < latency; ++i)
        EXPECT_EQ (out.getSample (0, i), 0.0f);
    // ASSERT_NEAR stops at the first mismatch instead of reporting up to 2048 lines.
    for (int i = latency; i < 2048; ++i)
        ASSERT_NEAR (out.getSample (0, i), input.getSample (0, i - latency), 1e-7f) << i;
}

TEST_F (HostedPlugin, RandomAutomationInSubBlocksStaysFinite)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int block : { 64, 128, 512, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            // The instance is prepared at `block` but rendered in 32-sample pieces. The callback
            // sets one random parameter before each piece and ignores its two arguments.
            auto instance = load (rate, block);
            ASSERT_NE (instance, nullptr);
            // The seed is built from rate plus block (for example 48000 + 512 = 48512), so each
            // combination has its own reproducible sequence.
            juce::Random random (static_cast<juce::int64> (rate) + block);
            const auto input = zv::test::noise (block * 16);

            // Automation lands every 32 samples, as validators split blocks around parameter changes.
            const auto out = OfflineHost::render (*instance, input, 32, [&] (int, int) {
                auto* p = instance->getParameters()[random.nextInt (44)];
                p->setValueNotifyingHost (random.nextFloat());
            });
            EXPECT_TRUE (zv::test::allFiniteAndNormal (out));
        }
    }
}

TEST_F (HostedPlugin, ParameterChangesFromAnotherThreadWhileProcessing)
{
    std::atomic<bool> running { true };
    // The audio thread runs processBlock in a loop while this thread moves parameters. Each
    // block's output is checked for finite, normal samples.
    std::thread audio ([&] {
        auto input = zv::test::noise (256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            // The input is copied on every pass because processBlock works in place. Each block
            // therefore gets the same noise rather than the previous output fed back in.
            auto block = input;
            plugin->processBlock (block, midi);
            ASSERT_TRUE (zv::test::allFiniteAndNormal (block));
        }
    });

    juce::Random random (17);
    for (int i = 0; i < 3000; ++i)
        plugin->getParameters()[random.nextInt (44)]->setValueNotifyingHost (random.nextFloat());

    // The loop flag is cleared after 3000 changes, and join waits for the block in flight to
    // finish.
    running = false;
    audio.join();
}

TEST_F (HostedPlugin, HostHearsTheOversamplingLatency)
{
    // A separate engine, prepared at the same rate, computes the expected oversampling latency
    // independently of the hosted instance.
    zv::Grelm2::DistortionEngine engine;
    engine.prepare (48000.0, 512);

    // The list ends at "off", so the reported latency has to fall as well as rise.
    for (const auto& [text, choice] : { std::pair { "x2", 1 }, std::pair { "x4", 2 }, std::pair { "x8", 3 }, std::pair { "off", 0 } })
    {
        ASSERT_TRUE (OfflineHost::setParameterFromText (*plugin, "oversampling", text));
        // One rendered block lets the instance process the new choice before the latency is read.
        OfflineHost::render (*plugin, zv::test::noise (512), 512);

        // The host may hear of the change by a message, which a loaded machine delivers late.
        engine.setOversamplingChoice (choice);
        // The expected value is the base 2 samples plus the engine's latency rounded up. For
        // example, an engine latency of 3.4 gives 2 + 4 = 6.
        const int expected = 2 + static_cast<int> (std::ceil (engine.getLatencyInSamples()));
        zv::test::runMessageLoopUntil ([&] { return plugin->getLatencySamples() == expected; });
        EXPECT_EQ (plugin->getLatencySamples(), expected) << text;
    }
}

// A host reads the latency as it activates the plug-in (JUCE's host reads it just before it
// activates it) and compensates that much from the first block on. At every oversampling choice,
// set by the host while the plug-in is inactive or restored in a state into a fresh instance, it is
// the first block's delay.
TEST_F (HostedPlugin, LatencyReadAtActivationIsTheFirstBlocksDelay)
{
    // This engine is never prepared; it is only asked getLatencyInSamplesFor for each choice,
    // rather than having a choice set as in the previous test.
    zv::Grelm2::DistortionEngine engine;

    for (const auto& [text, choice] : { std::pair { "off", 0 }, std::pair { "x2", 1 }, std::pair { "x4", 2 }, std::pair { "x8", 3 } })
    {
        const int expected = 2 + static_cast<int> (std::ceil (engine.getLatencyInSamplesFor (choice)));

        for (const bool throughState : { false, true })
        {
            SCOPED_TRACE (juce::String (text) + (throughState ? ", restored in a state" : ", set by the host"));
            auto instance = load (48000.0, 512);
            ASSERT_NE (instance, nullptr);
            // releaseResources leaves the instance inactive, so the choice is applied while it is
            // not playing.
            instance->releaseResources();

            if (throughState)
            {
                // The saver instance exists only to produce a state that carries the chosen
                // oversampling.
                auto saver = load (48000.0, 512);
                ASSERT_TRUE (OfflineHost::setParameterFromText (*saver, "oversampling", text));
                juce::MemoryBlock state;
                saver->getStateInformation (state);
                instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            }
            else
            {
                ASSERT_TRUE (OfflineHost::setParameterFromText (*instance, "oversampling", text));
                // The host hands the value to the plug-in from its message loop.
                zv::test::runMessageLoopUntil ([&] { return instance->getLatencySamples() == expected; });
            }

            // prepareToPlay is the activation. The latency read straight after it is what a host
            // would compensate from the first block.
            instance->prepareToPlay (48000.0, 512);
            EXPECT_EQ (instance->getLatencySamples(), expected);

            // The dry path alone (it meets the wet one in phase): an impulse's delay in the first block.
            ASSERT_TRUE (OfflineHost::setParameterFromText (*instance, "wetEnabled", "Off"));
            ASSERT_TRUE (OfflineHost::setParameterFromText (*instance, "dry", "0"));
            // The impulse sits at sample 64 on both channels, so any delay up to 447 samples still
            // peaks inside the single rendered block.
            juce::AudioBuffer<float> impulse (2, 512);
            impulse.clear();
            impulse.setSample (0, 64, 1.0f);
            impulse.setSample (1, 64, 1.0f);
            const auto out = OfflineHost::render (*instance, impulse, 512);

            // The search keeps the first sample with the largest magnitude on the left channel.
            // Its distance from 64 is the measured delay.
            int peak = 0;
            for (int i = 1; i < out.getNumSamples(); ++i)
                if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peak)))
                    peak = i;
            EXPECT_EQ (peak - 64, expected);
        }
    }
}

TEST_F (HostedPlugin, EditorSizeLockedParametersAndInterfaceStateSurviveTheHostRoundTrip)
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // HostedState unwraps the wrapper's state into our XML as `ours`. rewrap puts edited XML back
    // into the wrapper's format.
    zv::test::HostedState hosted (state);
    ASSERT_NE (hosted.ours, nullptr);
    auto& xml = *hosted.ours;
    ASSERT_EQ (xml.getTagName(), "Grelm2");

    // The editor size, locked list and selected tab are interface state that no parameter carries.
    // The drive value edited in PARAMS checks the parameter path at the same time.
    xml.setAttribute ("pluginEditorWidth", 1234);
    xml.setAttribute ("pluginEditorHeight", 486);
    xml.setAttribute ("lockedParams", "wet;dry;wetEnabled;dryEnabled");
    xml.getChildByName ("Settings")->getChildByName ("UIVIEW")->setAttribute ("SELECTED_LFO_TAB", 1);
    xml.getChildByName ("PARAMS")->getChildByAttribute ("id", "drive")->setAttribute ("value", 37.0);

    const auto edited = hosted.rewrap (xml);
    plugin->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));

    juce::MemoryBlock back;
    plugin->getStateInformation (back);
    zv::test::HostedState result (back);
    ASSERT_NE (result.ours, nullptr);
    EXPECT_EQ (result.ours->getIntAttribute ("pluginEditorWidth"), 1234);
    EXPECT_EQ (result.ours->getIntAttribute ("pluginEditorHeight"), 486);
    EXPECT_EQ (result.ours->getStringAttribute ("lockedParams"), "wet;dry;wetEnabled;dryEnabled");
    EXPECT_EQ (result.ours->getChildByName ("Settings")->getChildByName ("UIVIEW")->getIntAttribute ("SELECTED_LFO_TAB"), 1);
    EXPECT_EQ (result.ours->getChildByName ("PARAMS")->getChildByAttribute ("id", "drive")->getDoubleAttribute ("value"), 37.0);

    // The host's own view of the parameter follows once the wrapper's notices have been delivered.
    auto* drive = plugin->getParameters()[5];
    zv::test::runMessageLoopUntil ([&] { return drive->getCurrentValueAsText() == "37"; });
    EXPECT_EQ (drive->getCurrentValueAsText(), "37");
}

// The faults as a host met them: project states that froze the host, overflowed its stack or asked
// for gigabytes, and typed values that came back as NaN.
TEST_F (HostedPlugin, HostileStatesAndTypedTextLeaveThePluginAsItWas)
{
    // Drive is moved off its default first. A hostile state that reset parameters would then fail
    // the equivalence check instead of passing unnoticed.
    ASSERT_TRUE (OfflineHost::setParameterFromText (*plugin, "drive", "37"));
    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    const HostedState hosted (before);
    ASSERT_NE (hosted.ours, nullptr);

    const std::string hostile[] {
        "<Grelm2><?a?>b</Grelm2>",
        "<Grelm2 version=\"1.0.1\"><lastPreset root=\"USER\" path=\"s\x01\x8a\x8d\xdf" "b\x9aMs/et\"/></Grelm2>",
        "<Grelm2><PARAMS><PARAM id=\"drive\" base64:value=\"2000000000.AAAA\"/></PARAMS></Grelm2>",
        "<Grelm2><Data base64:x=\"2000000000.AAAA\"/></Grelm2>",
    };

    for (const auto& text : hostile)
    {
        // Each text is framed as a header int, its length, the text and a terminating zero byte.
        // rewrap then puts it inside the host's state.
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        blob.writeInt (static_cast<int> (text.size()));
        blob.write (text.data(), text.size());
        blob.writeByte (0);
        const auto state = hosted.rewrap (blob.getMemoryBlock());

        // finishesWithin fails the test if a single restore runs past 20 seconds.
        zv::test::finishesWithin (std::chrono::seconds (20), "restoring a hostile state", [&] {
            plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        });

        juce::MemoryBlock after;
        plugin->getStateInformation (after);
        const HostedState result (after);
        ASSERT_NE (result.ours, nullptr) << text;
        // isEquivalentTo with false also requires the attributes in the same order, so the saved
        // XML must be unchanged, not just similar.
        EXPECT_TRUE (result.ours->isEquivalentTo (hosted.ours.get(), false)) << text;
    }

    auto* drive = OfflineHost::findParameter (*plugin, "drive");
    ASSERT_NE (drive, nullptr);

    // These texts are not a number or overflow a float. Typing one must leave drive's normalised
    // value exactly as it was.
    for (const auto* text : { "nan", "1e9999999999", "1000000000000000000000000000000000000000" })
        EXPECT_EQ (drive->getValueForText (text), drive->getValue()) << text;
}
