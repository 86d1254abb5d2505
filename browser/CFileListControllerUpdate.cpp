// The controller keeping its list in step with the frame: notifications, the end of a browse,
// re-sorting, and activation of the selected item.
#include "browser/CFileListController.h"

#include "browser/CViewFilter.h"
#include "browser/RatingScopes.h"
#include "browser/ReadOptionGroup.h"
#include "browser/UpdateTypes.h"
#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/base/LastError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/CGroupingListCtrl.h"
#include "ui/ColorSchemes.h"
#include "ui/dialogs/CWindowFader.h"

#include "platform/base/Text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <filesystem>
#include <mutex>
#include <set>

namespace {

// Brings the list up to date when entries, scope or options change, and opens what the user
// activates. Update picks a handler by the hint's code; handlers that change m_groups do so under
// m_csItems and then refill the list. Selection and focus are carried across a reload as entry
// IDs, since row numbers don't survive it. OnBrowseFinished and ResortAndRestore reload in the
// same way but restore from the snapshot members. m_bSearchMode links the batches of one search.
// ActivateItem chooses between browsing, the viewer and the shell.
bool SameEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    if (a.IsNull() || b.IsNull())
        return false;
    return a->GetUniqueID() == b->GetUniqueID() || a->IsSameEntry(b);
}

// A linear search, and a null entry matches nothing because SameEntry rejects null on either side.
bool TableHolds(const CDirRefTable& table, const DirEntryRefCountPtr& entry)
{
    for (int i = 0; i < table.GetCount(); ++i)
        if (SameEntry(table.GetAt(i), entry))
            return true;
    return false;
}

// The folder a symbolic link to a folder stands for; null for anything else.
DirEntryRefCountPtr FolderLinkTargetOf(const DirEntryRefCountPtr& entry)
{
    IEntryDataManager* dataManager = entry->GetDataManager();
    if (!dataManager)
        return {};
    std::error_code error;
    const std::filesystem::path path(orquil::text::Utf16ToUtf8(entry->GetPath()));
    // is_directory follows links, so a link to a file or to a missing target fails here. The
    // error_code overloads return false on failure instead of throwing.
    if (!std::filesystem::is_symlink(path, error) || !std::filesystem::is_directory(path, error))
        return {};
    // canonical follows a whole chain of links, so the folder browsed is the real one at its end.
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        return {};
    return dataManager->GetDirEntryFromPathString(orquil::text::Utf8ToUtf16(target.string()), {});
}

// Option change flags that change the thumbnails' scale or look.
constexpr DWORD kThumbnailScaleFlags = 0x400 | 0x40 | 0x1000 | 0x2000 | 0x8 | 0x800 | 0x20000;

} // namespace

// Without a scope the groups keep their present order. Without a browser the sort still runs, with
// a null data manager.
void CFileListController::SortGroupsWithScope()
{
    CViewFilter* scope = GetScope();
    if (!scope)
        return;
    IEntryDataManager* dataManager = nullptr;
    if (m_pBrowser)
        dataManager = m_pBrowser->GetDataManager();
    std::lock_guard grouping(GetGroupingLock());
    scope->SortGroups(m_groups, dataManager);
}

// The order matters: the groups are sorted first, because Refill and the row loading build on
// them. Callers change m_groups beforehand and give up m_csItems before calling.
void CFileListController::ReloadAfterChange()
{
    SortGroupsWithScope();
    Refill();
    LoadRowsAndTOC();
}

