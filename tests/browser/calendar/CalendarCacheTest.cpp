// The date-count cache over a fake catalogue: one query per span, the bounded queue, failures
// that are not kept, the dated years and the frame's notifications.

#include "FakeCalendarCatalog.h"

#include "browser/UpdateTypes.h"
#include "browser/calendar/CCalendarCache.h"
#include "tests/platform/window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Runs the date-count cache against a fake catalogue that can be held, made to fail or given raw
// records, and checks what its observers are told. The cache answers on a thread of its own, so a
// test makes a request, waits for a running total of notices and only then looks at the results.
// Codes 23 to 25 carry the counts of levels 0 to 2, and 26 carries the range of years. A notice
// keeps copies of dates and counts; its set pointer serves only for comparison.
struct Notice {
    int code = 0;
    const CCalDateCountSet* set = nullptr;
    std::int64_t value = 0;
    std::vector<std::pair<CalendarDateTime, int>> counts;
    CalendarDateTime first;
    CalendarDateTime last;
};

/// Copies what it is told, as the pages do, and lets the test wait for it.
class RecordingObserver : public Observer {
public:
    // Called on the cache's thread while the test waits on its own. The data is copied out before
    // the lock is taken, so the lock covers only the append.
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        Notice notice;
        notice.code = update->GetCode();
        // The code decides which derived type the hint is cast to, so the two ranges must agree
        // with the update classes.
        if (notice.code >= 23 && notice.code <= 25) {
            const auto* counts = static_cast<const CalendarDateCountSetUT*>(update);
            notice.set = counts->GetCounts();
            notice.value = counts->GetValue();
            // A failed query comes with a null set, which leaves counts empty.
            if (notice.set)
                for (const CDBDateCountRec& r : notice.set->records)
                    notice.counts.emplace_back(FromCatalogTime(r.Date.ToFileTime()), r.AssetIds.GetCount());
        } else if (notice.code == 26) {
            FILETIME a{};
            FILETIME b{};
            static_cast<const CalendarDateRangeUT*>(update)->GetRange().GetStart(a);
            static_cast<const CalendarDateRangeUT*>(update)->GetRange().GetEnd(b);
            notice.first = FromCatalogTime(a);
            notice.last = FromCatalogTime(b);
        }
        {
            std::lock_guard lock(m_lock);
            m_notices.push_back(notice);
        }
        // Notified after the inner block has released the lock, so the woken test can take it at
        // once.
        m_changed.notify_all();
        return true;
    }
    /// Waits for n notices in all, with a limit that only ends a hung test.
    std::vector<Notice> WaitFor(std::size_t n)
    {
        std::unique_lock lock(m_lock);
        // The predicate counts notices since the observer was made, not since this call: after one
        // notice, WaitFor(2) waits for one more. On a timeout it returns what has arrived, which
        // is why callers check the size.
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_notices.size() >= n; });
        return m_notices;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Notice> m_notices;
};

const CalendarDateTime kMay1(2013, 5, 1, 0, 0, 0);
const CalendarDateTime kMay31(2013, 5, 31, 23, 59, 59);

// Three items fall in May 2013, two of them on the 5th within the same hour, and one in July 2011.
// That gives different groupings by month, day and hour, and a range spanning several years.
struct CacheFixture : ::testing::Test {
    CacheFixture()
    {
        catalog.AddItem(1, CalendarDateTime(2013, 5, 3, 10, 0, 0));
        catalog.AddItem(2, CalendarDateTime(2013, 5, 5, 18, 30, 0));
        catalog.AddItem(3, CalendarDateTime(2013, 5, 5, 18, 45, 0));
        catalog.AddItem(4, CalendarDateTime(2011, 7, 1, 0, 0, 0));
        cache.AddObserver(&observer);
    }
    ~CacheFixture() override { cache.RemoveObserver(&observer); }

    FakeCalendarCatalog catalog;
    RecordingObserver observer;
    // Declared last and so destroyed first, because its thread may still be using the catalogue.
    CCalendarCache cache{&catalog, nullptr};
};

TEST_F(CacheFixture, TwoRequestsForOneSpanMakeOneQueryAndTwoNoticesOfTheSameRecords)
{
    // Waiting for this answer before asking again ensures that the second request meets a stored
    // result and not a pending one.
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    observer.WaitFor(1);
    // Only the seconds differ: the same key and the same answer.
    ASSERT_TRUE(cache.RequestCounts(kMay1, CalendarDateTime(2013, 5, 31, 23, 59, 0), 1));
    const auto notices = observer.WaitFor(2);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(catalog.CountCalls(), 1);
    for (const Notice& n : notices) {
        EXPECT_EQ(n.code, 24);
        // The value is the number of records, here two days, and not the three pictures behind
        // them.
        EXPECT_EQ(n.value, 2);
        EXPECT_EQ(n.counts, (std::vector<std::pair<CalendarDateTime, int>>{
                                {CalendarDateTime(2013, 5, 3, 0, 0, 0), 1}, {CalendarDateTime(2013, 5, 5, 0, 0, 0), 2}}));
    }
    // The same pointer shows that the second notice hands out the stored set and does not build a
    // new one.
    EXPECT_EQ(notices[0].set, notices[1].set);
}

