/*
 * Converts between FILETIME, SYSTEMTIME, time_t, timespec and the file clock of the C++ library,
 * and between UTC and local time. Nearly everything passes through one 64-bit count of
 * 100-nanosecond ticks since 1601: helpers work on ticks, and the public functions check pointers,
 * call them and set the last error on failure. Local time comes from the system's zone rules for
 * the instant in question, not from today's offset. An object can keep such offsets for the thread
 * while it lives, and conversions from UTC to local time then ask it first.
 */
#include "platform/base/TimeConv.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

#include <chrono>
#include <cstdint>
#include <limits>

namespace chrono = std::chrono;

namespace {

constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kTicksPerDay = 86'400 * orquil::time::kTicksPerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDays = 134'774;
// FILETIME values with the top bit set are not times.
constexpr std::uint64_t kMaxTicks = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Lets a function set the error and return FALSE in one statement.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

bool TicksToSystemTime(std::uint64_t ticks, SYSTEMTIME& out)
{
    if (ticks > kMaxTicks)
        return false;
    const auto signedTicks = static_cast<std::int64_t>(ticks);
    // Ticks are not negative here, so plain division and remainder split them into whole days and
    // the time within the day.
    const std::int64_t days = signedTicks / kTicksPerDay;
    std::int64_t rest = signedTicks % kTicksPerDay;
    const chrono::sys_days date{chrono::days{days - kEpochDays}};
    const chrono::year_month_day ymd{date};
    out.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    out.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    out.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    // c_encoding counts from Sunday as 0, just as wDayOfWeek does.
    out.wDayOfWeek = static_cast<WORD>(chrono::weekday{date}.c_encoding());
    out.wHour = static_cast<WORD>(rest / (3600 * orquil::time::kTicksPerSecond));
    rest %= 3600 * orquil::time::kTicksPerSecond;
    out.wMinute = static_cast<WORD>(rest / (60 * orquil::time::kTicksPerSecond));
    rest %= 60 * orquil::time::kTicksPerSecond;
    out.wSecond = static_cast<WORD>(rest / orquil::time::kTicksPerSecond);
    rest %= orquil::time::kTicksPerSecond;
    // Anything below a millisecond is dropped, so converting back may give a slightly smaller tick
    // count.
    out.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
    return true;
}

bool SystemTimeToTicks(const SYSTEMTIME& time, std::uint64_t& out)
{
    // The year 1601 is where the ticks start, and 30827 is the last year that fits whole into a
    // signed 64-bit count. wDayOfWeek is not looked at.
    if (time.wYear < 1601 || time.wYear > 30827 || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 ||
        time.wMilliseconds > 999)
        return false;
    const chrono::year_month_day ymd{chrono::year{time.wYear}, chrono::month{time.wMonth}, chrono::day{time.wDay}};
    // Turns away days that the month does not have, such as 30 February.
    if (!ymd.ok())
        return false;
    // For 1970-01-01 the library gives day 0, so days is 134774 and seconds at midnight is
    // 11644473600.
    const std::int64_t days = chrono::sys_days{ymd}.time_since_epoch().count() + kEpochDays;
    const std::int64_t seconds = days * 86'400 + time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
    out =
        static_cast<std::uint64_t>(seconds * orquil::time::kTicksPerSecond + time.wMilliseconds * kTicksPerMillisecond);
    return true;
}

// Rounds towards minus infinity, where '/' rounds towards zero. Times before 1970 need this:
// second -1 lies in hour -1, but -1 / 3600 is 0. b must not be 0.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Seconds east of UTC in force at the given UTC second.
std::int64_t OffsetAt(std::int64_t unixSeconds)
{
    const auto time = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    // If the system cannot break the time down, it is treated as UTC.
    if (!::localtime_r(&time, &parts))
        return 0;
    return parts.tm_gmtoff;
}

std::int64_t TicksToUnixSeconds(std::uint64_t ticks)
{
    // The cast to signed needs ticks of at most kMaxTicks, which both callers check first. Half a
    // second before 1970 gives -1.
    return FloorDivide(static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(orquil::time::kUnixEpochTicks),
                       orquil::time::kTicksPerSecond);
}

bool ShiftTicks(std::uint64_t ticks, std::int64_t seconds, std::uint64_t& out)
{
    std::int64_t shifted = 0;
    // A zone west of UTC can push a time in the first hours of 1601 below zero, and one to the
    // east can push a late time past the signed range; both are refused.
    if (__builtin_add_overflow(static_cast<std::int64_t>(ticks), seconds * orquil::time::kTicksPerSecond, &shifted) ||
        shifted < 0)
        return false;
    out = static_cast<std::uint64_t>(shifted);
    return true;
}

// The innermost listing object alive on this thread, or null. Its constructor and destructor set
// and restore it, so such objects must end in the reverse order of their creation and on the
// thread that made them.
thread_local orquil::time::LocalOffsetsOfOneListing* t_listingOffsets = nullptr;

bool UtcToLocalTicks(std::uint64_t utc, std::uint64_t& local)
{
    if (utc > kMaxTicks)
        return false;
    const std::int64_t seconds = TicksToUnixSeconds(utc);
    // utc is taken by value, so a caller may pass the same variable for both arguments.
    return ShiftTicks(utc, t_listingOffsets ? t_listingOffsets->OffsetAt(seconds) : OffsetAt(seconds), local);
}

bool LocalToUtcTicks(std::uint64_t local, std::uint64_t& utc)
{
    if (local > kMaxTicks)
        return false;
    // No zone is more than a day from UTC, so the offsets a day either side bracket
    // the instant; each gives a candidate that is right when it maps back to local.
    const std::int64_t localSeconds = TicksToUnixSeconds(local);
    const std::int64_t before = OffsetAt(localSeconds - 86'400);
    const std::int64_t after = OffsetAt(localSeconds + 86'400);
    // Say a zone goes from +3600 to +7200 at 01:00 UTC. Local 02:30 is skipped: less 3600 it is
    // 01:30 UTC, where 7200 holds, and less 7200 it is 00:30, where 3600 holds. Neither fits, so
    // before is used and the result, 01:30 UTC, reads as 03:30.
    const bool beforeFits = OffsetAt(localSeconds - before) == before;
    const bool afterFits = OffsetAt(localSeconds - after) == after;
    std::int64_t offset = before; // also for a local time skipped by the change
    // When the same zone goes back at 01:00 UTC, local 02:30 happens twice, at 00:30 and at 01:30
    // UTC. Both offsets fit, and the smaller one gives the later instant.
    if (afterFits && (!beforeFits || localSeconds - after > localSeconds - before))
        offset = after; // of two fitting instants, the later one (standard time)
    return ShiftTicks(local, -offset, utc);
}

std::uint64_t NowTicks()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Starts at zero, which is what remains if the clock's value cannot be held as a FILETIME.
    FILETIME out{};
    orquil::time::TimespecToFileTime(now, out);
    return orquil::time::ToTicks(out);
}

} // namespace

namespace orquil::time {

// m_outer takes the old pointer before the body replaces it, so listings can nest.
LocalOffsetsOfOneListing::LocalOffsetsOfOneListing() : m_outer(t_listingOffsets)
{
    t_listingOffsets = this;
}

LocalOffsetsOfOneListing::~LocalOffsetsOfOneListing()
{
    t_listingOffsets = m_outer;
}

// Keeps what is known about an hour in a table slot, and learns more about it only when the hour
// is asked for again. The leading :: on the inner calls matters: without it the name would mean
// this member, which would call itself.
std::int64_t LocalOffsetsOfOneListing::OffsetAt(std::int64_t unixSeconds)
{
    const std::int64_t hour = FloorDivide(unixSeconds, 3600);
    // Hours that share a slot push each other out, which the hour test below detects. The cast to
    // unsigned keeps the index in range for hours before 1970.
    Hour& kept = m_hours[static_cast<std::uint64_t>(hour) % kHours];
    if (kept.known == Known::Nothing || kept.hour != hour) {
        // A time alone in its hour costs no more than without the listing.
        const std::int64_t offset = ::OffsetAt(unixSeconds);
        kept = {hour, unixSeconds, static_cast<std::int32_t>(offset), Known::OneSecond};
        return offset;
    }
    switch (kept.known) {
    case Known::WholeHour: return kept.offset;
    case Known::OneSecond: {
        if (kept.second == unixSeconds)
            return kept.offset;
        // Asked again within the hour: an offset the same at both ends holds all through it, as no
        // zone changes its clocks twice within an hour.
        const std::int64_t first = ::OffsetAt(hour * 3600);
        if (first == ::OffsetAt(hour * 3600 + 3599)) {
            kept.offset = static_cast<std::int32_t>(first);
            kept.known = Known::WholeHour;
            return first;
        }
        // The clocks change within this hour, so no single offset holds for it and each further
        // question goes to the system. Zones whose offset is not in whole hours can change in the
        // middle of a UTC hour.
        kept.known = Known::ChangeInside;
        return ::OffsetAt(unixSeconds);
    }
    default: return ::OffsetAt(unixSeconds);
    }
}

} // namespace orquil::time

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    if (!fileTime || !systemTime)
        return Fail(ERROR_INVALID_PARAMETER);
    // Filled apart from the caller's structure, which therefore keeps its content when the
    // conversion fails.
    SYSTEMTIME result;
    if (!TicksToSystemTime(orquil::time::ToTicks(*fileTime), result))
        return Fail(ERROR_INVALID_PARAMETER);
    *systemTime = result;
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime)
{
    if (!systemTime || !fileTime)
        return Fail(ERROR_INVALID_PARAMETER);
    std::uint64_t ticks = 0;
    if (!SystemTimeToTicks(*systemTime, ticks))
        return Fail(ERROR_INVALID_PARAMETER);
    *fileTime = orquil::time::FromTicks(ticks);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (!utc || !local)
        return Fail(ERROR_INVALID_PARAMETER);
    std::uint64_t ticks = 0;
    // The offset is the one in force at the file's own time, so a summer date keeps its summer
    // offset when looked at in winter.
    if (!UtcToLocalTicks(orquil::time::ToTicks(*utc), ticks))
        return Fail(ERROR_INVALID_PARAMETER);
    *local = orquil::time::FromTicks(ticks);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    if (!local || !utc)
        return Fail(ERROR_INVALID_PARAMETER);
    std::uint64_t ticks = 0;
    // Not an exact inverse: of a local time that occurs twice the later instant is chosen, so the
    // earlier one does not survive the round trip.
    if (!LocalToUtcTicks(orquil::time::ToTicks(*local), ticks))
        return Fail(ERROR_INVALID_PARAMETER);
    *utc = orquil::time::FromTicks(ticks);
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc, SYSTEMTIME* local)
{
    // Only a null zone is supported, meaning the zone of the system; any other is refused before
    // the remaining arguments are looked at.
    if (zone)
        return Fail(ERROR_NOT_SUPPORTED);
    if (!utc || !local)
        return Fail(ERROR_INVALID_PARAMETER);
    std::uint64_t ticks = 0;
    SYSTEMTIME result;
    // Each step runs only if the one before succeeded, and ticks goes from UTC to local in place.
    if (!SystemTimeToTicks(*utc, ticks) || !UtcToLocalTicks(ticks, ticks) || !TicksToSystemTime(ticks, result))
        return Fail(ERROR_INVALID_PARAMETER);
    *local = result;
    return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local, SYSTEMTIME* utc)
{
    if (zone)
        return Fail(ERROR_NOT_SUPPORTED);
    if (!local || !utc)
        return Fail(ERROR_INVALID_PARAMETER);
    std::uint64_t ticks = 0;
    SYSTEMTIME result;
    // The same chain the other way round, with the choices LocalToUtcTicks makes for skipped and
    // repeated times.
    if (!SystemTimeToTicks(*local, ticks) || !LocalToUtcTicks(ticks, ticks) || !TicksToSystemTime(ticks, result))
        return Fail(ERROR_INVALID_PARAMETER);
    *utc = result;
    return TRUE;
}

