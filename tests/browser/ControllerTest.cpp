// The browser's file-list controller over a recording frame and a plain grouped list: the frame's
// notifications, the end of a browse, activation, the entry-to-row map, selection by IDs and
// the answers about cells.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "GroupTableRowList.h"
#include "browser/CFileListController.h"
#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/CGroupTable.h"
#include "filemodel/AssetRecord.h"
#include "filemodel/browse/BrowseParams.h"
#include "imageio/FileListViewSettings.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestSupport.h"
#include "ui/CGroupingListCtrl.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdint>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

/// A frame that records what the controller asks of it.
class CtlRecordingFrame final : public FakeBrowserFrame {
public:
    // Returns the address of the frame's own scope, so a test that edits `scope` changes what the
    // controller reads through the frame. The pointer holds only as long as the frame lives.
    CViewFilter* GetViewFilter() override { return &scope; }
    void BrowseFolders(const CDirRefTable& folders, int, int) override
    {
        // Paths pile up over all calls and nothing clears them, so a test that browses twice
        // expects two elements here, in the order of the calls.
        for (int i = 0; i < folders.GetCount(); ++i)
            browsed.push_back(folders.GetAt(i)->GetPath());
    }
    void OpenViewer(CDirRefTable entries, int index, int several, int, int, int, int) override
    {
        // The arguments of the last call overwrite those before, while the number of opens adds
        // up. Compare `viewerOpens` first, since the other three may be left from an earlier open.
        viewerEntries = entries.GetCount();
        viewerIndex = index;
        viewerSeveral = several;
        ++viewerOpens;
    }
    // Grows over the life of the frame, which outlasts the controllers a test makes in a loop.
    // Tests therefore compare the difference around one notification.
    void HideStatusOverlay() override { ++statusOverlayHides; }
    void GetScopeFolders(CDirRefTable& folders, int) override { folders = scope.GetFolders(); }

    CViewFilter scope;
    std::vector<std::u16string> browsed;
    int viewerOpens = 0;
    int viewerEntries = 0;
    // Starts at -1 so that an index of 0 proves a viewer was opened with it.
    int viewerIndex = -1;
    BOOL viewerSeveral = FALSE;
    int statusOverlayHides = 0;
};

/// A grouped list that loads the controller's group table as the list window does and keeps the
/// messages it was sent.
class CtlRowList final : public GroupTableRowList {
public:
    // With this setting each group of a grouped table takes one row for its header, so the entries
    // of the first group start at row 1. An ungrouped table has no header and starts at row 0.
    CtlRowList() : GroupTableRowList(GroupHeaderRows::WhenGrouped) {}

    // Records the list's own messages and then lets the list handle them, so the selection, the
    // focus and the repaints still take their course while a test counts the messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only the 0x40 codes from WM_USER up are kept; ordinary window messages would only
        // clutter the record. The parameter goes through a signed type of the same width before it
        // is narrowed, so a row of -1 comes back as -1.
        if (message >= WM_USER && message < WM_USER + 0x40)
            received.push_back({message, static_cast<int>(static_cast<intptr_t>(wParam))});
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const auto& m : received)
            n += m.first == message ? 1 : 0;
        return n;
    }
    // Gives the first parameter of each such message in order of arrival, repeats included: two
    // repaints of row 1 give {1, 1}. Sort the result before comparing it where the order does not
    // matter.
    std::vector<int> RowsOf(UINT message) const
    {
        std::vector<int> rows;
        for (const auto& m : received)
            if (m.first == message)
                rows.push_back(m.second);
        return rows;
    }
    // Pairs of message code and first parameter. Posted messages get here only once events are
    // processed, so pump before reading this and before clearing it.
    std::vector<std::pair<UINT, int>> received;
};

/// The controller with its list calls going to the test list, and what it asked the list recorded.
class CtlTestController final : public CFileListController {
public:
    // The list may be null. The controller then runs without a window, which is enough for tests
    // of the map, the options and the scope; the overrides below check for it.
    CtlTestController(IBrowser* frame, CtlRowList* list) : CFileListController(frame), m_list(list)
    {
        if (list) {
            SetGroupingList(list);
            SetListWnd(list->GetSafeHwnd());
        }
    }
    // The list belongs to the fixture and outlives the controller, so the controller lets go of it
    // here, and a loop can then attach a new controller to the same list.
    ~CtlTestController() override
    {
        // Comes first, while the object is still a CtlTestController: a list call made during the
        // stop still reaches the overrides below. Once this body has ended, virtual calls go to
        // the base class.
        StopFetcher(2000);
        SetGroupingList(nullptr);
    }

    // Gives tests the controller's real table to fill. After a change they call Refill or
    // OnBrowseFinished, which bring the entry map in line with the table.
    CGroupTable& Groups() { return m_groups; }
    using CFileListController::SortGroupsWithScope;

    // One element for each call, in order. The last one tells whether the indicator is now on; the
    // first tells what a browse end did with it before anything else.
    std::vector<bool> busy;
    int resets = 0;
    int loads = 0;
    // The arguments of one request for the text of an empty list, kept as they came so that a test
    // can check each of them.
    struct EmptyText {
        UINT id;
        bool redraw;
        bool icon;
        int parameter;
    };
    std::vector<EmptyText> emptyTexts;
    int gammaApplications = 0;
    int fades = 0;

protected:
    // Loads the rows from the controller's own groups, so the list's rows and the entry map come
    // from the same table. Without a list only the counter moves.
    void ListLoadRows() override
    {
        ++loads;
        if (m_list)
            m_list->Load(m_groups);
    }
    // Stands in for the list window's reset: it counts, empties the test list and brings the map
    // up to date, in that order.
    void ListResetContents() override
    {
        ++resets;
        if (m_list)
            m_list->Clear();
        // Rebuilds the map from the groups as they are now. Without it, lookups after a reset
        // could still give rows that the emptied list no longer has.
        Refill();
    }
    // Recorded only; nothing is drawn. The same goes for the empty text, the gamma and the fade
    // below.
    void ListShowBusyIndicator(bool show) override { busy.push_back(show); }
    void ListSetEmptyText(UINT id, bool redraw, bool icon, int parameter) override
    {
        emptyTexts.push_back({id, redraw, icon, parameter});
    }
    void ListSetDisplayGamma() override { ++gammaApplications; }
    void ListFadeInRows() override { ++fades; }

private:
    // Not owned, and null for a controller made without a list.
    CtlRowList* m_list;
};

// Delivers what the controller and the list have posted. Call it before counting posted messages,
// and before clearing the record, or late ones land in the next count.
void PumpControllerPosts()
{
    // Several passes, so that a message posted while another is being handled still has a pass to
    // arrive in.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Gives each test a temporary folder on disk, a manager that makes entries for it, and a frame
// whose scope is just that folder. The list is shared by all controllers a test makes, so what one
// case leaves selected is there for the next unless it is cleared.
class ControllerTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        m_folder = m_manager.Folder(U16(m_dir.path()));
        // Makes the temporary folder the whole scope, so entries reported for `m_folder` count as
        // in scope and those of another folder do not.
        m_frame.scope.SetFolders(Table({m_folder}));
    }

    static CDirRefTable Table(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        CDirRefTable table;
        for (const auto& e : entries)
            table.Add(e);
        return table;
    }

    // Gives the entry of a file in the temporary folder and creates the file when it is missing.
    DirEntryRefCountPtr File(const std::string& name)
    {
        // A file already there is left untouched, so a test can write its own content first. The
        // folder-row test writes 3000 bytes to beach.jpg and then asks for the entry; a rewrite
        // here would leave a single byte.
        if (!std::filesystem::exists(m_dir.path() / name))
            WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }
    // Can be called for a directory that already exists: create_directories accepts that and the
    // entry is looked up as before.
    DirEntryRefCountPtr SubFolder(const std::string& name)
    {
        std::filesystem::create_directories(m_dir.path() / name);
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }
    // The names are the prefix, the number and .jpg, so Files(2, "old") means old0.jpg and
    // old1.jpg. Another prefix gives other files; the same prefix gives the same files again.
    CDirRefTable Files(int count, const std::string& prefix = "f")
    {
        CDirRefTable files;
        for (int i = 0; i < count; ++i)
            files.Add(File(prefix + std::to_string(i) + ".jpg"));
        return files;
    }

    /// Shows the entries ungrouped, as a finished browse does.
    void Show(CtlTestController& controller, const CDirRefTable& entries)
    {
        // Emptied first, since AddEntriesQuick adds to what is there; a second Show in a loop
        // would otherwise pile its entries on those of the first.
        controller.Groups().RemoveAllGroups();
        controller.Groups().AddEntriesQuick(entries);
        controller.OnBrowseFinished(false, false, {}, {});
        PumpControllerPosts();
        // Cleared after the pump, not before it, so that the messages of this setup do not count
        // among those a test provokes later.
        m_list.received.clear();
    }

    // The ID is the key of the entry map, of the saved selections and of SelectByIDs, which is why
    // tests compare IDs rather than entries.
    static std::int32_t Id(const DirEntryRefCountPtr& e) { return e->GetUniqueID(); }
    /// The first row of the entry (the scope's sorter orders the rows).
    static int RowOf(CtlTestController& controller, const DirEntryRefCountPtr& e)
    {
        // An entry that is not in the map gives -1. In an ungrouped list the row is also the
        // item's index, and some tests use it as such.
        CSortedIntArray rows;
        return controller.GetEntryMap().Lookup(Id(e), rows) ? rows.Values().front() : -1;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // list and the frame go before the folder's entry, the manager and, at the end, the directory
    // itself.
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    CtlRecordingFrame m_frame;
    CtlRowList m_list;
};

