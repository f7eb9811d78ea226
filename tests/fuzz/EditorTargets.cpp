// The editor's first size, which comes from outside: the host's state and the settings file.

#include "fuzz/FuzzTargets.h"

#include "editor/PluginAudioProcessorEditor.h"
#include "editor/PluginEntry.h"
#include "framework/PluginGlobalSettings.h"
#include "platform/Platform.h"

#include <vector>

namespace zv::fuzz
{
namespace
{
    /** No update check: the editor is opened and closed at once, and must reach no network. */
    struct NoUpdateCheck : public pluginCore::UpdateCheckGate
    {
        std::optional<Ticket> tryBeginCheck() override { return std::nullopt; }
    };

    struct SizeRecorder : public juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
        {
            if (wasResized)
                sizes.push_back (component.getLocalBounds());
        }

        std::vector<juce::Rectangle<int>> sizes;
    };

    /** Opens the product's editor for the processor as its createEditor does (built, then finished),
        and checks every size it is laid out at. */
    void openEditor (Grelm2::PluginAudioProcessor& processor)
    {
        pluginCore::PluginEditor::UpdateServices services;
        services.gate = std::make_shared<NoUpdateCheck>();
        Grelm2::PluginAudioProcessorEditor editor (processor, std::move (services));

        SizeRecorder recorder;
        editor.addComponentListener (&recorder);
        editor.finishCreation();
        editor.removeComponentListener (&recorder);

        const auto limits = editor.getSizeLimits();
        recorder.sizes.push_back (editor.getLocalBounds());

        for (const auto& size : recorder.sizes)
            check (size.getWidth() >= limits.minimumWidth && size.getWidth() <= limits.maximumWidth
                       && size.getHeight() >= limits.minimumHeight && size.getHeight() <= limits.maximumHeight,
                   "the editor is laid out only at sizes within its limits");
    }
} // namespace

int editorSize (const std::uint8_t* data, std::size_t size)
{
    // Components belong to the message thread; the replay runs each input on a thread of its own.
    const juce::MessageManagerLock messageManagerLock;

    // As the host's state of the instance whose editor opens.
    {
        auto processor = Grelm2::createPluginProcessor();
        processor->setStateInformation (data, static_cast<int> (size));
        openEditor (*processor);
    }

    // As the settings file, for an instance that has no size of its own. The process's settings are
    // shared by every holder (and read only by the first), so the file's are lent to them meanwhile.
    {
        const auto file = platform::Platform::getUserApplicationDataFolder().getChildFile ("fuzz-editor.settings");
        file.getParentDirectory().createDirectory();
        check (file.replaceWithData (data, size), "the scratch file can be written");

        pluginCore::PluginGlobalSettings shared;
        const auto before = shared.getTree().createCopy();
        {
            pluginCore::PluginGlobalSettings::InnerData fromFile (file);
            shared.getTree().copyPropertiesFrom (fromFile.settingsTree, nullptr);
        }

        auto processor = Grelm2::createPluginProcessor();
        processor->setEditorSize (-1, -1);
        openEditor (*processor);
        processor.reset();

        shared.getTree().copyPropertiesFrom (before, nullptr);
    }

    return 0;
}
} // namespace zv::fuzz
