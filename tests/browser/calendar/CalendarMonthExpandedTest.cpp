// The expanded month offscreen over a fake catalogue and a fake day store: one month fills the
// pane, its arrows stop at the dated years, a single catalogued image dropped on a day with items
// becomes the day's picture (anything else is refused), and the chosen picture is taken away again;
// a day's picture arrives from the loader and is drawn with its shadow under a see-through label.

#include "FakeCalendarCatalog.h"
#include "FakeCalendarDayStore.h"

#include "browser/calendar/CCalendarDateInfoCache.h"
#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CCalendarMonthExpandedCtrl.h"
#include "browser/calendar/CalendarPanelPaint.h"
#include "browser/calendar/CalendarRange.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QResizeEvent>

#include <QMimeData>
#include <QUrl>

namespace {

using orquil::test::PumpUntil;

// Midnight of the day. The page's GetFirstShown and HitTest results are compared with this whole
// value, so both have to come back with a zero time of day.
CalendarDateTime Day(int y, int m, int d) { return CalendarDateTime(y, m, d, 0, 0, 0); }

POINT MiddleOfCell(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The page and both caches get raw pointers to members declared above them, so the order of
// declaration matters: catalogue, store, browser and shared selection come before their users and
// outlive them.
class ExpandedMonth : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // Two items in May 2013 and one in February 2014 make the dated years 2013 and 2014, 24
        // months at positions 0 to 23. 4 May stays empty for the refused drop.
        catalog.AddItem(1, CalendarDateTime(2013, 5, 3, 9, 15, 0));
        catalog.AddItem(2, CalendarDateTime(2013, 5, 5, 20, 0, 0));
        catalog.AddItem(3, CalendarDateTime(2014, 2, 10, 8, 0, 0));
        cache = std::make_unique<CCalendarCache>(&catalog, nullptr);
        dateInfo = std::make_unique<CCalendarDateInfoCache>(&store);
        page = std::make_unique<CCalendarMonthExpandedCtrl>(&shared, &browser, cache.get(), dateInfo.get());
        ASSERT_TRUE(page->Create(nullptr, RECT{0, 0, 480, 400}));
        // Wider than tall, the pane gets the large layout; the tests resize it to 360 x 600 to see
        // the compact one.
        page->resize(480, 400);
        page->cataloguedImageOf = [](const std::u16string& path) -> std::int64_t {
            return path == u"/pictures/beach.jpg" ? 42 : 0;
        };
        // The answers arrive through the message loop: rows appear once the dated years are known,
        // so scrolling waits for them. The month's total is a later answer, awaited so that the
        // drop tests find May counted.
        cache->Refresh();
        ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0; }));
        page->ScrollToPosition(4); // May 2013
        ASSERT_TRUE(PumpUntil([&] { return page->MonthTotal(2013, 5) == 2; }));
    }
    // Calls the fake may still be holding are let go first. Then the page goes before the two
    // caches it points to.
    void TearDown() override
    {
        catalog.Release();
        page.reset();
        dateInfo.reset();
        cache.reset();
    }

    FakeCalendarCatalog catalog;
    FakeDayStore store;
    orquil::test::FakeBrowserFrame browser;
    CCalendarSelection shared;
    std::unique_ptr<CCalendarCache> cache;
    std::unique_ptr<CCalendarDateInfoCache> dateInfo;
    std::unique_ptr<CCalendarMonthExpandedCtrl> page;
};

TEST_F(ExpandedMonth, OneMonthFillsThePaneAndTheArrowsStopAtTheDatedYears)
{
    EXPECT_EQ(page->GetRows(), 1);
    EXPECT_EQ(page->GetColumns(), 1);
    EXPECT_EQ(page->GetFirstShown(), Day(2013, 5, 1));
    EXPECT_TRUE(page->IsLargeLayout());
    int kind = 0;
    RECT rect{};
    page->HitTest(MiddleOfCell(page->PreviousArrowRect()), kind, rect);
    EXPECT_EQ(kind, CCalendarMonthExpandedCtrl::kHitPreviousMonth);
    const RECT cell = page->DayCellRect(2013, 5, 3);
    EXPECT_EQ(page->HitTest(MiddleOfCell(cell), kind, rect), Day(2013, 5, 3));
    EXPECT_EQ(kind, CCalendarBaseCtrl::kHitCell);

    // Positions count months from January 2013: 0 is January 2013, and 23 is 12 + 11, December
    // 2014. At either end PreviousMonth or NextMonth returns false.
    page->ScrollToPosition(0);
    EXPECT_EQ(page->GetFirstShown(), Day(2013, 1, 1));
    EXPECT_FALSE(page->PreviousMonth());
    // The point is worked out once before the click, so press and release land on the same spot
    // even though the click moves the page from January to February.
    const LPARAM arrow = MAKELPARAM(static_cast<WORD>(MiddleOfCell(page->NextArrowRect()).x),
                                    static_cast<WORD>(MiddleOfCell(page->NextArrowRect()).y));
    page->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, arrow);
    page->WindowProc(WM_LBUTTONUP, 0, arrow);
    EXPECT_EQ(page->GetFirstShown(), Day(2013, 2, 1));
    page->ScrollToPosition(23);
    EXPECT_EQ(page->GetFirstShown(), Day(2014, 12, 1));
    EXPECT_FALSE(page->NextMonth());

    // The arrows tell where they go.
    const RECT back = page->PreviousArrowRect();
    page->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(back.left + 5), static_cast<WORD>(back.top + 5)));
    // Checked before the comparison: a text missing from the bundle could be empty on both sides
    // and still compare equal.
    EXPECT_FALSE(page->toolTip().isEmpty());
    EXPECT_EQ(page->toolTip(), QString::fromStdU16String(orquil::lang::LoadString(21336)));

    page->resize(360, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->IsLargeLayout());
    EXPECT_EQ(page->PreviousArrowRect().right, 0);
}