// ---- Entry-to-row map ------------------------------------------------------------------------

TEST_F(ControllerTest, RefillMapsItemsToRowsPastEachGroupHeader)
{
    CtlTestController controller(&m_frame, &m_list);
    // With a grouping tag, folders and files fall into two groups.
    const CDirRefTable folders = Table({SubFolder("a"), SubFolder("b"), SubFolder("c")});
    const CDirRefTable files = Files(2);
    CGroupTable& groups = controller.Groups();
    // Group entries only after the tag is set: the five entries added below fall into groups as
    // they come in.
    groups.SetTag(0);
    CDirRefTable all = folders;
    for (int i = 0; i < files.GetCount(); ++i)
        all.Add(files.GetAt(i));
    groups.AddEntriesQuick(all);
    ASSERT_EQ(groups.GetGroupCount(), 2);
    controller.Refill();

    // Gives all rows of an entry, not just the first. The array is new for each call, so rows of
    // one entry cannot show up in the answer for another.
    auto rowsOf = [&](const DirEntryRefCountPtr& e) {
        CSortedIntArray rows;
        controller.GetEntryMap().Lookup(Id(e), rows);
        return rows.Values();
    };
    // Walks the groups in the order the list shows them. Row 0 is the first header, the three
    // folders take rows 1 to 3, row 4 is the second header and the two files take rows 5 and 6.
    std::vector<int> seen;
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < groups.GetGroupEntryCount(g, true); ++i)
            for (int row : rowsOf(groups.GetEntry(g, i)))
                seen.push_back(row);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 5, 6}));
    // The count is of entries alone: the two header rows would make it seven.
    EXPECT_EQ(controller.GetItemCount(TRUE), 5);
    EXPECT_EQ(controller.GetItemCount(FALSE), 2);

    // An entry shown in a second group maps to both rows; ungrouped, item i is row i.
    groups.InsertEntry(1, 0, groups.GetEntry(0, 1));
    controller.Refill();
    // The entry is second in group 0, which is row 2, and was put at the front of group 1, whose
    // header is row 4, which makes it row 5 as well.
    EXPECT_EQ(rowsOf(groups.GetEntry(0, 1)), (std::vector<int>{2, 5}));

    // No list and no tag: there is one group and no header row, so the second file is found at row
    // 1.
    CtlTestController flat(&m_frame, nullptr);
    flat.Groups().AddEntriesQuick(files);
    flat.Refill();
    CSortedIntArray rows;
    ASSERT_TRUE(flat.GetEntryMap().Lookup(Id(files.GetAt(1)), rows));
    EXPECT_EQ(rows.Values(), std::vector<int>{1});
}

TEST_F(ControllerTest, RefillLaysOutTheGroupsFlatWhetherTheyShrinkOrGrow)
{
    CtlTestController controller(&m_frame, nullptr);
    CGroupTable& groups = controller.Groups();
    const CDirRefTable few = Files(5, "few");
    groups.AddEntriesQuick(few);
    controller.Refill();
    // Compares the controller's flat table with group 0 slot by slot. That covers the whole table
    // only because no tag is set and all entries are in one group.
    auto flatMatchesGroups = [&] {
        const int count = groups.GetTotalEntryCount(true);
        for (int i = 0; i < count; ++i)
            if (!(controller.GetEntryAt(i) == groups.GetEntry(0, i)))
                return false;
        // The slot just past the last entry must be null, which catches entries left over when the
        // table shrinks.
        return controller.GetEntryAt(count).IsNull();
    };
    EXPECT_TRUE(flatMatchesGroups());
    const DirEntryRefCountPtr kept = few.GetAt(0);
    // Taken after `kept` has its own reference, so that reference is part of both counts. A refill
    // that added references without giving up the old ones would raise the second count.
    const int held = kept.UseCount();
    controller.Refill();
    EXPECT_EQ(kept.UseCount(), held) << "a refill of the same groups holds each entry once";

    // Fewer entries: the slots past them let go of theirs.
    const DirEntryRefCountPtr dropped = few.GetAt(4);
    // Counted while the groups and the flat table both still hold the entry.
    const int droppedHeld = dropped.UseCount();
    // The table built for this call also holds references, but it is gone at the end of the
    // statement and does not disturb the count below.
    groups.RemoveEntries(Table({few.GetAt(3), dropped}));
    controller.Refill();
    EXPECT_TRUE(flatMatchesGroups());
    // Two references fewer: one given up by the group table when the entry was removed, the other
    // by the flat table when it was refilled.
    EXPECT_EQ(dropped.UseCount(), droppedHeld - 2) << "neither the groups nor the flat table hold it";

    // More entries than the flat table has room for.
    groups.AddEntriesQuick(Files(100, "many"));
    controller.Refill();
    // Five entries, less the two removed, plus the hundred added.
    EXPECT_EQ(controller.GetItemCount(TRUE), 103);
    EXPECT_TRUE(flatMatchesGroups());
}

TEST_F(ControllerTest, ThumbnailReadyRepaintsEveryVisibleRowOfTheEntry)
{
    CtlTestController controller(&m_frame, &m_list);
    CGroupTable& groups = controller.Groups();
    groups.SetTag(0);
    const DirEntryRefCountPtr shared = File("shared.jpg");
    groups.AddEntriesQuick(Table({SubFolder("d1"), shared}));
    // Puts the file into the folder group too, right after d1, so the same entry has a row in both
    // groups. With the headers at rows 0 and 3, those are rows 2 and 4.
    groups.InsertEntry(0, 1, shared);
    m_frame.scope.SetGroupTag(0, false);
    controller.Refill();
    m_list.Load(groups);
    // The list was loaded directly here and no browse ended, so the visible range is worked out by
    // hand. The assertion below it makes sure that row 2 counts as visible, without which a
    // missing repaint would prove nothing.
    m_list.ComputeVisibleRange(0, TRUE);
    ASSERT_TRUE(m_list.IsInVisibleRange(2));
    m_list.received.clear();

    controller.OnThumbnailReady(Id(shared));
    PumpControllerPosts();
    std::vector<int> rows = m_list.RowsOf(GLM_REDRAWITEM);
    // Only which rows are repainted matters, not their order, while the map's rows come sorted.
    std::sort(rows.begin(), rows.end());
    std::vector<int> expected;
    CSortedIntArray mapped;
    ASSERT_TRUE(controller.GetEntryMap().Lookup(Id(shared), mapped));
    // Two rows for one ID, so a handler that stopped at the first one would fail the next check.
    EXPECT_EQ(mapped.GetSize(), 2);
    EXPECT_EQ(rows, mapped.Values());

    // Rows outside the visible range are left alone; an unknown entry repaints nothing.
    m_list.received.clear();
    // An ID that no entry in the map has.
    controller.OnThumbnailReady(-77);
    PumpControllerPosts();
    EXPECT_EQ(m_list.Count(GLM_REDRAWITEM), 0);
}

// ---- Selection by IDs --------------------------------------------------------------------------

