// The page view over multi-page TIFFs made in the test: the thumbnail box, the order the worker
// decodes pages in and how scrolling retargets it, the stepwise TIFF decode, the page combo, the
// page keys, and thumbnails reaching the list only on the user-interface thread.

#include "panes/CPageView.h"

#include "filemodel/CAsset.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// A TIFF of pages of width by height RGB pixels, each a different grey.
bool WriteTiff(const fs::path& path, int pages, int width, int height)
{
    // Returns false when the file cannot be created; results of the later writes are not looked
    // at.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    // One row of interleaved RGB, three bytes a pixel, as the contiguous planar setting below
    // requires.
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int page = 0; page < pages; ++page) {
        // Tags belong to one directory, and writing a directory starts an empty one, so they are
        // set again for each page.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
        // Equal red, green and blue bytes make a grey: page 0 is 20 and page 11 is 130. The greys
        // differ up to page 23 at 250; page 24 would wrap round to 4.
        std::fill(row.begin(), row.end(), static_cast<unsigned char>(20 + page * 10));
        for (int y = 0; y < height; ++y)
            TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return true;
}

using orquil::test::PumpUntil;

DirEntryRefCountPtr EntryOf(const fs::path& path)
{
    return MakeDirEntry(std::make_shared<CAsset>(orquil::text::Utf8ToUtf16(path.string()), DirEntryRefCountPtr(),
                                                 DirEntryRefCountPtr(), nullptr, false, false),
                        DirEntryRefCountPtr(), nullptr);
}

// Requests for a page and commands go into separate lists, so a test can tell which way the pane
// asked. Nothing is passed back, so a change in the pane's selection is the pane's own doing.
class RecordingFrame : public IPageViewFrame {
public:
    void GoToPage(int page) override { pages.push_back(page); }
    void RunPageViewCommand(WORD command) override { commands.push_back(command); }
    std::vector<int> pages;
    std::vector<WORD> commands;
};

/// Holds the worker before a page until the test lets it go on.
class Gate {
public:
    // Runs on the worker's thread. The page is recorded before waiting, so the test can know that
    // the worker stands here. After one ReleaseOne the first caller passes, as 1 > 0, and the
    // second is held, as 1 > 1 is false.
    void Wait(int page)
    {
        std::unique_lock lock(m_lock);
        m_reached.push_back(page);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open || m_released > m_passed; });
        ++m_passed;
    }
    // The count is of arrivals since the gate was made, not since the last call. The limit turns a
    // worker that does not come into a false result instead of a hung test.
    bool WaitReached(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_reached.size() >= count; });
    }
    // Releases are counted, so one given before the worker arrives is kept for it. Worker and test
    // wait on the same condition variable, hence notify_all.
    void ReleaseOne()
    {
        std::lock_guard lock(m_lock);
        ++m_released;
        m_changed.notify_all();
    }
    // Opening is for good: later pages, and workers of later documents, go straight through.
    void Open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_reached;
    int m_released = 0;
    int m_passed = 0;
    bool m_open = false;
};

// The aspect is height over width. Up to 1 the box keeps the full width and the height is cut to a
// whole number: 130 * 0.75 = 97.5 gives 97. Above 1 the height takes the full size and the width
// shrinks.
TEST(PageViewBox, FollowsWidthAndAspect)
{
    struct Case {
        int width;
        double aspect;
        SIZE box;
    };
    const Case cases[] = {{130, 0.75, {130, 97}}, {130, 1.5, {65, 130}}, {130, 1.0, {130, 130}}, {200, 0.5, {200, 100}}};
    for (const Case& c : cases) {
        const SIZE box = CPageView::ThumbnailBox(c.width, c.aspect);
        EXPECT_EQ(box.cx, c.box.cx) << c.width << " " << c.aspect;
        EXPECT_EQ(box.cy, c.box.cy) << c.width << " " << c.aspect;
    }
}

// A step gives the page wanted at that moment and the page that must come next, with -1 once none
// is left. In the second case the jump to 4 goes on to 5, wraps past the finished 0 and 1, and
// ends with 2 and 3.
TEST(PageViewOrder, JumpsToTheWantedPageWrapsAndSkipsDonePages)
{
    struct Step {
        int wanted;
        int page;
    };
    struct Case {
        const char* what;
        int count;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"in order", 3, {{0, 0}, {0, 1}, {0, 2}, {0, -1}}},
        {"retargeted, then on and round", 6, {{0, 0}, {0, 1}, {4, 4}, {4, 5}, {4, 2}, {4, 3}, {4, -1}}},
        {"a wanted page already done", 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, -1}}},
        {"back to the first page", 4, {{0, 0}, {2, 2}, {0, 1}, {0, 3}, {0, -1}}},
        {"out of range is no target", 3, {{0, 0}, {7, 1}, {-1, 2}, {0, -1}}},
        {"no pages", 0, {{0, -1}}},
    };
    // In the case that goes back to page 0, the order was at 2 and would go on to 3; the changed
    // target restarts it at 0, which is done, so 1 comes first. Targets 7 and -1 lie outside three
    // pages and leave the order where it was.
    for (const Case& c : cases) {
        PageDecodeOrder order(c.count);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(order.Next(c.steps[i].wanted), c.steps[i].page) << c.what << " step " << i;
    }
}

