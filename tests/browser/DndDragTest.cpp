// Drags out of the file list and the reorder by hand: the insertion point under the pointer, the
// order the moved items keep, and what a file drop tells the frames.

#include "DndTestSupport.h"

#include "browser/DataObjectMedia.h"
#include "browser/DirEntriesDataObject.h"
#include "browser/FileDropBroadcast.h"
#include "browser/FileListDropData.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "browser/categories/assign/CategoryDragFormats.h"

#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace orquil::test {
namespace {

// Fixture for tests that run a whole drag without a real drag loop. A test installs a callback
// with SetDragLoopRunner, and BeginDrag hands it the drag data and the allowed effects. The
// callback plays the pointer's part through DragOver or OnDragLeave, and the effect it returns
// stands as the outcome of the drag. What the callback saw is copied into locals of the test and
// checked after BeginDrag returns.
class DndDragTest : public DndControllerTest {
protected:
    void TearDown() override
    {
        // The runner is set on the class, not on one controller, so it would outlast the test. The
        // callbacks capture test locals by reference, and a later BeginDrag would otherwise call
        // into a finished stack frame.
        CFileListController::SetDragLoopRunner({});
        DndControllerTest::TearDown();
    }
    std::vector<DirEntryRefCountPtr> SixFiles()
    {
        std::vector<DirEntryRefCountPtr> files;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"})
            files.push_back(File(name));
        // Showing the files in creation order makes files[i] the entry at row i, which the
        // index-based expectations rely on.
        Show(files);
        return files;
    }
    RECT RowRect(int row)
    {
        RECT r{};
        m_list.GetItemRect(row, &r, TRUE);
        return r;
    }
    /// An own drag in progress, as BeginDrag sets it, over the list at a point.
    DROPEFFECT DragOver(POINT point)
    {
        // The data argument is null, so the answer rests on the state BeginDrag has set up. Call
        // this from inside a loop runner only.
        return m_controller->OnDragOverData(&m_list, nullptr, 0, point);
    }
};

TEST_F(DndDragTest, NoInsertionPointNearTheStartAndTheLastRowsSecondHalfInsertsAfterIt)
{
    SixFiles();
    SelectRows({0});
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        m_list.SetViewMode(mode);
        m_list.Relayout(400, 300, TRUE);
        // The distance that counts as still near the start depends on the view mode. The first
        // probe lies one unit inside it on both axes: 14 in mode 1, 24 in mode 0.
        const int threshold = mode == 1 ? 15 : 25;
        const RECT last = RowRect(5);
        const POINT start{(last.left + last.right) / 2, (last.top + last.bottom) / 2};
        m_controller->SetDragStartPoint(start);
        // Stays empty if BeginDrag never calls the runner, so the ASSERT after the drag catches
        // checks that were silently skipped.
        std::optional<DROPEFFECT> result;
        CFileListController::SetDragLoopRunner([&](QMimeData&, DROPEFFECT) {
            // Within the threshold in both directions: nothing.
            result = DragOver(POINT{start.x + threshold - 1, start.y + threshold - 1});
            // Checks inside a runner have to be EXPECTs: a failing ASSERT does a plain return,
            // which does not compile in a lambda that returns a DROPEFFECT.
            EXPECT_EQ(*result, DROPEFFECT_NONE);
            EXPECT_EQ(m_controller->GetDropRow(), -1);
            // The second half of the last row, far enough from the start.
            const POINT far = mode == 1 ? POINT{last.right - 2, last.bottom - 2} : POINT{last.right - 2, last.top + 2};
            // Moving the start 40 units away on both axes clears either threshold, 15 or 25, so
            // only the position within the row decides now. In mode 0 the point is at the right
            // edge but near the top, so the horizontal half makes it "after"; in mode 1 it is near
            // the bottom edge.
            m_controller->SetDragStartPoint(POINT{far.x - 40, far.y - 40});
            result = DragOver(far);
            EXPECT_EQ(*result, DROPEFFECT_MOVE);
            EXPECT_EQ(m_controller->GetDropRow(), 5);
            EXPECT_TRUE(m_controller->IsDropAfter());
            return DROPEFFECT_MOVE;
        });
        const auto before = RowEntries();
        // The runner leaves drop row 5 with the "after" flag and returns a move, and BeginDrag
        // then reorders the list: a b c d e f becomes b c d e f a.
        m_controller->BeginDrag();
        ASSERT_TRUE(result.has_value());
        // a moved after f.
        const auto after = RowEntries();
        ASSERT_EQ(after.size(), 6u);
        EXPECT_EQ(after.back(), before.front());
        EXPECT_EQ(after.front(), before[1]);
        // Puts a back at row 0 and selects it, so the second view mode starts from the same state
        // as the first.
        Show(before);
        SelectRows({0});
    }
    EXPECT_EQ(m_frame.dragStarts, 2);
    EXPECT_EQ(m_frame.manualOrders, 2);
}

