// The days' descriptions and pictures over a fake catalogue: saving changes one field of the
// catalogue's record and keeps the other, the memory follows only a write that succeeded, a
// failed load is tried again, and the loader resolves queued days and announces them.

#include "FakeCalendarDayStore.h"

#include "browser/UpdateTypes.h"
#include "browser/calendar/CCalendarDateInfoCache.h"
#include "browser/calendar/CalendarRange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

/// Days announced by the loader.
class ResolvedDays : public Observer {
public:
    // The code is checked before the second cast, because only an update with that code is taken
    // to be a CalendarDateRangeUT. Announcements come while the test thread may be waiting, so the
    // list is touched only under the lock. The lock is released before the notification, so a
    // woken waiter can take it at once.
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        if (update->GetCode() != CCalendarDateInfoCache::kCodeDayResolved)
            return false;
        FILETIME start{};
        static_cast<const CalendarDateRangeUT*>(update)->GetRange().GetStart(start);
        {
            std::lock_guard lock(m_lock);
            days.push_back(FromCatalogTime(start));
        }
        m_changed.notify_all();
        return true;
    }
    // Waits until `n` days have been announced in total, not `n` new ones: after WaitFor(3),
    // WaitFor(4) waits for one more. After 30 seconds it returns whatever has arrived, so a
    // missing announcement fails the caller's check and does not hang the test. The result is a
    // copy taken under the lock.
    std::vector<CalendarDateTime> WaitFor(std::size_t n)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return days.size() >= n; });
        return days;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<CalendarDateTime> days;
};

const CalendarDateTime kDay(2013, 5, 3, 0, 0, 0);

CDBDate Day(const CalendarDateTime& d) { return CDBDate(CDBTimestamp(ToCatalogTime(d))); }

// A picture of 0 means that the day has none assigned.
CDBDateInfoRec Record(const CalendarDateTime& d, std::u16string text, std::int64_t picture)
{
    CDBDateInfoRec r;
    r.DATE = Day(d);
    r.DESC = std::move(text);
    r.ASSET_ID = picture;
    return r;
}

// The cache is made by Make and not with the fixture, so a test can fill the fake store or set its
// failures first. It is declared last and therefore destroyed first, while the store it points to
// still exists.
struct DateInfoFixture : ::testing::Test {
    FakeDayStore store;
    ResolvedDays resolved;
    std::unique_ptr<CCalendarDateInfoCache> cache;
    void Make()
    {
        cache = std::make_unique<CCalendarDateInfoCache>(&store);
        cache->AddObserver(&resolved);
    }
    // The observer is taken off while both sides are alive. A test may already have destroyed the
    // cache itself, hence the null check.
    ~DateInfoFixture() override
    {
        if (cache)
            cache->RemoveObserver(&resolved);
    }
};

TEST_F(DateInfoFixture, SavingOneFieldKeepsTheOtherEvenForADayNotResolvedYet)
{
    // Filling `rows` directly bypasses the cache, as if the record had been there before it was
    // made.
    store.rows[Key(Day(kDay))] = Record(kDay, u"", 42);
    Make();
    // Nothing loaded, nothing resolved: the catalogue's record still keeps its picture.
    ASSERT_TRUE(cache->SaveDescription(kDay, u"Beach"));
    EXPECT_EQ(store.Row(Day(kDay)).DESC, u"Beach");
    EXPECT_EQ(store.Row(Day(kDay)).ASSET_ID, 42);

    ASSERT_TRUE(cache->SavePicture(kDay, 43));
    EXPECT_EQ(store.Row(Day(kDay)).DESC, u"Beach");
    EXPECT_EQ(store.Row(Day(kDay)).ASSET_ID, 43);

    // LoadDateInfoRecs was never called, so this record can only have come into memory through the
    // two saves.
    CDBDateInfoRec kept;
    ASSERT_TRUE(cache->GetDateInfoRec(kDay, kept));
    EXPECT_EQ(kept.ASSET_ID, 43);
    EXPECT_EQ(kept.DESC, u"Beach");

    // Neither text nor picture: the record goes.
    ASSERT_TRUE(cache->SaveDescription(kDay, u""));
    // Only now are both fields empty. The row must leave the store and the record must leave the
    // memory together.
    ASSERT_TRUE(cache->SavePicture(kDay, 0));
    EXPECT_FALSE(store.HasRow(Day(kDay)));
    EXPECT_FALSE(cache->GetDateInfoRec(kDay, kept));
}