TEST_F(ControllerTest, SelectByIdsSelectsEveryRowAndFocusesAsAsked)
{
    CtlTestController controller(&m_frame, &m_list);
    const CDirRefTable files = Files(5);
    Show(controller, files);
    const auto id = [&](int i) { return Id(files.GetAt(i)); };

    // The numbers in `ids` and `selected` can be the same ones because the list is ungrouped and
    // f0.jpg to f4.jpg sort in that order: file i is in row i.
    struct Case {
        std::vector<int> ids;
        // A file's index, turned into its ID below, unless `focusIsRow` is set or the number is
        // negative; then it is passed on unchanged.
        int focus;
        bool focusIsRow;
        std::vector<int> selected;
        int focusRow;
    };
    const Case cases[] = {
        {{1, 3}, 3, false, {1, 3}, 3}, // the focus entry among the keys
        {{1, 3}, 4, false, {1, 3}, 4}, // the focus entry not selected still takes the focus
        {{0, 2}, 4, true, {0, 2}, 4},  // a row number
        {{2}, -1, false, {2}, -1},     // no focus: the list's own stays
        {{}, 1, false, {}, 1},         // nothing to select
    };
    for (const Case& c : cases) {
        // Each case starts without a focus. The case that asks for none expects -1, and would
        // otherwise see the row the case before it had focused.
        m_list.SetFocusItem(-1);
        // SelectByIDs takes a map, and each ID is stored under itself, the same form a selection
        // snapshot uses.
        std::map<int, int> ids;
        for (int i : c.ids)
            ids[id(i)] = id(i);
        // For {1, 3} with focus 4 this passes the ID of the fifth file, for {0, 2} with
        // `focusIsRow` the plain row 4; both end up on row 4.
        const int focus = c.focusIsRow || c.focus < 0 ? c.focus : id(c.focus);
        controller.SelectByIDs(ids, focus, c.focusIsRow);
        EXPECT_EQ(m_list.Selected(), c.selected);
        EXPECT_EQ(m_list.GetFocusRow(), c.focusRow) << c.focus;
        // The anchor has to follow the focus, or a range the user extends next would start from an
        // old row.
        if (c.focusRow >= 0) {
            EXPECT_EQ(m_list.GetAnchorRow(), c.focusRow);
        }
    }
    PumpControllerPosts();
    // Only a lower bound: five calls were made, and this test does not settle how many messages
    // they add up to.
    EXPECT_GE(m_list.Count(GLM_SELCHANGED), 1);
    EXPECT_GE(m_list.Count(GLM_REDRAW), 1);
}

TEST_F(ControllerTest, RestoreSavedSelectionPrefersThePendingSnapshot)
{
    CtlTestController controller(&m_frame, &m_list);
    const CDirRefTable files = Files(4);
    Show(controller, files);

    // Saved from the list, then restored after a reload.
    m_list.SelectItem(1, FALSE, FALSE);
    // Adds to the selection instead of replacing it, so rows 1 and 2 are both selected. The tests
    // rely on this wherever they select several rows one by one, and clear the selection when they
    // want to start anew.
    m_list.SelectItem(2, FALSE, FALSE);
    m_list.SetFocusItem(2);
    controller.SaveSelection();
    EXPECT_TRUE(controller.GetSavedSelection().valid);
    EXPECT_EQ(controller.GetSavedSelection().focus, Id(files.GetAt(2)));
    m_list.ClearSelection();
    controller.RestoreSavedSelection(true);
    EXPECT_EQ(m_list.Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_list.GetFocusRow(), 2);
    // Restoring uses the snapshot up: it becomes invalid and its focus goes back to -1, so the
    // same selection is not brought back a second time.
    EXPECT_FALSE(controller.GetSavedSelection().valid);
    EXPECT_EQ(controller.GetSavedSelection().focus, -1);

    // A valid pending snapshot wins and is emptied; an invalid one leaves the saved one be used.
    SelectionSnapshot pending;
    pending.ids[Id(files.GetAt(3))] = Id(files.GetAt(3));
    pending.focus = Id(files.GetAt(3));
    pending.valid = true;
    // Rows 1 and 2 are still selected from the restore above, so rows 0, 1 and 2 are saved here.
    // That only row 3 is selected afterwards shows that the pending snapshot replaced both the
    // saved and the current selection.
    m_list.SelectItem(0, FALSE, FALSE);
    controller.SaveSelection();
    controller.SetPendingSelection(pending);
    controller.RestoreSavedSelection(true);
    EXPECT_EQ(m_list.Selected(), std::vector<int>{3});
    EXPECT_FALSE(controller.GetPendingSelection().valid);

    m_list.ClearSelection();
    m_list.SelectItem(0, FALSE, FALSE);
    controller.SaveSelection();
    controller.SetPendingSelection(SelectionSnapshot{});
    // Cleared so that row 0 can only come back from the saved snapshot.
    m_list.ClearSelection();
    controller.RestoreSavedSelection(true);
    EXPECT_EQ(m_list.Selected(), std::vector<int>{0});

    // With neither valid, only the two messages go out.
    m_list.ClearSelection();
    // Messages left from the steps above have to arrive before the record is cleared, since the
    // checks at the end expect exactly one of each.
    PumpControllerPosts();
    m_list.received.clear();
    controller.RestoreSavedSelection(true);
    PumpControllerPosts();
    EXPECT_TRUE(m_list.Selected().empty());
    EXPECT_EQ(m_list.Count(GLM_SELCHANGED), 1);
    EXPECT_EQ(m_list.Count(GLM_REDRAW), 1);
}

// ---- Notifications -----------------------------------------------------------------------------

TEST_F(ControllerTest, AddedEntriesInAndOutOfScopeAndWithTheSelectFlag)
{
    CtlTestController controller(&m_frame, &m_list);
    const CDirRefTable files = Files(3);
    // Only two of the three files are shown; the third is what the notifications below report as
    // added.
    Show(controller, Table({files.GetAt(0), files.GetAt(1)}));
    m_list.SelectItem(0, FALSE, FALSE);
    m_list.SetFocusItem(0);

    // A folder outside the scope changes nothing.
    ScopedTempDir other;
    const DirEntryRefCountPtr otherFolder = m_manager.Folder(U16(other.path()));
    const CDirRefTable added = Table({files.GetAt(2)});
    DirEntriesAddedUT outside(otherFolder, added, false);
    // The answer is true although the list stays as it is, so true does not mean that rows
    // changed.
    EXPECT_TRUE(controller.Update(nullptr, &outside));
    EXPECT_EQ(m_list.GetRowCount(), 2);

    // In scope: shown, and the old selection and focus come back.
    DirEntriesAddedUT inside(m_folder, added, false);
    EXPECT_TRUE(controller.Update(nullptr, &inside));
    EXPECT_EQ(m_list.GetRowCount(), 3);
    // The size is asserted before the selected entry is looked at. The entry is then compared by
    // ID, because an added file may sort in front of the selected one and move its row.
    ASSERT_EQ(m_list.Selected().size(), 1u);
    CDirRefTable selected;
    EXPECT_EQ(controller.GetSelectedEntries(selected), 1);
    EXPECT_EQ(Id(selected.GetAt(0)), Id(files.GetAt(0)));

    // With the select flag exactly the new entries are selected.
    const DirEntryRefCountPtr fresh = File("fresh.jpg");
    const CDirRefTable freshTable = Table({fresh});
    DirEntriesAddedUT selecting(m_folder, freshTable, true);
    EXPECT_TRUE(controller.Update(nullptr, &selecting));
    EXPECT_EQ(m_list.GetRowCount(), 4);
    // The table still holds the entry from the check above; emptied, its first element is sure to
    // come from the next call.
    selected.RemoveAll();
    EXPECT_EQ(controller.GetSelectedEntries(selected), 1);
    EXPECT_EQ(Id(selected.GetAt(0)), Id(fresh));
    // The focus goes to the added entry along with the selection.
    EXPECT_EQ(m_list.GetFocusRow(), m_list.Selected().front());

    // A null notification does nothing.
    EXPECT_FALSE(controller.Update(nullptr, nullptr));
}

