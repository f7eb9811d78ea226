// The processor on the threads a host uses at once: a host thread of its own that saves and restores
// the state, the user's knob edits, preset loads, undo, redo, paste and A/B on the message thread, and audio
// with host bypass switching, all together. And instances made on several threads at once.
//
// This program is also what the ThreadSanitizer build runs (tools/run-sanitized-tests.sh).

#include "support/AllocationCounter.h"
#include "support/PresetsHelpers.h"
#include "support/ProcessorFixture.h"
#include "support/TimeScale.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

using namespace zv::test;

namespace
{
using Clock = std::chrono::steady_clock;

const char* const soundIds[] = { "drive", "crush", "filterFreq", "compAmount", "lfo0Depth", "downsamp", "driveCharacter" };

/** Every "PARAM" of a state as id -> value text. */
std::map<juce::String, juce::String> parameterTexts (const juce::XmlElement& state)
{
    std::map<juce::String, juce::String> values;
    if (const auto* params = state.getChildByName ("PARAMS"))
        for (const auto* param : params->getChildIterator())
            values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
    return values;
}

/** Records whether every notice reached it on the message thread. */
struct ThreadCheckingListener : zv::pluginCore::PresetsManager::Listener, juce::ChangeListener
{
    void presetLoaded (const juce::File&) override { check(); }
    void presetDirtyStateChanged (bool) override { check(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { check(); }

    void check()
    {
        ++notices;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }

    std::atomic<int> notices { 0 }, offMessageThread { 0 };
};

class StateThreads : public ::testing::Test
{
protected:
    ScopedTestPlatform platform;
    std::unique_ptr<ProcessorFixture> fixture = std::make_unique<ProcessorFixture>();

    zv::Grelm2::PluginAudioProcessor& processor() { return fixture->processor; }
    zv::pluginCore::PresetsManager& presets() { return processor().getPresetsManager(); }

    /** Preset files of distinct sounds in the user folder, and the Init preset. */
    std::vector<juce::File> makePresets (int count)
    {
        std::vector<juce::File> files;
        for (int i = 0; i < count; ++i)
        {
            int k = 0;
            for (const auto* id : soundIds)
            {
                auto* p = processor().getParameterTree().getParameter (id);
                p->setValueNotifyingHost (std::fmod (0.11f + 0.13f * (float) i + 0.07f * (float) k++, 1.0f));
            }
            files.push_back (presets().getPaths().userPresetsFolder.getChildFile ("Sound " + juce::String (i) + ".zvpreset"));
            EXPECT_TRUE (presets().savePresetToFile (files.back(), false));
        }

        for (auto* p : processor().getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        EXPECT_TRUE (presets().savePresetToFile (presets().getPaths().initPresetFile, false));
        return files;
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor().getStateInformation (block);
        return block;
    }
};
} // namespace

// The three threads for at least ten seconds. Every state the host saves must be one the user could
// have seen: a preset named and marked not modified holds that preset's values. Nothing crashes or
// races (the sanitizer builds run this too), every notice reaches its listener on the message
// thread, and the audio thread allocates nothing.
TEST_F (StateThreads, HostSavesAndRestoresWhileTheUserLoadsUndoesPastesAndSwitches)
{
    const auto files = makePresets (6);
    std::map<juce::String, std::map<juce::String, juce::String>> presetValues;
    for (const auto& file : files)
        presetValues[file.getFileName()] = parameterTexts (*juce::parseXML (file));
    presetValues[presets().getPaths().initPresetFile.getFileName()] = parameterTexts (*juce::parseXML (presets().getPaths().initPresetFile));

    // States a host restores: each preset loaded and not modified, and one modified after loading.
    std::vector<juce::MemoryBlock> restores;
    for (const auto& file : files)
    {
        presets().loadPresetFile (file, nullptr);
        restores.push_back (save());
    }
    fixture->set ("drive", 3.0f);
    restores.push_back (save());
    processor().getUndoManager().clearUndoHistory();

    ThreadCheckingListener listener;
    presets().addListener (&listener);
    processor().getActiveSlotBroadcaster().addChangeListener (&listener);

    constexpr int blockSize = 64;
    fixture->prepare (48000.0, blockSize);

    const auto end = Clock::now() + std::chrono::seconds (10);
    std::atomic<bool> stop { false };

    // Each state the host saves is checked as it comes.
    std::atomic<int> savedCount { 0 }, checked { 0 }, mismatched { 0 };
    juce::String firstMismatch;
    const auto check = [&] (const juce::MemoryBlock& block) {
        const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        const auto* lastPreset = state != nullptr ? state->getChildByName ("lastPreset") : nullptr;
        if (lastPreset == nullptr || lastPreset->getBoolAttribute ("dirty"))
            return;

        const auto name = juce::File::createFileWithoutCheckingPath (lastPreset->getStringAttribute ("path")).getFileName();
        const auto found = presetValues.find (name);
        checked.fetch_add (1);

        if ((found == presetValues.end() || parameterTexts (*state) != found->second) && mismatched.fetch_add (1) == 0)
            firstMismatch = state->toString();
    };

    std::thread host ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            if (i % 7 == 3)
            {
                const auto& state = restores[(size_t) (i / 7) % restores.size()];
                processor().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            }
            else
            {
                check (save());
                savedCount.fetch_add (1);
            }
        }
    });

