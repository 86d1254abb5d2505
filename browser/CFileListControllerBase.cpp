/*
 * Feeds a file list control with its rows, cell texts, options and colours, and fetches the
 * thumbnails in the background. The rows live in m_entries and m_groups under m_csItems, and
 * m_entryMap leads from an entry's id back to its rows. The list posts the view it shows to
 * m_fetchQueue; one fetcher thread takes the newest request, walks its rows and decodes them
 * itself or through m_decoders, then tells the list which entry is ready. Whoever replaces the
 * rows must first hold a RowsChange, which drops the request in work and waits for running
 * decodes. Options are read under their own guard at each call.
 */
#include "browser/CFileListControllerBase.h"

#include "browser/CFileListCtrl.h"
#include "browser/CViewFilter.h"
#include "browser/OverlaySlots.h"
#include "browser/ReadOptionGroup.h"
#include "core/DebugPrint.h"
#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseParams.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imageio/CFileOperation.h"
#include "imageio/FileListViewSettings.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "options/ModeOptions.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CThumbnailInfoTips.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// These numbers are the entries handed to GetSchemeColor by the colour getters near the end.
constexpr int kListBackgroundEntry = 5;
constexpr int kThumbBackgroundEntry = 6;
constexpr int kListTextEntry = 7;
constexpr int kOutlineEntry = 8;
constexpr int kFixedBoxWidth = 80;

} // namespace

// The browser may be null: the frame options are then null too, and the getters that need them
// answer with fixed defaults. Browser and frame options are kept as plain pointers, so both must
// outlive this object and its fetcher thread.
CFileListControllerBase::CFileListControllerBase(IBrowser* browser, LockedSharedRef<CFileListOptions> options)
    : m_pBrowser(browser), m_pFrameOptions(browser ? browser->GetOptions() : nullptr), m_pOptions(std::move(options))
{
    SetDropOptions(m_pFrameOptions);
    LockedSharedRef<CThumbnailOptions> thumbnailOptions;
    if (m_pFrameOptions)
        thumbnailOptions = m_pFrameOptions->GetThumbnailOptions();
    m_infoTips =
        std::make_unique<CThumbnailInfoTips>(browser ? browser->GetThumbnailCache() : nullptr, thumbnailOptions);
    // Started last, because the new thread works on the members set above.
    StartFetcher();
}

CFileListControllerBase::~CFileListControllerBase()
{
    m_infoTips.reset();
    // The fetcher reads the rows, the groups and the host's cache: it must have ended before
    // any of them goes, however long its current decode takes.
    StopFetcher(2000);
    std::lock_guard lock(m_csItems);
    m_entryMap.RemoveAll();
    m_entries.RemoveAll();
}

// If the thread can't be created, the list still works but no thumbnails are fetched:
// m_fetcherJoinId keeps its value and posted requests find no taker.
void CFileListControllerBase::StartFetcher()
{
    const DWORD id = ThreadLib::CreateThread(&ThumbFetcherThreadFunc, this);
    if (id == 0) {
        DebugPrintf(u"file list: the thumbnail fetcher could not be created\n");
        return;
    }
    // Two copies of the id are kept: RunFetcher zeroes m_fetcherThread itself when it ends, while
    // the join in StopFetcher still needs the id afterwards. Both are stored before ResumeThread,
    // so a thread that ends quickly can't have its zero overwritten by a stale id.
    m_fetcherJoinId = id;
    m_fetcherThread.store(id, std::memory_order_release);
    ThreadLib::SetThreadName(id, u"ThumbFetcherThreadFunc");
    ThreadLib::ResumeThread(id);
}

// The timeout decides when the delay is logged and what is returned, not how long the call may
// take: after it has passed, a second join waits without limit. Returns 1 at once if no thread is
// left to join, so a second call does no harm.
int CFileListControllerBase::StopFetcher(DWORD timeoutMs)
{
    // The queue is stopped before the join, since that is what makes Take return false and the row
    // walks give up between two rows. Joining first would wait for a thread that has no reason to
    // end.
    m_fetchQueue.Stop();
    if (m_fetcherJoinId == 0)
        return 1;
    ThreadLib::SetThreadPriority(m_fetcherJoinId, 3);
    const int inTime = ThreadLib::JoinThread(m_fetcherJoinId, timeoutMs);
    if (!inTime) {
        DebugPrintf(u"file list: the thumbnail fetcher is still decoding after %lu ms; waiting for it\n", timeoutMs);
        ThreadLib::JoinThread(m_fetcherJoinId, INFINITE);
    }
    m_fetcherJoinId = 0;
    // The decodes not started are dropped; the ones in work end before the rows can go.
    m_decoders->Stop();
    return inTime;
}

// The old workers are stopped before they are replaced, so no decode of the old set is running
// when the new one takes over.
void CFileListControllerBase::SetDecodeWidth(int width)
{
    m_decoders->Stop();
    m_decoders = std::make_unique<ThumbDecodeWorkers>(width);
}

DWORD CFileListControllerBase::ThumbFetcherThreadFunc(void* controller)
{
    static_cast<CFileListControllerBase*>(controller)->RunFetcher();
    return 1;
}

// Body of the fetcher thread. Take hands over the next request along with the scroll direction and
// the reset generation it belongs to; the generation is what RowsChanged later compares. The loop
// ends when Take returns false.
void CFileListControllerBase::RunFetcher()
{
    ThumbFetchRequest request;
    std::int32_t direction = 0;
    while (m_fetchQueue.Take(request, direction, &m_servedGeneration)) {
        // The choice goes by m_fixedBox, not by the kind of the request. Each serving method
        // checks the kind itself and drops a request that doesn't match, for example group runs
        // that arrive while the fixed box is on.
        if (m_fixedBox.load(std::memory_order_acquire))
            ServeRangeRequest(request, direction, FixedBoxSize());
        else
            ServeGroupRequest(request, direction, OptionBoxSize());
    }
    m_fetcherThread.store(0, std::memory_order_release);
}

// The longer side gets the full width and the other one is cut down, with fractions dropped. Width
// 130 and aspect 0.75 give 130 x 97 (97.5 truncated); aspect 1.25 gives (2 - 1.25) * 130, so 97 x
// 130. Both sides stay positive only for an aspect above 0 and below 2.
SIZE CFileListControllerBase::ComputeThumbBoxSize(std::int32_t width, float aspect)
{
    if (aspect > 1.0f)
        return SIZE{static_cast<LONG>((2.0 - static_cast<double>(aspect)) * width), width};
    return SIZE{width, static_cast<LONG>(static_cast<float>(width) * aspect)};
}

// Same rule as ComputeThumbBoxSize with the long side fixed at 80: aspect 0.75 gives 80 x 60,
// aspect 1.25 gives 60 x 80. The stored thumbnail width plays no part.
SIZE CFileListControllerBase::ComputeFixedBoxSize(float aspect)
{
    if (aspect > 1.0f)
        return SIZE{static_cast<LONG>((2.0 - static_cast<double>(aspect)) * 80.0), kFixedBoxWidth};
    return SIZE{kFixedBoxWidth, static_cast<LONG>(aspect * 80.0f)};
}

