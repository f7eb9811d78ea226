#include "update/UpdateChecker.h"

#include "update/HttpGet.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>

namespace zv::pluginCore
{
namespace
{
    // Background work still running. Editors never wait for it; only unloading the library does (its
    // code must not vanish under a running thread), and only for a bounded time. Cancelled work ends
    // within about a second at most, so in practice this waits for nothing.
    class RunningWork
    {
    public:
        static RunningWork& get()
        {
            static RunningWork instance;
            return instance;
        }

        ~RunningWork()
        {
            std::unique_lock<std::mutex> lock (mutex);
            finished.wait_for (lock, std::chrono::seconds (15), [this] { return count == 0; });
        }

        void started()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++count;
        }

        void ended()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (--count == 0)
                finished.notify_all();
        }

    private:
        RunningWork() = default;

        std::mutex mutex;
        std::condition_variable finished;
        int count = 0;
    };

    constexpr const char* versionPath = "lastVersion.php";
    constexpr const char* changeLogPath = "changeLogWin.php";
    constexpr const char* notFoundSentence = "the page you're looking for is not available";

    /** The leading decimal digits of a trimmed text; none gives 0, too many the largest value. */
    template <typename Integer>
    Integer leadingNumber (const juce::String& text)
    {
        const auto utf8 = text.trim().toStdString();
        Integer value = 0;
        const auto [rest, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);

        if (error == std::errc::result_out_of_range && ! utf8.empty() && utf8.front() != '-')
            return std::numeric_limits<Integer>::max();

        return (error == std::errc() && value >= 0) ? value : Integer { 0 };
    }

    /** A whole decimal number, or the fallback when the text is anything else. */
    juce::int64 wholeNumber (const juce::String& text, juce::int64 fallback)
    {
        const auto utf8 = text.trim().toStdString();
        juce::int64 value = 0;
        const auto* end = utf8.data() + utf8.size();
        const auto [rest, error] = std::from_chars (utf8.data(), end, value);
        return (! utf8.empty() && error == std::errc() && rest == end) ? value : fallback;
    }

    bool sleepUnlessCancelled (int milliseconds, const std::atomic<bool>& cancelled)
    {
        for (int waited = 0; waited < milliseconds; waited += 5)
        {
            if (cancelled.load())
                return false;
            juce::Thread::sleep (juce::jmin (5, milliseconds - waited));
        }
        return ! cancelled.load();
    }
} // namespace

//==============================================================================
juce::String UpdateChecker::Version::toString() const
{
    auto text = juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
    if (isBeta)
        text << " beta " << betaNumber;
    return text;
}

UpdateChecker::Version UpdateChecker::parseVersion (const juce::String& text)
{
    Version version;
    juce::String numbers = text;

    if (const auto betaAt = text.indexOfIgnoreCase ("beta"); betaAt >= 0)
    {
        version.isBeta = true;
        version.betaNumber = leadingNumber<int> (text.substring (betaAt + 4));
        numbers = text.substring (0, betaAt);
    }

    juce::StringArray parts;
    parts.addTokens (numbers.trim(), ".", "\"");

    version.major = parts.size() > 0 ? leadingNumber<int> (parts[0]) : 0;
    version.minor = parts.size() > 1 ? leadingNumber<int> (parts[1]) : 0;
    version.patch = parts.size() > 2 ? leadingNumber<int> (parts[2]) : 0;
    return version;
}

UpdateChecker::VersionReply UpdateChecker::parseVersionReply (const juce::String& text)
{
    juce::StringPairArray values (true); // keys in any case

    juce::StringArray entries;
    entries.addTokens (text, ";", "\"");

    for (const auto& entry : entries)
    {
        const auto colon = entry.indexOfChar (':');
        if (colon < 0)
            values.set (entry, {});
        else
            values.set (entry.substring (0, colon), entry.substring (colon + 1));
    }

    VersionReply reply;
    reply.latestReleaseTime = wholeNumber (values.getValue ("winReleaseDate", "0"), 0);
    reply.latestVersion = parseVersion (values.getValue ("winVersion", "0.0.0"));
    return reply;
}

juce::String UpdateChecker::changeLogFromReply (const juce::String& text)
{
    return text.containsIgnoreCase (notFoundSentence) ? juce::String() : text;
}

//==============================================================================
UpdateChecker::UpdateChecker (PluginProcessor& processorToUse) : UpdateChecker (processorToUse, Options {})
{
}

UpdateChecker::UpdateChecker (PluginProcessor& processorToUse, Options optionsToUse)
    : processor (processorToUse),
      options (std::move (optionsToUse)),
      hostDescription (juce::PluginHostType().getHostDescription()),
      currentVersion (parseVersion (processorToUse.getVersionString (false)))
{
    RunningWork::get(); // built before any work starts, so it is destroyed after all of it
}