// hint must point to the UpdateType part of the object. The result doesn't tell whether anything
// was done: scope changes and search results are acted on and still return false.
bool CFileListController::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    switch (update->GetCode()) {
    case 13: OnEntriesAdded(hint); return true;
    case 14: return OnEntriesDeleted(hint);
    case 15: {
        // The code alone vouches for the type, as static_cast checks nothing at run time. A new
        // code needs its matching class here.
        const auto* changed = static_cast<const DirEntriesChangedUT*>(update);
        RedrawEntries(changed->GetEntries());
        // Changed entries may have new sizes, so the selected total is computed afresh.
        // GetSelectedEntries drops repeats, so a file selected in two groups counts once, and one
        // whose size can't be read adds nothing.
        if (GetGroupingList() && GetGroupingList()->GetSelectedCount() > 0) {
            CDirRefTable selected;
            GetSelectedEntries(selected);
            std::int64_t total = 0;
            for (int i = 0; i < selected.GetCount(); ++i) {
                std::uint64_t size = 0;
                const DirEntryRefCountPtr entry = selected.GetAt(i);
                if (!entry.IsNull() && entry->GetFileSize(size, 0))
                    total += static_cast<std::int64_t>(size);
            }
            m_nSelectedSize = total;
        }
        RestartThumbnailRequests(false);
        return true;
    }
    case 16: {
        const auto* swapped = static_cast<const DirEntrySwappedUT*>(update);
        // If the first entry isn't in the groups, nothing is refilled, yet the update still counts
        // as handled.
        if (m_groups.ReplaceEntry(swapped->GetFirst(), swapped->GetSecond())) {
            Refill();
            RestartThumbnailRequests(true);
            if (!swapped->GetSecond().IsNull())
                OnThumbnailReady(swapped->GetSecond()->GetUniqueID());
        }
        return true;
    }
    case 17: RedrawEntries(static_cast<const DirEntriesChangedUT*>(update)->GetEntries()); return true;
    case 18: {
        const CDirRefTable& entries = static_cast<const DirEntriesReplacedUT*>(update)->GetEntries();
        IEntryDataManager* dataManager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
        bool any = false;
        for (int i = 0; i < entries.GetCount(); ++i) {
            // Every entry is updated, shown or not.
            if (m_groups.RefreshEntry(entries.GetAt(i), dataManager))
                any = true;
        }
        // One refill serves the whole batch, however many entries were refreshed.
        if (any) {
            Refill();
            RestartThumbnailRequests(true);
            UpdateSelectionProperties();
        }
        return true;
    }
    case 19:
    case 22:
    case 27:
    case 40:
    case 41:
    case 42:
    case 43: OnScopeChanged(true); return false;
    case 30:
    case 31:
    case 51: OnScopeChanged(false); return false;
    case 32:
    case 34: OnSearchResults(update->GetCode(), hint); return false;
    case 33:
        ListShowBusyIndicator(false);
        ListStopBusyTimer();
        return false;
    case 37: {
        const DWORD flags = static_cast<const OptionsUpdatedUT*>(update)->GetFlags();
        // The scale flags win over 0x200: 0x240 contains 0x40 and leads to ApplyThumbnailScale,
        // while 0x200 alone redraws the list. Flags in neither set do nothing, and the result is
        // true all the same.
        if (flags & kThumbnailScaleFlags)
            ApplyThumbnailScale(flags);
        else if (flags & 0x200)
            ListRedrawAll();
        return true;
    }
    case 72: RecalcLayout(); return false;
    default: return false;
    }
}

// Both variants empty m_groups and leave the busy indicator on. They differ in order: clearFirst
// empties the groups before the list's contents are reset, the other variant afterwards. The
// indicator goes off later, in RegroupAndReloadList, in OnSearchResults or on code 33.
void CFileListController::OnScopeChanged(bool clearFirst)
{
    if (clearFirst) {
        {
            std::lock_guard lock(m_csItems);
            m_groups.RemoveAllGroups();
        }
        if (m_pBrowser)
            m_pBrowser->HideStatusOverlay();
    }
    ListHideContentsPopup();
    ListResetContents();
    ListShowBusyIndicator(true);
    if (!clearFirst) {
        std::lock_guard lock(m_csItems);
        m_groups.RemoveAllGroups();
    }
}

