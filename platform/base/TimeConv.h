#pragma once
// FILETIME and SYSTEMTIME and their conversions. FILETIME counts 100-nanosecond
// ticks since 1601-01-01 UTC. Local time is the system time zone from the tz
// database (TZ, else /etc/localtime), with the offset in force at the date being
// converted, so a summer date converts with summer time whatever today is.
// Invalid input (a month 13, a tick count with the top bit set, null pointers)
// answers FALSE with ERROR_INVALID_PARAMETER as the last error.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
/// A local time that occurs twice (clocks going back) is taken as the later, standard-time
/// one; one that does not exist (clocks going forward) is read with the offset before the change.
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);

/// Only the system time zone is available: zone must be null (else FALSE, ERROR_NOT_SUPPORTED).
struct TIME_ZONE_INFORMATION;
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc, SYSTEMTIME* local);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local, SYSTEMTIME* utc);

void GetSystemTime(SYSTEMTIME* systemTime);
void GetLocalTime(SYSTEMTIME* localTime);
void GetSystemTimeAsFileTime(FILETIME* fileTime);
/// -1, 0 or 1; a null pointer counts as the zero time.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

namespace orquil::time {

/// While one lives on a thread, the UTC-to-local conversions made there take the zone's offset
/// once for each hour of UTC asked for more than once, once it holds at both ends of the hour,
/// instead of asking the zone for every time: a folder listing converts the times of every item.
/// An hour with a change of offset inside it is asked time by time. Each one asks the zone afresh,
/// so a zone changed since the last listing is the one a new listing sees.
class LocalOffsetsOfOneListing {
public:
    LocalOffsetsOfOneListing();
    ~LocalOffsetsOfOneListing();
    LocalOffsetsOfOneListing(const LocalOffsetsOfOneListing&) = delete;
    LocalOffsetsOfOneListing& operator=(const LocalOffsetsOfOneListing&) = delete;

    /// Seconds east of UTC in force at the UTC second.
    std::int64_t OffsetAt(std::int64_t unixSeconds);

private:
    enum class Known : std::uint8_t { Nothing, OneSecond, WholeHour, ChangeInside };
    struct Hour {
        std::int64_t hour = 0;
        std::int64_t second = 0;
        std::int32_t offset = 0;
        Known known = Known::Nothing;
    };
    static constexpr std::size_t kHours = 64;
    Hour m_hours[kHours];
    LocalOffsetsOfOneListing* m_outer = nullptr;
};

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
/// 1970-01-01 00:00 UTC as a FILETIME tick count.
inline constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000ull;

constexpr std::uint64_t ToTicks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

constexpr FILETIME FromTicks(std::uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

/// False for times before 1601.
bool TimeTToFileTime(std::time_t time, FILETIME& out);
/// Whole seconds, rounded down.
std::time_t FileTimeToTimeT(const FILETIME& time);

/// Sub-tick nanoseconds are dropped. False for times before 1601 or a malformed tv_nsec.
bool TimespecToFileTime(const timespec& time, FILETIME& out);
timespec FileTimeToTimespec(const FILETIME& time);

/// False when the time lies outside the other type's range.
bool FileTimeTypeToFileTime(std::filesystem::file_time_type time, FILETIME& out);
bool FileTimeToFileTimeType(const FILETIME& time, std::filesystem::file_time_type& out);

} // namespace orquil::time

/// True below one millisecond: such a time is no date.
bool IsFileTimeEmpty(const FILETIME& time);
/// True when the two times differ at millisecond precision.
bool FileTimesDifferByMs(const FILETIME& a, const FILETIME& b);
/// Converts; an empty time (or one that does not convert) gives an all-zero SYSTEMTIME.
void FileTimeToSystemTimeOrZero(const FILETIME& time, SYSTEMTIME* out);
/// The current UTC time.
FILETIME GetCurrentFileTimeUtc();
