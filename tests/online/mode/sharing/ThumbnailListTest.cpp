/*
 * Drives CThumbnailListCtrl and CThumbnailItem through turning, selecting, reordering, drawing and
 * teardown, with pictures made in memory by a callable handed to the control. The control calls
 * that source on a thread of its own, and finished thumbnails come back through thumbnailArrived
 * while the test pumps events. So a test that needs a thumbnail pumps until it has arrived, and
 * one that needs a render stuck half way uses GatedSource.
 */
#include "core/ui/BitmapFunctions.h"
#include "online/mode/sharing/CThumbnailListCtrl.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WaitUntil.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace thumbnail_list_test {

// A new QImage has undefined pixels, so the fill is what makes the picture's content definite.
QImage Picture(QSize size, QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

/// A thumbnail source that holds its callers until the test lets them go.
struct GatedSource {
    // Guards the three fields below, which the render thread and the test's threads both touch.
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
    int left = 0;
    // Counts the caller in before blocking, so a test can tell that a render has begun, and counts
    // it out only after the gate opens. The wait gives up the lock while it blocks; otherwise
    // Open() and Entered() could not get in.
    QImage operator()(const QString&, QSize)
    {
        std::unique_lock guard(lock);
        ++entered;
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
        ++left;
        return Picture(QSize(120, 80));
    }
    // The gate never closes again: later callers find it open and pass straight through.
    void Open()
    {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
    int Entered()
    {
        std::lock_guard guard(lock);
        return entered;
    }
    int Left()
    {
        std::lock_guard guard(lock);
        return left;
    }
};

struct ThumbnailListFixture : ::testing::Test {
    void SetUp() override { orquil::test::EnsureApplication(); }
};

TEST_F(ThumbnailListFixture, TurnsSelectionAndMoves)
{
    CThumbnailItem item(QStringLiteral("a.jpg"), 1, Qt::gray, Qt::gray);
    // 4 × 90 = 360, which must read as 0.
    for (int turn = 0; turn < 4; ++turn)
        item.TurnRight();
    EXPECT_EQ(item.GetAngle(), 0) << "four right turns";
    EXPECT_EQ(item.TurnLeft(), -90);
    EXPECT_EQ(item.TurnRight(), 0);
    // Three more left turns and the checked fourth add up to -360, which also reads as 0.
    for (int turn = 0; turn < 3; ++turn)
        item.TurnLeft();
    EXPECT_EQ(item.TurnLeft(), 0) << "a full left turn";

    struct FitCase {
        QSize in, out;
    };
    // The box is 90 by 60 and the proportions are kept. 60x90 shrinks by 60/90 to 40x60, 30x20 is
    // enlarged three times, and 200x50 shrinks by 90/200 to 90 by 22.5, of which 22 remains.
    const FitCase fits[] = {{{60, 90}, {40, 60}}, {{90, 60}, {90, 60}}, {{30, 20}, {90, 60}}, {{200, 50}, {90, 22}}};
    for (const FitCase& c : fits)
        EXPECT_EQ(FitTurnedThumbnail(c.in), c.out) << c.in.width() << "x" << c.in.height();

    // The source gives null images, since selecting and moving need no thumbnails.
    CThumbnailListCtrl list(nullptr, [](const QString&, QSize) { return QImage(); });
    EXPECT_FALSE(list.SelectPrevious()) << "an empty list";
    EXPECT_FALSE(list.SelectNext());
    EXPECT_EQ(list.GetFirstSelectedIndex(), -1);
    std::vector<std::pair<int, std::int64_t>> heard;
    list.selectionChanged = [&](int index, std::int64_t value) { heard.push_back({index, value}); };
    for (int i = 0; i < 3; ++i)
        list.AddItem(QStringLiteral("/p/f%1.jpg").arg(i), 100 + i);
    EXPECT_TRUE(list.SelectNext()) << "none selected: the first, not the last";
    EXPECT_EQ(list.GetFirstSelectedIndex(), 0);
    EXPECT_TRUE(list.IsFirstSelected());
    // From index 0 the first call reaches 1 and answers true, so && goes on to the second, which
    // reaches 2, the last, and answers false.
    EXPECT_FALSE(list.SelectNext() && list.SelectNext()) << "reaching the last answers false";
    EXPECT_TRUE(list.IsLastSelected());
    list.clearSelection();
    EXPECT_TRUE(list.SelectPrevious()) << "none selected: the last, which is not the first";
    EXPECT_TRUE(list.IsLastSelected());
    EXPECT_TRUE(list.SelectNext()) << "wraps to the first";
    EXPECT_EQ(list.GetFirstSelectedIndex(), 0);
    EXPECT_TRUE(list.SelectPrevious()) << "wraps to the last";
    EXPECT_FALSE(list.SelectPrevious() && list.SelectPrevious()) << "reaching the first answers false";
    EXPECT_TRUE(list.IsFirstSelected());
    // From the first item this wraps to index 2, whose value is 100 + 2.
    list.SelectPrevious();
    EXPECT_EQ(list.GetSelectedValue(), 102);

    // The values 100, 101, 102 become 100, 102, 101, and the selection travels with the moved
    // item.
    list.MoveSelectedUp();
    EXPECT_EQ(list.GetFirstSelectedIndex(), 1);
    EXPECT_EQ(list.GetItemValue(1), 102);
    EXPECT_EQ(list.GetItemValue(2), 101);
    list.MoveSelectedDown();
    list.MoveSelectedDown(); // already last: stays
    EXPECT_EQ(list.GetFirstSelectedIndex(), 2);
    EXPECT_EQ(list.GetItemValue(2), 102);
    EXPECT_EQ(list.GetItemValue(9), 0);
    list.SetItemVeiled(9, true); // ignored
    list.clearSelection();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), (std::pair<int, std::int64_t>{-1, 0})) << "nothing selected any more";
}

