// The events list's month and day tables, and their refresh worker over a fake catalogue: a full
// refresh fills the tables, later ones change only the days that changed, a failed query keeps
// what is shown, requests during a refresh are coalesced, and the worker ends with its owner.

#include "FakeCalendarCatalog.h"

#include "browser/calendar/CCalendarCache.h"
#include "browser/calendar/CEventsListData.h"
#include "browser/calendar/CalendarEventTables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Gives midnight of the day in catalogue time, the form in which the tables take their keys.
// Fields is the way back, so the tests compare years, months and days and not raw timestamps.
CDBTimestamp Day(int y, int m, int d) { return CDBTimestamp(ToCatalogTime(CalendarDateTime(y, m, d, 0, 0, 0))); }

SYSTEMTIME Fields(const CDBTimestamp& t) { return t.ToSystemTime(); }

TEST(CalendarEventTables, MonthsAndDaysSortByDate)
{
    CYearMonthTable table;
    // Months go in as 3, 1, 2, each already holding its 5th, so the table starts out of order.
    for (int month : {3, 1, 2}) {
        auto item = std::make_unique<CYearMonthItem>(Day(2013, month, 5));
        item->AddDay(std::make_unique<CDateItem>(Day(2013, month, 5), month));
        table.Add(std::move(item));
    }
    // Index 1 is January only while the table keeps the order of adding. Its days then run 5, 12,
    // 3, 25, so both levels need sorting. After Sort January is month 0, which the day loop
    // further down reads.
    CYearMonthItem* january = table.GetAt(1);
    for (int day : {12, 3, 25})
        january->AddDay(std::make_unique<CDateItem>(Day(2013, 1, day), 1));
    EXPECT_FALSE(table.IsSorted());
    table.Sort();
    EXPECT_TRUE(table.IsSorted());
    for (int m = 0; m < 3; ++m) {
        CDBTimestamp key;
        ASSERT_TRUE(table.GetMonthKey(m, key));
        EXPECT_EQ(Fields(key).wMonth, m + 1);
    }
    std::vector<int> days;
    for (int d = 0; d < table.GetDayCount(0); ++d) {
        CDBTimestamp date;
        ASSERT_TRUE(table.GetDate(0, d, date));
        days.push_back(Fields(date).wDay);
    }
    EXPECT_EQ(days, (std::vector<int>{3, 5, 12, 25}));
}

TEST(CalendarEventTables, AddingAnExistingDaySetsItsCountAndTheMonthTotal)
{
    CYearMonthItem month(Day(2013, 5, 1));
    // A null day is refused with false and leaves the month empty, so the totals below start from
    // nothing.
    EXPECT_FALSE(month.AddDay(nullptr));
    ASSERT_TRUE(month.AddDay(std::make_unique<CDateItem>(Day(2013, 5, 3), 4)));
    ASSERT_TRUE(month.AddDay(std::make_unique<CDateItem>(Day(2013, 5, 5), 2)));
    EXPECT_EQ(month.GetItemTotal(), 6);
    // The same day again, another count: replaced, the total follows by the difference.
    ASSERT_TRUE(month.AddDay(std::make_unique<CDateItem>(Day(2013, 5, 3), 1)));
    // The 4 items of 3 May give way to 1, so the total goes from 6 to 3. The count stays at 2
    // because a date occurs once in a month.
    EXPECT_EQ(month.GetDayCount(), 2);
    EXPECT_EQ(month.GetItemTotal(), 3);
    // The same count again is a difference of zero: adding instead of replacing would show here as
    // 4.
    ASSERT_TRUE(month.AddDay(std::make_unique<CDateItem>(Day(2013, 5, 3), 1)));
    EXPECT_EQ(month.GetItemTotal(), 3);

    month.RemoveDay(Day(2013, 5, 20)); // not there
    EXPECT_EQ(month.GetDayCount(), 2);
    EXPECT_EQ(month.GetItemTotal(), 3);
    month.RemoveDay(Day(2013, 5, 5));
    // Taking out 5 May subtracts its 2 items from 3. The last day then brings the total to 0, but
    // the month object itself stays, merely empty.
    EXPECT_EQ(month.GetItemTotal(), 1);
    month.RemoveDay(Day(2013, 5, 3));
    EXPECT_EQ(month.GetDayCount(), 0);
    EXPECT_EQ(month.GetItemTotal(), 0);
}

