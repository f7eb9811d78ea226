/*
 * Asks a web service for the latest version and for its change log, each as one background HTTP
 * GET whose result is applied on the message thread. startThread marks the checker busy and sends
 * the version request at once, or starts startDelay when a delay is set. The reply's key:value
 * pairs become latestVersion and latestReleaseTime, and listeners hear whether an update is
 * available. startChangeLogDownload shares the busy flag, so neither starts while the other runs.
 * The background work sees only copies and the cancelled flag, and reaches the checker through a
 * weak reference.
 */
#include "update/UpdateChecker.h"

#include "framework/BackgroundWork.h"
#include "update/HttpGet.h"

#include <charconv>
#include <limits>
#include <optional>

namespace zv::pluginCore
{
namespace
{
    constexpr const char* versionPath = "lastVersion.php";
    constexpr const char* changeLogPath = "changeLogWin.php";
    // A change-log reply containing this sentence, in any case, is taken as the not-found page and
    // gives an empty log.
    constexpr const char* notFoundSentence = "the page you're looking for is not available";

    /** The leading decimal digits of a trimmed text; none gives 0, too many the largest value. */
    template <typename Integer>
    Integer leadingNumber (const juce::String& text)
    {
        const auto utf8 = text.trim().toStdString();
        Integer value = 0;
        const auto [rest, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);

        // Only a positive overflow saturates: "99999999999" as int gives the maximum,
        // "-99999999999" falls to the zero below.
        if (error == std::errc::result_out_of_range && ! utf8.empty() && utf8.front() != '-')
            return std::numeric_limits<Integer>::max();

        // from_chars stops at the first non-digit, so "3rc" gives 3; text starting with a
        // non-digit such as "v3", or a negative number, gives 0.
        return (error == std::errc() && value >= 0) ? value : Integer { 0 };
    }

    /** A whole decimal number, or the fallback when the text is anything else. */
    juce::int64 wholeNumber (const juce::String& text, juce::int64 fallback)
    {
        const auto utf8 = text.trim().toStdString();
        juce::int64 value = 0;
        const auto* end = utf8.data() + utf8.size();
        const auto [rest, error] = std::from_chars (utf8.data(), end, value);
        // Unlike leadingNumber, the whole trimmed text must be the number: "12ab", an empty text
        // or an overflow give the fallback.
        return (! utf8.empty() && error == std::errc() && rest == end) ? value : fallback;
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

    // "beta" is found in any case: "1.2.3 Beta 4" gives betaNumber 4 from " 4" and the numbers
    // from "1.2.3 ".
    if (const auto betaAt = text.indexOfIgnoreCase ("beta"); betaAt >= 0)
    {
        version.isBeta = true;
        version.betaNumber = leadingNumber<int> (text.substring (betaAt + 4));
        numbers = text.substring (0, betaAt);
    }

    juce::StringArray parts;
    // Dots inside double quotes do not split; missing parts stay 0 and parts past the third are
    // ignored, so "2.1" gives 2.1.0.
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
    // Entries split at semicolons outside double quotes, each at its first colon; an entry without
    // a colon becomes a key with an empty value, and a repeated key keeps its last value.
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
    // Values are trimmed by the number readers but keys are not: "winReleaseDate: 42" gives 42,
    // while " winReleaseDate:42" is not found and gives 0.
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
}

// The stopped timer starts no request, the set flag makes running work give up and post nothing,
// and clearing the weak references turns deliveries already posted into no-ops.
UpdateChecker::~UpdateChecker()
{
    startDelay.stop();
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
    // One busy flag covers the delay, the version request and a change-log download, so a second
    // call meanwhile returns false.
    if (busy)
        return false;

    busy = true;

    if (options.startDelayMs > 0)
        startDelay.start (options.startDelayMs);
    else
        startVersionRequest();

    return true;
}

void UpdateChecker::startVersionRequest()
{
    // Reports no update with the release time already held, so the check ends with a report even
    // when no request goes out.
    const auto reportNoUpdate = [this]
    {
        busy = false;
        sendUpdateCheckFinished (false, latestReleaseTime);
    };

    // Returning false ends the check before any network traffic.
    if (beforeVersionRequest != nullptr && ! beforeVersionRequest())
        return reportNoUpdate();

    // Everything the work needs is copied here, on the message thread: the work may outlive this
    // checker, its editor and the processor.
    HttpGetRequest request;
    request.url = getServiceURL().getChildURL (versionPath);
    request.userAgent = getUserAgent();
    request.connectionTimeoutMs = options.connectionTimeoutMs;
    request.maxRedirects = options.maxRedirects;
    request.deadlineMs = options.requestDeadlineMs;
    request.maxBodyBytes = options.maxVersionReplyBytes;

    const auto launched = launchInBackground ([request] (const std::atomic<bool>& stop) -> Delivery
    {
        std::optional<VersionReply> parsed;

        try
        {
            const auto reply = httpGet (request, stop);

            // A non-2xx, too large, failed or non-UTF-8 reply leaves parsed empty.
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

            // Only a parsed reply can announce an update; after a failure the release time sent is
            // the one of before.
            checker.sendUpdateCheckFinished (parsed.has_value() && checker.isUpdateAvailable(), checker.latestReleaseTime);
        };
    });

    // With no work launched no delivery will clear busy, so it is cleared and reported here.
    if (! launched)
        reportNoUpdate();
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

    // busy takes the launch result, so a failed launch leaves it clear and sends listeners
    // nothing.
    busy = launchInBackground ([request] (const std::atomic<bool>& stop) -> Delivery
    {
        std::optional<juce::String> text;
        bool refused = false;

        try
        {
            const auto reply = httpGet (request, stop);

            // The service answered, with something that cannot be shown.
            refused = reply.outcome == HttpGetReply::Outcome::tooLarge;

            // A 2xx body that is not valid UTF-8 is refused too; a timeout, failure or non-2xx
            // status leaves refused false and text empty.
            if (reply.isOk())
            {
                if (auto body = bodyAsText (reply.body))
                    text = changeLogFromReply (*body);
                else
                    refused = true;
            }
        }
        catch (...)
        {
            text.reset();
            refused = false;
        }

        return [text, refused] (UpdateChecker& checker)
        {
            checker.busy = false;
            // Set on every delivery, so a later good fetch clears an earlier refusal.
            checker.changeLogRefused = refused;

            // A failed or refused fetch leaves the change log as it was.
            if (text.has_value())
                checker.changeLog = *text;

            // After a failure listeners get the previous log, which may be empty.
            checker.sendChangeLogReceived (checker.changeLog);
        };
    });
}

bool UpdateChecker::launchInBackground (std::function<Delivery (const std::atomic<bool>&)> work)
{
    // The thread owns the work, its own handle to the cancelled flag and a weak reference, never a
    // plain pointer to the checker.
    auto run = [work = std::move (work), stop = cancelled, owner = juce::WeakReference<UpdateChecker> (this)]() mutable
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

        // A flag set before this test stops the post; one set after it is caught by the weak
        // reference.
        if (delivery != nullptr && ! stop->load())
        {
            juce::MessageManager::callAsync ([owner, delivery = std::move (delivery)]
            {
                // Runs on the message thread; a checker destroyed since the post gives null and
                // the result is dropped.
                if (auto* checker = owner.get())
                    delivery (*checker);
            });
        }
    };

    // A stopped request gives up within milliseconds (see HttpGet); the bound is for one that would not.
    return BackgroundWork::launch (std::move (run), cancelled, 1000);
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
