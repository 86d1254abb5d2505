// The events list offscreen over a fake catalogue and a fake day store: cards newest first, a
// refresh that keeps the selection and the first row, cards selected into the calendar and the
// browse scope, descriptions typed on a card, stored and announced, and pictures dropped on a card.

#include "FakeCalendarCatalog.h"
#include "FakeCalendarDayStore.h"

#include "browser/CLabelEdit.h"
#include "browser/UpdateTypes.h"
#include "browser/calendar/CCalendarCache.h"
#include "browser/calendar/CCalendarDateInfoCache.h"
#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CEventsListCtrl.h"
#include "core/LocaleFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestApplication.h"
#include "ui/CTOCWnd.h"
#include "ui/ColorSchemes.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

using orquil::test::PumpUntil;

// Stands in for the frame around the list and records what it is told: the date ranges to browse
// and the descriptions to announce. The tests set calendarScope to decide whether the browser
// counts as showing the calendar's dates.
class EventsBrowser : public orquil::test::FakeBrowserFrame {
public:
    // Each call adds one entry, even for an empty table, so the size of handed is the number of
    // calls. The ranges are turned back from catalogue time so that they compare with plain dates.
    void BrowseCalendarDates(const Table<CCalendarDateRange>& ranges) override
    {
        std::vector<std::pair<CalendarDateTime, CalendarDateTime>> table;
        for (int i = 0; i < ranges.GetCount(); ++i) {
            FILETIME a{};
            FILETIME b{};
            ranges.GetAt(i)->GetStart(a);
            ranges.GetAt(i)->GetEnd(b);
            table.emplace_back(FromCatalogTime(a), FromCatalogTime(b));
        }
        handed.push_back(table);
    }
    // The list compares its selection with the scope shown only when this answers 1; with 0 it
    // hands the same ranges over again.
    void IsCalendarScope(int& calendar) override { calendar = calendarScope ? 1 : 0; }
    void NotifyCalendarDescriptionSync(const CalendarDateKey& key, const std::u16string& text) override
    {
        synced.emplace_back(key, text);
    }

    std::vector<std::vector<std::pair<CalendarDateTime, CalendarDateTime>>> handed;
    std::vector<std::pair<CalendarDateKey, std::u16string>> synced;
    bool calendarScope = false;
};

// Without a time it is midnight, which is also the date a card answers for its day.
CalendarDateTime D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) { return CalendarDateTime(y, m, d, h, mi, s); }