TEST_F(ExpandedMonth, TheTitleNamesTheWholeMonthWhenLargeAndBothLayoutsShowTheTotal)
{
    CCalendarLocaleFonts fonts("en_US", u"1");
    shared.fonts = &fonts;
    page->ScrollToPosition(13); // February 2014, one item
    ASSERT_TRUE(PumpUntil([&] { return page->MonthTotal(2014, 2) == 1; }));
    ASSERT_TRUE(page->IsLargeLayout());
    EXPECT_EQ(page->TitleText(), QStringLiteral("February 2014"));

    page->resize(360, 600);
    QResizeEvent resized(QSize(360, 600), QSize(480, 400)); // a hidden page hears of it only when shown
    QCoreApplication::sendEvent(page.get(), &resized);
    ASSERT_FALSE(page->IsLargeLayout());
    EXPECT_EQ(page->TitleText(), QStringLiteral("Feb 2014"));
    // The short title sits at the left; the total is drawn at the right end of the band.
    const RECT title = page->TitleRect(2014, 2);
    const QImage image = page->Render();
    ASSERT_TRUE(image.rect().contains(orquil::calendar::ToQRect(title)));
    // A pixel near the corner gives the plain band colour. The loop then looks through columns
    // right - 20 to right - 3, leaving out the outermost rows, and stops at the first pixel that
    // differs, which is taken as ink of the total.
    const QColor band = image.pixelColor(title.left + 2, title.top + 2);
    bool marked = false;
    for (int x = title.right - 20; x < title.right - 2 && !marked; ++x)
        for (int y = title.top + 1; y < title.bottom - 1 && !marked; ++y)
            marked = image.pixelColor(x, y) != band;
    EXPECT_TRUE(marked) << "no total at the right of the compact title";
    // fonts ends with this test while shared lives on until the fixture is destroyed, so the
    // pointer is cleared here.
    shared.fonts = nullptr;
}

