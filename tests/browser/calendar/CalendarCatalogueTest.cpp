// Date counts of a real catalogue made here: per month, day and hour they equal a direct count
// of the dates stored, the dated span and the neighbouring dates come from the same rows, and the
// file list's flags decide which asset types and whether hidden items count.

#include "browser/calendar/CCatalogCalendarSource.h"
#include "browser/calendar/CalendarRange.h"
#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Each test gets a temporary directory of its own with a new catalogue, one root and one folder,
// so no rows carry over from test to test. The members are declared in dependency order:
// `protocols` holds the address of `pool` and `db` that of `protocols`, so destruction in reverse
// order takes the users down first.
class CalendarCatalogue : public ::testing::Test {
protected:
    // Assets need a folder id, so the steps build on each other: connections, catalogue, root,
    // then the folder under that root. A failed ASSERT here makes gtest skip the test body, so no
    // test runs on a half-built catalogue; TearDown still runs.
    void SetUp() override
    {
        pool.Start(0, false);
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        CDBFolderRootRec root;
        root.NAME = u"/media/photos";
        root.DISC_ID = u"D1";
        root.ROOT_TYPE = u"Local";
        ASSERT_EQ(513, manager.AddFolderRoot(&db, &root));
        // The root's id is read from the record that was handed to AddFolderRoot by pointer, so
        // this call cannot move above that one.
        ASSERT_EQ(513, manager.GetFolderID(&db, root.FOLD_RT_ID, u"", &folder));
    }
    // gtest calls this before the fixture is destroyed, so the pool stops while `db` and
    // `protocols` still exist.
    void TearDown() override { pool.Stop(); }

    // Puts one date both into the catalogue and into `dates`, the list Counted works from. The
    // list grows last: if AddAsset fails, the ASSERT leaves this helper first and the two stay in
    // step. That ASSERT ends only the helper, not the calling test.
    void AddDated(const CalendarDateTime& date)
    {
        CDBAssetRec asset;
        asset.FOLDER_ID = folder;
        asset.FILE_TP_ID = 2;
        // The running number keeps the names in the one folder distinct: p1.jpg, p2.jpg and so on.
        asset.NAME = u"p" + orquil::text::Utf8ToUtf16(std::to_string(++named)) + u".jpg";
        asset.ZELDATE = ToCatalogTime(date);
        // The bit goes with the value. The undated pictures of a later test leave out both.
        asset.SetBit(assetbits::ZELDATE);
        ASSERT_EQ(513, manager.AddAsset(&db, &asset));
        dates.push_back(date);
    }

    // Works out the expected answer without the catalogue. Each date inside the span is cut down
    // to the start of its month, day or hour for interval 1, 2 or 3: 2013-05-03 10:45 counts under
    // 05-01 00:00, 05-03 00:00 or 05-03 10:00. Periods without dates get no entry, so a record
    // with a count of zero would make the comparison fail.
    std::map<CalendarDateTime, int> Counted(const CCatalogCalendarSource& /*unused*/, int interval,
                                            const CalendarDateTime& from, const CalendarDateTime& to)
    {
        std::map<CalendarDateTime, int> counts;
        // Both ends belong to the span, so an item in its last second, such as 23:59:59 on the
        // closing day, still counts.
        for (const CalendarDateTime& d : dates)
            if (from <= d && d <= to)
                ++counts[CalendarDateTime(d.m_year, d.m_month, interval == 1 ? 1 : d.m_day,
                                          interval == 3 ? d.m_hour : 0, 0, 0)];
        return counts;
    }

    orquil::test::ScopedTempDir dir;
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CLocalDatabase db{orquil::text::Utf8ToUtf16(dir.path().string()), &protocols};
    std::int64_t folder = 0;
    int named = 0;
    std::vector<CalendarDateTime> dates;
};

