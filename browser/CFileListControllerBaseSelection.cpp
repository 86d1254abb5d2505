// The plain lists' selection and drop indicator, and the format badge of an entry. The browser's controller replaces
// the selection with its own over the grouped list; every other list uses these over its
// CFileListCtrl. Each operation does nothing while no list control is attached.

#include "browser/CFileListControllerBase.h"

#include "browser/CFileListCtrl.h"
#include "browser/CViewFilter.h"
#include "browser/OverlayPainter.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QHeaderView>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// Resolves symbolic links and dot segments so that two spellings of one folder compare equal.
// Parts that do not exist are accepted, and on an error the path is only tidied as text. Both
// sides of a folder comparison must pass through here, or the same folder could fail to match.
std::filesystem::path CanonicalFolder(const std::u16string& path)
{
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    return ec ? std::filesystem::path(path).lexically_normal() : resolved;
}

// Joins the two 32-bit halves into one count of 100-nanosecond units. The high half is widened
// before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 0 give
// 4294967296.
std::int64_t FileTimeValue(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace

// Tests one entry against one rule. Value is read only by Rating and Label, where -1 asks for
// entries without one, and folder only by Folder, where it must already have been resolved by
// CanonicalFolder. A null entry matches no rule.
bool CFileListControllerBase::EntryMatchesRule(SelectionRule rule, std::int64_t value, const DirEntryRefCountPtr& entry,
                                               const std::filesystem::path& folder)
{
    if (entry.IsNull())
        return false;
    AssetPtr asset = entry->GetAsset();
    // Ratings, labels and tags as the overlays read them: the entry's record.
    constexpr int mode = kReadRecordOnly;
    switch (rule) {
    case SelectionRule::Files: return !entry->IsFolder(0, true, true);
    case SelectionRule::Images: return entry->IsImage() && !entry->IsVideoOrAudio();
    case SelectionRule::Rating: {
        // An entry without an asset counts as rating 0, so it is selected together with the
        // unrated ones when value is -1.
        const std::int32_t rating = asset ? asset->GetRating(mode) : 0;
        return value == -1 ? rating == 0 : rating == value;
    }
    case SelectionRule::Folder: {
        DirEntryRefCountPtr parent = entry->GetParent(false);
        // An empty folder matches nothing. The parent's path is resolved anew for each row, so
        // this rule touches the file system once per row that has a parent.
        return !parent.IsNull() && !folder.empty() && CanonicalFolder(parent->GetPath()) == folder;
    }
    case SelectionRule::Tagged: return asset && asset->IsTagged(mode);
    case SelectionRule::Label: {
        std::u16string label;
        // An empty label text counts as no label, as does a missing asset; both match the value
        // -1.
        const bool has = asset && asset->GetLabel(label, mode) && !label.empty();
        if (value == -1)
            return !has;
        return has && GetColorLabelMapper().GetLabelIndex(label) == value;
    }
    }
    return false;
}

// A shortcut is followed one step to its target. A null folder or a shortcut without a target
// gives an empty path, which SelectItemsInFolder takes as a reason to do nothing.
std::filesystem::path CFileListControllerBase::FolderOfRule(DirEntryRefCountPtr folder)
{
    if (!folder.IsNull() && folder->IsShortcut())
        folder = folder->GetShortcutTarget();
    return folder.IsNull() ? std::filesystem::path() : CanonicalFolder(folder->GetPath());
}

// Passing null detaches the list, after which the null tests in the methods below turn them into
// no-ops.
void CFileListControllerBase::AttachListCtrl(CFileListCtrl* list)
{
    m_pListCtrl = list;
}

// Replaces the selection: rows marked true are selected and the others are deselected, while the
// focus stays where it is. If no row is marked, the selection is cleared and the view does not
// scroll.
void CFileListControllerBase::SelectRows(const std::vector<bool>& chosen, bool showFirst)
{
    CFileListCtrl* list = m_pListCtrl;
    if (!list)
        return;
    int first = -1;
    // The shorter of the two lengths is used, so a vector of 3 flags for a list of 10 rows leaves
    // rows 3 to 9 as they were.
    const int count = std::min(list->GetItemCount(), static_cast<int>(chosen.size()));
    for (int row = 0; row < count; ++row) {
        list->SetItemState(row, chosen[static_cast<std::size_t>(row)] ? LVIS_SELECTED : 0, LVIS_SELECTED);
        if (chosen[static_cast<std::size_t>(row)] && first < 0)
            first = row;
    }
    if (showFirst && first >= 0)
        list->EnsureVisible(first);
}

void CFileListControllerBase::SelectWhere(SelectionRule rule, std::int64_t value, bool showFirst,
                                          const std::filesystem::path& folder)
{
    if (!m_pListCtrl)
        return;
    const int count = m_pListCtrl->GetItemCount();
    std::vector<bool> chosen(static_cast<std::size_t>(count), false);
    // All rows are judged before the first one changes, so whatever reacts to a selection change
    // cannot influence the matching.
    for (int row = 0; row < count; ++row)
        chosen[static_cast<std::size_t>(row)] = EntryMatchesRule(rule, value, GetEntryAt(row), folder);
    SelectRows(chosen, showFirst);
}

void CFileListControllerBase::SelectAll()
{
    // Row -1 addresses all rows at once, as in the Windows list-view message. The last argument is
    // the mask, which limits the change to the selected state.
    if (m_pListCtrl)
        m_pListCtrl->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
}

void CFileListControllerBase::SelectAllFiles()
{
    SelectWhere(SelectionRule::Files, 0, false);
}

void CFileListControllerBase::SelectAllImages()
{
    SelectWhere(SelectionRule::Images, 0, false);
}

void CFileListControllerBase::SelectNone()
{
    if (m_pListCtrl)
        m_pListCtrl->SetItemState(-1, 0, LVIS_SELECTED);
}

// Shared last step of SelectNext and SelectPrevious, which have already checked that a list is
// attached and that the row exists. The old selection is cleared first, since clearing it later
// would also deselect the new row.
void CFileListControllerBase::MoveSelectionTo(int row)
{
    CFileListCtrl* list = m_pListCtrl;
    SelectNone();
    list->EnsureVisible(row);
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->SetCurrentItem(row, TRUE);
}

void CFileListControllerBase::SelectNext()
{
    if (!m_pListCtrl)
        return;
    const int count = m_pListCtrl->GetItemCount();
    const int focus = m_pListCtrl->GetFocusedItem();
    // There is no wrap-around: with 5 rows and the focus on 4 nothing changes. Without a focused
    // row (-1) the move goes to row 0.
    if (count == 0 || focus >= count - 1)
        return;
    MoveSelectionTo(focus < 0 ? 0 : focus + 1);
}

void CFileListControllerBase::SelectPrevious()
{
    if (!m_pListCtrl)
        return;
    const int focus = m_pListCtrl->GetFocusedItem();
    // Covers both the first row and no focus at all, so stepping back stops at the top.
    if (focus <= 0)
        return;
    MoveSelectionTo(focus - 1);
}

void CFileListControllerBase::SelectFirst()
{
    if (!m_pListCtrl || m_pListCtrl->GetItemCount() == 0)
        return;
    // With the anchor at row 0, a following Shift selection extends from the first row.
    m_pListCtrl->SetShiftAnchor(0);
    m_pListCtrl->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_pListCtrl->SetCurrentItem(0, TRUE);
}

void CFileListControllerBase::InvertSelection()
{
    if (!m_pListCtrl)
        return;
    const int count = m_pListCtrl->GetItemCount();
    for (int row = 0; row < count; ++row) {
        // Each row's state is read just before it is written, and no row is visited twice, so each
        // one flips exactly once.
        const bool selected = (m_pListCtrl->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        m_pListCtrl->SetItemState(row, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    }
}

void CFileListControllerBase::SelectByRating(int rating)
{
    // The unrated rows are selected where they stand; a rating scrolls to its first row.
    SelectWhere(SelectionRule::Rating, rating, rating != -1);
}

void CFileListControllerBase::SelectByLabel(int label)
{
    // Label -1 selects the rows without a label and, unlike the unrated rows in SelectByRating,
    // also scrolls to the first of them.
    SelectWhere(SelectionRule::Label, label, true);
}

void CFileListControllerBase::SelectTagged()
{
    SelectWhere(SelectionRule::Tagged, 0, false);
}

void CFileListControllerBase::SelectItemsInFolder(DirEntryRefCountPtr folder)
{
    const std::filesystem::path path = FolderOfRule(std::move(folder));
    // Returning here keeps the current selection. Passing an empty path on would match no row and
    // so clear it.
    if (path.empty())
        return;
    SelectWhere(SelectionRule::Folder, 0, true, path);
}

int CFileListControllerBase::CalendarDateTag()
{
    // This tag is used when there are no frame options or the calendar options cannot be locked.
    int tag = 83;
    if (m_pFrameOptions) {
        auto ref = m_pFrameOptions->GetCalendarViewOptions();
        auto guard = ref.GetGuard();
        if (const CCalendarViewOptions* calendar = guard.Lock())
            tag = static_cast<int>(calendar->CalendarTagName);
    }
    return tag;
}

// Selects the rows whose calendar date lies between start and end, both ends included, and scrolls
// to the first. Rows without an asset or a readable date are deselected.
void CFileListControllerBase::SelectByDateRange(const FILETIME& start, const FILETIME& end)
{
    if (!m_pListCtrl)
        return;
    const int tag = CalendarDateTag();
    // Whole milliseconds on both sides: the times count 100-nanosecond units.
    const std::int64_t from = FileTimeValue(start) / 10000;
    const std::int64_t to = FileTimeValue(end) / 10000;
    const int count = m_pListCtrl->GetItemCount();
    std::vector<bool> chosen(static_cast<std::size_t>(count), false);
    for (int row = 0; row < count; ++row) {
        DirEntryRefCountPtr entry = GetEntryAt(row);
        AssetPtr asset = entry.IsNull() ? nullptr : entry->GetAsset();
        MetadataValue value;
        std::int64_t time = 0;
        if (!asset || !asset->GetMetadataValue(tag, value, kReadCatalogThenFile) || !value.GetInt64(time))
            continue;
        // Dividing by 10000 drops the part below a millisecond. An end of 10005000 becomes 1000,
        // and so does a time of 10009999, which therefore still matches although its full value is
        // later.
        const std::int64_t when = time / 10000;
        chosen[static_cast<std::size_t>(row)] = when >= from && when <= to;
    }
    SelectRows(chosen, true);
}

void CFileListControllerBase::SelectByCatalogIds(const std::vector<std::int64_t>& ids, int value)
{
    // With no ids or no rows the selection is left alone instead of being cleared.
    if (ids.empty() || !m_pListCtrl || m_pListCtrl->GetItemCount() == 0)
        return;
    CDirRefTable entries;
    CopyEntries(entries);
    // Flags and entries are matched to rows by index, so the entry copied at position i must be
    // the one shown in row i.
    std::vector<std::uint32_t> flags(static_cast<std::size_t>(m_pListCtrl->GetItemCount()), 0);
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    CCatalogAccess* access = manager ? manager->GetCatalogGateway() : nullptr;
    // Value is cut to 16 bits, so 65537 would arrive as 1. If the lookup fails, the old selection
    // stays.
    if (!CCatalogAccess::FlagEntriesWithIds(access, entries, flags, ids, static_cast<std::uint16_t>(value)))
        return;
    std::vector<bool> chosen(static_cast<std::size_t>(m_pListCtrl->GetItemCount()), false);
    for (std::size_t row = 0; row < chosen.size() && row < flags.size(); ++row)
        chosen[row] = flags[row] != 0;
    SelectRows(chosen, false);
}

// Adds the selected entries to out without emptying it first, so callers pass a fresh table. The
// result is the number of selected rows. The lock keeps the items from changing between reading
// the row numbers and looking up their entries.
int CFileListControllerBase::GetSelectedEntries(CDirRefTable& out)
{
    if (!m_pListCtrl)
        return 0;
    std::lock_guard lock(m_csItems);
    const std::vector<int> rows = m_pListCtrl->GetSelectedItems();
    for (int row : rows)
        out.Add(GetEntryAt(row));
    return static_cast<int>(rows.size());
}

int CFileListControllerBase::GetSelectedCount()
{
    return m_pListCtrl ? m_pListCtrl->GetSelectedCount() : 0;
}

DirEntryRefCountPtr CFileListControllerBase::GetFocusedEntry()
{
    return m_pListCtrl ? GetEntryAt(m_pListCtrl->GetFocusedItem()) : DirEntryRefCountPtr();
}

bool CFileListControllerBase::IsFirstFocused()
{
    return m_pListCtrl && m_pListCtrl->GetFocusedItem() == 0;
}

bool CFileListControllerBase::IsLastFocused()
{
    if (!m_pListCtrl)
        return false;
    const int focus = m_pListCtrl->GetFocusedItem();
    // The test for a focused row matters in an empty list: a focus of -1 plus 1 equals a count of
    // 0 and would otherwise pass as the last row.
    return focus >= 0 && GetItemCount(TRUE) == focus + 1;
}

// Selects the rows of the given ids and puts the focus on focusId's row or, when focusId is null,
// on the first id that has a row. First means the order of ids, not of rows: if they stand in rows
// 3 and 1, row 3 gets the focus. Ids without a row are skipped.
void CFileListControllerBase::SelectEntriesWithFocus(const std::vector<std::int32_t>& ids, const std::int32_t* focusId)
{
    CFileListCtrl* list = m_pListCtrl;
    if (!list)
        return;
    SelectNone();
    int focusRow = -1;
    for (std::int32_t id : ids) {
        int row = -1;
        if (!FindRowOfEntry(id, row))
            continue;
        if (focusRow < 0 && (!focusId || *focusId == id))
            focusRow = row;
        list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // The focus id need not be among the selected ids. In that case its row gets the focus without
    // being selected.
    if (focusId && focusRow < 0)
        FindRowOfEntry(*focusId, focusRow);
    if (focusRow >= 0) {
        list->SetItemState(focusRow, LVIS_FOCUSED, LVIS_FOCUSED);
        list->EnsureVisible(focusRow);
        list->SetShiftAnchor(focusRow);
    }
    list->update();
    if (list->GetViewport())
        list->GetViewport()->update();
}

void CFileListControllerBase::SelectEntries(const std::vector<std::int32_t>& ids)
{
    SelectEntriesWithFocus(ids, nullptr);
    // An empty list has no row whose state could change, so the settling is reported here
    // directly.
    if (m_pListCtrl && m_pListCtrl->GetItemCount() == 0)
        OnSelectionSettled();
}

void CFileListControllerBase::SelectEntriesFocus(const std::vector<std::int32_t>& ids, std::int32_t focusId)
{
    SelectEntriesWithFocus(ids, &focusId);
}

void CFileListControllerBase::ReloadItems()
{
    if (m_pListCtrl)
        m_pListCtrl->ReloadItems(m_pListCtrl->GetFocusedItem());
}

void CFileListControllerBase::ReloadKeepSelection()
{
    if (!m_pListCtrl)
        return;
    // Entries are remembered instead of row numbers, because a reload can move an entry to another
    // row. This has to happen before ReloadItems.
    CDirRefTable selected;
    GetSelectedEntries(selected);
    ReloadItems();
    // An entry shown in several rows gets all of them back.
    for (int i = 0; i < selected.GetCount(); ++i) {
        if (selected.GetAt(i).IsNull())
            continue;
        CSortedIntArray rows;
        // An entry that is no longer in the list has no rows to look up and drops out of the
        // selection.
        if (!GetEntryMap().Lookup(selected.GetAt(i)->GetUniqueID(), rows))
            continue;
        for (int row : rows.Values())
            m_pListCtrl->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
}

bool CFileListControllerBase::IsEditingLabel()
{
    return m_pListCtrl && m_pListCtrl->IsLabelEditOpen();
}

void CFileListControllerBase::SetListFocus()
{
    if (m_pListCtrl)
        m_pListCtrl->GetActiveView()->setFocus();
}

// Returns the first visible row, and 0 when there is no list, the list is empty or the caller runs
// on another thread, since a widget may only be used on its own thread. The result is never
// negative.
std::int32_t CFileListControllerBase::GetTopIndex()
{
    CFileListCtrl* list = m_pListCtrl;
    if (!list || QThread::currentThread() != list->thread() || list->GetItemCount() == 0)
        return 0;
    // The item at the view's top-left corner, or in the middle of the first cell when the corner
    // falls into the spacing between cells.
    int top = list->HitTest(POINT{2, 2});
    if (top < 0) {
        const SIZE spacing = list->GetIconSpacing();
        // With a spacing of 120 by 90 the second probe is at (60, 45). The lower bound of 2 keeps
        // the probe inside the view when the spacing is zero.
        top = list->HitTest(POINT{std::max<LONG>(2, spacing.cx / 2), std::max<LONG>(2, spacing.cy / 2)});
    }
    return std::max(top, 0);
}

std::int32_t CFileListControllerBase::RefreshTopIndex()
{
    // The row is measured before the lock is taken, so the lock covers only the store. Call this
    // on the list's thread: elsewhere GetTopIndex returns 0, and that would be cached.
    const std::int32_t top = GetTopIndex();
    std::lock_guard lock(m_csItems);
    m_cachedTopIndex = top;
    return top;
}

int CFileListControllerBase::AppendVisibleRange(std::vector<std::uint64_t>& ranges, BOOL refresh)
{
    // RefreshTopIndex takes the same lock itself, so it runs before this method locks. Without a
    // refresh the range starts at the row cached last, which needs no access to the view.
    if (refresh)
        RefreshTopIndex();
    std::lock_guard lock(m_csItems);
    const std::uint32_t last = static_cast<std::uint32_t>(std::max(GetItemCount(TRUE) - 1, 0));
    // The last row goes into the upper 32 bits and the first into the lower. With 500 items and a
    // top row of 40 this is 499 and 40, so the range runs to the end of the list, not of the page.
    // An empty list gives 0 and 0.
    ranges.push_back(static_cast<std::uint64_t>(last) << 32 | static_cast<std::uint32_t>(m_cachedTopIndex));
    return 1;
}

void CFileListControllerBase::RequestVisibleThumbnails(std::int32_t unused)
{
    (void)unused;
    CFileListCtrl* list = m_pListCtrl;
    if (!list)
        return;
    // Both counts are raised to at least 1, so a list without a layout yet still asks for one
    // item.
    const std::int32_t perRow = std::max(list->GetItemsPerRow(), 1);
    const std::int32_t rows = std::max(list->GetRowsPerPage(), 1);
    const std::int32_t top = RefreshTopIndex();
    // With 5 items per row, 4 rows and a top of 40, the two requests run from 40 to 60 and from 40
    // to 61. The end is not limited to the item count here.
    PostRangeRequest(top, top + perRow * rows, perRow, rows);
    PostRangeRequest(top, top + perRow * rows + 1, perRow, rows);
}

// Row is an insertion position from 0 to the item count, where the count itself means behind the
// last item. Returns a bar and its two end ticks, or nothing for an empty list, a position out of
// range or an item without area.
std::vector<RECT> CFileListControllerBase::DropIndicatorRects(int row) const
{
    CFileListCtrl* list = m_pListCtrl;
    if (!list)
        return {};
    const int count = list->GetItemCount();
    const bool after = row == count;
    if (row == -1 || (after && row == 0) || row < -1 || row > count)
        return {};
    // Behind the last item there is no rectangle to measure, so the last item's own is used and
    // the bar goes to its far edge.
    const RECT r = list->GetItemRect(row - (after ? 1 : 0));
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    if (list->GetViewStyle() == 1) {
        // Report layouts: a horizontal bar with a tick at each end.
        const int y = after ? r.bottom : r.top;
        // For an item at left 0, top 40, right 300, the bar covers x 2 to 298 and y 39 to 41, and
        // the ticks cover y 38 to 42 at both ends.
        return {RECT{r.left + 2, y - 1, r.right - 2, y + 1}, RECT{r.left, y - 2, r.left + 2, y + 2},
                RECT{r.right - 2, y - 2, r.right, y + 2}};
    }
    int x = 0;
    // The cast is needed only because GetViewMode is not const.
    if (const_cast<CFileListControllerBase*>(this)->GetViewMode() == 4) {
        x = after ? r.right : r.left;
    } else {
        const SIZE spacing = list->GetIconSpacing();
        const int s = spacing.cx > 0 ? spacing.cx : r.right - r.left;
        // Places the bar half a cell from the item's centre, which is the middle of the gap
        // between neighbours. An item from 100 to 180 with a spacing of 100 has its centre at 140,
        // so the bar goes to 91 before it and 190 after it. Without a spacing the item's width
        // stands in, which puts the bar at its edges.
        x = (r.left + r.right) / 2 + ((after ? s : -s) + 1) / 2;
    }
    return {RECT{x - 1, r.top, x + 1, r.bottom}, RECT{x - 2, r.top - 2, x + 2, r.top},
            RECT{x - 2, r.bottom, x + 2, r.bottom + 2}};
}

void CFileListControllerBase::ShowDropIndicator(int row, BOOL erase)
{
    CFileListCtrl* list = m_pListCtrl;
    if (!list)
        return;
    // Erasing hands over an empty set and ignores row. A position that DropIndicatorRects rejects
    // gives the same empty set, so an old indicator does not stay behind.
    const std::vector<RECT> rects = erase ? std::vector<RECT>{} : DropIndicatorRects(row);
    list->SetDropIndicator(rects);
}

HBITMAP CFileListControllerBase::GetFormatBadge(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return nullptr;
    AssetPtr asset = entry->GetAsset();
    std::uint32_t code = 0;
    // An entry without an asset or a readable format code gets no badge, so callers must expect
    // null.
    if (!asset || !asset->GetImageFormatCode(code, kReadCatalogThenFile))
        return nullptr;
    // The program's one badge set: a format of its own wins over the decoder, so a TIFF that a RAW
    // decoder reads keeps the TIFF badge.
    CFormatBadges& badges = GetFormatBadges();
    badges.EnsureLoadedFromBundle();
    return badges.GetBadge(code, entry->IsRAW());
}

int CFileListControllerBase::FindTypedText()
{
    std::lock_guard lock(m_csItems);
    return m_pListCtrl ? m_pListCtrl->FindTypedText() : -1;
}

void CFileListControllerBase::CenterRow(int row)
{
    if (m_pListCtrl)
        m_pListCtrl->CenterRow(row);
}
