// Drops on the file list over a real data manager and files on disk: files copied and moved into a
// folder with what the frames are told, labels and categories dropped on items, the renumbering
// after a reorder, the drop highlight, and drops that must be refused.

#include "DndTestSupport.h"

#include "browser/CGenericProgressDlg.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileListDropData.h"
#include "browser/FileListDropServices.h"
#include "browser/DataObjectMedia.h"
#include "browser/OnlineTransferTarget.h"
#include "filemodel/CAsset.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CCategory.h"
#include "platform/window/PromptService.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

/// A frame with a real data manager that records the drop's broadcasts by path.
class FileDropFrame final : public FakeBrowserFrame {
public:
    // The frame keeps a plain pointer and does not own the manager, so it must be destroyed first,
    // as TearDown does.
    explicit FileDropFrame(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }
    CViewFilter* GetViewFilter() override { return &scope; }
    // An empty scopeFolder makes this return false, which is how a test stands in for a view of
    // several folders.
    bool GetSingleScopeFolder(DirEntryRefCountPtr& folder) override
    {
        folder = scopeFolder;
        return static_cast<bool>(folder);
    }
    bool CanUseUserSortOrder() override { return true; }
    void UseUserSortOrder() override { ++manualOrders; }
    // One element per broadcast, holding the number of entries in it, so the size of the vector
    // tells how many broadcasts were made.
    void OnDirEntriesChanged(const CDirRefTable& entries) override { changed.push_back(entries.GetCount()); }
    // Paths add up over several broadcasts, while addedTo and addedFlags keep those of the latest
    // call.
    void OnDirEntriesAdded(DirEntryRefCountPtr folder, const CDirRefTable& entries, std::uint32_t flags) override
    {
        for (int i = 0; i < entries.GetCount(); ++i)
            added.push_back(entries.GetAt(i)->GetPath());
        addedTo = folder;
        addedFlags = flags;
    }
    // The entries are kept rather than their paths, because a moved entry already answers with its
    // new path by the time a test looks at it. Tests compare them with IsSameEntry.
    void OnDirEntriesDeleted(const CDirRefTable& entries) override
    {
        for (int i = 0; i < entries.GetCount(); ++i)
            deleted.push_back(entries.GetAt(i));
    }
    void Refresh() override { ++refreshes; }
    // Two counters are needed: fileOperations returns to 0 once each begin has its end, and
    // fileOperationsStarted still tells that an operation took place.
    void BeginFileOperation() override
    {
        ++fileOperations;
        ++fileOperationsStarted;
    }
    void EndFileOperation() override { --fileOperations; }

    // Clears the broadcast records between rounds. The scope, scopeFolder and manualOrders are
    // left as they are, so a test that needs other values there must set them itself.
    void ClearRecords()
    {
        changed.clear();
        added.clear();
        addedTo = DirEntryRefCountPtr();
        addedFlags = 0;
        deleted.clear();
        refreshes = fileOperations = fileOperationsStarted = 0;
    }

    CViewFilter scope;
    DirEntryRefCountPtr scopeFolder;
    int manualOrders = 0;
    std::vector<int> changed;
    std::vector<std::u16string> added;
    DirEntryRefCountPtr addedTo;
    std::uint32_t addedFlags = 0;
    std::vector<DirEntryRefCountPtr> deleted;
    int refreshes = 0;
    int fileOperations = 0;
    int fileOperationsStarted = 0;

private:
    CDataManager* m_manager;
};

