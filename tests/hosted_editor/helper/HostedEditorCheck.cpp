// A host that treats the built plug-in's editor as strictly as hosts do: it creates, shows, resizes,
// hides and deletes it in the order a scenario names, while audio runs on another thread. It runs in
// a process of its own, so that what JUCE's leak detector reports at the end (on stderr) can be read
// by the test that starts it.
//
//   grelm2_hosted_editor_check BUNDLE SCENARIO
//
// Exit code 0 when the scenario went through with finite audio; 1 with a message otherwise.

#include "host/EditorWindow.h"
#include "host/OfflineHost.h"
#include "host/ScreenCapture.h"
#include "host/SignalGenerator.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

using zv::tools::EditorWindow;
using zv::tools::OfflineHost;

namespace
{
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle)
{
    juce::String error;
    auto plugin = OfflineHost::load (bundle, 48000.0, 256, error);
    if (plugin == nullptr)
        std::cerr << "cannot load the plug-in: " << error << std::endl;
    return plugin;
}

// Every modulation on, both LFOs fast: the editor has something to show moving.
void modulateEverything (juce::AudioPluginInstance& plugin)
{
    for (const auto* id : { "driveModDepth", "crushModDepth", "downsampModDepth", "filterFreqModDepth", "filterResModDepth" })
        OfflineHost::setParameterFromText (plugin, id, "80");
    OfflineHost::setParameterFromText (plugin, "crushModSource", "LFO B");
    OfflineHost::setParameterFromText (plugin, "lfo0FreeRate", "7");
    OfflineHost::setParameterFromText (plugin, "lfo1FreeRate", "11");
}

/** Runs the plug-in's audio on a thread of its own, as a host's audio thread does, until stopped. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    bool allFinite() const { return finite.load(); }
    int blocks() const { return processed.load(); }

private:
    void run()
    {
        const auto input = zv::tools::SignalGenerator::whiteNoise (0.5f, 256, 2, 5);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 256);
        while (running.load())
        {
            block.makeCopyOf (input, true);
            plugin.processBlock (block, midi);
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        finite = false;
            ++processed;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true }, finite { true };
    std::atomic<int> processed { 0 };
    std::thread thread;
};

struct Failure
{
    juce::String message;
};

void require (bool condition, const juce::String& message)
{
    if (! condition)
        throw Failure { message };
}

std::unique_ptr<EditorWindow> openWindow (juce::AudioPluginInstance& plugin)
{
    juce::String error;
    auto window = EditorWindow::open (plugin, error);
    require (window != nullptr, "cannot open the editor: " + error);
    return window;
}

/** Runs the host's message loop until the condition holds; false when it did not within the time
    (seconds: a busy machine is slow). */
bool runUntil (const std::function<bool()>& condition, int timeoutMs = 30'000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        EditorWindow::runFor (20);
    }
    return true;
}

/** The plug-in writes this file under its data folder when its day's request starts. */
bool daysRequestStarted()
{
    const auto root = juce::SystemStats::getEnvironmentVariable ("GRELM2_DATA_ROOT", {});
    return root.isNotEmpty() && juce::File (root).getChildFile ("user/Zelvar/Grelm2/Grelm2.updatecheck").existsAsFile();
}

/** A host's own window around an editor it keeps, for orders of teardown that EditorWindow does not take. */
struct BareHostWindow : juce::DocumentWindow
{
    explicit BareHostWindow (juce::Component& editor)
        : juce::DocumentWindow ("host", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setVisible (true);
    }
};

//==============================================================================
using Scenario = std::function<void (const juce::File& bundle)>;

