// The controller base over a plain list: its selection operations, the insertion mark of a drag,
// the repaint of an entry shown twice, column widths, sorting and the format badges.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "browser/CFileListControllerBase.h"
#include "browser/CFileListCtrl.h"
#include "browser/CViewFilter.h"
#include "browser/OverlayPainter.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataHandler.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/ThumbnailOptions.h"
#include "options/TreeOptions.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <functional>
#include <set>

namespace orquil::test {
namespace {

// The tag serves twice: the fixture binds it as a date field and names it as the calendar tag.
// File stores its dates under 1000 + 84 = 1084.
constexpr int kBaseDateTag = 84;

/// A frame whose scope is one folder.
class ScopedFrame final : public FakeBrowserFrame {
public:
    // Hands out the address of a member, so the filter lives as long as the frame. scope is public
    // so that tests can set its folders and read back the sort settings.
    CViewFilter* GetViewFilter() override { return &scope; }
    CViewFilter scope;
};

// The smallest concrete controller: dragging, overlays and hot spots do nothing, so what the tests
// observe comes from the base class and the list.
class PlainController final : public CFileListControllerBase {
public:
    PlainController(IBrowser* frame, LockedSharedRef<CFileListOptions> options)
        : CFileListControllerBase(frame, std::move(options))
    {
    }
    // Stopping the fetcher here, and not later in the base, ensures that it ends while the
    // overrides of this class can still be called.
    ~PlainController() override { StopFetcher(2000); }
    void BeginDrag() override {}
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }
    int GetViewMode() override { return viewMode; }
    // The fixed width of 60 returns in the column width test, where a set width of 150 is stored
    // as 90.
    void GetThumbnailSize(SIZE& size) override { size = SIZE{60, 45}; }
    int viewMode = 0;
};

/// The plain list, recording the items it paints.
class PaintRecordingList final : public CFileListCtrl {
public:
    // A set, because a row may be painted several times in one pass and the tests ask merely
    // whether it was painted.
    std::set<int> painted;

protected:
    BOOL DrawItem(QPainter& painter, const QRect& rect, int item, int column, UINT state) override
    {
        painted.insert(item);
        return CFileListCtrl::DrawItem(painter, rect, item, column, state);
    }
};

class ControllerBaseTest : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        // The field is bound before Build, so the handler is built with the date field already
        // known.
        m_fields.Bind(kBaseDateTag, kFieldTypeDateTime);
        m_handler.Build();
        // The manager receives plain pointers to fixture members and does not take them over from
        // the fixture.
        m_manager.metadataHandler = &m_handler;
        m_manager.metadataCatalog = &m_fields;
        m_folder = m_manager.Folder(U16(m_dir.path()));
        GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
        auto ref = m_frame.GetOptions()->GetCalendarViewOptions();
        auto guard = ref.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        // Names the field that holds an image's date. SelectByDateRange is expected to find the
        // dates that File stores under this tag.
        guard.Lock()->CalendarTagName = kBaseDateTag;
    }
    void TearDown() override
    {
        // The list goes first because it was created with a raw pointer to the controller. The
        // pointer may already be null when SetUp failed or a test deleted the list itself, and
        // deleting null does nothing.
        delete m_list;
        m_list = nullptr;
        m_controller.reset();
        GetColorLabelMapper().Clear();
        orquil::lang::UnloadBundle();
    }

    // Creates the catalogue record, the file on disk and then the entry. Without a date argument
    // the default of -1 leaves the date field out altogether, so the entry is undated rather than
    // dated zero.
    DirEntryRefCountPtr File(const std::string& name, std::int64_t date = -1)
    {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.IMAGE_TYPE = kJpegTypeId;
        // The image type is JPEG whatever the name says, so notes.txt gets a JPEG record as well.
        row.HASEXIFSCN = kTriYes;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        if (date >= 0) {
            AssetFieldValue& value = row.fieldValues.Ensure().Add(1000 + kBaseDateTag, kFieldTypeDateTime);
            value.content = date;
            value.status = 1;
        }
        // The record is added before the child is asked for, so the entry can find it from the
        // start.
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }

    // Builds a controller and a list for the rows. A list from an earlier call has to be deleted
    // beforehand: the assignment below destroys the old controller, to which that list still
    // points. Tests that call Show twice do this themselves.
    void Show(const CDirRefTable& rows, int viewMode = 0)
    {
        m_controller = std::make_unique<PlainController>(&m_frame, m_frame.GetOptions()->GetFileListOptions());
        // Set before the list is created, so the list asks for its view mode when the right value
        // is already there.
        m_controller->viewMode = viewMode;
        m_controller->SetEntries(rows);
        m_list = new PaintRecordingList();
        // A failed ASSERT leaves this helper and not the calling test, which would go on with a
        // list that was not created.
        ASSERT_TRUE(m_list->Create(nullptr, 1, m_controller.get(), FALSE, RECT{0, 0, 700, 500}));
        m_list->ReloadItems(-1);
        m_list->show();
        Pump();
    }

    static void Pump()
    {
        // Several rounds, because handling one event can post others, such as a layout that leads
        // to a repaint.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }

    std::vector<int> Selected() const
    {
        // Sorted so that the tests can compare with an ascending list whatever order the control
        // reports.
        std::vector<int> rows = m_list->GetSelectedItems();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    ScopedTempDir m_dir;
    FakeMetadataCatalog m_fields;
    CMetadataHandler m_handler{&m_fields};
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    ScopedFrame m_frame;
    std::unique_ptr<PlainController> m_controller;
    PaintRecordingList* m_list = nullptr;
};

// Splits a 64-bit tick count into the two halves of a FILETIME. For 0x100000002 the low part is 2
// and the high part 1. Going through an unsigned type keeps the shift and the mask free of sign
// effects.
FILETIME Ticks(std::int64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return time;
}

TEST_F(ControllerBaseTest, SelectionOperations)
{
    // A whole millisecond in May 2024 and one second later, as FILETIME ticks.
    constexpr std::int64_t kStart = 133590528000000000;
    // One tick is 100 nanoseconds, so 10,000,000 ticks are one second and 10,000 are one
    // millisecond.
    constexpr std::int64_t kEnd = kStart + 10000000;
    std::filesystem::create_directories(m_dir.path() / "sub");
    const DirEntryRefCountPtr sub = m_manager.Child(m_folder, u"sub");
    const DirEntryRefCountPtr notes = File("notes.txt");
    // The four dates lie at the edges of the range. a is half a millisecond after the start. b is
    // 9999 ticks after the end and so still within the end's millisecond. c is one tick later and
    // falls into the next. d is one tick before the start. Rows 2 and 3 are therefore expected.
    const DirEntryRefCountPtr a = File("a.jpg", kStart + 5000);
    const DirEntryRefCountPtr b = File("b.jpg", kEnd + 9999);
    const DirEntryRefCountPtr c = File("c.jpg", kEnd + 10000);
    const DirEntryRefCountPtr d = File("d.jpg", kStart - 1);
    // Rating and label go to a alone and the tag to b alone, so each of these selections has one
    // row to find and the opposite ones have the other five.
    a->GetAsset()->SetRating(3, kUpdateRecordOnly, true);
    a->GetAsset()->SetLabel(u"green", kUpdateRecordOnly, true);
    b->GetAsset()->SetTagged(true, kUpdateRecordOnly, false, true);
    CDirRefTable rows;
    // This order fixes the row numbers used below: sub 0, notes 1, a 2, b 3, c 4, d 5.
    for (const auto& e : {sub, notes, a, b, c, d})
        rows.Add(e);
    Show(rows);
    ASSERT_EQ(m_list->GetItemCount(), 6);

    // Returns a function instead of acting at once, because the table is built before the first
    // case runs. The arguments are captured by value for the same reason. When run, it first
    // clears selection and focus on all rows through index -1, so nothing is left from the case
    // before.
    const auto focusOn = [&](std::vector<int> selected, int focus) {
        return [this, selected, focus] {
            m_list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            for (int row : selected)
                m_list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
            if (focus >= 0)
                m_list->SetItemState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
        };
    };
    const std::int32_t idA = a->GetUniqueID();
    const std::int32_t idC = c->GetUniqueID();
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<void()> run;
        std::vector<int> selected;
        int focus; // -2: not checked
    };
    // Row 1 is missing from the images although its record carries the JPEG type. The unrated and
    // unlabelled selections include the folder in row 0. Label 3 is Green, the third loaded name,
    // and finds the asset whose label was written as "green".
    const Case cases[] = {
        {"all", focusOn({}, -1), [&] { m_controller->SelectAll(); }, {0, 1, 2, 3, 4, 5}, -2},
        {"none", focusOn({1, 2}, 1), [&] { m_controller->SelectNone(); }, {}, -2},
        {"files", focusOn({0}, -1), [&] { m_controller->SelectAllFiles(); }, {1, 2, 3, 4, 5}, -2},
        {"images", focusOn({1}, -1), [&] { m_controller->SelectAllImages(); }, {2, 3, 4, 5}, -2},
        {"invert", focusOn({0, 2}, -1), [&] { m_controller->InvertSelection(); }, {1, 3, 4, 5}, -2},
        {"rating 3", focusOn({0}, -1), [&] { m_controller->SelectByRating(3); }, {2}, -2},
        {"unrated", focusOn({2}, -1), [&] { m_controller->SelectByRating(-1); }, {0, 1, 3, 4, 5}, -2},
        {"label green", focusOn({}, -1), [&] { m_controller->SelectByLabel(3); }, {2}, -2},
        {"no label", focusOn({}, -1), [&] { m_controller->SelectByLabel(-1); }, {0, 1, 3, 4, 5}, -2},
        {"tagged", focusOn({}, -1), [&] { m_controller->SelectTagged(); }, {3}, -2},
        {"in folder", focusOn({0}, -1), [&] { m_controller->SelectItemsInFolder(m_folder); }, {0, 1, 2, 3, 4, 5}, -2},
        {"in another folder", focusOn({0}, -1), [&] { m_controller->SelectItemsInFolder(sub); }, {}, -2},
        {"dates at the millisecond edges",
         focusOn({0}, -1),
         [&] { m_controller->SelectByDateRange(Ticks(kStart), Ticks(kEnd)); },
         {2, 3},
         -2},
        {"next", focusOn({1, 3}, 3), [&] { m_controller->SelectNext(); }, {4}, 4},
        {"next at the end", focusOn({5}, 5), [&] { m_controller->SelectNext(); }, {5}, 5},
        {"previous", focusOn({3}, 3), [&] { m_controller->SelectPrevious(); }, {2}, 2},
        {"previous at the start", focusOn({0}, 0), [&] { m_controller->SelectPrevious(); }, {0}, 0},
        {"first", focusOn({}, 3), [&] { m_controller->SelectFirst(); }, {0}, 0},
        {"entries: the first found takes the focus",
         focusOn({0, 1}, 1),
         [&] {
             // The order of the identifiers decides the focus: idC comes first, so row 4 is
             // focused although row 2 lies above it. The unknown -77 is skipped.
             m_controller->SelectEntries({idC, -77, idA});
         },
         {2, 4},
         4},
        {"entries with a focus",
         focusOn({0}, 0),
         [&] {
             m_controller->SelectEntriesFocus({idA, idC}, idC);
         },
         {2, 4},
         4},
    };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.what);
        c2.before();
        c2.run();
        EXPECT_EQ(Selected(), c2.selected);
        // -2 marks cases without a focus check, because -1 already stands for no focus.
        if (c2.focus != -2) {
            EXPECT_EQ(m_list->GetFocusedItem(), c2.focus);
        }
        CDirRefTable chosen;
        EXPECT_EQ(m_controller->GetSelectedEntries(chosen), static_cast<int>(c2.selected.size()));
        EXPECT_EQ(m_controller->GetSelectedCount(), static_cast<int>(c2.selected.size()));
        // The entries have to come back in ascending row order, since entry i is compared with the
        // i-th expected row.
        for (int i = 0; i < chosen.GetCount(); ++i)
            EXPECT_TRUE(chosen.GetAt(i).Holds(rows.GetAt(c2.selected[static_cast<std::size_t>(i)]).GetEntryOrNull()));
    }
    // The anchor follows the focus of a selection by IDs.
    m_controller->SelectEntries({idC});
    EXPECT_EQ(m_list->GetShiftAnchor(), 4);
    m_list->SetItemState(5, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_TRUE(m_controller->IsLastFocused());
    EXPECT_FALSE(m_controller->IsFirstFocused());
    EXPECT_TRUE(m_controller->GetFocusedEntry().Holds(d.GetEntryOrNull()));

    // A reload keeps the selected entries selected.
    m_controller->SelectEntries({idA, idC});
    // Rows 2 and 4 are not adjacent, so a reload that kept a range or a single row would be
    // noticed.
    m_controller->ReloadKeepSelection();
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));

    // Catalogue identifiers: rows whose asset has one of them.
    const std::int64_t assetA = a->GetAssetID(kReadRecordOnly);
    const std::int64_t assetC = c->GetAssetID(kReadRecordOnly);
    // The lookup needs real identifiers: with assets that have none, the selection below would
    // prove nothing.
    ASSERT_GT(assetA, 0);
    m_controller->SelectNone();
    m_controller->SelectByCatalogIds({assetC, assetA, 999999}, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));
    // An empty list leaves the selection alone. A list of identifiers that match no row clears it
    // instead, as the test on identifiers of another kind shows.
    m_controller->SelectByCatalogIds({}, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));
}

