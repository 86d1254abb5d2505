// Fourteen-digit time stamps and the disc records' layouts.

#include "metadata/DiscRecords.h"
#include "metadata/TimeStampText.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Switches the process's time zone for one test and puts the former one back afterwards. A derived
// fixture picks another zone through the constructor; tzset must follow each change of TZ so that
// the C library's local-time functions notice it.
class UtcZone : public ::testing::Test {
protected:
    explicit UtcZone(const char* zone = "UTC") : m_zone(zone) {}
    void SetUp() override
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", m_zone, 1);
        ::tzset();
    }
    void TearDown() override
    {
        // An empty m_old means SetUp found no TZ, so the variable is removed instead of being set
        // to an empty string.
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }
    const char* m_zone;
    std::string m_old;
};

/// A local zone that skips an hour in spring and repeats one in autumn.
class ZoneWithClockChanges : public UtcZone {
protected:
    ZoneWithClockChanges() : UtcZone("Europe/Berlin") {}
};

TEST_F(UtcZone, StampsOfValidAndOutOfRangeTimes)
{
    EXPECT_EQ(FormatTimeStamp(0), u"19700101000000");
    // An out-of-range field falls back on its own, without carrying into its neighbour: month 13,
    // day 32, hour 25, minute 60 and second 60 become 01, 01, 00, 00 and 00. The year 1899 becomes
    // 2000 while its 1231 stays.
    const struct {
        const char16_t* text;
        const char16_t* normalised;
    } cases[] = {
        {u"20240517123456", u"20240517123456"},
        {u"20241332256060", u"20240101000000"},
        {u"18991231000000", u"20001231000000"},
    };
    for (const auto& c : cases) {
        std::int64_t seconds = 0;
        ASSERT_TRUE(ParseTimeStamp(c.text, seconds));
        EXPECT_EQ(FormatTimeStamp(seconds), c.normalised);
    }
}

TEST_F(UtcZone, TextsThatAreNoStampAreRefused)
{
    // Wrong lengths and foreign characters are both covered: 2024051712345x has the full fourteen
    // characters and fails by its last one alone.
    for (const char16_t* text : {u"", u"2024", u"2024051712345", u"202405171234567", u"2024-05-17T12:3", u"2024051712345x",
                                 u"\uFF12024051712345"}) {
        // The start values are arbitrary marks; 42 must still be there afterwards, which shows
        // that a refused text leaves the caller's value alone.
        std::int64_t seconds = 42;
        EXPECT_FALSE(ParseTimeStamp(text, seconds));
        EXPECT_EQ(seconds, 42);
        FILETIME time{1, 2};
        EXPECT_FALSE(ParseFileTimeStamp(text, time));
    }
}

TEST_F(UtcZone, FileTimeStampsRoundTrip)
{
    // The milliseconds stay zero because a stamp ends at whole seconds; a fraction would be lost
    // on the way and the two FILETIME halves would no longer match.
    SYSTEMTIME fields{};
    fields.wYear = 2021;
    fields.wMonth = 3;
    fields.wDay = 4;
    fields.wHour = 5;
    fields.wMinute = 6;
    fields.wSecond = 7;
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&fields, &time));
    const std::u16string stamp = FormatFileTimeStamp(time);
    EXPECT_EQ(stamp, u"20210304050607");
    FILETIME back{};
    ASSERT_TRUE(ParseFileTimeStamp(stamp, back));
    EXPECT_EQ(back.dwLowDateTime, time.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, time.dwHighDateTime);
    EXPECT_EQ(ParseDigitField(u"2024", 0, 4), 2024);
    EXPECT_EQ(ParseDigitField(u"07", 0, 2), 7);
    EXPECT_EQ(ParseDigitField(u"07", 1, 5), 7) << "characters past the end count as none";
}

// The digits carry no zone: the local zone's clock changes move none of them, and a day past the
// month's end runs on into the next month.
TEST_F(ZoneWithClockChanges, FileTimeStampsKeepTheirDigits)
{
    // Day 31 is within 1 to 31 and so is kept, then runs on: February 2023 has 28 days, which
    // makes it 3 March. Day 32 in the last row is out of range and falls back to 01 instead. 29
    // February 2024 exists and stays.
    const struct {
        const char16_t* text;
        const char16_t* read;
    } cases[] = {
        {u"20240331023000", u"20240331023000"}, // the hour the clocks skip
        {u"20241027023000", u"20241027023000"}, // the hour they repeat
        {u"20230231120000", u"20230303120000"},
        {u"20240229235959", u"20240229235959"},
        {u"20241332256060", u"20240101000000"},
    };
    for (const auto& c : cases) {
        FILETIME time{};
        ASSERT_TRUE(ParseFileTimeStamp(c.text, time)) << orquil::text::Utf16ToUtf8(c.text);
        EXPECT_EQ(FormatFileTimeStamp(time), c.read) << orquil::text::Utf16ToUtf8(c.text);
    }
}

TEST(DiscRecords, ANewHeaderHoldsItsDefaults)
{
    const std::array<std::uint8_t, 388> bytes = DiscFileHeader::MakeNew().ToBytes();
    // Starts as all zeros, so bytes not set below are required to be zero. Numbers are stored
    // lowest byte first: 388 is 0x0184, hence 0x84 and then 0x01.
    std::array<std::uint8_t, 388> expected{};
    expected[0] = 0x84; // 388
    expected[1] = 0x01;
    for (int i = 12; i < 20; ++i)
        expected[i] = 0xFF;
    expected[348] = 0x00;
    expected[349] = 0x01;
    expected[350] = 0x00;
    expected[351] = 0x01;
    expected[352] = 0x00;
    expected[353] = 0x01;
    EXPECT_EQ(bytes, expected);

    // Without a path the item holds no value at all, not an empty string, and its header equals
    // that of MakeNew.
    const DiscScanItem withoutPath;
    EXPECT_FALSE(withoutPath.path.has_value());
    EXPECT_TRUE(withoutPath.array1.empty() && withoutPath.array2.empty() && withoutPath.array3.empty());
    EXPECT_EQ(withoutPath.header.ToBytes(), expected);
    EXPECT_EQ(DiscScanItem(u"/media/disc/a.jpg").path, u"/media/disc/a.jpg");
}

TEST(DiscRecords, CatalogueRecordPaths)
{
    const DiscCatalogRecord record(u"/media/disc", u"", 3, 5);
    EXPECT_TRUE(record.ok);
    EXPECT_EQ(std::u16string(record.pathA.data()), u"/media/disc");
    EXPECT_EQ(record.pathB[0], 0);
    EXPECT_EQ(record.value3, 3);
    EXPECT_EQ(record.value5, 5);
    EXPECT_EQ(record.value6, 0);
    // 260 characters are already too many. The constructor reports this through ok, so a caller
    // has to look there before using the paths.
    const DiscCatalogRecord tooLong(std::u16string(260, u'a'), u"b", 0, 0);
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ(tooLong.pathA[0], 0) << "a path that does not fit is refused, not cut";
}

} // namespace
