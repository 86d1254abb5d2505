/*
 * Feeds the file list of the burn basket: it holds and sorts the rows, answers the list control's
 * questions about each of them, and hands the user's actions to the controller or to the pane's
 * hooks. Rows arrive through ShowFolder, which sorts them unless the model keeps a custom order,
 * passes the sorted file order back to the folder, swaps the entries and then reloads the list.
 * Sort tag, direction and view mode live in the shared options and outlast a folder change. The
 * list widget exists only after Create has succeeded, so methods that may run without it test
 * m_list first.
 */
#include "output/burn/BurnFileList.h"

#include "browser/CFileListCtrl.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CThumbnailCache.h"
#include "options/ThumbnailOptions.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "output/burn/BurnController.h"
#include "output/burn/BurnDirEntries.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kSpacing = 5;

// Null counts as not a folder, so a false result alone does not make the entry fit to dereference.
bool IsFolderEntry(const DirEntryRefCountPtr& entry)
{
    return entry && dynamic_cast<CBurnFolderDirEntry*>(&entry.GetEntry()) != nullptr;
}

/// A field of the entry's file as the list shows it; empty when the file has none.
std::u16string FieldText(const DirEntryRefCountPtr& entry, METADATA_TAG tag)
{
    std::u16string text;
    if (!entry)
        return text;
    AssetPtr asset = entry->GetAsset();
    MetadataValue value;
    // The checks run in this order because each needs the one before it. The clear also drops
    // whatever a failed GetDisplayText may have left in the text.
    if (!asset || !asset->GetMetadataValue(tag, value, 3) || !value.GetDisplayText(text))
        text.clear();
    return text;
}

/// Bytes as the list shows them without the file's record: "850 bytes", "1.2 KB", "3.4 MB".
std::string SizeText(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Stops at TB, so the index stays within the four units. 1536 bytes enter as 1.5 and print
    // "1.5 KB"; 1048576 bytes enter as 1024, are divided once more and print "1.0 MB".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // The largest 64-bit size prints as "16777216.0 TB", well within the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, units[unit]);
    return buffer;
}

} // namespace

BurnFileListOptionsHolder::BurnFileListOptionsHolder() : options(std::make_unique<CFileListOptions>(u""))
{
    options->SetColumns({{CBurnFileListCtrl::kNameTag, 1}, {CBurnFileListCtrl::kSizeTag, 1}, {CBurnFileListCtrl::kFolderTag, 1}});
    options->SetSortFieldTag(CBurnFileListCtrl::kNameTag);
    options->SortReverse = 0;
    // Details until the user picks another view.
    options->FLStyle = 1;
}

// The base constructor is given options.get(), so the holder that creates the options has to be
// constructed before CFileListControllerBase.
CBurnFileListCtrl::CBurnFileListCtrl(CBurnController& controller, IBrowser* browser, Hooks hooks)
    : CFileListControllerBase(browser, LockedSharedRef<CFileListOptions>(options.get())), m_controller(controller),
      m_hooks(std::move(hooks))
{
}

CBurnFileListCtrl::~CBurnFileListCtrl()
{
    // The fetcher is stopped while the list still exists; only then is the widget deleted.
    StopFetcher(8000);
    delete m_list.data();
}

BOOL CBurnFileListCtrl::Create(QWidget* parent)
{
    m_list = new CFileListCtrl;
    if (!m_list->Create(parent, kListId, this, FALSE, RECT{0, 0, 100, 100})) {
        // A half-made list is not kept: with m_list null again, the other methods treat it as not
        // created.
        delete m_list;
        m_list = nullptr;
        return FALSE;
    }
    // Drops are judged by the pane, which knows the tree and the list together.
    m_list->setAcceptDrops(false);
    m_list->setObjectName(QStringLiteral("basketFiles"));
    return TRUE;
}

