// The application's services for the file list's commands: a file command in one frame reaches
// every frame, the background engine rests while a list renames a file, and the clipboard picture
// is saved through the Save As dialog. Drops put keywords, folder and category positions into the
// catalogue, and a list finds the viewer paired with its frame.

#include "FramesTestSupport.h"
#include "browser/CFileListController.h"
#include "browser/CViewFilter.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileListDropServices.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/Volumes.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "options/FileOperationOptions.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "tests/browser/GroupTableRowList.h"
#include "tests/filemodel/FakeFolderServices.h"
#include "tests/support/TestSupport.h"

#ifdef ZELSTD_PLUGIN_PATH
#include "imageio/SaveAsRequest.h"
#include "tests/support/DecoderPlugIns.h"
#endif

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

/// A list over given entries, on the frame it belongs to; its window is the frame's.
class FlsListController final : public CFileListController {
public:
    explicit FlsListController(CBrowser* frame) : CFileListController(frame) { SetListWnd(frame->GetSafeHwnd()); }
    // Stopping the fetcher here, in the derived destructor, means it has been told to end while
    // the controller's own members still exist.
    ~FlsListController() override { StopFetcher(2000); }
    // Earlier groups are removed first, so the list holds just the given entries and a single file
    // is found at group 0, item 0.
    void Show(const CDirRefTable& entries)
    {
        m_groups.RemoveAllGroups();
        m_groups.AddEntriesQuick(entries);
    }
};

/// A list of the frame that shows its entries in a plain grouped list, for the reorder by hand.
class FlsReorderList final : public CFileListController {
public:
    explicit FlsReorderList(CBrowser* frame) : CFileListController(frame), m_rows(GroupHeaderRows::None)
    {
        // The base class is constructed before m_rows, so the row list can be handed to it only
        // here in the body, and its window is taken as the list's window after that.
        SetGroupingList(&m_rows);
        SetListWnd(m_rows.GetSafeHwnd());
    }
    ~FlsReorderList() override
    {
        StopFetcher(2000);
        // m_rows is destroyed before the base class, so the base must let go of its pointer now.
        // The fetcher is stopped first so that it does not work on a list that is being taken
        // away.
        SetGroupingList(nullptr);
    }
    // The order counts: the groups are filled, then arranged by Refill, and only then copied into
    // the rows. Calling it again puts the entries back in the given order, which lets each case
    // start from the same rows.
    void Show(const CDirRefTable& entries)
    {
        m_groups.RemoveAllGroups();
        m_groups.AddEntriesQuick(entries);
        Refill();
        m_rows.Load(m_groups);
    }
    void SelectRow(int row)
    {
        // The old selection is cleared so that a following move takes this one row and nothing
        // left over from an earlier case.
        m_rows.ClearSelection();
        m_rows.SelectItem(row, FALSE, FALSE);
        m_rows.SetFocusItem(row);
    }

protected:
    void ListLoadRows() override { m_rows.Load(m_groups); }
    // The rows are emptied and the groups refilled, but the rows are not loaded here; that is left
    // to ListLoadRows.
    void ListResetContents() override
    {
        m_rows.Clear();
        Refill();
    }
    void ListShowBusyIndicator(bool) override {}
    void ListSetEmptyText(UINT, bool, bool, int) override {}
    void ListSetDisplayGamma() override {}

private:
    GroupTableRowList m_rows;
};