// Puts the paths in as local file URLs, so the list has to get from a URL back to a path before it
// can look the picture up.
std::unique_ptr<QMimeData> Files(const std::vector<QString>& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

POINT MiddleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class EventsList : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        // The invitation text is compared with the bundle's own string, so the bundle has to be
        // loaded before anything is shown.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // Five items on four days in three months. 3 May has two items, and May is the only month
        // with two days, so one of its cards alone is not the whole month.
        catalog.AddItem(1, D(2013, 5, 3, 9));
        catalog.AddItem(2, D(2013, 5, 3, 18));
        catalog.AddItem(3, D(2013, 5, 5, 12));
        catalog.AddItem(4, D(2013, 6, 10, 8));
        catalog.AddItem(5, D(2012, 12, 31, 23));
        cache = std::make_unique<CCalendarCache>(&catalog, nullptr);
        dateInfo = std::make_unique<CCalendarDateInfoCache>(&store);
        // The list gets plain pointers to the selection, the browser and both caches. All of them
        // have to outlive it, so they are built before it and TearDown resets it first.
        list = std::make_unique<CEventsListCtrl>(&shared, &browser, cache.get(), dateInfo.get());
        ASSERT_TRUE(list->Create(nullptr, RECT{0, 0, 360, 520}));
        list->resize(360, 520);
        list->show();
        // Replaces the catalogue's lookup by path: only the beach picture has an id, 42. Any other
        // path answers 0, which the list takes as not catalogued.
        list->cataloguedImageOf = [](const std::u16string& path) -> std::int64_t {
            return path == u"/pictures/beach.jpg" ? 42 : 0;
        };
        // Counts the reports of failed saves, so that a test can tell one report from none or
        // several.
        list->reportSaveFailure = [this] { ++failuresReported; };
        // Every test starts with the cards filled and one refresh counted, so the next call in a
        // test passes 2.
        Refresh(1);
    }
    void TearDown() override
    {
        // A query or day load still held is let go before the objects that use the catalogue and
        // the store are taken down.
        catalog.Release();
        store.Release();
        list.reset();
        dateInfo.reset();
        cache.reset();
    }
    // The number is the total of finished and failed refreshes since the list was made. Failures
    // count as well, or a wait on a refusing catalogue would run out.
    void Refresh(int finished)
    {
        list->StartRefresh(D(2012, 1, 1), D(2013, 12, 31, 23, 59, 59));
        ASSERT_TRUE(PumpUntil([&] { return list->GetRefreshesFinished() + list->GetRefreshesFailed() >= finished; }));
    }
    std::vector<CalendarDateTime> CardDays()
    {
        std::vector<CalendarDateTime> days;
        for (int r = 0; r < list->GetRowCount(); ++r) {
            CalendarDateTime day;
            // Month headers have no date and are passed over, so only cards are collected, from
            // top to bottom.
            if (list->GetRowDate(r, day))
                days.push_back(day);
        }
        return days;
    }
    // Selecting rows this way hands nothing to the browser by itself. The call at the end does so
    // once for the whole selection, as a finished choice by the user would.
    void Select(std::initializer_list<CalendarDateTime> days)
    {
        list->ClearSelection();
        for (const CalendarDateTime& day : days)
            list->SelectItem(list->FindDayRow(day), TRUE, FALSE);
        list->ApplySelectionToCalendar();
    }

    FakeCalendarCatalog catalog;
    FakeDayStore store;
    EventsBrowser browser;
    CCalendarSelection shared;
    std::unique_ptr<CCalendarCache> cache;
    std::unique_ptr<CCalendarDateInfoCache> dateInfo;
    std::unique_ptr<CEventsListCtrl> list;
    int failuresReported = 0;
};

TEST_F(EventsList, CardsRunNewestFirstUnderTheirMonths)
{
    EXPECT_EQ(CardDays(), (std::vector<CalendarDateTime>{D(2013, 6, 10), D(2013, 5, 5), D(2013, 5, 3), D(2012, 12, 31)}));
    // Four cards and three month headers. From the top: June, 10 June, May, 5 May, 3 May,
    // December, 31 December.
    ASSERT_EQ(list->GetRowCount(), 7);
    // Pairs a header's row with the number of days under it: June at 0 with one, May at 2 with
    // two, December at 5 with one.
    const std::vector<std::pair<int, int>> headers{{0, 1}, {2, 2}, {5, 1}};
    for (const auto& [row, days] : headers) {
        EXPECT_EQ(list->GetRow(row).type, GLC_HEADER) << row;
        EXPECT_EQ(list->GetRow(row).groupSize, days) << row;
    }
    // Groups are numbered as shown: the latest month first.
    std::u16string title;
    for (const auto& [row, ordinal] : std::vector<std::pair<int, int>>{{0, 0}, {2, 1}, {5, 2}})
        EXPECT_EQ(list->GetRow(row).groupOrdinal, ordinal) << row;
    // Names are asked for by the group's ordinal, not by its row: 0 is June 2013 and 2 is December
    // 2012. With three groups, 3 is the first ordinal out of range.
    ASSERT_TRUE(list->GetGroupName(0, title));
    EXPECT_NE(title.find(u"2013"), std::u16string::npos);
    ASSERT_TRUE(list->GetGroupName(2, title));
    EXPECT_NE(title.find(u"2012"), std::u16string::npos);
    EXPECT_FALSE(list->GetGroupName(3, title));
    // With nothing selected the latest day has the focus.
    EXPECT_EQ(list->GetFocusRow(), 1);
}

