#pragma once

#include "framework/DelayedCall.h"
#include "framework/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>

namespace zv::pluginCore
{
/** Asks the maker's update service, in the background, whether a newer version exists, and on request
    fetches its change log. Results reach the listeners on the message thread.

    The service answers two GET requests below the base address: "lastVersion.php" (entries
    "key:value" separated by ";", of which "winVersion" and "winReleaseDate" are read) and
    "changeLogWin.php" (the change log as text). Only a 2xx reply counts; each request has a deadline
    for the whole of it and a cap on the body it reads. A failed version request reports no update; a
    failed change-log request leaves the change log as it was.

    The version check waits a moment first (the start delay, on the message thread), then asks whether it
    may go (setBeforeVersionRequest: the editor spends the day's check there) and only then starts its
    request. A checker destroyed during the delay has asked nothing and spent nothing.

    Closing an editor never waits for the network: the destructor only tells the background work to stop
    and returns at once; the work's request gives up within milliseconds (a name lookup still running
    is left to curl's own thread, see HttpGet), and a result already on its way reaches nobody. The
    last plug-in instance to go (JUCE's shutdown) waits for the work to end, a second at most, so that
    no code of ours runs once the library may be unloaded. */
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

    /** A version as (major, minor, patch, beta). A release sorts after every beta of the same numbers,
        whatever the beta's number; the numbers are compared one by one, so none can overflow into or
        collide with another. */
    struct Version
    {
        int major = 0, minor = 0, patch = 0;
        int betaNumber = 0;
        bool isBeta = false;

        friend bool operator< (const Version& a, const Version& b) noexcept { return a.key() < b.key(); }
        friend bool operator== (const Version& a, const Version& b) noexcept { return a.key() == b.key(); }
        friend bool operator!= (const Version& a, const Version& b) noexcept { return ! (a == b); }

        juce::String toString() const;

    private:
        std::tuple<int, int, int, bool, int> key() const noexcept
        {
            return { major, minor, patch, ! isBeta, isBeta ? betaNumber : 0 };
        }
    };

    struct Options
    {
        /** When set, the address asked instead of the one the editor gives (setBaseURL). Tests point
            the checker at a server of their own with it. */
        juce::URL serviceURL;
        int startDelayMs = 49 * 5;       ///< before the version request: editors opening together settle first
        int requestDeadlineMs = 10'000;  ///< for each whole request
        int connectionTimeoutMs = 4'000; ///< name lookup, connection and a proxy's tunnel
        int maxRedirects = 5;
        std::size_t maxVersionReplyBytes = 64 * 1024;
        std::size_t maxChangeLogBytes = 1024 * 1024;
    };

    explicit UpdateChecker (PluginProcessor& processorToUse);
    UpdateChecker (PluginProcessor& processorToUse, Options optionsToUse);
    virtual ~UpdateChecker();

    UpdateChecker (const UpdateChecker&) = delete;
    UpdateChecker& operator= (const UpdateChecker&) = delete;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void setBaseURL (const juce::URL& url) { baseURL = url; }
    const juce::URL& getBaseURL() const noexcept { return baseURL; }
    /** The address the requests go below: the options' service address when set, else the base address. */
    juce::URL getServiceURL() const;

    /** Starts the version check: after the start delay, the request runs in the background. False when
        nothing was started (one is already running); then no result comes. A request that cannot start
        (refused by the function below, or no thread) reports no update. */
    virtual bool startThread();

    /** Asked on the message thread when the start delay is over, right before the version request
        starts; false: no request, and the check reports no update. */
    void setBeforeVersionRequest (std::function<bool()> mayStart) { beforeVersionRequest = std::move (mayStart); }

    /** Fetches the change log in the background; the text reaches changeLogReceived. */
    virtual void startChangeLogDownload();

    /** Whether the last change-log fetch was refused: the service answered with a body that is no
        change log we can show (not strict UTF-8 text: a Latin-1 byte, a zero byte, UTF-16; or over
        the size cap). Its listeners get the change log as it was. */
    bool wasChangeLogRefused() const noexcept { return changeLogRefused; }

    bool isUpdateAvailable() const noexcept { return currentVersion < latestVersion; }
    bool isBusy() const noexcept { return busy; }
    const Version& getCurrentVersion() const noexcept { return currentVersion; }
    const Version& getLatestVersion() const noexcept { return latestVersion; }
    juce::int64 getLatestReleaseTime() const noexcept { return latestReleaseTime; }
    const juce::String& getChangeLog() const noexcept { return changeLog; }
    const Options& getOptions() const noexcept { return options; }

    /** "Grelm2/1.0.1-<host> (Linux)": the product, its version, the host and the system. */
    juce::String getUserAgent() const;

    //==============================================================================
    /** "1.0.2", "1.0.2 beta 3", "2.1": missing or non-numeric parts count as 0, a number too large for
        an int as the largest int; "beta" without a number is beta 0. */
    static Version parseVersion (const juce::String& text);

    struct VersionReply
    {
        Version latestVersion;
        juce::int64 latestReleaseTime = 0;
    };

    /** The version service's reply: "winVersion" (default "0.0.0") and "winReleaseDate" (milliseconds
        since 1970, default 0), keys in any case. */
    static VersionReply parseVersionReply (const juce::String& text);

    /** The change-log service's reply, or nothing when it is the site's not-found page. */
    static juce::String changeLogFromReply (const juce::String& text);

protected:
    PluginProcessor& getProcessor() const noexcept { return processor; }

    /** What background work hands back: run on the message thread, only while the checker exists. */
    using Delivery = std::function<void (UpdateChecker&)>;

    /** Runs `work` on a thread of its own that the checker does not wait for. The flag it gets turns true
        once this checker is gone (or JUCE shuts down); requests poll it to give up early. False when no
        thread could be started. JUCE's shutdown (the last plug-in instance going) waits for the threads
        still running, a second at most (see BackgroundWork in the .cpp). */
    bool launchInBackground (std::function<Delivery (const std::atomic<bool>& cancelled)> work);

    void sendUpdateCheckFinished (bool updateAvailable, juce::int64 latestReleaseTime);
    void sendChangeLogReceived (const juce::String& changeLog);

private:
    void startVersionRequest();


    PluginProcessor& processor;
    const Options options;
    const juce::String hostDescription;
    juce::ListenerList<Listener> listeners;
    juce::URL baseURL;
    Version currentVersion;
    Version latestVersion;
    juce::int64 latestReleaseTime = 0;
    juce::String changeLog;
    bool changeLogRefused = false;
    bool busy = false;
    std::function<bool()> beforeVersionRequest;
    DelayedCall startDelay { [this] { startVersionRequest(); } };
    const std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
};
} // namespace zv::pluginCore