TEST_F(ControllerTest, DeletedEntriesMoveTheFocusToASurvivor)
{
    // Rows and indexes into `files` are the same numbers at the start, since the list is ungrouped
    // and sorted by name. After the deletion they differ, which is why the expected focus is given
    // as an entry.
    struct Case {
        const char* name;
        std::vector<int> selectedRows;
        int focusRow;
        // Indexes into `files`; 9 means the file that exists but was not put on the list.
        std::vector<int> deleted;
        bool answer;
        int newFocusEntry; // index into files; -1 none
        bool selChangedPosted;
    };
    const Case cases[] = {
        {"focus deleted: next survivor", {1}, 1, {1}, true, 2, false},
        {"last deleted: previous", {3}, 3, {3}, true, 2, false},
        {"focus kept", {0, 2}, 2, {0}, true, 2, false},
        {"everything deleted", {0}, 0, {0, 1, 2, 3}, true, -1, true},
        {"not shown: nothing", {0}, 0, {9}, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CtlTestController controller(&m_frame, &m_list);
        CDirRefTable files = Files(4);
        Show(controller, files);
        // Added only after Show, so the list knows nothing of this fifth entry.
        files.Add(File("unshown.jpg"));
        for (int row : c.selectedRows)
            m_list.SelectItem(row, FALSE, FALSE);
        m_list.SetFocusItem(c.focusRow);
        CDirRefTable deleted;
        for (int i : c.deleted)
            deleted.Add(files.GetAt(i == 9 ? 4 : i));
        DirEntriesDeletedUT update(deleted);
        m_list.received.clear();
        // The notification answers false when none of the deleted entries is on the list, and true
        // when at least one was.
        EXPECT_EQ(controller.Update(nullptr, &update), c.answer);
        PumpControllerPosts();
        if (c.newFocusEntry >= 0) {
            ASSERT_GE(m_list.GetFocusRow(), 0);
            CSortedIntArray rows;
            // Looks the survivor up in the refreshed map. When file 1 is deleted, file 2 moves
            // from row 2 to row 1, so the focus is expected on row 1; a focus that just stayed at
            // its old number would miss in the case where row 0 is deleted.
            ASSERT_TRUE(controller.GetEntryMap().Lookup(Id(files.GetAt(c.newFocusEntry)), rows));
            EXPECT_EQ(m_list.GetFocusRow(), rows.Values().front());
        } else {
            EXPECT_EQ(m_list.GetRowCount(), 0);
        }
        // Checked only where the message is expected. The other cases may post it or not; `false`
        // in the table does not claim that it stays away.
        if (c.selChangedPosted) {
            EXPECT_GE(m_list.Count(GLM_SELCHANGED), 1);
        }
        if (!c.answer) {
            EXPECT_EQ(m_list.GetRowCount(), 4);
        }
    }
}

TEST_F(ControllerTest, ChangeSwapReplaceAndOptionNotifications)
{
    CtlTestController controller(&m_frame, &m_list);
    const CDirRefTable files = Files(3);
    Show(controller, files);
    m_list.ComputeVisibleRange(0, TRUE);
    // Working out the visible range may post messages of its own; they are let through and dropped
    // so that the exact counts below start from nothing.
    PumpControllerPosts();
    m_list.received.clear();

    // 15 and 17 repaint the changed rows; 15 also restarts the thumbnail requests.
    const CDirRefTable changed = Table({files.GetAt(1)});
    DirEntriesChangedUT fifteen(15, changed);
    EXPECT_TRUE(controller.Update(nullptr, &fifteen));
    DirEntriesChangedUT seventeen(17, changed);
    EXPECT_TRUE(controller.Update(nullptr, &seventeen));
    PumpControllerPosts();
    // One repaint for each of the two notifications, both for file 1, which is in row 1.
    EXPECT_EQ(m_list.RowsOf(GLM_REDRAWITEM), (std::vector<int>{1, 1}));
    // One message from two notifications, which tells the two codes apart.
    EXPECT_EQ(m_list.Count(GLM_VISIBLERANGECHANGED), 1);

    // 16 swaps the entry in place and maps the new one.
    const DirEntryRefCountPtr replacement = File("replacement.jpg");
    DirEntrySwappedUT sixteen(files.GetAt(2), replacement);
    EXPECT_TRUE(controller.Update(nullptr, &sixteen));
    CSortedIntArray rows;
    ASSERT_TRUE(controller.GetEntryMap().Lookup(Id(replacement), rows));
    // The new entry takes over row 2 of the old one, even if its name would sort elsewhere, and
    // the old ID has to leave the map.
    EXPECT_EQ(rows.Values(), std::vector<int>{2});
    EXPECT_FALSE(controller.GetEntryMap().Lookup(Id(files.GetAt(2)), rows));

    // 18 with one shown and one unshown entry still refreshes the map.
    const CDirRefTable replaced = Table({files.GetAt(0), File("elsewhere.jpg")});
    DirEntriesReplacedUT eighteen(replaced);
    EXPECT_TRUE(controller.Update(nullptr, &eighteen));
    ASSERT_TRUE(controller.GetEntryMap().Lookup(Id(files.GetAt(0)), rows));

    // 37: scale flags re-apply the gamma; 0x80000 forgets thumbnails; 0x200 alone only repaints.
    struct OptionCase {
        DWORD flags;
        int gamma;
    };
    for (const OptionCase& c : {OptionCase{0x400, 1}, OptionCase{0x80000 | 0x8, 1}, OptionCase{0x200, 0}}) {
        // The counter adds up over the whole life of the controller, so each case starts it at
        // zero. The second case sets two bits and still expects a single application.
        controller.gammaApplications = 0;
        OptionsUpdatedUT options(c.flags);
        EXPECT_TRUE(controller.Update(nullptr, &options));
        EXPECT_EQ(controller.gammaApplications, c.gamma) << c.flags;
    }
    // 72 has no wrapper to lay out; an unknown code does nothing.
    UpdateType seventyTwo(72);
    EXPECT_FALSE(controller.Update(nullptr, &seventyTwo));
    UpdateType unknown(99);
    EXPECT_FALSE(controller.Update(nullptr, &unknown));
    // None of the notifications above may add or drop a row: a swap, a replacement and the options
    // work on the three that are there.
    EXPECT_EQ(m_list.GetRowCount(), 3);
}

TEST_F(ControllerTest, ScopeChangesResetTheListWithTheBusyIndicator)
{
    // A new controller and a new listing for each code, so that every reset starts from two rows
    // and a fresh record of the indicator.
    for (int code : {19, 22, 27, 40, 41, 42, 43, 30, 31, 51}) {
        CtlTestController controller(&m_frame, &m_list);
        Show(controller, Files(2));
        // The frame is shared by all rounds of the loop, so only the growth from here on belongs
        // to this code.
        const int hides = m_frame.statusOverlayHides;
        UpdateType update(code);
        // The answer is false although the list is emptied, so a caller cannot read false as
        // "nothing was done".
        EXPECT_FALSE(controller.Update(nullptr, &update));
        EXPECT_EQ(controller.Groups().GetGroupCount(), 0) << code;
        EXPECT_EQ(m_list.GetRowCount(), 0) << code;
        ASSERT_FALSE(controller.busy.empty());
        // The last state counts: the browse end within Show has already turned the indicator off,
        // and the notification has to turn it on again.
        EXPECT_TRUE(controller.busy.back()) << code;
        // 30, 31 and 51 reset the list but leave the status overlay alone; each of the other codes
        // hides it once.
        EXPECT_EQ(m_frame.statusOverlayHides - hides, code == 30 || code == 31 || code == 51 ? 0 : 1) << code;
    }
}

TEST_F(ControllerTest, SearchBatchesAddUpUntilTheSearchEnds)
{
    CtlTestController controller(&m_frame, &m_list);
    Show(controller, Files(2, "old"));
    const CDirRefTable first = Files(2, "hit");
    const CDirRefTable second = Files(3, "more");

    // The first batch drops what was listed before: two rows afterwards, not four. The next batch
    // then adds its three to make five.
    SearchResultsUT batch1(32, first);
    controller.Update(nullptr, &batch1);
    EXPECT_TRUE(controller.IsSearchMode());
    EXPECT_EQ(m_list.GetRowCount(), 2);
    SearchResultsUT batch2(32, second);
    controller.Update(nullptr, &batch2);
    EXPECT_EQ(m_list.GetRowCount(), 5);

    const CDirRefTable none;
    // The end comes with no entries of its own and keeps the five found so far.
    SearchResultsUT end(34, none);
    controller.Update(nullptr, &end);
    EXPECT_FALSE(controller.IsSearchMode());
    EXPECT_EQ(m_list.GetRowCount(), 5);
    EXPECT_EQ(controller.m_searchResults, 1);

    // A search that ends without batches shows only its final results.
    SearchResultsUT direct(34, first);
    // The search before has ended, so this end without batches starts over: two rows, not seven.
    controller.Update(nullptr, &direct);
    EXPECT_EQ(m_list.GetRowCount(), 2);
}

TEST_F(ControllerTest, BrowseFinishedSetsTheEmptyTextFromViewByRating)
{
    // One expected request for the empty text. The icon has no column of its own, as it is
    // expected to go along with `redraw`.
    struct Case {
        int viewByRating;
        UINT text;
        bool redraw;
        int parameter;
    };
    m_frame.scope.SetKind(kScopeFolders);
    // Case 10 passes on the category ID, set to 7 below, while 12 and 17 pass on the value itself.
    // -1 and 99 have no text of their own and fall back to 1329, the scope's text for folders,
    // with no redraw and a parameter of -1.
    const Case cases[] = {
        {0, 208, true, 1397},  {3, 208, true, 2117},  {6, 208, true, 211},   {9, 208, true, 1399},
        {10, 212, true, 7},    {12, 12280, true, 12}, {17, 12280, true, 17}, {18, 208, true, 22809},
        {-1, 1329, false, -1}, {99, 1329, false, -1},
    };
    for (const Case& c : cases) {
        {
            // The inner block gives the guard up before the controller is made, because the browse
            // end reads these same options.
            auto options = m_frame.GetOptions()->GetFileListOptions();
            auto guard = options.GetGuard();
            guard.Lock()->ViewByRating = c.viewByRating;
            guard.Lock()->ViewByCategoryID = 7;
        }
        // No entries are added, so the browse ends on an empty list, and a new controller gives
        // each case its own record with exactly one request.
        CtlTestController controller(&m_frame, &m_list);
        controller.OnBrowseFinished(false, false, {}, {});
        ASSERT_EQ(controller.emptyTexts.size(), 1u);
        EXPECT_EQ(controller.emptyTexts[0].id, c.text) << c.viewByRating;
        EXPECT_EQ(controller.emptyTexts[0].redraw, c.redraw) << c.viewByRating;
        EXPECT_EQ(controller.emptyTexts[0].icon, c.redraw) << c.viewByRating;
        EXPECT_EQ(controller.emptyTexts[0].parameter, c.parameter) << c.viewByRating;
        ASSERT_FALSE(controller.busy.empty());
        // The first thing recorded is that the indicator is turned off.
        EXPECT_FALSE(controller.busy.front());
    }
}

TEST_F(ControllerTest, BrowseFinishedSelectsTheAskedIdsAndDropsTheSavedSelection)
{
    CtlTestController controller(&m_frame, &m_list);
    const CDirRefTable files = Files(4);
    Show(controller, files);
    m_list.SelectItem(0, FALSE, FALSE);
    // Saves row 0, which must not come back below: the IDs asked for take precedence and the saved
    // snapshot is dropped.
    controller.SaveSelection();

    controller.OnBrowseFinished(false, true, {Id(files.GetAt(1)), Id(files.GetAt(3))}, files.GetAt(3));
    EXPECT_EQ(m_list.Selected(), (std::vector<int>{1, 3}));
    EXPECT_EQ(m_list.GetFocusRow(), 3);
    EXPECT_FALSE(controller.GetSavedSelection().valid);

    // Without either flag the saved selection comes back.
    m_list.ClearSelection();
    m_list.SelectItem(2, FALSE, FALSE);
    controller.SaveSelection();
    controller.OnBrowseFinished(false, false, {}, {});
    EXPECT_EQ(m_list.Selected(), std::vector<int>{2});
}

// A fade hides one listing's rows giving way to another's. The first folder of a window (a start,
// its thumbnails all stored) has nothing to hide: its rows show at once, not behind a layer.
TEST_F(ControllerTest, OnlyRowsThatReplaceRowsShownFadeIn)
{
    // The list is put on screen for this test, as it is about rows that were in view when others
    // took their place, and is hidden again at the end.
    m_list.show();
    CtlTestController controller(&m_frame, &m_list);
    const CDirRefTable files = Files(4);
    // Fills the groups directly, because Show ends a browse itself, and the first browse of the
    // list is the very thing checked here.
    controller.Groups().AddEntriesQuick(files);
    controller.OnBrowseFinished(false, false, {}, {});
    EXPECT_EQ(controller.fades, 0) << "the window's first rows were held behind a fade";
    ASSERT_GT(m_list.GetRowCount(), 0);
    // This time four rows are already there to be replaced. The entries go in as the fifth
    // argument, which the other calls in these tests leave at its default.
    controller.OnBrowseFinished(false, false, {}, {}, &files);
    EXPECT_EQ(controller.fades, 1) << "the rows of the folder before gave way without a fade";
    m_list.hide();
}

TEST_F(ControllerTest, BrowseFinishedKeepsWhatTheUserSelectedAmongTheRowsShownMeanwhile)
{
    // The rows a browse shows before it ends can be selected (a click, Ctrl+A); its end loads them
    // again, and the selection must outlive that, over a selection saved before the browse.
    CtlTestController controller(&m_frame, &m_list);
    // One controller serves all cases, so each of them relies on the case before having used up
    // its saved selection; the last check of the loop makes sure of that.
    const CDirRefTable files = Files(4);
    struct Case {
        const char* name;
        std::vector<int> savedBefore;
        std::vector<int> chosen;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"nothing saved", {}, {1, 2}, {1, 2}},
        {"a saved selection", {0}, {1, 2, 3}, {1, 2, 3}},
        {"nothing chosen", {3}, {}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(controller, files);
        m_list.ClearSelection();
        // With nothing to save, SaveSelection is not called at all: saving an empty selection
        // would not be the same as having no snapshot.
        if (!c.savedBefore.empty()) {
            for (int row : c.savedBefore)
                m_list.SelectItem(row, FALSE, FALSE);
            controller.SaveSelection();
        }
        // Takes away the rows just saved, so that only the snapshot still knows them and the rows
        // chosen next stand on their own.
        m_list.ClearSelection();
        for (int row : c.chosen)
            m_list.SelectItem(row, FALSE, FALSE);
        controller.OnBrowseFinished(false, false, {}, {});
        // What was chosen replaces the saved rows and is not merged with them: row 0 saved and
        // rows 1 to 3 chosen leave row 0 out. Only with nothing chosen does saved row 3 come back.
        EXPECT_EQ(m_list.Selected(), c.after);
        EXPECT_FALSE(controller.GetSavedSelection().valid);
    }
}

// ---- Activation --------------------------------------------------------------------------------

class ControllerActivationTest : public ControllerTest {
protected:
    // Puts a recording runner and a scripted prompt service in place, so that no program is
    // started and no message box waits for a user.
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The runner refers to this fixture and is set through a free function, so it has to be
        // taken out again in TearDown; left in place, it would be called after the fixture is
        // gone.
        SetShellProgramRunner([this](const std::vector<std::string>& argv) {
            m_shellRuns.push_back(argv);
            return m_shellStatus;
        });
        orquil::window::SetPromptService(&m_prompts);
    }
    void TearDown() override
    {
        // Both hooks point into this object and are cleared before it is destroyed.
        SetShellProgramRunner(nullptr);
        orquil::window::SetPromptService(nullptr);
    }

    // One argument list for each program that would have been started, the program's name first.
    std::vector<std::vector<std::string>> m_shellRuns;
    // The exit status the runner reports for every run; 0 stands for success.
    int m_shellStatus = 0;
    orquil::window::CScriptedPromptService m_prompts;
};

