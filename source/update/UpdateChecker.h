#pragma once

#include "framework/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zv::pluginCore
{
/** Asks the maker's update service, in the background, whether a newer version exists, and on request
    fetches its change log. Results reach the listeners on the message thread.

    Closing an editor never waits for the network: the destructor only tells the background work to stop
    and returns at once; a result that arrives after that reaches nobody.

    This build asks nothing: startThread starts no work and answers false, so no result ever comes. */
class UpdateChecker
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void updateCheckFinished (UpdateChecker* checker, bool updateAvailable, juce::int64 latestReleaseTime) = 0;
        virtual void changeLogReceived (UpdateChecker* checker, const juce::String& changeLog) = 0;
    };

    explicit UpdateChecker (PluginProcessor& processorToUse);
    virtual ~UpdateChecker();

    UpdateChecker (const UpdateChecker&) = delete;
    UpdateChecker& operator= (const UpdateChecker&) = delete;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void setBaseURL (const juce::URL& url) { baseURL = url; }
    const juce::URL& getBaseURL() const noexcept { return baseURL; }

    /** Starts the version check in the background. False when nothing was started; then no result comes. */
    virtual bool startThread();

    /** Fetches the change log in the background; the text reaches changeLogReceived. */
    virtual void startChangeLogDownload();

protected:
    PluginProcessor& getProcessor() const noexcept { return processor; }

    /** What background work hands back: run on the message thread, only while the checker exists. */
    using Delivery = std::function<void (UpdateChecker&)>;

    /** Runs `work` on a thread of its own that nobody joins. The flag it gets turns true once this checker
        is gone; requests poll it to give up early. False when no thread could be started.
        Unloading the library waits a bounded time for work still running, so no thread is left
        executing code that is gone. */
    bool launchInBackground (std::function<Delivery (const std::atomic<bool>& cancelled)> work);

    void sendUpdateCheckFinished (bool updateAvailable, juce::int64 latestReleaseTime);
    void sendChangeLogReceived (const juce::String& changeLog);

private:
    PluginProcessor& processor;
    juce::ListenerList<Listener> listeners;
    juce::URL baseURL;
    const std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
};
} // namespace zv::pluginCore