TEST_F(ThumbnailListFixture, ThumbnailsArriveTurnAndIconsAreLookedUpOncePerType)
{
    // Atomic because the source raises it on the render thread while the test reads it here.
    std::atomic<int> asked{0};
    CThumbnailListCtrl list(nullptr, [&](const QString& path, QSize) {
        ++asked;
        return path.endsWith(QStringLiteral(".jpg")) ? Picture(QSize(300, 200)) : QImage();
    });
    list.resize(400, 200);
    list.show();
    list.AddItem(QStringLiteral("/p/a.tif"), 1);
    list.AddItem(QStringLiteral("/p/b.tif"), 2);
    list.AddItem(QStringLiteral("/p/c.jpg"), 3);
    std::set<int> arrived;
    // Set after the items are added without losing an arrival: arrivals are posted and wait until
    // the events are pumped below.
    list.thumbnailArrived = [&](int index) { arrived.insert(index); };
    // Also waiting for three requests makes sure the two .tif files were tried, although their
    // null images are not waited for as arrivals.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return arrived.count(2) == 1 && asked.load() == 3; }));
    EXPECT_EQ(list.GetThumbnailItem(2)->GetThumbnail().size(), QSize(90, 60)) << "fitted into the box";

    // A list that never paints by itself: only the two draws below look icons up.
    CThumbnailListCtrl icons(nullptr, [](const QString&, QSize) { return QImage(); });
    icons.AddItem(QStringLiteral("/p/a.zq1"), 1);
    icons.AddItem(QStringLiteral("/p/b.zq1"), 2);
    // The counter is static and shared by all lists, so only its growth over the two draws means
    // anything.
    const int lookups = CThumbnailListCtrl::IconLookups();
    QImage canvas(216, 83, QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        icons.DrawListItem(painter, QRect(0, 0, 108, 83), 0);
        icons.DrawListItem(painter, QRect(108, 0, 108, 83), 1);
    }
    EXPECT_EQ(CThumbnailListCtrl::IconLookups() - lookups, 1) << "one look-up for two files of a type";

    // With nothing selected the steps go to 0, 1 and 2.
    list.SelectNext();
    list.SelectNext();
    list.SelectNext();
    ASSERT_EQ(list.GetFirstSelectedIndex(), 2);
    // Forgets the first arrival, so that the wait below can end only on the render made after the
    // turn.
    arrived.clear();
    list.TurnSelectedRight();
    // The 90x60 thumbnail on hand becomes 60x90 when turned and is fitted to 40x60 without waiting
    // for the source.
    EXPECT_EQ(list.GetThumbnailItem(2)->GetThumbnail().size(), QSize(40, 60)) << "shown turned at once";
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return arrived.count(2) == 1; }));
    EXPECT_EQ(list.GetThumbnailItem(2)->GetThumbnail().size(), QSize(40, 60)) << "rendered again in the upright box";
    EXPECT_EQ(list.GetThumbnailItem(2)->GetAngle(), 90);
}