METADATA_TAG CBurnFileListCtrl::GetSortTag()
{
    auto guard = m_pOptions.GetGuard();
    CFileListOptions* group = guard.Lock();
    return group ? group->GetSortFieldTag() : kNameTag;
}

void CBurnFileListCtrl::SetSortTag(METADATA_TAG tag)
{
    auto guard = m_pOptions.GetGuard();
    if (CFileListOptions* group = guard.Lock())
        group->SetSortFieldTag(tag);
}

void CBurnFileListCtrl::SetSortReverse(bool descending)
{
    auto guard = m_pOptions.GetGuard();
    if (CFileListOptions* group = guard.Lock())
        group->SortReverse = descending ? 1 : 0;
}

METADATA_TAG CBurnFileListCtrl::ColumnTag(int column)
{
    // Stands for a column without a tag. SortEntries orders a negative tag by name, and
    // GetColumnTitle finds no title for it.
    METADATA_TAG tag = -1;
    return GetColumnTag(column, tag) ? tag : -1;
}

// Replaces the table with a sorted copy: folders first, then the order of the current sort tag,
// with the name deciding ties. Tag and direction are read once, so the comparison cannot change in
// the middle of a sort.
void CBurnFileListCtrl::SortEntries(CDirRefTable& entries)
{
    const METADATA_TAG tag = GetSortTag();
    const bool descending = IsSortDescending() != FALSE;
    const auto key = [tag, descending](const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b) {
        int order = 0;
        if (tag == kSizeTag || tag == 8) {
            // Starting from zero gives a size that cannot be read a fixed place, with the empty
            // files.
            std::uint64_t left = 0, right = 0;
            a->GetFileSize(left, 5);
            b->GetFileSize(right, 5);
            order = left < right ? -1 : left > right ? 1 : 0;
        } else if (tag == kFolderTag) {
            order = orquil::text::CompareNoCase(a->GetPath(), b->GetPath());
        } else if (tag != kNameTag && tag != kNameWithoutExtensionTag && tag >= 0) {
            order = orquil::text::CompareNoCase(FieldText(a, tag), FieldText(b, tag));
        }
        // Reached with zero for the name tags, for negative tags and for equal values, so all of
        // these end up ordered by name.
        if (order == 0)
            order = orquil::text::CompareNoCase(a->GetName(), b->GetName());
        // Direction turns the tie-break round as well: of two equally large files a.jpg and b.jpg,
        // a descending sort puts b.jpg first. Equal entries give false either way, as
        // std::stable_sort requires.
        return descending ? order > 0 : order < 0;
    };
    std::vector<DirEntryRefCountPtr> rows(entries.begin(), entries.end());
    std::stable_sort(rows.begin(), rows.end(), [&](const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b) {
        // Tested outside the key so that descending order does not move the folders to the end.
        if (IsFolderEntry(a) != IsFolderEntry(b))
            return IsFolderEntry(a);
        return key(a, b);
    });
    CDirRefTable sorted(static_cast<int>(rows.size()));
    for (const DirEntryRefCountPtr& row : rows)
        sorted.Add(row);
    entries = std::move(sorted);
}

// Makes the given entries the list's rows and clears the selection. With a custom sort, or without
// a model, they are shown in the order they came in. A null folder is allowed: the rows are sorted
// for display, but no order is passed back.
void CBurnFileListCtrl::ShowFolder(CBurnFolder* folder, const CDirRefTable& entries)
{
    CDirRefTable rows = entries;
    CBurnModel* model = m_controller.GetModel();
    if (model && !model->GetHasCustomSort()) {
        SortEntries(rows);
        if (folder) {
            // Sized at once: the table grows by a fixed step, which a large folder would feel.
            CDirRefTable files(rows.GetCount());
            for (const DirEntryRefCountPtr& row : rows)
                if (!IsFolderEntry(row))
                    files.Add(row);
            folder->ReorderFiles(files);
        }
    }
    {
        // Declared before the lock, so it is destroyed after it: the change ends once m_csItems is
        // free again.
        RowsChange change(*this);
        std::lock_guard lock(m_csItems);
        SetEntries(rows);
    }
    // The old selection refers to rows that are gone, so its size goes too.
    m_selectedSize = 0;
    if (m_list) {
        m_list->DeselectAll();
        m_list->ReloadItems(0);
        m_list->update();
    }
}

