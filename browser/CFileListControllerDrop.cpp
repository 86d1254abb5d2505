// Drags out of the browser's file list and the reorder by hand inside it.

#include "browser/CFileListController.h"
#include "browser/DirEntriesDataObject.h"
#include "browser/FileDropBroadcast.h"
#include "browser/FileListAssignmentHost.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileListDropData.h"
#include "browser/FileListDropServices.h"
#include "browser/IBrowser.h"
#include "browser/CViewFilter.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CCategory.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "ui/CGroupingListCtrl.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include <algorithm>
#include <cstdlib>
#include <filesystem>


namespace {

// One runner shared by all controllers. While it is empty, BeginDrag uses QDrag.
CFileListController::DragLoopRunner& DragRunner()
{
    static CFileListController::DragLoopRunner runner;
    return runner;
}

/// The parse of the data being dragged over the list, kept for the moves of one drag.
struct DragParseCache {
    // Serves as the cache key: ParsedDragData compares this address to tell whether the parse
    // still fits.
    const QMimeData* data = nullptr;
    // A failed parse is remembered as well, so data that cannot be read is not parsed again at
    // each mouse move.
    bool ok = false;
    FileListDropData parsed;
};

DragParseCache& DragParse()
{
    static DragParseCache cache;
    return cache;
}

// The cache knows its data only by address, and a later drag's data could be allocated at the same
// one. So the end of a drag, a leave and a drop all clear it.
void ForgetDragParse() { DragParse() = DragParseCache{}; }

// Gives null for missing or unreadable data. The result points into the shared cache, so it holds
// only until other data is parsed or ForgetDragParse runs.
const FileListDropData* ParsedDragData(const QMimeData* data)
{
    DragParseCache& cache = DragParse();
    if (!data)
        return nullptr;
    if (cache.data != data) {
        cache = DragParseCache{};
        cache.data = data;
        cache.ok = ParseFileListDrop(*data, cache.parsed);
    }
    return cache.ok ? &cache.parsed : nullptr;
}

// Negative means that the drag carries no rating or label; a rating of 0 is a value like the
// others.
bool DropCarriesValues(const FileListDropData& parsed)
{
    return parsed.rating >= 0 || parsed.label >= 0 || !parsed.categories.empty() || !parsed.keywords.empty();
}

/// Drop kinds for the hit test: 2 rating, 3 label, 1 categories or keywords, 0 files.
int DropKindOf(const FileListDropData& parsed)
{
    if (parsed.rating >= 0)
        return 2;
    if (parsed.label >= 0)
        return 3;
    return (!parsed.categories.empty() || !parsed.keywords.empty()) ? 1 : 0;
}

/// Files go by the drop framework's rules: the volume, the keys, the target.
DROPEFFECT FileDropEffect(const FileListDropData& parsed, const DirEntryRefCountPtr& target, DWORD keyState)
{
    // Works in two stages: first what target and files allow at all, then which of those effects
    // the keys select. When nothing is allowed the second stage is skipped.
    DropMediaFacts media;
    media.paths = parsed.files;
    const DropTargetFacts facts = DropTargetFactsOf(target);
    const DROPEFFECT allowed =
        GetAllowedDropEffects(facts, media, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    return allowed == DROPEFFECT_NONE ? DROPEFFECT_NONE : ChooseDropEffect(facts, media, allowed, keyState);
}

} // namespace

// A single set of hooks for all lists. Hooks can be unset, so the code here tests each one before
// calling it.
FileListDropServices& GetFileListDropServices()
{
    static FileListDropServices services;
    return services;
}

// Reads the source paths at the time of the call. A null source adds an empty path instead of
// being left out, because the other overload matches sources and paths by index.
FileDropBroadcast ComputeFileDropBroadcast(DROPEFFECT effect, const CDirRefTable& changed, const CDirRefTable& sources,
                                           const CDirRefTable& added, const CDirRefTable& replaced)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < sources.GetCount(); ++i)
        paths.push_back(sources.GetAt(i) ? sources.GetAt(i)->GetPath() : std::u16string());
    return ComputeFileDropBroadcast(effect, changed, sources, paths, added, replaced);
}