// Until its thumbnail arrives a file shows its type's icon from the system's large icons, centred
// in its frame; another type shows another icon.
TEST_F(ThumbnailListFixture, AFileWithoutAThumbnailShowsItsTypesIcon)
{
    CThumbnailListCtrl list(nullptr, [](const QString&, QSize) { return QImage(); });
    list.AddItem(QStringLiteral("/p/a.jpg"), 1);
    list.AddItem(QStringLiteral("/p/b.txt"), 2);
    // Draws one item alone and cuts out the square where its icon belongs, which starts at (38,
    // 25): 3 + 70/2 and 3 + 45/2 rounded down.
    const auto drawn = [&list](int index) {
        QImage canvas(108, 83, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        list.DrawListItem(painter, QRect(0, 0, 108, 83), index);
        painter.end();
        // The frame's inside is (3, 3) to (105, 80): the 32-pixel icon sits in its middle.
        return canvas.copy(QRect(3 + (102 - 32) / 2, 3 + (77 - 32) / 2, 32, 32));
    };
    const auto icon = [&list](const char* mimeType) {
        QImage canvas(32, 32, QImage::Format_RGB32);
        // An icon's transparent parts let the frame show through, so the expected picture needs
        // the same ground.
        canvas.fill(list.GetFrameColor());
        QPainter painter(&canvas);
        HIMAGELIST icons = GetSystemImageList(false);
        icons->Icon(icons->IndexOfMimeType(mimeType)).paint(&painter, QRect(0, 0, 32, 32));
        painter.end();
        return canvas;
    };
    const QImage picture = drawn(0);
    EXPECT_EQ(picture, icon("image/jpeg"));
    EXPECT_EQ(drawn(1), icon("text/plain"));
    // Two missing icons would also compare equal above; this rules that out.
    QImage blank(32, 32, QImage::Format_RGB32);
    blank.fill(list.GetFrameColor());
    EXPECT_NE(picture, blank) << "an icon, not an empty frame";
    EXPECT_NE(picture, drawn(1));
}

TEST_F(ThumbnailListFixture, RemoveAllAndDestructionWaitForTheRenderInProgress)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "emptied");
        // Declared before the list so that it outlives it: the render thread is still inside the
        // gate when the list goes.
        GatedSource gate;
        auto list = std::make_unique<CThumbnailListCtrl>(nullptr, [&](const QString& p, QSize s) { return gate(p, s); });
        for (int i = 0; i < 5; ++i)
            list->AddItem(QStringLiteral("/p/%1.jpg").arg(i), i);
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return gate.Entered() == 1; }));
        // Opened from a second thread because the call below holds this one until the render in
        // progress has ended.
        std::thread opener([&] { gate.Open(); });
        if (destroy)
            list.reset();
        else
            list->RemoveAll();
        opener.join();
        EXPECT_EQ(gate.Left(), gate.Entered()) << "no render is left running";
        // How many of the queued files were still rendered depends on timing; one to five are all
        // right.
        EXPECT_LE(gate.Entered(), 5);
        if (!destroy) {
            EXPECT_EQ(list->count(), 0);
            EXPECT_EQ(list->GetThumbnailItem(0), nullptr);
            list->AddItem(QStringLiteral("/p/again.jpg"), 9);
            // The emptied list must still render. The gate is open by now, so the new file passes
            // through and brings the entries to at least two.
            ASSERT_TRUE(orquil::test::WaitUntil([&] { return gate.Left() == gate.Entered() && gate.Entered() >= 2; }));
        }
        QCoreApplication::processEvents(); // posted arrivals of a list gone first are dropped
    }
}

} // namespace thumbnail_list_test
