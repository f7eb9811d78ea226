/*
 * Decides whether the change log is fetched: always within a day of the latest release, otherwise
 * once the last fetch is a week old.
 */
#include "update/ChangeLogSchedule.h"

namespace zv::pluginCore::ChangeLogSchedule
{
bool isDue (std::int64_t now, std::int64_t latestReleaseTime, std::int64_t lastChangeLogTime) noexcept
{
    if (now < 0)
        return false;

    // now - freshReleaseMs cannot overflow for a non-negative now.
    if (latestReleaseTime > now - freshReleaseMs)
        return true;

    const auto lastFetch = (lastChangeLogTime < 0 || lastChangeLogTime > now) ? std::int64_t { 0 } : lastChangeLogTime;
    // With lastFetch 0, any now past the first week of 1970 is due.
    return now - lastFetch > refetchIntervalMs;
}
} // namespace zv::pluginCore::ChangeLogSchedule