FileDropBroadcast ComputeFileDropBroadcast(DROPEFFECT effect, const CDirRefTable& changed, const CDirRefTable& sources,
                                           const std::vector<std::u16string>& sourcePaths, const CDirRefTable& added,
                                           const CDirRefTable& replaced)
{
    FileDropBroadcast out;
    // The comparison is with single effects, so none or a combination of flags returns empty lists
    // with any left unset.
    if (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE && effect != DROPEFFECT_LINK)
        return out;
    // Set even when every list is empty; OnDropData then still refreshes the browser.
    out.any = true;
    out.replaced = replaced;
    out.added = added;
    out.changed = changed;
    // Only a move can remove its sources, and a source counts as deleted only if nothing is left
    // at its old path. If two of three files moved and one stayed behind, two are reported. A
    // source without a known path is passed over.
    if (effect == DROPEFFECT_MOVE) {
        for (int i = 0; i < sources.GetCount(); ++i) {
            DirEntryRefCountPtr source = sources.GetAt(i);
            if (!source || i >= static_cast<int>(sourcePaths.size()) || sourcePaths[i].empty())
                continue;
            std::error_code ec;
            const std::filesystem::path path(sourcePaths[i]);
            // symlink_status looks at the link itself, so a symbolic link whose target is gone
            // still counts as present.
            if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
                out.deleted.Add(source);
        }
    }
    return out;
}

// Setting an empty runner brings back the QDrag path.
void CFileListController::SetDragLoopRunner(DragLoopRunner runner) { DragRunner() = std::move(runner); }

// Runs a whole drag, from collecting the selection to the reorder at the end. While the drag loop
// runs, OnDragOverData and OnDropData leave their result in m_nDropRow and m_bDropAfter, and the
// actual move is made here once the loop has ended.
void CFileListController::BeginDrag()
{
    // The drag loop handles events while it runs, so a second start can arrive before the first
    // has finished.
    if (m_bOwnDrag)
        return;
    m_bOwnDrag = TRUE;
    // Cleared first, because a row left from an earlier drag would cause a reorder at the end of
    // this one.
    m_nDropRow = -1;
    m_nDropRowShown = -1;
    // Resets the flag on every way out, early returns included. Otherwise the guard at the top
    // would block all later drags, and files from elsewhere would be treated as the list's own.
    struct ClearOwnDrag {
        BOOL& flag;
        ~ClearOwnDrag() { flag = FALSE; }
    } clear{m_bOwnDrag};

    CDirRefTable selected;
    if (GetSelectedEntries(selected) == 0 || selected.GetCount() == 0)
        return;
    if (IBrowser* frame = GetBrowser())
        frame->NotifyDragStart();
    auto* data = new DirEntriesDataObject;
    // Until the data is handed to QDrag it belongs to this method, so a failure here has to delete
    // it.
    if (!data->SetDirEntries(selected)) {
        delete data;
        return;
    }
    QWidget* list = GetListWidget();
    if (!list && GetGroupingList())
        list = GetGroupingList();
    if (CViewFilter* scope = GetScope(); scope && scope->GetOrderFlag() != 0) {
        data->SetSourceWindow(list);
        // A custom sort: the drop target knows a drag of its own order by this identity.
        data->SetCustomSortContext(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(scope)));
    }

    m_bInDragLoop = TRUE;
    if (DragRunner()) {
        // The runner only borrows the data, which is why this branch deletes it.
        DragRunner()(*data, data->GetAllowedEffects());
        delete data;
    } else {
        // QDrag owns the data from here on.
        auto* drag = new QDrag(list);
        drag->setMimeData(data);
        // exec returns only when the drag has been dropped or cancelled, so the code below sees
        // the final drop row.
        drag->exec(DropEffectsToActions(data->GetAllowedEffects()));
        drag->deleteLater();
    }
    m_bInDragLoop = FALSE;
    // The dragged data is gone now; its parse must not answer for a later drag.
    ForgetDragParse();

    // List and frame are fetched again because the loop has handled events in the meantime. The
    // row is -1 unless the drag ended on an insertion line, so drops on a folder or outside the
    // list move nothing.
    CGroupingListCtrl* grouped = GetGroupingList();
    IBrowser* frame = GetBrowser();
    // Turns row and side into an insertion position: after row 4 means 5, before it means 4. The
    // limit is the row count, so after the last of ten rows gives 10.
    if (m_nDropRow != -1 && frame && frame->CanUseUserSortOrder() && grouped)
        MoveSelectedItemsTo(std::min(grouped->GetRowCount(), m_nDropRow + (m_bDropAfter ? 1 : 0)));
}

