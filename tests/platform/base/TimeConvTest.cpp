/*
 * Checks conversions between broken-down times, FILETIME tick counts, local times and the system's
 * own time types. Most tests run a table of cases through a conversion, compare the result as
 * ticks or fields, and often convert back to prove that nothing was lost. ToTicks and FromTicks
 * turn a FILETIME into one 64-bit number and back, so expected values can be written as plain
 * integers. Tests that depend on a zone hold a ScopedTimeZone while they convert, because the
 * conversions read the current zone and take no zone of their own. Failing calls are checked for
 * their return value and, in several places, for leaving the output as it was.
 */
#include "platform/base/TimeConv.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using orquil::test::ScopedTimeZone;
using orquil::time::FromTicks;
using orquil::time::ToTicks;

namespace {

// Does no range checking, so the same helper builds the impossible dates that the conversions must
// refuse. The day of the week is not filled in; tests that compare with a converted time set or
// clear that field themselves.
SYSTEMTIME MakeTime(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                    WORD milliseconds = 0)
{
    SYSTEMTIME t;
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = milliseconds;
    return t;
}

// Gives failure messages a readable time, including invalid ones. Each field is a 16-bit number of
// at most five digits, so seven fields and six separators need 41 characters and the terminator,
// which fits the buffer.
std::string Show(const SYSTEMTIME& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

} // namespace

TEST(TimeConv, SystemTimeAndFileTimeRoundTrip)
{
    // The 2000 case is a leap day in a century year, valid because 2000 divides by 400. The last
    // case is the final millisecond of the highest year accepted; RejectsInvalidInput shows that
    // 30828 is refused. Days of the week count from Sunday as 0.
    struct Case {
        SYSTEMTIME time;
        std::uint64_t ticks;
        WORD dayOfWeek;
    } cases[] = {
        {MakeTime(1601, 1, 1), 0, 1},                             // the epoch, a Monday
        {MakeTime(1970, 1, 1), orquil::time::kUnixEpochTicks, 4}, // Thursday
        {MakeTime(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ull, 2},
        {MakeTime(2024, 3, 31, 1, 30), 133563222000000000ull, 0},
        {MakeTime(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5},
    };
    for (const Case& c : cases) {
        FILETIME file;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &file)) << Show(c.time);
        EXPECT_EQ(ToTicks(file), c.ticks) << Show(c.time);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
        // The conversion back works out the day of the week, which the input does not carry, so it
        // is added to the expected value before the whole structure is compared.
        SYSTEMTIME expected = c.time;
        expected.wDayOfWeek = c.dayOfWeek;
        EXPECT_EQ(back, expected) << Show(back);
    }
    // Sub-millisecond ticks are dropped, not rounded.
    const FILETIME almost = FromTicks(orquil::time::kUnixEpochTicks + 9'999);
    SYSTEMTIME t;
    ASSERT_TRUE(FileTimeToSystemTime(&almost, &t));
    EXPECT_EQ(t.wMilliseconds, 0);
}

TEST(TimeConv, RejectsInvalidInput)
{
    // Each entry breaks one limit: 29 February needs a leap year, which 1900 is not because it
    // divides by 100 but not by 400, and hour 24, minute 60, second 60 and millisecond 1000 are
    // each one past the highest value.
    const SYSTEMTIME invalid[] = {
        MakeTime(2023, 13, 1),       MakeTime(2023, 0, 1),           MakeTime(2023, 2, 29),
        MakeTime(1900, 2, 29),       MakeTime(2023, 4, 31),          MakeTime(2023, 1, 0),
        MakeTime(1600, 12, 31),      MakeTime(30828, 1, 1),          MakeTime(2023, 1, 1, 24),
        MakeTime(2023, 1, 1, 0, 60), MakeTime(2023, 1, 1, 0, 0, 60), MakeTime(2023, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& t : invalid) {
        // 42 is a marker that no conversion here would produce; finding it again afterwards proves
        // that a refused call wrote nothing.
        FILETIME file = FromTicks(42);
        // Cleared before each call, so that the error read below must come from this conversion
        // and not from an earlier pass.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &file)) << Show(t);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ToTicks(file), 42u) << "output untouched";
    }
    // With the top bit set the count would be negative as a signed 64-bit number. The conversion
    // refuses it and leaves the 1999 date in place.
    const FILETIME topBit = FromTicks(0x8000000000000000ull);
    SYSTEMTIME out = MakeTime(1999, 1, 1);
    EXPECT_FALSE(FileTimeToSystemTime(&topBit, &out));
    EXPECT_EQ(out, MakeTime(1999, 1, 1));
    // A null input or a null output makes the call fail instead of being dereferenced.
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &out));
    EXPECT_FALSE(SystemTimeToFileTime(&out, nullptr));
    EXPECT_FALSE(FileTimeToLocalFileTime(&topBit, nullptr));
    EXPECT_FALSE(LocalFileTimeToFileTime(&topBit, reinterpret_cast<FILETIME*>(&out)));
}

TEST(TimeConv, LocalTimeUsesTheOffsetOfItsOwnDate)
{
    ScopedTimeZone berlin("Europe/Berlin");
    // These pairs can be converted both ways. In the October case 01:30 UTC is the later of the
    // two 02:30s, the one the way back chooses; 00:30 UTC also shows as 02:30 and would come back
    // an hour late.
    struct Case {
        SYSTEMTIME utc;
        SYSTEMTIME local;
    } cases[] = {
        {MakeTime(2024, 1, 15, 12), MakeTime(2024, 1, 15, 13)},               // winter: +1
        {MakeTime(2024, 7, 15, 12), MakeTime(2024, 7, 15, 14)},               // summer: +2
        {MakeTime(2024, 3, 31, 0, 59, 59), MakeTime(2024, 3, 31, 1, 59, 59)}, // just before the change
        {MakeTime(2024, 3, 31, 1), MakeTime(2024, 3, 31, 3)},                 // just after it
        {MakeTime(2024, 10, 27, 1, 30), MakeTime(2024, 10, 27, 2, 30)},       // second 02:30 (standard)
        {MakeTime(2023, 12, 31, 23, 30), MakeTime(2024, 1, 1, 0, 30)},        // across a year
    };
    for (const Case& c : cases) {
        FILETIME utc;
        FILETIME local;
        ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        SYSTEMTIME shown;
        ASSERT_TRUE(FileTimeToSystemTime(&local, &shown));
        // MakeTime gives no day of the week but the conversion does, so the field is cleared to
        // leave only date and time in the comparison.
        shown.wDayOfWeek = 0;
        EXPECT_EQ(shown, c.local) << Show(c.utc) << " -> " << Show(shown);

        FILETIME back;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(ToTicks(back), ToTicks(utc)) << Show(c.local);

        // The same pairs go through the calls that take broken-down times directly. A null zone
        // stands for the current one, here Berlin, so both routes must agree.
        SYSTEMTIME viaSystemTime;
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &viaSystemTime));
        viaSystemTime.wDayOfWeek = 0;
        EXPECT_EQ(viaSystemTime, c.local);
        SYSTEMTIME utcAgain;
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &c.local, &utcAgain));
        utcAgain.wDayOfWeek = 0;
        EXPECT_EQ(utcAgain, c.utc);
    }
}