    std::atomic<std::size_t> audioAllocations { 0 };
    std::atomic<int> audioBlocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        const ScopedAllocationCount allocations;

        for (int block = 0; ! stop.load(); ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            if ((block / 16) % 2 == 1)
                processor().processBlockBypassed (buffer, midi);
            else
                processor().processBlock (buffer, midi);

            audioBlocks.fetch_add (1);
            std::this_thread::yield();
        }

        audioAllocations.store (allocations.count());
    });

    juce::Random random (7);
    auto& undo = processor().getUndoManager();
    int actions = 0;

    while (Clock::now() < end)
    {
        switch (random.nextInt (9))
        {
            case 0: case 1: presets().loadPresetFile (files[(size_t) random.nextInt ((int) files.size())], &undo); break;
            case 2: processor().undo(); break;
            case 3: processor().redo(); break;
            case 4:
                juce::SystemClipboard::copyTextToClipboard (files[(size_t) random.nextInt ((int) files.size())].loadFileAsString());
                presets().pastePresetFromClipboard();
                break;
            case 5: presets().loadInitPreset(); break;
            case 6: processor().switchStateSlot (! processor().isSlotAActive()); break;
            case 7: processor().copyStateToOtherSlot(); break;
            case 8:
            {
                // A knob's edit, as its control makes it: a step of its own, recorded as it is made.
                auto* parameter = processor().getParameters()[random.nextInt (processor().getParameters().size())];
                undo.beginNewTransaction();
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (random.nextFloat());
                parameter->endChangeGesture();
                break;
            }
            default: break;
        }

        ++actions;
        // The parameter tree's own timer and the notices run between the user's actions.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop.store (true);
    host.join();
    audio.join();

    // Notices still on their way arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    presets().removeListener (&listener);
    processor().getActiveSlotBroadcaster().removeChangeListener (&listener);

    std::printf ("%d actions on the message thread, %d blocks of audio, %d states saved, %d of them named a preset not modified\n",
                 actions, audioBlocks.load(), savedCount.load(), checked.load());

    EXPECT_EQ (mismatched.load(), 0) << mismatched.load() << " of " << checked.load() << " saved states named a preset not modified "
                              << "but held other values; the first:\n" << firstMismatch;
    EXPECT_GT (checked.load(), 100);
    EXPECT_GT (actions, 100);
    EXPECT_GT (listener.notices.load(), 10);
    EXPECT_EQ (listener.offMessageThread.load(), 0);
    EXPECT_EQ (audioAllocations.load(), 0u);
}

// Hosts that scan plug-ins or build a project's instances off their message thread make several at
// once. Each instance installs the translation of the system language; none of that may tread on
// another's, and the process's translation is whole afterwards.
TEST (Instances, SixThreadsMakingFifteenEachAtOnce)
{
    ScopedTestPlatform platform ("fr");
    std::atomic<int> made { 0 }, wrongLanguage { 0 };

    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back ([&] {
            for (int i = 0; i < 15; ++i)
            {
                zv::Grelm2::PluginAudioProcessor instance;
                instance.initialise();
                made.fetch_add (1);
                if (juce::translate ("Overwrite preset?") != juce::String (juce::CharPointer_UTF8 ("\xc3\x89" "craser le preset ?")))
                    wrongLanguage.fetch_add (1);
            }
        });
    }

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (made.load(), 90);
    EXPECT_EQ (wrongLanguage.load(), 0);
    // The framework's texts and the product's, case-insensitive fallback included.
    EXPECT_EQ (juce::translate ("Overwrite preset?"), juce::String (juce::CharPointer_UTF8 ("\xc3\x89" "craser le preset ?")));
    EXPECT_EQ (juce::translate ("Set as Default Preset"), juce::String (juce::CharPointer_UTF8 ("D\xc3\xa9" "finir comme Preset par d\xc3\xa9" "faut")));
}