// Runs on the fetcher thread and decode callers as well as on the user-interface thread, so width
// and aspect are copied under one guard and the box is computed from that pair. Without options
// the defaults 130 and 0.75 give the 130 x 97 that GetThumbnailSize falls back to.
SIZE CFileListControllerBase::OptionBoxSize()
{
    std::int32_t width = 130;
    float aspect = 0.75f;
    if (m_pFrameOptions) {
        LockedSharedRef<CThumbnailOptions> options = m_pFrameOptions->GetThumbnailOptions();
        auto guard = options.GetGuard();
        if (CThumbnailOptions* group = guard.Lock()) {
            width = group->ThumbWidth;
            aspect = group->ThumbAspect;
        }
    }
    return ComputeThumbBoxSize(width, aspect);
}

SIZE CFileListControllerBase::FixedBoxSize()
{
    float aspect = 0.75f;
    if (m_pFrameOptions) {
        LockedSharedRef<CThumbnailOptions> options = m_pFrameOptions->GetThumbnailOptions();
        auto guard = options.GetGuard();
        if (CThumbnailOptions* group = guard.Lock())
            aspect = group->ThumbAspect;
    }
    return ComputeFixedBoxSize(aspect);
}

namespace {
// Name, size, modified date and image properties, as the online list starts out.
constexpr METADATA_TAG kFileNameColumnTag = 4;
const std::vector<FileListColumnInfo> kFileListDefaultColumns{{4, 1}, {9, 1}, {10, 1}, {47, 3}};
} // namespace

// Runs the callback on the list options while their guard is held and returns its result, or the
// fallback if the options can't be locked. The fallback has the callback's return type, so callers
// that only write return a dummy 0. Keep callbacks short and return values rather than references
// into the group, because the guard ends with this call. As the return type is deduced, the
// definition has to stand above its users.
template <class Read>
auto CFileListControllerBase::ReadListOptions(Read read, decltype(read(std::declval<CFileListOptions&>())) fallback)
{
    auto guard = m_pOptions.GetGuard();
    if (CFileListOptions* group = guard.Lock()) {
        // A fresh profile stores no details columns; an empty header would leave details views blank.
        if (group->GetColumnCount() == 0)
            group->SetColumns(kFileListDefaultColumns);
        return read(*group);
    }
    return fallback;
}

void CFileListControllerBase::GetThumbnailSize(SIZE& size)
{
    // The default is set before the early return, so the caller gets a usable box even without
    // frame options.
    size = SIZE{130, 97};
    if (!m_pFrameOptions)
        return;
    const ThumbnailBoxSize box = ReadOptionGroup(
        m_pFrameOptions->GetThumbnailOptions(),
        [](const CThumbnailOptions& group) { return group.GetThumbnailBoxSize(false); }, ThumbnailBoxSize{130, 97});
    size = SIZE{box.width, box.height};
}

void CFileListControllerBase::GetThumbnailSpacing(SIZE& size)
{
    size = SIZE{1, 1};
    if (!m_pFrameOptions)
        return;
    size = ReadOptionGroup(
        m_pFrameOptions->GetThumbnailOptions(),
        [](const CThumbnailOptions& group) {
            return SIZE{static_cast<LONG>(group.ThumbSpacingX), static_cast<LONG>(group.ThumbSpacingY)};
        },
        size);
}

int CFileListControllerBase::GetViewMode()
{
    return ReadListOptions([](CFileListOptions& o) { return static_cast<int>(o.FLStyle); }, 0);
}

BOOL CFileListControllerBase::IsFilmstripMode()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.FilmstripMode != 0); }, FALSE);
}

BOOL CFileListControllerBase::IsHotTrackingEnabled()
{
    if (!m_pFrameOptions)
        return FALSE;
    return ReadOptionGroup(
        m_pFrameOptions->GetBrowserOptions(), [](const CBrowserOptions& o) { return BOOL(o.HotTracking != 0); }, FALSE);
}

BOOL CFileListControllerBase::AreInfoTipsEnabled()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.ShowInfoTips != 0); }, FALSE);
}

BOOL CFileListControllerBase::AreInfoTipsOnShift()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.ShowPopupsWithShift != 0); }, FALSE);
}

BOOL CFileListControllerBase::IsFullRowSelect()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.FullRowSelect != 0); }, FALSE);
}

BOOL CFileListControllerBase::ShowGridLines()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.ShowGrid != 0); }, FALSE);
}

BOOL CFileListControllerBase::IsColumnAutoWidth()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.ColumnAutoWidth != 0); }, FALSE);
}

BOOL CFileListControllerBase::IsHighlightSortColumn()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.HighlightSortColumn != 0); }, FALSE);
}

BOOL CFileListControllerBase::IsClickToRename()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.ClickToRename != 0); }, FALSE);
}

int CFileListControllerBase::GetHighlightStyle()
{
    return ReadListOptions([](CFileListOptions& o) { return static_cast<int>(o.HighlightStyle); }, 0);
}

double CFileListControllerBase::GetDisplayGamma()
{
    if (!m_pFrameOptions)
        return 1.0;
    return ReadOptionGroup(
        m_pFrameOptions->GetDisplayOptions(), [](const CDisplayOptions& o) { return o.UseGamma ? o.GammaVal : 1.0; },
        1.0);
}

int CFileListControllerBase::GetColumnCount()
{
    return ReadListOptions([](CFileListOptions& o) { return o.GetColumnCount(); }, 0);
}

// In the thumbnail details view the stored width leaves out the picture, so the box width is added
// on the way out and taken off again in SetColumnWidth. With a box 130 wide, a stored 100 is
// reported as 230, and setting 230 stores 100 again. Change both methods together, or columns will
// grow or shrink with each save.
int CFileListControllerBase::GetColumnWidth(int column)
{
    if (IsThumbnailDetailsView()) {
        SIZE box{};
        GetThumbnailSize(box);
        return ReadListOptions([column](CFileListOptions& o) { return int(o.GetTPColumnWidth(column)); },
                               int(CFileListOptions::kDefaultColumnWidth)) +
               box.cx;
    }
    return ReadListOptions([column](CFileListOptions& o) { return int(o.GetColumnWidth(column)); },
                           int(CFileListOptions::kDefaultColumnWidth));
}

void CFileListControllerBase::SetColumnWidth(int column, int width)
{
    if (IsThumbnailDetailsView()) {
        SIZE box{};
        GetThumbnailSize(box);
        ReadListOptions(
            [&](CFileListOptions& o) {
                o.SetTPColumnWidth(column, width - box.cx);
                return 0;
            },
            0);
        return;
    }
    ReadListOptions(
        [&](CFileListOptions& o) {
            o.SetColumnWidth(column, width);
            return 0;
        },
        0);
}

std::vector<std::int32_t> CFileListControllerBase::GetColumnOrder()
{
    return ReadListOptions([](CFileListOptions& o) { return o.GetSortPositions(); }, std::vector<std::int32_t>{});
}

// Returns false if the order is refused here or by the options.
bool CFileListControllerBase::SetColumnOrder(const std::vector<std::int32_t>& order)
{
    // A header order names every column once; anything else would be stored and turn up as a
    // broken order at the next start, so it is refused and the stored one kept.
    std::vector<std::int32_t> sorted = order;
    // A valid order sorts to 0, 1, 2 and so on. {2, 0, 1} passes; {0, 0, 1} fails at position 1
    // because of the duplicate, and {1, 2} fails at position 0. An empty order passes this check
    // and is left to SetSortPositions.
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t n = 0; n < sorted.size(); ++n) {
        if (sorted[n] != static_cast<std::int32_t>(n))
            return false;
    }
    return ReadListOptions([&order](CFileListOptions& o) { return o.SetSortPositions(order); }, false);
}