// A save that fails at any step must leave both the stored row and the remembered record as they
// were.
TEST_F(DateInfoFixture, FailedOrRefusedSavesChangeNothing)
{
    store.rows[Key(Day(kDay))] = Record(kDay, u"Old", 42);
    Make();
    ASSERT_TRUE(cache->LoadDateInfoRecs());
    struct Case {
        const char* name;
        bool failRead;
        bool failWrite;
        std::int64_t picture; // 0: save a description instead
    };
    // The read matters because a save changes one field of the stored record and has to know the
    // other. Picture 999 is refused although neither the read nor the write is set to fail, while
    // 43 is a valid picture, so that case fails through the write alone.
    const Case cases[] = {
        {"the read fails", true, false, 0},
        {"the write fails", false, true, 0},
        {"an uncatalogued picture", false, false, 999},
        {"a picture and a failing write", false, true, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.failRead = c.failRead;
        store.failWrite = c.failWrite;
        EXPECT_FALSE(c.picture != 0 ? cache->SavePicture(kDay, c.picture) : cache->SaveDescription(kDay, u"New"));
        EXPECT_EQ(store.Row(Day(kDay)).DESC, u"Old");
        EXPECT_EQ(store.Row(Day(kDay)).ASSET_ID, 42);
        CDBDateInfoRec kept;
        // Memory is checked after the store: a cache updated before its write succeeded would
        // already answer "New" or 43 here.
        ASSERT_TRUE(cache->GetDateInfoRec(kDay, kept));
        EXPECT_EQ(kept.DESC, u"Old");
        EXPECT_EQ(kept.ASSET_ID, 42);
    }
}

TEST_F(DateInfoFixture, AFailedLoadIsTriedAgainAndASuccessfulOneOnlyOnce)
{
    store.rows[Key(Day(kDay))] = Record(kDay, u"Beach", 0);
    store.failLoad = true;
    Make();
    EXPECT_FALSE(cache->LoadDateInfoRecs());
    EXPECT_FALSE(cache->IsLoaded());
    store.failLoad = false;
    EXPECT_TRUE(cache->LoadDateInfoRecs());
    // False here is not a failure: the records are already loaded and there is nothing to do.
    // Callers that need to tell the two apart must ask IsLoaded. The count of 2 below is the
    // failed load and the good one; this third call never reached the store.
    EXPECT_FALSE(cache->LoadDateInfoRecs());
    EXPECT_EQ(store.loads, 2);
    CDBDateInfoRec record;
    ASSERT_TRUE(cache->GetDateInfoRec(kDay, record));
    EXPECT_EQ(record.DESC, u"Beach");
}

// The first question about an unresolved day answers false and queues it; the answer is there once
// the loader has announced the day.
TEST_F(DateInfoFixture, TheLoaderResolvesQueuedDaysWithTheirTextAndFirstPicture)
{
    const CalendarDateTime other(2013, 5, 4, 0, 0, 0);
    store.rows[Key(Day(kDay))] = Record(kDay, u"Beach", 0);
    store.firstItems[Key(Day(kDay))] = 77;
    Make();
    ASSERT_TRUE(cache->LoadDateInfoRecs());
    CCalendarDateInfo info;
    EXPECT_FALSE(cache->GetDateInfo(kDay, info));
    EXPECT_FALSE(cache->GetDateInfo(other, info));
    // Compared as a vector, so the days must also be announced in the order they were asked for.
    EXPECT_EQ(resolved.WaitFor(2), (std::vector<CalendarDateTime>{kDay, other}));
    ASSERT_TRUE(cache->GetDateInfo(kDay, info));
    EXPECT_EQ(info.description, u"Beach");
    EXPECT_EQ(info.pictureId, 77);
    // A day with neither text nor picture still counts as resolved: the call succeeds with empty
    // values, so callers can tell it from a day still waiting.
    ASSERT_TRUE(cache->GetDateInfo(other, info));
    EXPECT_EQ(info.description, u"");
    EXPECT_EQ(info.pictureId, 0);

    // A saved description shows at once in the resolved day, keeping its picture.
    ASSERT_TRUE(cache->SaveDescription(kDay, u"Harbour"));
    ASSERT_TRUE(cache->FindDateInfo(kDay, info));
    EXPECT_EQ(info.description, u"Harbour");
    EXPECT_EQ(info.pictureId, 77);
}

TEST_F(DateInfoFixture, ADayIsQueuedOnceAndAnAssignedPictureNeedsNoSearch)
{
    store.rows[Key(Day(kDay))] = Record(kDay, u"", 42);
    Make();
    ASSERT_TRUE(cache->LoadDateInfoRecs());
    CCalendarDateInfo info;
    // Still false, although the assigned picture lets the day resolve on the spot: the
    // FindDateInfo right below finds it without any wait.
    EXPECT_FALSE(cache->GetDateInfo(kDay, info));
    ASSERT_TRUE(cache->FindDateInfo(kDay, info));
    EXPECT_EQ(info.pictureId, 42);

    store.Hold();
    const CalendarDateTime busy(2013, 6, 1, 0, 0, 0);
    const CalendarDateTime waiting(2013, 6, 2, 0, 0, 0);
    cache->QueueDate(busy);
    // The loader must have taken `busy` off the queue before the count is checked; otherwise that
    // day could still be in it. From then on the loader is stuck in the fake's search, so
    // `waiting` stays queued and its second request must add nothing.
    ASSERT_TRUE(store.WaitUntilHolding());
    cache->QueueDate(waiting);
    cache->QueueDate(waiting);
    EXPECT_EQ(cache->GetQueuedCount(), 1);
    store.Release();
    resolved.WaitFor(2);
    // One search each for `busy` and `waiting`. The first day had picture 42 assigned and needed
    // none.
    EXPECT_EQ(store.searches, 2);
}

TEST_F(DateInfoFixture, ADaysPictureIsReadByTheLoaderAndAnnouncedNeverOnTheAskingThread)
{
    // An assigned picture resolves the day at once; a searched one through the loader; a day whose
    // picture cannot be read resolves without one and is not read again.
    const CalendarDateTime searched(2013, 5, 4, 0, 0, 0);
    const CalendarDateTime unreadable(2013, 5, 5, 0, 0, 0);
    store.rows[Key(Day(kDay))] = Record(kDay, u"", 42);
    store.firstItems[Key(Day(searched))] = 77;
    store.firstItems[Key(Day(unreadable))] = 43;
    // Picture 43 is left out, which makes it the one that cannot be read.
    store.thumbnails = {42, 77};
    Make();
    ASSERT_TRUE(cache->LoadDateInfoRecs());
    QImage picture;
    for (const CalendarDateTime& day : {kDay, searched, unreadable})
        EXPECT_FALSE(cache->GetDateThumbnail(day, picture));
    const std::vector<CalendarDateTime> announced = resolved.WaitFor(3);
    // A set, because the order of the announcements is not part of what is tested here.
    EXPECT_EQ(std::set<CalendarDateTime>(announced.begin(), announced.end()),
              (std::set<CalendarDateTime>{kDay, searched, unreadable}));

    for (const CalendarDateTime& day : {kDay, searched}) {
        // Cleared for each day, so the size check cannot pass on the picture of the day before.
        picture = QImage();
        ASSERT_TRUE(cache->GetDateThumbnail(day, picture));
        EXPECT_EQ(picture.size(), QSize(4, 3));
    }
    // The failed read is remembered: asking again neither queues the day nor reads once more, so
    // the reads stay at three, one per day.
    EXPECT_FALSE(cache->GetDateThumbnail(unreadable, picture));
    EXPECT_EQ(cache->GetQueuedCount(), 0);
    EXPECT_EQ(store.thumbnailReads, 3);
    EXPECT_EQ(store.thumbnailThreads.count(std::this_thread::get_id()), 0u);

    // A refresh forgets the pictures: they are read again.
    cache->Reset();
    EXPECT_FALSE(cache->GetDateThumbnail(searched, picture));
    // Four in total: the three announcements from before the reset and the one for the day just
    // asked for.
    resolved.WaitFor(4);
    EXPECT_TRUE(cache->GetDateThumbnail(searched, picture));
    EXPECT_EQ(store.thumbnailReads, 4);
}

// An assigned picture normally resolves a day without a search. One that is no longer catalogued
// must not, so the day goes through the loader, which searches once and finds 43; the text is
// kept.
TEST_F(DateInfoFixture, ADayWhosePictureLeftTheCatalogueShowsItsFirstItemInstead)
{
    store.rows[Key(Day(kDay))] = Record(kDay, u"Beach", 99); // 99 is no longer catalogued
    store.firstItems[Key(Day(kDay))] = 43;
    Make();
    ASSERT_TRUE(cache->LoadDateInfoRecs());
    CCalendarDateInfo info;
    EXPECT_FALSE(cache->GetDateInfo(kDay, info));
    resolved.WaitFor(1);
    ASSERT_TRUE(cache->FindDateInfo(kDay, info));
    EXPECT_EQ(info.pictureId, 43);
    EXPECT_EQ(info.description, u"Beach");
    EXPECT_EQ(store.searches, 1);
}

TEST_F(DateInfoFixture, DestroyingDuringASlowSearchWaitsForIt)
{
    Make();
    store.Hold();
    cache->QueueDate(kDay);
    ASSERT_TRUE(store.WaitUntilHolding());
    // The release has to come from another thread, because this one is about to block in the
    // cache's destruction until the search ends.
    std::thread releaser([&] { store.Release(); });
    cache->RemoveObserver(&resolved);
    // The observer has been removed by now, so nothing is announced to it during destruction. The
    // fixture's destructor then finds a null pointer and does nothing more.
    cache.reset();
    releaser.join();
    EXPECT_EQ(store.searches, 1);
}

} // namespace