TEST_F(EventsList, ARefreshAfterOneDaysCountChangesKeepsTheSelectionAndTheFirstRow)
{
    list->resize(360, 130); // a few cards at a time
    QCoreApplication::processEvents();
    Select({D(2013, 5, 3)});
    // Brings May's header to the top. The assertion after it makes sure the list really scrolled,
    // as a first row of 0 would be kept by a list that simply starts over.
    list->ScrollItemToTop(2, TRUE, FALSE);
    const int first = list->GetFirstVisibleItem();
    ASSERT_GT(first, 0);
    // The new item falls on a day that has a card already, so the rows stay at 7 and the old first
    // row still means the same card.
    catalog.AddItem(6, D(2013, 5, 5, 13));
    Refresh(2);
    EXPECT_EQ(list->GetRowCount(), 7);
    // The tables run oldest first, the reverse of the rows, so month 0 here is December 2012.
    EXPECT_EQ(list->GetData().GetDayItemCount(0 + 1, 1), 2); // May is the second month; 5 May its second day
    EXPECT_TRUE(list->IsItemSelected(list->FindDayRow(D(2013, 5, 3))));
    EXPECT_EQ(list->GetSelectedCount(), 1);
    EXPECT_EQ(list->GetFirstVisibleItem(), first);
}

TEST_F(EventsList, AFailingRefreshKeepsTheCards)
{
    catalog.SetFailing(true);
    Refresh(2);
    // Refresh waits for either outcome, so the failure is checked on its own. The four cards below
    // are those of the first refresh.
    EXPECT_EQ(list->GetRefreshesFailed(), 1);
    EXPECT_EQ(CardDays().size(), 4u);
}

TEST_F(EventsList, SelectedCardsBecomeTheBrowseScopesRanges)
{
    struct Case {
        const char* name;
        std::vector<CalendarDateTime> days;
        std::vector<std::pair<CalendarDateTime, CalendarDateTime>> ranges;
    };
    // When all of a month's cards are selected, the range is the whole calendar month: 3 and 5 May
    // give 1 to 31 May. 10 June is June's only card, so it alone gives 1 to 30 June. A single day
    // ends at 23:59:59, and the ranges come oldest first although June is selected first.
    const std::vector<Case> cases{
        {"every day of a month", {D(2013, 5, 3), D(2013, 5, 5)}, {{D(2013, 5, 1), D(2013, 5, 31, 23, 59, 59)}}},
        {"one day", {D(2013, 5, 5)}, {{D(2013, 5, 5), D(2013, 5, 5, 23, 59, 59)}}},
        {"two months, ascending",
         {D(2013, 6, 10), D(2013, 5, 5)},
         {{D(2013, 5, 5), D(2013, 5, 5, 23, 59, 59)}, {D(2013, 6, 1), D(2013, 6, 30, 23, 59, 59)}}},
    };
    for (const Case& c : cases) {
        browser.handed.clear();
        list->ClearSelection();
        for (const CalendarDateTime& day : c.days)
            list->SelectItem(list->FindDayRow(day), TRUE, FALSE);
        list->ApplySelectionToCalendar();
        // Two cards selected and one call: the ranges go over together, not card by card.
        ASSERT_EQ(browser.handed.size(), 1u) << c.name;
        EXPECT_EQ(browser.handed[0], c.ranges) << c.name;
    }
    // The scope shows these dates already: the same selection sends nothing.
    browser.calendarScope = true;
    browser.handed.clear();
    list->ApplySelectionToCalendar();
    EXPECT_TRUE(browser.handed.empty());
    // Shown as something else, it is handed again.
    browser.calendarScope = false;
    list->ApplySelectionToCalendar();
    EXPECT_EQ(browser.handed.size(), 1u);
}