// On failure the tag is left as the caller set it, which is why callers preset it or test the
// result before using it.
bool CFileListControllerBase::GetColumnTag(int column, METADATA_TAG& tag)
{
    const std::optional<FileListColumnInfo> info = ReadListOptions(
        [column](CFileListOptions& o) { return o.GetColumn(column); }, std::optional<FileListColumnInfo>{});
    if (!info)
        return false;
    tag = info->tag;
    return true;
}

// Null without a browser or a data manager; the column getters treat that as an unknown column.
CMetadataHandler* CFileListControllerBase::GetMetadataHandler()
{
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    return manager ? manager->GetMetadataHandler() : nullptr;
}

// The tag is checked against kMetadataTagCount before the handler is asked, as it comes from
// stored options. An alignment outside 0 to 2 is reported as 0, as is an unknown column.
int CFileListControllerBase::GetColumnAlignment(int column)
{
    METADATA_TAG tag = 0;
    CMetadataHandler* handler = GetMetadataHandler();
    if (!GetColumnTag(column, tag) || !handler || tag < 0 || tag >= kMetadataTagCount)
        return 0;
    const int alignment = handler->GetFieldAlignment(tag);
    return alignment >= 0 && alignment <= 2 ? alignment : 0;
}

BOOL CFileListControllerBase::GetColumnTitle(int column, std::u16string& text)
{
    text.clear();
    METADATA_TAG tag = 0;
    CMetadataHandler* handler = GetMetadataHandler();
    if (!GetColumnTag(column, tag) || !handler || tag < 0 || tag >= kMetadataTagCount)
        return FALSE;
    handler->GetFieldName(tag, text);
    return TRUE;
}

// While m_searchResults is set, the rows count as unsorted and no column is reported. The column
// is written only on success.
BOOL CFileListControllerBase::GetSortColumn(int& column)
{
    if (m_searchResults)
        return FALSE;
    int index = -1;
    if (!ReadListOptions([&index](CFileListOptions& o) { return o.GetSortColumnIndex(index); }, false))
        return FALSE;
    column = index;
    return TRUE;
}

// Choosing a column ends the search-result state, so GetSortColumn reports a column again. The
// current direction is kept. A column without a tag sorts by tag 0, and the view filter is told as
// well as the options, so that both hold the same sort.
void CFileListControllerBase::SetSortColumn(int column)
{
    m_searchResults = 0;
    METADATA_TAG tag = 0;
    if (!GetColumnTag(column, tag))
        tag = 0;
    if (CViewFilter* scope = m_pBrowser ? m_pBrowser->GetViewFilter() : nullptr)
        scope->SetFolderSort(tag, IsSortDescending() != FALSE);
    ReadListOptions(
        [tag](CFileListOptions& o) {
            o.SetSortFieldTag(tag);
            return 0;
        },
        0);
}

BOOL CFileListControllerBase::IsSortDescending()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.SortReverse != 0); }, FALSE);
}

// The new direction is stored and the sort tag read under the same guard, so the view filter gets
// a pair that belongs together. The filter is called after that guard has been released.
void CFileListControllerBase::SetSortDescending(BOOL descending)
{
    m_searchResults = 0;
    const METADATA_TAG tag = ReadListOptions(
        [descending](CFileListOptions& o) {
            o.SortReverse = descending ? 1 : 0;
            return o.GetSortFieldTag();
        },
        METADATA_TAG{0});
    if (CViewFilter* scope = m_pBrowser ? m_pBrowser->GetViewFilter() : nullptr)
        scope->SetFolderSort(tag, descending != FALSE);
}

// A click on the current sort column turns the direction round; a click on another column sorts by
// it in the direction already set. While search results are shown GetSortColumn fails, so the
// first click sorts by the clicked column without reversing it, even if it was the sort column
// before.
void CFileListControllerBase::OnColumnClick(int column)
{
    int current = -1;
    if (GetSortColumn(current) && current == column) {
        SetSortDescending(!IsSortDescending());
        return;
    }
    SetSortColumn(column);
}

// Must be constructed before m_csItems is taken. A decode in work may call UpdateEntryRow, which
// needs m_csItems to look up its row; waiting for that decode with m_csItems held would block both
// threads for good. The row lock stays held until the object is destroyed, so the fetcher can't
// start on another row during the change.
CFileListControllerBase::RowsChange::RowsChange(CFileListControllerBase& controller)
{
    // The request in work was made for the old rows: it is dropped, and a repeat of the same view
    // after the change is served again.
    controller.m_fetchQueue.Reset();
    // Tried without blocking first: when the row lock is free and no decode is running, the change
    // goes ahead without touching m_rowsChangeWaiting. That counter is above zero just while a
    // change really waits.
    m_row = std::unique_lock(controller.m_fetchRowLock, std::try_to_lock);
    // Decodes of the old rows still in work finish too; the ones not started see the reset and do
    // nothing. No new one is handed out while the row lock is held.
    if (!m_row.owns_lock() || !controller.m_decoders->IsIdle()) {
        controller.m_rowsChangeWaiting.fetch_add(1, std::memory_order_acq_rel);
        if (!m_row.owns_lock())
            m_row.lock();
        controller.m_decoders->WaitIdle();
        controller.m_rowsChangeWaiting.fetch_sub(1, std::memory_order_acq_rel);
    }
}

// Refill takes the row lock and m_csItems once more on this thread, so both have to be recursive.
// The second RowsChange finds the decoders idle, because the first one has waited for them and
// nothing new is handed out while it holds the row lock.
void CFileListControllerBase::SetEntries(const CDirRefTable& entries)
{
    RowsChange change(*this);
    std::lock_guard lock(m_csItems);
    m_entries = entries;
    Refill();
}

// Rebuilds the map from entry id to rows. An empty row gets no map entry but keeps its place, so
// row numbers in the map match the indices of m_entries. An entry shown twice has both rows listed
// under one id. Call this after any change to m_entries, or ready thumbnails will be sent to the
// wrong rows.
void CFileListControllerBase::Refill()
{
    RowsChange change(*this);
    std::lock_guard lock(m_csItems);
    m_entryMap.RemoveAll();
    const int count = m_entries.GetCount();
    for (int row = 0; row < count; ++row) {
        DirEntryRefCountPtr entry = m_entries.GetAt(row);
        if (entry)
            m_entryMap.AddRow(entry->GetUniqueID(), row);
    }
}

void CFileListControllerBase::ClearEntries()
{
    RowsChange change(*this);
    std::lock_guard lock(m_csItems);
    m_entries.RemoveAll();
    m_entryMap.RemoveAll();
}

// With TRUE this is the number of rows, folders and empty rows included, which is the bound for
// row indices. With FALSE the rows are walked and just the entries that aren't folders are
// counted. Of 10 rows with 3 folders and 1 empty row, TRUE gives 10 and FALSE gives 6.
int CFileListControllerBase::GetItemCount(BOOL itemsOnly)
{
    std::lock_guard lock(m_csItems);
    const int count = m_entries.GetCount();
    if (itemsOnly)
        return count;
    int files = 0;
    for (int row = 0; row < count; ++row) {
        DirEntryRefCountPtr entry = m_entries.GetAt(row);
        if (entry && !entry->IsFolder(0))
            ++files;
    }
    return files;
}

