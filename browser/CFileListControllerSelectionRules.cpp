// Selecting the file list's items by rule (files, images, rating, label, tag, folder) and reading
// the selection back. Every rule selects or deselects all rows of an entry together, so an entry
// shown in several groups never ends half selected.
#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CFileListController.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "ui/CGroupingListCtrl.h"
#include "ui/bars/CColorLabelMapper.h"

#include <filesystem>
#include <mutex>

namespace {

// The folder the folder rule asks for; catalogue folder identifiers do not reach the list here.
thread_local std::filesystem::path g_selRuleFolder;

} // namespace

void CFileListController::SelectAll()
{
    if (CGroupingListCtrl* list = GetGroupingList()) {
        list->SelectAll();
        list->RedrawDirtyItems();
    }
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
}

void CFileListController::SelectAllFiles()
{
    SelectMatching(SelectionRule::Files, 0, false);
}

void CFileListController::SelectAllImages()
{
    SelectMatching(SelectionRule::Images, 0, false);
}

void CFileListController::InvertSelection()
{
    if (CGroupingListCtrl* list = GetGroupingList()) {
        list->InvertSelection();
        list->RedrawDirtyItems();
    }
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
}

// The argument of SelectItemRelative is a selector, not a distance: the first, next and previous
// methods pass 0, 1 and 2.
void CFileListController::SelectFirstItem()
{
    if (CAdvancedFileListCtrl* list = GetListCtrl())
        list->SelectItemRelative(0);
}

void CFileListController::SelectNextItem()
{
    if (CAdvancedFileListCtrl* list = GetListCtrl())
        list->SelectItemRelative(1);
}

void CFileListController::SelectPreviousItem()
{
    if (CAdvancedFileListCtrl* list = GetListCtrl())
        list->SelectItemRelative(2);
}

void CFileListController::SelectByRating(int rating)
{
    SelectMatching(SelectionRule::Rating, rating, false);
}

void CFileListController::SelectByLabel(int label)
{
    SelectMatching(SelectionRule::Label, label, false);
}

void CFileListController::SelectTagged()
{
    SelectMatching(SelectionRule::Tagged, 0, false);
}

// The folder travels to SelectMatching through g_selRuleFolder, which is per thread, so it must be
// set, used and cleared within this one call. A folder that gives an empty path returns early and
// leaves the current selection as it was.
void CFileListController::SelectItemsOfFolder(DirEntryRefCountPtr folder)
{
    g_selRuleFolder = FolderOfRule(std::move(folder));
    if (g_selRuleFolder.empty())
        return;
    SelectMatching(SelectionRule::Folder, 0, true);
    g_selRuleFolder.clear();
}

// Works in two passes: it judges the entries under the lock, then changes the list's rows without
// holding it across the loop. Rows whose entry fails the rule are deselected, so the result
// replaces the earlier selection instead of adding to it.
void CFileListController::SelectMatching(SelectionRule rule, std::int64_t value, bool scrollFirst)
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    bool scrolled = false;
    // Holds entry pointers rather than group and item indexes, since the groups may change once
    // the lock is released.
    std::vector<std::pair<DirEntryRefCountPtr, bool>> decided;
    {
        std::lock_guard lock(m_csItems);
        const int groups = m_groups.GetGroupCount();
        for (int g = 0; g < groups; ++g) {
            const int count = m_groups.GetGroupEntryCount(g, true);
            for (int i = 0; i < count; ++i) {
                DirEntryRefCountPtr entry = m_groups.GetEntry(g, i);
                if (!entry.IsNull())
                    decided.emplace_back(entry, EntryMatchesRule(rule, value, entry, g_selRuleFolder));
            }
        }
    }
    for (const auto& [entry, holds] : decided) {
        // Covers the entry's rows in all groups, so an entry listed twice is handled twice with
        // the same outcome.
        for (int row : RowsOfEntry(entry->GetUniqueID())) {
            if (holds) {
                list->SelectItem(row, FALSE, FALSE);
                // The view moves to the first matching row and stays there; later matches don't
                // scroll it on.
                if (scrollFirst && !scrolled) {
                    list->EnsureVisible(row, FALSE);
                    scrolled = true;
                }
            } else if (list->IsItemSelected(row)) {
                list->DeselectItem(row);
            }
        }
    }
    // One redraw after the loop serves all the rows changed.
    list->RedrawDirtyItems();
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    PostToListWnd(GLM_REDRAW, 0, 0);
}

// The return value counts selected rows when all is false. When all is true it is 0 however many
// entries were collected, so take the number from out. distinct has no effect on the selection,
// which GetSelectedEntries already frees of repeats.
int CFileListController::GetEntries(CDirRefTable& out, bool all, bool distinct)
{
    if (!all)
        return GetSelectedEntries(out);
    std::lock_guard lock(m_csItems);
    if (distinct)
        m_groups.CollectUniqueEntries(out);
    else
        m_groups.CollectAllEntries(out);
    return 0;
}

int CFileListController::GetSelectedCount()
{
    CGroupingListCtrl* list = GetGroupingList();
    return list ? list->GetSelectedCount() : 0;
}

// Gives null when no row has the focus, and also when the focus is on a group header, because
// EntryOfRow accepts item rows alone.
DirEntryRefCountPtr CFileListController::GetFocusedEntry()
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list || list->GetFocusRow() < 0)
        return {};
    return EntryOfRow(list->GetFocusRow());
}

bool CFileListController::IsFocusOnFirstItem()
{
    CGroupingListCtrl* list = GetGroupingList();
    return list && list->GetFocusRow() == 0;
}

// Without a focused row the answer is true just for an empty list. With 10 rows, focus 9 gives
// true, while focus 8 or -1 gives false. IsFocusOnFirstItem differs here: it is false for an empty
// list without focus.
bool CFileListController::IsFocusOnLastItem()
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return false;
    return list->GetFocusRow() < 0 ? list->GetRowCount() == 0 : list->GetRowCount() == list->GetFocusRow() + 1;
}
