// What the list window and its painter ask the controller about cells: pictures, icons, sizes and
// text lines; the entry-to-row map and the repaint of an entry's rows.
#include "browser/CFileListController.h"
#include "browser/CThumbSizeCtrl.h"

#include "browser/FileListIcons.h"
#include "browser/ReadOptionGroup.h"
#include "core/MimeTypeNames.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CThumbnailCache.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CGroupingListCtrl.h"

#include <mutex>

namespace {

std::string MimeTypeOfEntry(const DirEntryRefCountPtr& entry)
{
    if (entry->IsFolder(0, true))
        return "inode/directory";
    return orquil::core::MimeTypeOfFileName(entry->GetPath());
}

} // namespace

void CFileListController::Refill()
{
    RowsChange change(*this);
    std::lock_guard lock(m_csItems);
    m_entryMap.RemoveAll();
    // The painter and the fetcher of the base address items by their flat position. The flat
    // table is filled in place, so a slot that already holds its entry keeps it without a count
    // change; a table without room gets it at once: grown entry by entry it would copy itself
    // over and over. The groups are read in one pass under their lock.
    const int total = m_groups.GetTotalEntryCount(true);
    if (m_entries.GetCapacity() < total)
        m_entries = CDirRefTable(total);
    const bool grouped = m_groups.IsGrouped();
    int row = 0;
    int slot = 0;
    m_groups.VisitEntries(
        [&](int) {
            if (grouped)
                ++row; // the group's header row
        },
        [&](const DirEntryRefCountPtr& entry) {
            if (!entry.IsNull()) {
                if (slot < m_entries.GetCount())
                    m_entries.SetAt(slot, entry);
                else
                    m_entries.Add(entry);
                ++slot;
                m_entryMap.AddRow(entry->GetUniqueID(), row);
            }
            ++row;
        });
    while (m_entries.GetCount() > slot)
        m_entries.DeleteAt(m_entries.GetCount() - 1);
}

int CFileListController::GetItemCount(BOOL itemsOnly)
{
    std::lock_guard lock(m_csItems);
    return m_groups.GetTotalEntryCount(itemsOnly != FALSE);
}

void CFileListController::GetThumbnailSize(SIZE& size)
{
    size = SIZE{130, 97};
    if (!m_pFrameOptions)
        return;
    auto options = m_pFrameOptions->GetThumbnailOptions();
    const std::int32_t width = ReadOptionGroup(
        options, [](CThumbnailOptions& o) { return o.ThumbWidth; }, 130);
    const float aspect = ReadOptionGroup(
        options, [](CThumbnailOptions& o) { return o.ThumbAspect; }, 0.75f);
    size = ComputeThumbBoxSize(width, aspect);
}

int CFileListController::GetColumnAlignment(int column)
{
    // A column outside the list reads the first field, which is left-aligned.
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return CFileListControllerBase::GetColumnAlignment(column) == 1 ? 1 : 0;
}

void CFileListController::ZoomThumbnails(BOOL larger)
{
    // Ctrl+wheel is a coarse step of the size control below the list.
    constexpr int kZoomStep = 20;
    if (!m_pThumbSizeCtrl)
        return;
    if (larger)
        m_pThumbSizeCtrl->IncreaseSize(kZoomStep);
    else
        m_pThumbSizeCtrl->DecreaseSize(kZoomStep);
}

CDIBPtr CFileListController::CachedThumbnail(int group, int item, int cacheMode, bool large)
{
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    if (entry.IsNull() || !cache || !m_pFrameOptions)
        return {};
    SIZE box{};
    GetThumbnailSize(box);
    const bool folders = ReadOptionGroup(
        m_pFrameOptions->GetThumbnailOptions(), [](CThumbnailOptions& o) { return o.ShowThumbOnFolder != 0; }, true);
    CDIBPtr image;
    if (!cache->GetEntryThumbnail(entry, box, cacheMode, image, folders, large))
        return {};
    return image;
}

CDIBPtr CFileListController::GetThumbnail(int group, int item)
{
    return CachedThumbnail(group, item, 0, false);
}

CDIBPtr CFileListController::GetThumbnailLarge(int group, int item)
{
    return CachedThumbnail(group, item, 2, true);
}

int CFileListController::GetSystemIconIndex(int group, int item)
{
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    if (entry.IsNull() || !m_hSysImageList)
        return -1;
    return FileListIconIndex(m_hSysImageList, MimeTypeOfEntry(entry));
}

QIcon CFileListController::GetItemIcon(int group, int item, bool large)
{
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    if (entry.IsNull())
        return {};
    return FileListIcon(large, MimeTypeOfEntry(entry));
}

QIcon CFileListController::GetItemTypeIcon(int item, bool large)
{
    const DirEntryRefCountPtr entry = GetEntryAt(item);
    if (entry.IsNull())
        return {};
    const std::string type = MimeTypeOfEntry(entry);
    // Without a large icon list the small icon, scaled up, still tells the kind.
    QIcon icon = FileListIcon(large, type);
    return icon.isNull() && large ? FileListIcon(false, type) : icon;
}

SIZE CFileListController::GetImageDimensions(int group, int item)
{
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    if (entry.IsNull())
        return SIZE{0, 0};
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!entry->GetWidth(width, 3))
        width = 0;
    if (!entry->GetHeight(height, 3))
        height = 0;
    return SIZE{width, height};
}

