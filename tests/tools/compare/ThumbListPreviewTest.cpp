// The thumbnail list and the preview window offscreen: ticking through the badge, the program's
// drag formats, reordering, and the preview's image, zoom and full-screen steps with its owner
// disabled while it is open.

#include "browser/DirEntriesDataObject.h"
#include "core/LocaleFormat.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageview/ImageView.h"
#include "platform/dataxfer/OleDragDrop.h"
#include "tests/support/DecoderPlugIns.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tools/compare/CImageComparator.h"
#include "tools/compare/CImageViewFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>

#ifdef ZELSTD_PLUGIN_PATH

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::compare;

// Runs the comparison window on four generated JPEGs and drives its thumbnail list and preview
// through direct calls, key presses and double clicks. The data manager supplies an entry for each
// file, the window is built on those entries, and events are processed once after loading so that
// each test starts with a filled list. The preview is opened from the window and disables it until
// it is closed. The final tests check the preview's zoom arithmetic without a window.
class ThumbListPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApplication();
        // A function-local static is initialised once per process, so running the suite set-up
        // again does not initialise the thread library a second time.
        static const DWORD mainThread = ThreadLib::Initialize();
        (void)mainThread;
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    void SetUp() override
    {
        fs::create_directories(folder.path() / "photos");
        manager = std::make_unique<CDataManager>((folder.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        manager->InitRootsAndOnline();
        const DirEntryRefCountPtr parent = manager->GetDirEntryFromPath((folder.path() / "photos").u16string(), {});
        // The widths are 200, 240, 280 and 320 and the height stays 150. The preview tests rely on
        // p2.jpg being 280 x 150.
        for (int i = 0; i < 4; ++i) {
            const fs::path path = folder.path() / "photos" / ("p" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(WriteTestJpeg(path, 200 + 40 * i, 150, i * 30));
            entries.Add(manager->GetDirEntryFromPath(path.u16string(), parent));
        }
        window = std::make_unique<CImageComparator>(entries, manager.get(), nullptr, nullptr, nullptr);
        window->resize(800, 600);
        window->show();
        window->LoadComparison();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window was given a plain pointer to the manager, so it is destroyed first. The
        // runner is cleared because a test installs one that refers to its own local variables.
        window.reset();
        SetDragDropRunner({});
    }
    static DecoderPlugIns* plugIns;
    // Declared first and therefore destroyed last: the directory outlives the manager, whose
    // catalogue lies in it.
    ScopedTempDir folder;
    std::unique_ptr<CDataManager> manager;
    CDirRefTable entries;
    std::unique_ptr<CImageComparator> window;
};

DecoderPlugIns* ThumbListPreviewTest::plugIns = nullptr;

TEST_F(ThumbListPreviewTest, TheBadgeTogglesTheTickAndOtherClicksDoNot)
{
    CAddFileView& list = window->GetFileList();
    ASSERT_EQ(list.GetCount(), 4);
    const RECT icon = list.GetIconRect(1);
    const RECT square = TickClickSquare(icon, list.GetMetrics().margin);
    // Four pixels in from the corner of the square that accepts tick clicks, taken from the same
    // geometry function and the list's own margin.
    const POINT inside{square.left + 4, square.top + 4};
    // The result says whether the click hit the badge, not the new tick state: it is true both for
    // setting and for clearing the tick.
    EXPECT_TRUE(list.ClickBadge(inside));
    EXPECT_TRUE(list.IsItemTicked(1));
    EXPECT_TRUE(list.ClickBadge(inside));
    EXPECT_FALSE(list.IsItemTicked(1));
    // Near the icon's opposite corner the click is not taken, and the tick keeps its value.
    EXPECT_FALSE(list.ClickBadge(POINT{icon.left + 5, icon.top + 5}));
    EXPECT_FALSE(list.IsItemTicked(1));
}

TEST_F(ThumbListPreviewTest, DraggingOutCarriesTheProgramsEntryFormats)
{
    CAddFileView& list = window->GetFileList();
    list.SelectItem(2);
    QStringList formats;
    std::u16string carried;
    // The runner takes the place of the real drag loop, which would wait for the mouse. It copies
    // out what it needs while the data object is at hand, and the test checks the copies
    // afterwards.
    SetDragDropRunner([&](QMimeData& data, DROPEFFECT) {
        formats = data.formats();
        // The path is stored only if the data is the program's own type and holds exactly one
        // entry; otherwise it stays empty and the comparison below fails.
        if (auto* entriesData = dynamic_cast<DirEntriesDataObject*>(&data); entriesData &&
                                                                            entriesData->GetDirEntries().GetCount() == 1)
            carried = entriesData->GetDirEntries().GetAt(0)->GetPath();
        return DROPEFFECT_COPY;
    });
    list.OnListBeginDrag();
    EXPECT_EQ(carried, entries.GetAt(2)->GetPath());
    EXPECT_TRUE(formats.contains(QStringLiteral("text/uri-list")));
}

TEST_F(ThumbListPreviewTest, DraggingInsideMovesTheItem)
{
    CAddFileView& list = window->GetFileList();
    const std::int32_t moved = list.GetItem(0)->entryId;
    // The target is an insertion position counted before the item is taken out: moving 0 to 3 puts
    // it in front of the old item 3, which is index 2 afterwards. A target of -1 means the end.
    list.MoveItem(0, 3);
    EXPECT_EQ(list.GetItem(2)->entryId, moved);
    list.MoveItem(2, -1);
    EXPECT_EQ(list.GetItem(3)->entryId, moved);
    // The pairing stays: the moved item still ticks its own entry.
    list.SetItemTicked(3, true, false);
    // Ticking goes by position and the query by entry id, so this fails if a move separates an
    // item from its entry.
    EXPECT_TRUE(list.IsIdTicked(entries.GetAt(0)->GetUniqueID()));
    // A drop of the program's entries moves the dragged item; one close to where the drag began
    // moves nothing.
    CDirRefTable dragged;
    dragged.Add(entries.GetAt(1));
    const RECT target = list.GetItemRect(0);
    // Press and drop are two pixels apart in each direction, which is too close to count as a
    // drag. The far press point below takes that condition away.
    list.SetPressPoint(POINT{target.left + 3, target.top + 3});
    EXPECT_FALSE(list.DropEntries(dragged, POINT{target.left + 5, target.top + 5}));
    list.SetPressPoint(POINT{2000, 2000});
    EXPECT_TRUE(list.DropEntries(dragged, POINT{target.left + 2, (target.top + target.bottom) / 2}));
    EXPECT_EQ(list.GetItem(0)->entryId, entries.GetAt(1)->GetUniqueID());
    // A drop right of an item's centre goes after it.
    const RECT first = list.GetItemRect(0);
    // Two pixels inside the right edge is past the centre and gives position 1; two pixels inside
    // the left edge gives position 0.
    EXPECT_EQ(list.InsertionIndex(POINT{first.right - 2, (first.top + first.bottom) / 2}), 1);
    EXPECT_EQ(list.InsertionIndex(POINT{first.left + 2, (first.top + first.bottom) / 2}), 0);
}

TEST_F(ThumbListPreviewTest, ThePreviewStepsImagesAndZoomAndDisablesItsOwner)
{
    window->GetFileList().SelectItem(2);
    CImageViewFrame* preview = window->OpenPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(window->isEnabled());
    // The selected image comes first, named with its size, format and zoom.
    EXPECT_TRUE(preview->windowTitle().endsWith(QStringLiteral(" - p2.jpg (280 x 150 JPG) @ 100%")))
        << preview->windowTitle().toStdString();
    // The window takes the picture's size under its tool bar; a small one stays 200 wide.
    EXPECT_EQ(preview->width(), 280);
    // The tool bar accounts for the extra 30.
    EXPECT_EQ(preview->height(), 150 + 30);
    // Twelve steps are more than it takes to get from 100 to the lowest step, so the zoom must
    // also stay at 5 when asked to go lower. At 5 % the picture is only 14 wide, and the window
    // holds its minimum of 200.
    for (int i = 0; i < 12; ++i)
        preview->SetZoom(orquil::compare::PreviewZoomOut(preview->GetZoom()));
    EXPECT_EQ(preview->GetZoom(), 5);
    EXPECT_EQ(preview->width(), 200);
    EXPECT_TRUE(preview->windowTitle().endsWith(QStringLiteral(" @ 5%")));
    // The key steps below count from 100 %.
    preview->SetZoom(100);
    struct Step {
        int key;
        int index;
        int zoom;
    };
    // The arrow key stops at the first image, so Left leaves index 0 as it is. Backspace and Space
    // wrap round instead, from 0 to 3 and from 3 to 0. The 8 key goes from 70 % back to 100 %.
    const Step steps[] = {
        {Qt::Key_Left, 0, 100},      {Qt::Key_Right, 1, 100},  {Qt::Key_Backspace, 0, 100},
        {Qt::Key_Backspace, 3, 100}, {Qt::Key_Space, 0, 100},  {Qt::Key_Plus, 0, 150},
        {Qt::Key_Minus, 0, 100},     {Qt::Key_Minus, 0, 70},   {Qt::Key_8, 0, 100},
    };
    // The steps build on one another: each row expects the index and zoom that the rows before it
    // left.
    for (const Step& step : steps) {
        QTest::keyClick(preview, static_cast<Qt::Key>(step.key));
        EXPECT_EQ(preview->GetIndex(), step.index) << step.key;
        EXPECT_EQ(preview->GetZoom(), step.zoom) << step.key;
    }
    QTest::keyClick(preview, Qt::Key_F);
    EXPECT_TRUE(preview->IsFullScreenMode());
    QTest::keyClick(preview, Qt::Key_F);
    EXPECT_FALSE(preview->IsFullScreenMode());
    // Full-screen mode was left first, so this key press closes the preview in its normal state
    // and gives the owner back.
    QTest::keyClick(preview, Qt::Key_Escape);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(ThumbListPreviewTest, ADoubleClickOnThePictureClosesThePreview)
{
    CImageViewFrame* preview = window->OpenPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_FALSE(window->isEnabled());
    ASSERT_NE(preview->GetView(), nullptr);
    QTest::mouseDClick(preview->GetView(), Qt::LeftButton);
    // The owner's state is waited for while events run, since the close need not be complete when
    // the double click returns.
    EXPECT_TRUE(orquil::test::PumpUntil([&] { return window->isEnabled(); }));
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(ThumbListPreviewTest, CellsShowTheInformationLinesTheSettingsAskFor)
{
    CAddFileView& list = window->GetFileList();
    const fs::path first = folder.path() / "photos" / "p0.jpg";
    // The picture's file date, a known moment, and its size in kilobytes.
    fs::last_write_time(first, fs::file_time_type::clock::now() - std::chrono::hours(24));
    const CAddFileView::ItemTexts texts = list.GetItemTexts(0);
    EXPECT_TRUE(texts.hasDate);
    EXPECT_FALSE(texts.date.empty());
    EXPECT_NE(texts.size.find(u" "), std::u16string::npos);
    // Only the number before the first space is compared, not the unit. Kilobytes are rounded up:
    // 1025 bytes would give 2.
    EXPECT_EQ(texts.size.substr(0, texts.size.find(u' ')),
              orquil::text::Utf8ToUtf16(std::to_string((fs::file_size(first) + 1023) / 1024)));

    // With the size line shown, a file that grows by 100 KB is drawn differently in the same layout.
    ThumbnailLabelSettings settings;
    // The name line is switched off and the size line on, so a change in the drawing can be traced
    // to the size.
    settings.showName = 0;
    settings.showSize = 1;
    list.SetLabelSettings(settings);
    // Both pictures are taken by the same steps, with a forced repaint before the grab so that the
    // current texts are drawn.
    const auto drawn = [&] {
        list.GetViewport()->repaint();
        return list.GetViewport()->grab().toImage();
    };
    const QImage before = drawn();
    {
        // The inner scope closes the stream, so all bytes are in the file before its size is read
        // again.
        std::ofstream grow(first, std::ios::binary | std::ios::app);
        grow << std::string(100 * 1024, '\0');
    }
    // Nothing tells the list about the change in between; asking for the texts again must give the
    // new size.
    EXPECT_NE(list.GetItemTexts(0).size, texts.size);
    const QImage after = drawn();
    // Images of different dimensions would be unequal anyway, so the layout is checked first and
    // only the content is left to differ.
    ASSERT_EQ(before.size(), after.size());
    EXPECT_NE(before, after);
}

TEST_F(ThumbListPreviewTest, TheTipGivesTheFilesDateInTheUsersFormats)
{
    // A copy rather than a reference, because the user locale is replaced below. The guard holds a
    // reference to this copy and is destroyed before it, and it puts the locale back even when an
    // assertion ends the test early.
    const orquil::locale::LocaleData before = *orquil::locale::UserLocale();
    struct Restore {
        const orquil::locale::LocaleData& data;
        ~Restore() { orquil::locale::SetUserLocale(data); }
    } restore{before};
    orquil::locale::SetUserLocale(orquil::locale::LocaleDataFor("de_DE"));
    CAddFileView& list = window->GetFileList();
    FILETIME modified{};
    ASSERT_TRUE(entries.GetAt(0)->GetModifiedTime(modified, 0));
    // Splits the tip at its line breaks. The part after the last break counts too, so three breaks
    // give four lines and an empty tip gives one empty line.
    const auto lines = [&] {
        std::vector<std::u16string> parts;
        const std::u16string tip = list.GetListInfoTip(0, POINT{});
        for (std::size_t start = 0;;) {
            const std::size_t end = tip.find(u'\n', start);
            parts.push_back(tip.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
        return parts;
    };
    // The size, the description and the date follow once the thumbnail is decoded.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return lines().size() == 4; }));
    // The date is the fourth line. The expected text is formatted under the same German locale
    // from the entry's own modified time.
    EXPECT_EQ(lines()[3], FormatFileTimeLocal(modified, true, true));
}

TEST_F(ThumbListPreviewTest, FitToTheScreenZoomsTheWholePictureIntoTheWorkArea)
{
    window->GetFileList().SelectItem(2);
    CImageViewFrame* preview = window->OpenPreview();
    ASSERT_NE(preview, nullptr);
    // The action is looked up by its caption, loaded from the language strings, so the test does
    // not depend on the language in use.
    QAction* fit = nullptr;
    for (QAction* action : preview->findChildren<QAction*>())
        if (action->text() == QString::fromStdU16String(orquil::lang::LoadString(26242)))
            fit = action;
    ASSERT_NE(fit, nullptr);
    const QRect work = preview->screen()->availableGeometry();
    // What the window frame adds around the client area. It is taken off the work area together
    // with the tool bar's 30 to leave the space for the picture.
    const QSize frame = preview->frameGeometry().size() - preview->geometry().size();
    // Calculated from the actual screen, as its size differs between machines. The assertion after
    // it makes sure that the picture really has to be enlarged.
    const int expected = PreviewFitZoom(work.size() - frame - QSize(0, 30), QSize(280, 150), true, true);
    ASSERT_GT(expected, 100);
    fit->trigger();
    EXPECT_EQ(preview->GetZoom(), expected);
    EXPECT_TRUE(preview->windowTitle().endsWith(QStringLiteral(" @ %1%").arg(expected)));
    // The enlarged window still lies inside the work area, the whole picture below the tool bar.
    const QRect placed = preview->frameGeometry();
    EXPECT_TRUE(work.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height() << " in " << work.width() << "x" << work.height();
    // The width is rounded to the nearest pixel: at 312 % it is 873.6, and (87360 + 50) / 100
    // gives 874.
    EXPECT_EQ(preview->width(), (280 * expected + 50) / 100);
    // Zooming out from there takes the step below.
    QTest::keyClick(preview, Qt::Key_Minus);
    EXPECT_EQ(preview->GetZoom(), PreviewZoomOut(expected));
    QTest::keyClick(preview, Qt::Key_Escape);
}

TEST(PreviewZoom, FitToTheWorkArea)
{
    // The smaller ratio wins: 1900 over 10000 is 19 % and 1000 over 10000 is 10 %, so 10. For the
    // 50 x 50 picture the ratios are 3800 and 2000. A single pixel would reach 100000 % and is
    // held at 10000, while 100 over 100000 is below 1 % and is raised to 1.
    const struct {
        QSize available, native;
        bool shrink, enlarge;
        int zoom;
    } cases[] = {
        {{1900, 1000}, {10000, 10000}, true, true, 10},  // the narrower side decides
        {{1900, 1000}, {10000, 10000}, false, true, 100}, // without shrinking a big picture stays at 100 %
        {{1900, 1000}, {50, 50}, true, true, 2000},
        {{1900, 1000}, {50, 50}, true, false, 100},       // without enlarging a small one stays at 100 %
        {{1900, 1000}, {1, 1}, true, true, 10000},        // clamped to the largest zoom
        {{100, 100}, {100000, 50}, true, true, 1},        // and to the smallest
        {{1900, 1000}, {0, 50}, true, true, 0},           // an empty picture does nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewFitZoom(c.available, c.native, c.shrink, c.enlarge), c.zoom)
            << c.native.width() << "x" << c.native.height();
}

TEST(PreviewZoom, StepsAndEnds)
{
    // 12 is not a step itself, so it moves to the neighbours 15 and 10. At the ends the value
    // stays. Stepping stops at 5, although a fit can go down to 1.
    EXPECT_EQ(PreviewZoomIn(12), 15);
    EXPECT_EQ(PreviewZoomOut(12), 10);
    EXPECT_EQ(PreviewZoomIn(10000), 10000);
    EXPECT_EQ(PreviewZoomOut(5), 5);
    EXPECT_EQ(PreviewZoomIn(100), 150);
}

} // namespace
} // namespace orquil::test

#endif