TEST_F(ControllerBaseTest, RowDataOfFilesFoldersAndRowsPastTheEnd)
{
    std::filesystem::create_directories(m_dir.path() / "sub");
    const DirEntryRefCountPtr sub = m_manager.Child(m_folder, u"sub");
    const DirEntryRefCountPtr photo = File("photo.jpg");
    const DirEntryRefCountPtr gone = File("gone.jpg");
    CDirRefTable rows;
    for (const auto& e : {sub, photo, gone})
        rows.Add(e);
    Show(rows);
    // The file is removed after the list was filled, so its row is still there and keeps its
    // caption and image type while the file does not exist.
    std::filesystem::remove(m_dir.path() / "gone.jpg");
    // Rows 3 and -1 lie just outside the three rows on either side and must answer like an absent
    // item. The size of 1 for photo.jpg is the single "x" that File writes.
    const struct {
        int row;
        BOOL folder, image, exists;
        std::uint64_t size;
        const char16_t* caption;
    } cases[] = {{0, TRUE, FALSE, TRUE, 0, u"sub"},
                 {1, FALSE, TRUE, TRUE, 1, u"photo.jpg"},
                 {2, FALSE, TRUE, FALSE, 0, u"gone.jpg"},
                 {3, FALSE, FALSE, FALSE, 0, nullptr},
                 {-1, FALSE, FALSE, FALSE, 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(m_controller->IsFolderItem(c.row), c.folder);
        EXPECT_EQ(m_controller->IsItemImage(c.row), c.image);
        EXPECT_EQ(m_controller->DoesItemExist(c.row), c.exists);
        EXPECT_EQ(m_controller->IsItemArchive(c.row, TRUE), FALSE);
        EXPECT_EQ(m_controller->IsItemInArchive(c.row, TRUE), FALSE);
        // A zero in the table means that the size is not checked, which leaves out the folder, the
        // removed file and the rows outside the list.
        if (c.size) {
            EXPECT_EQ(m_controller->GetItemFileSize(c.row), c.size);
        }
        std::u16string caption;
        EXPECT_EQ(m_controller->GetItemCaption(c.row, caption), c.caption != nullptr);
        if (c.caption) {
            EXPECT_EQ(caption, c.caption);
        }
    }
    // Only files count without folders; the copy keeps the rows' order.
    EXPECT_EQ(m_controller->GetItemCount(FALSE), 2);
    EXPECT_EQ(m_controller->GetItemCount(TRUE), 3);
    CDirRefTable copy;
    m_controller->CopyEntries(copy);
    ASSERT_EQ(copy.GetCount(), 3);
    EXPECT_TRUE(copy.GetAt(2).Holds(gone.GetEntryOrNull()));
    m_controller->SelectNone();
    EXPECT_EQ(m_controller->GetFirstSelectedRow(), -1);
    // Row 2 is selected before row 1, so the answer 1 shows that the lowest row counts and not the
    // one chosen first.
    m_list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    m_list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_controller->GetFirstSelectedRow(), 1);
    // A list without groups answers no group positions.
    EXPECT_EQ(m_controller->GetGroupItemCount(0), 0);
    EXPECT_TRUE(m_controller->GetGroupEntry(0, 0).IsNull());
    // Starts with a text of its own to show that a failed call leaves the caller's string as it
    // was.
    std::u16string caption = u"x";
    EXPECT_FALSE(m_controller->GetGroupItemCaption(5, 0, caption));
    EXPECT_EQ(caption, u"x");
}