// Answers one mouse move. The base handler is asked first, then the parsed data, then online
// items; only if they all give no effect can a drag of the list's own become a reorder. The
// highlight and the insertion line are brought up to date on the way.
DROPEFFECT CFileListController::OnDragOverData(QWidget* window, const QMimeData* data, DWORD keyState, POINT point)
{
    DROPEFFECT effect = CMyDropTargetHandler::OnDragOver(window, keyState, point);
    bool highlighted = false;
    if (effect == DROPEFFECT_NONE) {
        if (const FileListDropData* parsed = ParsedDragData(data)) {
            highlighted = true;
            const int kind = DropKindOf(*parsed);
            DirEntryRefCountPtr target;
            HitTestTarget(target, &point, 1, kind);
            // Values need an item under the point, since for these kinds HitTestTarget does not
            // fall back to the browsed folder.
            if (target && kind != 0) {
                effect = DROPEFFECT_COPY;
            } else if (target && parsed->HasFiles()) {
                // In an own drag only a folder row takes the files; elsewhere the drag reorders.
                DirEntryRefCountPtr scopeFolder;
                // Over a picture or empty space the target is the browsed folder, where the files
                // of an own drag already are. The effect is left at none on purpose, as the
                // reorder further down depends on it.
                const bool intoScope = GetBrowser() && GetBrowser()->GetSingleScopeFolder(scopeFolder) &&
                                       scopeFolder && scopeFolder->IsSameEntry(target);
                if (!m_bOwnDrag || !intoScope)
                    effect = FileDropEffect(*parsed, target, keyState);
            }
        } else if (data && AttachMedia(data) && GetDropMedia().online) {
            // Online items: a copy into the folder under the point, or the browsed one, when the
            // family's transfer service can download there.
            DirEntryRefCountPtr target;
            // The first hit test leaves the highlight alone; the row is marked by a second one
            // only when a copy is possible there.
            HitTestTarget(target, &point, -1, GetDragKind());
            if (target && (GetAllowedEffects(target, DROPEFFECT_COPY) & DROPEFFECT_COPY)) {
                effect = DROPEFFECT_COPY;
                highlighted = true;
                HitTestTarget(target, &point, 1, GetDragKind());
            }
        }
    }
    // Nothing above took charge of the highlight, so the mark of an earlier move has to be
    // removed.
    if (!highlighted) {
        DirEntryRefCountPtr none;
        HitTestTarget(none, nullptr, -1, 0);
    }
    IBrowser* frame = GetBrowser();
    CGroupingListCtrl* grouped = GetGroupingList();
    const bool canReorder = frame && frame->CanUseUserSortOrder();
    if (m_bOwnDrag && effect == DROPEFFECT_NONE && canReorder && grouped) {
        const int threshold = grouped->GetViewMode() == 1 ? 15 : 25;
        // Both distances must be below the threshold to suppress the line. In view mode 1, a point
        // 14 to the right and 10 down is too near, while 15 to the right is enough.
        if (std::abs(point.x - m_ptDragStart.x) < threshold && std::abs(point.y - m_ptDragStart.y) < threshold) {
            // Too near the start: no line.
            m_nDropRow = -1;
        } else {
            m_bDropAfter = 0;
            POINT hit = point;
            int row = -1, type = 0, part = 0;
            grouped->HitTest(hit, &row, &type, &part, 0);
            // Between or beyond items, the drop goes after the last item of the line at that
            // height. If there is no such item, it goes after the last row of the list.
            if (row < 0 || type != GLC_ITEM) {
                int nearest = -1;
                grouped->GetLastItemOfLineAt(point, &nearest);
                if ((nearest < 0 || nearest >= grouped->GetRowCount()) && grouped->GetRowCount() > 0)
                    nearest = grouped->GetRowCount() - 1;
                m_nDropRow = nearest;
                if (nearest >= 0)
                    m_bDropAfter = 1;
            } else {
                m_nDropRow = row;
                RECT rect{};
                grouped->GetItemRect(row, &rect, TRUE);
                // Modes 1 and 4 divide the item into upper and lower halves, the others into left
                // and right. With top 100 and bottom 120 the middle is 110: a point at 111 goes
                // after the item, one at 110 before it.
                const int mode = grouped->GetViewMode();
                if (mode == 1 || mode == 4)
                    m_bDropAfter = point.y > (rect.top + rect.bottom) / 2 ? 1 : 0;
                else
                    m_bDropAfter = point.x > (rect.left + rect.right) / 2 ? 1 : 0;
            }
            effect = DROPEFFECT_MOVE;
        }
        // The insertion line shows where the items go; no row is their target.
        if (m_nDropRow != -1)
            grouped->SetDropHighlightItem(-1);
    } else {
        // Forgets the row as soon as the drag no longer reorders, or BeginDrag would still move
        // the items after a drop on a folder.
        m_nDropRow = -1;
    }
    // Redraws only when row or side has changed. The old line must be erased before the shown
    // values are overwritten, because DrawInsertionLine takes the side to erase from them.
    if (canReorder && (m_nDropRowShown != m_nDropRow || m_bDropAfterShown != m_bDropAfter)) {
        DrawInsertionLine(m_nDropRowShown, true);
        DrawInsertionLine(m_nDropRow, false);
        m_nDropRowShown = m_nDropRow;
        m_bDropAfterShown = m_bDropAfter;
    }
    return m_nDropRow != -1 ? DROPEFFECT_MOVE : effect;
}