void GetSystemTime(SYSTEMTIME* systemTime)
{
    if (systemTime)
        TicksToSystemTime(NowTicks(), *systemTime);
}

void GetLocalTime(SYSTEMTIME* localTime)
{
    std::uint64_t ticks = 0;
    // On failure the caller's structure is left as it was, with no sign of the failure.
    if (localTime && UtcToLocalTicks(NowTicks(), ticks))
        TicksToSystemTime(ticks, *localTime);
}

void GetSystemTimeAsFileTime(FILETIME* fileTime)
{
    if (fileTime)
        *fileTime = orquil::time::FromTicks(NowTicks());
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // A null pointer counts as time 0, and the unsigned comparison orders the full 64-bit range.
    const std::uint64_t left = a ? orquil::time::ToTicks(*a) : 0;
    const std::uint64_t right = b ? orquil::time::ToTicks(*b) : 0;
    return left < right ? -1 : (left > right ? 1 : 0);
}

namespace orquil::time {

bool TimeTToFileTime(std::time_t time, FILETIME& out)
{
    timespec value{};
    value.tv_sec = time;
    return TimespecToFileTime(value, out);
}

std::time_t FileTimeToTimeT(const FILETIME& time)
{
    // A fraction of a second is rounded down, also before 1970.
    return FileTimeToTimespec(time).tv_sec;
}

bool TimespecToFileTime(const timespec& time, FILETIME& out)
{
    if (time.tv_nsec < 0 || time.tv_nsec >= 1'000'000'000)
        return false;
    // Seconds before 1601 or past the 64-bit tick range cannot be held.
    constexpr std::int64_t kFirstSecond = -static_cast<std::int64_t>(kUnixEpochTicks / kTicksPerSecond);
    // The one second taken off leaves room for the fraction added below, so the sum cannot wrap
    // around.
    constexpr std::int64_t kLastSecond =
        static_cast<std::int64_t>((std::numeric_limits<std::uint64_t>::max() - kUnixEpochTicks) / kTicksPerSecond) - 1;
    const auto seconds = static_cast<std::int64_t>(time.tv_sec);
    if (seconds < kFirstSecond || seconds > kLastSecond)
        return false;
    // tv_nsec counts forward from its second, so it is added for times before 1970 too. Less than
    // 100 nanoseconds is dropped: 150 becomes one tick.
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds - kFirstSecond) * kTicksPerSecond +
                                static_cast<std::uint64_t>(time.tv_nsec / 100);
    out = FromTicks(ticks);
    return true;
}

timespec FileTimeToTimespec(const FILETIME& time)
{
    const std::uint64_t ticks = ToTicks(time);
    timespec out{};
    // Dividing before the epoch is taken away keeps the fraction positive. Half a second before
    // 1970 gives tv_sec -1 and tv_nsec 500000000.
    out.tv_sec = static_cast<std::time_t>(static_cast<std::int64_t>(ticks / kTicksPerSecond) -
                                          static_cast<std::int64_t>(kUnixEpochTicks / kTicksPerSecond));
    out.tv_nsec = static_cast<long>(ticks % kTicksPerSecond) * 100;
    return out;
}

namespace {

// Nanoseconds from the Unix epoch to the file clock's epoch.
std::int64_t FileClockEpochNanoseconds()
{
    // The library chooses the epoch of its file clock, so the distance is asked for instead of
    // written down.
    const auto epoch = chrono::file_clock::to_sys(chrono::file_clock::time_point{});
    return chrono::duration_cast<chrono::nanoseconds>(epoch.time_since_epoch()).count();
}

} // namespace

bool FileTimeTypeToFileTime(std::filesystem::file_time_type time, FILETIME& out)
{
    const std::int64_t fileNanoseconds = chrono::duration_cast<chrono::nanoseconds>(time.time_since_epoch()).count();
    std::int64_t unixNanoseconds = 0;
    if (__builtin_add_overflow(fileNanoseconds, FileClockEpochNanoseconds(), &unixNanoseconds))
        return false;
    timespec value{};
    // Rounding down keeps tv_nsec between 0 and 999999999 before 1970 as well; TimespecToFileTime
    // refuses a negative one.
    value.tv_sec = static_cast<std::time_t>(FloorDivide(unixNanoseconds, 1'000'000'000));
    value.tv_nsec = static_cast<long>(unixNanoseconds - static_cast<std::int64_t>(value.tv_sec) * 1'000'000'000);
    return TimespecToFileTime(value, out);
}

bool FileTimeToFileTimeType(const FILETIME& time, std::filesystem::file_time_type& out)
{
    const timespec value = FileTimeToTimespec(time);
    std::int64_t unixNanoseconds = 0;
    std::int64_t fileNanoseconds = 0;
    // 64 bits of nanoseconds reach about 292 years either side of 1970, far less than a FILETIME.
    // A FILETIME of 0, the year 1601, already fails at the multiplication.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(value.tv_sec), 1'000'000'000, &unixNanoseconds) ||
        __builtin_add_overflow(unixNanoseconds, static_cast<std::int64_t>(value.tv_nsec), &unixNanoseconds) ||
        __builtin_sub_overflow(unixNanoseconds, FileClockEpochNanoseconds(), &fileNanoseconds))
        return false;
    out = std::filesystem::file_time_type(
        chrono::duration_cast<std::filesystem::file_time_type::duration>(chrono::nanoseconds(fileNanoseconds)));
    return true;
}

} // namespace orquil::time

bool IsFileTimeEmpty(const FILETIME& time)
{
    // Anything under one millisecond counts as empty: 9999 ticks do, 10000 do not.
    return orquil::time::ToTicks(time) / kTicksPerMillisecond == 0;
}

bool FileTimesDifferByMs(const FILETIME& a, const FILETIME& b)
{
    // Compares whole milliseconds, not the distance: 10000 and 19999 ticks count as equal, while
    // 19999 and 20000 differ though they are one tick apart.
    return orquil::time::ToTicks(a) / kTicksPerMillisecond != orquil::time::ToTicks(b) / kTicksPerMillisecond;
}

void FileTimeToSystemTimeOrZero(const FILETIME& time, SYSTEMTIME* out)
{
    if (out == nullptr)
        return;
    // The empty test comes first because a zero FILETIME converts without error, to the first day
    // of 1601.
    if (IsFileTimeEmpty(time) || !FileTimeToSystemTime(&time, out))
        *out = SYSTEMTIME{};
}

FILETIME GetCurrentFileTimeUtc()
{
    return orquil::time::FromTicks(NowTicks());
}