// Gives back a counted reference, so the caller can go on using the entry after the lock is
// released, even if the rows are replaced meanwhile. A row out of range gives a null entry, and
// the item methods below turn that into FALSE, 0 or empty.
DirEntryRefCountPtr CFileListControllerBase::GetEntryAt(int item)
{
    std::lock_guard lock(m_csItems);
    if (item < 0 || item >= m_entries.GetCount())
        return {};
    return m_entries.GetAt(item);
}

// An entry can stand in several rows; the first one listed is returned. False means the id is no
// longer in the list, which is normal for a thumbnail that comes in after a folder change.
bool CFileListControllerBase::FindRowOfEntry(std::int32_t uniqueId, int& row)
{
    std::lock_guard lock(m_csItems);
    CSortedIntArray rows;
    if (!m_entryMap.Lookup(uniqueId, rows) || rows.GetSize() == 0)
        return false;
    row = rows.GetAt(0);
    return true;
}

BOOL CFileListControllerBase::IsFolderItem(int item)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    return entry && entry->IsFolder(0, true);
}

BOOL CFileListControllerBase::IsItemImage(int item)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    return entry && entry->IsImage();
}

BOOL CFileListControllerBase::IsItemArchive(int item, BOOL followShortcut)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    return entry && entry->IsArchive(followShortcut != FALSE);
}

BOOL CFileListControllerBase::IsItemInArchive(int item, BOOL followShortcut)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return FALSE;
    // A shortcut whose target can't be found is judged by its own place, so the test goes on with
    // the shortcut's parent. IsItemWritable differs here: it answers FALSE for a missing target.
    if (followShortcut && entry->IsShortcut()) {
        DirEntryRefCountPtr target = entry->GetShortcutTarget();
        if (target)
            entry = target;
    }
    DirEntryRefCountPtr parent = entry->GetParent(false);
    return parent && parent->IsArchive(false);
}

BOOL CFileListControllerBase::DoesItemExist(int item)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    return entry && entry->Exists(false);
}

// 0 stands for an empty file as well as for a missing entry or an unreadable size; callers can't
// tell them apart.
std::uint64_t CFileListControllerBase::GetItemFileSize(int item)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    std::uint64_t size = 0;
    if (!entry || !entry->GetFileSize(size, 3))
        return 0;
    return size;
}

int CFileListControllerBase::GetFirstSelectedRow()
{
    if (!m_pListCtrl)
        return -1;
    const std::vector<int> rows = m_pListCtrl->GetSelectedItems();
    // The lowest row is searched for, so the result doesn't depend on the order in which the
    // control reports its selection.
    return rows.empty() ? -1 : *std::min_element(rows.begin(), rows.end());
}

// Appends to the table and doesn't clear it first, so the caller must pass an empty one to get
// just these rows.
void CFileListControllerBase::CopyEntries(CDirRefTable& out)
{
    std::lock_guard lock(m_csItems);
    for (int row = 0; row < m_entries.GetCount(); ++row)
        out.Add(m_entries.GetAt(row));
}

int CFileListControllerBase::GetGroupCount()
{
    std::lock_guard lock(m_csItems);
    return m_groups.GetGroupCount();
}

int CFileListControllerBase::GetGroupItemCount(int group)
{
    std::lock_guard lock(m_csItems);
    if (group < 0 || group >= m_groups.GetGroupCount())
        return 0;
    return m_groups.GetGroupEntryCount(group, true);
}

// Bounds test and access share one lock; with separate locks the groups could shrink in between.
// Out of range gives a null entry.
DirEntryRefCountPtr CFileListControllerBase::GetGroupEntry(int group, int index)
{
    std::lock_guard lock(m_csItems);
    if (group < 0 || index < 0 || group >= m_groups.GetGroupCount() ||
        index >= m_groups.GetGroupEntryCount(group, true))
        return {};
    return m_groups.GetEntry(group, index);
}

// The caption is added to the end of the text, unlike GetItemDisplayName, which replaces it.
BOOL CFileListControllerBase::GetGroupItemCaption(int group, int index, std::u16string& text)
{
    DirEntryRefCountPtr entry = GetGroupEntry(group, index);
    if (!entry)
        return FALSE;
    text += entry->GetDisplayNameCached();
    return TRUE;
}

BOOL CFileListControllerBase::IsGroupItemFolder(int group, int index)
{
    DirEntryRefCountPtr entry = GetGroupEntry(group, index);
    return entry && entry->IsFolder(0, true);
}

BOOL CFileListControllerBase::IsShortcutItem(int item)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    return entry && entry->IsShortcut();
}

BOOL CFileListControllerBase::IsItemWritable(int item, BOOL followShortcut)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return FALSE;
    if (followShortcut && entry->IsShortcut()) {
        DirEntryRefCountPtr target = entry->GetShortcutTarget();
        if (!target)
            return FALSE;
        entry = target;
    }
    return !entry->IsReadOnly();
}

BOOL CFileListControllerBase::CanRenameItem(int item)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    return entry && entry->CanRename();
}

BOOL CFileListControllerBase::CanEditItemName(int item)
{
    return CanRenameItem(item);
}

BOOL CFileListControllerBase::GetItemDisplayName(int item, std::u16string& text)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return FALSE;
    text = entry->GetDisplayNameCached();
    return TRUE;
}

BOOL CFileListControllerBase::GetItemPath(int item, std::u16string& text)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return FALSE;
    text = entry->GetPath();
    return TRUE;
}

COLORREF CFileListControllerBase::GetItemLabelColor(int item)
{
    (void)item;
    return 0;
}

// When the column has no stored tag, column 0 still shows the display name, so rows are never left
// without a name; other columns stay blank.
BOOL CFileListControllerBase::GetItemText(int item, int column, std::u16string& text)
{
    text.clear();
    METADATA_TAG tag = -1;
    if (!GetColumnTag(column, tag))
        return column == 0 ? GetItemDisplayName(item, text) : FALSE;
    return GetItemFieldText(item, tag, text);
}

namespace {

/// The asset's value of a field as shown; the file-name field is the entry's own display name.
BOOL EntryFieldText(const DirEntryRefCountPtr& entry, METADATA_TAG tag, std::u16string& text)
{
    text.clear();
    if (entry.IsNull())
        return FALSE;
    if (tag == kFileNameColumnTag) {
        text = entry->GetDisplayNameCached();
        return TRUE;
    }
    AssetPtr asset = entry->GetAsset();
    MetadataValue value;
    // The field may be partly written when a step fails, so it is cleared before FALSE is
    // returned. A value that reads fine but shows as empty text also counts as no value, while the
    // file-name field above returns TRUE whatever the name holds.
    if (!asset || !asset->GetMetadataValue(tag, value, 3) || !value.GetDisplayText(text)) {
        text.clear();
        return FALSE;
    }
    return text.empty() ? FALSE : TRUE;
}

} // namespace

BOOL CFileListControllerBase::GetItemFieldText(int item, METADATA_TAG tag, std::u16string& text)
{
    if (tag == kFileNameColumnTag)
        return GetItemDisplayName(item, text);
    return EntryFieldText(GetEntryAt(item), tag, text);
}

BOOL CFileListControllerBase::GetGroupItemColumnText(int group, int index, int column, std::u16string& text)
{
    text.clear();
    METADATA_TAG tag = -1;
    if (!GetColumnTag(column, tag))
        return FALSE;
    return GetGroupItemFieldText(group, index, tag, text);
}