TEST_F(ControllerBaseTest, TheVisiblePageIsAskedForFromTheTopRow)
{
    CDirRefTable rows;
    for (int i = 0; i < 60; ++i)
        rows.Add(File("v" + std::to_string(i) + ".jpg"));
    Show(rows, 1);
    // The lower limit of 1 keeps the products and comparisons below meaningful if the list reports
    // 0.
    const int perRow = std::max(m_list->GetItemsPerRow(), 1);
    const int page = std::max(m_list->GetRowsPerPage(), 1);
    ASSERT_EQ(m_controller->GetTopIndex(), 0);
    // Scrolling to the last row moves the top away from 0. Otherwise a method that ignored the
    // scroll position would pass.
    m_list->EnsureVisible(59);
    Pump();
    const std::int32_t top = m_controller->GetTopIndex();
    EXPECT_GT(top, 0);
    EXPECT_EQ(top, m_list->HitTest(POINT{2, 2}));

    std::vector<std::uint64_t> ranges;
    EXPECT_EQ(m_controller->AppendVisibleRange(ranges, TRUE), 1);
    ASSERT_EQ(ranges.size(), 1u);
    // A range packs two row numbers into 64 bits, the first row in the low half and the last in
    // the high half. Rows 40 to 59 would be (59 << 32) | 40.
    EXPECT_EQ(ranges[0] & 0xFFFFFFFFu, static_cast<std::uint64_t>(top));
    EXPECT_EQ(ranges[0] >> 32, 59u);

    // With the fetcher stopped the mailbox keeps what was posted: the second post replaced the first.
    ASSERT_EQ(m_controller->StopFetcher(2000), 1);
    m_controller->GetFetchQueue().Reset();
    m_controller->RequestVisibleThumbnails(0);
    ThumbFetchRequest request;
    std::int32_t direction = 0;
    ASSERT_TRUE(m_controller->GetFetchQueue().Take(request, direction));
    EXPECT_EQ(request.first, top);
    // The range ends one past a full page and is not cut off at the last row. With one item per
    // row, 20 rows and top 40 it would reach 61, although the list ends at 59.
    EXPECT_EQ(request.last, top + perRow * page + 1);
    EXPECT_EQ(request.perRow, perRow);
    EXPECT_EQ(request.rows, page);
    EXPECT_FALSE(m_controller->GetFetchQueue().HasPending());
}