const std::map<juce::String, Scenario> scenarios {
    { "openAndClose20TimesWhileAudioRuns", [] (const juce::File& bundle)
      {
          auto plugin = load (bundle);
          require (plugin != nullptr, "no plug-in");
          modulateEverything (*plugin);
          AudioThread audio (*plugin);

          juce::Random random (23);
          const juce::Point<int> sizes[] = { { 1050, 413 }, { 1270, 500 }, { 508, 200 }, { 1900, 748 }, { 700, 700 } };
          for (int i = 0; i < 20; ++i)
          {
              auto window = openWindow (*plugin);
              EditorWindow::runFor (random.nextInt ({ 20, 150 }));
              const auto size = sizes[random.nextInt (5)];
              const auto got = window->resize (size.x, size.y);
              require (std::abs (static_cast<double> (got.getWidth()) / got.getHeight() - 2.54) < 0.02,
                       "the editor left its aspect ratio: " + got.toString());
              EditorWindow::runFor (random.nextInt ({ 20, 150 }));
          }

          audio.stop();
          require (audio.blocks() > 100, "the audio thread hardly ran");
          require (audio.allFinite(), "non-finite output");
      } },

    { "createAndDeleteWithoutShowing", [] (const juce::File& bundle)
      {
          auto plugin = load (bundle);
          require (plugin != nullptr, "no plug-in");
          AudioThread audio (*plugin);
          for (int i = 0; i < 5; ++i)
          {
              std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
              require (editor != nullptr, "no editor");
              if (i % 2 == 1)
                  EditorWindow::runFor (50);
          }
          audio.stop();
          require (audio.allFinite(), "non-finite output");
      } },

    { "resizedBeforeItIsShown", [] (const juce::File& bundle)
      {
          auto plugin = load (bundle);
          require (plugin != nullptr, "no plug-in");
          std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
          require (editor != nullptr, "no editor");
          editor->setSize (1270, 500);
          EditorWindow::runFor (50);

          BareHostWindow window (*editor);
          EditorWindow::runFor (300);
          require (editor->getWidth() > 0 && editor->getHeight() > 0, "no size");
          window.clearContentComponent();
          editor.reset();
      } },

    { "hiddenResizedWhileHiddenShownAgainDeletedHidden", [] (const juce::File& bundle)
      {
          auto plugin = load (bundle);
          require (plugin != nullptr, "no plug-in");
          AudioThread audio (*plugin);
          auto window = openWindow (*plugin);
          EditorWindow::runFor (200);
          window->setVisible (false);
          EditorWindow::runFor (100);
          window->getEditor().setSize (1270, 500);
          EditorWindow::runFor (100);
          window->setVisible (true);
          EditorWindow::runFor (200);
          window->resize (800, 400);
          window->setVisible (false);
          EditorWindow::runFor (100);
          window.reset();
          audio.stop();
          require (audio.allFinite(), "non-finite output");
      } },

    { "processorDeletedRightAfterTheEditor", [] (const juce::File& bundle)
      {
          auto plugin = load (bundle);
          require (plugin != nullptr, "no plug-in");
          modulateEverything (*plugin);
          {
              AudioThread audio (*plugin);
              auto window = openWindow (*plugin);
              EditorWindow::runFor (300);
              audio.stop();
              require (audio.allFinite(), "non-finite output");
              window.reset();
              plugin.reset(); // no message in between
          }
          EditorWindow::runFor (500); // whatever the editor left queued runs now
      } },

    { "windowDeletedBeforeTheEditor", [] (const juce::File& bundle)
      {
          auto plugin = load (bundle);
          require (plugin != nullptr, "no plug-in");
          std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
          require (editor != nullptr, "no editor");
          {
              BareHostWindow window (*editor);
              EditorWindow::runFor (300);
          } // the window goes with the editor still in it
          EditorWindow::runFor (100);
          editor.reset();
          EditorWindow::runFor (100);
      } },

    // The daily update check as JUCE's VST3 hosting meets it: an editor made and dropped at once (as
    // hasEditor() does), then editors shown (each opening asks hasEditor() again). Run with a web proxy
    // of the test's own, which counts what reaches it.
    { "editorDroppedAtOnceThenShownTwice", [] (const juce::File& bundle)
      {
          auto plugin = load (bundle);
          require (plugin != nullptr, "no plug-in");
          {
              std::unique_ptr<juce::AudioProcessorEditor> dropped (plugin->createEditorIfNeeded());
              require (dropped != nullptr, "no editor");
          }
          for (int i = 0; i < 2; ++i)
          {
              auto window = openWindow (*plugin);
              if (i == 0)
              {
                  // The day's request starts after the check's start delay; the proxy answers it at once.
                  require (runUntil (daysRequestStarted), "the shown editor's check never started");
              }
              EditorWindow::runFor (1500);
          }
      } },

    // An editor closed, and its plug-in deleted, while its update request hangs (the test's proxy accepts
    // and never answers, or its name lookup never ends). The editor is shown without asking hasEditor()
    // first, so that it is the one that checks. The lines time the host's end.
    { "closedDuringAStalledUpdateCheck", [] (const juce::File& bundle)
      {
          auto plugin = load (bundle);
          require (plugin != nullptr, "no plug-in");
          std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
          require (editor != nullptr, "no editor");
          {
              BareHostWindow window (*editor);
              require (runUntil (daysRequestStarted), "the check never started"); // after its start delay
              EditorWindow::runFor (1000); // the request is made, and waits
              std::cout << "closing the last instance" << std::endl;
              window.clearContentComponent();
          }
          editor.reset();
          plugin.reset();
          std::cout << "last instance gone" << std::endl;
      } },

    { "twoInstancesEditorsClosedInEitherOrder", [] (const juce::File& bundle)
      {
          auto first = load (bundle);
          auto second = load (bundle);
          require (first != nullptr && second != nullptr, "no plug-in");
          AudioThread audioA (*first), audioB (*second);

          for (int round = 0; round < 2; ++round)
          {
              auto a = openWindow (*first);
              auto b = openWindow (*second);
              EditorWindow::runFor (200);
              if (round == 0)
                  a.reset();
              else
                  b.reset();
              EditorWindow::runFor (100);
              a.reset();
              b.reset();
              EditorWindow::runFor (100);
          }

          audioA.stop();
          audioB.stop();
          require (audioA.allFinite() && audioB.allFinite(), "non-finite output");
          second.reset();
          first.reset();
      } },
};
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: grelm2_hosted_editor_check BUNDLE SCENARIO" << std::endl;
        return 2;
    }

    const auto scenario = scenarios.find (juce::String (argv[2]));
    if (scenario == scenarios.end())
    {
        std::cerr << "no scenario " << argv[2] << std::endl;
        return 2;
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        zv::tools::ignoreXErrors();

        try
        {
            scenario->second (juce::File (juce::String (argv[1])));
        }
        catch (const Failure& failure)
        {
            std::cerr << "FAILED: " << failure.message << std::endl;
            result = 1;
        }

        EditorWindow::runFor (200);
    }

    std::cout << "scenario " << argv[2] << (result == 0 ? " done" : " failed") << std::endl;
    return result;
}
