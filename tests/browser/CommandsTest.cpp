// The controller's own operations and its file-list commands over a real data manager and files
// on disk: sorting by a column, delete with the Trash and the modifier keys, rename, new folder,
// paste, the selection's size, the rating and label worker and the overlay-mode cycles.

#include "BrowserTestSupport.h"
#include "GroupTableRowList.h"
#include "browser/CFileListController.h"
#include "browser/CGenericProgressDlg.h"
#include "browser/FileListCommandServices.h"
#include "browser/ScreenMessage.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/FileOperationOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"
#include "ui/CGroupingListCtrl.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

std::u16string CmdU16(const fs::path& path)
{
    return path.u16string();
}

/// A frame with a real data manager that records what the commands tell it.
class CmdRecordingFrame final : public FakeBrowserFrame {
public:
    // The manager arrives as a raw pointer owned by the fixture's unique_ptr. TearDown therefore
    // resets the frame first and the manager second.
    explicit CmdRecordingFrame(CDataManager* manager) { SetDataManager(manager); }
    // Folder watching is stubbed out, so no change on disk is reported from here and the vectors
    // below hold what the commands themselves send.
    bool StopWatchingFolder(const std::u16string&) override { return false; }
    void StartWatchingFolder(const std::u16string&) override {}
    // The out parameter is overwritten even when the answer is false. Until a test sets
    // singleFolder it is null, which is how NewFolder meets a scope without a single folder.
    bool GetSingleScopeFolder(DirEntryRefCountPtr& folder) override
    {
        folder = singleFolder;
        return !singleFolder.IsNull();
    }
    // The flag is kept as it came, so a test can check both the number of re-sorts and the
    // argument they were asked with.
    void SortScope(int flag) override { resorts.push_back(flag); }
    void SelectionChanged(const CDirRefTable& entries, int, int) override { selectionCounts.push_back(entries.GetCount()); }
    void SetPreviewEntry(DirEntryRefCountPtr entry) override { previews.push_back(entry); }
    // One count per notification, not a running total: ratings for 10 files and then labels for 60
    // leave {10, 60}, not {70}.
    void OnDirEntriesChanged(const CDirRefTable& entries) override { changed.push_back(entries.GetCount()); }
    // Paths are appended per entry but flags once per call, so the two vectors can differ in
    // length. One call with two entries adds two paths and one flags value.
    void OnDirEntriesAdded(DirEntryRefCountPtr, const CDirRefTable& entries, std::uint32_t flags) override
    {
        for (int i = 0; i < entries.GetCount(); ++i)
            added.push_back(entries.GetAt(i)->GetPath());
        addedFlags.push_back(flags);
    }
    // The path is copied out as text, so a test can compare it after the file has gone from the
    // disk.
    void OnDirEntriesDeleted(const CDirRefTable& entries) override
    {
        for (int i = 0; i < entries.GetCount(); ++i)
            deleted.push_back(entries.GetAt(i)->GetPath());
    }
    // Begin and end share one counter, which is back at 0 when each begun operation has been
    // ended. An operation left open shows as a positive number.
    void BeginFileOperation() override { ++fileOperations; }
    void EndFileOperation() override { --fileOperations; }

    DirEntryRefCountPtr singleFolder;
    std::vector<int> resorts;
    std::vector<int> selectionCounts;
    std::vector<DirEntryRefCountPtr> previews;
    std::vector<int> changed;
    std::vector<std::u16string> added;
    std::vector<std::uint32_t> addedFlags;
    std::vector<std::u16string> deleted;
    int fileOperations = 0;
};

/// A plain grouped list that shows the controller's groups and keeps the messages it got.
class CmdRowList final : public GroupTableRowList {
public:
    // No header rows are asked for, so the second entry is row 1 in the list and item 1 of group 0
    // in the controller. The tests depend on these two numberings matching.
    CmdRowList() : GroupTableRowList(GroupHeaderRows::None, 480, 320) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The row is read from wParam and the message still goes on to the base class, so
        // recording it does not replace the normal handling.
        if (message == 0x434)
            renameRows.push_back(static_cast<int>(wParam));
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }
    std::vector<int> renameRows;
};

// Joins the real controller to the plain list: the controller keeps the groups, and the overrides
// here pass them to CmdRowList. The list is borrowed and must outlive the controller. The fixture
// ensures this by holding the list as a member while the tests create controllers as locals.
class CmdController final : public CFileListController {
public:
    CmdController(IBrowser* frame, CmdRowList* list) : CFileListController(frame), m_list(list)
    {
        SetGroupingList(list);
        SetListWnd(list->GetSafeHwnd());
    }
    ~CmdController() override
    {
        // The fetcher is stopped while this class's overrides still exist, because once this
        // destructor ends virtual calls resolve to the base class. The list is detached next: it
        // belongs to the fixture, and tests with a loop attach the same list to a new controller
        // in the next round.
        StopFetcher(2000);
        SetGroupingList(nullptr);
    }
    // Replaces what is shown. The old groups are removed first, otherwise a second call would add
    // its entries behind the earlier ones. The list is then loaded from the same m_groups that the
    // controller looks entries up in, so rows and entries agree.
    void Show(const CDirRefTable& entries)
    {
        m_groups.RemoveAllGroups();
        m_groups.AddEntriesQuick(entries);
        Refill();
        m_list->Load(m_groups);
    }

protected:
    // When the controller itself reloads, the rows come from the same Load call as in Show, which
    // keeps the list in step with m_groups.
    void ListLoadRows() override { m_list->Load(m_groups); }

public:
    using CFileListController::LoadOverlayBitmaps;

protected:
    void ListResetContents() override {}

private:
    CmdRowList* m_list;
};