TEST_F(EventsList, TheCalendarSelectionSelectsWholeDaysOnly)
{
    // The range takes in the item at 9:00 but not the whole day, and a card stands for a whole
    // day, so none is selected.
    shared.selection = {CalendarRange(D(2013, 5, 3, 9), D(2013, 5, 3, 12, 59, 59))};
    list->SelectRowsFromRanges(1);
    EXPECT_EQ(list->GetSelectedCount(), 0);
    // The whole of May brings in both of its cards and the second range adds 10 June, three in
    // all. The focus goes to 10 June, the topmost of them.
    shared.selection = {CalendarRange(D(2013, 5, 1), D(2013, 5, 31, 23, 59, 59)),
                        CalendarRange(D(2013, 6, 10), D(2013, 6, 10, 23, 59, 59))};
    list->SelectRowsFromRanges(1);
    EXPECT_EQ(list->GetSelectedCount(), 3);
    EXPECT_FALSE(list->IsItemSelected(list->FindDayRow(D(2012, 12, 31))));
    EXPECT_EQ(list->GetFocusRow(), list->FindDayRow(D(2013, 6, 10)));
}

TEST_F(EventsList, ADescriptionTypedAndLeftIsStoredAndAnnounced)
{
    Select({D(2013, 5, 3)});
    // Leaving the editor untouched stores nothing, not even the invitation it shows.
    list->BeginEditOfSelection();
    // The editor need not be there when the call returns, so events are run until it is.
    ASSERT_TRUE(PumpUntil([&] { return list->GetDescriptionEditor() != nullptr; }));
    // Were the string missing, an empty editor would pass the comparison that follows.
    EXPECT_FALSE(orquil::lang::LoadString(201).empty());
    EXPECT_EQ(list->GetDescriptionEditor()->GetCurrentText(), orquil::lang::LoadString(201));
    list->EndDescriptionEdit();
    EXPECT_EQ(list->GetDescriptionEditor(), nullptr);
    EXPECT_EQ(store.writes, 0);
    EXPECT_TRUE(browser.synced.empty());

    list->BeginEditOfSelection();
    ASSERT_TRUE(PumpUntil([&] { return list->GetDescriptionEditor() != nullptr; }));
    // The stored text is exactly what was typed, so the invitation is replaced by the first key
    // and does not stay in front of it.
    QTest::keyClicks(list->GetDescriptionEditor()->GetEditor(), "Trip to the coast");
    list->EndDescriptionEdit();
    // The text is checked in three places: the store's row for the day, the announcement to the
    // browser, and what the list answers for the card.
    EXPECT_EQ(store.Row(CDBDate(CDBTimestamp(ToCatalogTime(D(2013, 5, 3))))).DESC, u"Trip to the coast");
    ASSERT_EQ(browser.synced.size(), 1u);
    EXPECT_EQ(browser.synced[0].second, u"Trip to the coast");
    std::u16string shown;
    EXPECT_TRUE(list->GetDescription(D(2013, 5, 3), shown));
    EXPECT_EQ(shown, u"Trip to the coast");
    // Its card's tip is the text; a card without one invites over its description line only.
    EXPECT_EQ(list->TipAt(MiddleOf(list->GetCardRect(list->FindDayRow(D(2013, 5, 3))))),
              QStringLiteral("Trip to the coast"));
    const int may5 = list->FindDayRow(D(2013, 5, 5));
    EXPECT_EQ(list->TipAt(MiddleOf(list->GetDescriptionRect(may5))), QString::fromStdU16String(orquil::lang::LoadString(201)));
    const RECT card = list->GetCardRect(may5);
    // A point near the card's upper left corner lies off the description line, so a card without a
    // text has no tip there.
    EXPECT_TRUE(list->TipAt(POINT{card.left + 20, card.top + 20}).isEmpty());

    // Enter with two cards selected opens nothing.
    Select({D(2013, 5, 3), D(2013, 5, 5)});
    list->WindowProc(WM_KEYDOWN, 0x0D, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->GetDescriptionEditor(), nullptr);
}