// A listing's local times are those each time gives alone: in hours the zone's clocks change
// at their start or inside them (St. John's changes at half past the hour of UTC), each time
// asked twice; and a zone changed between two listings is the one the second sees.
TEST(TimeConv, AListingsLocalTimesAreThoseOfEachTimeAlone)
{
    // Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which a
    // function with a result cannot do. The output starts zeroed, so a failed conversion still
    // gives a defined number.
    const auto local = [](const SYSTEMTIME& utcTime) {
        FILETIME utc;
        FILETIME converted{};
        EXPECT_TRUE(SystemTimeToFileTime(&utcTime, &utc));
        EXPECT_TRUE(FileTimeToLocalFileTime(&utc, &converted));
        return ToTicks(converted);
    };
    // The three hours span the change in the first four cases. Berlin changes at 01:00 UTC, inside
    // 23:30 to 02:30. St. John's changes at 05:30 UTC in March and 04:30 UTC in November, so one
    // UTC hour holds two offsets. The last case begins at tick 0, the lowest time there is.
    struct Case {
        const char* zone;
        SYSTEMTIME from; // every 7 minutes for three hours
    } cases[] = {
        {"Europe/Berlin", MakeTime(2024, 3, 30, 23, 30)},
        {"Europe/Berlin", MakeTime(2024, 10, 27, 0, 0, 1)},
        {"America/St_Johns", MakeTime(2024, 3, 10, 4, 10)},
        {"America/St_Johns", MakeTime(2024, 11, 3, 3, 10)},
        {"UTC", MakeTime(1601, 1, 1)},
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        FILETIME start;
        ASSERT_TRUE(SystemTimeToFileTime(&c.from, &start));
        std::vector<SYSTEMTIME> times;
        // The step does not divide an hour, so the 26 samples, from 0 to 175 minutes, fall at
        // varying places within their hours.
        for (int minutes = 0; minutes <= 180; minutes += 7) {
            SYSTEMTIME t;
            const FILETIME at = FromTicks(ToTicks(start) + minutes * 60ull * orquil::time::kTicksPerSecond);
            ASSERT_TRUE(FileTimeToSystemTime(&at, &t));
            times.push_back(t);
        }
        // Must be collected before the listing object exists; otherwise the reference values would
        // be made under the very conditions being tested.
        std::vector<std::uint64_t> alone;
        for (const SYSTEMTIME& t : times)
            alone.push_back(local(t));
        // Nothing is passed to the conversions; the object works by being alive while they run. It
        // is declared after the zone and so is destroyed first, before the zone's scope ends.
        orquil::time::LocalOffsetsOfOneListing listing;
        // The second pass asks for the same times again, so an offset remembered during the first
        // pass must still give the right answer, also for times on both sides of a change in one
        // hour.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < times.size(); ++i)
                EXPECT_EQ(local(times[i]), alone[i]) << c.zone << " " << Show(times[i]) << " pass " << pass;
        }
    }
    // Both times lie in the same hour, so the second could be answered from what the first found.
    // They must still differ by exactly half an hour.
    const SYSTEMTIME noon = MakeTime(2024, 1, 15, 12);
    const SYSTEMTIME noonAgain = MakeTime(2024, 1, 15, 12, 30);
    const std::uint64_t hour = 3600ull * orquil::time::kTicksPerSecond;
    std::uint64_t utcNoon = 0;
    {
        // This block ends both the zone and its listing before Berlin begins. If the UTC offset
        // outlived it, noon below would come out an hour too early.
        ScopedTimeZone utc("UTC");
        orquil::time::LocalOffsetsOfOneListing listing;
        utcNoon = local(noon);
        EXPECT_EQ(local(noonAgain), utcNoon + hour / 2);
    }
    ScopedTimeZone berlin("Europe/Berlin");
    orquil::time::LocalOffsetsOfOneListing listing;
    EXPECT_EQ(local(noon), utcNoon + hour);
    EXPECT_EQ(local(noonAgain), utcNoon + hour + hour / 2);
}