/// A real catalogue on a fixed volume at root, which every frame then works on.
class FlsRealCatalogue {
public:
    // The volume provider and the connection pool are set up before the data manager, which looks
    // for its roots and creates its catalogue through them. The frames are switched over last,
    // once the manager is ready. Only the shell managers the host has at that moment are switched,
    // so the frames must exist before this object is made.
    FlsRealCatalogue(const fs::path& root, FakeAppFrameHost& host)
    {
        DataManagerAppCallbacks table{};
        table.PrepareCatalogNotifications = [] { return 1; };
        SetDataManagerAppCallbacks(&table);
        VolumeInfo volume;
        volume.root = root.u16string();
        volume.serial = 0x5EED0044;
        volume.hasSerial = true;
        volume.fsType = "ext4";
        m_previous = GetVolumeProvider();
        // A single made-up volume with a fixed serial number replaces the machine's own, so the
        // result does not depend on the disks where the test runs.
        SetVolumeProvider(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{volume}));
        m_pool.Start(0, false);
        manager = std::make_unique<CDataManager>((root / "RealCatalog").u16string(), u"ORQVTAG", 0);
        manager->SetCatalogProtocols(&m_protocols);
        // The creator opens its handle on the same protocols object as the manager, so creation
        // and later access go through one pool.
        manager->SetCatalogCreator([this](const std::u16string& path) {
            CLocalDatabase handle(path, &m_protocols);
            return CDatabaseRequestManager::Global().CreateCatalog(&handle);
        });
        // A fixed answer keeps the catalogue's prompt from waiting for a user.
        manager->SetCatalogPrompt([](int, const std::u16string&, bool) { return 2; });
        manager->InitRootsAndOnline();
        for (auto& [path, shell] : host.managers) {
            // The former data side is noted before it is overwritten, since the destructor has to
            // put it back.
            m_restore.emplace_back(shell.get(), shell->dataSide);
            shell->dataSide = manager.get();
        }
    }
    // The steps undo the constructor in reverse. The frames get their former data side back while
    // the manager still exists, so none is left pointing at a destroyed one.
    ~FlsRealCatalogue()
    {
        for (auto& [shell, before] : m_restore)
            shell->dataSide = before;
        // The manager is declared ahead of the pool and the protocols and would by default be
        // destroyed after them. It is released by hand because it holds a pointer to the
        // protocols, which work through the pool.
        manager.reset();
        m_pool.Stop();
        SetVolumeProvider(m_previous);
        SetDataManagerAppCallbacks(nullptr);
    }
    DirEntryRefCountPtr EntryOf(const fs::path& path) { return manager->GetDirEntryFromPath(path.u16string(), {}); }
    /// The file's entry, its row added to the catalogue first.
    DirEntryRefCountPtr CataloguedFile(const fs::path& path)
    {
        std::int64_t folderId = 0, assetId = 0;
        // The conditions run from left to right and depend on it: the parent folder must have its
        // catalogue identifier before the file's row can be added under it. A failure at any step
        // gives a null entry, which the caller has to check.
        CCatalogAccess* gateway = manager->GetCatalogGateway();
        if (!gateway || !EntryOf(path.parent_path())->EnsureFolderCatalogID(folderId, true) ||
            !gateway->AddAsset(path.filename().u16string(), folderId, assetId, 2))
            return {};
        // Its type as a listing loads it; the data side has no type list of its own here.
        DirEntryRefCountPtr entry = EntryOf(path);
        // The entry must carry the identifier of the row just added; an entry tied to another row,
        // or to none, is refused.
        if (entry->GetAssetID(1) != assetId || !entry->GetAsset()->LoadFromCatalog({}, kFieldFileTypeId))
            return {};
        return entry;
    }

    std::unique_ptr<CDataManager> manager;

private:
    std::vector<std::pair<FakeShellDataManager*, CDataManager*>> m_restore;
    std::shared_ptr<VolumeProvider> m_previous;
    ConnectionManager m_pool;
    // Declared after the pool whose address it takes, so it is destroyed before it.
    CLocalProtocols m_protocols{&m_pool};
};