BOOL CFileListControllerBase::GetGroupItemFieldText(int group, int index, METADATA_TAG tag, std::u16string& text)
{
    return EntryFieldText(GetGroupEntry(group, index), tag, text);
}

std::vector<std::int32_t> CFileListControllerBase::GetColumnSortDirections()
{
    return ReadListOptions([](CFileListOptions& o) { return o.GetSortPositions(); }, std::vector<std::int32_t>{});
}

void CFileListControllerBase::AutoSizeColumns()
{
    if (m_pListCtrl)
        m_pListCtrl->AutoSizeAllColumns();
}

void CFileListControllerBase::SaveColumnOrder()
{
    if (m_pListCtrl)
        m_pListCtrl->SaveColumnOrder();
}

int CFileListControllerBase::GetPreviewDelay()
{
    if (!m_pFrameOptions)
        return 0;
    return ReadOptionGroup(
        m_pFrameOptions->GetBrowserOptions(), [](const CBrowserOptions& o) { return static_cast<int>(o.PreviewDelay); },
        0);
}

BOOL CFileListControllerBase::UsesEmbeddedThumbnails()
{
    return ReadListOptions([](CFileListOptions& o) { return BOOL(o.UseEmbeddedThumbnails != 0); }, TRUE);
}

void CFileListControllerBase::SetListStatus(int value, BOOL redraw)
{
    if (!m_pListCtrl)
        return;
    m_pListCtrl->SetStatusValue(value);
    // The status only matters on an empty list, so a list with rows isn't redrawn. In Qt,
    // repaint() paints at once, where update() would wait for the event loop.
    if (redraw && m_pListCtrl->GetItemCount() == 0)
        if (QWidget* viewport = m_pListCtrl->GetViewport())
            viewport->repaint();
}

// Renames through a file operation rather than directly on disk. Returns FALSE if the entry, the
// data manager or the new name is missing, if the data manager doesn't know the path, or if the
// operation fails. A manager can only come from the browser, so from here on m_pBrowser is not
// null.
BOOL CFileListControllerBase::RenameItem(int item, const std::u16string& name)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    if (!entry || !manager || name.empty())
        return FALSE;
    ISaverDataManager& saver = *manager;
    SaverEntryPtr source = saver.GetDirEntryFromPath(entry->GetPath());
    if (!source)
        return FALSE;
    DirEntryRefCountPtr parent = entry->GetParent();
    CFileOperation set(manager);
    set.ownerWindow = GetListWnd();
    set.kind = FileOperationKind::Rename;
    set.AddEntry(source);
    // The destination is the entry's own folder, so the operation changes the name and not the
    // place. Without a parent it stays empty, and no folder watch is touched below.
    if (parent) {
        set.destination = parent->GetPath();
        set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
    }
    set.newName = name;
    set.flags = CFileOperation::kConfirmExtensionChange;
    // Without frame options the read-only confirmation stays on; it is dropped only when the
    // user's option says so.
    const bool confirmReadOnly = m_pFrameOptions
                                     ? ReadOptionGroup(
                                           m_pFrameOptions->GetFileOperationOptions(),
                                           [](const CFileOperationOptions& o) { return o.ConfirmReadOnly != 0; }, true)
                                     : true;
    if (!confirmReadOnly)
        set.flags |= CFileOperation::kNoReadOnlyConfirmation;
    // The rename must not come back as a folder change while it runs.
    const std::u16string folder = set.destination;
    // Remembers whether a watch was really stopped, so that a folder nobody watched isn't watched
    // afterwards. The watch is started again whether or not the rename succeeded.
    const bool watching = !folder.empty() && m_pBrowser->StopWatchingFolder(folder);
    int result = -1;
    const bool done = manager->ExecuteOperation(set, nullptr, &result);
    if (watching)
        m_pBrowser->StartWatchingFolder(folder);
    if (done && m_pBrowser) {
        // The selection stays, so the frame would go on showing the old name of the focused item.
        CDirRefTable selected;
        GetSelectedEntries(selected);
        m_pBrowser->SelectionChanged(selected, 0, 0);
    }
    return done ? TRUE : FALSE;
}

BOOL CFileListControllerBase::OnItemDoubleClick(const RECT& rect, int item, POINT point)
{
    (void)rect, (void)item, (void)point;
    return FALSE;
}

void CFileListControllerBase::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    (void)key, (void)repeat, (void)flags;
}

BOOL CFileListControllerBase::OnThumbnailClick(int item, const RECT& rect, POINT point)
{
    (void)item, (void)rect, (void)point;
    return FALSE;
}

void CFileListControllerBase::SetHoverPreviewItem(int group, int item)
{
    (void)group, (void)item;
}

void CFileListControllerBase::PostRangeRequest(std::int32_t first, std::int32_t last, std::int32_t perRow,
                                               std::int32_t rows)
{
    m_fetchQueue.PostRange(first, last, perRow, rows);
}

void CFileListControllerBase::PostGroupRequest(const std::vector<IntTriple>& runs, std::int32_t prefetchCount)
{
    m_fetchQueue.PostGroups(runs, prefetchCount);
}

void CFileListControllerBase::OnCacheHint(int from, int to, int perRow, int rows)
{
    m_cachedTopIndex = from;
    PostRangeRequest(from, to, perRow, rows);
}

void CFileListControllerBase::OnThumbnailReady(std::int32_t uniqueId)
{
    UpdateEntryRow(uniqueId);
}