TEST_F(CacheFixture, LevelsCountPerMonthDayAndHourOverTheQueuedSpan)
{
    struct Case {
        int level;
        CalendarDateTime start;
        CalendarDateTime end;
        // The end as the catalogue receives it. A day-level request ending on 1 May at 0:00 is
        // widened to 31 May 23:59:59.
        CalendarDateTime queuedEnd;
        std::vector<std::pair<CalendarDateTime, int>> counts;
    };
    // Records carry the start of their period: the pictures of 18:30 and 18:45 become one hour
    // record at 18:00 with a count of 2.
    const Case cases[] = {
        {0, CalendarDateTime(2011, 1, 1, 0, 0, 0), CalendarDateTime(2013, 12, 31, 23, 59, 59),
         CalendarDateTime(2013, 12, 31, 23, 59, 59),
         {{CalendarDateTime(2011, 7, 1, 0, 0, 0), 1}, {CalendarDateTime(2013, 5, 1, 0, 0, 0), 3}}},
        // A page of two months asks for both whole months.
        {1, CalendarDateTime(2013, 4, 1, 0, 0, 0), CalendarDateTime(2013, 5, 1, 0, 0, 0), kMay31,
         {{CalendarDateTime(2013, 5, 3, 0, 0, 0), 1}, {CalendarDateTime(2013, 5, 5, 0, 0, 0), 2}}},
        // Two days: the start's date with the end's time, one day on.
        {2, CalendarDateTime(2013, 5, 4, 0, 0, 0), CalendarDateTime(2013, 5, 5, 23, 59, 59),
         CalendarDateTime(2013, 5, 5, 23, 59, 59), {{CalendarDateTime(2013, 5, 5, 18, 0, 0), 2}}},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_TRUE(cache.RequestCounts(c.start, c.end, c.level));
        // One observer serves all the cases, so the number to wait for grows by one each time and
        // the newest notice is the last.
        const auto notices = observer.WaitFor(++seen);
        ASSERT_EQ(notices.size(), seen);
        EXPECT_EQ(notices.back().code, 23 + c.level);
        EXPECT_EQ(notices.back().counts, c.counts);
        EXPECT_EQ(catalog.CountSpans().back(), std::make_pair(c.start, c.queuedEnd));
    }
}

TEST_F(CacheFixture, ASixthQueuedRequestDropsTheOldestButNotTheOneBeingServed)
{
    catalog.Hold();
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    // Needed so that the May request has left the queue and is being served; otherwise it would be
    // the oldest one waiting and could be dropped itself.
    ASSERT_TRUE(catalog.WaitUntilHolding());
    for (int month = 1; month <= 6; ++month)
        ASSERT_TRUE(cache.RequestCounts(CalendarDateTime(2012, month, 1, 0, 0, 0),
                                        CalendarDateTime(2012, month, DaysInMonth(2012, month), 23, 59, 59), 1));
    // Six requests wait for five places, so January has been dropped and February to June remain.
    EXPECT_EQ(cache.GetQueuedCount(), CCalendarCache::kMaxQueued);
    catalog.Release();
    // One request being served plus the five still queued.
    observer.WaitFor(6);
    const auto spans = catalog.CountSpans();
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_EQ(spans[0].first, kMay1);
    // Entry 1 is February and entry 5 is June, so the queue is served in the order of asking.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(spans[i].first, CalendarDateTime(2012, i + 1, 1, 0, 0, 0));
}

TEST_F(CacheFixture, AFailedQueryIsReportedAndNotKept)
{
    catalog.SetFailing(true);
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    auto notices = observer.WaitFor(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, 24);
    EXPECT_EQ(notices[0].set, nullptr);
    EXPECT_EQ(notices[0].value, -1);
    // A stored failure would answer later requests for the same span without asking the catalogue
    // again.
    EXPECT_EQ(cache.GetStoredCount(1), 0);

    // The next request asks the catalogue again and gets the real counts.
    catalog.SetFailing(false);
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    notices = observer.WaitFor(2);
    ASSERT_EQ(notices.size(), 2u);
    // The failed call counts as well, so this is the first query plus the repeat.
    EXPECT_EQ(catalog.CountCalls(), 2);
    EXPECT_EQ(notices[1].value, 2);
    EXPECT_EQ(cache.GetStoredCount(1), 1);
}