// Also called by dropEvent for a refused drop. Clearing the drop row keeps BeginDrag from
// reordering after the pointer has left.
void CFileListController::OnDragLeave(QWidget* window)
{
    CMyDropTargetHandler::OnDragLeave(window);
    ForgetDragParse();
    DirEntryRefCountPtr none;
    HitTestTarget(none, nullptr, -1, 0);
    // Erased while the shown row is still known; the reset below loses it.
    DrawInsertionLine(m_nDropRowShown, true);
    m_nDropRow = -1;
    m_nDropRowShown = -1;
}

void CFileListController::DrawInsertionLine(int row, bool erase)
{
    // A row of -1 means no line, so callers need not check whether one is shown.
    if (row < 0)
        return;
    // Erasing uses the side the line was drawn on, drawing uses the new one.
    if (CGroupingListCtrl* grouped = GetGroupingList())
        grouped->DrawInsertionBar(row, erase ? TRUE : FALSE, (erase ? m_bDropAfterShown : m_bDropAfter) ? TRUE : FALSE);
}

// Moves the selected items of group 0 to insertIndex, counted before anything is removed. They end
// up side by side in their previous order.
void CFileListController::MoveSelectedItemsTo(int insertIndex)
{
    CGroupingListCtrl* grouped = GetGroupingList();
    if (!grouped || grouped->GetSelectedCount() == 0)
        return;
    // Saved before any entry changes its place, while the rows still match the groups.
    SaveSelection();
    std::vector<int> items;
    for (int row = grouped->GetNextSelectedItem(-1); row >= 0; row = grouped->GetNextSelectedItem(row)) {
        const Item_Tag& tag = grouped->GetRow(row);
        if (tag.type == GLC_ITEM)
            items.push_back(tag.itemIndex);
    }
    std::sort(items.begin(), items.end());
    // Every item moved keeps the order as it is (and an emptied group would go).
    if (static_cast<int>(items.size()) >= m_groups.GetGroupEntryCount(0, true)) {
        if (IBrowser* frame = GetBrowser())
            frame->UseUserSortOrder();
        return;
    }
    CDirRefTable moved;
    // Removes from the highest index down, so the indexes still to come stay valid. Each removal
    // in front of the insertion point lowers it by one: moving items 1 and 3 of six to position 5
    // lowers it to 4 and then 3, giving 0, 2, 4, 1, 3, 5.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        moved.Add(m_groups.GetEntry(0, *it));
        m_groups.RemoveEntry(0, *it);
        if (*it < insertIndex)
            --insertIndex;
    }
    insertIndex = std::clamp(insertIndex, 0, m_groups.GetGroupEntryCount(0, true));
    // The entries were collected last to first, so reading them backwards restores their order.
    for (int i = moved.GetCount() - 1; i >= 0; --i)
        m_groups.InsertEntry(0, insertIndex++, moved.GetAt(i));
    // The numbers are written before the frame switches to the user's order, so that the switch
    // finds the new arrangement.
    RenumberManualOrder();
    if (IBrowser* frame = GetBrowser())
        frame->UseUserSortOrder();
    Refill();
    ListLoadRows();
}

