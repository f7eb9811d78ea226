#pragma once

#include <cstdint>

namespace zv::pluginCore::ChangeLogSchedule
{
constexpr std::int64_t freshReleaseMs = 86'400'000;   ///< a release younger than a day always shows its log
constexpr std::int64_t refetchIntervalMs = 604'800'000; ///< otherwise the log is fetched at most once a week

/** Whether the change log is fetched now (all times in milliseconds since 1970).

    A last-fetch time in the future (a clock set back, an edited settings file) or below zero counts as
    never fetched: otherwise it would block the log for ever. No sum here can overflow, whatever the
    values. */
bool isDue (std::int64_t now, std::int64_t latestReleaseTime, std::int64_t lastChangeLogTime) noexcept;
} // namespace zv::pluginCore::ChangeLogSchedule
