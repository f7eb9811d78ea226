#include "support/BinaryXml.h"
#include "support/ProcessorFixture.h"
#include "utilities/SafeXml.h"
#include "support/AllocationCounter.h"
#include "support/Deadline.h"
#include "support/TimeScale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

using namespace zv::test;

namespace
{
class HostState : public ::testing::Test, public ProcessorFixture
{
protected:
    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    static std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    }

    void load (const juce::String& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    /** Every "PARAM" of a state as id -> value text. */
    static std::map<juce::String, juce::String> parameterValuesOf (const juce::XmlElement& state)
    {
        std::map<juce::String, juce::String> values;
        if (const auto* params = state.getChildByName ("PARAMS"))
            for (const auto* param : params->getChildIterator())
                values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
        return values;
    }

    /** The bytes as a host hands them over: JUCE's binary wrapping of exactly this text. */
    static juce::MemoryBlock wrapped (const std::string& text) { return wrappedAsHostState (text); }
};
} // namespace

TEST_F (HostState, FreshInstanceWritesTheDocumentInOrder)
{
    const auto block = save();

    // JUCE's binary wrapping: magic, byte count, UTF-8 text ending in a zero byte.
    ASSERT_GT (block.getSize(), 8u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (bytes[8 + length], 0);

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Grelm2");
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getAttributeValue (0), "1.0.1");
    EXPECT_EQ (xml->getAttributeName (1), "lockedParams");
    EXPECT_EQ (xml->getAttributeValue (1), "");

    ASSERT_EQ (xml->getNumChildElements(), 2);
    auto* params = xml->getChildElement (0);
    EXPECT_EQ (params->getTagName(), "PARAMS");
    EXPECT_EQ (params->getNumChildElements(), 44);
    auto* first = params->getChildElement (0);
    EXPECT_EQ (first->getTagName(), "PARAM");
    EXPECT_EQ (first->getAttributeName (0), "id");
    EXPECT_EQ (first->getAttributeName (1), "value");

    auto* settings = xml->getChildElement (1);
    EXPECT_EQ (settings->getTagName(), "Settings");
    ASSERT_NE (settings->getChildByName ("UIVIEW"), nullptr);
    EXPECT_EQ (settings->getChildByName ("UIVIEW")->getStringAttribute ("SELECTED_LFO_TAB"), "0");

    EXPECT_FALSE (xml->hasAttribute ("pluginEditorWidth"));
    EXPECT_EQ (xml->getChildByName ("lastPreset"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Data"), nullptr);
}

TEST_F (HostState, ParametersEditorSizeAndLockedListComeBack)
{
    set ("drive", 42.0f);
    set ("filterFreq", 1234.0f);
    set ("oversampling", 2.0f);
    set ("lfo1SyncOrFree", 1.0f);
    processor.setEditorSize (900, 400);
    processor.setLockedParameters ({ "wet", "dry" });
    processor.getUIView().setSelectedLfoTab (1);
    const auto block = save();

    ProcessorFixture other;
    other.processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    for (auto* p : processor.getParameters())
        EXPECT_EQ (p->getValue(), other.processor.getParameters()[p->getParameterIndex()]->getValue());

    EXPECT_EQ (other.processor.getEditorWidth(), 900);
    EXPECT_EQ (other.processor.getEditorHeight(), 400);
    EXPECT_EQ (other.processor.getLockedParameters().joinIntoString (";"), "wet;dry");
    EXPECT_EQ (other.processor.getUIView().getSelectedLfoTab(), 1);

    juce::MemoryBlock resaved;
    other.processor.getStateInformation (resaved);
    EXPECT_EQ (resaved, block);
}

TEST_F (HostState, BadValuesAndUnknownIdsAreHandledSafely)
{
    set ("drive", 30.0f);
    load (R"(<Grelm2 version="1.0.1"><PARAMS>
               <PARAM id="crush" value="nan"/>
               <PARAM id="dry" value="inf"/>
               <PARAM id="wet" value="-1e9"/>
               <PARAM id="filterFreq" value="abc"/>
               <PARAM id="unknownThing" value="5"/>
               <PARAM id="compAmount"/>
             </PARAMS></Grelm2>)");

    EXPECT_NEAR (real ("crush"), 0.0f, 1e-3f);       // NaN counts as 0
    EXPECT_NEAR (real ("dry"), 0.0f, 1e-3f);         // infinity counts as 0
    EXPECT_NEAR (real ("wet"), -48.0f, 1e-3f);       // clamped into the range
    EXPECT_NEAR (real ("filterFreq"), 20.0f, 1e-3f); // not a number: 0, clamped
    EXPECT_NEAR (real ("drive"), 30.0f, 1e-3f);      // missing: kept
    EXPECT_NEAR (real ("compAmount"), 0.0f, 1e-3f);  // no value: kept at its default
    EXPECT_EQ (processor.getEditorWidth(), -1);
}

// A saved state restores to exactly itself: the skewed ranges (frequency, LFO rate) move a value by
// an ulp or so when it is normalised and back, and a project would change on every save.
TEST_F (HostState, SavedStatesRestoreToThemselvesForAnyValues)
{
    juce::Random random (11);
    ProcessorFixture other;
    int mismatches = 0;

    for (int round = 0; round < 300; ++round)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        const auto saved = save();
        other.processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        juce::MemoryBlock resaved;
        other.processor.getStateInformation (resaved);

        if (resaved != saved && ++mismatches <= 3)
            ADD_FAILURE() << xmlOf (saved)->toString() << "\nrestored and saved again:\n" << xmlOf (resaved)->toString();
    }

    EXPECT_EQ (mismatches, 0);
}

TEST_F (HostState, ForeignRootAndGarbageChangeNothing)
{
    set ("drive", 30.0f);
    load (R"(<Other><PARAMS><PARAM id="drive" value="90"/></PARAMS></Other>)");
    EXPECT_NEAR (real ("drive"), 30.0f, 1e-3f);

    const char garbage[] = "not a state at all";
    processor.setStateInformation (garbage, sizeof (garbage));
    EXPECT_NEAR (real ("drive"), 30.0f, 1e-3f);

    processor.setStateInformation (nullptr, 0);
    EXPECT_NEAR (real ("drive"), 30.0f, 1e-3f);
}

// Host states that froze the host, overflowed its stack or asked for gigabytes: each is refused
// quickly, allocates nothing beyond the reader's cap, and leaves the instance as it was (the slots
// reset to it).
TEST_F (HostState, HostileStatesAreRefusedAndChangeNothing)
{
    processor.switchStateSlot (false);
    set ("drive", 30.0f);
    processor.setEditorSize (900, 400);
    processor.setLockedParameters ({ "wet" });
    const auto before = save();

    const std::pair<const char*, std::string> hostile[] {
        { "processing instruction followed by text", "<Grelm2><?a?>b</Grelm2>" },
        { "preset path of malformed UTF-8",
          "<Grelm2 version=\"1.0.1\"><lastPreset root=\"USER\" path=\"s\x01\x8a\x8d\xdf" "b\x9aMs/et\"/></Grelm2>" },
        { "base64 parameter value of 2 GB",
          "<Grelm2><PARAMS><PARAM id=\"drive\" base64:value=\"2000000000.AAAA\"/></PARAMS></Grelm2>" },
        { "base64 attribute of 2 GB on Data", "<Grelm2><Data base64:x=\"2000000000.AAAA\"/></Grelm2>" },
        { "base64 size -1", "<Grelm2><PARAMS><PARAM id=\"drive\" base64:value=\"-1.AAAA\"/></PARAMS></Grelm2>" },
        { "text ending inside a UTF-8 sequence",
          "<Grelm2><PARAMS><PARAM id=\"drive\" value=\"90\"/></PARAMS></Grelm2>\xf0\x9f" },
    };

    const size_t sizes[] { 32, 87, 93, 60 };
    for (size_t i = 0; i < std::size (sizes); ++i)
        ASSERT_EQ (wrapped (hostile[i].second).getSize(), sizes[i]) << hostile[i].first;

    for (const auto& [name, text] : hostile)
    {
        const auto blob = wrapped (text);

        finishesWithin (std::chrono::seconds (10), name, [&, caseName = name] {
            ScopedLargestAllocation largest;
            processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
            EXPECT_LT (largest.bytes(), zv::pluginCore::SafeXmlLimits {}.maxBytes) << caseName;
        });

        EXPECT_EQ (save(), before) << name;
        EXPECT_TRUE (processor.isSlotAActive()) << name;
        EXPECT_EQ (processor.getPresetsManager().getCurrentPresetFile(), juce::File()) << name;
    }
}

// Readable text whose numbers JUCE's own readers overflow on (undefined behaviour) or turn into NaN
// and infinities: each gets a clear value.
TEST_F (HostState, NumbersAreReadWithTheCheckedReaders)
{
    set ("drive", 30.0f);
    set ("crush", 30.0f);
    load (R"(<Grelm2 pluginEditorWidth="-2147483648" pluginEditorHeight="99999999999"><PARAMS>
               <PARAM id="drive" value="1e9999999999"/>
               <PARAM id="crush" value="1000000000000000000000000000000000000000"/>
               <PARAM id="wet" value="-1e39"/>
               <PARAM id="dry" value=" -12.5dB"/>
             </PARAMS><Settings><UIVIEW SELECTED_LFO_TAB="-2147483648"/></Settings></Grelm2>)");

    EXPECT_NEAR (real ("drive"), 0.0f, 1e-3f);   // no number: counts as 0
    EXPECT_NEAR (real ("crush"), 100.0f, 1e-3f); // a number past the float range is clamped like any other
    EXPECT_NEAR (real ("wet"), -48.0f, 1e-3f);
    EXPECT_NEAR (real ("dry"), -12.5f, 1e-3f);
    EXPECT_EQ (processor.getEditorWidth(), std::numeric_limits<int>::min());
    EXPECT_EQ (processor.getEditorHeight(), -1); // no int: unknown
    EXPECT_EQ (processor.getUIView().getSelectedLfoTab(), std::numeric_limits<int>::min());

    load (R"(<Grelm2><Settings><UIVIEW SELECTED_LFO_TAB="2147483648"/></Settings></Grelm2>)");
    EXPECT_EQ (processor.getUIView().getSelectedLfoTab(), 0);
}

// A preset path with control characters (valid UTF-8 this time) is refused by the location, and the
// rest of the state still applies.
TEST_F (HostState, APresetPathWithControlCharactersResolvesToNothing)
{
    load (R"(<Grelm2><PARAMS><PARAM id="drive" value="55"/></PARAMS>
               <lastPreset root="USER" path="s&#1;&#138;&#141;&#223;b&#154;Ms/et" dirty="1"/></Grelm2>)");

    EXPECT_NEAR (real ("drive"), 55.0f, 1e-3f);
    EXPECT_EQ (processor.getPresetsManager().getCurrentPresetFile(), juce::File());
}

TEST_F (HostState, LockedParametersKeepTheirValuesThroughALoad)
{
    set ("wet", 3.0f);
    set ("drive", 10.0f);
    processor.setLockedParameters ({ "wet", "noSuchParameter" });

    load (R"(<Grelm2 lockedParams="wet;noSuchParameter"><PARAMS><PARAM id="wet" value="-20"/><PARAM id="drive" value="80"/></PARAMS></Grelm2>)");
    EXPECT_NEAR (real ("wet"), 3.0f, 1e-3f);
    EXPECT_NEAR (real ("drive"), 80.0f, 1e-3f);
    EXPECT_EQ (processor.getLockedParameters().joinIntoString (";"), "wet;noSuchParameter");
}

TEST_F (HostState, RestoringMarksNothingModifiedButALaterChangeDoes)
{
    auto& presets = processor.getPresetsManager();
    load (R"(<Grelm2><PARAMS><PARAM id="drive" value="80"/></PARAMS></Grelm2>)");
    EXPECT_FALSE (presets.isDirty());

    set ("drive", 10.0f);
    EXPECT_TRUE (presets.isDirty());
}

// A change that another thread makes while a host restores the state on its own (the user's knob, the
// host's automation) is no part of the restore: the sound then differs from the preset the state
// names, and the preset is marked modified, even where the state says it was not.
TEST_F (HostState, AChangeFromAnotherThreadDuringARestoreMarksThePresetModified)
{
    auto& presets = processor.getPresetsManager();
    const auto preset = presets.getPaths().userPresetsFolder.getChildFile ("Clean.zvpreset");
    set ("drive", 20.0f);
    ASSERT_TRUE (presets.savePresetToFile (preset, false));
    const auto state = save();
    ASSERT_FALSE (presets.isDirty());

    // The restore sets the parameters in order; once it reaches the last one, another thread turns the
    // drive (which the restore has set already).
    struct ChangeMidway : juce::AudioProcessorParameter::Listener
    {
        explicit ChangeMidway (juce::AudioProcessorParameter& driveToTurn) : drive (driveToTurn) {}
        void parameterValueChanged (int, float) override
        {
            if (! std::exchange (done, true))
                std::thread ([this] { drive.setValueNotifyingHost (0.9f); }).join();
        }
        void parameterGestureChanged (int, bool) override {}
        juce::AudioProcessorParameter& drive;
        bool done = false;
    };
    auto* last = processor.getParameters().getLast();
    ChangeMidway midway (*processor.getParameterTree().getParameter ("drive"));

    set ("drive", 50.0f);
    last->setValueNotifyingHost (last->getValue() > 0.5f ? 0.0f : 1.0f); // so that the restore sets it
    last->addListener (&midway);
    std::thread ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); }).join();
    last->removeListener (&midway);

    ASSERT_TRUE (midway.done);
    EXPECT_NEAR (processor.getParameterTree().getParameter ("drive")->getValue(), 0.9f, 1e-6f);
    EXPECT_EQ (presets.getCurrentPresetFile(), preset);
    EXPECT_TRUE (presets.isDirty());
    const auto saved = xmlOf (save());
    ASSERT_NE (saved, nullptr);
    ASSERT_NE (saved->getChildByName ("lastPreset"), nullptr);
    EXPECT_TRUE (saved->getChildByName ("lastPreset")->getBoolAttribute ("dirty"));
}