void CFileListController::OnSearchResults(int code, void* hint)
{
    // The pointer goes back through UpdateType first, because a void pointer may only be cast to
    // the type it was made from. A direct cast to the derived class could give a wrong address.
    const auto* results = static_cast<const SearchResultsUT*>(static_cast<const UpdateType*>(hint));
    if (code == 32) {
        // The first batch of a search drops the old groups, and later ones add to it. With the
        // codes 32, 32, 34, the first clears and adds, and the other two just add.
        if (!m_bSearchMode) {
            ListShowBusyIndicator(false);
            ListStopBusyTimer();
            std::lock_guard lock(m_csItems);
            m_groups.RemoveAllGroups();
            m_bSearchMode = 1;
        }
        {
            std::lock_guard lock(m_csItems);
            m_groups.AddEntriesQuick(results->GetEntries());
        }
        Refill();
        LoadRowsAndTOC();
        return;
    }
    // The search has ended: the list keeps the found order until the user sorts.
    m_searchResults = 1;
    // A search that ends without an earlier batch has not cleared the old groups yet, so it
    // happens here.
    if (!m_bSearchMode) {
        std::lock_guard lock(m_csItems);
        m_groups.RemoveAllGroups();
    }
    ListShowBusyIndicator(false);
    ListStopBusyTimer();
    ListUpdateHeaderItems();
    {
        std::lock_guard lock(m_csItems);
        m_groups.AddEntriesQuick(results->GetEntries());
    }
    Refill();
    LoadRowsAndTOC();
    m_nSelectedSize = 0;
    ListRedrawAll();
    // Reset last, so that the first batch of the next search clears the list again.
    m_bSearchMode = 0;
}

// Additions to a folder outside the scope are ignored. If the update asks for selection, the new
// entries become the selection; otherwise the old selection is put back after the reload.
void CFileListController::OnEntriesAdded(void* hint)
{
    const auto* added = static_cast<const DirEntriesAddedUT*>(static_cast<const UpdateType*>(hint));
    CViewFilter* scope = GetScope();
    if (!scope || !scope->ContainsFolder(added->GetFolder()))
        return;
    const CDirRefTable& entries = added->GetEntries();

    if (added->GetSelect()) {
        CDirRefTable scopeFolders;
        if (m_pBrowser)
            m_pBrowser->GetScopeFolders(scopeFolders, 0);
        // The scope's own folders stand in when the browser names none.
        if (scopeFolders.GetCount() == 0)
            scopeFolders = scope->GetFolders();
        std::vector<std::int32_t> ids;
        CDirRefTable shown;
        for (int i = 0; i < entries.GetCount(); ++i) {
            DirEntryRefCountPtr entry = entries.GetAt(i);
            if (entry.IsNull())
                continue;
            for (int f = 0; f < scopeFolders.GetCount(); ++f) {
                DirEntryRefCountPtr folder = scopeFolders.GetAt(f);
                if (folder.IsNull())
                    continue;
                // For a folder of kind 7 the entry's grandparent is compared with it, for other
                // folders the parent. Entries in a folder of kind 8 directly below one of kind 7
                // therefore count as belonging to the latter.
                const bool privateRoot = folder->GetKind() == 7;
                DirEntryRefCountPtr parent = entry->GetParent();
                DirEntryRefCountPtr compared = privateRoot && !parent.IsNull() ? parent->GetParent() : parent;
                if (!SameEntry(compared, folder))
                    continue;
                // The list shows the data manager's entry for the path.
                const bool replace = privateRoot ? (parent.IsNull() || parent->GetKind() != 8)
                                                 : (parent.IsNull() || parent->GetUniqueID() != folder->GetUniqueID());
                if (replace && entry->GetDataManager()) {
                    DirEntryRefCountPtr managed =
                        entry->GetDataManager()->GetDirEntryFromPathString(entry->GetPath(), folder);
                    // If the manager finds no entry for the path, the one from the update is kept.
                    if (!managed.IsNull())
                        entry = managed;
                }
                // Taken after the possible replacement, so the ID is that of the entry the list
                // will show. The break keeps an entry that fits several scope folders from being
                // listed twice.
                ids.push_back(entry->GetUniqueID());
                break;
            }
            // An entry that fits none of the folders is still shown, but its ID is not in ids, so
            // it stays unselected.
            shown.Add(entry);
        }
        {
            std::lock_guard lock(m_csItems);
            for (int i = 0; i < shown.GetCount(); ++i)
                if (!m_groups.ContainsEntry(shown.GetAt(i)))
                    m_groups.AddEntry(shown.GetAt(i));
        }
        ReloadAfterChange();
        // Must follow the reload, since RowsOfEntry can find the new entries only once they have
        // rows.
        SelectItemsByID(ids);
        return;
    }

    std::int32_t focusId = -1;
    bool headerFocused = false;
    std::vector<std::int32_t> selected;
    // Must run before m_groups changes: EntryOfRow finds a row's entry through the groups, and
    // altered groups would give the wrong one.
    RememberSelection(focusId, headerFocused, selected);
    {
        std::lock_guard lock(m_csItems);
        for (int i = 0; i < entries.GetCount(); ++i)
            if (!entries.GetAt(i).IsNull() && !m_groups.ContainsEntry(entries.GetAt(i)))
                m_groups.AddEntry(entries.GetAt(i));
    }
    ReloadAfterChange();
    if (!selected.empty()) {
        std::map<int, int> ids;
        for (std::int32_t id : selected)
            ids[id] = id;
        // With a header focused, focusId holds a group index. Passing it on would focus whichever
        // entry has that number as its ID, so -1 is used instead.
        if (headerFocused)
            SelectByIDs(ids, -1, false);
        else
            SelectByIDs(ids, focusId, false);
        ListRedrawAll();
    }
}

