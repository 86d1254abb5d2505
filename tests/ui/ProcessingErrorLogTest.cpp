// The processing error log of commands over many files: its records, their time stamps, and that
// it shows through the installed window only when it holds a record.

#include "ui/CImageProcessingErrorLog.h"

#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

namespace {

// These tests fill a processing error log and check what it keeps and what it hands to a window
// hook. The log passes its rows, title and parent to one function set through the static
// SetShower, so RecordingShower puts a recording function there and fills Shown from each call.
// ShowIfAny reports whether anything was shown: it is true only with both a record and a hook.
// Because the hook is shared by all logs, every test that sets it must leave it empty again. The
// last test checks the time text alone, with no log or hook.
struct Shown {
    int calls = 0;
    QWidget* parent = nullptr;
    CString title;
    std::vector<_LogItem> records;
};

/// Installs a recording window for the life of the test.
struct RecordingShower {
    Shown shown;
    RecordingShower()
    {
        // The function captures this, so it must not outlive the object; the destructor replaces
        // it with an empty one.
        CImageProcessingErrorLog::SetShower([this](QWidget* parent, const CString& title, const BatchLogRows& rows) {
            ++shown.calls;
            shown.parent = parent;
            shown.title = title;
            // Each record is copied, so the checks don't depend on the rows staying alive after
            // the call.
            for (const auto& row : rows)
                shown.records.push_back(*row);
        });
    }
    ~RecordingShower() { CImageProcessingErrorLog::SetShower({}); }
};

TEST(ProcessingErrorLog, RecordsKeepTheirOrderAndFields)
{
    RecordingShower shower;
    // A made-up address that is only compared, never followed. It shows that the log passes its
    // parent on unchanged.
    auto* parent = reinterpret_cast<QWidget*>(0x10);
    CImageProcessingErrorLog log(parent);
    // The arguments run kind, details, operation, file, so the second text lands in details and
    // the third in operation.
    log.AddRecord(CString(u"Kind"), CString(u"It could not be read"), CString(u"Opening"), CString(u"/p/a.jpg"));
    // Here the message and the operation are string ids, looked up in the language bundle, and the
    // kind is a fixed string.
    log.AddError(22121, 3137, CString(u"b.jpg"));
    ASSERT_EQ(log.Records().size(), 2u);
    const _LogItem& first = *log.Records()[0];
    EXPECT_EQ(first.status, CString(u"Kind"));
    EXPECT_EQ(first.file, CString(u"/p/a.jpg"));
    EXPECT_EQ(first.operation, CString(u"Opening"));
    EXPECT_EQ(first.details, CString(u"It could not be read"));
    const _LogItem& second = *log.Records()[1];
    EXPECT_EQ(second.status, CString(orquil::lang::LoadString(kProcessingErrorKindString)));
    EXPECT_EQ(second.details, CString(orquil::lang::LoadString(22121)));
    EXPECT_EQ(second.operation, CString(orquil::lang::LoadString(3137)));
    EXPECT_EQ(second.file, CString(u"b.jpg"));
    // Only the shape of the stamp is checked, since its value depends on the clock.
    const std::regex stamp("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");
    EXPECT_TRUE(std::regex_match(first.time.ToUtf8(), stamp)) << first.time.ToUtf8();

    EXPECT_TRUE(log.ShowIfAny(CString(u"Errors")));
    EXPECT_EQ(shower.shown.calls, 1);
    EXPECT_EQ(shower.shown.parent, parent);
    EXPECT_EQ(shower.shown.title, CString(u"Errors"));
    ASSERT_EQ(shower.shown.records.size(), 2u);
    EXPECT_EQ(shower.shown.records[1].file, CString(u"b.jpg"));
}

TEST(ProcessingErrorLog, AnEmptyLogShowsNothing)
{
    RecordingShower shower;
    const CImageProcessingErrorLog log(nullptr);
    EXPECT_FALSE(log.ShowIfAny(CString(u"Errors")));
    EXPECT_EQ(shower.shown.calls, 0);
    // Without a window installed, records are kept and nothing is shown.
    CImageProcessingErrorLog::SetShower({});
    CImageProcessingErrorLog full(nullptr);
    full.AddRecord(CString(), CString(u"m"), CString(), CString(u"f"));
    EXPECT_FALSE(full.ShowIfAny(CString(u"Errors")));
}

TEST(ProcessingErrorLog, TimeStampsAreZeroPaddedAndSayWhenTheClockFails)
{
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 give "2026-03".
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 1;
    local.tm_hour = 7;
    local.tm_min = 5;
    local.tm_sec = 9;
    EXPECT_EQ(FormatLogTime(local), CString(u"2026-03-01 07:05:09"));
    std::tm failed{};
    // The offsets bring year and month to 0, and the day is 0 from the empty braces. An hour of -1
    // already fills two places, so it gets no padding.
    failed.tm_year = -1900;
    failed.tm_mon = -1;
    failed.tm_hour = failed.tm_min = failed.tm_sec = -1;
    EXPECT_EQ(FormatLogTime(failed), CString(u"0000-00-00 -1:-1:-1"));
}

} // namespace