TEST_F(CalendarCatalogue, CountsPerMonthDayAndHourEqualADirectCount)
{
    // The dates sit on the edges where a wrong cut would show: one second before the new year and
    // its first second, two items within one hour and one exactly on the next hour, and a late
    // June evening followed by an early July morning.
    const CalendarDateTime stored[] = {
        {2012, 12, 31, 23, 59, 59}, {2013, 1, 1, 0, 0, 0},    {2013, 5, 3, 10, 15, 0}, {2013, 5, 3, 10, 45, 0},
        {2013, 5, 3, 11, 0, 0},     {2013, 5, 5, 18, 30, 0},  {2013, 6, 30, 23, 0, 0}, {2013, 7, 1, 0, 30, 0},
        {2014, 2, 28, 12, 0, 0},
    };
    for (const CalendarDateTime& d : stored)
        AddDated(d);
    CCatalogCalendarSource source(&db);
    struct Case {
        int interval;
        CalendarDateTime from;
        CalendarDateTime to;
    };
    // Traced by hand, the months of the first case hold 1, 1, 4, 1, 1 and 1 items, from December
    // 2012 to February 2014. The second gives 3 on May 3 and 1 each on May 5, June 30 and July 1.
    // The third crosses a year with 1 item on either side. The last splits May 3 into 2 items at
    // 10 and 1 at 11.
    const Case cases[] = {
        {1, {2012, 1, 1, 0, 0, 0}, {2014, 12, 31, 23, 59, 59}},
        {2, {2013, 5, 1, 0, 0, 0}, {2013, 7, 31, 23, 59, 59}},
        {2, {2012, 12, 1, 0, 0, 0}, {2013, 1, 31, 23, 59, 59}},
        {3, {2013, 5, 3, 0, 0, 0}, {2013, 5, 3, 23, 59, 59}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        std::vector<CDBDateCountRec> records;
        ASSERT_TRUE(source.GetDateCount(kCatalogDateTag, true, ToCatalogTime(c.from), ToCatalogTime(c.to), c.interval, records));
        std::map<CalendarDateTime, int> answered;
        // Adding up lets several records share one period without upsetting the total. The key is
        // the record's own date, so a record must carry the exact start of its period to match
        // Counted.
        for (const CDBDateCountRec& r : records)
            answered[FromCatalogTime(r.Date.ToFileTime())] += r.AssetIds.GetCount();
        // Comparing whole maps catches missing and surplus periods as well as wrong counts.
        EXPECT_EQ(answered, Counted(source, c.interval, c.from, c.to));
    }

    // The span is not rounded to any interval: its ends are the earliest and latest stored times
    // to the second.
    FILETIME first{};
    FILETIME last{};
    ASSERT_TRUE(source.GetDateRange(kCatalogDateTag, true, first, last));
    EXPECT_EQ(FromCatalogTime(first), CalendarDateTime(2012, 12, 31, 23, 59, 59));
    EXPECT_EQ(FromCatalogTime(last), CalendarDateTime(2014, 2, 28, 12, 0, 0));

    FILETIME found{};
    // May 4 has no items, so the search has to leave the day in both directions. Forward it meets
    // May 5 18:30; backward it must stop at the latest item of May 3, 11:00, and not at that day's
    // earliest, 10:15.
    ASSERT_TRUE(source.GetNextDate(kCatalogDateTag, true, ToCatalogTime(CalendarDateTime(2013, 5, 4, 0, 0, 0)), found));
    EXPECT_EQ(FromCatalogTime(found), CalendarDateTime(2013, 5, 5, 18, 30, 0));
    ASSERT_TRUE(source.GetPreviousDate(kCatalogDateTag, true, ToCatalogTime(CalendarDateTime(2013, 5, 4, 0, 0, 0)), found));
    EXPECT_EQ(FromCatalogTime(found), CalendarDateTime(2013, 5, 3, 11, 0, 0));
}

// Each date source must stand alone in all four queries: a picture without the asked-for date is
// left out, even when it has the other one.
TEST_F(CalendarCatalogue, TheChosenDateSourceDecidesWhichDateIsCounted)
{
    // A scanned picture has the date it was taken; its catalogue date may be another or none.
    const struct {
        const char* name;
        CalendarDateTime catalogued;
        CalendarDateTime taken;
    } pictures[] = {
        {"both dates", {2013, 5, 3, 10, 0, 0}, {2013, 4, 1, 9, 0, 0}},
        {"taken only", {}, {2013, 4, 2, 9, 0, 0}},
        {"catalogued only", {2013, 5, 4, 10, 0, 0}, {}},
    };
    for (const auto& p : pictures) {
        CDBAssetRec asset;
        asset.FOLDER_ID = folder;
        asset.FILE_TP_ID = 2;
        asset.NAME = orquil::text::Utf8ToUtf16(p.name) + u".jpg";
        // A day of 0 marks a date the picture does not have. Neither the field nor its bit is then
        // touched, so the row is stored without that date.
        if (p.catalogued.m_day != 0) {
            asset.ZELDATE = ToCatalogTime(p.catalogued);
            asset.SetBit(assetbits::ZELDATE);
        }
        if (p.taken.m_day != 0) {
            asset.EXIFDATE = ToCatalogTime(p.taken);
            asset.SetBit(assetbits::EXIFDATE);
        }
        ASSERT_EQ(513, manager.AddAsset(&db, &asset));
    }
    CCatalogCalendarSource source(&db);
    // Tag 83 must answer with the `taken` dates, April 1 and 2, and kCatalogDateTag with the
    // `catalogued` ones, May 3 and 4. The picture that lacks the date in question appears in
    // neither its list nor its span, so each case has two days and not three.
    const struct {
        int tag;
        std::vector<CalendarDateTime> days;
        CalendarDateTime first;
        CalendarDateTime last;
    } cases[] = {
        {83, {{2013, 4, 1, 0, 0, 0}, {2013, 4, 2, 0, 0, 0}}, {2013, 4, 1, 9, 0, 0}, {2013, 4, 2, 9, 0, 0}},
        {kCatalogDateTag, {{2013, 5, 3, 0, 0, 0}, {2013, 5, 4, 0, 0, 0}}, {2013, 5, 3, 10, 0, 0}, {2013, 5, 4, 10, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        std::vector<CDBDateCountRec> records;
        // The span covers all of 2013, so dates of both sources fall inside it and a mix-up would
        // show as an extra day.
        ASSERT_TRUE(source.GetDateCount(c.tag, true, ToCatalogTime({2013, 1, 1, 0, 0, 0}),
                                        ToCatalogTime({2013, 12, 31, 23, 59, 59}), 2, records));
        // A vector, unlike the map used above, also checks that the days come in ascending order
        // and once each.
        std::vector<CalendarDateTime> days;
        for (const CDBDateCountRec& r : records)
            days.push_back(FromCatalogTime(r.Date.ToFileTime()));
        EXPECT_EQ(days, c.days);
        FILETIME first{};
        FILETIME last{};
        ASSERT_TRUE(source.GetDateRange(c.tag, true, first, last));
        EXPECT_EQ(FromCatalogTime(first), c.first);
        EXPECT_EQ(FromCatalogTime(last), c.last);
        FILETIME found{};
        // The starting time is itself a stored date, so this shows that the search is strict: from
        // the first date the next one is the last, not the first again. GetPreviousDate is held to
        // the same rule from the other end.
        ASSERT_TRUE(source.GetNextDate(c.tag, true, ToCatalogTime(c.first), found));
        EXPECT_EQ(FromCatalogTime(found), c.last);
        ASSERT_TRUE(source.GetPreviousDate(c.tag, true, ToCatalogTime(c.last), found));
        EXPECT_EQ(FromCatalogTime(found), c.first);
    }
}

// Having no dates is a valid answer and not an error: the call succeeds and hands back two empty
// times.
TEST_F(CalendarCatalogue, AnUndatedCatalogueHasAnEmptySpan)
{
    CCatalogCalendarSource source(&db);
    // Starting from a non-empty value proves that GetDateRange writes the empty times itself;
    // untouched arguments would fail the checks below.
    FILETIME first{1, 1};
    FILETIME last{1, 1};
    ASSERT_TRUE(source.GetDateRange(kCatalogDateTag, true, first, last));
    EXPECT_TRUE(IsCatalogTimeEmpty(first));
    EXPECT_TRUE(IsCatalogTimeEmpty(last));
}


// Checks the choice of filter by itself, without a catalogue. The result has three outcomes: Query
// to run with the filter, Nothing when no shown type can be counted, and Failed when a needed type
// has no id.
TEST(CalendarDateFilter, TheFileListsFlagsChooseTheCountedAssetTypes)
{
    // By position these are the ids for images, media, archives and folders, as the expected lists
    // below show. An id of 0 means that the catalogue has no such type.
    const CalendarAssetTypeIds types{11, 12, 13, 14};
    const CalendarAssetTypeIds noFolderType{11, 12, 13, 0};
    const CalendarAssetTypeIds noMediaType{11, 0, 13, 14};
    CalendarFileListFlags all;
    // Hidden items are not among these flags, so even the list that shows all files still expects
    // `skipHidden` to be true.
    all.showAllFiles = all.showImageFiles = all.showFolders = all.showMediaFiles = all.showArchiveFiles = true;
    CalendarFileListFlags imagesAndFolders;
    imagesAndFolders.showImageFiles = imagesAndFolders.showFolders = true;
    CalendarFileListFlags archivesShownHidden;
    archivesShownHidden.showArchiveFiles = archivesShownHidden.showHiddenFiles = true;
    CalendarFileListFlags foldersOnly;
    foldersOnly.showFolders = true;
    CalendarFileListFlags media;
    media.showMediaFiles = true;
    struct Case {
        const char* name;
        bool fixedTypes;
        CalendarFileListFlags flags;
        CalendarAssetTypeIds types;
        CalendarFilterKind kind;
        // With Query an empty list means no restriction by type. It does not mean that nothing
        // matches; that is what Nothing says.
        std::vector<std::int64_t> assetTypes;
        bool skipHidden;
    };
    // Fixed types ignore which kinds the list shows but still follow its hidden flag. A missing id
    // is treated unevenly: without a folder type, images and folders shrink to {11}, while a
    // missing media type fails the whole filter, because the count would silently leave out items
    // the list shows.
    const Case cases[] = {
        {"fixed: images and media, whatever the list shows", true, foldersOnly, types, CalendarFilterKind::Query,
         {11, 12}, true},
        {"fixed, hidden items shown", true, archivesShownHidden, types, CalendarFilterKind::Query, {11, 12}, false},
        {"all files: every type", false, all, types, CalendarFilterKind::Query, {}, true},
        {"images and folders", false, imagesAndFolders, types, CalendarFilterKind::Query, {11, 14}, true},
        {"no folder type in the catalogue", false, imagesAndFolders, noFolderType, CalendarFilterKind::Query, {11},
         true},
        {"archives, hidden shown", false, archivesShownHidden, types, CalendarFilterKind::Query, {13}, false},
        {"folders alone date nothing", false, foldersOnly, types, CalendarFilterKind::Nothing, {}, true},
        {"nothing shown", false, CalendarFileListFlags{}, types, CalendarFilterKind::Nothing, {}, true},
        {"a type the catalogue cannot name", false, media, noMediaType, CalendarFilterKind::Failed, {}, true},
        {"fixed without a media type", true, all, noMediaType, CalendarFilterKind::Failed, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDBDateFilter filter;
        // A leftover type shows whether the list is replaced or merely added to. The "all files"
        // case expects it empty, so 99 has to be gone.
        filter.assetTypes = {99};
        EXPECT_EQ(MakeCalendarDateFilter(c.fixedTypes, c.flags, c.types, filter), c.kind);
        // For the other two kinds the filter's content is not checked, so callers should go by the
        // kind alone.
        if (c.kind != CalendarFilterKind::Query)
            continue;
        EXPECT_EQ(filter.assetTypes, c.assetTypes);
        EXPECT_EQ(filter.skipHidden, c.skipHidden);
    }
}

// Takes the same flags through to real rows: counts, span and neighbours must all apply one
// filter.
TEST_F(CalendarCatalogue, OnlyTheAssetTypesAndHiddenItemsTheListShowsAreCounted)
{
    // Opened on the same directory and protocols as `db`, so the type ids it gives belong to the
    // catalogue that the items below are added to.
    CCatalogAccess access(orquil::text::Utf8ToUtf16(dir.path().string()), &protocols);
    // Registers an extension and ties it to an asset type; 0 leaves it tied to none. The checks
    // are EXPECT because the lambda returns an id, and ASSERT works only in functions returning
    // void.
    const auto addType = [&](const char16_t* extension, std::int64_t assetType) {
        CDBFileTypeRec type;
        type.NAME = extension;
        type.EXT_LIST = extension;
        EXPECT_EQ(513, manager.AddFileType(&db, &type));
        if (assetType != 0) {
            EXPECT_EQ(513, manager.AddFileTypeToAssetType(&db, assetType, type.FILE_TP_ID));
        }
        return type.FILE_TP_ID;
    };
    const std::int64_t jpeg = addType(u".JPG", access.GetImageTypeID());
    const std::int64_t movie = addType(u".MP4", access.GetMediaTypeID());
    const std::int64_t zip = addType(u".ZIP", access.GetArchiveTypeID());
    // Text files belong to no asset type, so only a filter without a type restriction can count
    // them.
    const std::int64_t text = addType(u".TXT", 0);
    // One item per day, so a day number in an answer names exactly one item: day 4 is the text
    // file and day 5 the hidden image.
    const struct {
        const char16_t* name;
        std::int64_t type;
        bool hidden;
        int day; // of May 2013
    } items[] = {
        {u"a.jpg", jpeg, false, 1}, {u"b.mp4", movie, false, 2}, {u"c.zip", zip, false, 3},
        {u"d.txt", text, false, 4}, {u"e.jpg", jpeg, true, 5},
    };
    for (const auto& item : items) {
        CDBAssetRec asset;
        asset.FOLDER_ID = folder;
        asset.FILE_TP_ID = item.type;
        asset.SetBit(assetbits::FILE_TP_ID);
        asset.NAME = item.name;
        asset.ZELDATE = ToCatalogTime({2013, 5, item.day, 12, 0, 0});
        asset.SetBit(assetbits::ZELDATE);
        asset.ISHIDDEN = item.hidden ? 1 : 0;
        asset.SetBit(assetbits::ISHIDDEN);
        ASSERT_EQ(513, manager.AddAsset(&db, &asset));
    }
    CalendarFileListFlags flags;
    // The source gets a function and not a copy of the flags. It refers to the local `flags`, so
    // the loop below can change what the list shows without building a new source; `flags` is
    // declared first and so outlives it.
    CCatalogCalendarSource source(&db, &access, [&flags] { return flags; });
    // Returns the days of May that have counted items. The call must succeed even when the flags
    // leave nothing to count; the list is then empty.
    const auto days = [&](bool fixedTypes) {
        std::vector<CDBDateCountRec> records;
        EXPECT_TRUE(source.GetDateCount(kCatalogDateTag, fixedTypes, ToCatalogTime({2013, 5, 1, 0, 0, 0}),
                                        ToCatalogTime({2013, 5, 31, 23, 59, 59}), 2, records));
        std::vector<int> found;
        for (const CDBDateCountRec& r : records)
            found.push_back(FromCatalogTime(r.Date.ToFileTime()).m_day);
        return found;
    };
    CalendarFileListFlags all;
    all.showAllFiles = true;
    CalendarFileListFlags allWithHidden = all;
    allWithHidden.showHiddenFiles = true;
    CalendarFileListFlags archives;
    archives.showArchiveFiles = true;
    CalendarFileListFlags folders;
    folders.showFolders = true;
    // Day 5 appears only in the case with hidden items shown, and day 4 only where all files
    // count. For the folders alone `first` and `last` are 0, because an empty catalogue time
    // converts to a date whose day is 0.
    const struct {
        const char* name;
        bool fixedTypes;
        CalendarFileListFlags flags;
        std::vector<int> days;
        int first;
        int last;
    } cases[] = {
        {"images and media", true, CalendarFileListFlags{}, {1, 2}, 1, 2},
        {"images and media with hidden items", true, allWithHidden, {1, 2, 5}, 1, 5},
        {"all files but hidden ones", false, all, {1, 2, 3, 4}, 1, 4},
        {"archives only", false, archives, {3}, 3, 3},
        {"nothing datable shown", false, folders, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the queries, which ask for the flags through the function given to
        // `source`.
        flags = c.flags;
        EXPECT_EQ(days(c.fixedTypes), c.days);
        FILETIME first{};
        FILETIME last{};
        ASSERT_TRUE(source.GetDateRange(kCatalogDateTag, c.fixedTypes, first, last));
        EXPECT_EQ(FromCatalogTime(first).m_day, c.first);
        EXPECT_EQ(FromCatalogTime(last).m_day, c.last);
        FILETIME next{};
        // April 30 lies before every item and June 1 after every item, so the neighbours found
        // from there must be the two ends of the filtered span. With nothing to count, both calls
        // still succeed and give an empty time.
        ASSERT_TRUE(source.GetNextDate(kCatalogDateTag, c.fixedTypes, ToCatalogTime({2013, 4, 30, 0, 0, 0}), next));
        EXPECT_EQ(FromCatalogTime(next).m_day, c.first);
        FILETIME previous{};
        ASSERT_TRUE(
            source.GetPreviousDate(kCatalogDateTag, c.fixedTypes, ToCatalogTime({2013, 6, 1, 0, 0, 0}), previous));
        EXPECT_EQ(FromCatalogTime(previous).m_day, c.last);
    }
}

} // namespace

namespace {

// Follows one day's record through its whole life in the real catalogue: absent, written,
// rewritten, removed, and removed again.
TEST_F(CalendarCatalogue, DayRecordsAreWrittenReadAndRemovedAndADayOffersItsFirstItem)
{
    AddDated({2013, 5, 3, 10, 15, 0});
    AddDated({2013, 5, 3, 11, 0, 0});
    CCatalogCalendarDayStore store(&db, nullptr);
    const CDBDate may3(CDBTimestamp(ToCatalogTime({2013, 5, 3, 0, 0, 0})));
    const CDBDate may4(CDBTimestamp(ToCatalogTime({2013, 5, 4, 0, 0, 0})));

    std::vector<CDBDateInfoRec> all;
    ASSERT_TRUE(store.LoadAll(all));
    EXPECT_TRUE(all.empty());
    CDBDateInfoRec record;
    // Starts as true so that Read has to clear it. A day without a record is a successful read
    // with `found` false; a false return is kept for failures.
    bool found = true;
    ASSERT_TRUE(store.Read(may3, record, found));
    EXPECT_FALSE(found);

    CDBDateInfoRec written;
    written.DATE = may3;
    written.DESC = u"Harbour";
    ASSERT_TRUE(store.Write(written));
    written.DESC = u"Harbour at dawn";
    ASSERT_TRUE(store.Write(written)); // the same day's row is rewritten
    ASSERT_TRUE(store.Read(may3, record, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(record.DESC, u"Harbour at dawn");
    ASSERT_TRUE(store.LoadAll(all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].DATE, may3);

    // Without a picture of its own a day offers its first item; a day without items none.
    const std::int64_t first = store.FindPicture(may3, 0, 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(store.FindPicture(may4, 0, 0), 0);
    // A chosen picture that is no catalogued image gives way to the first item.
    EXPECT_EQ(store.FindPicture(may3, 999999, 0), first);

    ASSERT_TRUE(store.Remove(may3));
    ASSERT_TRUE(store.Read(may3, record, found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(store.Remove(may3)); // nothing left to remove is no failure
}

} // namespace
