// The batch log rows and their comma-separated file.

#include "ProfileTestSupport.h"

using namespace batchtest;

namespace {

class BatchLogTest : public BatchSettingsTest {
protected:
    // Runs before each test, so the header the CSV tests compare does not depend on whether
    // ColumnNamesComeFromTheBundle has already put other names in the shared list.
    void SetUp() override
    {
        auto& names = LogColumnNames();
        names = {CString(u"  Time"), CString(u"Status"), CString(u"Filename"), CString(u"Operation"),
                 CString(u"Details")};
    }
};

TEST_F(BatchLogTest, TimeIsTheLocalTimeInFixedColumns)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from zero, so month 2 prints as 03.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 1;
    local.tm_hour = 7;
    local.tm_min = 5;
    local.tm_sec = 9;
    EXPECT_EQ(FormatLogTime(local), u"2026-03-01 07:05:09");
    BatchLogRows rows;
    AppendLogRow(rows, u"OK", u"/a.jpg", u"Crop", u"done");
    ASSERT_EQ(rows.size(), 1u);
    // Ten characters of date, one space at index 10 and eight of time make 19.
    EXPECT_EQ(rows[0]->time.GetLength(), 19);
    EXPECT_EQ(rows[0]->time[10], u' ');
    EXPECT_EQ(rows[0]->details, u"done");
}

TEST_F(BatchLogTest, FileQuotesFieldsThatHoldACommaQuoteOrLineBreak)
{
    BatchLogRows rows;
    rows.push_back(std::make_unique<_LogItem>(
        _LogItem{u"2026-03-01 07:05:09", u"Error", u"/photos/a,b.jpg", u"Resize", u"said \"no\""}));
    rows.push_back(std::make_unique<_LogItem>(_LogItem{u"t", u"OK", U("/é.jpg"), u"Crop", u"two\nlines"}));
    // Leading spaces alone do not cause quoting, and a quote inside a field is doubled. Each
    // record ends in CRLF, while the line break inside a field stays a bare LF.
    EXPECT_EQ(FormatLogCsv(&rows), "  Time,Status,Filename,Operation,Details\r\n"
                                   "2026-03-01 07:05:09,Error,\"/photos/a,b.jpg\",Resize,\"said \"\"no\"\"\"\r\n"
                                   "t,OK,/\xC3\xA9.jpg,Crop,\"two\nlines\"\r\n");
    EXPECT_EQ(FormatLogCsv(nullptr), "  Time,Status,Filename,Operation,Details\r\n");
}

TEST_F(BatchLogTest, SavingReplacesTheFileOrReportsFailure)
{
    const auto path = TestHome() / "log.csv";
    // The old content is longer than the header, so bytes left over from it would show in the
    // comparison.
    WriteFile(path, std::string(1000, 'x'));
    BatchLogRows rows;
    ASSERT_TRUE(WriteLogCsv(CString::FromUtf8(path.string()), &rows));
    EXPECT_EQ(ReadFile(path), "  Time,Status,Filename,Operation,Details\r\n");
    // The missing parent folder is not created; the call returns false.
    EXPECT_FALSE(WriteLogCsv(CString::FromUtf8((TestHome() / "no such folder" / "log.csv").string()), &rows));
}

TEST_F(BatchLogTest, ColumnNamesComeFromTheBundle)
{
    LoadLogColumnNames();
    EXPECT_EQ(LogColumnNames()[0], u"Time of day");
    EXPECT_EQ(LogColumnNames()[4], u"Details");
}

} // namespace