/// Answers every question with the next queued answer and notes the engine's state meanwhile.
class FlsEngineWatchingPrompts final : public orquil::window::IPromptService {
public:
    // The question comes in the middle of a command, so the state noted here is the engine's state
    // while that command runs. Answers are used from front to back, and when none are left the
    // reply is cancel. Without an engine the state is noted as -1.
    int MessageBox(HWND, std::u16string_view, std::u16string_view, UINT) override
    {
        statesWhenAsked.push_back(engine ? engine->GetState() : -1);
        if (answers.empty())
            return IDCANCEL;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    CBackgroundEngine* engine = nullptr;
    std::vector<int> answers;
    std::vector<int> statesWhenAsked;
};

// Two browsers and a viewer share one data manager, so a change made through one frame can be
// watched in the other two. Questions go to a scripted service, which lets a test check that none
// was asked.
class FileListServicesTest : public FramesFixture {
protected:
    void SetUp() override
    {
        FramesFixture::SetUp();
        m_data = std::make_unique<CDataManager>((m_dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        // This creator only returns a number and makes no catalogue. Tests that store and read
        // back rows put FlsRealCatalogue on top.
        m_data->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_data->InitRootsAndOnline();
        fs::create_directories(Photos());
        for (int i = 0; i < 2; ++i) {
            CBrowser* browser = app->NewBrowserFrame({}, false);
            ASSERT_NE(browser, nullptr);
            m_browsers.push_back(browser);
        }
        m_viewer = app->NewViewerFrame(true);
        ASSERT_NE(m_viewer, nullptr);
        // Every frame works on the one data manager.
        for (auto& [path, manager] : host.managers)
            manager->dataSide = m_data.get();
        orquil::window::SetPromptService(&m_prompts);
    }
    // The prompt service, key state and callbacks are global and would leak into the next test.
    // They are reset here because this runs even when an assertion has ended the test early. The
    // data manager goes last, after the frames that point to it.
    void TearDown() override
    {
        orquil::window::SetPromptService(nullptr);
        orquil::widgets::SetKeyStateProvider({});
        SetDataManagerAppCallbacks(nullptr);
        FramesFixture::TearDown();
        m_data.reset();
    }

    fs::path Photos() const { return m_dir.path() / "photos"; }
    DirEntryRefCountPtr EntryOf(const fs::path& path) { return m_data->GetDirEntryFromPath(path.u16string(), {}); }
    // The order gives the frame numbers in failure messages: 0 and 1 are the browsers, 2 is the
    // viewer.
    std::vector<CShellFrame*> Frames() const { return {m_browsers[0], m_browsers[1], m_viewer}; }
    // The counters run on through a test, so callers take them before and after a command and
    // compare the difference.
    std::vector<int> Counts(int FrameCalls::*counter) const
    {
        std::vector<int> counts;
        for (CShellFrame* frame : Frames())
            counts.push_back(frame->Calls().*counter);
        return counts;
    }

    ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_data;
    std::vector<CBrowser*> m_browsers;
    Viewer* m_viewer = nullptr;
    orquil::window::CScriptedPromptService m_prompts;
};

TEST_F(FileListServicesTest, AFileCommandInOneFrameReachesEveryFrame)
{
    CBrowser* first = m_browsers[0];
    CDirRefTable scope;
    scope.Add(EntryOf(Photos()));
    // The folder is browsed first because the new folder command is given no path and works on
    // what the frame shows.
    first->BrowseEntries(scope);
    CFileListController* list = first->GetFileListController();
    ASSERT_NE(list, nullptr);
    fs::create_directories(m_dir.path() / "outside");
    WriteFile(m_dir.path() / "outside" / "pasted.jpg", "jpeg");

    struct Case {
        const char* name;
        std::function<void()> command;
        int FrameCalls::*counter;
        fs::path changedOnDisk;
        bool exists;
    };
    const Case cases[] = {
        {"new folder", [&] { list->NewFolder(); }, &FrameCalls::added, Photos() / "New Folder", true},
        {"files pasted from the clipboard",
         [&] {
             // The clipboard takes ownership of the data object, so it is not deleted here.
             auto* data = new QMimeData;
             data->setUrls({QUrl::fromLocalFile(QString::fromStdString((m_dir.path() / "outside" / "pasted.jpg").string()))});
             QGuiApplication::clipboard()->setMimeData(data);
             list->PasteIntoFolder(EntryOf(Photos()));
         },
         &FrameCalls::added, Photos() / "pasted.jpg", true},
        {"delete for good, asking nothing",
         [&] {
             WriteFile(Photos() / "gone.jpg", "x");
             CDirRefTable one;
             one.Add(EntryOf(Photos() / "gone.jpg"));
             // The high bit marks a key as held down. With Shift and Control both held the delete
             // is permanent and asks nothing. The provider is reset straight after the command so
             // that no later command sees the keys.
             orquil::widgets::SetKeyStateProvider(
                 [](int key) { return key == VK_SHIFT || key == VK_CONTROL ? SHORT(0x8000) : SHORT(0); });
             list->DeleteEntries(one);
             orquil::widgets::SetKeyStateProvider({});
         },
         &FrameCalls::deleted, Photos() / "gone.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> before = Counts(c.counter);
        c.command();
        EXPECT_EQ(fs::exists(c.changedOnDisk), c.exists);
        const std::vector<int> after = Counts(c.counter);
        ASSERT_EQ(after.size(), before.size());
        // Exactly one is expected for each frame: zero would mean that a frame was missed, two
        // that it heard of the same change twice. The frame that gave the command counts like the
        // others.
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i] - before[i], 1) << "frame " << i;
    }
    EXPECT_TRUE(m_prompts.Questions().empty());
}

TEST_F(FileListServicesTest, TheEngineRestsWhileAListRenamesAFile)
{
    CBackgroundEngine engine;
    const orquil::test::ScopedBackgroundEngineCallbacks callbacks(engine);
    FlsEngineWatchingPrompts prompts;
    prompts.engine = &engine;
    orquil::window::SetPromptService(&prompts);
    FlsListController list(m_browsers[0]);

    struct Case {
        const char* name;
        bool pausedBefore;
        int answer; // to "change the extension?"
        bool renamed;
    };
    // Changing .jpg to .png raises the question about the extension, and that gives a point in the
    // middle of the rename at which the engine can be observed.
    const Case cases[] = {
        {"renamed", false, IDYES, true},
        {"refused by the user: a failure", false, IDNO, false},
        {"an engine paused before stays paused", true, IDYES, true},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own stem, r0, r1 and r2, so a file renamed by one case cannot stand in
        // the way of the next.
        const std::string stem = "r" + std::to_string(serial++);
        WriteFile(Photos() / (stem + ".jpg"), "x");
        CDirRefTable shown;
        shown.Add(EntryOf(Photos() / (stem + ".jpg")));
        list.Show(shown);
        if (c.pausedBefore)
            engine.Pause();
        prompts.statesWhenAsked.clear();
        prompts.answers = {c.answer};

        const int result = list.RenameItem(0, 0, orquil::text::Utf8ToUtf16(stem + ".png"));

        // Comparing with a list of one element checks two things together: the question came
        // exactly once, and the engine was paused at that moment.
        EXPECT_EQ(prompts.statesWhenAsked, std::vector<int>{BGSTATE_PAUSED}) << "paused while it runs";
        EXPECT_EQ(result == 0, c.renamed);
        EXPECT_EQ(fs::exists(Photos() / (stem + ".png")), c.renamed);
        EXPECT_EQ(fs::exists(Photos() / (stem + ".jpg")), !c.renamed);
        // The state from before the rename must be back, also after the refusal. An engine that
        // was already paused must not be started by the end of the rename.
        EXPECT_EQ(engine.GetState() == BGSTATE_PAUSED, c.pausedBefore);
        // Undoes the pause that the case itself may have made, so the next one begins with a
        // running engine.
        engine.Resume();
    }
    orquil::window::SetPromptService(&m_prompts);
}

TEST_F(FileListServicesTest, AKeywordDropReachesTheCatalogue)
{
    for (const char* name : {"k1.jpg", "k2.jpg"})
        WriteFile(Photos() / name, "x");
    FlsRealCatalogue catalogue(m_dir.path(), host);
    CKeywordManager* keywords = catalogue.manager->GetKeywordManager();
    ASSERT_NE(keywords, nullptr);
    std::int64_t places = 0;
    std::uint32_t attributes = 0;
    // A null parent makes a root keyword. The identifier comes back through the reference, and
    // zero means that none was made.
    keywords->AddKeyword(nullptr, u"Places", places, attributes, nullptr);
    ASSERT_NE(places, 0);
    FlsListController list(m_browsers[0]);
    CDirRefTable both;
    both.Add(catalogue.CataloguedFile(Photos() / "k1.jpg"));
    both.Add(catalogue.CataloguedFile(Photos() / "k2.jpg"));
    list.Show(both);

    // The category tree drags a keyword by its identifier: a root and a keyword below it, dropped
    // on both files, go through the trees' assignment to the catalogue.
    std::int64_t beach = 0;
    // The child needs its parent as a keyword object, so one is built from the values the first
    // call returned.
    const CKeyword placesNode(u"Places", places, attributes);
    keywords->AddKeyword(&placesNode, u"Beach", beach, attributes, nullptr);
    ASSERT_NE(beach, 0);
    ASSERT_TRUE(list.AssignKeywords({places, beach}, both));
    KeywordRecord record;
    ASSERT_TRUE(keywords->GetKeywordInfo(beach, record));
    EXPECT_EQ(record.PRNT_ID, places);
    for (int i = 0; i < both.GetCount(); ++i) {
        SCOPED_TRACE(i);
        std::vector<MetadataIDEntry> status;
        ASSERT_TRUE(keywords->GetKeywordStatusList({both.GetAt(i)}, status));
        std::vector<std::int64_t> ids;
        for (const MetadataIDEntry& row : status)
            ids.push_back(row.id);
        // The order of the status rows is not part of the test, so the identifiers are sorted. The
        // expected pair is built with min and max because nothing here says which identifier is
        // the smaller.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::int64_t>{std::min(places, beach), std::max(places, beach)}));
    }
    // A drop without a keyword assigns nothing.
    EXPECT_FALSE(list.AssignKeywords({}, both));
}

TEST_F(FileListServicesTest, AReorderStoresThePositionsAndTheOrderedByHandMarks)
{
    FlsRealCatalogue catalogue(m_dir.path(), host);
    std::vector<DirEntryRefCountPtr> files;
    CDirRefTable shown;
    for (const char* name : {"o1.jpg", "o2.jpg", "o3.jpg"}) {
        WriteFile(Photos() / name, "x");
        // The vector keeps the original order o1, o2, o3 for the later comparison, whatever the
        // list does with its own entries.
        files.push_back(catalogue.CataloguedFile(Photos() / name));
        ASSERT_FALSE(files.back().IsNull());
        shown.Add(files.back());
    }
    CCategoryManager* categories = catalogue.manager->GetCategoryManager();
    CCatalogAccess* catalog = catalogue.manager->GetCatalogGateway();
    ASSERT_NE(categories, nullptr);
    std::int64_t events = 0, rootId = 0, trips = 0;
    std::uint32_t attributes = 0;
    // A category can be added only below a parent object, so the root's record is read back to
    // build one. The files must then belong to Trips, since the second case stores their positions
    // within that category.
    ASSERT_TRUE(categories->AddCategoryRoot(u"Events", 0, events, 0));
    CategoryRecord eventsRecord;
    ASSERT_TRUE(categories->GetCategory(events, eventsRecord));
    const CCategory parent(eventsRecord);
    ASSERT_TRUE(categories->AddCategory(&parent, u"Trips", 0, rootId, trips, attributes));
    ASSERT_TRUE(categories->AddEntriesToCategory(trips, files, nullptr));
    CViewFilter* scope = m_browsers[0]->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    FlsReorderList list(m_browsers[0]);

    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint32_t orderFlag;
    };
    // The order flag decides where a move is stored: 0 writes the files' own sort order and marks
    // the folder, 1 writes positions within the category and marks the category. The folder case
    // has to come first, as it checks that the category's mark is still clear.
    const Case cases[] = {
        {"in the folder", kScopeFolders, 0},
        {"in the scope's category", kScopeCategories, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scope->SetKind(c.kind);
        scope->SetOrderFlag(c.orderFlag);
        scope->SetCategories({{trips, u"Trips"}});
        list.Show(shown);
        list.SelectRow(0);
        // The target counts rows before the move, so 3 is the place behind the last of the three.
        // Afterwards o2 has position 1, o3 has 2 and o1 has 3.
        list.MoveSelectedItemsTo(3); // o1 to the end: o2 o3 o1
        const DirEntryRefCountPtr order[] = {files[1], files[2], files[0]};
        CategoryRecord record;
        ASSERT_TRUE(categories->GetCategory(trips, record));
        if (c.orderFlag == 0) {
            for (int i = 0; i < 3; ++i) {
                // Read back from the catalogue, not from the cached record.
                AssetRecord stored;
                // The identifier is the key of the lookup, and only the sort order field is asked
                // for.
                stored.ASSET_ID = order[i]->GetAssetID(0);
                ASSERT_NE(stored.ASSET_ID, 0);
                ASSERT_TRUE(catalog->GetAssetInfo(stored, kFieldSortOrder, {}));
                EXPECT_EQ(stored.SORT_ORDER, i + 1) << i;
            }
            EXPECT_EQ(catalogue.EntryOf(Photos())->GetFolderRecordFlag(), 1) << "the folder is ordered by hand";
            EXPECT_EQ(record.ATTRIBS & kCategoryOrderedByHand, 0u);
        } else {
            for (int i = 0; i < 3; ++i) {
                // Starting from -1 makes a position that was never filled in differ from each
                // expected value, which run from 1 to 3.
                std::int32_t position = -1;
                ASSERT_TRUE(catalog->GetCategorySortOrder(trips, order[i]->GetAssetID(0), position));
                EXPECT_EQ(position, i + 1) << i;
            }
            EXPECT_NE(record.ATTRIBS & kCategoryOrderedByHand, 0u);
        }
    }
}

TEST_F(FileListServicesTest, AListFindsTheViewerPairedWithItsFrame)
{
    FlsListController first(m_browsers[0]);
    FlsListController second(m_browsers[1]);
    Viewer* paired = app->GetViewerOfBrowser(m_browsers[0], true);
    ASSERT_NE(paired, nullptr);
    EXPECT_EQ(first.GetDropFrameWindow(), paired->GetSafeHwnd());
    // Without the second argument the call only looks for a viewer and creates none, so the second
    // browser still has no partner when its list is asked.
    EXPECT_EQ(app->GetViewerOfBrowser(m_browsers[1]), nullptr);
    EXPECT_EQ(second.GetDropFrameWindow(), nullptr) << "a frame without a viewer has none";
}

#ifdef ZELSTD_PLUGIN_PATH
/// Chooses the given target, in the format of its extension.
class FlsTargetSaveAsDialog final : public ISaveAsDialog {
public:
    explicit FlsTargetSaveAsDialog(const fs::path& target) : m_target(target.u16string()) {}
    // Answers in place of the user without opening a window. The format is picked from the
    // extension without its dot, so .png becomes png; the target must have an extension, because
    // substr(1) throws on an empty text.
    bool Run(SaveAsRequest& request, const std::u16string&, int, const std::u16string&, std::u16string& path) override
    {
        SaveAsSelectExtension(request, fs::path(m_target).extension().u16string().substr(1));
        path = m_target;
        return true;
    }

private:
    std::u16string m_target;
};

TEST_F(FileListServicesTest, AClipboardPictureIsSavedAndAFailedSaveLeavesNothingBehind)
{
    DecoderPlugIns plugIns;

    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(picture);
    CFileListController* list = m_browsers[0]->GetFileListController();
    ASSERT_NE(list, nullptr);
    const DirEntryRefCountPtr folder = EntryOf(Photos());

    // Saved: the file holds the picture and every frame hears of it.
    fs::path target = Photos() / "clip.png";
    // The factory refers to target itself and not to a copy, so assigning a new path in the loop
    // below changes what the next dialog chooses.
    SetSaveAsDialogFactory([&] { return std::make_unique<FlsTargetSaveAsDialog>(target); });
    std::vector<int> before = Counts(&FrameCalls::added);
    list->PasteIntoFolder(folder);
    QImage saved(QString::fromStdString(target.string()));
    // The test stops here if the file cannot be read, since a null image has no pixel to compare.
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), picture.size());
    // PNG is lossless, so the colour must match exactly.
    EXPECT_EQ(QColor(saved.pixel(5, 5)), QColor(10, 200, 30));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Counts(&FrameCalls::added)[i] - before[i], 1) << "frame " << i;
    EXPECT_TRUE(m_prompts.Questions().empty());

    // Targets the file system refuses: the user is told, no file or half-written copy is left and
    // no frame hears of a new file.
    fs::create_directories(Photos() / "taken.png");
    struct Case {
        const char* name;
        fs::path target;
    };
    const Case cases[] = {
        {"a folder of that name", Photos() / "taken.png"},
        {"a folder that is not there", Photos() / "missing" / "clip2.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target = c.target;
        // The folder is listed before and after the failed save, so a leftover under any name is
        // found, not just one at the target.
        std::vector<fs::path> listed;
        for (const auto& item : fs::directory_iterator(Photos()))
            listed.push_back(item.path());
        before = Counts(&FrameCalls::added);
        const std::size_t asked = m_prompts.Questions().size();
        list->PasteIntoFolder(folder);
        EXPECT_EQ(m_prompts.Questions().size() - asked, 1u) << "the failure is reported";
        std::vector<fs::path> after;
        for (const auto& item : fs::directory_iterator(Photos()))
            after.push_back(item.path());
        // A directory iterator promises no order, so both lists are sorted before they are
        // compared.
        std::sort(listed.begin(), listed.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, listed);
        // Asks for a regular file rather than for existence, because taken.png does exist, as a
        // folder.
        EXPECT_FALSE(fs::is_regular_file(c.target));
        EXPECT_EQ(Counts(&FrameCalls::added), before);
    }

    // The factory holds a reference to the local target and must be gone before that variable is.
    SetSaveAsDialogFactory(nullptr);
}
#endif

} // namespace
} // namespace orquil::test