// Runs the present rows through ShowFolder again, which also clears the selection. Under a custom
// sort the order stays as it is.
void CBurnFileListCtrl::Resort(CBurnFolder* folder)
{
    CDirRefTable rows;
    CopyEntries(rows);
    ShowFolder(folder, rows);
}

// Returns the first row that is the same object, has the same unique ID or counts as the same
// entry, so an entry held by another object is found too; -1 when there is none. The lock is held
// for the whole search, since ShowFolder replaces the entries under it.
int CBurnFileListCtrl::FindRow(const DirEntryRefCountPtr& entry)
{
    if (!entry)
        return -1;
    std::lock_guard lock(m_csItems);
    for (int i = 0; i < m_entries.GetCount(); ++i) {
        const DirEntryRefCountPtr row = m_entries.GetAt(i);
        if (row && (row.GetEntryOrNull() == entry.GetEntryOrNull() || row->GetUniqueID() == entry->GetUniqueID() ||
                    row->IsSameEntry(entry)))
            return i;
    }
    return -1;
}

void CBurnFileListCtrl::SelectRows(const std::vector<std::int32_t>& uniqueIds)
{
    if (!m_list)
        return;
    // SelectEntries follows a full deselect, so the IDs replace the selection instead of adding to
    // it.
    m_list->DeselectAll();
    SelectEntries(uniqueIds);
}

