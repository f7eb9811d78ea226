#include "update/UpdateCheckGate.h"

#include "platform/Platform.h"
#include "utilities/SafeXml.h"
#include "utilities/SharedInstance.h"

#include <charconv>
#include <cstdio>

namespace zv::pluginCore
{
namespace
{
    const juce::String lastAttemptKey { "lastAttemptTime" };
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";

    // The marker holds one number; anything much larger is not ours.
    constexpr std::size_t maxMarkerBytes = 64 * 1024;

    /** Writes the marker beside itself and renames it into place, so that another process reads the
        old marker or the new one, never half of one. It is not synced to disk: that can hold the
        calling (message) thread for many milliseconds, and a marker lost in a crash costs one more
        check at most. */
    bool replaceMarker (const juce::File& target, const juce::String& text)
    {
        const auto temporary = target.getSiblingFile ("." + target.getFileName() + "."
                                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                      + ".tmp");
        bool written = false;
        {
            juce::FileOutputStream out (temporary, 0); // unbuffered: every write reports its error
            written = out.openedOk() && out.writeText (text, false, false, "\n") && out.getStatus().wasOk();
        }

        // rename() replaces the old marker in one step (JUCE's move deletes it first).
        if (written && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        temporary.deleteFile();
        return false;
    }

    juce::int64 parseWholeNumber (const juce::String& text)
    {
        const auto utf8 = text.trim().toStdString();
        juce::int64 value = 0;
        const auto* end = utf8.data() + utf8.size();
        const auto [rest, error] = std::from_chars (utf8.data(), end, value);
        return (! utf8.empty() && error == std::errc() && rest == end) ? value : 0;
    }
} // namespace

UpdateCheckGate::Ticket::Ticket (Ticket&& other) noexcept
    : gate (std::exchange (other.gate, nullptr)), dayClaimed (std::exchange (other.dayClaimed, false))
{
}

UpdateCheckGate::Ticket& UpdateCheckGate::Ticket::operator= (Ticket&& other) noexcept
{
    if (this != &other)
    {
        release();
        gate = std::exchange (other.gate, nullptr);
        dayClaimed = std::exchange (other.dayClaimed, false);
    }
    return *this;
}

UpdateCheckGate::Ticket::~Ticket()
{
    release();
}

void UpdateCheckGate::Ticket::release() noexcept
{
    dayClaimed = false;
    if (auto* owner = std::exchange (gate, nullptr))
        owner->endCheck();
}

bool UpdateCheckGate::Ticket::claimDay()
{
    if (gate == nullptr)
        return false;

    if (! dayClaimed)
        dayClaimed = gate->claimForRunningCheck();

    return dayClaimed;
}

//==============================================================================
UpdateCheckGate::UpdateCheckGate() : UpdateCheckGate (Config {})
{
}

UpdateCheckGate::UpdateCheckGate (Config configToUse) : config (std::move (configToUse))
{
    if (! config.clock)
        config.clock = [] { return juce::Time::getCurrentTime(); };
}

UpdateCheckGate::~UpdateCheckGate() = default;

std::shared_ptr<UpdateCheckGate> UpdateCheckGate::getSharedInstance()
{
    return pluginCore::getSharedWhileHeld<UpdateCheckGate>();
}

//==============================================================================
bool UpdateCheckGate::isDue (juce::int64 now, juce::int64 lastAttempt) noexcept
{
    if (lastAttempt <= 0 || lastAttempt > now)
        return true;

    // 0 < lastAttempt <= now here, so the difference cannot overflow.
    return now - lastAttempt >= checkIntervalMs;
}

std::optional<UpdateCheckGate::Ticket> UpdateCheckGate::tryBeginCheck()
{
    const juce::ScopedLock scope (lock);

    if (checkRunning)
        return std::nullopt;

    const auto now = config.clock().toMilliseconds();

    // The first look needs no lock between processes: the claim (Ticket::claimDay) reads the file again
    // under it.
    if (! lastAttemptLoaded)
    {
        lastAttemptTime = readMarkerTime (getMarkerFile());
        lastAttemptLoaded = true;
    }

    if (! isDue (now, lastAttemptTime))
        return std::nullopt;

    checkRunning = true;
    return Ticket (*this);
}

bool UpdateCheckGate::claimForRunningCheck()
{
    const juce::ScopedLock scope (lock);
    return checkRunning && claimInMarkerFile();
}

bool UpdateCheckGate::claimInMarkerFile()
{
    const auto markerFile = getMarkerFile();

    if (markerFile == juce::File())
        return false;

    // Another process holding the lock is in the middle of its own claim: it takes the day.
    juce::InterProcessLock processLock (getInterProcessLockName());
    if (! processLock.enter (0))
        return false;

    struct LeaveAtEnd
    {
        juce::InterProcessLock& held;
        ~LeaveAtEnd() { held.exit(); }
    } leaveAtEnd { processLock };

    if (! markerFile.getParentDirectory().createDirectory())
        return false;

    // The time is read under the lock: taken before it, another process's claim made in between would
    // lie in this one's future, which counts as long ago, and both would spend the day.
    const auto now = config.clock().toMilliseconds();

    // Another process may have claimed the day since this gate last looked.
    lastAttemptTime = readMarkerTime (markerFile);
    lastAttemptLoaded = true;

    if (! isDue (now, lastAttemptTime))
        return false;

    juce::XmlElement document (fileTag);
    auto* value = document.createNewChildElement (valueTag);
    value->setAttribute ("name", lastAttemptKey);
    value->setAttribute ("val", juce::String (now));

    if (! replaceMarker (markerFile, document.toString()))
        return false;

    lastAttemptTime = now;
    return true;
}

juce::int64 UpdateCheckGate::readMarkerTime (const juce::File& markerFile)
{
    const auto text = SafeXml::readTextFile (markerFile, maxMarkerBytes);
    if (! text.has_value())
        return 0;

    SafeXmlLimits limits;
    limits.maxBytes = maxMarkerBytes;
    limits.maxDepth = 4;

    const auto document = SafeXml::parse (*text, fileTag, limits);
    if (document == nullptr)
        return 0;

    for (auto* e : document->getChildWithTagNameIterator (valueTag))
        if (e->getStringAttribute ("name") == lastAttemptKey)
            return parseWholeNumber (e->getStringAttribute ("val"));

    return 0;
}

//==============================================================================
juce::PropertiesFile::Options UpdateCheckGate::getPropertiesFileOptions() const
{
    juce::PropertiesFile::Options options;
    options.applicationName = config.applicationName;
    options.folderName = config.companyName + juce::File::getSeparatorString() + config.applicationName;
    options.filenameSuffix = "updatecheck";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File UpdateCheckGate::getMarkerFile() const
{
    const auto options = getPropertiesFileOptions();
    const auto fileName = options.applicationName + "." + options.filenameSuffix;

    if (config.folder != juce::File())
        return config.folder.getChildFile (fileName);

    // The same user folder as the settings file (JUCE's own default on Linux would be the home folder).
    const auto base = platform::Platform::getUserApplicationDataFolder();
    if (base == juce::File())
        return {};

    return base.getChildFile (options.folderName).getChildFile (fileName);
}

juce::String UpdateCheckGate::getInterProcessLockName() const
{
    const auto hash = static_cast<juce::uint64> (getMarkerFile().getFullPathName().hashCode64());
    return "ZelvarUpdateCheck_" + juce::String::toHexString (hash);
}

//==============================================================================
bool UpdateCheckGate::isCheckRunning() const
{
    const juce::ScopedLock scope (lock);
    return checkRunning;
}

std::optional<UpdateCheckGate::Ticket> UpdateCheckGate::beginCheck()
{
    const juce::ScopedLock scope (lock);

    if (checkRunning)
        return std::nullopt;

    checkRunning = true;
    return Ticket (*this);
}

void UpdateCheckGate::endCheck() noexcept
{
    const juce::ScopedLock scope (lock);
    checkRunning = false;
}
} // namespace zv::pluginCore