namespace {

TEST_F(DateInfoFixture, ATextSavedWhileTheDaysPictureIsSearchedForIsTheOneResolved)
{
    store.rows[Key(Day(kDay))] = Record(kDay, u"Beach", 0);
    store.firstItems[Key(Day(kDay))] = 77;
    Make();
    ASSERT_TRUE(cache->LoadDateInfoRecs());
    store.Hold();
    cache->QueueDate(kDay);
    ASSERT_TRUE(store.WaitUntilHolding());
    // Runs while the loader is held inside its search. The cache must therefore not keep a lock
    // that saving needs while it searches: the save would wait for a release that comes only after
    // it. The search began with "Beach", so the loader has to combine its picture with the text as
    // it stands at the end.
    ASSERT_TRUE(cache->SaveDescription(kDay, u"Harbour"));
    store.Release();
    resolved.WaitFor(1);
    CCalendarDateInfo info;
    ASSERT_TRUE(cache->FindDateInfo(kDay, info));
    EXPECT_EQ(info.description, u"Harbour");
    EXPECT_EQ(info.pictureId, 77);
}

// Adopting a text changes the remembered record alone and keeps its picture; the store's row and
// its write count must stay untouched.
TEST_F(DateInfoFixture, AnotherWindowsTextIsKeptInMemoryOnly)
{
    store.rows[Key(Day(kDay))] = Record(kDay, u"Beach", 42);
    Make();
    ASSERT_TRUE(cache->LoadDateInfoRecs());
    cache->AdoptDescription(kDay, u"Harbour");
    CDBDateInfoRec record;
    ASSERT_TRUE(cache->GetDateInfoRec(kDay, record));
    EXPECT_EQ(record.DESC, u"Harbour");
    EXPECT_EQ(record.ASSET_ID, 42);
    EXPECT_EQ(store.Row(Day(kDay)).DESC, u"Beach");
    EXPECT_EQ(store.writes, 0);
    // A day without a record gets one in memory; an emptied text without a picture leaves none.
    const CalendarDateTime other(2013, 5, 4, 0, 0, 0);
    cache->AdoptDescription(other, u"Picnic");
    ASSERT_TRUE(cache->GetDateInfoRec(other, record));
    // The record existed only for its text, so emptying that removes it from memory again.
    cache->AdoptDescription(other, u"");
    EXPECT_FALSE(cache->GetDateInfoRec(other, record));
}

} // namespace