// focusId is an entry ID, or a group index when headerFocused is true, and -1 if neither was
// found. Without a selection the outputs stay reset, even if some row has the focus.
void CFileListController::RememberSelection(std::int32_t& focusId, bool& headerFocused,
                                            std::vector<std::int32_t>& selected)
{
    focusId = -1;
    headerFocused = false;
    selected.clear();
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    std::lock_guard lock(m_csItems);
    if (list->GetSelectedCount() == 0)
        return;
    const int focus = list->GetFocusRow();
    if (focus >= 0 && focus < list->GetRowCount()) {
        if (list->GetRow(focus).type == GLC_HEADER) {
            headerFocused = true;
            focusId = list->GetRow(focus).groupRef;
        } else if (const DirEntryRefCountPtr entry = EntryOfRow(focus); !entry.IsNull()) {
            focusId = entry->GetUniqueID();
        }
    }
    std::set<std::int32_t> seen;
    for (int row = list->GetNextSelectedItem(-1); row >= 0; row = list->GetNextSelectedItem(row)) {
        const DirEntryRefCountPtr entry = EntryOfRow(row);
        if (!entry.IsNull() && seen.insert(entry->GetUniqueID()).second)
            selected.push_back(entry->GetUniqueID());
    }
}

// Returns true only if an entry on the list was among those deleted. The old selection and focus
// are worked out while m_groups still matches the rows; then the entries are removed, the list is
// reloaded, and the survivors are selected again.
bool CFileListController::OnEntriesDeleted(void* hint)
{
    const CDirRefTable& deleted =
        static_cast<const DirEntriesDeletedUT*>(static_cast<const UpdateType*>(hint))->GetEntries();
    CGroupingListCtrl* list = GetGroupingList();

    // A unique_lock, because it must be released before the reload. EntryOfRow and RowsOfEntry
    // lock m_csItems again while it is held.
    std::unique_lock lock(m_csItems);
    if (deleted.GetCount() == 0)
        return false;
    CDirRefTable shown;
    m_groups.CollectAllEntries(shown);
    bool anyShown = false;
    for (int i = 0; i < shown.GetCount() && !anyShown; ++i)
        anyShown = TableHolds(deleted, shown.GetAt(i));
    if (!anyShown) {
        // Nothing on screen changes; those a view filter held back go.
        m_groups.RemoveEntries(deleted);
        return false;
    }

    // With nothing selected there is nothing to restore, so neither selection nor focus is worked
    // out.
    if (!list || list->GetSelectedCount() == 0) {
        m_groups.RemoveEntries(deleted);
        lock.unlock();
        ReloadAfterChange();
        return true;
    }

    // The focus: kept when its entry survives, else the next surviving item row, else the
    // previous one.
    std::int32_t focusId = -1;
    // Tells which of the entry's rows had the focus. If the entry has rows 4 and 12 and the focus
    // is on 12, this is 1; should its rows be 3 and 10 after the reload, the focus goes to 10.
    int focusOccurrence = 0;
    const int focus = list->GetFocusRow();
    auto occurrenceOf = [&](int row, std::int32_t id) {
        const std::vector<int> rows = RowsOfEntry(id);
        const auto found = std::find(rows.begin(), rows.end(), row);
        return found == rows.end() ? 0 : static_cast<int>(found - rows.begin());
    };
    if (focus >= 0 && focus < list->GetRowCount() && list->GetRow(focus).type != GLC_HEADER) {
        const DirEntryRefCountPtr focused = EntryOfRow(focus);
        if (!focused.IsNull() && !TableHolds(deleted, focused)) {
            focusId = focused->GetUniqueID();
            focusOccurrence = occurrenceOf(focus, focusId);
        } else {
            // Accepts item rows whose entry stays, and records that entry. With the focus on row
            // 5, rows 5 and 6 deleted and row 7 a header, row 8 is taken. Rows above the focus are
            // tried only if none below will do.
            auto survivorAt = [&](int row) -> bool {
                if (list->GetRow(row).type != GLC_ITEM)
                    return false;
                const DirEntryRefCountPtr entry = EntryOfRow(row);
                if (entry.IsNull() || TableHolds(deleted, entry))
                    return false;
                focusId = entry->GetUniqueID();
                focusOccurrence = occurrenceOf(row, focusId);
                return true;
            };
            bool found = false;
            for (int row = focus + 1; row < list->GetRowCount() && !found; ++row)
                found = survivorAt(row);
            for (int row = focus - 1; row >= 0 && !found; --row)
                found = survivorAt(row);
        }
    }
    // Survivors keep the order of their first selected rows, so front() further down is the
    // topmost of them.
    std::vector<std::int32_t> survivors;
    std::set<std::int32_t> seen;
    for (int row = list->GetNextSelectedItem(-1); row >= 0; row = list->GetNextSelectedItem(row)) {
        const DirEntryRefCountPtr entry = EntryOfRow(row);
        if (!entry.IsNull() && !TableHolds(deleted, entry) && seen.insert(entry->GetUniqueID()).second)
            survivors.push_back(entry->GetUniqueID());
    }
    m_groups.RemoveEntries(deleted);
    // The reload takes the locks it needs itself, so this one is given up first.
    lock.unlock();
    ReloadAfterChange();

    list = GetGroupingList();
    // Selected entries that survive are selected again. The focus goes to the entry found above,
    // or to the first survivor when there is none, as with a focused header. focusOccurrence plays
    // no part in this branch.
    if (!survivors.empty()) {
        std::map<int, int> ids;
        for (std::int32_t id : survivors)
            ids[id] = id;
        SelectByIDs(ids, focusId != -1 ? focusId : survivors.front(), false);
    } else if (!list || list->GetRowCount() == 0) {
        PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    } else if (focusId == -1) {
        // No neighbour is known, for instance because a header had the focus, so the focus goes to
        // row 0 and nothing is selected.
        list->SetFocusItem(0);
        list->SetAnchorItem(0);
    } else {
        // The whole selection was deleted, so the nearest surviving entry is selected in its
        // place.
        const std::vector<int> rows = RowsOfEntry(focusId);
        if (!rows.empty()) {
            // The entry may have fewer rows than before: occurrence 1 with a single row left falls
            // back to that row.
            const int row = focusOccurrence < static_cast<int>(rows.size())
                                ? rows[static_cast<std::size_t>(focusOccurrence)]
                                : rows.front();
            list->SelectItem(row, FALSE, FALSE);
            list->RedrawDirtyItems();
            PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
            list->SetFocusItem(row);
            list->EnsureVisible(row, FALSE);
            list->SetAnchorItem(row);
        }
    }
    ListRedrawAll();
    return true;
}