TEST_F (HostState, AbSlotsSwitchAndCopy)
{
    set ("drive", 10.0f);
    processor.resetStateSlots();
    EXPECT_TRUE (processor.isSlotAActive());

    processor.switchStateSlot (false); // B holds the same defaults
    EXPECT_NEAR (real ("drive"), 10.0f, 1e-3f);
    set ("drive", 70.0f);

    processor.switchStateSlot (true);
    EXPECT_NEAR (real ("drive"), 10.0f, 1e-3f);
    processor.switchStateSlot (false);
    EXPECT_NEAR (real ("drive"), 70.0f, 1e-3f);

    processor.copyStateToOtherSlot();
    processor.switchStateSlot (true);
    EXPECT_NEAR (real ("drive"), 70.0f, 1e-3f);

    processor.switchStateSlot (true); // already active: nothing
    EXPECT_TRUE (processor.isSlotAActive());
}

// What the header's randomise does: one undo step holding every new value.
static void randomise (zv::Grelm2::PluginAudioProcessor& processor)
{
    processor.getUndoManager().beginNewTransaction();
    processor.getParameterRandomizer()->randomizeParameters();
}

// A switch reads a slot without undo. Undo and redo afterwards never show a slot values it never
// held: in A randomise, switch to B, randomise twice, back to A; A's values stay A's whatever undo
// and redo are pressed (the switch ends the history), and likewise in B.
TEST_F (HostState, UndoAndRedoAfterASwitchNeverShowASlotValuesItNeverHeld)
{
    const auto values = [this] { return parameterValuesOf (*processor.getStateAsXml (false)); };
    std::vector<std::map<juce::String, juce::String>> heldByA { values() }, heldByB;

    randomise (processor);
    heldByA.push_back (values());
    processor.switchStateSlot (false);
    heldByB.push_back (values());
    randomise (processor);
    heldByB.push_back (values());
    randomise (processor);
    heldByB.push_back (values());
    processor.switchStateSlot (true);

    const auto heldOneOf = [&] (const std::vector<std::map<juce::String, juce::String>>& held) {
        return std::find (held.begin(), held.end(), values()) != held.end();
    };

    for (const auto* press : { "undo", "undo", "redo", "undo", "redo", "redo" })
    {
        SCOPED_TRACE (juce::String ("A, after ") + press);
        juce::String (press) == "undo" ? processor.undo() : processor.redo();
        EXPECT_TRUE (heldOneOf (heldByA));
    }

    processor.switchStateSlot (false);
    for (const auto* press : { "undo", "undo", "redo", "undo" })
    {
        SCOPED_TRACE (juce::String ("B, after ") + press);
        juce::String (press) == "undo" ? processor.undo() : processor.redo();
        EXPECT_TRUE (heldOneOf (heldByB));
    }
}