class DndDropTest : public BrowserUiTest {
protected:
    // The steps build on one another: the manager needs the temporary directory, the frame needs
    // the manager, and the controller needs the frame and the list. A failed ASSERT here keeps the
    // test body from running, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_DND_LANGUAGE_BUNDLE));
        m_manager = std::make_unique<CDataManager>((m_dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        // Both directories are made on disk before Entry looks up Photos() as the browsed folder.
        fs::create_directories(Photos());
        fs::create_directories(Elsewhere());
        m_frame = std::make_unique<FileDropFrame>(m_manager.get());
        m_frame->SetFrameWindow(m_frameWnd.GetSafeHwnd());
        // The browsed folder is given both as the single scope folder and in the view filter, so
        // code that asks the frame either way gets the same answer.
        m_frame->scopeFolder = Entry(Photos());
        m_frame->scope.SetFolders(Table({m_frame->scopeFolder}));
        m_controller = std::make_unique<DndController>(m_frame.get(), &m_list);
        orquil::window::SetPromptService(&m_prompts);
        // LabelOf turns label names back into numbers through this mapper, so the label checks
        // depend on these names being loaded.
        GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    }
    // The prompt service, hooks and service tables are global and may hold lambdas that refer to
    // locals of the finished test, so they are emptied first. The controller, frame and manager
    // then go in that order, each before the object it points to.
    void TearDown() override
    {
        orquil::window::SetPromptService(nullptr);
        CFileListController::SetDragLoopRunner({});
        CGenericProgressDlg::SetShowHook({});
        GetFileListDropServices() = FileListDropServices{};
        GetFileListCommandServices() = FileListCommandServices{};
        m_controller.reset();
        m_frame.reset();
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }

    fs::path Photos() const { return m_dir.path() / "photos"; }
    fs::path Elsewhere() const { return m_dir.path() / "elsewhere"; }
    DirEntryRefCountPtr Entry(const fs::path& path) { return m_manager->GetDirEntryFromPath(path.u16string(), {}); }
    // The file is written only if it is missing, so a test may ask for the same name in each round
    // without changing the file on disk.
    DirEntryRefCountPtr PhotoFile(const std::string& name)
    {
        if (!fs::exists(Photos() / name))
            WriteFile(Photos() / name, "bytes of " + name);
        return Entry(Photos() / name);
    }
    // Creating a directory that already exists does nothing, so repeated calls keep the folder and
    // the files in it.
    DirEntryRefCountPtr PhotoFolder(const std::string& name)
    {
        fs::create_directories(Photos() / name);
        return Entry(Photos() / name);
    }
    static CDirRefTable Table(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        CDirRefTable table;
        for (const auto& e : entries)
            table.Add(e);
        return table;
    }
    /// Shows the entries ungrouped in the details layout, one row each.
    void Show(const std::vector<DirEntryRefCountPtr>& entries)
    {
        LoadDndEntries(*m_controller, m_list, entries);
        m_list.SetViewMode(1);
        // The 400 by 300 size is what Blank() relies on: its point (390, 290) lies just inside the
        // lower right corner, and is blank only while the rows end above it.
        m_list.Relayout(400, 300, TRUE);
        PumpDnd();
    }
    void SelectRows(const std::vector<int>& rows) { SelectDndRows(m_list, rows); }
    // The middle of the row as it is laid out now, so it has to be read after Show. A point kept
    // from an earlier layout may fall on another row.
    POINT RowPoint(int row)
    {
        RECT r{};
        m_list.GetItemRect(row, &r, TRUE);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    /// A point of the list below every row.
    static POINT Blank() { return POINT{390, 290}; }
    static std::unique_ptr<QMimeData> FileData(const std::vector<fs::path>& files)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const auto& f : files)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f.string())));
        data->setUrls(urls);
        return data;
    }
    // Takes the bytes as they are, so a test can offer malformed lines that would not come out of
    // a list of QUrl objects.
    static std::unique_ptr<QMimeData> UriData(const QByteArray& uriList)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData("text/uri-list", uriList);
        return data;
    }
    // The writer puts one value into the data, the first present of category, keyword, rating and
    // label. An object with a category and a rating therefore gives data with the category alone.
    static std::unique_ptr<QMimeData> ValueData(const FileListDropData& values)
    {
        auto data = std::make_unique<QMimeData>();
        WriteFileListDropValues(*data, values);
        return data;
    }
    // Goes through the label name stored in the asset, not through anything the list shows. A file
    // without a label gives 0.
    static int LabelOf(const DirEntryRefCountPtr& entry)
    {
        std::u16string name;
        entry->GetAsset()->GetLabel(name, 1);
        return GetColorLabelMapper().GetLabelIndex(name);
    }

    // Declared first and so destroyed last, after the members that work with files inside it.
    ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    DndFrameWindow m_frameWnd;
    std::unique_ptr<FileDropFrame> m_frame;
    DndRowList m_list;
    std::unique_ptr<DndController> m_controller;
    orquil::window::CScriptedPromptService m_prompts;
};