void CFileListController::SetEmptyListText(UINT textId, bool redraw, bool icon, int parameter)
{
    ListSetEmptyText(textId, redraw, icon, parameter);
}

// The cases are tried in order, and the first that fits wins: category, colour label, named rating
// scope, then the scope's own text, or 1319 without a scope.
void CFileListController::SetEmptyListTextFromOptions()
{
    const int rating = ReadOptionGroup(
        m_pOptions, [](CFileListOptions& o) { return o.ViewByRating; }, -1);
    // The fallback 0xFFFFFFFF becomes -1 in the cast to int, the same value the last case passes
    // for no parameter.
    const int categoryId = static_cast<int>(ReadOptionGroup(
        m_pOptions, [](CFileListOptions& o) { return o.ViewByCategoryID; }, 0xFFFFFFFFu));
    if (rating == kRatingScopeCategory) {
        SetEmptyListText(212, true, true, categoryId);
    } else if (IsColourLabelScope(rating)) {
        // The list names the label itself.
        SetEmptyListText(12280, true, true, rating);
    } else if (const UINT name = RatingScopeNameId(rating)) {
        SetEmptyListText(208, true, true, static_cast<int>(name));
    } else {
        const CViewFilter* scope = GetScope();
        SetEmptyListText(scope ? scope->GetEmptyTextId() : 1319, false, false, -1);
    }
}