// Finds what a drop at the point would act on. Kinds 1 to 3 need the item itself; for other kinds
// a folder or program file under the point takes the drop, and anything else leads to the browsed
// folder. The target can come back empty. A highlight of -1 leaves the current mark untouched.
void CFileListController::HitTestTarget(DirEntryRefCountPtr& target, const POINT* point, int highlight, int kind)
{
    target = DirEntryRefCountPtr();
    CGroupingListCtrl* grouped = GetGroupingList();
    if (!grouped)
        return;
    // A null point asks only for the mark to be removed; the target stays empty.
    if (!point) {
        grouped->SetDropHighlightItem(-1);
        return;
    }
    POINT hit = *point;
    int row = -1, type = 0, part = 0;
    grouped->HitTest(hit, &row, &type, &part, 0);
    DirEntryRefCountPtr under;
    if (row >= 0 && type == GLC_ITEM)
        under = EntryOfRow(row);
    if (kind >= 1 && kind <= 3) {
        target = under;
    } else if (under && (under->IsFolder(1, false, true) || IsProgramFile(under->GetPath(true)))) {
        target = under;
    } else {
        DirEntryRefCountPtr folder;
        if (IBrowser* frame = GetBrowser(); frame && frame->GetSingleScopeFolder(folder))
            target = folder;
    }
    // Only a row that takes the drop is marked: files over a picture go to the browsed folder,
    // which has no row.
    if (highlight != -1)
        grouped->SetDropHighlightItem(target && under && target == under ? row : -1);
}