class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef ZELSTD_PLUGIN_PATH
        GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
        EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        // Emplaced here and not built with the fixture, so a skipped test registers no plug-ins
        // and the application exists before them.
        m_plugIns.emplace();
        m_frameWindow = std::make_unique<QMainWindow>();
        m_frameWindow->resize(600, 500);
        m_pane = new CPageView(m_frameWindow.get());
        m_pane->SetFrame(&m_frame);
        m_pane->Create(m_frameWindow.get(), Qt::RightDockWidgetArea);
        m_pane->CreateContents();
        m_frameWindow->show();
#endif
    }
    // The gate opens first, since a worker held in it could not finish while the pane is being
    // destroyed. The window, which owns the pane, goes before the plug-ins and while the recording
    // frame and the gate still exist; left to member order, those two would go first. After a
    // skipped SetUp these steps have nothing to do.
    void TearDown() override
    {
        m_gate.Open();
        m_frameWindow.reset();
        m_plugIns.reset();
    }
    fs::path Tiff(const char* name, int pages, int width = 40, int height = 30)
    {
        const fs::path path = m_dir.path() / name;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(WriteTiff(path, pages, width, height));
        return path;
    }
    // Events must be pumped while waiting, as thumbnails are delivered on this thread. Both
    // conditions count: the last thumbnail may arrive while the worker is still on its way out. A
    // failure here ends this helper, not the calling test.
    void WaitForAllThumbnails()
    {
        ASSERT_TRUE(PumpUntil([&] {
            return static_cast<int>(m_pane->GetArrivalOrder().size()) == m_pane->GetPageCount() &&
                   !m_pane->IsWorkerRunning();
        }));
    }
    // The Return key commits the text; setting it alone would not be a user's entry.
    void TypeInCombo(const QString& text)
    {
        QLineEdit* edit = m_pane->GetCombo()->lineEdit();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    ScopedTempDir m_dir;
    std::optional<DecoderPlugIns> m_plugIns;
    std::unique_ptr<QMainWindow> m_frameWindow;
    // Owned by the main window, so it dangles once TearDown has reset that window.
    CPageView* m_pane = nullptr;
    RecordingFrame m_frame;
    Gate m_gate;
};