bool CBurnFileListCtrl::IsRowSelected(int row)
{
    return m_list && row >= 0 && row < m_list->GetItemCount() &&
           (m_list->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void CBurnFileListCtrl::SetInsertionPosition(int row)
{
    m_insertionPosition = row;
    ShowDropIndicator(row, row < 0 ? TRUE : FALSE);
}

void CBurnFileListCtrl::SetDropHighlightRow(int row)
{
    if (row == m_nDropRowShown)
        return;
    const int previous = m_nDropRowShown;
    // Stored before the repaints, so that the old row is drawn without the highlight and the new
    // one with it.
    m_nDropRowShown = row;
    if (!m_list)
        return;
    // The remembered row can lie past the end if the list has become shorter since it was set.
    if (previous >= 0 && previous < m_list->GetItemCount())
        m_list->RepaintItem(previous);
    if (row >= 0 && row < m_list->GetItemCount())
        m_list->RepaintItem(row);
}

void CBurnFileListCtrl::BeginDrag()
{
    if (GetSelectedCount() == 0 || !m_hooks.beginDrag)
        return;
    // The flag covers just the duration of the hook, so the hook has to run the drag to its end
    // before it returns.
    m_dragging = true;
    m_hooks.beginDrag();
    m_dragging = false;
}

void CBurnFileListCtrl::ActivateItem()
{
    if (GetSelectedCount() == 0 || !m_list)
        return;
    CDirRefTable rows;
    CopyEntries(rows);
    const int focused = m_list->GetFocusedItem();
    // The focused index comes from the widget and the rows from a copy, so it is checked against
    // that copy. Without a usable focus the controller gets an empty entry and index 0, along with
    // all rows.
    const bool known = focused >= 0 && focused < rows.GetCount();
    m_controller.ActivateItem(known ? rows.GetAt(focused) : DirEntryRefCountPtr(), rows, known ? focused : 0);
}

void CBurnFileListCtrl::OnSelectionChanged()
{
    CDirRefTable selected;
    GetSelectedEntries(selected);
    std::int64_t total = 0;
    // Folders and files of unknown size add nothing: a folder with two files of 300 and 500 bytes
    // gives 800.
    for (const DirEntryRefCountPtr& entry : selected) {
        std::uint64_t size = 0;
        if (entry && !IsFolderEntry(entry) && entry->GetFileSize(size, 5))
            total += static_cast<std::int64_t>(size);
    }
    m_selectedSize = total;
    // The full summary: the browser's commands and panes read every field of it.
    m_selectionProperties.Compute(selected, 1);
    // Only a selection the user makes in the list speaks for the frame's selection; the list's own
    // reloads (a folder shown, a sort) leave the frame's selection alone.
    if (m_pBrowser && m_list && m_list->isAncestorOf(QApplication::focusWidget()))
        m_pBrowser->SelectionChanged(selected, 0, 0);
}

void CBurnFileListCtrl::ShowContextMenu(POINT clientPoint)
{
    if (m_hooks.contextMenu)
        m_hooks.contextMenu(clientPoint);
}

void CBurnFileListCtrl::OnColumnClick(int column)
{
    if (m_hooks.columnClick)
        m_hooks.columnClick(column);
}

BOOL CBurnFileListCtrl::IsFolderItem(int item)
{
    return IsFolderEntry(GetEntryAt(item)) ? TRUE : FALSE;
}

BOOL CBurnFileListCtrl::IsItemImage(int item)
{
    const DirEntryRefCountPtr entry = GetEntryAt(item);
    return entry && !IsFolderEntry(entry) && entry->IsImage() ? TRUE : FALSE;
}

BOOL CBurnFileListCtrl::CanRenameItem(int item)
{
    return GetEntryAt(item) ? TRUE : FALSE;
}

BOOL CBurnFileListCtrl::CanEditItemName(int item)
{
    return CanRenameItem(item);
}

BOOL CBurnFileListCtrl::GetItemDisplayName(int item, std::u16string& text)
{
    const DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return FALSE;
    text = m_controller.GetItemDisplayName(entry);
    return TRUE;
}

BOOL CBurnFileListCtrl::GetItemPath(int item, std::u16string& text)
{
    // The name on the disc: a rename edits the basket's name, not the file's.
    const DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return FALSE;
    text = entry->GetName();
    return TRUE;
}

// Names come from the basket, other fields from the file's record. Size and folder fall back to
// the entry itself when the record yields nothing. FALSE means there is no text to show.
BOOL CBurnFileListCtrl::GetItemFieldText(int item, METADATA_TAG tag, std::u16string& text)
{
    text.clear();
    const DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return FALSE;
    if (tag == kNameTag)
        return GetItemDisplayName(item, text);
    if (tag == kNameWithoutExtensionTag) {
        text = entry->GetName();
        // Cuts at the last dot, but not at a leading one: "a.tar.gz" becomes "a.tar" and
        // ".profile" stays whole. Folder names keep their dots.
        if (!IsFolderEntry(entry))
            if (const std::size_t dot = text.rfind(u'.'); dot != std::u16string::npos && dot > 0)
                text.resize(dot);
        return TRUE;
    }
    // A basket folder is no file on the disk: it has no other fields.
    if (IsFolderEntry(entry))
        return FALSE;
    text = FieldText(entry, tag);
    if (text.empty() && (tag == kSizeTag || tag == kFolderTag)) {
        // A file without its record yet still has a size and a folder.
        std::uint64_t size = 0;
        if (tag == kFolderTag) {
            text = entry->GetPath();
            const std::size_t slash = text.rfind(u'/');
            // Keeps the root's slash: "/photos/a.jpg" gives "/photos", and "/a.jpg" gives "/"
            // rather than nothing. A path without a slash leaves the text empty, and so returns
            // FALSE.
            text.resize(slash == std::u16string::npos ? 0 : std::max<std::size_t>(slash, 1));
        } else if (entry->GetFileSize(size, 5))
            text = orquil::text::Utf8ToUtf16(SizeText(size));
    }
    return text.empty() ? FALSE : TRUE;
}

BOOL CBurnFileListCtrl::GetColumnTitle(int column, std::u16string& text)
{
    if (CFileListControllerBase::GetColumnTitle(column, text) && !text.empty())
        return TRUE;
    const METADATA_TAG tag = ColumnTag(column);
    // The basket's own titles serve only when the base class has none; any other tag gives 0 and
    // no title.
    const UINT id = tag == kNameTag ? 10465 : tag == kSizeTag ? 10466 : tag == kFolderTag ? 10467 : 0;
    if (!id)
        return FALSE;
    text = orquil::lang::LoadString(id);
    return TRUE;
}

BOOL CBurnFileListCtrl::RenameItem(int item, const std::u16string& name)
{
    const DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return FALSE;
    return m_controller.RenameItem(m_controller.GetCurrentFolder(), entry, name) ? TRUE : FALSE;
}

void CBurnFileListCtrl::GetThumbnailSize(SIZE& size)
{
    // Holds when there are no frame options or their lock yields nothing.
    float aspect = 0.75f;
    if (COptions* options = m_pFrameOptions) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        if (auto* locked = guard.Lock())
            aspect = locked->ThumbAspect;
    }
    // The basket's cells: a fixed 80-pixel box at the thumbnails' aspect.
    size = ComputeFixedBoxSize(aspect);
}

void CBurnFileListCtrl::GetThumbnailSpacing(SIZE& size)
{
    size = SIZE{kSpacing, kSpacing};
}

int CBurnFileListCtrl::ViewModeOfCommand(UINT id)
{
    // Indexed by the command's distance from 10405: 10405 gives mode 5, 10406 gives 0 and 10410
    // gives 1. Other commands give -1, which SetViewMode ignores.
    static constexpr int kModes[] = {5, 0, 4, 3, 2, 1};
    return id >= 10405 && id <= 10410 ? kModes[id - 10405] : -1;
}

void CBurnFileListCtrl::SetViewMode(int mode)
{
    if (mode < 0 || mode > 5)
        return;
    {
        auto guard = m_pOptions.GetGuard();
        if (CFileListOptions* group = guard.Lock())
            group->FLStyle = static_cast<DWORD>(mode);
    }
    // The mode is already stored by now, so a choice made before the list exists is kept.
    if (!m_list)
        return;
    // Read before the layout changes, so the same row can be scrolled back into view. Without a
    // focus it is negative, and the reload starts at row 0.
    const int focused = m_list->GetFocusedItem();
    m_list->ApplyViewMode();
    m_list->RefreshThumbnailLayout();
    m_list->ReloadItems(std::max(focused, 0));
    if (focused >= 0)
        m_list->EnsureVisible(focused);
}

CDIBPtr CBurnFileListCtrl::GetItemThumbnail(int item)
{
    // The base class's image comes first; the browser's thumbnail cache is asked only when there
    // is none. Folders, missing entries and a missing cache give an empty image.
    if (CDIBPtr cached = CFileListControllerBase::GetItemThumbnail(item))
        return cached;
    const DirEntryRefCountPtr entry = GetEntryAt(item);
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    if (!entry || IsFolderEntry(entry) || !cache)
        return CDIBPtr();
    // Width and aspect follow the frame's thumbnail options, with these values as fallback. The
    // image is therefore requested at that size, not at the fixed box GetThumbnailSize reports.
    std::int32_t width = 130;
    float aspect = 0.75f;
    if (COptions* options = m_pFrameOptions) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        if (auto* locked = guard.Lock()) {
            width = locked->ThumbWidth;
            aspect = locked->ThumbAspect;
        }
    }
    CDIBPtr image;
    if (!cache->GetEntryThumbnail(entry, ComputeThumbBoxSize(width, aspect), 1, image, false, true))
        return CDIBPtr();
    return image;
}