TEST_F(ControllerBaseTest, AnEntryShownTwiceIsFoundAndRepaintedAtItsLowerRow)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    const DirEntryRefCountPtr b = File("b.jpg");
    CDirRefTable rows;
    // Entry a stands in rows 1 and 3. The lower one has to be found, and it is also the one that
    // is repainted.
    for (const auto& e : {b, a, b, a})
        rows.Add(e);
    Show(rows);
    int row = -1;
    ASSERT_TRUE(m_controller->FindRowOfEntry(a->GetUniqueID(), row));
    EXPECT_EQ(row, 1);
    // Showing the list has already painted the rows, so the record is emptied before the update
    // whose painting is examined.
    m_list->painted.clear();
    m_controller->UpdateEntryRow(a->GetUniqueID());
    Pump();
    EXPECT_TRUE(m_list->painted.count(1));
    EXPECT_FALSE(m_list->painted.count(3));
}

TEST_F(ControllerBaseTest, TheDropIndicatorIsARedBarWithTwoTicks)
{
    CDirRefTable rows;
    for (int i = 0; i < 6; ++i)
        rows.Add(File("p" + std::to_string(i) + ".jpg"));
    // A drop position is the row before which the mark stands. With six rows, 6 means after the
    // last one and 7 is already out of range. View mode 1 gives a horizontal bar, modes 0 and 3 a
    // vertical one.
    const struct {
        const char* what;
        int viewMode;
        int row;
    } cases[] = {{"details, before row 2", 1, 2},
                 {"details, after the last", 1, 6},
                 {"icons, before row 1", 3, 1},
                 {"icons, after the last", 3, 6},
                 {"thumbnails, after the last", 0, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Show replaces the controller, so the list that points to the old one has to go first.
        delete m_list;
        m_list = nullptr;
        Show(rows, c.viewMode);
        const std::vector<RECT> rects = m_controller->DropIndicatorRects(c.row);
        ASSERT_EQ(rects.size(), 3u);
        // There is no item 6, so the position after the end is measured against the last item,
        // number 5.
        const RECT item = m_list->GetItemRect(c.row == 6 ? 5 : c.row);
        // In the details view the bar begins one pixel above the edge it marks: the item's top, or
        // its bottom after the last row. In the other views the bar is as tall as the item.
        if (c.viewMode == 1)
            EXPECT_EQ(rects[0].top + 1, c.row == 6 ? item.bottom : item.top);
        else
            EXPECT_EQ(rects[0].bottom - rects[0].top, item.bottom - item.top);
        m_controller->ShowDropIndicator(c.row, FALSE);
        Pump();
        QImage shot = m_list->GetViewport()->grab().toImage();
        for (const RECT& r : rects) {
            // The middle of a bar at the border of the view can fall outside the grabbed picture,
            // so the point is clamped to it. Rectangles that begin left of or above the view are
            // not checked for colour.
            const QPoint inside(std::clamp<int>((r.left + r.right) / 2, 0, shot.width() - 1),
                                std::clamp<int>((r.top + r.bottom) / 2, 0, shot.height() - 1));
            if (r.top >= 0 && r.left >= 0) {
                EXPECT_EQ(shot.pixelColor(inside), QColor(255, 0, 0)) << inside.x() << "," << inside.y();
            }
        }
        // With TRUE the mark is taken away again, so the middle of the bar must no longer be red.
        m_controller->ShowDropIndicator(c.row, TRUE);
        Pump();
        shot = m_list->GetViewport()->grab().toImage();
        const QPoint bar((rects[0].left + rects[0].right) / 2, (rects[0].top + rects[0].bottom) / 2);
        EXPECT_NE(shot.pixelColor(bar), QColor(255, 0, 0));
    }
    // Row -1 and row 0 after nothing show no mark.
    EXPECT_TRUE(m_controller->DropIndicatorRects(-1).empty());
    EXPECT_TRUE(m_controller->DropIndicatorRects(7).empty());
}

TEST_F(ControllerBaseTest, ColumnWidthsAndSorting)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    CDirRefTable rows;
    rows.Add(a);
    Show(rows, 1);
    CDirRefTable folders;
    folders.Add(m_folder);
    // The scope needs a folder because a change of sorting is stored in that folder as well, which
    // is checked at the end.
    m_frame.scope.SetFolders(folders);
    const int columns = m_controller->GetColumnCount();
    ASSERT_GT(columns, 1);
    // A column past the end ignores the set width and reads as the default of 100. In view mode 5
    // the thumbnail's width of 60 is added, which gives 160 there.
    const struct {
        int viewMode;
        int column;
        int set;
        int read;
    } cases[] = {{1, 0, 140, 140}, {1, columns, 140, 100}, {5, 1, 150, 150}, {5, columns + 3, 150, 100 + 60}};
    for (const auto& c : cases) {
        m_controller->viewMode = c.viewMode;
        m_controller->SetColumnWidth(c.column, c.set);
        EXPECT_EQ(m_controller->GetColumnWidth(c.column), c.read) << c.viewMode << " " << c.column;
    }
    // The thumbnails-with-details width is stored without the box, apart from the details width.
    m_controller->viewMode = 1;
    // Column 1 was set to 150 in view mode 5 just before. That the details view still reads 100
    // shows that the two widths are kept separately.
    EXPECT_EQ(m_controller->GetColumnWidth(1), 100);
    {
        auto ref = m_frame.GetOptions()->GetFileListOptions();
        auto guard = ref.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        EXPECT_EQ(guard.Lock()->GetTPColumnWidth(1), 150 - 60);
    }

    m_controller->m_searchResults = 1;
    m_controller->SetSortDescending(TRUE);
    // Set once more, so that the zero expected below has to come from SetSortColumn and not from
    // the call before it.
    m_controller->m_searchResults = 1;
    m_controller->SetSortColumn(0);
    EXPECT_EQ(m_controller->m_searchResults, 0);
    METADATA_TAG tag = 0;
    ASSERT_TRUE(m_controller->GetColumnTag(0, tag));
    EXPECT_EQ(m_frame.scope.GetSortKey(), tag);
    EXPECT_TRUE(m_frame.scope.IsSortDescending());
    int key = -1, order = -1;
    // The sorting must also have reached the folder's own settings: the key is the tag of column
    // 0, and order 1 means descending.
    m_folder->GetFolderSortSettings(key, order, true);
    EXPECT_EQ(key, tag);
    EXPECT_EQ(order, 1);
    int sorted = -1;
    EXPECT_TRUE(m_controller->GetSortColumn(sorted));
    EXPECT_EQ(sorted, 0);
}