TEST_F(ExpandedMonth, OneCataloguedImageOnADayWithItemsBecomesItsPicture)
{
    const POINT may3 = MiddleOfCell(page->DayCellRect(2013, 5, 3));
    const POINT may4 = MiddleOfCell(page->DayCellRect(2013, 5, 4));
    // The caller keeps the returned data: SetDragData is given a bare pointer, so the object has
    // to stay alive until SetDragData(nullptr).
    const auto files = [](std::vector<QString> paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    };
    struct Case {
        const char* name;
        std::vector<QString> paths;
        POINT at;
        DROPEFFECT effect;
    };
    const std::vector<Case> cases{
        {"one catalogued image", {"/pictures/beach.jpg"}, may3, DROPEFFECT_LINK},
        {"a day without items", {"/pictures/beach.jpg"}, may4, DROPEFFECT_NONE},
        {"two files", {"/pictures/beach.jpg", "/pictures/dune.jpg"}, may3, DROPEFFECT_NONE},
        {"an uncatalogued file", {"/pictures/notes.txt"}, may3, DROPEFFECT_NONE},
    };
    CDirRefTable a, b, c, d;
    for (const Case& k : cases) {
        auto data = files(k.paths);
        page->SetDragData(data.get());
        EXPECT_EQ(page->OnDragOver(page.get(), 0, k.at), k.effect) << k.name;
        // A refused drag is dropped anyway with the link effect, so OnDrop has to make the same
        // checks itself instead of relying on the hover.
        if (k.effect == DROPEFFECT_NONE) {
            EXPECT_FALSE(page->OnDrop(page.get(), DROPEFFECT_LINK, k.at, a, b, c, d)) << k.name;
        }
        page->SetDragData(nullptr);
    }
    EXPECT_EQ(store.writes, 0);

    auto one = files({"/pictures/beach.jpg"});
    page->SetDragData(one.get());
    // With the store refusing the write, the drop must report failure and the cache must not
    // already show 42 for the day. The same drop then succeeds once writes work.
    store.failWrite = true;
    EXPECT_FALSE(page->OnDrop(page.get(), DROPEFFECT_LINK, may3, a, b, c, d));
    CCalendarDateInfo info;
    EXPECT_FALSE(dateInfo->FindDateInfo(Day(2013, 5, 3), info) && info.pictureId == 42);
    store.failWrite = false;
    EXPECT_TRUE(page->OnDrop(page.get(), DROPEFFECT_LINK, may3, a, b, c, d));
    page->SetDragData(nullptr);
    const CDBDate key(CDBTimestamp(ToCatalogTime(Day(2013, 5, 3))));
    EXPECT_EQ(store.Row(key).ASSET_ID, 42);

    // The context menu's command takes the chosen picture away; a day without one has it disabled.
    page->SetLastClicked(Day(2013, 5, 5));
    EXPECT_FALSE(page->CanClearPicture());
    page->SetLastClicked(Day(2013, 5, 3));
    EXPECT_TRUE(page->CanClearPicture());
    // The command works on the last clicked day, 3 May. It removes the day's whole row, and the
    // command is then disabled without a further click.
    page->WindowProc(WM_COMMAND, CCalendarMonthExpandedCtrl::kCmdClearPicture, 0);
    EXPECT_FALSE(store.HasRow(key));
    EXPECT_FALSE(page->CanClearPicture());
}

} // namespace

TEST_F(ExpandedMonth, ADaysPictureComesFromTheLoaderWithAShadowUnderASeeThroughNumber)
{
    using orquil::calendar::ToQRect;
    CCalendarLocaleFonts fonts("en_US", u"1");
    shared.fonts = &fonts;
    const CalendarDateTime may3 = Day(2013, 5, 3);
    store.firstItems[Key(CDBDate(CDBTimestamp(ToCatalogTime(may3))))] = 42;
    store.thumbnails = {42}; // a black 4 x 3 picture
    const QRect cell = ToQRect(page->DayCellRect(2013, 5, 3)).adjusted(1, 1, -1, -1);
    const QRect target = CCalendarMonthExpandedCtrl::PictureRect(cell.adjusted(3, 3, -3, -3), QSize(4, 3));
    // Rendering is repeated while the loop pumps, because the picture is loaded on another thread
    // and may be missing from early images.
    ASSERT_TRUE(PumpUntil([&] { return page->Render().pixelColor(target.center()) == QColor(Qt::black); }));
    EXPECT_FALSE(store.thumbnailThreads.count(std::this_thread::get_id()));

    const QImage image = page->Render();
    // QRect::right() is the last column inside, so + 1 samples the shadow just outside the picture
    // and + 6 the plain cell fill beyond it.
    const QColor fill = image.pixelColor(target.right() + 6, target.center().y());
    const QColor shadow = image.pixelColor(target.right() + 1, target.center().y());
    EXPECT_LT(shadow.lightness(), fill.lightness()) << "no shadow right of the picture";
    const QColor below = image.pixelColor(target.center().x(), target.bottom() + 1);
    EXPECT_LT(below.lightness(), fill.lightness()) << "no shadow under the picture";

    // The number's box lets the picture through: page background at 135 over black.
    const QFontMetrics metrics(fonts.guiBoldFont);
    const QRect label(cell.left() + 1, cell.top() + 1, metrics.horizontalAdvance(QStringLiteral("3")) + 6,
                      metrics.height() + 2);
    // The lower right corner of the box is clear of the digit, and it has to lie over the picture
    // for the blend to be seen.
    const QPoint spot(label.right() - 1, label.bottom() - 1);
    ASSERT_TRUE(target.contains(spot));
    const QColor background = orquil::calendar::kPageBackground;
    const QColor seen = image.pixelColor(spot);
    // Over black the blend is just channel * 135 / 255: a channel of 240 would give 127. The
    // tolerance of 3 absorbs rounding.
    EXPECT_NEAR(seen.red(), background.red() * 135 / 255, 3);
    EXPECT_NEAR(seen.green(), background.green() * 135 / 255, 3);
    EXPECT_NEAR(seen.blue(), background.blue() * 135 / 255, 3);
    shared.fonts = nullptr;
}