TEST_F(ControllerActivationTest, ActivationOpensFoldersImagesAndTheRestByKind)
{
    const DirEntryRefCountPtr image = File("photo.jpg");
    const DirEntryRefCountPtr second = File("photo2.jpg");
    const DirEntryRefCountPtr text = File("notes.txt");
    const DirEntryRefCountPtr video = File("clip.mp4");
    const DirEntryRefCountPtr folder = SubFolder("inner");
    std::filesystem::create_directory_symlink(m_dir.path() / "inner", m_dir.path() / "link");
    const DirEntryRefCountPtr link = m_manager.Child(m_folder, u"link");

    CtlTestController controller(&m_frame, &m_list);
    Show(controller, Table({image, second, text, video, folder, link}));
    // Selects just the given entries and activates them. The rows are looked up, since the sorter
    // and not the order of the table decides where an entry stands; an empty list activates with
    // nothing selected.
    auto activate = [&](std::vector<DirEntryRefCountPtr> entries) {
        m_list.ClearSelection();
        for (const auto& e : entries)
            m_list.SelectItem(RowOf(controller, e), FALSE, FALSE);
        controller.ActivateItem();
    };
    activate({image});
    EXPECT_EQ(m_frame.viewerOpens, 1);
    // The viewer gets a table with the selected image alone, even though photo2.jpg is on the list
    // as well.
    EXPECT_EQ(m_frame.viewerEntries, 1);
    EXPECT_EQ(m_frame.viewerIndex, 0);
    EXPECT_FALSE(m_frame.viewerSeveral);

    activate({image, second});
    EXPECT_EQ(m_frame.viewerOpens, 2);
    EXPECT_EQ(m_frame.viewerEntries, 2);
    EXPECT_TRUE(m_frame.viewerSeveral);

    activate({folder});
    activate({link});
    // Asserted before the elements are read. The record adds up, so the folder's browse comes
    // first and the link's second.
    ASSERT_EQ(m_frame.browsed.size(), 2u);
    EXPECT_EQ(m_frame.browsed[0], U16(m_dir.path() / "inner"));
    // The link browses its target, not the folder that holds it.
    EXPECT_EQ(std::filesystem::path(orquil::text::Utf16ToUtf8(m_frame.browsed[1])).filename(), "inner");

    activate({text});
    ASSERT_EQ(m_shellRuns.size(), 1u);
    // The path is an argument of its own, so spaces or quotes in it need no escaping.
    EXPECT_EQ(m_shellRuns[0], (std::vector<std::string>{"xdg-open", (m_dir.path() / "notes.txt").string()}));
    // With nothing selected neither count moves: still one program run and two viewers from the
    // steps above.
    activate({});
    EXPECT_EQ(m_shellRuns.size(), 1u);
    EXPECT_EQ(m_frame.viewerOpens, 2);
}