TEST(TimeConv, LocalTimesAroundAChangeResolveDeterministically)
{
    // All four are read with the standard offset. For New York that is five hours: the skipped
    // 02:30 becomes 07:30 UTC, and the repeated 01:30 becomes 06:30 UTC, not the 05:30 of its
    // first occurrence.
    struct Case {
        const char* zone;
        SYSTEMTIME local;
        SYSTEMTIME utc;
    } cases[] = {
        // 02:30 never happens in spring: read with the winter offset.
        {"Europe/Berlin", MakeTime(2024, 3, 31, 2, 30), MakeTime(2024, 3, 31, 1, 30)},
        // 02:30 happens twice in autumn: the later, standard-time one.
        {"Europe/Berlin", MakeTime(2024, 10, 27, 2, 30), MakeTime(2024, 10, 27, 1, 30)},
        {"America/New_York", MakeTime(2024, 3, 10, 2, 30), MakeTime(2024, 3, 10, 7, 30)},
        {"America/New_York", MakeTime(2024, 11, 3, 1, 30), MakeTime(2024, 11, 3, 6, 30)},
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        SYSTEMTIME utc;
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &c.local, &utc));
        utc.wDayOfWeek = 0;
        EXPECT_EQ(utc, c.utc) << c.zone << " " << Show(c.local);
    }
    // Serves only as a zone pointer that is not null. Conversions support the current zone alone,
    // so any other must fail with ERROR_NOT_SUPPORTED and not be quietly ignored.
    struct TIME_ZONE_INFORMATION* other = reinterpret_cast<TIME_ZONE_INFORMATION*>(&cases[0]);
    SYSTEMTIME out;
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(other, &cases[0].local, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(TimeConv, ConvertsFromAndToTheSystemTimeTypes)
{
    // Ticks are seconds times 10,000,000 plus nanoseconds divided by 100, counted from 1601. So
    // 123,456,789 ns adds 1,234,567 ticks. The last case is one nanosecond before 1970 and must
    // land on the tick before the epoch, since seconds are negative while nanoseconds still count
    // forwards.
    struct Case {
        std::int64_t seconds;
        long nanoseconds;
        std::uint64_t ticks;
        bool fitsFileClock; // the file clock spans only some 584 years
    } cases[] = {
        {0, 0, orquil::time::kUnixEpochTicks, true},
        {1'700'000'000, 123'456'789, 133'444'736'001'234'567ull, true},
        {-11'644'473'600, 0, 0, false}, // 1601-01-01
        {-1, 999'999'999, orquil::time::kUnixEpochTicks - 1, true},
    };
    for (const Case& c : cases) {
        timespec moment{};
        moment.tv_sec = c.seconds;
        moment.tv_nsec = c.nanoseconds;
        FILETIME file;
        ASSERT_TRUE(orquil::time::TimespecToFileTime(moment, file)) << c.seconds;
        EXPECT_EQ(ToTicks(file), c.ticks);
        const timespec back = orquil::time::FileTimeToTimespec(file);
        EXPECT_EQ(back.tv_sec, c.seconds);
        // A tick is 100 ns, so the last two digits are lost: 123,456,789 comes back as
        // 123,456,700.
        EXPECT_EQ(back.tv_nsec, c.nanoseconds / 100 * 100);
        // Whole seconds are rounded down, not towards zero: one tick before 1970 gives -1, not 0.
        EXPECT_EQ(orquil::time::FileTimeToTimeT(file), c.seconds);

        std::filesystem::file_time_type fileTime;
        // The year 1601 lies outside the file clock's range and must be reported as a failure. The
        // way back is tried only where a file time was produced.
        ASSERT_EQ(orquil::time::FileTimeToFileTimeType(file, fileTime), c.fitsFileClock) << c.seconds;
        if (!c.fitsFileClock)
            continue;
        FILETIME again;
        ASSERT_TRUE(orquil::time::FileTimeTypeToFileTime(fileTime, again));
        EXPECT_EQ(ToTicks(again), c.ticks);
    }

    // Another marker: the three refused calls below share this output, and it must still hold 7
    // after them.
    FILETIME file = FromTicks(7);
    timespec before1601{};
    // One second before 1601 would need a negative tick count.
    before1601.tv_sec = -11'644'473'601;
    EXPECT_FALSE(orquil::time::TimespecToFileTime(before1601, file));
    EXPECT_FALSE(orquil::time::TimeTToFileTime(-11'644'473'601, file));
    timespec badNanoseconds{};
    // Nanoseconds must stay below one full second, so 1,000,000,000 is the first value refused.
    badNanoseconds.tv_nsec = 1'000'000'000;
    EXPECT_FALSE(orquil::time::TimespecToFileTime(badNanoseconds, file));
    EXPECT_EQ(ToTicks(file), 7u);
    std::filesystem::file_time_type fileTime;
    EXPECT_FALSE(orquil::time::FileTimeToFileTimeType(FromTicks(0x7FFF35F4F06C58F0ull), fileTime))
        << "far beyond the file clock's range";

    // A file written now reads back as now.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FILETIME fromClock;
    ASSERT_TRUE(orquil::time::FileTimeTypeToFileTime(std::filesystem::file_time_type::clock::now(), fromClock));
    // The difference is unsigned. A clock reading earlier than the first one would wrap to a huge
    // number and fail too, so this single check covers both directions.
    EXPECT_LT(ToTicks(fromClock) - ToTicks(now), 600 * static_cast<std::uint64_t>(orquil::time::kTicksPerSecond));
}

TEST(TimeConv, CurrentTimeAndComparison)
{
    ScopedTimeZone berlin("Europe/Berlin");
    SYSTEMTIME utc;
    SYSTEMTIME local;
    // UTC is read first. The division below drops the fraction, so a few milliseconds between the
    // calls still give a whole 1 or 2; in the other order 59 minutes 59.999 seconds would give 0.
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME utcFile;
    FILETIME localFile;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFile));
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localFile));
    // Both counts are made signed before subtracting, so a local time behind UTC would show as a
    // negative number of hours.
    const auto hours = (static_cast<std::int64_t>(ToTicks(localFile)) - static_cast<std::int64_t>(ToTicks(utcFile))) /
                       (3600 * orquil::time::kTicksPerSecond);
    EXPECT_TRUE(hours == 1 || hours == 2) << hours;
    EXPECT_GE(utc.wYear, 2024);

    const FILETIME a = FromTicks(5);
    // Its low word is 0 and its high word 1, so a comparison that looked at the low words first
    // would wrongly put 5 above it.
    const FILETIME b = FromTicks(0x100000000ull); // differs only in the high word
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
    EXPECT_EQ(CompareFileTime(nullptr, &a), -1);
}