TEST_F(CacheFixture, AnAnswerOutsideTheNewKeepWindowIsNotifiedOnceThenDropped)
{
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    observer.WaitFor(1);
    EXPECT_EQ(cache.GetStoredCount(1), 1);
    // Two years on: May 2013 lies outside eight months either side.
    ASSERT_TRUE(cache.RequestCounts(CalendarDateTime(2015, 5, 1, 0, 0, 0), CalendarDateTime(2015, 5, 31, 23, 59, 59), 1));
    observer.WaitFor(2);
    // Still one, but it is the answer for 2015: storing it went along with dropping May 2013.
    EXPECT_EQ(cache.GetStoredCount(1), 1);
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    observer.WaitFor(3);
    // The return to May 2013 costs a third query, because its first answer is no longer kept.
    EXPECT_EQ(catalog.CountCalls(), 3);
}

TEST_F(CacheFixture, RequestsAreRefusedWhenTheStartIsAfterTheEnd)
{
    // Both calls refuse a reversed span outright, so nothing enters the queue and no notice has to
    // be waited for.
    EXPECT_FALSE(cache.RequestCounts(kMay31, kMay1, 1));
    EXPECT_FALSE(cache.SetKeepWindow(kMay31, kMay1, 1));
    EXPECT_EQ(cache.GetQueuedCount(), 0);
}

TEST_F(CacheFixture, RefreshDropsAnswersAndReportsTheDatedYears)
{
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    observer.WaitFor(1);
    cache.Refresh();
    auto notices = observer.WaitFor(2);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].code, 26);
    // The range is widened to whole years: items from 1 July 2011 to 5 May 2013 give 1 January
    // 2011 to 31 December 2013.
    EXPECT_EQ(notices[1].first, CalendarDateTime(2011, 1, 1, 0, 0, 0));
    EXPECT_EQ(notices[1].last, CalendarDateTime(2013, 12, 31, 23, 59, 59));
    EXPECT_EQ(cache.GetStoredCount(1), 0);

    // A failing catalogue keeps the years reported before.
    catalog.SetFailing(true);
    // A failed refresh still sends a notice, so the wait for the third one ends.
    cache.Refresh();
    notices = observer.WaitFor(3);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2].first, CalendarDateTime(2011, 1, 1, 0, 0, 0));
}

// Uses a cache of its own because the fixture's catalogue already holds dated items. With no dates
// both ends come out as default values, and a notice is still sent.
TEST(CalendarCache, ACatalogueWithoutDatedItemsReportsZeroYears)
{
    FakeCalendarCatalog catalog;
    RecordingObserver observer;
    CCalendarCache cache(&catalog, nullptr);
    cache.AddObserver(&observer);
    cache.Refresh();
    const auto notices = observer.WaitFor(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, CalendarDateTime());
    EXPECT_EQ(notices[0].last, CalendarDateTime());
    cache.RemoveObserver(&observer);
}

TEST(CalendarCache, RefreshesDuringASlowQueryCoalesceIntoOne)
{
    FakeCalendarCatalog catalog;
    catalog.AddItem(1, CalendarDateTime(2013, 5, 3, 0, 0, 0));
    RecordingObserver observer;
    CCalendarCache cache(&catalog, nullptr);
    cache.AddObserver(&observer);
    catalog.Hold();
    cache.Refresh();
    // The first refresh has to be under way before the others are made, or they could merge with
    // it and leave a single notice.
    ASSERT_TRUE(catalog.WaitUntilHolding());
    for (int i = 0; i < 4; ++i)
        cache.Refresh();
    catalog.Release();
    // One notice for the refresh being served and one for the four that came meanwhile.
    observer.WaitFor(2);
    // The second answer is the last to come: a request after it would be served first.
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    const auto notices = observer.WaitFor(3);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].code, 26);
    EXPECT_EQ(notices[1].code, 26);
    EXPECT_EQ(notices[2].code, 24);
    cache.RemoveObserver(&observer);
}

TEST(CalendarCache, DestroyingDuringASlowQueryWaitsForItAndItsNotice)
{
    FakeCalendarCatalog catalog;
    RecordingObserver observer;
    auto cache = std::make_unique<CCalendarCache>(&catalog, nullptr);
    cache->AddObserver(&observer);
    catalog.Hold();
    ASSERT_TRUE(cache->RequestCounts(kMay1, kMay31, 1));
    ASSERT_TRUE(catalog.WaitUntilHolding());
    // The release comes from another thread because the reset below blocks this one until the held
    // query is done. Released only after it, the query would never end.
    std::thread releaser([&] { catalog.Release(); });
    cache.reset();
    releaser.join();
    // The observer was never removed, and the cache finishes the notice before it is gone.
    EXPECT_EQ(observer.WaitFor(1).size(), 1u);
}