TEST_F(DndDropTest, FilesAreCopiedOrMovedIntoTheFolderAndOnlyGoneSourcesAreReportedDeleted)
{
    struct Case {
        const char* name;
        DROPEFFECT effect;
        bool ontoFolderRow; // else the blank area: the browsed folder
    };
    const Case cases[] = {
        {"copy onto a folder row", DROPEFFECT_COPY, true},
        {"move onto a folder row", DROPEFFECT_MOVE, true},
        {"copy onto the blank area", DROPEFFECT_COPY, false},
        {"move onto the blank area", DROPEFFECT_MOVE, false},
    };
    // Files from earlier rounds stay in the target folders, and two rounds share each target. The
    // number in the names, such as one0.jpg and one1.jpg, keeps the rounds from meeting a file
    // that already exists.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(round++);
        const fs::path one = Elsewhere() / ("one" + tag + ".jpg");
        const fs::path two = Elsewhere() / ("two" + tag + ".jpg");
        WriteFile(one, "first");
        WriteFile(two, "second");
        const DirEntryRefCountPtr into = PhotoFolder("into");
        Show({PhotoFile("shown.jpg"), into});
        // Cleared after the list is filled, so that whatever is recorded from here on comes from
        // the drop.
        m_frame->ClearRecords();

        // The entries are fetched before the drop, because after a move the old paths no longer
        // lead to files. They are the reference for the deleted entries below.
        const DirEntryRefCountPtr sourceEntries[] = {Entry(one), Entry(two)};
        const fs::path folder = c.ontoFolderRow ? Photos() / "into" : Photos();
        const auto data = FileData({one, two});
        // Row 1 is the folder, since Show was given the picture first and the folder second.
        ASSERT_TRUE(m_controller->OnDropData(&m_list, data.get(), c.effect, c.ontoFolderRow ? RowPoint(1) : Blank()));

        EXPECT_EQ(ReadFile(folder / one.filename()), "first");
        EXPECT_EQ(ReadFile(folder / two.filename()), "second");
        const bool moved = c.effect == DROPEFFECT_MOVE;
        EXPECT_EQ(fs::exists(one), !moved);
        EXPECT_EQ(fs::exists(two), !moved);

        std::vector<std::u16string> added = m_frame->added;
        // The order in which the files are reported does not matter here. The expected list is
        // already sorted, as "one" comes before "two".
        std::sort(added.begin(), added.end());
        EXPECT_EQ(added, (std::vector<std::u16string>{(folder / one.filename()).u16string(),
                                                      (folder / two.filename()).u16string()}));
        EXPECT_TRUE(m_frame->addedTo && m_frame->addedTo->IsSameEntry(Entry(folder)));
        EXPECT_EQ(m_frame->addedFlags, 1u);
        // A copy keeps its sources; a move reports exactly the two entries whose files went (the
        // entries themselves already carry their new paths).
        ASSERT_EQ(m_frame->deleted.size(), moved ? 2u : 0u);
        for (const DirEntryRefCountPtr& gone : m_frame->deleted)
            EXPECT_TRUE(gone->IsSameEntry(sourceEntries[0]) || gone->IsSameEntry(sourceEntries[1]));
        // One refresh for the whole drop, not one per file. The two counters below show that one
        // operation was begun and that it was also ended.
        EXPECT_EQ(m_frame->refreshes, 1);
        EXPECT_EQ(m_frame->fileOperationsStarted, 1);
        EXPECT_EQ(m_frame->fileOperations, 0);
    }
}

/// A transfer service that records where it was asked to download.
class RecordingTransfers final : public IOnlineTransferTarget {
public:
    bool IsOnlineDownloadTarget(const DirEntryRefCountPtr& folder) override { return static_cast<bool>(folder); }
    // Claims success without writing a file. Each call adds one element to both vectors, so equal
    // positions belong to the same request.
    bool DownloadOnlineItemsToFolder(const QByteArray& items, const DirEntryRefCountPtr& folder) override
    {
        blocks.push_back(items);
        folders.push_back(folder->GetPath());
        return true;
    }
    std::vector<QByteArray> blocks;
    std::vector<std::u16string> folders;
};