// Stores the present order of group 0 as numbers from 1, either within a category or within the
// folder. It has to run after the entries have been rearranged, since it takes the positions as
// they stand.
void CFileListController::RenumberManualOrder()
{
    FileListDropServices& services = GetFileListDropServices();
    CDataManager* manager = GetBrowser() ? GetBrowser()->GetDataManager() : nullptr;
    CViewFilter* scope = GetScope();
    const int count = m_groups.GetGroupEntryCount(0, true);
    if (count == 0)
        return;
    // An ordered scope numbers the items in its first category, which only category and
    // selective-browsing scopes have.
    if (scope && scope->GetOrderFlag() != 0 && (scope->GetKind() & (kScopeCategories | kScopeSelectiveBrowsing)) &&
        !scope->GetCategories().empty()) {
        const std::int64_t categoryId = scope->GetCategories().front().id;
        for (int i = 0; i < count; ++i) {
            const DirEntryRefCountPtr entry = m_groups.GetEntry(0, i);
            if (!entry)
                continue;
            // The number follows the position, so a skipped null entry leaves a gap: with the
            // third entry missing, the next one still gets 4. Without the service the number goes
            // to the entry's asset, and an entry without an asset gets none.
            if (services.setCategorySortOrder)
                services.setCategorySortOrder(entry, i + 1, categoryId);
            else if (const AssetPtr asset = entry->GetAsset())
                asset->SetCategorySortOrder(i + 1);
        }
        CCategoryManager* categories = manager ? manager->GetCategoryManager() : nullptr;
        // The record is read first and only a flag is added, so its other fields and attributes
        // are written back as they were. If it cannot be read, nothing is updated.
        CategoryRecord record;
        const bool read = services.getCategory ? services.getCategory(categoryId, record)
                                               : categories && categories->GetCategory(categoryId, record);
        if (read) {
            record.ATTRIBS |= kCategoryOrderedByHand;
            if (services.updateCategory)
                services.updateCategory(record);
            else if (categories)
                categories->UpdateCategory(record);
        }
        return;
    }
    // No scope, no order flag, or an ordered scope without a category: number them in their folder.
    for (int i = 0; i < count; ++i)
        if (const DirEntryRefCountPtr entry = m_groups.GetEntry(0, i); entry && services.setSortOrder)
            services.setSortOrder(entry, i + 1);
    // The parent of the first entry stands for the whole list, so one folder is marked as ordered
    // by hand.
    if (const DirEntryRefCountPtr first = m_groups.GetEntry(0, 0); first && services.setFolderCustomOrder)
        if (const DirEntryRefCountPtr parent = first->GetParent())
            services.setFolderCustomOrder(parent);
}

// Uses the service if there is one and tells the frame itself, but only after success. Otherwise
// AssignTreeValues does the work, and no change is announced from here. Empty ids or entries give
// false.
bool CFileListController::AssignCategories(const std::vector<std::int64_t>& categoryIds, const CDirRefTable& entries)
{
    if (categoryIds.empty() || entries.GetCount() == 0)
        return false;
    FileListDropServices& services = GetFileListDropServices();
    if (services.assignCategories) {
        const bool assigned = services.assignCategories(categoryIds, entries);
        if (assigned)
            if (IBrowser* frame = GetBrowser())
                frame->OnDirEntriesChanged(entries);
        return assigned;
    }
    return AssignTreeValues(AssignmentRow::kCategory, categoryIds, entries);
}

// Follows the same two ways as AssignCategories: service and notice to the frame, or
// AssignTreeValues.
bool CFileListController::AssignKeywords(const std::vector<std::int64_t>& keywordIds, const CDirRefTable& entries)
{
    if (keywordIds.empty() || entries.GetCount() == 0)
        return false;
    FileListDropServices& services = GetFileListDropServices();
    if (services.assignKeywords) {
        if (!services.assignKeywords(keywordIds, entries))
            return false;
        if (IBrowser* frame = GetBrowser())
            frame->OnDirEntriesChanged(entries);
        return true;
    }
    return AssignTreeValues(AssignmentRow::kKeyword, keywordIds, entries);
}

bool CFileListController::AssignTreeValues(int kind, const std::vector<std::int64_t>& ids, const CDirRefTable& entries)
{
    // The category trees' own assignment: folders asked about, large drops behind the progress dialog.
    CDataManager* manager = GetBrowser() ? GetBrowser()->GetDataManager() : nullptr;
    const bool keyword = kind == AssignmentRow::kKeyword;
    // Only the manager for the requested kind has to exist; keywords can be assigned without a
    // category manager.
    if (!manager || (keyword ? !manager->GetKeywordManager() : !manager->GetCategoryManager()))
        return false;
    // Each id is applied to all entries in its own call, so two ids on five entries make two
    // calls. Their outcome is not collected: true means that the assignment was carried out as far
    // as this method can tell, not that each entry changed.
    for (std::int64_t id : ids)
        keyword ? AssignKeywordToEntries(id, entries) : AssignCategoryToEntries(id, entries);
    return true;
}

// Null when no service is set or the list has no browser.
HWND CFileListController::GetDropFrameWindow()
{
    FileListDropServices& services = GetFileListDropServices();
    return services.pairedViewerWindow && GetBrowser() ? services.pairedViewerWindow(GetBrowser()) : nullptr;
}