TEST(TimeConv, MillisecondHelpers)
{
    // Empty means less than one whole millisecond, not just zero: 9,999 ticks are empty and 10,000
    // are not.
    const struct {
        std::uint64_t ticks;
        bool empty;
    } cases[] = {{0, true}, {9'999, true}, {10'000, false}, {ToTicks(FromTicks(130'000'000'000'000'000ull)), false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsFileTimeEmpty(FromTicks(c.ticks)), c.empty) << c.ticks;

    // Compares whole milliseconds, not the distance in ticks. 20,001 and 29,999 both lie in
    // millisecond 2, while 19,999 and 20,000 are one tick apart but lie in 1 and 2.
    EXPECT_FALSE(FileTimesDifferByMs(FromTicks(20'001), FromTicks(29'999)));
    EXPECT_TRUE(FileTimesDifferByMs(FromTicks(19'999), FromTicks(20'000)));

    // Starts with a real date, so the zeros below show that the call cleared it. 5,000 ticks is
    // half a millisecond and counts as empty.
    SYSTEMTIME out = MakeTime(1999, 1, 1);
    FileTimeToSystemTimeOrZero(FromTicks(5'000), &out);
    EXPECT_EQ(out.wYear, 0);
    EXPECT_EQ(out.wDay, 0);
    FILETIME known;
    const SYSTEMTIME date = MakeTime(2024, 2, 29, 12, 30, 15, 250);
    ASSERT_TRUE(SystemTimeToFileTime(&date, &known));
    FileTimeToSystemTimeOrZero(known, &out);
    EXPECT_EQ(out.wYear, 2024);
    EXPECT_EQ(out.wMilliseconds, 250);
    FileTimeToSystemTimeOrZero(FromTicks(0xFFFF'FFFF'FFFF'FFFFull), &out);
    EXPECT_EQ(out.wYear, 0) << "a value that is no time gives the zero time";

    // Taken before the call under test, which therefore may not return anything earlier.
    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    const FILETIME now = GetCurrentFileTimeUtc();
    EXPECT_GE(ToTicks(now), ToTicks(before));
    EXPECT_FALSE(IsFileTimeEmpty(now));
}