// Unlike ReloadAfterChange, this also ends the busy state and refreshes the header items.
void CFileListController::RegroupAndReloadList()
{
    ListShowBusyIndicator(false);
    ListStopBusyTimer();
    ListUpdateHeaderItems();
    SortGroupsWithScope();
    Refill();
    // Drawing is off while the rows load, and one full redraw follows. Each switch to false needs
    // the later switch to true, or the list would stay frozen.
    ListSetRedraw(false);
    ListLoadRows();
    ListSetRedraw(true);
    ListRedrawAll();
}

void CFileListController::ListFadeInRows()
{
    // A fade still running is dropped first, so m_pFader owns one fader at most.
    delete m_pFader;
    m_pFader = nullptr;
    CGroupingListCtrl* list = GetGroupingList();
    // A fade needs a running QApplication and a platform that really shows windows, so it is left
    // out under offscreen.
    if (list && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        m_pFader = new CWindowFader(list, FALSE, CFileListControllerBase::GetBackgroundColor(), TRUE, 0.3);
        // The layer goes once faded out: without a compositor it would stay opaque.
        CWindowFader* fader = m_pFader;
        // With list as context, Qt drops the callback if the list is destroyed first. The
        // comparison leaves alone a fader started in the meantime, which has a timer of its own.
        QTimer::singleShot(400, list, [this, fader] {
            if (m_pFader == fader) {
                delete m_pFader;
                m_pFader = nullptr;
            }
        });
    }
}