// Can be called from any thread. The message carries the entry id and not the row, because the
// rows may have been replaced by the time it is handled. An id that is no longer listed is dropped
// before anything is posted.
void CFileListControllerBase::UpdateEntryRow(std::int32_t uniqueId)
{
    int row = 0;
    if (!FindRowOfEntry(uniqueId, row))
        return;
    CFileListCtrl* list = m_pListCtrl;
    if (!list || QThread::currentThread() != list->thread()) {
        // Off the user-interface thread the list is only told.
        PostToList(WM_FILELIST_REPAINT_ROW, uniqueId);
        return;
    }
    // Only the lowest row of the entry, and only while it is in view.
    const RECT rect = list->GetItemRect(row);
    QWidget* viewport = list->GetViewport();
    if (!viewport || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const QRect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (area.intersects(viewport->rect()))
        list->RepaintItem(row);
}

// PostMessage returns without waiting for the window. That matters here: the user-interface thread
// may itself be waiting in RowsChange for the very decode that calls this, and a blocking send
// would hang both.
void CFileListControllerBase::PostToList(UINT message, std::int32_t uniqueId)
{
    if (HWND list = GetListWnd(); list && IsWindow(list))
        PostMessage(list, message, 0, static_cast<LPARAM>(uniqueId));
}

// Moves both ends into 0 to count - 1. With 10 rows, -3 and 12 become 0 and 9, while 12 and 15
// both become 9, so a range past the end lands on the last row rather than vanishing. The count
// must be above 0, as 0 would give -1; ServeRangeRequest checks that first.
void CFileListControllerBase::ClampRange(std::int32_t& a, std::int32_t& b, std::int32_t count)
{
    for (std::int32_t* value : {&a, &b}) {
        if (*value < 0)
            *value = 0;
        if (*value >= count)
            *value = count - 1;
    }
}

// The callers rely on two results: 0 is a failure and is tried once more, and 2 means there is a
// picture the list has to be told of. Without a cache the result is 0.
int CFileListControllerBase::PrepareThumbnail(const DirEntryRefCountPtr& entry, SIZE box, SIZE optionSize,
                                              BOOL fixedBox)
{
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    if (!cache)
        return 0;
    // The plain lists may decode files the catalogue has no thumbnail of; the browser's list
    // fills its cache from the catalogue alone.
    return cache->FetchThumbnail(entry, box, optionSize, true, fixedBox != FALSE, false);
}

// Walks the rows from one end to the other, both included: upward for direction 1, downward for
// anything else. Rows 9 to 7 with direction 2 visit 9, 8 and 7. Returns 1 when the range is done,
// 2 when a newer request is waiting, and 0 on a stop, changed rows or an empty row. With several
// workers, done means handed out, not decoded.
int CFileListControllerBase::FetchThumbnailRange(std::int32_t from, std::int32_t to, std::int32_t direction, SIZE box)
{
    std::int32_t row = from;
    for (;;) {
        if (m_fetchQueue.IsStopRequested())
            return 0;
        {
            // The lock is taken anew for each row, so a RowsChange can get in between two rows.
            // RowsChanged is tested after the lock is held; tested before it, the rows could still
            // be replaced between the test and the read.
            std::lock_guard rowLock(m_fetchRowLock);
            if (RowsChanged())
                return 0;
            DirEntryRefCountPtr entry = GetEntryAt(row);
            if (!entry)
                return 0;
            // A corrupt or unreadable file leaves its cell with the icon and the walk goes on.
            PrepareAndTell(entry, box, false);
        }
        if (direction == 1) {
            if (++row > to)
                return 1;
        } else if (--row < to) {
            return 1;
        }
        // Tested after the row, so even a request that is overtaken at once gets one row further.
        if (m_fetchQueue.HasPending())
            return 2;
    }
}

// Each RowsChange resets the queue and so moves its count away from the generation noted when the
// current request was taken. Meant for the fetcher thread, whose Take writes m_servedGeneration.
bool CFileListControllerBase::RowsChanged() const
{
    return m_fetchQueue.GetResetCount() != m_servedGeneration;
}

// Called with the row lock held, so no decode is handed out during a change of rows. Range walks
// post a thumbnail message; group walks ask for a repaint of the entry's row. The list is told
// only on result 2, so a picture that brings nothing new costs no repaint.
void CFileListControllerBase::PrepareAndTell(const DirEntryRefCountPtr& entry, SIZE box, bool repaint)
{
    const SIZE optionSize = OptionBoxSize();
    const BOOL fixedBox = m_fixedBox.load(std::memory_order_acquire);
    const auto tell = [this, repaint](std::int32_t uniqueId) {
        if (repaint)
            UpdateEntryRow(uniqueId);
        else
            PostToList(WM_FILELIST_THUMBNAIL_READY, uniqueId);
    };
    // A failed decode is tried once more before the row keeps its icon: the list asks for a view
    // only when it changes, so a passing failure (a file still being written, a read cut short)
    // would leave the row without its thumbnail for as long as the view stands. A row the
    // catalogue holds no thumbnail of yet, with no decode asked, has nothing to try again.
    const auto prepare = [this, entry, box, optionSize, fixedBox] {
        const int result = PrepareThumbnail(entry, box, optionSize, fixedBox);
        return result != 0 ? result : PrepareThumbnail(entry, box, optionSize, fixedBox);
    };
    // With a width of one the decode runs right here, and the row lock is held until it ends. No
    // generation check is needed then, because the rows can't change meanwhile.
    if (m_decoders->Width() <= 1) {
        if (prepare() == 2)
            tell(entry->GetUniqueID());
        return;
    }
    // Copied for the job: it runs on a worker thread, and by then the fetcher may have taken
    // another request and moved m_servedGeneration on.
    const std::uint32_t generation = m_servedGeneration;
    const auto current = [this, generation] {
        return !m_fetchQueue.IsStopRequested() && m_fetchQueue.GetResetCount() == generation;
    };
    // A row walked again while its decode is still in work (a band clamped onto the last row) waits
    // for no second decode of it.
    m_decoders->Submit(entry->GetUniqueID(), [entry, current, tell, prepare] {
        if (!current())
            return;
        // Checked again after the decode, which can take long: the rows may have been reset
        // meanwhile, and the list needn't be told about a row it has dropped.
        if (prepare() == 2 && current())
            tell(entry->GetUniqueID());
    });
}

// Takes the number of pictures the request has already asked for. With a capacity of 400, 120
// asked leave 400 / 2 - 120 = 80 to go ahead, and 250 asked leave 0.
std::int32_t CFileListControllerBase::AheadBudget(std::int32_t alreadyAsked)
{
    // Half the memory cache at most, so the pictures ahead never push out the ones in view.
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    if (!cache)
        return 0;
    return std::max(0, cache->GetCapacity() / 2 - std::max(0, alreadyAsked));
}

// Serves the view first, then a band on each side, then as much as the cache budget allows. Take
// 200 rows with 40 to 59 in view, 4 lines of 5: extra is max(8, 5) = 8, so the band after is (4 +
// 8) * 5 = 60 rows, 60 to 119, and the one before is 8 * 5 = 40 rows, 39 down to 0. Any step that
// doesn't finish ends the request, since a newer one or a change of rows has made the rest
// pointless.
void CFileListControllerBase::ServeRangeRequest(const ThumbFetchRequest& request, std::int32_t direction, SIZE box)
{
    const std::int32_t count = GetItemCount(TRUE);
    if (count <= 0 || request.kind != ThumbFetchRequest::kRange)
        return;
    const std::int32_t rows = std::max(request.rows, 0);
    const std::int32_t perRow = std::max(request.perRow, 1);
    // At least 5 lines, so that a very low window, or one that reports no lines, still gets rows
    // fetched around it.
    const std::int32_t extra = std::max(2 * rows, 5);

    std::int32_t from = request.first;
    std::int32_t to = request.last;
    ClampRange(from, to, count);
    if (from > to || FetchThumbnailRange(from, to, 1, box) != 1)
        return;

    // Bands ahead of the move first, then behind it.
    const auto band = [&](bool upward, std::int32_t length) {
        std::int32_t start = upward ? request.last + 1 : request.first - 1;
        std::int32_t end = upward ? request.last + length : request.first - length;
        // At the end of the list a band shrinks to one row already served: with row 0 first in
        // view, -1 and -40 both become 0. That row is walked again and the band counts as done, so
        // the steps after it still run.
        ClampRange(start, end, count);
        if (upward ? start > end : start < end)
            return 0;
        return FetchThumbnailRange(start, end, upward ? 1 : 2, box);
    };
    const bool leadingUp = direction != 2;
    if (band(leadingUp, (rows + extra) * perRow) != 1 || band(!leadingUp, extra * perRow) != 1)
        return;
    // Then on through the rest of the list while nothing newer is asked; the band after the view
    // is walked again from its start, its pictures already in the cache.
    const std::int32_t after = (rows + extra) * perRow;
    // In the example above, 20 + 60 + 40 = 120 pictures are asked for; with a capacity of 400 that
    // leaves 80, and the band of 60 + 80 = 140 rows runs from 60 to 199.
    if (const std::int32_t ahead = AheadBudget(to - from + 1 + after + extra * perRow); ahead > 0)
        band(true, after + ahead);
}

// Has two modes. Uncounted, it walks one group from index up to lastOrCount, that index included.
// Counted, it walks lastOrCount + 1 entries and crosses into the neighbouring groups. The results
// are those of FetchThumbnailRange, with 0 also standing for no entry being left to walk to.
int CFileListControllerBase::FetchGroupThumbnails(int group, int index, int lastOrCount, BOOL counted,
                                                  std::int32_t direction, SIZE box)
{
    if (m_fetchQueue.IsStopRequested())
        return 0;
    int remaining = counted ? lastOrCount : 0;
    const bool forward = direction == 1;
    for (;;) {
        std::lock_guard rowLock(m_fetchRowLock);
        if (RowsChanged())
            return 0;
        DirEntryRefCountPtr entry;
        {
            // m_csItems covers just the lookup and is released before the decode, because the
            // user-interface thread takes it for each row it reads and would stall for the length
            // of a decode.
            std::lock_guard lock(m_csItems);
            if (!counted) {
                entry = m_groups.GetEntry(group, index);
            } else if (forward) {
                // Past the end of a group the walk goes on at index 0 of the next one; backwards,
                // below index 0, at the last entry of the previous group. At either end of the
                // list no entry is found and the walk stops.
                if (index <= m_groups.GetGroupEntryCount(group, true) - 1) {
                    entry = m_groups.GetEntry(group, index);
                } else if (group < m_groups.GetGroupCount() - 1) {
                    ++group;
                    index = 0;
                    entry = m_groups.GetEntry(group, index);
                }
            } else {
                if (index >= 0) {
                    entry = m_groups.GetEntry(group, index);
                } else if (group > 0) {
                    --group;
                    index = m_groups.GetGroupEntryCount(group, true) - 1;
                    entry = m_groups.GetEntry(group, index);
                }
            }
        }
        if (!entry)
            return 0;
        PrepareAndTell(entry, box, true);
        if (counted) {
            // The count is lowered after the entry is served and compared with below 0, so a count
            // of 2 serves three entries: remaining goes 1, 0, -1. ServeGroupRequest allows for
            // this with prefetch + 1.
            if (--remaining < 0)
                return 1;
        } else if (index == lastOrCount) {
            return 1;
        }
        index += forward ? 1 : -1;
        if (m_fetchQueue.HasPending())
            return 2;
        if (m_fetchQueue.IsStopRequested())
            return 0;
    }
}

// Group version of ServeRangeRequest: each visible run comes first, then the entries before the
// first run and after the last one, in an order set by the direction. The first run must be the
// topmost and the last run the lowest, because the prefetch starts at their outer edges.
void CFileListControllerBase::ServeGroupRequest(const ThumbFetchRequest& request, std::int32_t direction, SIZE box)
{
    if (GetItemCount(TRUE) <= 0 || request.kind != ThumbFetchRequest::kGroups || request.runs.empty())
        return;
    const std::vector<IntTriple> runs = request.runs;
    for (const IntTriple& run : runs) {
        if (FetchGroupThumbnails(run.group, run.first, run.last, FALSE, 1, box) != 1)
            return;
    }
    const std::int32_t prefetch = request.prefetchCount;
    const IntTriple& head = runs.front();
    const IntTriple& tail = runs.back();
    int done = 0;
    if (direction == 2) {
        if (FetchGroupThumbnails(tail.group, tail.last + 1, prefetch, TRUE, 1, box) == 1)
            done = FetchGroupThumbnails(head.group, head.first - 1, prefetch, TRUE, 2, box);
    } else {
        if (FetchGroupThumbnails(head.group, head.first - 1, prefetch, TRUE, 2, box) == 1)
            done = FetchGroupThumbnails(tail.group, tail.last + 1, prefetch, TRUE, 1, box);
    }
    if (done != 1)
        return;
    // Then on through the rest of the list while nothing newer is asked; the band after the view
    // is walked again from its start, its pictures already in the cache.
    std::int32_t shown = 0;
    for (const IntTriple& run : runs)
        shown += std::max(0, run.last - run.first + 1);
    // With runs 0 to 4 and 0 to 2, shown is 5 + 3 = 8; a prefetch of 10 adds 2 * 11 = 22, so 30
    // are already asked for. A capacity of 100 leaves 20, and the last walk gets a count of 10 +
    // 20 = 30.
    if (const std::int32_t ahead = AheadBudget(shown + 2 * (prefetch + 1)); ahead > 0)
        FetchGroupThumbnails(tail.group, tail.last + 1, prefetch + ahead, TRUE, 1, box);
}

// A field that isn't stored counts as one line, so the layout keeps room for it.
int CFileListControllerBase::FieldLines(CFileListOptions::FieldList list, int index)
{
    const std::optional<CTilesInfo> field = ReadListOptions(
        [list, index](CFileListOptions& o) { return o.GetField(list, index); }, std::optional<CTilesInfo>{});
    return field ? field->count : 1;
}

int CFileListControllerBase::GetThumbsFieldLines(int index)
{
    return FieldLines(CFileListOptions::kThumbsList, index);
}

int CFileListControllerBase::GetTilesFieldLines(int index)
{
    return FieldLines(CFileListOptions::kTilesList, index);
}

int CFileListControllerBase::GetThumbsFieldCount()
{
    // A count never stored reads -1: no lines.
    return std::max(0, ReadListOptions([](CFileListOptions& o) { return int(o.GetFieldCount(o.kThumbsList)); }, 0));
}

int CFileListControllerBase::GetThumbsLineTotal()
{
    return std::max(0, ReadListOptions([](CFileListOptions& o) { return int(o.GetFieldCountSum(o.kThumbsList)); }, 0));
}

int CFileListControllerBase::GetTilesFieldCount()
{
    return std::max(0, ReadListOptions([](CFileListOptions& o) { return int(o.GetFieldCount(o.kTilesList)); }, 0));
}

// The member pointer picks the option, so each switch below needs just its name and its default.
// The fallback applies when there are no frame options: labels and high-quality scaling then count
// as on, shadow and background as off.
BOOL CFileListControllerBase::ThumbnailSwitch(DWORD CThumbnailOptions::*member, BOOL fallback)
{
    if (!m_pFrameOptions)
        return fallback;
    return ReadOptionGroup(
        m_pFrameOptions->GetThumbnailOptions(), [member](const CThumbnailOptions& o) { return BOOL(o.*member != 0); },
        fallback);
}

BOOL CFileListControllerBase::AnyOverlayOf(std::initializer_list<int> indices)
{
    if (!m_pFrameOptions)
        return FALSE;
    return ReadOptionGroup(
        m_pFrameOptions->GetThumbnailOptions(),
        [indices](const CThumbnailOptions& o) {
            return BOOL(std::any_of(indices.begin(), indices.end(), [&o](int index) {
                return index >= 0 && index < CThumbnailOptions::kOverlayCount && o.Overlays[std::size_t(index)];
            }));
        },
        FALSE);
}

// Switches 7 and 9 count here but belong to neither of the two groups below, so this can be TRUE
// while both of those are FALSE.
BOOL CFileListControllerBase::HasAnyOverlay()
{
    return AnyOverlayOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
}

BOOL CFileListControllerBase::HasCornerOverlays()
{
    return AnyOverlayOf({5, 6, 3, 14, 4});
}

BOOL CFileListControllerBase::HasIconOverlays()
{
    return AnyOverlayOf({0, 1, 2, 10, 11, 12, 13, 8});
}

BOOL CFileListControllerBase::GetOverlaySwitch(int index)
{
    if (index < 0 || index > 14)
        return FALSE;
    return AnyOverlayOf({index});
}

BOOL CFileListControllerBase::AreLabelsShown()
{
    return ThumbnailSwitch(&CThumbnailOptions::ShowLabels, TRUE);
}

BOOL CFileListControllerBase::GetShowDropShadow()
{
    return ThumbnailSwitch(&CThumbnailOptions::ShowDropShadow, FALSE);
}

BOOL CFileListControllerBase::GetShowThumbBackground()
{
    return ThumbnailSwitch(&CThumbnailOptions::ShowThumbBackground, FALSE);
}

BOOL CFileListControllerBase::GetHighQualityScaling()
{
    return ThumbnailSwitch(&CThumbnailOptions::ThumbHighQualityScaling, TRUE);
}

// The option guard is released before the text is read, because fetching metadata may take long.
// The text is cleared even when the field isn't stored.
BOOL CFileListControllerBase::GetThumbsFieldText(int item, int index, std::u16string& text)
{
    const std::optional<CTilesInfo> field = ReadListOptions(
        [index](CFileListOptions& o) { return o.GetField(CFileListOptions::kThumbsList, index); },
        std::optional<CTilesInfo>{});
    text.clear();
    return field ? GetItemFieldText(item, field->tag, text) : FALSE;
}

BOOL CFileListControllerBase::GetTilesFieldText(int item, int index, std::u16string& text)
{
    const std::optional<CTilesInfo> field = ReadListOptions(
        [index](CFileListOptions& o) { return o.GetField(CFileListOptions::kTilesList, index); },
        std::optional<CTilesInfo>{});
    text.clear();
    return field ? GetItemFieldText(item, field->tag, text) : FALSE;
}

int CFileListControllerBase::GetItemIconIndex(int item)
{
    return GetEntryAt(item) ? 0 : -1;
}

CDIBPtr CFileListControllerBase::GetItemThumbnailSmall(int item)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    CDIBPtr image;
    // When the cache reports failure the image is dropped, so the caller gets either a full answer
    // or a null pointer.
    if (entry && cache && !cache->GetEntryThumbnail(entry, OptionBoxSize(), 0, image, false, false))
        image = CDIBPtr();
    return image;
}