TEST_F(EventsList, ADescriptionSavedBeforeItsDayIsResolvedKeepsThePicture)
{
    const CDBDate may3(CDBTimestamp(ToCatalogTime(D(2013, 5, 3))));
    CDBDateInfoRec row;
    row.DATE = may3;
    row.ASSET_ID = 42;
    // The row goes straight into the store, so at first only the store knows of the picture.
    store.rows[Key(may3)] = row;
    // The loader is kept from resolving any day meanwhile.
    store.Hold();
    // Drops what the cache had resolved for the day. With the loader held it cannot find out
    // again, which the failing FindDateInfo confirms.
    dateInfo->Reset();
    CCalendarDateInfo info;
    EXPECT_FALSE(dateInfo->FindDateInfo(D(2013, 5, 3), info));
    EXPECT_TRUE(list->SetDescription(D(2013, 5, 3), u"Harbour"));
    // The save has to start from the stored row and not from the cache's empty answer. Writing a
    // fresh record with just the text would wipe out the 42.
    EXPECT_EQ(store.Row(may3).ASSET_ID, 42);
    EXPECT_EQ(store.Row(may3).DESC, u"Harbour");
    store.Release();
    // Once resolved the day keeps both.
    ASSERT_TRUE(PumpUntil([&] { return dateInfo->GetDateInfo(D(2013, 5, 3), info); }));
    EXPECT_EQ(info.description, u"Harbour");
    EXPECT_EQ(info.pictureId, 42);
}

TEST_F(EventsList, AFailedSaveIsReportedAndAnnouncesNothing)
{
    store.failWrite = true;
    // A failed write answers false, is reported once and stays local: announcing it would have
    // other windows show a text that was never stored.
    EXPECT_FALSE(list->SetDescription(D(2013, 5, 3), u"Harbour"));
    EXPECT_EQ(failuresReported, 1);
    EXPECT_TRUE(browser.synced.empty());
}

TEST_F(EventsList, AnotherWindowsDescriptionIsTakenWithoutWriting)
{
    const CalendarDateTime day = D(2013, 5, 5);
    const FILETIME f = ToCatalogTime(day);
    // Joins the two 32-bit halves of the FILETIME into one 64-bit number. The high half is widened
    // before the shift, as shifting a 32-bit value by 32 is undefined.
    const std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    orquil::test::FakeBrowserFrame partner;
    // The sender is another frame, and both ends of the span are the same day. The list shows the
    // text but writes nothing.
    CalendarDescriptionSyncUT fromPartner(&partner, ticks, ticks, CString(u"Picnic"));
    list->Update(nullptr, &fromPartner);
    std::u16string text;
    ASSERT_TRUE(PumpUntil([&] { return list->GetDescription(day, text) && text == u"Picnic"; }));
    EXPECT_EQ(store.writes, 0);
    // Its own announcement comes back through the frame and is ignored.
    CalendarDescriptionSyncUT own(&browser, ticks, ticks, CString(u"Other"));
    list->Update(nullptr, &own);
    // Gives a change that was wrongly queued the chance to show before the text is read again.
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->GetDescription(day, text));
    EXPECT_EQ(text, u"Picnic");
}