void CFileListController::OnBrowseFinished(bool selectByIds, bool selectWithFocus, const std::vector<std::int32_t>& ids,
                                           const DirEntryRefCountPtr& focusEntry, const CDirRefTable* listed)
{
    // The rows shown while the browse ran may have been selected since: loading them again starts
    // them unselected, and the user's choice, newer than any selection saved before the browse,
    // would be lost.
    SelectionSnapshot chosenMeanwhile;
    // Has to come before the reload, while the rows and their selection still exist.
    SaveSelection(&chosenMeanwhile);
    // A fade hides the rows shown before giving way to these; a list that showed none (a window's
    // first folder) has nothing to hide, and a layer over it would only hold its rows back.
    const CGroupingListCtrl* shown = GetGroupingList();
    // Read now, because the row count after the reload is that of the new folder.
    const bool replacesRows = shown && shown->GetRowCount() > 0;
    // Without a table the groups are taken as they stand. The inner block gives up the lock before
    // the reload.
    if (listed) {
        std::lock_guard lock(m_csItems);
        m_groups.RemoveAllGroups();
        m_groups.AddEntriesQuick(*listed);
    }

    // Steps 1 to 5.
    RegroupAndReloadList();
    if (replacesRows && IsListVisible() && !m_pendingSelection.valid)
        ListFadeInRows();
    UpdateTOC();

    // Step 6.
    SetEmptyListTextFromOptions();

    // Step 7.
    if (selectByIds) {
        SelectItemsByID(ids);
        // An explicit request outranks an older saved selection. Once that is cleared,
        // RestoreSavedSelection just posts its messages and leaves the rows selected here alone,
        // unless a pending snapshot is waiting.
        m_savedSelection.Clear();
    } else if (selectWithFocus) {
        if (!focusEntry.IsNull())
            SelectItemsByIDWithFocus(ids, focusEntry->GetUniqueID());
        else
            SelectItemsByID(ids);
        m_savedSelection.Clear();
    } else if (!chosenMeanwhile.ids.empty()) {
        m_savedSelection = chosenMeanwhile;
    }

    // Step 8, then 9.
    const bool savedFocus = (m_pendingSelection.valid ? m_pendingSelection.focus : m_savedSelection.focus) != -1;
    // Must come after savedFocus is read, as it clears the snapshots. SelectByIDs has already
    // scrolled to a restored focus that has a row, so ScrollFocusIntoView is left for the case of
    // no saved focus.
    RestoreSavedSelection(true);
    if (!savedFocus)
        ScrollFocusIntoView();
}

// Takes m_savedSelection alone; a pending snapshot stays untouched until RestoreSavedSelection is
// asked to use it.
void CFileListController::ResortAndRestore()
{
    RegroupAndReloadList();
    UpdateTOC();
    if (m_savedSelection.valid) {
        SelectByIDs(m_savedSelection.ids, m_savedSelection.focus, false);
        m_savedSelection.Clear();
    } else {
        PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
        PostToListWnd(GLM_REDRAW, 0, 0);
    }
    ScrollFocusIntoView();
}