TEST_F(ControllerActivationTest, MediaAndShellFlaggedFormatsGoToTheOpener)
{
    const DirEntryRefCountPtr video = File("clip.mp4");
    const DirEntryRefCountPtr image = File("shellish.jpg");
    CtlTestController controller(&m_frame, &m_list);
    Show(controller, Table({video, image}));
    auto activateRow = [&](int index) {
        m_list.ClearSelection();
        m_list.SelectItem(RowOf(controller, index == 0 ? video : image), FALSE, FALSE);
        controller.ActivateItem();
    };
    for (DWORD player : {0u, 1u}) {
        {
            // The inner block releases the guard before the activation, which has to read the
            // setting.
            auto media = m_frame.GetOptions()->GetMediaOptions();
            auto guard = media.GetGuard();
            guard.Lock()->OpenMediaWithDefaultPlayer = player;
        }
        m_shellRuns.clear();
        // The number of opens is not reset between rounds, so the sum below uses the difference.
        const int opens = m_frame.viewerOpens;
        activateRow(0);
        // A video the program cannot show goes to the opener either way; with the setting on
        // even a playable one does.
        EXPECT_EQ(m_shellRuns.size() + static_cast<std::size_t>(m_frame.viewerOpens - opens), 1u) << player;
        // With the setting off, either the opener or the viewer may take the video, as long as
        // exactly one does. With it on, only the opener will do.
        if (player == 1) {
            EXPECT_EQ(m_shellRuns.size(), 1u);
        }
    }

    // A decoder format flagged for the shell hands even an image to the opener.
    m_shellRuns.clear();
    // Flags the format in the fake decoder host, so the same image changes its way without any
    // change to the file or its entry.
    m_manager.formatHost.shellFormats.insert(kJpegCode);
    activateRow(1);
    EXPECT_EQ(m_shellRuns.size(), 1u);
    m_manager.formatHost.shellFormats.clear();
    // With the flag gone the image no longer goes to the opener, so the count stays at the one run
    // from before.
    activateRow(1);
    EXPECT_EQ(m_shellRuns.size(), 1u);
}

TEST_F(ControllerActivationTest, ShellFailuresWarnOnlyForMissingPathsAndAssociations)
{
    const DirEntryRefCountPtr text = File("notes.txt");
    CtlTestController controller(&m_frame, &m_list);
    Show(controller, Table({text}));
    m_list.SelectItem(0, FALSE, FALSE);

    // The status the runner reports, then how many runs and how many warnings are expected. Status
    // 3 means two runs, the first try and the fallback, and one warning; status 1 means one run
    // and silence.
    struct Case {
        int status;
        std::size_t runs;
        std::size_t warnings;
    };
    // Opened; no association (the fallback retries, then warns); other failures stay silent.
    for (const Case& c : {Case{0, 1, 0}, Case{3, 2, 1}, Case{4, 2, 1}, Case{1, 1, 0}, Case{2, 1, 0}}) {
        m_shellRuns.clear();
        m_shellStatus = c.status;
        // The prompts add up over the cases, so each one counts only those asked after this point.
        const std::size_t before = m_prompts.Questions().size();
        // An answer is queued for each case, also for those that should ask nothing, so a prompt
        // has its reply ready if one comes.
        m_prompts.QueueAnswer(IDOK);
        controller.ShellOpenSelected();
        EXPECT_EQ(m_shellRuns.size(), c.runs) << c.status;
        EXPECT_EQ(m_prompts.Questions().size() - before, c.warnings) << c.status;
        if (c.warnings) {
            // The mask leaves only the icon bits of the type, so the buttons of the box play no
            // part in the comparison.
            EXPECT_EQ(m_prompts.Questions().back().type & MB_ICONMASK, MB_ICONWARNING);
        }
    }

    // No entry: message 51 and no opener.
    m_list.ClearSelection();
    m_shellRuns.clear();
    const std::size_t before = m_prompts.Questions().size();
    m_prompts.QueueAnswer(IDOK);
    controller.ShellOpenSelected();
    EXPECT_TRUE(m_shellRuns.empty());
    ASSERT_EQ(m_prompts.Questions().size(), before + 1);
    EXPECT_EQ(m_prompts.Questions().back().type & MB_ICONMASK, MB_ICONWARNING);
}

// ---- Item data ---------------------------------------------------------------------------------

TEST_F(ControllerTest, ItemDataAnswersNoneWithoutAnEntry)
{
    CtlTestController controller(&m_frame, &m_list);
    Show(controller, Files(1));
    struct Cell {
        int group;
        int item;
    };
    // The list has one ungrouped file, so only group 0, item 0 exists. The cells are past the end
    // of the group, in a group that is not there, and negative in one or the other number.
    for (const Cell& c : {Cell{0, 5}, Cell{3, 0}, Cell{-1, 0}, Cell{0, -1}}) {
        EXPECT_FALSE(controller.GetThumbnail(c.group, c.item));
        EXPECT_FALSE(controller.GetThumbnailLarge(c.group, c.item));
        EXPECT_EQ(controller.GetSystemIconIndex(c.group, c.item), -1);
        EXPECT_TRUE(controller.GetItemIcon(c.group, c.item, false).isNull());
        const SIZE size = controller.GetImageDimensions(c.group, c.item);
        EXPECT_EQ(size.cx, 0);
        EXPECT_EQ(size.cy, 0);
        // Starts with a text in it, to show that the answer empties the string and does not just
        // leave it alone.
        std::u16string text = u"old";
        EXPECT_FALSE(controller.GetThumbsModeText(c.group, c.item, 0, text));
        EXPECT_TRUE(text.empty());
        EXPECT_FALSE(controller.GetTilesModeText(c.group, c.item, 0, text));
    }
    // A real item has an icon.
    EXPECT_GE(controller.GetSystemIconIndex(0, 0), 0);
}

TEST_F(ControllerTest, ThumbnailBoxFollowsWidthAndAspect)
{
    struct Case {
        std::int32_t width;
        float aspect;
        SIZE box;
    };
    // The width is the longer side. At 0.75 the height is 130 × 0.75 = 97.5, cut to 97. At 1.25
    // the box is turned: the height is 130 and the width 97, which fits 130 × (2 − 1.25) and not
    // 130 / 1.25 = 104. At 1 it is square.
    for (const Case& c : {Case{130, 0.75f, {130, 97}}, Case{130, 1.25f, {97, 130}}, Case{130, 1.0f, {130, 130}}}) {
        {
            auto thumbs = m_frame.GetOptions()->GetThumbnailOptions();
            auto guard = thumbs.GetGuard();
            guard.Lock()->ThumbWidth = c.width;
            guard.Lock()->ThumbAspect = c.aspect;
        }
        CtlTestController controller(&m_frame, nullptr);
        SIZE box{};
        controller.GetThumbnailSize(box);
        EXPECT_EQ(box.cx, c.box.cx) << c.aspect;
        EXPECT_EQ(box.cy, c.box.cy) << c.aspect;
    }
}

TEST_F(ControllerTest, ShortcutAndTaggedOverlaysFollowTheirOwnSwitch)
{
    struct Case {
        BOOL shortcut, tagged;
    };
    // Each switch is on alone once, so an answer that read the other one's setting would be
    // caught.
    for (const Case& c : {Case{TRUE, FALSE}, Case{FALSE, TRUE}, Case{FALSE, FALSE}}) {
        {
            auto thumbs = m_frame.GetOptions()->GetThumbnailOptions();
            auto guard = thumbs.GetGuard();
            guard.Lock()->SetOverlay(kOverlayShortcut, c.shortcut);
            guard.Lock()->SetOverlay(kOverlayTagged, c.tagged);
        }
        CtlTestController controller(&m_frame, nullptr);
        EXPECT_EQ(controller.ShowShortcutOverlay(), c.shortcut) << c.shortcut << c.tagged;
        EXPECT_EQ(controller.ShowTaggedOverlay(), c.tagged) << c.shortcut << c.tagged;
    }
}