TEST_F(DndDragTest, MovedItemsKeepTheirOrderAndAFrameThatCannotReorderKeepsTheList)
{
    const auto files = SixFiles();
    SelectRows({0, 2, 4});
    // The target is a row of the list before the move, and the items go in front of it. With a, c
    // and e selected and target 5, b d f remain; the block lands before f, giving b d a c e f.
    // Three selected rows lay above the target, so the insertion index shrinks from 5 to 2.
    m_controller->MoveSelectedItemsTo(5);
    EXPECT_EQ(RowEntries(), (std::vector<DirEntryRefCountPtr>{files[1], files[3], files[0], files[2], files[4], files[5]}));
    EXPECT_EQ(m_frame.manualOrders, 1);

    Show(files);
    SelectRows({3, 4});
    // No selected row lies above target 0, so nothing shifts: d e a b c f.
    m_controller->MoveSelectedItemsTo(0);
    EXPECT_EQ(RowEntries(), (std::vector<DirEntryRefCountPtr>{files[3], files[4], files[0], files[1], files[2], files[5]}));

    // Everything selected: the order stays.
    Show(files);
    SelectRows({0, 1, 2, 3, 4, 5});
    m_controller->MoveSelectedItemsTo(2);
    EXPECT_EQ(RowEntries(), files);

    Show(files);
    m_frame.canReorder = false;
    SelectRows({0});
    CFileListController::SetDragLoopRunner([&](QMimeData&, DROPEFFECT) {
        // Places the start in the corner, away from the last row, so that the refusal comes from
        // canReorder and not from the distance threshold.
        m_controller->SetDragStartPoint(POINT{0, 0});
        const RECT r = RowRect(5);
        EXPECT_EQ(DragOver(POINT{r.right - 2, r.bottom - 2}), DROPEFFECT_NONE);
        return DROPEFFECT_NONE;
    });
    m_controller->BeginDrag();
    EXPECT_EQ(RowEntries(), files);
}