CDIBPtr CFileListControllerBase::GetItemThumbnail(int item)
{
    DirEntryRefCountPtr entry = GetEntryAt(item);
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    CDIBPtr image;
    if (entry && cache && !cache->GetEntryThumbnail(entry, OptionBoxSize(), 2, image, false, true))
        image = CDIBPtr();
    return image;
}

// 0 x 0 stands for an unknown row and for an image without a known size. The swapped flag is read
// but not applied, so width and height are given as the entry reports them.
SIZE CFileListControllerBase::GetItemImageSize(int item)
{
    if (item >= GetItemCount(TRUE))
        return SIZE{0, 0};
    DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry)
        return SIZE{0, 0};
    std::int32_t width = 0;
    std::int32_t height = 0;
    int swapped = 0;
    entry->GetImageSize(width, height, swapped);
    return SIZE{width, height};
}

COLORREF CFileListControllerBase::GetBackgroundColor()
{
    return GetSchemeColor(kListBackgroundEntry);
}

COLORREF CFileListControllerBase::GetOutlineColor(int item)
{
    (void)item;
    return GetSchemeColor(kOutlineEntry);
}

COLORREF CFileListControllerBase::GetThumbBackColor()
{
    // The label text follows the scheme, so the box it stands on must too.
    return GetSchemeColor(kThumbBackgroundEntry);
}

