// Selecting rows of the browser's file list by entry ID, and the selection snapshots kept across
// a refill.
#include "browser/CFileListController.h"

#include "filemodel/CDirEntry.h"
#include "ui/CGroupingListCtrl.h"

#include <mutex>
#include <set>

// Maps entry IDs to list rows and back, and selects rows on that basis. An entry can own several
// rows, so the select methods mark all rows RowsOfEntry gives, while GetSelectedEntries reports
// such an entry once. They clear the old selection, mark rows and set the focus, and post
// GLM_SELCHANGED to the list window. m_csItems guards m_entryMap and m_groups. A snapshot moves
// from m_pendingSelection to m_savedSelection, and RestoreSavedSelection uses it up.
std::vector<int> CFileListController::RowsOfEntry(std::int32_t uniqueId)
{
    CSortedIntArray rows;
    std::lock_guard lock(m_csItems);
    if (!m_entryMap.Lookup(uniqueId, rows))
        return {};
    std::vector<int> out = rows.Values();
    // A row past the list's end (the list was not loaded yet) is nobody's.
    if (CGroupingListCtrl* list = GetGroupingList())
        std::erase_if(out, [list](int row) { return row < 0 || row >= list->GetRowCount(); });
    return out;
}

DirEntryRefCountPtr CFileListController::EntryOfRow(int row)
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list || row < 0 || row >= list->GetRowCount())
        return {};
    const Item_Tag& item = list->GetRow(row);
    if (item.type != GLC_ITEM)
        return {};
    // An item's groupRef is the row of its header, and the header's groupRef is the group index.
    // An item in row 7 with groupRef 5, where row 5 is a header with groupRef 2, belongs to group
    // 2. Without a valid header row the group stays 0.
    int group = 0;
    if (item.groupRef >= 0 && item.groupRef < list->GetRowCount() && list->GetRow(item.groupRef).type == GLC_HEADER)
        group = list->GetRow(item.groupRef).groupRef;
    std::lock_guard lock(m_csItems);
    return m_groups.GetEntry(group, item.itemIndex);
}

DirEntryRefCountPtr CFileListController::GetEntry(int group, int item)
{
    // The lock spans both the bounds check and the read, so the group count can't change in
    // between.
    std::lock_guard lock(m_csItems);
    if (group < 0 || item < 0 || group >= m_groups.GetGroupCount())
        return {};
    return m_groups.GetEntry(group, item);
}

// Returns the number of selected rows, not of entries: one entry selected in two groups gives 2,
// but out gains it once.
int CFileListController::GetSelectedEntries(CDirRefTable& out)
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return 0;
    // EntryOfRow locks m_csItems again on this thread, so the mutex has to be a recursive one.
    std::lock_guard lock(m_csItems);
    std::set<std::int32_t> taken;
    int count = 0;
    for (int row = list->GetNextSelectedItem(-1); row >= 0; row = list->GetNextSelectedItem(row)) {
        ++count;
        const DirEntryRefCountPtr entry = EntryOfRow(row);
        if (!entry.IsNull() && taken.insert(entry->GetUniqueID()).second)
            out.Add(entry);
    }
    return count;
}

void CFileListController::ClearSelection()
{
    if (CGroupingListCtrl* list = GetGroupingList())
        list->ClearSelection();
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
}

void CFileListController::SelectItemsByID(const std::vector<std::int32_t>& ids)
{
    ClearSelection();
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    bool first = true;
    for (std::int32_t id : ids) {
        for (int row : RowsOfEntry(id)) {
            list->SelectItem(row, FALSE, FALSE);
            // An ID without rows does not use up first. For IDs 5 and 9, where 5 has no rows and 9
            // has rows 3 and 8, both rows are selected and row 3 gets the focus.
            if (first) {
                list->SetFocusItem(row);
                list->SetAnchorItem(row);
                list->EnsureVisible(row, FALSE);
                first = false;
            }
            list->RedrawDirtyItems();
            PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
        }
    }
}

// The focus moves only when focusId is among ids and has a row; otherwise this method leaves it
// alone.
void CFileListController::SelectItemsByIDWithFocus(const std::vector<std::int32_t>& ids, std::int32_t focusId)
{
    ClearSelection();
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    for (std::int32_t id : ids) {
        const std::vector<int> rows = RowsOfEntry(id);
        if (rows.empty())
            continue;
        if (id == focusId) {
            list->SetFocusItem(rows.front());
            list->SetAnchorItem(rows.front());
            list->EnsureVisible(rows.front(), FALSE);
        }
        for (int row : rows)
            list->SelectItem(row, FALSE, FALSE);
    }
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    PostToListWnd(GLM_REDRAW, 0, 0);
}

// Uses only the keys of ids. focus is a row number when focusIsRow is true, else an entry ID.
void CFileListController::SelectByIDs(const std::map<int, int>& ids, int focus, bool focusIsRow)
{
    ClearSelection();
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    bool focused = false;
    auto focusRow = [&](int row) {
        list->SetFocusItem(row);
        list->SetAnchorItem(row);
        list->EnsureVisible(row, FALSE);
        focused = true;
    };
    for (const auto& [id, value] : ids) {
        (void)value;
        const std::vector<int> rows = RowsOfEntry(id);
        if (rows.empty())
            continue;
        if (!focusIsRow && id == focus)
            focusRow(rows.front());
        for (int row : rows)
            list->SelectItem(row, FALSE, FALSE);
    }
    // Reached when the loop focused nothing. The row focused here need not be selected, as its
    // entry may be absent from ids.
    if (!focused) {
        if (focusIsRow) {
            if (focus >= 0 && focus < list->GetRowCount())
                focusRow(focus);
        } else if (const std::vector<int> rows = RowsOfEntry(focus); !rows.empty()) {
            focusRow(rows.front());
        }
    }
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    PostToListWnd(GLM_REDRAW, 0, 0);
}

void CFileListController::RestoreSavedSelection(bool usePending)
{
    // A pending snapshot replaces a saved one, and is cleared so that it applies once.
    if (usePending && m_pendingSelection.valid) {
        m_savedSelection = m_pendingSelection;
        m_pendingSelection.Clear();
    }
    if (!m_savedSelection.valid) {
        PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
        PostToListWnd(GLM_REDRAW, 0, 0);
        return;
    }
    // SelectByIDs works from a copy, so its IDs stay valid whatever happens to m_savedSelection
    // during the call.
    const SelectionSnapshot saved = m_savedSelection;
    SelectByIDs(saved.ids, saved.focus, false);
    m_savedSelection.Clear();
}

void CFileListController::SetPendingSelection(const SelectionSnapshot& snapshot)
{
    if (&snapshot != &m_pendingSelection)
        m_pendingSelection = snapshot;
}
