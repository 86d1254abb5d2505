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

constexpr int kSelRuleFiles = 0;
constexpr int kSelRuleImages = 1;
constexpr int kSelRuleRating = 2;
constexpr int kSelRuleFolder = 3;
constexpr int kSelRuleTagged = 4;
constexpr int kSelRuleLabel = 5;

/// The folder's path with links resolved, so a folder reached through a link matches itself.
std::filesystem::path SelRuleCanonical(const std::u16string& path)
{
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    return ec ? std::filesystem::path(path).lexically_normal() : resolved;
}

// The folder the folder rule asks for; catalogue folder identifiers do not reach the list here.
thread_local std::filesystem::path g_selRuleFolder;

bool SelRuleHolds(int rule, std::int64_t value, const DirEntryRefCountPtr& entryPtr)
{
    CDirEntry& entry = *entryPtr.operator->();
    AssetPtr asset = entry.GetAsset();
    constexpr int mode = kReadRecordOnly;
    switch (rule) {
    case kSelRuleFiles: return !entry.IsFolder(0, true, true);
    case kSelRuleImages: return entry.IsImage() && !entry.IsVideoOrAudio();
    case kSelRuleRating: {
        const std::int32_t rating = asset ? asset->GetRating(mode) : 0;
        return value == -1 ? rating == 0 : rating == value;
    }
    case kSelRuleFolder: {
        DirEntryRefCountPtr parent = entry.GetParent(false);
        return !parent.IsNull() && !g_selRuleFolder.empty() && SelRuleCanonical(parent->GetPath()) == g_selRuleFolder;
    }
    case kSelRuleTagged: return asset && asset->IsTagged(mode);
    case kSelRuleLabel: {
        std::u16string label;
        const bool has = asset && asset->GetLabel(label, mode) && !label.empty();
        if (value == -1)
            return !has;
        return has && GetColorLabelMapper().GetLabelIndex(label) == value;
    }
    default: return false;
    }
}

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
    SelectMatching(kSelRuleFiles, 0, false);
}

void CFileListController::SelectAllImages()
{
    SelectMatching(kSelRuleImages, 0, false);
}

void CFileListController::InvertSelection()
{
    if (CGroupingListCtrl* list = GetGroupingList()) {
        list->InvertSelection();
        list->RedrawDirtyItems();
    }
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
}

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
    SelectMatching(kSelRuleRating, rating, false);
}

void CFileListController::SelectByLabel(int label)
{
    SelectMatching(kSelRuleLabel, label, false);
}

void CFileListController::SelectTagged()
{
    SelectMatching(kSelRuleTagged, 0, false);
}

void CFileListController::SelectItemsOfFolder(DirEntryRefCountPtr folder)
{
    if (!folder.IsNull() && folder->IsShortcut())
        folder = folder->GetShortcutTarget();
    if (folder.IsNull())
        return;
    g_selRuleFolder = SelRuleCanonical(folder->GetPath());
    SelectMatching(kSelRuleFolder, 0, true);
    g_selRuleFolder.clear();
}

void CFileListController::SelectMatching(int rule, std::int64_t value, bool scrollFirst)
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    bool scrolled = false;
    std::vector<std::pair<DirEntryRefCountPtr, bool>> decided;
    {
        std::lock_guard lock(m_csItems);
        const int groups = m_groups.GetGroupCount();
        for (int g = 0; g < groups; ++g) {
            const int count = m_groups.GetGroupEntryCount(g, true);
            for (int i = 0; i < count; ++i) {
                DirEntryRefCountPtr entry = m_groups.GetEntry(g, i);
                if (!entry.IsNull())
                    decided.emplace_back(entry, SelRuleHolds(rule, value, entry));
            }
        }
    }
    for (const auto& [entry, holds] : decided) {
        for (int row : RowsOfEntry(entry->GetUniqueID())) {
            if (holds) {
                list->SelectItem(row, FALSE, FALSE);
                if (scrollFirst && !scrolled) {
                    list->EnsureVisible(row, FALSE);
                    scrolled = true;
                }
            } else if (list->IsItemSelected(row)) {
                list->DeselectItem(row);
            }
        }
    }
    list->RedrawDirtyItems();
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    PostToListWnd(GLM_REDRAW, 0, 0);
}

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

bool CFileListController::IsFocusOnLastItem()
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return false;
    return list->GetFocusRow() < 0 ? list->GetRowCount() == 0 : list->GetRowCount() == list->GetFocusRow() + 1;
}