// Carries out a drop. The result matters to dropEvent, which treats false as a refusal and calls
// OnDragLeave.
bool CFileListController::OnDropData(QWidget* window, const QMimeData* data, DROPEFFECT effect, POINT point)
{
    (void)window;
    // The line, the cached parse and the highlight are cleared before any return, so they go away
    // whatever becomes of the drop.
    DrawInsertionLine(m_nDropRowShown, true);
    m_nDropRowShown = -1;
    ForgetDragParse();
    if (CGroupingListCtrl* grouped = GetGroupingList())
        grouped->SetDropHighlightItem(-1);
    // A reorder is only accepted here; BeginDrag performs it when the drag loop ends. True is
    // needed, because after false OnDragLeave would clear the drop row and the move would be lost.
    if (m_bOwnDrag && m_nDropRow != -1)
        return true;
    // Parsed afresh into a local, as the shared parse has just been dropped.
    FileListDropData parsed;
    if (!data || !ParseFileListDrop(*data, parsed)) {
        // Online items go to the folder under the point, or the browsed one.
        DirEntryRefCountPtr folder;
        if (!data || !AttachMedia(data) || !GetDropMedia().online)
            return false;
        HitTestTarget(folder, &point, -1, GetDragKind());
        return DropOnlineItemsOnTarget(folder);
    }
    DirEntryRefCountPtr target;
    HitTestTarget(target, &point, -1, DropKindOf(parsed));
    if (!target)
        return false;

    if (DropCarriesValues(parsed)) {
        // The values go to the selection when dropped on one of its items, else to the item alone.
        CDirRefTable selected;
        // With five items selected, a rating dropped on one of them goes to all five; dropped on a
        // sixth, it goes to that one alone.
        GetSelectedEntries(selected);
        bool targetSelected = false;
        for (int i = 0; i < selected.GetCount() && !targetSelected; ++i)
            targetSelected = selected.GetAt(i) && selected.GetAt(i)->IsSameEntry(target);
        CDirRefTable entries;
        if (targetSelected)
            entries = selected;
        else
            entries.Add(target);
        // One drop applies one sort of value, tried in this order: categories, keywords, rating,
        // label.
        if (!parsed.categories.empty())
            return AssignCategories(parsed.categories, entries);
        if (!parsed.keywords.empty())
            return AssignKeywords(parsed.keywords, entries);
        if (parsed.rating >= 0)
            ApplyRatingToEntries(parsed.rating, entries);
        else
            ApplyLabelToEntries(parsed.label, entries);
        return true;
    }

    IBrowser* frame = GetBrowser();
    CDataManager* manager = frame ? frame->GetDataManager() : nullptr;
    if (!parsed.HasFiles() || !manager || effect == DROPEFFECT_NONE)
        return false;
    FileDropLists lists;
    // The end call must follow on failure too, so the result is tested only after it.
    frame->BeginFileOperation();
    const bool dropped = DropFilesOnTarget(*manager, GetListHwnd(), target, effect, parsed.files, lists);
    frame->EndFileOperation();
    if (!dropped)
        return false;

    // Has to wait until the files have been handled, because for a move it looks on disk for what
    // is left of the sources.
    const FileDropBroadcast told =
        ComputeFileDropBroadcast(effect, lists.changed, lists.sources, lists.sourcePaths, lists.added, lists.replaced);
    // Each list goes either to its hook or to the frame, never to both. Deletions are told before
    // additions, so for a move the old place is gone before the new one appears.
    if (told.any) {
        FileListCommandServices& commands = GetFileListCommandServices();
        if (told.replaced.GetCount() > 0) {
            if (auto& broadcast = GetFileListDropServices().broadcastReplaced) {
                broadcast(told.replaced);
            } else {
                std::int32_t flag = 0;
                frame->OnDirEntriesReplaced(told.replaced, &flag);
            }
        }
        if (told.deleted.GetCount() > 0) {
            if (commands.broadcastDeleted)
                commands.broadcastDeleted(told.deleted);
            else
                frame->OnDirEntriesDeleted(told.deleted);
        }
        if (told.added.GetCount() > 0) {
            if (commands.broadcastAdded)
                commands.broadcastAdded(target, told.added, 1);
            else
                frame->OnDirEntriesAdded(target, told.added, 1);
        }
        if (told.changed.GetCount() > 0) {
            if (commands.broadcastChanged)
                commands.broadcastChanged(told.changed);
            else
                frame->OnDirEntriesChanged(told.changed);
        }
        frame->Refresh();
    }
    return true;
}