TEST_F(ControllerTest, OverlayBitmapsComeFromTheSetTheOptionsChoose)
{
    CtlTestController controller(&m_frame, nullptr);
    // Not an icon of set A, whatever the bundle holds.
    EXPECT_EQ(controller.GetOverlayBitmap(22738, false), nullptr);
    // An ID of 0 gives no bitmap from the other set either.
    EXPECT_EQ(controller.GetOverlayBitmap(0, true), nullptr);
    EXPECT_EQ(CFileListController::OverlaySetA()[5], 2134u);
    // The ID asked for above is in this set, and set A has 2134 in the same place. That is why the
    // lookup with `false` finds nothing for it.
    EXPECT_EQ(CFileListController::OverlaySetB()[5], 22738u);
    EXPECT_EQ(controller.GetOverlayOrder(), CFileListController::kStandardOverlayOrder);
}

TEST_F(ControllerTest, CreatePanesFailsWhenAToolBarCannotBeLoaded)
{
    struct Case {
        UINT failing;
        bool result;
        bool upper;
        bool lower;
    };
    // 0 is no tool bar's ID, so everything loads. When 475 fails there is no lower bar; when 21810
    // fails both bars exist and the result is still false. What was made before a failure stays in
    // place.
    for (const Case& c : {Case{0, true, true, true}, Case{475, false, true, false}, Case{21810, false, true, true}}) {
        // The loader is shared by all controllers and refers to the current case, so it is set
        // anew in each round and removed after the loop.
        CFileListController::SetToolBarLoader([&](COrquilToolBar&, UINT id) { return id != c.failing; });
        CtlTestController controller(&m_frame, nullptr);
        EXPECT_EQ(controller.CreatePanes(&m_frame.scope), c.result) << c.failing;
        EXPECT_EQ(controller.GetToolBar() != nullptr, c.upper) << c.failing;
        EXPECT_EQ(controller.GetBottomToolBar() != nullptr, c.lower) << c.failing;
        // The scroll bar is there in every case, also when the call fails.
        EXPECT_NE(controller.GetHScrollBar(), nullptr);
        // Operations that reach panes never made do nothing.
        controller.ToggleToolBar();
        controller.ToggleBottomToolBar();
        controller.RecalcLayout();
        controller.CollapseTOCPane();
        controller.ZoomThumbnails(TRUE);
        controller.UpdateTOC();
        EXPECT_EQ(controller.GetWrapperWnd(), nullptr);
        EXPECT_EQ(controller.GetTOCPane(), nullptr);
    }
    CFileListController::SetToolBarLoader(nullptr);
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// ---- Scope, selection summary, folder kinds ----------------------------------------------------

TEST_F(ControllerTest, ScopeEmptyTextsFollowTheKindFlags)
{
    // The inputs that choose the empty text, then the ID expected; organize flags left out of a
    // case are 0.
    struct Case {
        std::uint32_t kind;
        bool busy;
        bool categories;
        UINT text;
        DWORD organizeFlags = 0;
    };
    // The table also settles which input wins: search over folders (1336), selective browsing over
    // search (1332), and a busy scope over its kind (1373).
    const Case cases[] = {
        {0, false, false, 1319},
        {kScopeFolders, false, false, 1329},
        {kScopeDates, false, false, 1331},
        {kScopeCategories, false, false, 1330},
        // Categories are an organize scope like any; only metadata values have their own text.
        {kScopeCategories, false, true, 1330},
        {kScopeCategories, false, false, 204, orquil::scope::kOrganizeMetadata},
        {kScopeSearch | kScopeFolders, false, false, 1336},
        {kScopeSelectiveBrowsing | kScopeSearch, false, false, 1332},
        {kScopeFolders, true, false, 1373},
    };
    for (const Case& c : cases) {
        // A new scope for each case, so that flags and categories do not carry over to the next.
        CViewFilter scope;
        scope.SetKind(c.kind);
        scope.SetBusy(c.busy);
        scope.SetOrganizeFlags(c.organizeFlags);
        if (c.categories)
            scope.SetCategories({ViewFilterCategory{5, u"Family"}});
        EXPECT_EQ(scope.GetEmptyTextId(), c.text) << c.kind;
    }

    // Only folders of a folder scope belong to it.
    CViewFilter scope;
    scope.SetFolders(Table({m_folder}));
    EXPECT_TRUE(scope.ContainsFolder(m_folder));
    // This folder is created inside `m_folder` and still does not belong: the scope looks for the
    // folder itself and not for what lies below it.
    EXPECT_FALSE(scope.ContainsFolder(SubFolder("elsewhere")));
    EXPECT_FALSE(scope.ContainsFolder({}));
    // Only the kind changes; the same folder that was contained a moment ago no longer is.
    scope.SetKind(kScopeSearch);
    EXPECT_FALSE(scope.ContainsFolder(m_folder));
}

TEST_F(ControllerTest, SelectionSummaryCountsKindsAndCommonFlags)
{
    CtlTestController controller(&m_frame, &m_list);
    const DirEntryRefCountPtr image = File("a.jpg");
    const DirEntryRefCountPtr folder = SubFolder("inner");
    Show(controller, Table({image, folder}));

    // Nothing selected: reset, every common flag on.
    controller.UpdateSelectionProperties();
    // Bound once and read after each later update, so UpdateSelectionProperties has to renew this
    // same object.
    const CSelectionProperties& summary = controller.GetSelectionProperties();
    EXPECT_EQ(summary.m_nCount, 0);
    EXPECT_TRUE(summary.m_bAllFiles && summary.m_bAllFolders && summary.m_bAllImages);
    // Filled in even with nothing selected: the kind comes from the frame's scope, to which the
    // fixture gave a folder.
    EXPECT_EQ(summary.m_scopeKind, kScopeFolders);

    m_list.SelectItem(RowOf(controller, image), FALSE, FALSE);
    controller.UpdateSelectionProperties();
    EXPECT_EQ(summary.m_nCount, 1);
    EXPECT_EQ(summary.m_nFiles, 1);
    EXPECT_TRUE(summary.m_bAllFiles);
    EXPECT_FALSE(summary.m_bAllFolders);

    // Added to the image already selected. One file and one folder together mean that neither "all
    // files" nor "all folders" can hold, and a folder is no image.
    m_list.SelectItem(RowOf(controller, folder), FALSE, FALSE);
    controller.UpdateSelectionProperties();
    EXPECT_EQ(summary.m_nCount, 2);
    EXPECT_EQ(summary.m_nFolders, 1);
    EXPECT_FALSE(summary.m_bAllFiles);
    EXPECT_FALSE(summary.m_bAllImages);
}

TEST_F(ControllerTest, OriginalsAndDevelopedFoldersAreKnownByName)
{
    // The names are asked for, not written out, so the test follows whatever names the program
    // uses.
    const std::string originals = orquil::text::Utf16ToUtf8(GetOriginalsFolderName());
    const std::string developed = orquil::text::Utf16ToUtf8(GetDevelopedFolderName());
    // With an empty name, SubFolder would end up at the temporary folder itself and the checks
    // below would mean nothing.
    ASSERT_FALSE(originals.empty());
    ASSERT_FALSE(developed.empty());
    const DirEntryRefCountPtr originalsFolder = SubFolder(originals);
    const DirEntryRefCountPtr developedFolder = SubFolder(developed);
    const DirEntryRefCountPtr plain = SubFolder("plain");
    EXPECT_TRUE(IsOriginalsFolderEntry(originalsFolder));
    EXPECT_FALSE(IsOriginalsFolderEntry(developedFolder));
    EXPECT_TRUE(IsDevelopedFolderEntry(developedFolder));
    EXPECT_FALSE(IsDevelopedFolderEntry(plain));
    EXPECT_FALSE(IsOriginalsFolderEntry(DirEntryRefCountPtr()));
    // A file of that name is no folder.
    EXPECT_FALSE(IsDevelopedFolderEntry(File(developed + ".jpg")));
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(ControllerTest, AFreshProfileShowsTheDefaultDetailsColumns)
{
    CtlTestController controller(&m_frame, &m_list);
    const DirEntryRefCountPtr file = File("picture.jpg");
    Show(controller, Table({file}));
    // Asserted, because the loop goes through exactly four columns.
    ASSERT_EQ(controller.GetColumnCount(), 4);
    const METADATA_TAG expected[] = {4, 9, 10, 47};
    for (int c = 0; c < 4; ++c) {
        // Starts at a value that is none of the expected tags, so a call that leaves it unset
        // fails the comparison.
        METADATA_TAG tag = -1;
        ASSERT_TRUE(controller.GetColumnTag(c, tag)) << c;
        EXPECT_EQ(tag, expected[c]) << c;
        EXPECT_EQ(controller.GetColumnWidth(c), 100) << c;
    }
    // The file-name column carries the name, wherever it stands.
    std::u16string text;
    EXPECT_TRUE(controller.GetColumnText(0, 0, 0, text));
    EXPECT_EQ(text, u"picture.jpg");
    EXPECT_TRUE(controller.GetItemText(0, 0, text));
    EXPECT_EQ(text, u"picture.jpg");
    // Column 7 lies past the four there are. The string still holds the name from the check above,
    // so finding it empty shows that a failed answer clears it.
    EXPECT_FALSE(controller.GetItemText(0, 7, text));
    EXPECT_TRUE(text.empty());
}

TEST_F(ControllerTest, AJobIsToldToReadEveryFieldTheListShowsInItsView)
{
    // The list shows only what the entries' records hold, so each field it shows goes on the
    // job's selection: the columns in the details views, the lines in thumbnails and tiles, the
    // info-tip fields in every view, and the overlays' flags.
    {
        // Gives each view fields of its own, so the tags found later show which list was read. The
        // guards of both option sets are released at the end of this block, before the controller
        // reads them.
        auto list = m_frame.GetOptions()->GetFileListOptions();
        auto guard = list.GetGuard();
        CFileListOptions* o = guard.Lock();
        o->SetColumns({{4, 0}, {19, 0}, {17, 0}});
        o->SetFields(CFileListOptions::kThumbsList, {{83, 0, 1}});
        o->SetFields(CFileListOptions::kTilesList, {{20, 0, 1}, {83, 0, 1}});
        o->SetFields(CFileListOptions::kInfoTipsList, {{45, 0, 1}});
        auto thumbs = m_frame.GetOptions()->GetThumbnailOptions();
        auto thumbsGuard = thumbs.GetGuard();
        thumbsGuard.Lock()->SetOverlay(kOverlayRating, TRUE);
    }
    struct Case {
        DWORD style;
        std::vector<METADATA_TAG> tags;
    };
    // Styles 1 and 5 take the columns, 0 the thumbnail lines and 4 the tile lines. 45 comes from
    // the info tips and is in every case.
    const Case cases[] = {{1, {4, 19, 17, 45}}, {5, {4, 19, 17, 45}}, {0, {83, 45}}, {4, {20, 83, 45}}};
    CtlTestController controller(&m_frame, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        {
            auto list = m_frame.GetOptions()->GetFileListOptions();
            auto guard = list.GetGuard();
            guard.Lock()->FLStyle = c.style;
        }
        ScanFieldSelection selection;
        // Asks for 45 before the controller does, to check that a tag already listed is not added
        // again.
        orquil::browse::AddSelectionTag(selection, 45); // already asked for: listed once
        controller.AddRequiredMetadataFields(selection);
        std::vector<METADATA_TAG> tags;
        // The selection holds pointers to tags, so the values are read through them to be
        // compared.
        for (const METADATA_TAG* tag : selection.tags)
            tags.push_back(*tag);
        std::vector<METADATA_TAG> expected = c.tags;
        // 45 was asked for first and therefore stands in front: {4, 19, 17, 45} is expected as
        // {45, 4, 19, 17}.
        expected.erase(std::find(expected.begin(), expected.end(), 45));
        expected.insert(expected.begin(), 45);
        EXPECT_EQ(tags, expected);
        EXPECT_EQ(selection.viewValues[3], 1) << "the rating overlay reads the rating";
        std::uint64_t mask = 0;
        std::vector<std::int64_t> fieldSets;
        orquil::browse::BuildFieldMask(&selection, mask, fieldSets);
        EXPECT_EQ((mask & kFieldCaption) != 0, c.style == 1 || c.style == 5);
        // Of the fields set above only 20 is special to the tiles; 83 is in the thumbnail view as
        // well, where this bit has to stay off.
        EXPECT_EQ((mask & kFieldNotes) != 0, c.style == 4);
        EXPECT_NE(mask & kFieldRating, 0u);
    }
}

TEST_F(ControllerTest, AFolderRowShowsItsDateAndNoSize)
{
    FakeMetadataCatalog fields;
    // Tag 10 is the third of the default columns, so this field supplies the date read from column
    // 2 below.
    fields.Bind(10, kFieldTypeDateTime);
    CMetadataHandler handler(&fields);
    handler.Build();
    // The manager keeps plain pointers to two local objects, which is why both are set back to
    // null at the end of the test.
    m_manager.metadataHandler = &handler;
    m_manager.metadataCatalog = &fields;

    // One time for both the folder and the file, well in the past, so that their date texts can be
    // compared with each other and the time of the test run cannot pass for it.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 100);
    std::filesystem::create_directories(m_dir.path() / "trips");
    std::filesystem::last_write_time(m_dir.path() / "trips", when);
    // Written before File is called for it, so the 3000 bytes and the time set below are kept.
    WriteFile(m_dir.path() / "beach.jpg", std::string(3000, 'x'));
    std::filesystem::last_write_time(m_dir.path() / "beach.jpg", when);
    const DirEntryRefCountPtr folder = m_manager.Child(m_folder, u"trips");
    const DirEntryRefCountPtr file = File("beach.jpg");
    CtlTestController controller(&m_frame, &m_list);
    Show(controller, Table({folder, file}));
    // The rows are looked up since the sorter places them. They serve as item numbers too, which
    // works because the list is ungrouped and has no header rows.
    const int folderRow = RowOf(controller, folder);
    const int fileRow = RowOf(controller, file);
    ASSERT_GE(folderRow, 0);
    ASSERT_GE(fileRow, 0);

    std::u16string text;
    EXPECT_FALSE(controller.GetItemText(folderRow, 1, text)) << "no size for a folder";
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(controller.GetItemText(fileRow, 1, text));
    // 3000 bytes are 2.93 kilobytes, shown as 3. Only the start is compared, as the unit follows
    // the number.
    EXPECT_TRUE(text.starts_with(u"3 ")) << "whole kilobytes, rounded up";

    std::u16string fileDate, folderDate;
    EXPECT_TRUE(controller.GetItemText(fileRow, 2, fileDate));
    EXPECT_TRUE(controller.GetItemText(folderRow, 2, folderDate));
    // Two empty texts would be equal as well, so the date has to be there before the comparison
    // counts.
    EXPECT_FALSE(folderDate.empty());
    EXPECT_EQ(folderDate, fileDate);
    m_manager.metadataHandler = nullptr;
    m_manager.metadataCatalog = nullptr;
}

// ---- Sorting by the scope ------------------------------------------------------------------

// A scope no one has chosen a sort field for lists by names, folders first, without reading any
// picture's embedded metadata.
TEST_F(ControllerTest, AScopeWithoutAChosenSortFieldListsByNameAndScansNoPicture)
{
    // Field 0 has no stored value, so reading it would scan each picture's file.
    FakeMetadataCatalog fields;
    fields.Bind(0, kFieldTypeString);
    CMetadataHandler handler(&fields);
    handler.Build();
    m_manager.metadataHandler = &handler;
    m_manager.metadataCatalog = &fields;
    const DirEntryRefCountPtr trips = SubFolder("trips");
    const DirEntryRefCountPtr a = File("a.jpg");
    const DirEntryRefCountPtr b = File("b10.jpg");
    const DirEntryRefCountPtr c = File("b9.jpg");
    struct Case {
        bool descending;
        std::vector<DirEntryRefCountPtr> order;
    };
    // Numbers in names compare by value, so b9.jpg comes before b10.jpg. Descending turns the
    // files around, but the folder stays in front.
    const Case cases[] = {
        {false, {trips, a, c, b}},
        {true, {trips, b, c, a}},
    };
    for (const Case& k : cases) {
        CViewFilter scope;
        scope.SetFolders(Table({m_folder}));
        // Passes the scope's own key back and changes only the direction, so the scope still has
        // no sort field chosen.
        scope.SetSortKey(scope.GetSortKey(), k.descending);
        CGroupTable groups(-1, 0, false);
        // Added in an order that matches neither expected result, so a sort that did nothing would
        // fail.
        groups.AddEntriesQuick(Table({b, a, trips, c}));
        // Set to zero just before the sort, so that only scans made by the sort are counted.
        m_manager.metadataScans = 0;
        scope.SortGroups(groups, &m_manager);
        EXPECT_EQ(m_manager.metadataScans, 0) << k.descending;
        CDirRefTable sorted;
        groups.CollectAllEntries(sorted);
        // Asserted before the loop, which reads the expected order at the same index.
        ASSERT_EQ(sorted.GetCount(), static_cast<int>(k.order.size())) << k.descending;
        for (int i = 0; i < sorted.GetCount(); ++i)
            EXPECT_EQ(Id(sorted.GetAt(i)), Id(k.order[static_cast<std::size_t>(i)])) << k.descending << " at " << i;
    }
    // The handler and the catalog are local to this test, so the manager must not keep pointing to
    // them.
    m_manager.metadataHandler = nullptr;
    m_manager.metadataCatalog = nullptr;
}

} // namespace
} // namespace orquil::test