TEST(CalendarEventTables, IndexesOutOfRangeAnswerEmpty)
{
    CYearMonthTable table;
    auto item = std::make_unique<CYearMonthItem>(Day(2013, 5, 1));
    item->AddDay(std::make_unique<CDateItem>(Day(2013, 5, 3), 4));
    table.Add(std::move(item));
    CDBTimestamp out;
    // The table holds one month with one day, so only 0, 0 is valid. Each pair puts one index just
    // outside, at -1 or at the count itself, while the other stays valid.
    for (const auto& [month, day] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        EXPECT_FALSE(table.GetDate(month, day, out)) << month << "," << day;
        EXPECT_EQ(table.GetItemCount(month, day), 0) << month << "," << day;
    }
    EXPECT_EQ(table.GetDayCount(3), 0);
    EXPECT_FALSE(table.GetMonthKey(-1, out));
    // The valid pair still answers its 4 items, so the zeros above come from the range checks and
    // not from an empty table.
    EXPECT_EQ(table.GetItemCount(0, 0), 4);
}

/// The refresh results a data object reports, waited for as a condition.
class Results {
public:
    // The callback can run on the worker's thread while the test waits, hence the lock around the
    // list. It captures this object, so the data must be gone before the results are.
    void Attach(CEventsListData& data)
    {
        data.onReady = [this](int result) {
            std::lock_guard lock(m_lock);
            m_results.push_back(result);
            m_changed.notify_all();
        };
    }
    // Counts all results since Attach, not those after the call. The condition is checked under
    // the lock before sleeping, so a result that came early is not missed. After 30 seconds
    // without enough results it answers false.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_results.size() >= count; });
    }
    // Hands out a copy made under the lock, so a result arriving later cannot change what the
    // caller is reading.
    std::vector<int> Get()
    {
        std::lock_guard lock(m_lock);
        return m_results;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_results;
};

class CalendarEventsData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four items on three days: 3 May holds two, 5 May and 31 December 2012 one each. Two
        // months in different years show that the order follows the whole date and not the month
        // number.
        catalog.AddItem(1, CalendarDateTime(2013, 5, 3, 9, 0, 0));
        catalog.AddItem(2, CalendarDateTime(2013, 5, 3, 18, 0, 0));
        catalog.AddItem(3, CalendarDateTime(2013, 5, 5, 12, 0, 0));
        catalog.AddItem(4, CalendarDateTime(2012, 12, 31, 23, 0, 0));
        cache = std::make_unique<CCalendarCache>(&catalog, nullptr);
        data = std::make_unique<CEventsListData>(cache.get());
        results.Attach(*data);
    }
    void TearDown() override
    {
        // Letting a held query go comes first, because destroying the data waits for its worker.
        // The data goes next, as it works on the cache by pointer, and the cache before the
        // catalogue it was given. Without the explicit reset, the results would be destroyed
        // before the data that reports to them, since members go in reverse order.
        catalog.Release();
        data.reset();
        cache.reset();
    }
    // The expected number is the running total of results in the test: the second refresh passes
    // 2, the third 3. A number already reached would return at once, before the new refresh is
    // done.
    void Refresh(std::size_t expected)
    {
        data->StartRefresh(first, last);
        ASSERT_TRUE(results.WaitFor(expected));
    }
    std::vector<std::pair<int, int>> Days()
    {
        std::vector<std::pair<int, int>> out;
        for (int m = 0; m < data->GetMonthCount(); ++m)
            for (int d = 0; d < data->GetMonthDayCount(m); ++d) {
                CDBTimestamp date;
                data->GetDayDate(m, d, date);
                const SYSTEMTIME t = Fields(date);
                // Packs the date into one readable number: 3 May 2013 becomes 20130000 + 500 + 3 =
                // 20130503, paired with the day's item count.
                out.emplace_back(t.wYear * 10000 + t.wMonth * 100 + t.wDay, data->GetDayItemCount(m, d));
            }
        return out;
    }

    FakeCalendarCatalog catalog;
    std::unique_ptr<CCalendarCache> cache;
    std::unique_ptr<CEventsListData> data;
    Results results;
    CalendarDateTime first{2012, 1, 1, 0, 0, 0};
    CalendarDateTime last{2013, 12, 31, 23, 59, 59};
};