TEST_F(EventsList, OneCataloguedImageDroppedOnACardBecomesItsPicture)
{
    const POINT may3 = MiddleOf(list->GetCardRect(list->FindDayRow(D(2013, 5, 3))));
    // Row 2 is May's header: a place inside the list that belongs to no single day.
    RECT headerRow{};
    list->GetItemRect(2, &headerRow, TRUE);
    struct Case {
        const char* name;
        std::vector<QString> files;
        POINT at;
        DROPEFFECT effect;
    };
    // Each refused case departs from the accepted one in a single point: the number of files, the
    // catalogue's answer or the place.
    const std::vector<Case> cases{
        {"one catalogued image on a card", {"/pictures/beach.jpg"}, may3, DROPEFFECT_LINK},
        {"two files", {"/pictures/beach.jpg", "/pictures/dune.jpg"}, may3, DROPEFFECT_NONE},
        {"an uncatalogued file", {"/pictures/notes.txt"}, may3, DROPEFFECT_NONE},
        {"on a month header", {"/pictures/beach.jpg"}, MiddleOf(headerRow), DROPEFFECT_NONE},
    };
    CDirRefTable a, b, c, d;
    for (const Case& k : cases) {
        auto data = Files(k.files);
        list->SetDragData(data.get());
        EXPECT_EQ(list->OnDragOver(list.get(), 0, k.at), k.effect) << k.name;
        // The drop is tried although dragging over was refused, since OnDrop has to check the data
        // and the place for itself.
        if (k.effect == DROPEFFECT_NONE) {
            EXPECT_FALSE(list->OnDrop(list.get(), DROPEFFECT_LINK, k.at, a, b, c, d)) << k.name;
        }
        list->SetDragData(nullptr);
    }
    auto text = std::make_unique<QMimeData>();
    text->setText("beach");
    // Data without any file URLs is refused too, and so far nothing may have been written.
    list->SetDragData(text.get());
    EXPECT_EQ(list->OnDragOver(list.get(), 0, may3), DROPEFFECT_NONE);
    EXPECT_EQ(store.writes, 0);

    // A failed save leaves the day as it was.
    auto one = Files({"/pictures/beach.jpg"});
    list->SetDragData(one.get());
    store.failWrite = true;
    EXPECT_FALSE(list->OnDrop(list.get(), DROPEFFECT_LINK, may3, a, b, c, d));
    CCalendarDateInfo info;
    // The day may be unresolved or resolved without the picture; both are right after a failed
    // save. Only a cached 42 that the store never took would be wrong.
    EXPECT_FALSE(dateInfo->FindDateInfo(D(2013, 5, 3), info) && info.pictureId == 42);
    store.failWrite = false;
    EXPECT_TRUE(list->OnDrop(list.get(), DROPEFFECT_LINK, may3, a, b, c, d));
    EXPECT_EQ(store.Row(CDBDate(CDBTimestamp(ToCatalogTime(D(2013, 5, 3))))).ASSET_ID, 42);
    list->SetDragData(nullptr);

    // The chosen picture can be taken away again.
    Select({D(2013, 5, 3)});
    EXPECT_TRUE(list->CanClearPicture());
    list->ClearPicture();
    // The day had a picture and no description, so clearing it leaves nothing worth a row and the
    // row is removed.
    EXPECT_FALSE(store.HasRow(CDBDate(CDBTimestamp(ToCatalogTime(D(2013, 5, 3))))));
    EXPECT_FALSE(list->CanClearPicture());
}

TEST_F(EventsList, CollapsedMonthsStayCollapsedAcrossARefresh)
{
    // The glyph at the header's left end toggles the month.
    RECT header{};
    list->GetItemRect(2, &header, TRUE);
    // The position travels as a mouse message carries it, x in the low word and y in the high one.
    const LPARAM at = MAKELPARAM(static_cast<WORD>(header.left + 10), static_cast<WORD>((header.top + header.bottom) / 2));
    list->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list->WindowProc(WM_LBUTTONUP, 0, at);
    // The press and the release together make the click. May's header is still row 2, now marked
    // as not expanded.
    ASSERT_TRUE(PumpUntil([&] { return list->GetRow(2).expanded == 0; }));
    std::vector<CalendarDateTime> collapsed;
    list->GetCollapsedMonths(collapsed);
    // Collapsed months are known by the first day of the month and not by row, so they can be
    // found again when rows move.
    EXPECT_EQ(collapsed, (std::vector<CalendarDateTime>{D(2013, 5, 1)}));
    // 11 June gets a card above May, which pushes May's header from row 2 to row 3. A state kept
    // by row would now sit on the wrong row.
    catalog.AddItem(7, D(2013, 6, 11, 8));
    Refresh(2);
    EXPECT_EQ(list->GetRow(3).expanded, 0); // May's header, one row further down
    // An empty list of collapsed months means that every month is open, so this expands May again.
    list->RestoreCollapsedMonths({});
    EXPECT_EQ(list->GetRow(3).expanded, 1);
}