TEST_F(DndDropTest, OnlineItemsAreDownloadedIntoTheFolderUnderThePointOrTheBrowsedOne)
{
    const DirEntryRefCountPtr into = PhotoFolder("into");
    Show({PhotoFile("shown.jpg"), into});
    QMimeData data;
    // The block contains zero bytes, so its length of 12 is given. The test later expects the same
    // bytes at the transfer service, which rules out any handling as a zero-terminated string.
    const QByteArray block("T\0r\0i\0p\0\0\0\0\0", 12);
    data.setData(QString::fromLatin1(dataobject::kOnlineFilesMimeType), block);

    // No Online mode in the family: refused, nothing happens.
    EXPECT_EQ(m_controller->OnDragOverData(&m_list, &data, 0, RowPoint(1)), DROPEFFECT_NONE);
    EXPECT_FALSE(m_controller->OnDropData(&m_list, &data, DROPEFFECT_COPY, RowPoint(1)));
    // Ends the drag, so that the next step starts without state from this one.
    m_controller->OnDragLeave(&m_list);

    RecordingTransfers transfers;
    // The finder answers for this test's frame alone. If the controller asked with any other
    // browser it would get null, and the drops below would be refused.
    SetOnlineTransferTargetFinder([&](IBrowser* browser) -> IOnlineTransferTarget* {
        return browser == m_frame.get() ? &transfers : nullptr;
    });
    // TearDown does not reset the finder, which refers to the local transfers object. This guard
    // does so even when an ASSERT leaves the test early, and being declared after transfers it
    // runs before that object is destroyed.
    struct Uninstall {
        ~Uninstall() { SetOnlineTransferTargetFinder({}); }
    } uninstall;
    struct Case {
        const char* name;
        POINT at;
        fs::path folder;
    };
    const Case cases[] = {
        {"a folder row", RowPoint(1), Photos() / "into"},
        {"a picture's row", RowPoint(0), Photos()},
        {"the blank area", Blank(), Photos()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the folders are cleared, so the comparison below also proves that exactly one
        // request was made. The blocks pile up over the cases, hence back().
        transfers.folders.clear();
        EXPECT_EQ(m_controller->OnDragOverData(&m_list, &data, 0, c.at), DROPEFFECT_COPY);
        ASSERT_TRUE(m_controller->OnDropData(&m_list, &data, DROPEFFECT_COPY, c.at));
        m_controller->OnDragLeave(&m_list);
        EXPECT_EQ(transfers.folders, std::vector<std::u16string>{c.folder.u16string()});
        EXPECT_EQ(transfers.blocks.back(), block);
    }
    // The recording service writes nothing, so a file found here could only come from the list
    // handling the drop itself.
    EXPECT_TRUE(fs::is_empty(Photos() / "into")) << "the list itself copies nothing";

    // Several folders browsed at once: only a folder row takes them.
    transfers.folders.clear();
    m_frame->scopeFolder = DirEntryRefCountPtr();
    EXPECT_EQ(m_controller->OnDragOverData(&m_list, &data, 0, Blank()), DROPEFFECT_NONE);
    EXPECT_FALSE(m_controller->OnDropData(&m_list, &data, DROPEFFECT_COPY, Blank()));
    m_controller->OnDragLeave(&m_list);
    EXPECT_TRUE(transfers.folders.empty());
}

TEST_F(DndDropTest, AnOwnDragOntoAFolderRowMovesTheFilesThereAndElsewhereReorders)
{
    const DirEntryRefCountPtr a = PhotoFile("a.jpg");
    const DirEntryRefCountPtr b = PhotoFile("b.jpg");
    const DirEntryRefCountPtr into = PhotoFolder("into");
    Show({a, b, into});
    SelectRows({0});
    // The start point lies far outside the list, well away from each row the drag passes over.
    m_controller->SetDragStartPoint(POINT{-200, -200});
    DROPEFFECT overFile = DROPEFFECT_NONE;
    DROPEFFECT overFolder = DROPEFFECT_NONE;
    int rowOverFolder = 0;
    bool dropped = false;
    // The runner takes the place of the drag loop and plays the whole drag while BeginDrag is
    // still running. The controller therefore sees the data as its own drag; the same calls made
    // after BeginDrag would not test that. The results are kept in locals and checked once it
    // returns.
    CFileListController::SetDragLoopRunner([&](QMimeData& data, DROPEFFECT) {
        // Over another file the drag reorders; over the folder row it carries the file there.
        overFile = m_controller->OnDragOverData(&m_list, &data, 0, RowPoint(1));
        EXPECT_EQ(m_controller->GetDropRow(), 1);
        overFolder = m_controller->OnDragOverData(&m_list, &data, 0, RowPoint(2));
        rowOverFolder = m_controller->GetDropRow();
        dropped = m_controller->OnDropData(&m_list, &data, overFolder, RowPoint(2));
        return overFolder;
    });
    m_controller->BeginDrag();

    EXPECT_EQ(overFile, DROPEFFECT_MOVE);
    EXPECT_EQ(overFolder, DROPEFFECT_MOVE);
    // Over the folder there is no insertion row, so the position left from hovering over b.jpg has
    // to be taken back. Otherwise the drop could still count as a reorder.
    EXPECT_EQ(rowOverFolder, -1);
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(fs::exists(Photos() / "a.jpg"));
    EXPECT_TRUE(fs::exists(Photos() / "into" / "a.jpg"));
    // Moving a file into a folder must not switch the view to the user's own sort order; that
    // belongs to a reorder.
    EXPECT_EQ(m_frame->manualOrders, 0);
    EXPECT_EQ(m_frame->refreshes, 1);
}

TEST_F(DndDropTest, TheDropHighlightFollowsTheTargetRowAndLeavesNothingBehind)
{
    const DirEntryRefCountPtr a = PhotoFile("a.jpg");
    const DirEntryRefCountPtr b = PhotoFile("b.jpg");
    const DirEntryRefCountPtr into = PhotoFolder("into");
    WriteFile(Elsewhere() / "new.jpg", "bytes");
    Show({a, b, into});
    m_list.show();
    PumpDnd();
    // The picture without any highlight, taken after pending events have run. The later pixel
    // checks compare with it, so it must come before the first drag.
    const QImage before = m_list.grab().toImage();
    FileListDropData rated;
    rated.rating = 4;
    const auto rating = ValueData(rated);
    const auto files = FileData({Elsewhere() / "new.jpg"});

    // The data pointers are borrowed from the objects above, which live until the end of the test.
    // A highlighted value of -1 means that no row is marked.
    struct Case {
        const char* name;
        const QMimeData* data;
        POINT point;
        int highlighted;
    };
    const Case cases[] = {
        {"a rating over the first row", rating.get(), RowPoint(0), 0},
        {"the same drag over the second row", rating.get(), RowPoint(1), 1},
        {"a rating below the rows", rating.get(), Blank(), -1},
        {"files over a folder row", files.get(), RowPoint(2), 2},
        {"files over a picture go to the browsed folder, which has no row", files.get(), RowPoint(0), -1},
        {"nothing the list takes", nullptr, RowPoint(1), -1},
    };
    // Each case continues the drag of the one before: the highlight moves, never doubles.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_controller->OnDragOverData(&m_list, c.data, 0, c.point);
        PumpDnd();
        EXPECT_EQ(m_list.GetDropHighlightItem(), c.highlighted);
        // The flags are counted row by row, apart from what GetDropHighlightItem answers, so a row
        // that kept its mark after the highlight moved on is noticed.
        int marked = 0;
        for (int row = 0; row < m_list.GetRowCount(); ++row)
            marked += (m_list.GetRow(row).state & GLC_STATE_DROPHILITED) ? 1 : 0;
        EXPECT_EQ(marked, c.highlighted >= 0 ? 1 : 0);
        const QImage now = m_list.grab().toImage();
        for (int row = 0; row < m_list.GetRowCount(); ++row) {
            const POINT p = RowPoint(row);
            // Works in both directions: the middle pixel must differ on the highlighted row and
            // must be unchanged on the others.
            EXPECT_EQ(now.pixel(p.x, p.y) != before.pixel(p.x, p.y), row == c.highlighted) << "row " << row;
        }
        // Saves a picture when the environment variable names a folder. Of the cases only the
        // second-row one has row 1 highlighted, so one image is written.
        if (const char* folder = std::getenv("ORQUIL_DND_SCREENSHOTS"); folder && c.highlighted == 1)
            now.save(QString::fromUtf8(folder) + QStringLiteral("/drop-highlight.png"));
    }

    // Leaving and dropping both take the highlight away again, pixels and all.
    const struct {
        const char* name;
        std::function<void()> end;
    } ends[] = {
        {"leave", [&] { m_controller->OnDragLeave(&m_list); }},
        {"drop", [&] { m_controller->OnDropData(&m_list, rating.get(), DROPEFFECT_COPY, RowPoint(1)); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        m_controller->OnDragOverData(&m_list, rating.get(), 0, RowPoint(1));
        // Proves that there is a highlight to remove; without it the checks after the end of the
        // drag could pass for nothing.
        ASSERT_EQ(m_list.GetDropHighlightItem(), 1);
        e.end();
        PumpDnd();
        EXPECT_EQ(m_list.GetDropHighlightItem(), -1);
        for (int row = 0; row < m_list.GetRowCount(); ++row)
            EXPECT_EQ(m_list.GetRow(row).state & GLC_STATE_DROPHILITED, 0) << "row " << row;
        // The whole picture is compared, not single pixels. For the drop this also means that the
        // new rating of b.jpg draws nothing different in this list.
        EXPECT_EQ(m_list.grab().toImage(), before);
    }
    EXPECT_EQ(b->GetAsset()->GetRating(1), 4) << "the drop itself still happened";
}

TEST_F(DndDropTest, BadFileDropsAreRefusedAndChangeNothing)
{
    const fs::path source = Elsewhere() / "keep.jpg";
    WriteFile(source, "keep");
    const DirEntryRefCountPtr into = PhotoFolder("into");
    Show({PhotoFile("shown.jpg"), into});
    // A well-formed address of an existing file. The two cases that use it can therefore be
    // refused only for the missing effect or the missing target.
    const QByteArray local = QUrl::fromLocalFile(QString::fromStdString(source.string())).toEncoded();

    struct Case {
        const char* name;
        QByteArray uriList;
        DROPEFFECT effect;
        // The folder is not made again afterwards, so the case that sets this has to stay last.
        bool removeTarget;
    };
    const Case cases[] = {
        {"relative path", "file:elsewhere/keep.jpg\r\n", DROPEFFECT_MOVE, false},
        {"dot-dot step", QByteArray("file://") + (Photos() / ".." / "elsewhere" / "keep.jpg").string().c_str() + "\r\n",
         DROPEFFECT_MOVE, false},
        {"remote host", "file://otherhost/tmp/keep.jpg\r\n", DROPEFFECT_MOVE, false},
        {"web address", "https://example.org/keep.jpg\r\n", DROPEFFECT_COPY, false},
        {"missing file", QUrl::fromLocalFile(QString::fromStdString((Elsewhere() / "none.jpg").string())).toEncoded(),
         DROPEFFECT_COPY, false},
        {"no effect", local, DROPEFFECT_NONE, false},
        {"target folder gone", local, DROPEFFECT_MOVE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->ClearRecords();
        // Removed after Show, so row 1 still stands for a folder that is no longer on disk when
        // the drop arrives.
        if (c.removeTarget)
            fs::remove_all(Photos() / "into");
        const auto data = UriData(c.uriList);
        EXPECT_FALSE(m_controller->OnDropData(&m_list, data.get(), c.effect, RowPoint(1)));
        EXPECT_EQ(ReadFile(source), "keep");
        // Checked beside the target folder, because a refused drop must not fall back to the
        // browsed folder either.
        EXPECT_FALSE(fs::exists(Photos() / "keep.jpg"));
        EXPECT_FALSE(fs::exists(Photos() / "into" / "keep.jpg"));
        EXPECT_TRUE(m_frame->added.empty());
        EXPECT_TRUE(m_frame->deleted.empty());
        EXPECT_EQ(m_frame->refreshes, 0);
        EXPECT_EQ(m_frame->fileOperations, 0);
    }
}

TEST_F(DndDropTest, ALabelOnManyFilesShowsProgressAndOnFewNot)
{
    // The counts lie on either side of the point where progress appears: 10 files stay below it
    // and 60 are above it.
    struct Case {
        int count;
        bool progress;
    };
    for (const Case c : {Case{10, false}, Case{60, true}}) {
        SCOPED_TRACE(c.count);
        int shown = 0;
        // The hook refers to this round's counter, so each round installs its own. TearDown
        // removes the last one.
        CGenericProgressDlg::SetShowHook([&](CGenericProgressDlg&) { ++shown; });
        std::vector<DirEntryRefCountPtr> files;
        // The count is part of the name, so n10_0.jpg and n60_0.jpg are different files and the
        // second round does not start with labels from the first.
        for (int i = 0; i < c.count; ++i)
            files.push_back(PhotoFile("n" + std::to_string(c.count) + "_" + std::to_string(i) + ".jpg"));
        Show(files);
        std::vector<int> rows(c.count);
        std::iota(rows.begin(), rows.end(), 0);
        // Every row is selected, so dropping on row 0 labels the whole selection and not just the
        // file under the point.
        SelectRows(rows);
        FileListDropData values;
        values.label = 4;
        const auto data = ValueData(values);
        ASSERT_TRUE(m_controller->OnDropData(&m_list, data.get(), DROPEFFECT_COPY, RowPoint(0)));
        EXPECT_EQ(shown, c.progress ? 1 : 0);
        for (const auto& f : files)
            EXPECT_EQ(LabelOf(f), 4);
    }
}

TEST_F(DndDropTest, ALabelOnAFolderAsksAboutItsContentsAndCancelChangesNothing)
{
    const DirEntryRefCountPtr folder = PhotoFolder("inner");
    WriteFile(Photos() / "inner" / "deep.jpg", "x");
    // This file is never shown in the list. A label on it can only have come through the folder,
    // which makes it the measure of whether the contents were included.
    const DirEntryRefCountPtr deep = Entry(Photos() / "inner" / "deep.jpg");
    Show({PhotoFile("top.jpg"), folder});
    FileListDropData values;
    values.label = 3;
    const auto data = ValueData(values);

    m_prompts.QueueAnswer(IDCANCEL);
    m_controller->OnDropData(&m_list, data.get(), DROPEFFECT_COPY, RowPoint(1));
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    // The mask leaves the set of buttons and drops the icon and default-button bits, so those may
    // change without failing the test.
    EXPECT_EQ(m_prompts.Questions().back().type & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(LabelOf(deep), 0);
    EXPECT_TRUE(m_frame->changed.empty());

    // The same data is dropped again on the same row, so the only difference from the cancelled
    // try is the answer. Yes carries the label down to the file inside the folder.
    m_prompts.QueueAnswer(IDYES);
    m_controller->OnDropData(&m_list, data.get(), DROPEFFECT_COPY, RowPoint(1));
    EXPECT_EQ(LabelOf(deep), 3);
}

TEST_F(DndDropTest, CategoriesAndKeywordsGoToTheTargetOrTheSelectionAndARatingWithThemIsIgnored)
{
    std::vector<std::pair<std::vector<std::int64_t>, int>> categoryCalls;
    std::vector<std::pair<std::vector<std::int64_t>, int>> keywordCalls;
    GetFileListDropServices().assignCategories = [&](const std::vector<std::int64_t>& ids, const CDirRefTable& e) {
        categoryCalls.emplace_back(ids, e.GetCount());
        return true;
    };
    GetFileListDropServices().assignKeywords = [&](const std::vector<std::int64_t>& words, const CDirRefTable& e) {
        keywordCalls.emplace_back(words, e.GetCount());
        return true;
    };
    const std::vector<DirEntryRefCountPtr> files{PhotoFile("a.jpg"), PhotoFile("b.jpg"), PhotoFile("c.jpg")};
    Show(files);
    // Rows 0 and 1 are selected and row 2 is not, which gives both kinds of target for the drops
    // below.
    SelectRows({0, 1});

    FileListDropData both;
    // The id is past 32 bits; cut to 32 bits it would arrive as 9 and fail the comparison.
    both.categories = {4294967305};
    both.rating = 5;
    const auto bothData = ValueData(both);
    // On a selected item: the selection; on another: that item alone.
    ASSERT_TRUE(m_controller->OnDropData(&m_list, bothData.get(), DROPEFFECT_COPY, RowPoint(1)));
    ASSERT_TRUE(m_controller->OnDropData(&m_list, bothData.get(), DROPEFFECT_COPY, RowPoint(2)));
    ASSERT_EQ(categoryCalls.size(), 2u);
    EXPECT_EQ(categoryCalls[0], (std::pair<std::vector<std::int64_t>, int>{{4294967305}, 2}));
    EXPECT_EQ(categoryCalls[1].second, 1);
    for (const auto& f : files)
        EXPECT_EQ(f->GetAsset()->GetRating(1), 0);
    EXPECT_TRUE(keywordCalls.empty());

    FileListDropData words;
    words.keywords = {31};
    const auto wordData = ValueData(words);
    ASSERT_TRUE(m_controller->OnDropData(&m_list, wordData.get(), DROPEFFECT_COPY, RowPoint(0)));
    ASSERT_EQ(keywordCalls.size(), 1u);
    // Two entries again, although the drop before went to the unselected row 2: dropping on
    // another item must leave the selection as it was.
    EXPECT_EQ(keywordCalls[0], (std::pair<std::vector<std::int64_t>, int>{{31}, 2}));
    EXPECT_EQ(categoryCalls.size(), 2u);
    // Nothing under the point: nothing assigned.
    EXPECT_FALSE(m_controller->OnDropData(&m_list, wordData.get(), DROPEFFECT_COPY, Blank()));
    EXPECT_EQ(keywordCalls.size(), 1u);

    // Without the services, keywords have nowhere to go, and categories need a catalogue, which
    // this data manager has not got: both refused, nothing changed.
    GetFileListDropServices() = FileListDropServices{};
    // Broadcasts from the earlier drops may already be recorded, so the refusals are checked
    // against this count rather than against zero.
    const std::size_t changes = m_frame->changed.size();
    EXPECT_FALSE(m_controller->OnDropData(&m_list, wordData.get(), DROPEFFECT_COPY, RowPoint(0)));
    EXPECT_FALSE(m_controller->OnDropData(&m_list, bothData.get(), DROPEFFECT_COPY, RowPoint(2)));
    EXPECT_EQ(files[2]->GetAsset()->GetRating(1), 0);
    EXPECT_EQ(m_frame->changed.size(), changes);
}

TEST_F(DndDropTest, AReorderNumbersTheItemsInTheScopesCategoryOrElseInTheirFolder)
{
    // Numbering within a category takes three things together: a category or selective browsing
    // scope, the order flag and at least one category. Each of the last three cases lacks one of
    // them and must number the items in their folder instead.
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint32_t orderFlag;
        bool withCategory;
        bool inCategory;
    };
    const Case cases[] = {
        {"ordered category scope", kScopeCategories, 1, true, true},
        {"ordered selective browsing", kScopeSelectiveBrowsing, 1, true, true},
        {"ordered folder scope", kScopeFolders, 1, true, false},
        {"ordered category scope without categories", kScopeCategories, 1, false, false},
        {"unordered category scope", kScopeCategories, 0, true, false},
    };
    const std::vector<DirEntryRefCountPtr> files{PhotoFile("a.jpg"), PhotoFile("b.jpg"), PhotoFile("c.jpg"),
                                                 PhotoFile("d.jpg")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::u16string, std::pair<std::int32_t, std::int64_t>> categoryOrder;
        std::map<std::u16string, std::int32_t> folderOrder;
        std::vector<std::u16string> customFolders;
        std::vector<CategoryRecord> updated;
        // The table is global while the maps belong to one round, so the functions are set anew
        // each time around and none writes to a map that is gone.
        auto& services = GetFileListDropServices();
        services.setCategorySortOrder = [&](const DirEntryRefCountPtr& e, std::int32_t pos, std::int64_t cat) {
            categoryOrder[e->GetPath()] = {pos, cat};
            return true;
        };
        services.setSortOrder = [&](const DirEntryRefCountPtr& e, std::int32_t pos) {
            folderOrder[e->GetPath()] = pos;
            return true;
        };
        services.setFolderCustomOrder = [&](const DirEntryRefCountPtr& f) {
            customFolders.push_back(f->GetPath());
            return true;
        };
        // The record comes with bit 0x1 already set. The update must add the ordered-by-hand bit
        // and keep this one, which the check of ATTRIBS below confirms.
        services.getCategory = [](std::int64_t id, CategoryRecord& record) {
            record.CAT_ID = id;
            record.ATTRIBS = 0x1;
            return true;
        };
        services.updateCategory = [&](const CategoryRecord& record) {
            updated.push_back(record);
            return true;
        };
        m_frame->scope.SetKind(c.kind);
        m_frame->scope.SetOrderFlag(c.orderFlag);
        // With two categories in the scope the first decides: the positions are stored for 42, and
        // 43 is not touched.
        m_frame->scope.SetCategories(c.withCategory ? std::vector<ViewFilterCategory>{{42, u"Trips"}, {43, u"Home"}}
                                                    : std::vector<ViewFilterCategory>{});
        // Filling the list again restores the order a, b, c, d, which the round before had
        // changed.
        Show(files);
        SelectRows({0});
        m_controller->MoveSelectedItemsTo(4); // a.jpg to the end: b c d a

        const std::vector<std::u16string> order{files[1]->GetPath(), files[2]->GetPath(), files[3]->GetPath(),
                                                files[0]->GetPath()};
        if (c.inCategory) {
            // The size is asserted first because operator[] on a map adds a missing key; after the
            // loop a lost entry could no longer be seen from the size.
            ASSERT_EQ(categoryOrder.size(), 4u);
            // Positions count from 1, so b.jpg gets 1, c.jpg 2, d.jpg 3 and the moved a.jpg 4.
            // Items that were not dragged are numbered too.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(categoryOrder[order[i]], (std::pair<std::int32_t, std::int64_t>{i + 1, 42})) << i;
            ASSERT_EQ(updated.size(), 1u);
            EXPECT_EQ(updated[0].CAT_ID, 42);
            EXPECT_EQ(updated[0].ATTRIBS, 0x1u | kCategoryOrderedByHand);
            EXPECT_TRUE(folderOrder.empty());
            EXPECT_TRUE(customFolders.empty());
        } else {
            ASSERT_EQ(folderOrder.size(), 4u);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(folderOrder[order[i]], i + 1) << i;
            // The folder is marked once for the whole reorder, not once for each of its four
            // items.
            EXPECT_EQ(customFolders, std::vector<std::u16string>{Photos().u16string()});
            EXPECT_TRUE(categoryOrder.empty());
            EXPECT_TRUE(updated.empty());
        }
    }
}

TEST_F(DndDropTest, TheDropFrameWindowIsThePairedViewersOrNone)
{
    EXPECT_EQ(m_controller->GetDropFrameWindow(), nullptr);
    IBrowser* asked = nullptr;
    // Remembers which browser was asked about, since the viewer has to be the one paired with this
    // controller's own frame. Before the service is set, the answer is null.
    GetFileListDropServices().pairedViewerWindow = [&](IBrowser* browser) {
        asked = browser;
        return m_frameWnd.GetSafeHwnd();
    };
    EXPECT_EQ(m_controller->GetDropFrameWindow(), m_frameWnd.GetSafeHwnd());
    EXPECT_EQ(asked, m_frame.get());
}

TEST_F(DndDropTest, DraggedFilesAnswerMoveOrCopyByTheKeysAndValuesOnlyOverAnItem)
{
    const fs::path source = Elsewhere() / "drag.jpg";
    WriteFile(source, "x");
    Show({PhotoFile("shown.jpg"), PhotoFolder("into")});
    const auto files = FileData({source});
    struct Case {
        const char* name;
        DWORD keys;
        DROPEFFECT effect;
    };
    // Same file system here, so no key moves.
    for (const Case& c : {Case{"no key", 0, DROPEFFECT_MOVE}, Case{"Shift", MK_SHIFT, DROPEFFECT_MOVE},
                          Case{"Ctrl", MK_CONTROL, DROPEFFECT_COPY}}) {
        SCOPED_TRACE(c.name);
        // This only hovers and never drops, so the source file stays in place and serves all three
        // cases.
        EXPECT_EQ(m_controller->OnDragOverData(&m_list, files.get(), c.keys, RowPoint(1)), c.effect);
        m_controller->OnDragLeave(&m_list);
    }
    FileListDropData values;
    values.rating = 2;
    const auto rating = ValueData(values);
    EXPECT_EQ(m_controller->OnDragOverData(&m_list, rating.get(), 0, RowPoint(0)), DROPEFFECT_COPY);
    m_controller->OnDragLeave(&m_list);
    // The same rating that is taken over a picture is turned down here, as below the rows there is
    // no item to receive it.
    EXPECT_EQ(m_controller->OnDragOverData(&m_list, rating.get(), 0, Blank()), DROPEFFECT_NONE);
    m_controller->OnDragLeave(&m_list);
    const auto remote = UriData("https://example.org/a.jpg\r\n");
    // Row 1 is the folder that accepted local files above, so the refusal is due to the web
    // address and not to the place.
    EXPECT_EQ(m_controller->OnDragOverData(&m_list, remote.get(), 0, RowPoint(1)), DROPEFFECT_NONE);
    m_controller->OnDragLeave(&m_list);
}

} // namespace
} // namespace orquil::test
