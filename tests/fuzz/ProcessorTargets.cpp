// The processor's readers: host state, preset files and pasted text, and the per-user settings file.

#include "fuzz/FuzzTargets.h"

#include "product/PluginAudioProcessor.h"
#include "framework/PluginGlobalSettings.h"
#include "utilities/SafeXml.h"
#include "presets/PresetLocation.h"
#include "product/ProductPresetPaths.h"

#include <cmath>

namespace zv::fuzz
{
namespace
{
    using pluginCore::SafeXml;

    juce::MemoryBlock savedState (pluginCore::PluginProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** The state of an instance as a host creates it. */
    const juce::MemoryBlock& freshState()
    {
        static const auto state = [] {
            zv::Grelm2::PluginAudioProcessor processor;
            processor.initialise();
            return savedState (processor);
        }();

        return state;
    }

    /** A plug-in instance, made once per process and reset before each input: building one takes
        tens of milliseconds (filter tables), which would starve the fuzzer. A reset that missed
        anything would show as a refused state that changed something; each block starts from a new
        preparation. */
    class Instance
    {
    public:
        /** The n-th instance of this process, reset to a fresh one's state. */
        static Instance& get (int n)
        {
            // Never destroyed: they outlive the checks of every input.
            static Instance* const instances[] { new Instance(), new Instance() };
            auto& instance = *instances[n];
            instance.reset();
            return instance;
        }

        juce::MemoryBlock saved() { return savedState (processor); }

        juce::String presetText() { return processor.getPresetsManager().createPresetText(); }

        /** What a paste does with the clipboard's text. */
        bool paste (const juce::String& text)
        {
            auto state = SafeXml::parse (text);

            if (state == nullptr)
                return false;

            processor.loadStateFromXml (*state, false);
            processor.resetStateSlots();
            return true;
        }

        /** One block of a loud signal: the output must be finite whatever was loaded. */
        void checkOneBlockIsFinite()
        {
            constexpr int blockSize = 64;
            processor.setRateAndBufferSizeDetails (48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);

            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.9f * std::sin (0.05f * (float) (i + 1) * (float) (ch + 1)));

            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    check (std::isfinite (buffer.getSample (ch, i)), "the output is finite");
        }

        zv::Grelm2::PluginAudioProcessor processor;

    private:
        Instance() { processor.initialise(); }

        void reset()
        {
            // What a restore does not touch when the state lacks it, then the fresh state itself
            // (with no parameter locked, so that every one is set).
            auto& presets = processor.getPresetsManager();
            presets.setCurrentPresetFile ({});
            presets.setDirty (false);
            processor.getDataTree().removeAllProperties (nullptr);
            processor.getDataTree().removeAllChildren (nullptr);
            processor.setLockedParameters ({});

            const auto& fresh = freshState();
            processor.setStateInformation (fresh.getData(), static_cast<int> (fresh.getSize()));

            // The undo manager belongs to the message thread, where the parameter tree's timer writes
            // through it: the replay runs each input on a thread of its own, and leaves it alone there.
            if (juce::MessageManager::existsAndIsCurrentThread())
                processor.getUndoManager().clearUndoHistory();
        }
    };

    juce::String asText (const std::uint8_t* data, std::size_t size)
    {
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
    }
} // namespace

int processorState (const std::uint8_t* data, std::size_t size)
{
    auto& restored = Instance::get (0);
    restored.processor.setStateInformation (data, static_cast<int> (size));
    const auto state = restored.saved();

    restored.checkOneBlockIsFinite();

    if (SafeXml::parseBinary (data, size) == nullptr)
    {
        check (state == freshState(), "a refused state changes nothing");
        return 0;
    }

    // What an instance saves, another restores to the same state.
    auto& again = Instance::get (1);
    again.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    check (again.saved() == state, "a saved state restores to itself");
    return 0;
}

int presetText (const std::uint8_t* data, std::size_t size)
{
    // As a preset file.
    {
        auto& loaded = Instance::get (0);
        auto& presets = loaded.processor.getPresetsManager();
        const auto file = presets.getPaths().userPresetsFolder.getChildFile ("fuzz-input.zvpreset");
        check (file.replaceWithData (data, size), "the preset file can be written");

        presets.loadPresetFile (file, nullptr);

        if (SafeXml::parseFile (file) == nullptr)
        {
            check (loaded.saved() == freshState(), "a refused preset changes nothing");
            check (presets.getCurrentPresetFile() == juce::File(), "a refused preset does not become current");
        }

        loaded.checkOneBlockIsFinite();
    }

    // As pasted text: what is pasted, copied and pasted again, stays the same.
    auto& pasted = Instance::get (0);

    if (! pasted.paste (asText (data, size)))
        return 0;

    const auto text = pasted.presetText();
    auto& again = Instance::get (1);
    check (again.paste (text), "a preset we wrote can be pasted");
    check (again.presetText() == text, "a preset we wrote reads back to itself");
    return 0;
}

namespace
{
    /** Values that are XML count as the same when they are the same document: JUCE's properties
        format keeps such a value as an element, so its text comes back in JUCE's own form. */
    bool sameValue (const juce::String& a, const juce::String& b)
    {
        if (a == b)
            return true;

        const auto xmlA = SafeXml::parse (a);
        const auto xmlB = SafeXml::parse (b);
        return xmlA != nullptr && xmlB != nullptr && xmlA->isEquivalentTo (xmlB.get(), false);
    }