// Runs the change while the guard holds the option group's lock, so the callback should not ask
// for the same group again. If the lock yields null, the change is skipped without a failure.
// Callers that use this to read a value therefore start from a number such as 99, which would
// remain and fail the comparison.
template <class Group, class Change> void ChangeGroup(LockedSharedRef<Group> ref, Change change)
{
    auto guard = ref.GetGuard();
    if (Group* group = guard.Lock())
        change(*group);
}

class CommandsTest : public BrowserUiTest {
protected:
    // The variable is set before the manager exists. The desktop Trash lives under XDG_DATA_HOME,
    // so pointing it at the temporary folder keeps deleted test files out of the user's own Trash
    // and lets TrashFiles find them.
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", (m_dir.path() / "data").string().c_str(), 1);
        m_manager = std::make_unique<CDataManager>(CmdU16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
        // The callback ignores the path and returns a fixed value. It is installed before
        // InitRootsAndOnline, so it is in place if initialisation asks for a catalog.
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        fs::create_directories(Photos());
        m_frame = std::make_unique<CmdRecordingFrame>(m_manager.get());
        // The service is registered as a pointer to a fixture member, so TearDown has to clear it
        // before that member is destroyed.
        orquil::window::SetPromptService(&m_prompts);
    }
    // Undoes the process-wide settings first, then destroys the objects. Prompt service, key
    // provider, command services and show hook are reached through free or static functions and
    // would otherwise carry over into the next test.
    void TearDown() override
    {
        orquil::window::SetPromptService(nullptr);
        orquil::widgets::SetKeyStateProvider({});
        // The services hold lambdas that capture locals of the test body by reference. Those
        // locals are gone by now, so a service left installed would refer to dead variables.
        GetFileListCommandServices() = FileListCommandServices{};
        CGenericProgressDlg::SetShowHook({});
        m_frame.reset();
        m_manager.reset();
        // A variable that was unset before is unset again rather than set to an empty text, since
        // other code can tell the two apart.
        if (m_oldDataHome)
            ::setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    fs::path Photos() const { return m_dir.path() / "photos"; }
    // Writes the file if it does not exist yet and then asks the manager for its entry. For an
    // existing file the content argument is ignored, so a second call with the same name returns
    // an entry for the file as it stands.
    DirEntryRefCountPtr Entry(const std::string& name, const std::string& content = "x")
    {
        if (!fs::exists(Photos() / name))
            WriteFile(Photos() / name, content);
        return m_manager->GetDirEntryFromPath(CmdU16(Photos() / name), {});
    }
    // Builds numbered names from 0, so Entries(3, "s") gives s0.jpg, s1.jpg and s2.jpg in that
    // order. Different prefixes keep the sets within one test apart.
    CDirRefTable Entries(int count, const std::string& prefix = "p")
    {
        CDirRefTable table;
        for (int i = 0; i < count; ++i)
            table.Add(Entry(prefix + std::to_string(i) + ".jpg"));
        return table;
    }
    // The flags are captured by value because the provider stays installed after this function
    // returns. It remains until the next HoldKeys call or TearDown.
    static void HoldKeys(bool shift, bool ctrl)
    {
        orquil::widgets::SetKeyStateProvider([shift, ctrl](int key) {
            // A pressed key is reported by the high-order bit of the SHORT, as GetKeyState does.
            // Keys other than Shift and Ctrl read as released.
            const bool down = (key == VK_SHIFT && shift) || (key == VK_CONTROL && ctrl);
            return down ? SHORT(0x8000) : SHORT(0);
        });
    }
    fs::path TrashFiles() const { return m_dir.path() / "data" / "Trash" / "files"; }

    ScopedTempDir m_dir;
    // Read when the fixture is constructed, which is before SetUp overwrites the variable. The
    // text is copied into a std::string because the pointer from getenv may become invalid at the
    // next setenv.
    std::optional<std::string> m_oldDataHome = std::getenv("XDG_DATA_HOME")
                                                   ? std::optional<std::string>(std::getenv("XDG_DATA_HOME"))
                                                   : std::nullopt;
    std::unique_ptr<CDataManager> m_manager;
    std::unique_ptr<CmdRecordingFrame> m_frame;
    orquil::window::CScriptedPromptService m_prompts;
    CmdRowList m_list;
};

// ---- Sorting, selection size, hover ------------------------------------------------------------

TEST_F(CommandsTest, ColumnClicksFlipTheSortColumnAndStartOthersAscending)
{
    // Three columns, sorted by the first in descending order.
    ChangeGroup(m_frame->GetOptions()->GetFileListOptions(), [](CFileListOptions& o) {
        // The columns carry tags 4, 8 and 10 at positions 0, 1 and 2. Sorting by tag 4 in reverse
        // means that the state before the first click is column 0, descending.
        o.SetColumns({FileListColumnInfo{4, 1}, FileListColumnInfo{8, 1}, FileListColumnInfo{10, 1}});
        o.SetSortFieldTag(4);
        o.SortReverse = 1;
    });
    CmdController controller(m_frame.get(), &m_list);
    struct Step {
        int column;
        bool descending;
    };
    // The first click on column 0 flips descending to ascending. Column 1 is then entered from a
    // descending column and column 2 from an ascending one. Both start ascending, so a newly
    // chosen column does not take over or flip the old direction.
    const Step steps[] = {{0, false}, {0, true}, {1, false}, {1, true}, {1, false}, {2, false}, {2, true}, {1, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.column);
        controller.OnColumnClick(s.column);
        int column = -1;
        ASSERT_TRUE(controller.GetSortColumn(column));
        EXPECT_EQ(column, s.column);
        EXPECT_EQ(controller.IsSortDescending() != FALSE, s.descending);
    }
    // The eight clicks must have asked the frame for eight re-sorts, each with flag 0. A click
    // that re-sorted twice, or not at all, would change the length.
    EXPECT_EQ(m_frame->resorts, std::vector<int>(std::size(steps), 0));
}

TEST_F(CommandsTest, SelectionSizeSumsTheSelectedFilesAndHoverSetsThePreview)
{
    CmdController controller(m_frame.get(), &m_list);
    CDirRefTable rows;
    // Sizes 1000 and 234 add up to the expected 1234. The third file of 50 bytes stays unselected
    // and would make the sum 1284 if it were counted.
    rows.Add(Entry("a.jpg", std::string(1000, 'a')));
    rows.Add(Entry("b.jpg", std::string(234, 'b')));
    rows.Add(Entry("c.jpg", std::string(50, 'c')));
    controller.Show(rows);

    m_list.SelectItem(0, TRUE, FALSE);
    m_list.SelectItem(1, TRUE, FALSE);
    controller.OnSelectionChanged();
    EXPECT_EQ(controller.GetSelectedSize(), 1234);
    ASSERT_FALSE(m_frame->selectionCounts.empty());
    EXPECT_EQ(m_frame->selectionCounts.back(), 2);
    controller.ResetSelectedSize();
    EXPECT_EQ(controller.GetSelectedSize(), 0);

    // Hovering passes an entry to the frame, and the pair (-1, -1) passes a null entry that takes
    // the preview away. Both calls reach the frame, hence two recorded previews.
    controller.SetHoverPreviewItem(0, 2);
    controller.SetHoverPreviewItem(-1, -1);
    ASSERT_EQ(m_frame->previews.size(), 2u);
    EXPECT_TRUE(m_frame->previews[0]->IsSameEntry(rows.GetAt(2)) || m_frame->previews[0]->IsSameEntry(rows.GetAt(0)));
    EXPECT_TRUE(m_frame->previews[1].IsNull());
    EXPECT_EQ(controller.GetContextMenuID(), 410);
    EXPECT_EQ(controller.ReloadList(), 1);
}

// ---- Delete ------------------------------------------------------------------------------------

TEST_F(CommandsTest, DeleteFollowsTheTrashOptionAndTheModifierKeys)
{
    // gone and inTrash are separate because a permanent delete removes the file without leaving it
    // in the Trash. For a refused delete both are false.
    struct Case {
        const char* name;
        bool shift;
        bool ctrl;
        bool useTrash;
        bool confirm;
        int answer; // 0: no question expected
        bool gone;
        bool inTrash;
    };
    // The two keys act independently: Shift decides whether the Trash is used, Ctrl whether the
    // question is asked. Held together they delete permanently without a question, even with both
    // options on.
    const Case cases[] = {
        {"trash, asked, yes", false, false, true, true, IDYES, true, true},
        {"trash, asked, no", false, false, true, true, IDNO, false, false},
        {"shift bypasses the trash", true, false, true, true, IDYES, true, false},
        {"ctrl asks nothing", false, true, true, true, 0, true, true},
        {"shift and ctrl", true, true, true, true, 0, true, false},
        {"trash off, confirm off", false, false, false, false, 0, true, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Trash folder is shared by the cases, so each case gets its own name. With a repeated
        // name, a file trashed by an earlier case would satisfy or spoil the inTrash check.
        const std::string name = "del" + std::to_string(serial++) + ".jpg";
        DirEntryRefCountPtr entry = Entry(name, "keep me");
        ChangeGroup(m_frame->GetOptions()->GetFileOperationOptions(), [&](CFileOperationOptions& o) {
            o.UseRecycleBin = c.useTrash ? 1 : 0;
            o.ConfirmDelete = c.confirm ? 1 : 0;
        });
        HoldKeys(c.shift, c.ctrl);
        // The prompt service keeps the questions of earlier cases, so the difference from this
        // count is compared instead of the total.
        const std::size_t asked = m_prompts.Questions().size();
        // An answer is queued just for the cases that expect a question. The check for no pending
        // answers at the end of the round shows that it was used, and keeps it from answering the
        // next case.
        if (c.answer)
            m_prompts.QueueAnswer(c.answer);
        m_frame->deleted.clear();
        CmdController controller(m_frame.get(), &m_list);
        CDirRefTable one;
        one.Add(entry);
        const int result = controller.DeleteEntries(one);

        EXPECT_EQ(m_prompts.Questions().size() - asked, c.answer ? 1u : 0u);
        EXPECT_EQ(!fs::exists(Photos() / name), c.gone);
        EXPECT_EQ(fs::exists(TrashFiles() / name), c.inTrash);
        if (c.gone) {
            // DeleteEntries answers 0 when the delete was carried out and another value when the
            // user said No. The frame is told about the deletion in the first case but not in the
            // second.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(m_frame->deleted, std::vector<std::u16string>{CmdU16(Photos() / name)});
        } else {
            EXPECT_NE(result, 0);
            EXPECT_TRUE(m_frame->deleted.empty());
        }
        EXPECT_EQ(m_prompts.PendingAnswers(), 0u);
    }
}

TEST_F(CommandsTest, DeleteSelectedTakesTheSelectionAndNothingWithoutOne)
{
    CmdController controller(m_frame.get(), &m_list);
    CDirRefTable rows = Entries(3, "s");
    controller.Show(rows);
    // Shift and Ctrl together delete permanently and without a question, so no answer has to be
    // queued here.
    HoldKeys(true, true);
    controller.DeleteSelected();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fs::exists(Photos() / ("s" + std::to_string(i) + ".jpg")));
    m_list.SelectItem(1, TRUE, FALSE);
    // The entry is looked up through the controller before the delete, so the test checks the file
    // behind the selected row whatever order the rows are in. Its path is copied while the row
    // still exists.
    DirEntryRefCountPtr chosen = controller.GetEntry(0, 1);
    const fs::path chosenPath(chosen->GetPath());
    controller.DeleteSelected();
    EXPECT_FALSE(fs::exists(chosenPath));
    EXPECT_EQ(m_frame->deleted.size(), 1u);
}

// ---- Rename ------------------------------------------------------------------------------------

TEST_F(CommandsTest, RenameOfAVanishedItemStartsNothing)
{
    CmdController controller(m_frame.get(), &m_list);
    controller.Show(Entries(1, "r"));
    // One group with one entry is shown. Item 5 lies past the end of group 0, and group 3 does not
    // exist. Both must give 0 instead of reaching an entry.
    EXPECT_EQ(controller.RenameItem(0, 5, u"x.jpg"), 0);
    EXPECT_EQ(controller.RenameItem(3, 0, u"x.jpg"), 0);
    EXPECT_EQ(m_frame->fileOperations, 0);
    std::u16string path;
    // For an item past the end the path stays empty, and both permission questions are answered
    // with no.
    controller.GetItemPath(0, 7, path);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(controller.CanRenameItem(0, 7));
    EXPECT_FALSE(controller.CanEditItemName(0, 7));
}

TEST_F(CommandsTest, RenameSelectedThroughTheDialogKeepsAHiddenExtension)
{
    // With ShowLabels off RenameSelected goes through the renameDialog service. With it on, as in
    // the next test, the name is edited in the list.
    ChangeGroup(m_frame->GetOptions()->GetThumbnailOptions(), [](CThumbnailOptions& o) { o.ShowLabels = 0; });
    struct Case {
        const char* title; // what the list shows; empty: the whole file name
        const char16_t* typed;
        int answer;
        const char* expected; // the file's name afterwards
    };
    // When the title hides the extension, the old one is put back as it was written: "Beach"
    // becomes "Beach.JPG". When the title is the whole file name, the typed text replaces all of
    // it, so "other.jpg" ends in lower case.
    const Case cases[] = {
        {"IMG_1", u"Beach", IDOK, "Beach.JPG"},
        {"IMG_1", u"IMG_1", IDOK, "IMG_1.JPG"},  // unchanged title: no rename
        {"IMG_1", u"Beach", IDCANCEL, "IMG_1.JPG"},
        {"IMG_1", u"a/b", IDOK, "IMG_1.JPG"},    // refused by the name check
        {"", u"other.jpg", IDOK, "other.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The folder is emptied for each case, so that Entry writes a new IMG_1.JPG and the count
        // of files at the end concerns this case alone.
        fs::remove_all(Photos());
        fs::create_directories(Photos());
        DirEntryRefCountPtr entry = Entry("IMG_1.JPG");
        if (*c.title)
            entry->SetDisplayNameCached(orquil::text::Utf8ToUtf16(c.title));
        else
            entry->SetDisplayNameCached(u"IMG_1.JPG");
        std::u16string shown;
        int fullName = -1;
        // Stands in for the dialog: it notes what it was opened with, edits the name in place and
        // returns the button. The name is changed even for IDCANCEL, so that case also proves that
        // a cancelled edit is ignored.
        GetFileListCommandServices().renameDialog = [&](HWND, std::u16string& name, int full) {
            shown = name;
            fullName = full;
            name = c.typed;
            return c.answer;
        };
        CmdController controller(m_frame.get(), &m_list);
        CDirRefTable one;
        one.Add(entry);
        controller.Show(one);
        m_list.SelectItem(0, TRUE, FALSE);
        controller.RenameSelected();
        EXPECT_EQ(shown, *c.title ? orquil::text::Utf8ToUtf16(c.title) : u"IMG_1.JPG");
        // The last argument tells the dialog what it is editing: 1 for a complete file name, 0 for
        // a title without its extension.
        EXPECT_EQ(fullName, *c.title ? 0 : 1);
        EXPECT_TRUE(fs::exists(Photos() / c.expected));
        // Exactly one file may remain, so a rename that left the old name behind would fail even
        // though the expected name exists.
        EXPECT_EQ(std::distance(fs::directory_iterator(Photos()), fs::directory_iterator()), 1);
    }
}

TEST_F(CommandsTest, RenameSelectedWithLabelsShownOpensTheInPlaceEdit)
{
    ChangeGroup(m_frame->GetOptions()->GetThumbnailOptions(), [](CThumbnailOptions& o) { o.ShowLabels = 1; });
    bool dialogShown = false;
    GetFileListCommandServices().renameDialog = [&](HWND, std::u16string&, int) {
        dialogShown = true;
        return IDCANCEL;
    };
    CmdController controller(m_frame.get(), &m_list);
    controller.Show(Entries(3, "l"));
    controller.RenameSelected(); // no selection: nothing
    EXPECT_TRUE(m_list.renameRows.empty());
    m_list.SelectItem(2, TRUE, FALSE);
    controller.RenameSelected();
    // The in-place edit is seen through the recorded message, which names row 2. The single
    // element also shows that the earlier call without a selection added nothing.
    EXPECT_EQ(m_list.renameRows, std::vector<int>{2});
    EXPECT_FALSE(dialogShown);
}

// ---- New folder and paste -----------------------------------------------------------------------

TEST_F(CommandsTest, NewFolderNumbersATakenNameAndOpensItsRename)
{
    CmdController controller(m_frame.get(), &m_list);
    controller.NewFolder(); // no single folder: nothing
    EXPECT_TRUE(m_frame->added.empty());

    m_frame->singleFolder = m_manager->GetDirEntryFromPath(CmdU16(Photos()), {});
    // The plain name is taken on purpose, so the command has to move on to "New Folder (2)".
    fs::create_directories(Photos() / "New Folder");
    // The frame's own notification shows the new entry; here the list shows it at once.
    GetFileListCommandServices().broadcastAdded = [&](const DirEntryRefCountPtr&, const CDirRefTable& entries,
                                                      std::uint32_t flags) {
        // This service takes the place of the default broadcast, so the frame's vectors are filled
        // by hand. The new folder is shown third, behind n0.jpg and n1.jpg, and that is why the
        // rename is expected at row 2.
        m_frame->added.push_back(entries.GetAt(0)->GetPath());
        m_frame->addedFlags.push_back(flags);
        CDirRefTable shown = Entries(2, "n");
        shown.Add(entries.GetAt(0));
        controller.Show(shown);
    };
    controller.NewFolder();
    EXPECT_TRUE(fs::is_directory(Photos() / "New Folder (2)"));
    EXPECT_EQ(m_frame->added, std::vector<std::u16string>{CmdU16(Photos() / "New Folder (2)")});
    EXPECT_EQ(m_frame->addedFlags, std::vector<std::uint32_t>{1});
    // Running the event queue lets a rename that was posted rather than sent reach the list before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_list.renameRows, std::vector<int>{2});
}

TEST_F(CommandsTest, PastingFilesNeverOffersTheImage)
{
    CmdController controller(m_frame.get(), &m_list);
    DirEntryRefCountPtr target = m_manager->GetDirEntryFromPath(CmdU16(Photos()), {});
    int saveOffers = 0;
    bool pasteAnswer = true;
    // pasteAnswer is captured by reference, so changing it further down switches the same service
    // from success to failure.
    GetFileListCommandServices().pasteFiles = [&](const DirEntryRefCountPtr&) { return pasteAnswer; };
    GetFileListCommandServices().saveClipboardImage = [&](HWND, const std::u16string&, const std::u16string&,
                                                          std::u16string&) {
        // Returning false declines the offer after counting it, so no file is written in this part
        // of the test.
        ++saveOffers;
        return false;
    };
    // The clipboard holds a picture and a file address at once, as some programs supply them.
    // QMimeData is created with new and not deleted here because setMimeData hands its ownership
    // to the clipboard.
    auto* data = new QMimeData;
    data->setImageData(QImage(8, 8, QImage::Format_RGB32));
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((Photos() / "x.jpg").string()))});
    QGuiApplication::clipboard()->setMimeData(data);

    controller.PasteIntoFolder(target);
    EXPECT_EQ(saveOffers, 0);
    // Files that could not be pasted still are files: the image is not offered either.
    pasteAnswer = false;
    controller.PasteIntoFolder(target);
    EXPECT_EQ(saveOffers, 0);
    // A null target must simply be put up with. The total of 1 checked below also covers this
    // call, since an offer made here would raise it to 2.
    controller.PasteIntoFolder({});
    // A picture alone is offered.
    auto* picture = new QMimeData;
    picture->setImageData(QImage(8, 8, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(picture);
    controller.PasteIntoFolder(target);
    EXPECT_EQ(saveOffers, 1);

    // A saved picture over a shown file is a change; under a new name it is an addition.
    CDirRefTable shown;
    shown.Add(Entry("shown.png"));
    controller.Show(shown);
    std::u16string savedAs;
    GetFileListCommandServices().saveClipboardImage = [&](HWND, const std::u16string& folder,
                                                          const std::u16string& name, std::u16string& saved) {
        EXPECT_EQ(folder, CmdU16(Photos()));
        EXPECT_FALSE(name.empty());
        // Plays a save dialog in which the user picked savedAs: it writes the file, reports the
        // path and returns true. savedAs is read at call time, so each case can set its own name.
        saved = savedAs;
        WriteFile(fs::path(saved), "png");
        return true;
    };
    struct Case {
        const char* name;
        bool change;
    };
    // The saved path is compared with the shown files by exact case. "SHOWN.png" is therefore an
    // addition although shown.png is in the list, as fits a file system that tells the two names
    // apart.
    const Case cases[] = {{"shown.png", true}, {"fresh.png", false}, {"SHOWN.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        savedAs = CmdU16(Photos() / c.name);
        m_frame->changed.clear();
        m_frame->added.clear();
        controller.PasteIntoFolder(target);
        EXPECT_EQ(m_frame->changed, c.change ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(m_frame->added, c.change ? std::vector<std::u16string>{} : std::vector<std::u16string>{savedAs});
    }
}

TEST_F(CommandsTest, ClipboardFilesArePastedAndForeignListsRefused)
{
    CmdController controller(m_frame.get(), &m_list);
    fs::create_directories(m_dir.path() / "source");
    WriteFile(m_dir.path() / "source" / "one.jpg", "1");
    WriteFile(m_dir.path() / "source" / "two.jpg", "2");
    fs::create_directories(Photos() / "into");
    DirEntryRefCountPtr target = m_manager->GetDirEntryFromPath(CmdU16(Photos() / "into"), {});
    // Builds the address without looking at the disk, so it serves for the missing file as well as
    // for the two real ones.
    auto local = [&](const std::string& name) {
        return QUrl::fromLocalFile(QString::fromStdString((m_dir.path() / "source" / name).string()));
    };
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool pasted;
    };
    const QString relative = QStringLiteral("file:") + QString::fromStdString("source/one.jpg");
    // Once resolved, this path leads to the existing one.jpg. Its refusal therefore comes from the
    // ".." in it and not from a missing file.
    const QString dotted =
        QString::fromStdString("file://" + (m_dir.path() / "source" / ".." / "source" / "one.jpg").string());
    QList<QUrl> many;
    // Each of the 10001 addresses names a good file, so the refusal has to come from the list as a
    // whole.
    for (int i = 0; i < 10001; ++i)
        many.push_back(local("one.jpg"));
    // The refused lists come first and the one that is pasted comes last. The target folder is
    // thus still empty during the refusals, and the existence of the files can be compared
    // directly with pasted. The mixed case shows that one bad address refuses the whole list,
    // including its good file.
    const Case cases[] = {
        {"a web address", {QUrl(QStringLiteral("https://example.com/a.jpg"))}, false},
        {"a relative path", {QUrl(relative)}, false},
        {"a dotted path", {QUrl(dotted)}, false},
        {"a missing file", {local("none.jpg")}, false},
        {"a file and a web address", {local("one.jpg"), QUrl(QStringLiteral("https://example.com/b.jpg"))}, false},
        {"too many", many, false},
        {"two files", {local("one.jpg"), local("two.jpg")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* data = new QMimeData;
        data->setUrls(c.urls);
        QGuiApplication::clipboard()->setMimeData(data);
        m_frame->added.clear();
        EXPECT_EQ(controller.PasteClipboardFiles(target), c.pasted);
        EXPECT_EQ(fs::exists(Photos() / "into" / "one.jpg"), c.pasted);
        EXPECT_EQ(fs::exists(Photos() / "into" / "two.jpg"), c.pasted);
        EXPECT_EQ(m_frame->added.size(), c.pasted ? 2u : 0u);
    }
    // Copies keep their sources.
    EXPECT_TRUE(fs::exists(m_dir.path() / "source" / "one.jpg"));
}

// ---- Ratings and labels ------------------------------------------------------------------------

TEST_F(CommandsTest, RatingsAndLabelsShowProgressPastFiftyAndAskAboutFolders)
{
    CmdController controller(m_frame.get(), &m_list);
    int progressShown = 0;
    // The hook counts the progress dialogs. Ten entries must not open one and sixty must, so the
    // two calls lie on either side of the limit of fifty.
    CGenericProgressDlg::SetShowHook([&](CGenericProgressDlg&) { ++progressShown; });

    const CDirRefTable ten = Entries(10, "t");
    controller.ApplyRatingToEntries(3, ten);
    EXPECT_EQ(progressShown, 0);
    for (int i = 0; i < ten.GetCount(); ++i)
        EXPECT_EQ(ten.GetAt(i)->GetAsset()->GetRating(1), 3) << i;

    // The label is stored as text and read back through the mapper, so the names have to be loaded
    // before a label is applied or looked up.
    GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    const CDirRefTable sixty = Entries(60, "s");
    controller.ApplyLabelToEntries(2, sixty);
    EXPECT_EQ(progressShown, 1);
    for (int i = 0; i < sixty.GetCount(); ++i) {
        std::u16string label;
        sixty.GetAt(i)->GetAsset()->GetLabel(label, 1);
        EXPECT_EQ(GetColorLabelMapper().GetLabelIndex(label), 2) << i;
    }
    EXPECT_EQ(m_frame->changed, (std::vector<int>{10, 60}));

    // Values outside 0-5 change nothing.
    controller.ApplyRatingToEntries(9, ten);
    controller.ApplyRatingToEntries(-1, ten);
    EXPECT_EQ(ten.GetAt(0)->GetAsset()->GetRating(1), 3);

    // A folder asks first: Cancel changes nothing, Yes rates its contents.
    fs::create_directories(Photos() / "inner");
    WriteFile(Photos() / "inner" / "deep.jpg", "x");
    DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(CmdU16(Photos() / "inner"), {});
    // The file inside the folder is fetched on its own, so its rating can be read although the
    // table passed to the command holds just the folder.
    DirEntryRefCountPtr deep = m_manager->GetDirEntryFromPath(CmdU16(Photos() / "inner" / "deep.jpg"), {});
    CDirRefTable withFolder;
    withFolder.Add(folder);
    withFolder.Add(ten.GetAt(0));
    // The vector already has entries from the calls above, so the size before the question is kept
    // and compared with the size after Cancel.
    const int changesBefore = static_cast<int>(m_frame->changed.size());
    m_prompts.QueueAnswer(IDCANCEL);
    controller.ApplyRatingToEntries(5, withFolder);
    EXPECT_EQ(ten.GetAt(0)->GetAsset()->GetRating(1), 3);
    EXPECT_EQ(deep->GetAsset()->GetRating(1), 0);
    EXPECT_EQ(static_cast<int>(m_frame->changed.size()), changesBefore);
    ASSERT_FALSE(m_prompts.Questions().empty());
    // The mask removes the icon and default-button bits, leaving the set of buttons for
    // comparison.
    EXPECT_EQ(m_prompts.Questions().back().type & MB_TYPEMASK, MB_YESNOCANCEL);

    m_prompts.QueueAnswer(IDYES);
    const int shownBefore = progressShown;
    controller.ApplyRatingToEntries(5, withFolder);
    // Two files are rated here, far below fifty, yet progress is shown because a folder is among
    // the entries.
    EXPECT_EQ(progressShown, shownBefore + 1);
    EXPECT_EQ(ten.GetAt(0)->GetAsset()->GetRating(1), 5);
    EXPECT_EQ(deep->GetAsset()->GetRating(1), 5);
}

// ---- Overlay mode and preset -------------------------------------------------------------------

TEST_F(CommandsTest, OverlayModeAndPresetCyclesFollowTheirTables)
{
    CmdController controller(m_frame.get(), &m_list);
    auto thumbs = m_frame->GetOptions()->GetThumbnailOptions();
    // Reads through ChangeGroup. The start value 99 is no mode used here, so it would show up if
    // the group could not be locked.
    auto mode = [&] {
        DWORD m = 99;
        ChangeGroup(thumbs, [&](CThumbnailOptions& o) { m = o.OverlayIconMode; });
        return m;
    };
    auto preset = [&] {
        DWORD p = 99;
        ChangeGroup(thumbs, [&](CThumbnailOptions& o) { p = o.OverlayIconPreset; });
        return p;
    };
    struct Step {
        DWORD from;
        bool forward;
        DWORD to;
    };
    // Backward runs 0, 1, 3, 0 and forward runs 0, 3, 1, 0. A mode outside the cycle, such as 7,
    // goes to 3 in either direction.
    const Step modeSteps[] = {{0, false, 1}, {1, false, 3}, {3, false, 0}, {0, true, 3}, {3, true, 1},
                              {1, true, 0},  {7, true, 3},  {7, false, 3}};
    for (const Step& s : modeSteps) {
        SCOPED_TRACE(testing::Message() << s.from << " " << s.forward);
        ChangeGroup(thumbs, [&](CThumbnailOptions& o) { o.OverlayIconMode = s.from; });
        controller.CycleOverlayIconMode(s.forward);
        EXPECT_EQ(mode(), s.to);
    }
    // Three times forward from 0 passes 3, 1 and 0.
    ChangeGroup(thumbs, [](CThumbnailOptions& o) { o.OverlayIconMode = 0; });
    std::vector<DWORD> passed;
    for (int i = 0; i < 3; ++i) {
        controller.CycleOverlayIconMode(true);
        passed.push_back(mode());
    }
    EXPECT_EQ(passed, (std::vector<DWORD>{3, 1, 0}));

    // Mode 2 goes back to the saved mode.
    ChangeGroup(thumbs, [](CThumbnailOptions& o) {
        o.OverlayIconMode = 2;
        o.OverlayIconModeSaved = 3;
    });
    controller.CycleOverlayIconMode(true);
    EXPECT_EQ(mode(), 3u);

    // The preset: from mode 1 into mode 2 with the stored preset, then on to the next.
    ChangeGroup(thumbs, [](CThumbnailOptions& o) {
        o.OverlayIconMode = 1;
        o.OverlayIconPreset = 4;
    });
    // The first call only enters mode 2 and leaves preset 4 alone. The second finds mode 2 active
    // and moves on to 5, so false counts upward here.
    controller.CycleOverlayPreset(false);
    EXPECT_EQ(mode(), 2u);
    EXPECT_EQ(preset(), 4u);
    controller.CycleOverlayPreset(false);
    EXPECT_EQ(preset(), 5u);
    // One step with false leads on from 7, the first step with true leads back to it, and the
    // second goes down to 6.
    ChangeGroup(thumbs, [](CThumbnailOptions& o) { o.OverlayIconPreset = 7; });
    controller.CycleOverlayPreset(false);
    controller.CycleOverlayPreset(true);
    controller.CycleOverlayPreset(true);
    EXPECT_EQ(preset(), 6u);
    // Entering mode 2 from mode 1 has stored 1 over the 3 saved earlier. This is the mode that a
    // later CycleOverlayIconMode call returns to.
    DWORD saved = 0;
    ChangeGroup(thumbs, [&](CThumbnailOptions& o) { saved = o.OverlayIconModeSaved; });
    EXPECT_EQ(saved, 1u);
    EXPECT_TRUE(IsScreenMessageShown(22732));
}

TEST_F(CommandsTest, ModeZeroMessageShowsTheOverlayImagesCrossedOut)
{
    const bool bundle = orquil::lang::LoadBundle(ORQUIL_COMMANDS_LANGUAGE_BUNDLE);
    ASSERT_TRUE(bundle);
    CmdController controller(m_frame.get(), &m_list);
    controller.ResetOverlayOrder();
    controller.LoadOverlayBitmaps();
    auto thumbs = m_frame->GetOptions()->GetThumbnailOptions();
    ChangeGroup(thumbs, [](CThumbnailOptions& o) { o.OverlayIconMode = 1; });
    // The image for mode 1 serves as the reference: equal sizes let the same cells be examined in
    // both images.
    const QImage plain = controller.BuildOverlayModeImage();
    ChangeGroup(thumbs, [](CThumbnailOptions& o) { o.OverlayIconMode = 0; });
    const QImage crossed = controller.BuildOverlayModeImage();
    ASSERT_FALSE(crossed.isNull());
    EXPECT_EQ(crossed.height(), 32);
    EXPECT_EQ(crossed.width() % 32, 0);
    EXPECT_EQ(crossed.size(), plain.size());
    // Every cell has the grey line on its diagonal.
    for (int cell = 0; cell < crossed.width() / 32; ++cell) {
        // Cells are 32 pixels wide, so cell 2 is sampled at x = 2 * 32 + 16 = 80 and y = 16. That
        // is the middle of the cell, where its diagonal passes.
        const QColor middle = crossed.pixelColor(cell * 32 + 16, 16);
        EXPECT_EQ(middle.alpha(), 255) << cell;
        EXPECT_NEAR(middle.red(), 100, 12) << cell;
        EXPECT_NEAR(middle.green(), 100, 12) << cell;
        EXPECT_NEAR(middle.blue(), 100, 12) << cell;
    }
    m_list.show();
    controller.CycleOverlayIconMode(false); // 0 -> 1
    // The mode is set to 3 by hand because a backward step from there ends at 0, the mode whose
    // message is to be looked at.
    ChangeGroup(thumbs, [](CThumbnailOptions& o) { o.OverlayIconMode = 3; });
    controller.CycleOverlayIconMode(false); // 3 -> 0, the crossed images
    ASSERT_TRUE(IsScreenMessageShown(22732));
    QWidget* shown = GetScreenMessageWidget(22732);
    ASSERT_NE(shown, nullptr);
    // The pictures are written when the variable names a folder. They are for viewing and have no
    // effect on the result of the test.
    if (const char* out = std::getenv("ORQUIL_SCREENSHOT_DIR")) {
        shown->grab().save(QString::fromStdString((fs::path(out) / "overlay-mode-0.png").string()));
        crossed.scaled(crossed.size() * 4).save(QString::fromStdString((fs::path(out) / "overlay-mode-0-strip.png").string()));
    }
    // Mode 1 shows the images themselves: no cell is crossed out, and they are not blank.
    int crossedInPlain = 0;
    bool anyOpaque = false;
    for (int cell = 0; cell < plain.width() / 32; ++cell) {
        const QColor middle = plain.pixelColor(cell * 32 + 16, 16);
        // The same grey and the same tolerance of 12 as above, used the other way round: a centre
        // that matches counts as crossed out, and none may match.
        crossedInPlain += middle.alpha() == 255 && std::abs(middle.red() - 100) < 12 &&
                                  std::abs(middle.green() - 100) < 12 && std::abs(middle.blue() - 100) < 12
                              ? 1
                              : 0;
        // Scans one column of the cell, 8 pixels from its left edge, over the full height. A
        // single pixel with some opacity in one of the cells is enough.
        for (int y = 0; y < 32; ++y)
            anyOpaque = anyOpaque || plain.pixelColor(cell * 32 + 8, y).alpha() > 0;
    }
    EXPECT_EQ(crossedInPlain, 0);
    EXPECT_TRUE(anyOpaque);
    // The message is addressed by number and not held by the test, so it is taken down here
    // instead of staying on screen for later tests.
    HideScreenMessage(22732);
    EXPECT_FALSE(IsScreenMessageShown(22732));
    orquil::lang::UnloadBundle();
}

} // namespace
} // namespace orquil::test