// A single page is refused with 0 and leaves the pane empty. The combo counts from 1 while page
// indices count from 0, so item 3 reads "4".
TEST_F(PageViewTest, LoadsMultiPageImagesOnly)
{
    EXPECT_EQ(m_pane->Load(EntryOf(Tiff("one.tif", 1))), 0);
    EXPECT_EQ(m_pane->GetPageCount(), 0);
    EXPECT_EQ(m_pane->GetCombo()->count(), 0);
    EXPECT_FALSE(m_pane->IsShowing(EntryOf(m_dir.path() / "one.tif")));

    const DirEntryRefCountPtr pages = EntryOf(Tiff("pages.tif", 4));
    ASSERT_EQ(m_pane->Load(pages), 1);
    EXPECT_TRUE(m_pane->IsShowing(pages));
    EXPECT_FALSE(m_pane->IsShowing(EntryOf(m_dir.path() / "one.tif")));
    EXPECT_EQ(m_pane->GetPageCount(), 4);
    ASSERT_EQ(m_pane->GetCombo()->count(), 4);
    EXPECT_EQ(m_pane->GetCombo()->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(m_pane->GetCombo()->itemText(3), QStringLiteral("4"));
    // Pages without names of their own are numbered from 1.
    EXPECT_EQ(m_pane->GetPageName(0), u"Page 1");
    EXPECT_EQ(m_pane->GetPageName(3), u"Page 4");

    WaitForAllThumbnails();
    const SIZE box = m_pane->GetThumbnailBox();
    for (int page = 0; page < 4; ++page) {
        ASSERT_TRUE(m_pane->HasThumbnail(page)) << page;
        CDIBPtr thumbnail = m_pane->GetItemThumbnail(page);
        EXPECT_LE(thumbnail->GetWidth(), box.cx);
        EXPECT_LE(thumbnail->GetHeight(), box.cy);
    }

    m_pane->Clear();
    EXPECT_EQ(m_pane->GetPageCount(), 0);
    EXPECT_EQ(m_pane->GetCombo()->count(), 0);
    EXPECT_FALSE(m_pane->HasThumbnail(0));
    EXPECT_FALSE(m_pane->IsShowing(pages));
}

TEST_F(PageViewTest, ScrollingMakesTheTopPageTheNextDecoded)
{
    // Set before Load, which starts the worker; page 0 is then held at the gate while the list is
    // scrolled.
    m_pane->SetWorkerGateForTest([this](int page) { m_gate.Wait(page); });
    // About two cells high, so that twelve pages overflow the list and there is something to
    // scroll.
    m_pane->GetList()->setFixedSize(m_pane->GetCellSize().cx + 40, 2 * m_pane->GetCellSize().cy + 20);
    ASSERT_EQ(m_pane->Load(EntryOf(Tiff("twelve.tif", 12))), 1);
    ASSERT_TRUE(m_gate.WaitReached(1));
    // The scroll range appears only after the list has laid out its items, and scrolling before
    // that would have no effect.
    ASSERT_TRUE(PumpUntil([&] { return m_pane->GetList()->verticalScrollBar()->maximum() > 0; }));

    m_pane->GetList()->scrollTo(m_pane->GetList()->model()->index(6, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // The top row is read back and not taken to be 6, as the exact place depends on the layout. If
    // it is 6, the order expected below is 0, then 6 to 11, then 1 to 5.
    const int top = m_pane->GetList()->indexAt(QPoint(5, 5)).row();
    ASSERT_GT(top, 0);
    EXPECT_EQ(m_pane->GetWantedPage(), top);
    m_gate.Open();
    WaitForAllThumbnails();

    // Page 0 was under way; then the top page and on from there, round to the pages before it.
    std::vector<int> expected{0};
    for (int page = top; page < 12; ++page)
        expected.push_back(page);
    for (int page = 1; page < top; ++page)
        expected.push_back(page);
    EXPECT_EQ(m_pane->GetArrivalOrder(), expected);
}

// Steps are rounded up: 250 rows take 100, 100 and 50, and a page of 30 rows still takes one.
TEST_F(PageViewTest, ATiffPageIsDecodedInStepsOfAHundredRows)
{
    struct Case {
        int height;
        int steps;
    };
    for (const Case& c : {Case{250, 3}, Case{100, 1}, Case{30, 1}}) {
        const fs::path path = Tiff(("rows" + std::to_string(c.height) + ".tif").c_str(), 2, 60, c.height);
        Image document(orquil::text::Utf8ToUtf16(path.string()).c_str(), 0);
        ASSERT_TRUE(document.CanOpen());
        document.ReadAllPageInfo();
        std::atomic<int> cancel{0};
        int steps = 0;
        CDIBPtr thumbnail = CPageView::DecodePageThumbnail(document, 1, {130, 97}, cancel, &steps);
        EXPECT_EQ(steps, c.steps) << c.height;
        ASSERT_FALSE(thumbnail.IsNull()) << c.height;
        EXPECT_LE(thumbnail->GetWidth(), 130);
        EXPECT_LE(thumbnail->GetHeight(), 97);

        // With the flag already set nothing is decoded: the result is null and the step count,
        // left over from the decode above, is put back to 0.
        cancel.store(1);
        EXPECT_TRUE(CPageView::DecodePageThumbnail(document, 0, {130, 97}, cancel, &steps).IsNull());
        EXPECT_EQ(steps, 0);
    }
}

TEST_F(PageViewTest, TypedPageNumbersAskTheFrame)
{
    ASSERT_EQ(m_pane->Load(EntryOf(Tiff("pages.tif", 4))), 1);
    struct Case {
        const char* typed;
        int asked;
        int selected;
    };
    // Typed numbers count from 1, so "3" asks for page 2. "0" and "9" lie outside the four pages
    // and ask for -1; they follow a valid entry, so they also show that the earlier selection is
    // cleared.
    const Case cases[] = {{"3", 2, 2}, {"0", -1, -1}, {"9", -1, -1}, {"1", 0, 0}, {"4", 3, 3}};
    for (const Case& c : cases) {
        m_frame.pages.clear();
        TypeInCombo(QString::fromUtf8(c.typed));
        ASSERT_EQ(m_frame.pages.size(), 1u) << c.typed;
        EXPECT_EQ(m_frame.pages[0], c.asked) << c.typed;
        const QModelIndex current = m_pane->GetList()->selectionModel()->currentIndex();
        // The list can keep a current index that is no longer selected, so the row counts only
        // when it is selected as well.
        const bool selected = m_pane->GetList()->selectionModel()->isSelected(current);
        EXPECT_EQ(selected ? current.row() : -1, c.selected) << c.typed;
    }
}

TEST_F(PageViewTest, SelectPageSetsListComboAndButtons)
{
    ASSERT_EQ(m_pane->Load(EntryOf(Tiff("pages.tif", 3))), 1);
    struct Case {
        int page;
        bool previous;
        bool next;
    };
    // The first page has nothing before it and the last nothing after it, so one button is
    // disabled at each end.
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        m_pane->SelectPage(c.page);
        EXPECT_EQ(m_pane->GetCombo()->currentIndex(), c.page);
        EXPECT_EQ(m_pane->GetList()->selectionModel()->currentIndex().row(), c.page);
        EXPECT_EQ(m_pane->GetPreviousButton()->isEnabled(), c.previous) << c.page;
        EXPECT_EQ(m_pane->GetNextButton()->isEnabled(), c.next) << c.page;
    }
    // Selecting from the frame does not echo back to it.
    EXPECT_TRUE(m_frame.pages.empty());

    // A page chosen in the list is asked of the frame.
    m_pane->GetList()->selectionModel()->setCurrentIndex(m_pane->GetList()->model()->index(1, 0),
                                                         QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(m_frame.pages, std::vector<int>{1});

    // The middle page has both buttons enabled; a click on a disabled one would send nothing.
    m_pane->SelectPage(1);
    QTest::mouseClick(m_pane->GetNextButton(), Qt::LeftButton);
    QTest::mouseClick(m_pane->GetPreviousButton(), Qt::LeftButton);
    EXPECT_EQ(m_frame.commands, (std::vector<WORD>{2249, 2250}));
}

TEST_F(PageViewTest, PageKeysStepImagesOrWithShiftPages)
{
    ASSERT_EQ(m_pane->Load(EntryOf(Tiff("pages.tif", 3))), 1);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        WORD command;
    };
    const Case cases[] = {{Qt::Key_PageDown, Qt::NoModifier, 1992},
                          {Qt::Key_PageDown, Qt::ShiftModifier, 2249},
                          {Qt::Key_PageUp, Qt::NoModifier, 1993},
                          {Qt::Key_PageUp, Qt::ShiftModifier, 2250}};
    // The keys must work from the list and from the combo's edit field alike, since either may
    // have the focus. With Shift they send the same commands as the two page buttons.
    for (QWidget* target : {static_cast<QWidget*>(m_pane->GetList()), static_cast<QWidget*>(m_pane->GetCombo()->lineEdit())}) {
        for (const Case& c : cases) {
            m_frame.commands.clear();
            QTest::keyClick(target, c.key, c.modifiers);
            EXPECT_EQ(m_frame.commands, std::vector<WORD>{c.command}) << c.command;
        }
    }
}

TEST_F(PageViewTest, ThumbnailsOfALeftDocumentNeverArrive)
{
    m_pane->SetWorkerGateForTest([this](int page) { m_gate.Wait(page); });
    ASSERT_EQ(m_pane->Load(EntryOf(Tiff("first.tif", 5))), 1);
    ASSERT_TRUE(m_gate.WaitReached(1));
    m_gate.ReleaseOne();
    // The worker reaching its second page means that it has finished with the first. This thread
    // has pumped no events since, so a thumbnail posted for that page is still waiting to be
    // delivered.
    ASSERT_TRUE(m_gate.WaitReached(2));
    // Thumbnails posted and not yet delivered when the pane moves on are of the old document.
    m_gate.Open();
    // The gate had to be opened first, because Clear returns with the worker stopped. A leftover
    // thumbnail of the first document would show below as an extra arrival.
    m_pane->Clear();
    EXPECT_FALSE(m_pane->IsWorkerRunning());
    ASSERT_EQ(m_pane->Load(EntryOf(Tiff("second.tif", 2))), 1);
    WaitForAllThumbnails();
    // Both documents have pages 0 and 1, so a stray arrival is seen by the length and order of the
    // list.
    EXPECT_EQ(m_pane->GetArrivalOrder(), (std::vector<int>{0, 1}));
}

TEST_F(PageViewTest, LoadingAnotherImageStopsTheWorkerOnTheFirst)
{
    m_pane->SetWorkerGateForTest([this](int page) { m_gate.Wait(page); });
    ASSERT_EQ(m_pane->Load(EntryOf(Tiff("first.tif", 6))), 1);
    ASSERT_TRUE(m_gate.WaitReached(1));
    // Opened before the second Load, which has to end a worker that would otherwise still be held
    // at page 0.
    m_gate.Open();
    // No Clear in between: the first document's worker must be gone before its document is.
    ASSERT_EQ(m_pane->Load(EntryOf(Tiff("second.tif", 3))), 1);
    WaitForAllThumbnails();
    EXPECT_EQ(m_pane->GetPageCount(), 3);
    EXPECT_EQ(m_pane->GetCombo()->count(), 3);
    // The arrivals start afresh with the new document: three pages in order and none of the first
    // one's six.
    EXPECT_EQ(m_pane->GetArrivalOrder(), (std::vector<int>{0, 1, 2}));
}

} // namespace
} // namespace orquil::test