    bool sameValues (const juce::StringPairArray& a, const juce::StringPairArray& b)
    {
        if (a.size() != b.size())
            return false;

        for (const auto& key : a.getAllKeys())
            if (! b.containsKey (key) || ! sameValue (a[key], b[key]))
                return false;

        return true;
    }
} // namespace

int settingsFile (const std::uint8_t* data, std::size_t size)
{
    using pluginCore::PluginGlobalSettings;
    using FileState = PluginGlobalSettings::InnerData::FileState;

    const auto file = PluginGlobalSettings::InnerData::getDefaultSettingsFile();
    const auto setAside = file.getParentDirectory().getChildFile (file.getFileName() + ".unreadable");
    check (file.getParentDirectory().createDirectory().wasOk(), "the settings folder can be made");
    check (file.replaceWithData (data, size), "the settings file can be written");
    setAside.deleteFile();

    // Every value as read: the keys of the file and the settings tree as XML text (the key "settings"
    // itself is written from the tree, which is compared instead).
    const auto valuesOf = [] (PluginGlobalSettings::InnerData& settings)
    {
        juce::StringPairArray values = settings.getAllProperties();
        values.remove (juce::StringRef (pluginCore::SettingsKeys::settings.toString()));
        const auto tree = settings.settingsTree.createXml();
        values.set ("<settings tree>", tree != nullptr ? tree->toString() : juce::String());
        return values;
    };

    const juce::Identifier mark ("fuzzMark");
    juce::StringPairArray expected;
    FileState stateOfInput {};

    // Each process's settings read as the first holder in a process does (this process's own shared
    // ones may be held by the instances other targets keep). A new instance resolves its default
    // preset from them. A run that changes nothing leaves the file alone.
    {
        PluginGlobalSettings::InnerData settings (file);
        stateOfInput = settings.getStateWhenRead();
        const auto text = settings.settingsTree.getProperty (pluginCore::SettingsKeys::defaultPreset).toString();

        if (auto element = SafeXml::parse (text))
        {
            const auto paths = Grelm2::createPresetPaths();
            pluginCore::PresetLocation location (paths);
            location.readFrom (*element);
            const auto preset = location.resolve();

            if (preset != juce::File())
                check (location.getRoot().has_value() && (preset == location.getRootFolder (*location.getRoot())
                                                           || preset.isAChildOf (location.getRootFolder (*location.getRoot()))),
                       "the default preset lies inside its root");
        }
    }

    {
        // (An empty input is no file at all: JUCE deletes a file replaced with no data.)
        juce::MemoryBlock unchanged;
        check (size == 0 ? ! file.exists() : file.loadFileAsData (unchanged) && unchanged == juce::MemoryBlock (data, size),
               "a run that changes nothing writes nothing");
    }

    // One that saves a setting merges it into a file it read, or sets aside one it could not read.
    {
        PluginGlobalSettings::InnerData settings (file);
        settings.settingsTree.setProperty (mark, "1", nullptr);
        expected = valuesOf (settings);
    }

    if (stateOfInput == FileState::unreadable)
    {
        juce::MemoryBlock kept;
        check (setAside.loadFileAsData (kept) && kept == juce::MemoryBlock (data, size), "a file that could not be read is set aside whole");
    }
    else
    {
        check (! setAside.exists(), "a file that was read is not set aside");
    }

    juce::MemoryBlock written;
    check (file.loadFileAsData (written), "the settings file is there");

    // Read again, the settings keep their values; a change and its undoing, each merged into the file
    // we wrote, give it back byte for byte.
    for (const auto* value : { "2", "1" })
    {
        PluginGlobalSettings::InnerData settings (file);
        check (settings.getStateWhenRead() == FileState::read, "a settings file we wrote reads back");
        check (sameValues (valuesOf (settings), expected), "read, written and read again, the settings keep their values");
        settings.settingsTree.setProperty (mark, value, nullptr);
        expected = valuesOf (settings);
        check (settings.writeToFile(), "a settings file we wrote can be written again");
    }

    juce::MemoryBlock again;
    check (file.loadFileAsData (again) && again == written, "a settings file we wrote reads back to itself");
    return 0;
}
} // namespace zv::fuzz