namespace {

// The flat position of an item counted over all groups, as the base addresses items.
int FlatItemIndex(CGroupTable& groups, int group, int item)
{
    int index = 0;
    for (int g = 0; g < group; ++g)
        index += groups.GetGroupEntryCount(g, true);
    return index + item;
}

// Whether the thumbnail options show the overlay; shown while there are no options.
BOOL OverlayShownByOptions(COptions* options, int overlay)
{
    if (!options)
        return TRUE;
    return ReadOptionGroup(
        options->GetThumbnailOptions(), [overlay](CThumbnailOptions& o) { return o.GetOverlay(overlay); }, TRUE);
}

} // namespace

bool CFileListController::GetThumbsModeText(int group, int item, int line, std::u16string& text)
{
    text.clear();
    if (GetEntry(group, item).IsNull())
        return false;
    std::lock_guard lock(m_csItems);
    return GetThumbsFieldText(FlatItemIndex(m_groups, group, item), line, text) != FALSE;
}

bool CFileListController::GetTilesModeText(int group, int item, int line, std::u16string& text)
{
    text.clear();
    if (GetEntry(group, item).IsNull())
        return false;
    std::lock_guard lock(m_csItems);
    return GetTilesFieldText(FlatItemIndex(m_groups, group, item), line, text) != FALSE;
}

BOOL CFileListController::ShowShortcutOverlay()
{
    return OverlayShownByOptions(m_pFrameOptions, kOverlayShortcut);
}

BOOL CFileListController::ShowTaggedOverlay()
{
    return OverlayShownByOptions(m_pFrameOptions, kOverlayTagged);
}

COLORREF CFileListController::GetBackgroundColor()
{
    return CFileListControllerBase::GetBackgroundColor();
}

void CFileListController::OnThumbnailReady(std::int32_t uniqueId)
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list || !GetListWnd())
        return;
    for (int row : RowsOfEntry(uniqueId))
        if (list->IsInVisibleRange(row))
            PostToListWnd(GLM_REDRAWITEM, static_cast<WPARAM>(row), 0);
}

void CFileListController::RestartThumbnailRequests(bool wait)
{
    ResetFetchQueue();
    const HWND list = GetListWnd();
    if (!list)
        return;
    if (wait)
        SendMessageW(list, GLM_VISIBLERANGECHANGED, 0, 0);
    else
        PostMessageW(list, GLM_VISIBLERANGECHANGED, 0, 0);
}

bool CFileListController::GetVisibleRanges(CVisibleRangeArray& out)
{
    std::lock_guard lock(m_csItems);
    return ListGetVisibleRanges(out);
}

void CFileListController::RedrawEntries(const CDirRefTable& entries)
{
    for (int i = 0; i < entries.GetCount(); ++i)
        if (!entries.GetAt(i).IsNull())
            OnThumbnailReady(entries.GetAt(i)->GetUniqueID());
}

void CFileListController::ForgetThumbnails()
{
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    if (!cache)
        return;
    CDirRefTable shown;
    {
        std::lock_guard lock(m_csItems);
        m_groups.CollectUniqueEntries(shown);
    }
    for (int i = 0; i < shown.GetCount(); ++i)
        cache->RemoveEntry(shown.GetAt(i));
}

void CFileListController::ApplyThumbnailScale(unsigned flags)
{
    ListSetDisplayGamma();
    // The wrapper's status panes would be refreshed here; the frame has no wrapper yet.
    if (flags & 0x80000)
        ForgetThumbnails();
}

void CFileListController::UpdateTOC()
{
    // The contents pane of the groups is not made yet: nothing to fill.
}

void CFileListController::LoadRowsAndTOC()
{
    ListLoadRows();
    UpdateTOC();
}

void CFileListController::Regroup()
{
    SortGroupsWithScope();
    Refill();
    ListLoadRows();
    UpdateTOC();
}

// The painter's flat-row calls: this list draws its overlays per group and item.
void CFileListController::DrawOverlays(int, QPainter&, const RECT&, BOOL) {}
void CFileListController::DrawHotSpots(int, QPainter&, const RECT&, int) {}
BOOL CFileListController::OnHotSpotClick(int, const RECT&, POINT, BOOL)
{
    return FALSE;
}

BOOL CFileListController::GetGroupCaption(int group, std::u16string& text)
{
    text.clear();
    std::lock_guard lock(m_csItems);
    return m_groups.GetGroupLabel(group, text) ? TRUE : FALSE;
}

std::int32_t CFileListController::GetEntryId(int group, int item)
{
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    return entry.IsNull() ? -1 : entry->GetUniqueID();
}

BOOL CFileListController::GetColumnText(int group, int item, int column, std::u16string& text)
{
    text.clear();
    if (GetEntry(group, item).IsNull())
        return FALSE;
    std::lock_guard lock(m_csItems);
    return GetItemText(FlatItemIndex(m_groups, group, item), column, text);
}

BOOL CFileListController::GetCategoryName(std::int32_t id, std::u16string& name)
{
    return ::GetCategoryName(id, name, nullptr) ? TRUE : FALSE;
}