TEST_F(ControllerBaseTest, ABadgeFollowsTheFormatBeforeTheDecoder)
{
    const DirEntryRefCountPtr jpeg = File("a.jpg");
    Show(CDirRefTable());
    CFormatBadges& badges = GetFormatBadges();
    badges.EnsureLoadedFromBundle();
    // The two badges are fetched once with their usual flag and then compared by handle, so the
    // table checks for the same badge and not for a similar picture.
    const HBITMAP tiff = badges.GetBadge(MakeFormatCode("TIFF"), false);
    const HBITMAP raw = badges.GetBadge(MakeFormatCode("ORF"), true);
    ASSERT_NE(tiff, nullptr);
    ASSERT_NE(raw, nullptr);
    // A TIFF read by a RAW decoder keeps its own badge. ORF gets one just when the raw flag is
    // set, and an empty format gets none even with the flag.
    const struct {
        const char* format;
        bool raw;
        HBITMAP badge;
    } cases[] = {{"TIFF", true, tiff}, {"ORF", true, raw}, {"ORF", false, nullptr}, {"", true, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(badges.GetBadge(MakeFormatCode(c.format), c.raw), c.badge) << c.format << c.raw;
    // An entry whose record names no format has no badge; neither has an empty row.
    EXPECT_EQ(m_controller->GetFormatBadge(jpeg), nullptr);
    EXPECT_EQ(m_controller->GetFormatBadge(DirEntryRefCountPtr()), nullptr);
}

TEST_F(ControllerBaseTest, BadgesComeFromTheEntrysOwnFormat)
{
    // A TIFF that a RAW decoder reads keeps the TIFF badge; a RAW format without a badge of its
    // own takes the RAW badge.
    const auto withType = [this](const std::string& name, std::int64_t type) {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.IMAGE_TYPE = type;
        row.HASEXIFSCN = kTriYes;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    };
    const DirEntryRefCountPtr tiff = withType("scan.tiff", kTiffTypeId);
    const DirEntryRefCountPtr raw = withType("shot.cr2", kRawTypeId);
    Show(CDirRefTable());
    CFormatBadges& badges = GetFormatBadges();
    badges.EnsureLoadedFromBundle();
    // Both entries have to count as RAW. The different badges below then follow from the format
    // and not from the flag.
    ASSERT_TRUE(tiff->IsRAW());
    ASSERT_TRUE(raw->IsRAW());
    const HBITMAP tiffBadge = badges.GetBadge(MakeFormatCode("TIFF"), false);
    const HBITMAP rawBadge = badges.GetBadge(kRawCode, true);
    ASSERT_NE(tiffBadge, nullptr);
    ASSERT_NE(rawBadge, nullptr);
    // With equal handles the two comparisons below could not tell a right badge from a wrong one.
    ASSERT_NE(tiffBadge, rawBadge);
    EXPECT_EQ(m_controller->GetFormatBadge(tiff), tiffBadge);
    EXPECT_EQ(m_controller->GetFormatBadge(raw), rawBadge);
}

TEST_F(ControllerBaseTest, CatalogueIdentifiersOfAnotherKindSelectNothing)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    const DirEntryRefCountPtr b = File("b.jpg");
    CDirRefTable rows;
    rows.Add(a);
    rows.Add(b);
    Show(rows);
    const std::int64_t assetB = b->GetAssetID(kReadRecordOnly);
    ASSERT_GT(assetB, 0);
    // Row 0 is selected beforehand, so a call that leaves the selection alone can be told apart
    // from one that clears it.
    m_list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // Only asset identifiers (kind 0) are known: another kind leaves the selection as it was.
    m_controller->SelectByCatalogIds({assetB}, 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    // 0x10000 has zeros in its low 16 bits and acts like kind 0: the selection moves to row 1.
    m_controller->SelectByCatalogIds({assetB}, 0x10000);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    // The kind is known but no row has the identifier, so the old selection is cleared instead of
    // kept.
    m_controller->SelectByCatalogIds({999999}, 0);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(ControllerBaseTest, DisplaySettingsByViewStyle)
{
    {
        auto ref = m_frame.GetOptions()->GetThumbnailOptions();
        auto guard = ref.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        // The overlays are switched off first, so the switches expected below come from the four
        // that are then turned on and not from defaults.
        for (int i = 0; i < CThumbnailOptions::kOverlayCount; ++i)
            guard.Lock()->SetOverlay(i, FALSE);
        for (int i : {1, 3, 8, 14})
            guard.Lock()->SetOverlay(i, TRUE);
    }
    {
        auto ref = m_frame.GetOptions()->GetFileListOptions();
        auto guard = ref.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        // The thumbnail fields, tile fields and columns have one, two and three entries, so a view
        // style that picked the wrong list would show it in the sizes.
        guard.Lock()->SetFields(CFileListOptions::kThumbsList, {CTilesInfo{4, 1, 1}});
        guard.Lock()->SetFields(CFileListOptions::kTilesList, {CTilesInfo{9, 1, 2}, CTilesInfo{10, 1, 1}});
        guard.Lock()->SetFields(CFileListOptions::kInfoTipsList, {CTilesInfo{47, 3, 1}});
        guard.Lock()->SetColumns({FileListColumnInfo{4, 1}, FileListColumnInfo{9, 1}, FileListColumnInfo{10, 1}});
    }
    using Switches = std::vector<BOOL>;
    struct Case {
        int style;
        int valid;
        Switches switches;
        std::size_t thumbs, tiles, columns;
    };
    // Style 0 takes the thumbnail fields, style 4 the tile fields, and styles 1 and 5 the columns.
    // Style 2 is reported as not valid and gets none of the three.
    const Case cases[] = {
        {0, 1, {0, 1, 0, 1, 1, 0, 0, 0, 0, 1}, 1, 0, 0},
        {1, 1, Switches(10, 0), 0, 0, 3},
        {5, 1, Switches(10, 0), 0, 0, 3},
        {4, 1, {0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 0, 2, 0},
        {2, 0, Switches(10, 0), 0, 0, 0},
    };
    Show(CDirRefTable());
    for (const Case& c : cases) {
        m_controller->viewMode = c.style;
        // A new object for each style, so nothing filled in for the previous one can hide a
        // missing value.
        FileListDisplaySettings settings;
        m_controller->FillDisplaySettings(settings);
        EXPECT_EQ(settings.valid, c.valid) << c.style;
        EXPECT_EQ(Switches(settings.switches, settings.switches + FileListDisplaySettings::kSwitchCount), c.switches)
            << c.style;
        EXPECT_EQ(settings.thumbsFields.size(), c.thumbs) << c.style;
        EXPECT_EQ(settings.tilesFields.size(), c.tiles) << c.style;
        EXPECT_EQ(settings.columns.size(), c.columns) << c.style;
        // Every style carries the info-tip fields.
        ASSERT_EQ(settings.infoTipFields.size(), 1u) << c.style;
        EXPECT_EQ(settings.infoTipFields[0].tag, 47);
    }
    // The list takes them when its view is applied.
    EXPECT_EQ(m_list->GetDisplaySettings().infoTipFields.size(), 1u);
}

TEST_F(ControllerBaseTest, TypingInTheListFindsAName)
{
    CDirRefTable rows;
    for (const char* name : {"apple.jpg", "banana.jpg", "berry.jpg", "cherry.jpg"})
        rows.Add(File(name));
    Show(rows, 1);
    // The key clicks go to the view inside the list, which has to have the focus for typing.
    m_list->GetActiveView()->setFocus();
    struct Case {
        const char* typed;
        int found;
    };
    // Each case types into a fresh buffer (the reset timer fired in between).
    const Case cases[] = {{"b", 1}, {"BER", 2}, {"c", 3}, {"zebra", -1}, {"b", 1}};
    for (const Case& c : cases) {
        // Sends the timer message by hand instead of waiting for it. Without the reset "b" and
        // "BER" would run together into one text.
        m_list->WindowProc(WM_TIMER, CFileListCtrl::kTypeAheadTimerId, 0);
        QTest::keyClicks(m_list->GetActiveView(), QString::fromLatin1(c.typed));
        const int found = m_controller->FindTypedText();
        if (c.found >= 0) {
            EXPECT_EQ(found, c.found) << c.typed;
            EXPECT_EQ(Selected(), (std::vector<int>{c.found})) << c.typed;
        } else {
            EXPECT_EQ(found, -1) << c.typed;
        }
        // Nothing new typed: nothing is searched again.
        EXPECT_EQ(m_controller->FindTypedText(), -1);
    }
}

TEST_F(ControllerBaseTest, TypedTextOnAnEmptyListAndCentringRows)
{
    Show(CDirRefTable(), 1);
    // Text is typed but there is no row to compare it with, so the search must end with -1. The
    // CenterRow calls that follow must likewise do nothing.
    QTest::keyClicks(m_list->GetActiveView(), QStringLiteral("abc"));
    EXPECT_EQ(m_controller->FindTypedText(), -1);
    m_controller->CenterRow(0);
    m_controller->CenterRow(-1);
    delete m_list;
    m_list = nullptr;

    CDirRefTable rows;
    for (int i = 0; i < 200; ++i)
        rows.Add(File("f" + std::to_string(1000 + i) + ".jpg"));
    Show(rows, 1);
    // Both rows lie far from the ends of the 200, where the list could not scroll far enough to
    // centre them.
    for (int row : {100, 150}) {
        m_controller->CenterRow(row);
        Pump();
        const RECT r = m_list->GetItemRect(row);
        const int centre = m_list->GetViewport()->rect().center().y();
        // The middle of the row may differ from the middle of the view by up to one row height,
        // since the list may scroll in whole rows.
        EXPECT_LE(std::abs((r.top + r.bottom) / 2 - centre), r.bottom - r.top) << row;
    }
    // Rows past the end leave the view where it is.
    const RECT before = m_list->GetItemRect(150);
    m_controller->CenterRow(5000);
    EXPECT_EQ(m_list->GetItemRect(150).top, before.top);
}

TEST_F(ControllerBaseTest, InfoAndTileLinesShowTheirFieldsValues)
{
    CDirRefTable rows;
    rows.Add(File("harbour.jpg"));
    Show(rows);
    {
        auto ref = m_frame.GetOptions()->GetFileListOptions();
        auto guard = ref.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        guard.Lock()->SetFields(CFileListOptions::kThumbsList, {CTilesInfo{4, 1, 1}});
        guard.Lock()->SetFields(CFileListOptions::kTilesList, {CTilesInfo{9999, 1, 1}, CTilesInfo{4, 1, 2}});
    }
    struct Case {
        bool tiles;
        int row;
        int index;
        BOOL found;
        std::u16string text;
    };
    const Case cases[] = {
        {false, 0, 0, TRUE, u"harbour.jpg"},
        {false, 0, 1, FALSE, u""},  // past the field list
        {false, 5, 0, FALSE, u""},  // past the rows
        {true, 0, 0, FALSE, u""},   // a field the entry has no value for
        {true, 0, 1, TRUE, u"harbour.jpg"},
    };
    for (const Case& c : cases) {
        // The string starts with old text because these methods have to empty it when they find
        // nothing, unlike GetGroupItemCaption, which leaves it unchanged.
        std::u16string text = u"stale";
        const BOOL found = c.tiles ? m_controller->GetTilesFieldText(c.row, c.index, text)
                                   : m_controller->GetThumbsFieldText(c.row, c.index, text);
        EXPECT_EQ(found, c.found) << c.tiles << c.row << c.index;
        EXPECT_EQ(text, c.text) << c.tiles << c.row << c.index;
    }
}

} // namespace
} // namespace orquil::test