TEST_F(CacheFixture, DuplicateZeroAndUnorderedRecordsCountOncePerPeriod)
{
    // A day of 0 stands for no date and leaves the record's timestamp at its default.
    const auto record = [](const CalendarDateTime& date, std::vector<std::int64_t> ids) {
        CDBDateCountRec r;
        if (date.m_day != 0)
            r.Date = CDBTimestamp(ToCatalogTime(date));
        for (std::int64_t id : ids)
            r.AssetIds.Add(id);
        return r;
    };
    // The 5th appears twice, with one id and with two, and adds up to 3. The undated record is
    // dropped, and the 3rd moves ahead of the 5th although it came later.
    catalog.SetRawAnswer({record(CalendarDateTime(2013, 5, 5, 18, 30, 0), {7}), record(CalendarDateTime(), {8}),
                          record(CalendarDateTime(2013, 5, 3, 10, 0, 0), {9}),
                          record(CalendarDateTime(2013, 5, 5, 9, 0, 0), {10, 11})});
    ASSERT_TRUE(cache.RequestCounts(kMay1, kMay31, 1));
    const auto notices = observer.WaitFor(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].counts, (std::vector<std::pair<CalendarDateTime, int>>{
                                     {CalendarDateTime(2013, 5, 3, 0, 0, 0), 1}, {CalendarDateTime(2013, 5, 5, 0, 0, 0), 3}}));
}

TEST(CalendarCache, FrameNoticesPostToTheViewOnlyForDateFieldsAndDroppedSelections)
{
    orquil::test::EnsureCoreApp();
    orquil::test::RecordingWindow view;
    ASSERT_NE(view.CreateHandle(), nullptr);
    FakeCalendarCatalog catalog;
    CCalendarCache cache(&catalog, view.GetSafeHwnd());
    // Has neither 0x2 nor 0x8, so Update accepts the notice but posts nothing to the view.
    DatabaseAssetUpdatedUT other(0x10 | 0x20);
    EXPECT_TRUE(cache.Update(nullptr, &other));
    UpdateType drop(UpdateCode::CalendarCacheRefresh);
    EXPECT_TRUE(cache.Update(nullptr, &drop));
    DatabaseAssetUpdatedUT dated(0x10 | 0x2 | 0x8);
    EXPECT_TRUE(cache.Update(nullptr, &dated));
    // An update code the cache does not act on returns false, and so does a null hint.
    UpdateType unrelated(UpdateCode::CalendarYearRange);
    EXPECT_FALSE(cache.Update(nullptr, &unrelated));
    EXPECT_FALSE(cache.Update(nullptr, nullptr));
    // Posted messages arrive only when the queue is pumped. They keep their order, so a message
    // for the first update would have arrived ahead of these two and broken the checks below.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return view.count.load() >= 2; }));
    ASSERT_EQ(view.received.size(), 2u);
    EXPECT_EQ(view.received[0].message, CCalendarCache::kMsgDropSelection);
    EXPECT_EQ(view.received[1].message, CCalendarCache::kMsgAssetsChanged);
    // Only the date bits are passed on: 0x1A went in and 0xA comes out.
    EXPECT_EQ(view.received[1].wParam, WPARAM{0x2 | 0x8});
}

TEST(CalendarCache, KeysOmitSecondsAndPadFields)
{
    // Each date gives twelve digits, year to minute, with zeros filled in, so 1 May 2013 at 0:00
    // is 201305010000. The fixed width keeps two different spans from sharing a key.
    EXPECT_EQ(CCalendarCache::MakeKey(kMay1, kMay31), "201305010000201305312359");
    EXPECT_EQ(CCalendarCache::MakeKey(kMay1, kMay31).size(), 24u);
}

TEST(CalendarCache, MonthAndDayCountsBetweenDates)
{
    // Both end days count, so 1 to 31 May is 31 days.
    EXPECT_EQ(CalendarDaysBetween(kMay1, kMay31), 31);
    // A reversed pair gives 1, not a negative number.
    EXPECT_EQ(CalendarDaysBetween(kMay31, kMay1), 1);
    // Months are counted with both ends too: November 2012 to May 2013 is 7.
    EXPECT_EQ(CalendarMonthsBetween(CalendarDateTime(2012, 11, 1, 0, 0, 0), kMay1), 7);
    EXPECT_EQ(AddCalendarMonths(CalendarDateTime(2012, 12, 1, 0, 0, 0), 3), CalendarDateTime(2013, 3, 1, 0, 0, 0));
    EXPECT_EQ(AddCalendarMonths(CalendarDateTime(2013, 3, 1, 0, 0, 0), -3), CalendarDateTime(2012, 12, 1, 0, 0, 0));
}

} // namespace