void CFileListController::ActivateItem()
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    const int first = list->GetNextSelectedItem(-1);
    if (first < 0)
        return;
    // Several selected rows go to the viewer together, without a look at what kind of entries they
    // are.
    if (list->GetSelectedCount() > 1) {
        OpenInViewer();
        return;
    }
    DirEntryRefCountPtr entry;
    {
        // The block ends the lock before the code below touches the file system or starts a
        // browse.
        std::lock_guard lock(m_csItems);
        entry = EntryOfRow(first);
    }
    if (entry.IsNull())
        return;
    // A link to a folder browses the folder it points to.
    if (DirEntryRefCountPtr target = FolderLinkTargetOf(entry); !target.IsNull()) {
        if (m_pBrowser) {
            CDirRefTable folders;
            folders.Add(target);
            m_pBrowser->BrowseFolders(folders, 0, 0);
        }
        return;
    }
    if (entry->IsFolder(1, true, true)) {
        // A shortcut is followed before a folder link is considered. If the target is null nothing
        // opens, and the viewer and the shell are not tried either.
        DirEntryRefCountPtr folder = entry;
        if (folder->IsShortcut())
            folder = folder->GetShortcutTarget();
        else if (folder->IsFolderLink())
            folder = folder->GetFolderLinkTarget();
        if (!folder.IsNull() && m_pBrowser) {
            CDirRefTable folders;
            folders.Add(folder);
            m_pBrowser->BrowseFolders(folders, 0, 0);
        }
        return;
    }
    // A format whose decoder asks for it goes to the shell.
    IAssetFormatHost& formats =
        entry->GetDataManager() ? entry->GetDataManager()->GetFormatHost() : ThePlugInFormatHost();
    bool internal = true;
    std::uint32_t flags = 0;
    const std::uint32_t format = formats.CheckFileExtension(entry->GetPath());
    // Bit 0 of the flags sends the file to the shell: flags of 3 do, flags of 2 don't. If the
    // flags can't be read, internal stays true.
    if (formats.GetFormatFlags(format, flags) && (flags & 1))
        internal = false;
    bool defaultPlayer = false;
    // The player option is consulted for audio and video alone, so it can't divert an image from
    // the viewer.
    if (entry->IsVideoOrAudio() || entry->IsVideo() || entry->IsAudio()) {
        COptions* options = m_pFrameOptions;
        defaultPlayer = options && ReadOptionGroup(
                                       options->GetMediaOptions(),
                                       [](CMediaOptions& o) { return o.OpenMediaWithDefaultPlayer == 1; }, false);
    }
    const bool viewable = entry->IsImage() || (m_pBrowser && m_pBrowser->CanPlugInViewShow(entry));
    // The viewer needs all three: something it can show, a format without the shell flag, and no
    // default player chosen. Otherwise the shell opens the file.
    if (viewable && internal && !defaultPlayer)
        OpenInViewer();
    else
        ShellOpenSelected();
}

void CFileListController::OpenInViewer()
{
    if (!m_pBrowser)
        return;
    CDirRefTable selected;
    // An entry selected in two groups arrives once, so the count is then 1 and the viewer gets
    // FALSE for its third argument.
    GetSelectedEntries(selected);
    m_pBrowser->OpenViewer(selected, 0, selected.GetCount() > 1 ? TRUE : FALSE, 0, 0, 0, 0);
}

// Opens the first selected entry only, whatever else is selected.
void CFileListController::ShellOpenSelected()
{
    DirEntryRefCountPtr entry;
    if (CGroupingListCtrl* list = GetGroupingList()) {
        std::lock_guard lock(m_csItems);
        // With nothing selected the row is negative and EntryOfRow gives null, which ends in the
        // warning below.
        entry = EntryOfRow(list->GetNextSelectedItem(-1));
    }
    // A shortcut without a target becomes null here and gets the same warning as a missing entry.
    if (!entry.IsNull() && entry->IsShortcut())
        entry = entry->GetShortcutTarget();
    std::u16string path;
    if (!entry.IsNull())
        path = entry->GetPath();
    if (entry.IsNull() || path.empty()) {
        const std::u16string text = orquil::lang::LoadString(51);
        MessageBoxW(GetListWnd(), text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    if (ShellOpenFile(nullptr, path))
        return;
    // Read straight after the failed call, before another call can overwrite the error. Only a
    // missing file association leads on to the fallback.
    if (GetLastError() != SE_ERR_NOASSOC)
        return; // Any other failure of the shell is not reported.
    const bool waitCursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    // Qt stacks override cursors, so each one set must be matched by a restore. Without a
    // QGuiApplication both are skipped.
    if (waitCursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ShellOpenWithFallback(GetListWnd(), path);
    if (waitCursor)
        QGuiApplication::restoreOverrideCursor();
}