COLORREF CFileListControllerBase::GetTextColor()
{
    // The text goes on the scheme's list background, so it follows the same scheme.
    return GetSchemeColor(kListTextEntry);
}

BOOL CFileListControllerBase::IsItemTagged(int item)
{
    (void)item;
    return FALSE;
}

// Collects the metadata tags the present view needs, so that they can be loaded with the rows.
// FillDisplaySettings fills just the lists of the current view mode and leaves the others empty,
// so the loops add nothing for views that aren't shown. After a change of view mode the selection
// has to be built again.
void CFileListControllerBase::AddRequiredMetadataFields(FileListViewSettings& selection)
{
    FileListDisplaySettings shown;
    FillDisplaySettings(shown);
    for (const FileListColumnInfo& column : shown.columns)
        orquil::browse::AddSelectionTag(selection, column.tag);
    for (const std::vector<CTilesInfo>* lines : {&shown.thumbsFields, &shown.tilesFields, &shown.infoTipFields})
        for (const CTilesInfo& line : *lines)
            orquil::browse::AddSelectionTag(selection, line.tag);
    if (COptions* options = GetFrameOptions()) {
        auto thumbnails = options->GetThumbnailOptions();
        if (auto guard = thumbnails.GetGuard(); const CThumbnailOptions* values = guard.Lock())
            AddOverlayFields(OverlaySwitches::FromOptions(*values, 0), selection);
    }
}

// Fills in what the current view mode shows. For a mode without a case, valid and the mode's lists
// stay as the caller passed them, so pass a fresh record.
void CFileListControllerBase::FillDisplaySettings(FileListDisplaySettings& settings)
{
    // The ten overlay switches of the record, in its order: metadata, category, audio, ratings,
    // tagged, auto-rotate, developed, edited, geotagged, label.
    static constexpr int kSwitchOverlays[FileListDisplaySettings::kSwitchCount] = {0, 1, 2, 3, 8, 10, 11, 12, 13, 14};
    switch (GetViewMode()) {
    case 0:
        // Positions in the record and overlay numbers differ from the fifth on: position 4 takes
        // overlay 8, position 5 takes overlay 10 and position 9 takes overlay 14.
        for (int i = 0; i < FileListDisplaySettings::kSwitchCount; ++i)
            settings.switches[i] = GetOverlaySwitch(kSwitchOverlays[i]);
        settings.thumbsFields = ReadListOptions(
            [](CFileListOptions& o) { return o.GetFields(CFileListOptions::kThumbsList); }, std::vector<CTilesInfo>{});
        settings.valid = 1;
        break;
    case 1:
    case 5:
        settings.columns =
            ReadListOptions([](CFileListOptions& o) { return o.GetColumns(); }, std::vector<FileListColumnInfo>{});
        settings.valid = 1;
        break;
    case 4:
        settings.tilesFields = ReadListOptions(
            [](CFileListOptions& o) { return o.GetFields(CFileListOptions::kTilesList); }, std::vector<CTilesInfo>{});
        // Tiles use two of the ten switches, at the same positions as in the table above: 3 for
        // ratings and 9, read from overlay 14, for the label.
        settings.switches[3] = GetOverlaySwitch(3);
        settings.switches[9] = GetOverlaySwitch(14);
        settings.valid = 1;
        break;
    default:
        break;
    }
    // Stands outside the switch because the info tip fields are filled in whatever the view mode
    // is.
    settings.infoTipFields = ReadListOptions(
        [](CFileListOptions& o) { return o.GetFields(CFileListOptions::kInfoTipsList); }, std::vector<CTilesInfo>{});
}