// A save reads the parameters themselves, never the parameter tree (which the undo manager drives,
// on the message thread only); what it writes is what the tree would hold once brought up to date.
TEST_F (HostState, SavedParametersAreWhatTheParameterTreeHolds)
{
    juce::Random random (17);
    for (int round = 0; round < 20; ++round)
    {
        for (auto* p : processor.getParameters())
            if (random.nextBool())
                p->setValueNotifyingHost (random.nextFloat());

        const auto saved = processor.getStateAsXml (true);
        const auto tree = processor.getParameterTree().copyState().createXml();
        ASSERT_NE (tree, nullptr);
        EXPECT_TRUE (saved->getChildByName ("PARAMS")->isEquivalentTo (tree.get(), false))
            << saved->getChildByName ("PARAMS")->toString() << "\n" << tree->toString();
    }
}

// A host may restore a state on a thread of its own while the user clicks B, copy and A on the
// message thread. Each side is whole: whichever comes first, the instance ends with the restored
// sound, and both slots hold it; never a slot from before the restore loaded over it, nor a mix. The
// two sides start together, one of them held back a little longer each round, so that every point of
// the one meets the other. A side that waits for the other forever stops the program.
TEST_F (HostState, ARestoreOnAnotherThreadAndAbSwitchesOverlappingLeaveTheRestoredState)
{
    const auto stateText = [this] { return processor.getStateAsXml (false)->toString(); };

    for (const auto* id : { "drive", "crush", "filterFreq", "compAmount", "lfo0Depth" })
        set (id, processor.getParameterTree().getParameter (id)->convertFrom0to1 (0.8f));
    const auto restored = save();
    const auto restoredText = stateText();

    // What the slots and the live state hold before each round: two other sounds.
    const auto setSlots = [this] (int round) {
        for (const auto* id : { "drive", "crush", "filterFreq", "compAmount", "lfo0Depth" })
            set (id, processor.getParameterTree().getParameter (id)->convertFrom0to1 (0.1f));
        processor.resetStateSlots(); // A active
        set ("drive", 50.0f);
        if (round % 2 == 1)
            processor.switchStateSlot (false); // A keeps drive 50; B active, as reset
    };

    const auto clicks = [this] {
        processor.switchStateSlot (! processor.isSlotAActive());
        processor.copyStateToOtherSlot();
        processor.switchStateSlot (! processor.isSlotAActive());
    };

    const auto elapsed = [] (auto&& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        return std::chrono::steady_clock::now() - start;
    };
    const auto spinFor = [] (std::chrono::steady_clock::duration wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {}
    };

    setSlots (0);
    const auto restoreTakes = elapsed ([&] { processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize())); });
    setSlots (0);
    const auto clicksTake = elapsed (clicks);

    constexpr int rounds = 300;
    std::atomic<bool> finished { false };
    std::thread watchdog ([&finished] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60 * timeScale);
        while (! finished.load())
        {
            if (std::chrono::steady_clock::now() > end)
            {
                std::fprintf (stderr, "FAILED: a restore and A/B clicks waited for each other for a minute\n");
                std::fflush (stderr);
                std::_Exit (EXIT_FAILURE);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    // The host's thread lives through every round, so that both sides start within a moment.
    std::atomic<int> started { -1 }, restoredIn { -1 };
    std::atomic<std::chrono::steady_clock::duration::rep> restoreWait { 0 };
    std::thread host ([&] {
        for (int round = 0; round < rounds; ++round)
        {
            while (started.load() < round)
                std::this_thread::yield();
            spinFor (std::chrono::steady_clock::duration (restoreWait.load()));
            processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
            restoredIn.store (round);
        }
    });

    int lost = 0;
    juce::String firstLost;

    for (int round = 0; round < rounds; ++round)
    {
        setSlots (round);

        // From the clicks well ahead to the restore well ahead.
        const auto step = (restoreTakes + clicksTake) * (round % 30) / 29;
        const auto clicksWait = step > clicksTake ? step - clicksTake : decltype (step) {};
        restoreWait.store ((step < clicksTake ? clicksTake - step : decltype (step) {}).count());

        started.store (round);
        spinFor (clicksWait);
        clicks();
        while (restoredIn.load() < round)
            std::this_thread::yield();

        // The live state, then each slot in turn.
        juce::StringArray seen { stateText() };
        processor.switchStateSlot (! processor.isSlotAActive());
        seen.add (stateText());
        processor.switchStateSlot (! processor.isSlotAActive());
        seen.add (stateText());

        for (const auto& text : seen)
        {
            if (text != restoredText)
            {
                if (lost++ == 0)
                    firstLost = "round " + juce::String (round) + ":\n" + text;
                break;
            }
        }
    }

    host.join();
    finished.store (true);
    watchdog.join();

    EXPECT_EQ (lost, 0) << lost << " of " << rounds << " rounds lost the restored state; the first\n"
                        << firstLost << "\ninstead of\n" << restoredText;
}

TEST (MergeValueTrees, PairsByTypeAndAppendsTheRest)
{
    juce::ValueTree target ("T"), source ("T");
    target.appendChild (juce::ValueTree ("A").setProperty ("k", 1, nullptr), nullptr);
    target.appendChild (juce::ValueTree ("B"), nullptr);
    target.appendChild (juce::ValueTree ("A").setProperty ("k", 2, nullptr), nullptr);
    source.appendChild (juce::ValueTree ("A").setProperty ("k", 9, nullptr), nullptr);
    source.appendChild (juce::ValueTree ("C"), nullptr);
    source.setProperty ("p", "x", nullptr);

    auto firstA = target.getChild (0);
    zv::pluginCore::mergeValueTrees (source, target, nullptr);

    ASSERT_EQ (target.getNumChildren(), 2);
    EXPECT_EQ (target.getChild (0), firstA); // kept its identity
    EXPECT_EQ (static_cast<int> (target.getChild (0).getProperty ("k")), 9);
    EXPECT_EQ (target.getChild (1).getType().toString(), "C");
    EXPECT_EQ (target.getProperty ("p").toString(), "x");
}