TEST_F(DndDragTest, TheDragDataCarriesThePathsAndTheCommonFolder)
{
    const auto a = File("a b.jpg");
    const auto sub = SubFolder("sub");
    Show({a, sub});
    SelectRows({0, 1});
    std::vector<QUrl> urls;
    DROPEFFECT allowed = 0;
    CFileListController::SetDragLoopRunner([&](QMimeData& data, DROPEFFECT effects) {
        for (const QUrl& url : data.urls())
            urls.push_back(url);
        allowed = effects;
        return DROPEFFECT_NONE;
    });
    m_controller->BeginDrag();
    ASSERT_EQ(urls.size(), 2u);
    // The space in "a b.jpg" is percent-encoded in a URL, so this comparison also proves that the
    // path survives the round trip.
    EXPECT_EQ(urls[0].toLocalFile().toStdU16String(), a->GetPath());
    EXPECT_TRUE(allowed & DROPEFFECT_COPY);

    DirEntriesDataObject data;
    EXPECT_FALSE(data.SetDirEntries(CDirRefTable{}));
    ASSERT_TRUE(data.SetDirEntries(Table({a, sub})));
    EXPECT_EQ(data.GetCommonFolder(), m_folder->GetPath());
    EXPECT_TRUE(data.hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_TRUE(data.HasShellObject());

    // The own lists: the DROPFILES block is 20 + 2 x (1 + sum(length + 1)) bytes, wide, ended by two zeros.
    const std::u16string aPath = a->GetPath();
    const std::u16string subPath = sub->GetPath();
    const QByteArray hdrop = data.data(QString::fromLatin1(dataobject::kHDropMimeType));
    // For example, paths of 10 and 8 characters give 20 + 2 x (1 + 11 + 9) = 62 bytes.
    EXPECT_EQ(static_cast<std::size_t>(hdrop.size()), 20 + 2 * (1 + aPath.size() + 1 + subPath.size() + 1));
    // Offset 16 of a DROPFILES header is the fWide field; 1 means that the paths are UTF-16.
    EXPECT_EQ(hdrop.mid(16, 4), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(hdrop.right(4), QByteArray(4, '\0'));
    // The three formats share one block layout, so the same parser must read the same paths in the
    // same order from each.
    for (const char* type : {dataobject::kHDropMimeType, dataobject::kDragDropMimeType,
                             dataobject::kFilesToCategoryMimeType}) {
        std::vector<std::u16string> paths;
        ASSERT_TRUE(dataxfer::ParseDropFilesBlock(data.data(QString::fromLatin1(type)), paths)) << type;
        EXPECT_EQ(paths, (std::vector<std::u16string>{aPath, subPath})) << type;
    }
    // With no context set the format still yields eight zero bytes, not an empty array. Once set,
    // the number is written little-endian, so its lowest byte 08 comes first.
    EXPECT_EQ(data.data(QString::fromLatin1(dataobject::kCustomSortMimeType)), QByteArray(8, '\0'));
    data.SetCustomSortContext(0x0102030405060708ull);
    EXPECT_EQ(data.data(QString::fromLatin1(dataobject::kCustomSortMimeType)),
              QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    // Only the drag loop's state may be written back.
    EXPECT_EQ(data.GetInShellDragLoop(), 1u);
    EXPECT_TRUE(data.SetData(QString::fromLatin1(dataobject::kInShellDragLoopMimeType), QByteArray(4, '\0')));
    EXPECT_EQ(data.GetInShellDragLoop(), 0u);
    EXPECT_FALSE(data.SetData(QString::fromLatin1(dataobject::kHDropMimeType), QByteArray(4, '\0')));
    // Read back by the one reader.
    DataObjectMedia media;
    // The reader gets a pointer to the data, which is declared earlier and so outlives it.
    // ExtractItems has to run before the getters are asked.
    media.Attach(&data);
    ASSERT_TRUE(media.ExtractItems(false, false));
    EXPECT_EQ(media.GetPaths(), (std::vector<std::u16string>{aPath, subPath}));
    EXPECT_EQ(media.GetCustomSortContext(), 0x0102030405060708ull);

    // Nothing selected: no drag.
    SelectRows({});
    // The runner installed above is still active and would append to urls, so the list is cleared
    // first to show that this BeginDrag delivers nothing.
    urls.clear();
    m_controller->BeginDrag();
    EXPECT_TRUE(urls.empty());
}

TEST_F(DndDragTest, ACustomSortedListTellsItsDragsApart)
{
    SixFiles();
    SelectRows({0});
    for (int order : {0, 1}) {
        m_frame.scope.SetOrderFlag(order);
        QByteArray context;
        CFileListController::SetDragLoopRunner([&](QMimeData& data, DROPEFFECT) {
            DataObjectMedia media;
            media.Attach(&data);
            EXPECT_TRUE(media.ExtractItems(false, false));
            context = data.data(QString::fromLatin1(dataobject::kCustomSortMimeType));
            return DROPEFFECT_NONE;
        });
        m_controller->BeginDrag();
        // The size check matters: an empty array also differs from eight zeros and would pass as a
        // context when the order flag is 1.
        ASSERT_EQ(context.size(), 8) << order;
        EXPECT_EQ(context == QByteArray(8, '\0'), order == 0) << order;
    }
}

TEST_F(DndDragTest, ACopyOrLinkDeletesNothingAndAMoveOnlyTheSourcesThatAreGone)
{
    const auto kept = File("kept.jpg");
    const auto gone = File("gone.jpg");
    const auto added = File("added.jpg");
    // Only the file on disk goes; its entry stays usable in the source table. That is the state a
    // move leaves behind when the target has already taken the file.
    std::filesystem::remove(m_dir.path() / "gone.jpg");
    const CDirRefTable sources = Table({kept, gone});
    struct Case {
        DROPEFFECT effect;
        bool any;
        std::vector<DirEntryRefCountPtr> deleted;
    } cases[] = {
        {DROPEFFECT_COPY, true, {}},
        {DROPEFFECT_MOVE, true, {gone}},
        {DROPEFFECT_LINK, true, {}},
        {DROPEFFECT_NONE, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        // The same tables go in for each effect, so the effect alone makes the difference. A copy
        // does not report gone.jpg although it is missing, a move reports it but not kept.jpg,
        // which still exists, and no effect drops even the added entry.
        const FileDropBroadcast told = ComputeFileDropBroadcast(c.effect, CDirRefTable{}, sources, Table({added}), CDirRefTable{});
        EXPECT_EQ(told.any, c.any);
        ASSERT_EQ(told.deleted.GetCount(), static_cast<int>(c.deleted.size()));
        for (std::size_t i = 0; i < c.deleted.size(); ++i)
            EXPECT_EQ(told.deleted.GetAt(static_cast<int>(i)), c.deleted[i]);
        EXPECT_EQ(told.added.GetCount(), c.any ? 1 : 0);
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

/// Saves a picture when ORQUIL_DND_SCREENSHOTS names a folder (a look by eye).
void SaveDndPicture(const QImage& image, const char* name)
{
    // Without the variable no file is written. The result of the save is ignored, so a folder that
    // cannot be written does not fail the test.
    if (const char* folder = std::getenv("ORQUIL_DND_SCREENSHOTS"))
        image.save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromLatin1(name));
}

TEST_F(DndDragTest, TheInsertionLineIsDrawnBetweenRowsAndErasedWhenTheDragLeaves)
{
    SixFiles();
    m_list.SetViewMode(1);
    m_list.show();
    m_list.Relayout(400, 300, TRUE);
    PumpDnd();
    const QImage before = m_list.grab().toImage();
    SelectRows({0});
    const RECT second = RowRect(2);
    std::optional<QImage> during;
    CFileListController::SetDragLoopRunner([&](QMimeData&, DROPEFFECT) {
        m_controller->SetDragStartPoint(POINT{0, 0});
        // Two units below the top of row 2 is its first half, so the insertion point is before
        // that row and the line belongs on its top edge.
        DragOver(POINT{(second.left + second.right) / 2, second.top + 2});
        PumpDnd();
        // The picture has to be taken while the drag is still over the list, because OnDragLeave
        // resets the drop row to -1.
        during = m_list.grab().toImage();
        m_controller->OnDragLeave(&m_list);
        PumpDnd();
        return DROPEFFECT_NONE;
    });
    m_controller->BeginDrag();
    ASSERT_TRUE(during.has_value());
    SaveDndPicture(*during, "insertion-line.png");
    // The line runs along the top of the row the items would go before.
    const int y = std::clamp(static_cast<int>(second.top), 0, during->height() - 1);
    int changed = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int x = 10; x < 200; ++x)
            if (y + dy >= 0 && y + dy < before.height() && during->pixel(x, y + dy) != before.pixel(x, y + dy))
                ++changed;
    EXPECT_GT(changed, 0);
    EXPECT_EQ(m_controller->GetDropRow(), -1);
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(DndDragTest, ARatingOnAnUnselectedItemRatesItAloneAndOnASelectedOneTheSelection)
{
    const auto files = SixFiles();
    m_list.SetViewMode(1);
    m_list.Relayout(400, 300, TRUE);
    // The category tree's rating rows drag their number as four little-endian bytes.
    const auto ratingDrop = [](const QByteArray& block, const char* format = kRatingDropMimeType) {
        // The caller owns the data. At the calls below the temporary lives until the end of the
        // full expression, so the pointer from get() stays valid throughout OnDropData.
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QString::fromLatin1(format), block);
        return mime;
    };
    const auto centre = [&](int row) {
        const RECT r = RowRect(row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // Reads all six files, so each comparison also shows that the other rows kept their rating. An
    // entry without an asset gives -9.
    const auto ratings = [&] {
        std::vector<int> out;
        for (const auto& e : files)
            out.push_back(e->GetAsset() ? e->GetAsset()->GetRating(1) : -9);
        return out;
    };
    const std::vector<int> start = ratings();
    SelectRows({0, 1});
    // Row 3 is outside the selection of rows 0 and 1, so it alone becomes 4 and the selected rows
    // stay as they were.
    ASSERT_TRUE(m_controller->OnDropData(&m_list, ratingDrop(QByteArray("\x04\x00\x00\x00", 4)).get(), DROPEFFECT_COPY, centre(3)));
    std::vector<int> expected = start;
    expected[3] = 4;
    EXPECT_EQ(ratings(), expected);
    EXPECT_EQ(m_frame.changed, std::vector<int>{1});

    // Row 1 belongs to the selection, so rows 0 and 1 both become 2, while row 3 keeps the 4 from
    // the drop before.
    ASSERT_TRUE(m_controller->OnDropData(&m_list, ratingDrop(QByteArray("\x02\x00\x00\x00", 4)).get(), DROPEFFECT_COPY, centre(1)));
    expected[0] = expected[1] = 2;
    EXPECT_EQ(ratings(), expected);

    // Out of range, of the wrong size or not a rating: refused, nothing changes.
    struct Bad {
        const char* name;
        QByteArray block;
        const char* format;
    };
    // The blocks of two and eight bytes both start with 3, so it is their size that gets them
    // refused. Four 0xff bytes read as a signed number are -1.
    const Bad bads[] = {
        {"seven", QByteArray("\x07\x00\x00\x00", 4), kRatingDropMimeType},
        {"minus one", QByteArray("\xff\xff\xff\xff", 4), kRatingDropMimeType},
        {"two bytes", QByteArray("\x03\x00", 2), kRatingDropMimeType},
        {"eight bytes", QByteArray("\x03\x00\x00\x00\x00\x00\x00\x00", 8), kRatingDropMimeType},
        {"label nine", QByteArray("\x09\x00\x00\x00", 4), kLabelDropMimeType},
        {"empty", QByteArray(), kRatingDropMimeType},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.name);
        EXPECT_FALSE(m_controller->OnDropData(&m_list, ratingDrop(bad.block, bad.format).get(), DROPEFFECT_COPY, centre(2)));
        EXPECT_EQ(ratings(), expected);
    }
}

} // namespace
} // namespace orquil::test