namespace {

// Translates the controller's answer for one move into a Qt action that the drag source permits.
void AnswerDragMove(CFileListController* controller, QWidget* list, QDragMoveEvent* event)
{
    const QPoint p = event->position().toPoint();
    const DROPEFFECT effect = controller->OnDragOverData(list, event->mimeData(), DropKeyState(event), POINT{p.x(), p.y()});
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = DropEffectToAction(effect);
    // The wanted action is used if the source offers it, otherwise copy. A move over a source that
    // offers only copy thus becomes a copy; with neither on offer the position is refused.
    if (event->possibleActions() & action)
        event->setDropAction(action);
    else if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace

void CAdvancedFileListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    // Lists run by another type of controller take no drops.
    auto* controller = dynamic_cast<CFileListController*>(m_pController);
    if (!controller) {
        event->ignore();
        return;
    }
    // The button that started the drag is released by the drop: remember it now.
    controller->SetRightDrag((event->buttons() & Qt::RightButton) != 0);
    // Accept the enter so that moves arrive; each move answers for itself.
    event->acceptProposedAction();
    AnswerDragMove(controller, this, event);
    // AnswerDragMove may have ignored the event at this first position. Qt sends moves only after
    // an accepted enter, so it is accepted again here.
    event->accept();
}

void CAdvancedFileListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (auto* controller = dynamic_cast<CFileListController*>(m_pController))
        AnswerDragMove(controller, this, event);
    else
        event->ignore();
}

void CAdvancedFileListCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (auto* controller = dynamic_cast<CFileListController*>(m_pController))
        controller->OnDragLeave(this);
    event->accept();
}

// Settles the effect, by menu for a right-button drag of files, and hands the drop to OnDropData.
// The action set at the end tells the drag source what was really done.
void CAdvancedFileListCtrl::dropEvent(QDropEvent* event)
{
    auto* controller = dynamic_cast<CFileListController*>(m_pController);
    if (!controller) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    const POINT point{p.x(), p.y()};
    DROPEFFECT effect = DropActionToEffect(event->dropAction());
    FileListDropData parsed;
    if (controller->IsRightDrag() && event->mimeData() && ParseFileListDrop(*event->mimeData(), parsed) &&
        parsed.HasFiles()) {
        // A right-button drag asks with menu 408 what to do.
        DirEntryRefCountPtr target;
        controller->HitTestTarget(target, &point, -1, 0);
        // OnDropEx receives no file list as an argument, so the paths are set on the controller
        // before the call.
        DropMediaFacts media;
        media.paths = parsed.files;
        controller->SetDropMedia(media);
        // Gathers the actions the source permits into one set of flags, which limits what is
        // passed to the menu.
        DROPEFFECT offered = DROPEFFECT_NONE;
        for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
            if (event->possibleActions() & action)
                offered |= DropActionToEffect(action);
        const int chosen = controller->OnDropEx(this, target, offered, point);
        controller->SetRightDrag(false);
        // A negative result keeps the effect taken from the event. Zero is DROPEFFECT_NONE and
        // leads to the refusal below.
        if (chosen >= 0)
            effect = static_cast<DROPEFFECT>(chosen);
    }
    // With no effect OnDropData is not called at all. A refused drop is cleaned up like a leave,
    // which also clears the drop row, so BeginDrag makes no move afterwards.
    if (effect != DROPEFFECT_NONE && controller->OnDropData(this, event->mimeData(), effect, point)) {
        event->setDropAction(DropEffectToAction(effect));
        event->accept();
    } else {
        controller->OnDragLeave(this);
        event->ignore();
    }
}