TEST_F(CalendarEventsData, TheFirstRefreshFillsTheTablesAndLaterOnesChangeOnlyChangedDays)
{
    Refresh(1);
    EXPECT_EQ(results.Get().back(), CEventsListData::kFull);
    EXPECT_EQ(Days(), (std::vector<std::pair<int, int>>{{20121231, 1}, {20130503, 2}, {20130505, 1}}));

    // One item raises an existing day from 1 to 2, the other opens a month not there yet, so the
    // incremental path has to both update and insert.
    catalog.AddItem(5, CalendarDateTime(2013, 5, 5, 13, 0, 0));
    catalog.AddItem(6, CalendarDateTime(2013, 6, 1, 8, 0, 0));
    Refresh(2);
    EXPECT_EQ(results.Get().back(), CEventsListData::kIncremental);
    EXPECT_EQ(Days(), (std::vector<std::pair<int, int>>{{20121231, 1}, {20130503, 2}, {20130505, 2}, {20130601, 1}}));
}

TEST_F(CalendarEventsData, RemovingADaysLastItemRemovesTheDayAndAnEmptiedMonth)
{
    Refresh(1);
    // The December item and one of the 3 May items went; so did 5 May's only item.
    std::vector<CDBDateCountRec> answer(1);
    answer[0].Date = Day(2013, 5, 3);
    answer[0].AssetIds.Add(1);
    // From here the catalogue answers with this one record in place of its items.
    catalog.SetRawAnswer(answer);
    Refresh(2);
    EXPECT_EQ(Days(), (std::vector<std::pair<int, int>>{{20130503, 1}}));
    // December 2012 lost its only day. Had the empty month stayed, Days would look the same, so
    // the months are counted too.
    EXPECT_EQ(data->GetMonthCount(), 1);
}

TEST_F(CalendarEventsData, AFailedQueryKeepsTheDaysShown)
{
    Refresh(1);
    catalog.SetFailing(true);
    Refresh(2);
    // A failure is reported like any other result, which is why the wait for the second one ends.
    EXPECT_EQ(results.Get().back(), CEventsListData::kFailed);
    EXPECT_EQ(Days().size(), 3u);
    catalog.SetFailing(false);
    catalog.AddItem(7, CalendarDateTime(2013, 5, 3, 20, 0, 0));
    Refresh(3);
    // The kept tables remain a valid base after the failure, so the next success is incremental: 3
    // May goes from 2 to 3 and nothing else moves.
    EXPECT_EQ(results.Get().back(), CEventsListData::kIncremental);
    EXPECT_EQ(Days(), (std::vector<std::pair<int, int>>{{20121231, 1}, {20130503, 3}, {20130505, 1}}));
}

TEST_F(CalendarEventsData, AFailedFirstRefreshLeavesTheNextOneFull)
{
    catalog.SetFailing(true);
    Refresh(1);
    EXPECT_EQ(results.Get().back(), CEventsListData::kFailed);
    // Nothing was filled in yet, so there is no base to compare with and the following success has
    // to be a full one.
    EXPECT_FALSE(data->HasData());
    catalog.SetFailing(false);
    Refresh(2);
    EXPECT_EQ(results.Get().back(), CEventsListData::kFull);
    EXPECT_EQ(Days().size(), 3u);
}