UpdateChecker::~UpdateChecker()
{
    cancelled->store (true);
    masterReference.clear();
}

void UpdateChecker::addListener (Listener* listener)
{
    listeners.add (listener);
}

void UpdateChecker::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

juce::URL UpdateChecker::getServiceURL() const
{
    return options.serviceURL.isEmpty() ? baseURL : options.serviceURL;
}

juce::String UpdateChecker::getUserAgent() const
{
    // Linux stands where the service expects the Windows version's name.
    return processor.getName() + "/" + processor.getVersionString (true) + "-" + hostDescription + " (Linux)";
}

bool UpdateChecker::startThread()
{
    if (busy)
        return false;

    // Everything the work needs is copied here, on the message thread: the work may outlive this
    // checker, its editor and the processor.
    HttpGetRequest request;
    request.url = getServiceURL().getChildURL (versionPath);
    request.userAgent = getUserAgent();
    request.connectionTimeoutMs = options.connectionTimeoutMs;
    request.maxRedirects = options.maxRedirects;
    request.deadlineMs = options.requestDeadlineMs;
    request.maxBodyBytes = options.maxVersionReplyBytes;

    busy = launchInBackground ([request, delay = options.startDelayMs] (const std::atomic<bool>& stop) -> Delivery
    {
        // Cancelled during the start delay: nothing is asked and nothing reported.
        if (! sleepUnlessCancelled (delay, stop))
            return nullptr;

        std::optional<VersionReply> parsed;

        try
        {
            const auto reply = httpGet (request, stop);

            if (reply.isOk())
                if (const auto text = bodyAsText (reply.body))
                    parsed = parseVersionReply (*text);
        }
        catch (...)
        {
            parsed.reset(); // out of memory or no thread for the watchdog: a failed check, reported as such
        }

        return [parsed] (UpdateChecker& checker)
        {
            checker.busy = false;

            // A failed request reports no update, with the values of before.
            if (parsed.has_value())
            {
                checker.latestVersion = parsed->latestVersion;
                checker.latestReleaseTime = parsed->latestReleaseTime;
            }

            checker.sendUpdateCheckFinished (parsed.has_value() && checker.isUpdateAvailable(), checker.latestReleaseTime);
        };
    });

    return busy;
}

void UpdateChecker::startChangeLogDownload()
{
    if (busy)
        return;

    HttpGetRequest request;
    request.url = getServiceURL().getChildURL (changeLogPath);
    request.userAgent = getUserAgent();
    request.connectionTimeoutMs = options.connectionTimeoutMs;
    request.maxRedirects = options.maxRedirects;
    request.deadlineMs = options.requestDeadlineMs;
    request.maxBodyBytes = options.maxChangeLogBytes;

    busy = launchInBackground ([request] (const std::atomic<bool>& stop) -> Delivery
    {
        std::optional<juce::String> text;

        try
        {
            const auto reply = httpGet (request, stop);

            if (reply.isOk())
                if (auto body = bodyAsText (reply.body))
                    text = changeLogFromReply (*body);
        }
        catch (...)
        {
            text.reset();
        }

        return [text] (UpdateChecker& checker)
        {
            checker.busy = false;

            // A failed fetch leaves the change log as it was.
            if (text.has_value())
                checker.changeLog = *text;

            checker.sendChangeLogReceived (checker.changeLog);
        };
    });
}

bool UpdateChecker::launchInBackground (std::function<Delivery (const std::atomic<bool>&)> work)
{
    auto& running = RunningWork::get();
    running.started();

    const auto launched = juce::Thread::launch ([work = std::move (work),
                                                 stop = cancelled,
                                                 owner = juce::WeakReference<UpdateChecker> (this),
                                                 &running]() mutable
    {
        juce::Thread::setCurrentThreadName ("Web Updater");
        Delivery delivery;

        try
        {
            delivery = work (*stop);
        }
        catch (...)
        {
            delivery = nullptr; // a failed request reports nothing
        }

        if (delivery != nullptr && ! stop->load())
        {
            juce::MessageManager::callAsync ([owner, delivery = std::move (delivery)]
            {
                if (auto* checker = owner.get())
                    delivery (*checker);
            });
        }

        // Nothing of ours may run after the count drops: let go of every capture first.
        work = nullptr;
        stop.reset();
        owner = nullptr;
        running.ended();
    });

    if (! launched)
        running.ended();

    return launched;
}

void UpdateChecker::sendUpdateCheckFinished (bool updateAvailable, juce::int64 releaseTime)
{
    listeners.call ([&] (Listener& l) { l.updateCheckFinished (this, updateAvailable, releaseTime); });
}

void UpdateChecker::sendChangeLogReceived (const juce::String& text)
{
    listeners.call ([&] (Listener& l) { l.changeLogReceived (this, text); });
}
} // namespace zv::pluginCore