TEST_F(EventsList, MonthHeadersAreTitledWithTheYearMonthPicture)
{
    // The month's whole name and the year, as the user's year-month picture writes them, under
    // every locale class: not the calendar pages' short titles.
    const auto locale = orquil::locale::UserLocale();
    SYSTEMTIME june{};
    june.wYear = 2013;
    june.wMonth = 6;
    june.wDay = 1;
    struct Case {
        const char* posix;
        std::u16string title;
    };
    // The first title is built from the user's own locale, whose month names can differ between
    // machines. The Japanese one is a fixed text.
    const Case cases[] = {
        {"en_US.UTF-8", orquil::locale::FormatDatePicture(*locale, u"MMMM yyyy", june)},
        {"ja_JP", u"2013\u5E746\u6708"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posix);
        const CCalendarLocaleFonts fonts(c.posix, u"1");
        // The list reads the fonts through the shared selection. They live only as long as this
        // pass of the loop, so the pointer is cleared at its end.
        shared.fonts = &fonts;
        std::u16string title;
        ASSERT_TRUE(list->GetGroupName(0, title));
        EXPECT_EQ(title, c.title);
        shared.fonts = nullptr;
    }
    // Compares the formatter's result with the name and year put together by hand, so that the
    // first case does not rest on the formatter alone. Month names count from 0, so 5 is June.
    EXPECT_EQ(locale->monthNames[5] + u" 2013", cases[0].title);
}

TEST_F(EventsList, TheContentsPopupTakesTheSchemesColoursAndFollowsANewScheme)
{
    CTOCWnd* contents = list->GetContentsPopup();
    ASSERT_NE(contents, nullptr);
    auto expectScheme = [&] {
        EXPECT_EQ(contents->GetList()->background, GetSchemeColor(87));
        EXPECT_EQ(contents->GetList()->text, GetSchemeColor(88));
        EXPECT_EQ(contents->GetList()->hotText, GetSchemeColor(89));
        EXPECT_EQ(contents->GetList()->highlight, GetSchemeColor(90));
        // The scroll buttons paint their ground in the last of their six colours.
        CTOCButton* up = contents->GetUpButton();
        // The button is given a known size and drawn into an image, whose corner pixel shows the
        // ground colour.
        up->resize(40, CTOCWnd::ButtonHeight);
        const COLORREF ground = GetSchemeColor(97);
        // COLORREF and QRgb keep red and blue in opposite places, so the colour is taken apart and
        // put together again.
        EXPECT_EQ(up->grab().toImage().pixel(0, 0), qRgb(GetRValue(ground), GetGValue(ground), GetBValue(ground)));
    };
    {
        SCOPED_TRACE("at creation");
        expectScheme();
    }
    const int scheme = GetColorScheme();
    // Picks a scheme other than the current one: 1 if that is 2, otherwise 2.
    SetColorScheme(scheme == 2 ? 1 : 2);
    // The popup still has the old colours here. If the two schemes agreed on this one, the check
    // after the message would prove nothing.
    ASSERT_NE(contents->GetList()->background, GetSchemeColor(87)) << "the schemes differ";
    list->WindowProc(WM_SYSCOLORCHANGE, 0, 0);
    {
        SCOPED_TRACE("after the scheme changed");
        expectScheme();
    }
    // The scheme belongs to the whole process and not to this list, so it is put back for the
    // tests that follow.
    SetColorScheme(scheme);
}

TEST_F(EventsList, AFocusedMonthHeaderShowsItsFocusFrameWhetherOrNotTheListHasTheKeyboard)
{
    list->clearFocus();
    ASSERT_FALSE(list->hasFocus());
    list->SetFocusItem(0);
    RECT header{};
    ASSERT_TRUE(list->GetItemRect(0, &header, TRUE));
    const COLORREF text = GetSchemeColor(102);
    // Draws the list and counts the pixels in the header's text colour along one line, two pixels
    // below the header's top. The focus frame's upper edge runs there, above the letters.
    const auto framePixels = [&] {
        const QImage shot = list->Render();
        int count = 0;
        for (int x = header.left; x < header.right; ++x)
            count += shot.pixel(x, header.top + 2) == qRgb(GetRValue(text), GetGValue(text), GetBValue(text)) ? 1 : 0;
        return count;
    };
    // More than ten is enough, so the frame's exact length, which depends on the title and the
    // fonts, is left open.
    EXPECT_GT(framePixels(), 10) << "the frame's top edge along the title and the count";
    list->SetFocusItem(1);
    // Zero on the same line shows that neither the title nor the count reaches it, so the pixels
    // counted before were the frame's.
    EXPECT_EQ(framePixels(), 0) << "no frame once the focus is on a card";
}

} // namespace