TEST_F(CalendarEventsData, DuplicateZeroAndUnorderedRecordsCountOncePerDay)
{
    std::vector<CDBDateCountRec> raw(4);
    raw[0].Date = CDBTimestamp(ToCatalogTime(CalendarDateTime(2013, 5, 5, 10, 0, 0)));
    raw[0].AssetIds.Add(1);
    raw[1].Date = CDBTimestamp(); // no date
    raw[1].AssetIds.Add(2);
    raw[2].Date = CDBTimestamp(ToCatalogTime(CalendarDateTime(2013, 5, 3, 0, 0, 0)));
    raw[2].AssetIds.Add(3);
    raw[3].Date = CDBTimestamp(ToCatalogTime(CalendarDateTime(2013, 5, 5, 0, 0, 0)));
    raw[3].AssetIds.Add(4);
    raw[3].AssetIds.Add(5);
    catalog.SetRawAnswer(raw);
    Refresh(1);
    // 5 May comes twice, with one asset at 10:00 and two at midnight. The count of 1 shows that
    // the first record stands and the second is neither added nor put in its place. The dateless
    // record gives no day, and 3 May moves to the front.
    EXPECT_EQ(Days(), (std::vector<std::pair<int, int>>{{20130503, 1}, {20130505, 1}}));
    // The same untidy answer once more goes through the comparison with the filled tables and must
    // change nothing.
    Refresh(2);
    EXPECT_EQ(Days(), (std::vector<std::pair<int, int>>{{20130503, 1}, {20130505, 1}}));
}

TEST_F(CalendarEventsData, AnEmptyEndAnswersNoDays)
{
    Refresh(1);
    // A default end date is answered without asking the catalogue, whose call count stays at 1,
    // yet a result is still reported. Unlike a failure, it empties the tables.
    data->StartRefresh(first, CalendarDateTime());
    ASSERT_TRUE(results.WaitFor(2));
    EXPECT_TRUE(Days().empty());
    EXPECT_EQ(catalog.CountCalls(), 1);
}

TEST_F(CalendarEventsData, RequestsDuringARefreshAreCoalescedIntoOne)
{
    catalog.Hold();
    data->StartRefresh(first, last);
    // The first query has to be inside the catalogue before more requests are made. Otherwise they
    // could replace the first one and fewer queries would run.
    ASSERT_TRUE(catalog.WaitUntilHolding());
    for (int year = 2014; year <= 2017; ++year)
        data->StartRefresh(first, CalendarDateTime(year, 12, 31, 23, 59, 59));
    EXPECT_TRUE(data->IsBusy());
    catalog.Release();
    ASSERT_TRUE(results.WaitFor(2));
    // Let a wrongly queued third refresh show up before counting.
    data->StartRefresh(first, last);
    ASSERT_TRUE(results.WaitFor(3));
    const auto spans = catalog.CountSpans();
    // Six requests make three queries: the held one, one for the four made meanwhile, and the
    // last.
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[1].second.m_year, 2017); // the latest span of the queued ones
}

TEST_F(CalendarEventsData, DestroyingDuringASlowQueryWaitsForTheWorker)
{
    catalog.Hold();
    data->StartRefresh(first, last);
    ASSERT_TRUE(catalog.WaitUntilHolding());
    // The reset below blocks this thread until the worker ends, so the query has to be let go from
    // another one.
    std::thread release([&] {
        // The owner is already waiting, or about to: either way the worker finishes its query.
        catalog.Release();
    });
    data.reset();
    release.join();
    // The worker may or may not report its finished query while the owner goes away, so none or
    // one result is accepted.
    EXPECT_LE(results.Get().size(), 1u);
}

} // namespace
