/*
 * Keeps a user's collection of entries and shows it in an embedded list control, with this window
 * as the list's controller. Entries come from drops, AddEntries or the paths Load reads from the
 * registry, and Save writes their paths back. Changes to m_entries are made inside a scope holding
 * a RowsChange and the m_csItems lock; refilling, reselecting and notifying follow after that
 * scope has closed. Update reduces model notifications to the entries held and posts them to the
 * window, where WindowProc applies them. During a drag the event filter keeps the mime data in
 * m_dragData, which the drag slots then read.
 */
#include "browser/CImageBasket.h"

#include "browser/CFileListCtrl.h"
#include "browser/DirEntriesDataObject.h"
#include "browser/FileListDropData.h"
#include "browser/PrivateFolderEntries.h"
#include "browser/UpdateTypes.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace {

// The stored layout is the key "Image Basket\Files" below the program key: ImgCount holds the
// number of paths, and the values "0", "1" and so on hold one path each.
constexpr char16_t kBasketKey[] = u"Image Basket";
constexpr char16_t kFilesKey[] = u"Files";
constexpr char16_t kCountValue[] = u"ImgCount";
constexpr UINT kClearQuestion = 755;
constexpr UINT kClearCaption = 1011;
constexpr int kMenuWithFileList = 22095;
constexpr int kMenuAlone = 411;
/// The basket's thumbnail cells: a fixed 80-pixel box.
constexpr int kBasketBox = 80;
constexpr LRESULT kWantAllKeys = 0x0004;

/// What the window is posted for one notification.
struct BasketNotice {
    std::int32_t code = 0;
    CDirRefTable entries;
};

// One runner for the whole process; while it is empty, BeginDrag starts a real QDrag.
CImageBasket::DragRunner& DragRunnerSlot()
{
    static CImageBasket::DragRunner runner;
    return runner;
}

// Compares the identity of the objects, not their paths or ids. Two null references compare equal.
bool SameObject(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    return a.GetEntryOrNull() == b.GetEntryOrNull();
}

/// A value name that is a decimal index as the basket writes it ("0", "1", ... without leading zeros).
std::optional<std::uint32_t> IndexOfValueName(std::u16string_view name)
{
    // Leading zeros are refused so that "7" and "07" cannot claim the same index. Ten digits are
    // enough for 4294967295, and the limit also keeps the 64-bit sum below from overflowing.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == u'0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char16_t c : name) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    // A ten-digit name such as "4294967296" passes the length check but does not fit 32 bits.
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::u16string IndexName(std::size_t index)
{
    const std::string text = std::to_string(index);
    return std::u16string(text.begin(), text.end());
}

// Closes the key when the scope ends, so the early returns of the registry functions release it.
// Out is meant for one open per object: a second one would overwrite the first handle without
// closing it.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

std::optional<std::u16string> DecodeImageBasketValue(DWORD type, const BYTE* data, DWORD size)
{
    if (type != REG_MULTI_SZ || !data)
        return std::nullopt;
    // An odd last byte is dropped: 7 bytes give 3 characters, so reading data[2 * i + 1] stays
    // inside the buffer.
    const std::size_t chars = size / 2;
    if (chars == 0 || chars > CImageBasket::kMaxStoredPathChars)
        return std::nullopt;
    std::u16string text(chars, u'\0');
    // Characters are stored low byte first: the bytes 0x41 0x00 make u'A'. WriteStoredPaths splits
    // them the same way.
    for (std::size_t i = 0; i < chars; ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // Terminators are optional: the basket writes none; the first string is the path.
    if (const auto end = text.find(u'\0'); end != std::u16string::npos)
        text.resize(end);
    if (text.empty())
        return std::nullopt;
    return text;
}

void CImageBasket::SetDragRunner(DragRunner runner)
{
    DragRunnerSlot() = std::move(runner);
}

// Without a browser or its options the base class gets an empty options reference, so a basket can
// be built without either.
CImageBasket::CImageBasket(IBrowser* browser)
    : CWnd(nullptr),
      CFileListControllerBase(browser, browser && browser->GetOptions() ? browser->GetOptions()->GetFileListOptions()
                                                                        : LockedSharedRef<CFileListOptions>())
{
}

CImageBasket::~CImageBasket()
{
    // The order counts: the fetcher is stopped while the list and the entries still exist, the
    // event filter comes off before the list is deleted, and the window handle goes last.
    StopFetcher(8000);
    if (m_list)
        m_list->removeEventFilter(this);
    delete m_list;
    m_list = nullptr;
    DestroyHandle();
}

BOOL CImageBasket::Create(QWidget* parent)
{
    setObjectName(QStringLiteral("ImageBasket"));
    if (!CWnd::Create({}, RECT{0, 0, 100, 100}, parent, kWindowId))
        return FALSE;
    // When the list cannot be created, m_list goes back to null, the state that the other methods
    // test for before they use it.
    m_list = new CFileListCtrl;
    if (!m_list->Create(this, kListId, this, FALSE, RECT{0, 0, 100, 100})) {
        delete m_list;
        m_list = nullptr;
        return FALSE;
    }
    // The list's drag events bring the data; the handler slots get only the point.
    m_list->installEventFilter(this);
    // Focus given to the basket lands on the list, which is also where OnSelectionChanged looks
    // for it.
    setFocusProxy(m_list);
    setFocusPolicy(Qt::StrongFocus);
    m_list->show();
    return TRUE;
}

QSize CImageBasket::sizeHint() const
{
    const QScreen* shown = screen();
    const qreal dpi = shown ? shown->logicalDotsPerInch() : 96.0;
    // The size scales with the screen and rounds to the nearest pixel: 110 by 130 at 96 dpi, 165
    // by 195 at 144 dpi.
    return QSize(static_cast<int>(110 * dpi / 96.0 + 0.5), static_cast<int>(130 * dpi / 96.0 + 0.5));
}

void CImageBasket::OnSize(int cx, int cy)
{
    if (m_list)
        m_list->setGeometry(0, 0, cx, cy);
}

bool CImageBasket::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        // The enter and move events derive from QDropEvent, so one cast serves all three. The
        // pointer is borrowed from the drag in progress and must be cleared when that drag ends.
        // The event itself is passed on, not consumed.
        case QEvent::Drop: m_dragData = static_cast<QDropEvent*>(event)->mimeData(); break;
        default: break;
        }
    }
    return CWnd::eventFilter(watched, event);
}

// ---- Contents ----

void CImageBasket::Reload(int focus)
{
    Refill();
    if (m_list)
        m_list->ReloadItems(focus);
}

// A selection is remembered by unique ids because row numbers shift when entries are removed or
// moved.
std::vector<std::int32_t> CImageBasket::SelectedIds()
{
    std::vector<std::int32_t> ids;
    CDirRefTable selected;
    GetSelectedEntries(selected);
    for (const DirEntryRefCountPtr& entry : selected)
        if (!entry.IsNull())
            ids.push_back(entry->GetUniqueID());
    return ids;
}

void CImageBasket::SelectIds(const std::vector<std::int32_t>& ids, std::int32_t focusId)
{
    if (!m_list)
        return;
    // A focus id of -1 means that no entry is named for the focus.
    if (focusId == -1)
        SelectEntries(ids);
    else
        SelectEntriesFocus(ids, focusId);
}

void CImageBasket::NotifyBasketChanged()
{
    // Called directly so that m_selectedSize is recomputed before the browser is asked to update
    // the total.
    OnSelectionChanged();
    // The status bar's total of the basket follows its contents.
    if (m_pBrowser)
        m_pBrowser->UpdateTotalSize(3);
}

// Matches the very same object, while ContainsAll compares unique ids.
bool CImageBasket::Contains(const DirEntryRefCountPtr& entry)
{
    std::lock_guard lock(m_csItems);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const DirEntryRefCountPtr& held) { return SameObject(held, entry); });
}

// Null entries are skipped, so an empty table, or one holding nothing but nulls, gives true.
bool CImageBasket::ContainsAll(const CDirRefTable& entries)
{
    std::lock_guard lock(m_csItems);
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull())
            continue;
        const bool found = std::any_of(m_entries.begin(), m_entries.end(), [&](const DirEntryRefCountPtr& held) {
            return !held.IsNull() && held->GetUniqueID() == entry->GetUniqueID();
        });
        if (!found)
            return false;
    }
    return true;
}

void CImageBasket::AddEntries(const CDirRefTable& entries)
{
    std::vector<std::int32_t> added;
    {
        RowsChange change(*this);
        std::lock_guard lock(m_csItems);
        for (const DirEntryRefCountPtr& entry : entries) {
            if (entry.IsNull())
                continue;
            // The search includes what this loop has just added, so an entry listed twice in the
            // input goes in once. Only object identity is tested here, not IsSameAsset.
            const bool held = std::any_of(m_entries.begin(), m_entries.end(),
                                          [&](const DirEntryRefCountPtr& item) { return SameObject(item, entry); });
            if (held)
                continue;
            m_entries.Add(entry);
            added.push_back(entry->GetUniqueID());
        }
    }
    // If everything was held already, the selection stays untouched and nobody is notified.
    if (added.empty())
        return;
    Reload(m_list ? m_list->GetFocusedItem() : 0);
    SelectIds(added, -1);
    NotifyBasketChanged();
}

// The caller must hold m_csItems, as RemoveEntries, Update and OnDragOver do. Answers the first
// row that is the same object or the same asset, or -1 for a null entry or no match.
int CImageBasket::IndexOfSameAsset(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return -1;
    for (int i = 0; i < m_entries.GetCount(); ++i) {
        const DirEntryRefCountPtr held = m_entries.GetAt(i);
        if (SameObject(held, entry) || (!held.IsNull() && held->IsSameAsset(entry)))
            return i;
    }
    return -1;
}

void CImageBasket::RemoveEntries(const CDirRefTable& entries)
{
    bool removed = false;
    // The focused row is read before the rows change; afterwards the list's answer could refer to
    // another entry.
    const int focus = m_list ? m_list->GetFocusedItem() : 0;
    {
        RowsChange change(*this);
        std::lock_guard lock(m_csItems);
        for (const DirEntryRefCountPtr& entry : entries) {
            // The index is looked up afresh for each entry, so rows shifted by an earlier deletion
            // do no harm. One row at most goes for each entry passed in.
            const int index = IndexOfSameAsset(entry);
            if (index >= 0) {
                m_entries.DeleteAt(index);
                removed = true;
            }
        }
    }
    if (!removed)
        return;
    // The focus stays on the same row number or moves up to the new last row. Removing row 4 of
    // five rows gives 3, and an emptied basket gives -1.
    Reload(std::min(focus, m_entries.GetCount() - 1));
    NotifyBasketChanged();
}

void CImageBasket::RemovePrivateEntries()
{
    // The matches are collected first because RemoveEntries takes the lock itself and changes the
    // table that this loop walks.
    CDirRefTable hidden;
    {
        std::lock_guard lock(m_csItems);
        for (const DirEntryRefCountPtr& entry : m_entries)
            if (!entry.IsNull() && IsUnderPrivateFolders(entry->GetParent()))
                hidden.Add(entry);
    }
    RemoveEntries(hidden);
}

void CImageBasket::RemoveSelected()
{
    if (!m_list)
        return;
    std::vector<int> rows = m_list->GetSelectedItems();
    if (rows.empty())
        return;
    const int focus = m_list->GetFocusedItem();
    // Deleting from the highest row down keeps the remaining numbers valid. With rows 2 and 5,
    // removing 2 first would move the other entry to row 4.
    std::sort(rows.rbegin(), rows.rend());
    {
        RowsChange change(*this);
        std::lock_guard lock(m_csItems);
        for (int row : rows)
            if (row >= 0 && row < m_entries.GetCount())
                m_entries.DeleteAt(row);
    }
    // The selection is held by row, so the old marks would otherwise fall on the entries that
    // moved up.
    m_list->DeselectAll();
    Reload(std::min(focus, m_entries.GetCount() - 1));
    NotifyBasketChanged();
}

// With a selection only those rows go, without a question. With none, the whole basket is cleared,
// but only after an explicit yes.
void CImageBasket::RemoveOrClear()
{
    if (GetSelectedCount() > 0) {
        RemoveSelected();
        return;
    }
    const std::u16string text = orquil::lang::LoadString(kClearQuestion);
    const std::u16string caption = orquil::lang::LoadString(kClearCaption);
    if (MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
        Clear();
}

void CImageBasket::Clear()
{
    {
        RowsChange change(*this);
        std::lock_guard lock(m_csItems);
        m_entries.RemoveAll();
    }
    Reload(0);
    NotifyBasketChanged();
}

// insertIndex names a gap between the rows as they stand before the move, from 0 to the row count.
// For A B C D E with B and D selected and index 4, removing D and then B lowers the target to 2,
// and inserting there gives A C B D E.
void CImageBasket::MoveSelectedTo(int insertIndex)
{
    if (!m_list)
        return;
    std::vector<int> rows = m_list->GetSelectedItems();
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    // The ids and the focused entry are taken before the table changes, because afterwards the
    // selected row numbers point at other entries.
    const std::vector<std::int32_t> ids = SelectedIds();
    const DirEntryRefCountPtr focused = GetFocusedEntry();
    {
        RowsChange change(*this);
        std::lock_guard lock(m_csItems);
        const int count = m_entries.GetCount();
        int target = std::clamp(insertIndex, 0, count);
        CDirRefTable moved;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (*it < 0 || *it >= m_entries.GetCount())
                continue;
            // The walk runs backwards, so inserting at the front restores the original order of
            // the moved entries.
            moved.InsertAt(0, m_entries.GetAt(*it));
            m_entries.DeleteAt(*it);
            // Each entry taken out from before the gap moves the gap one place down.
            if (*it < target)
                --target;
        }
        for (int i = 0; i < moved.GetCount(); ++i)
            m_entries.InsertAt(target + i, moved.GetAt(i));
    }
    m_list->DeselectAll();
    Reload(0);
    // The basket holds the same entries as before, so NotifyBasketChanged is not called for a mere
    // change of order.
    SelectIds(ids, focused.IsNull() ? -1 : focused->GetUniqueID());
}

// ---- Registry ----

std::u16string CImageBasket::GetProgramKey() const
{
    COptions* options = m_pBrowser ? m_pBrowser->GetOptions() : nullptr;
    return options ? options->GetKeyPath() : std::u16string();
}

std::vector<std::u16string> CImageBasket::ReadStoredPaths(const std::u16string& programKey)
{
    std::vector<std::u16string> paths;
    if (programKey.empty())
        return paths;
    RegistryKey basket;
    const std::u16string basketPath = programKey + u"\\" + kBasketKey;
    // The basket key is only opened, so reading does not create it when nothing was ever saved.
    // The Files key below it is created if absent.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, basketPath.c_str(), 0, KEY_READ | KEY_WRITE, basket.Out()) != ERROR_SUCCESS)
        return paths;
    RegistryKey files;
    if (RegCreateKeyExW(basket.Get(), kFilesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, files.Out(), nullptr) !=
        ERROR_SUCCESS)
        return paths;
    DWORD count = 0;
    DWORD type = 0;
    DWORD size = sizeof count;
    const LONG counted =
        RegQueryValueExW(files.Get(), kCountValue, nullptr, &type, reinterpret_cast<BYTE*>(&count), &size);
    // A count that cannot be read bounds nothing: the paths stored are read all the same, so that
    // the next save keeps them rather than writing an empty basket over them.
    if (counted != ERROR_SUCCESS || type != REG_DWORD || size != sizeof count)
        count = std::numeric_limits<DWORD>::max();
    // The loop runs over the values that are there, so a count larger than them costs nothing.
    std::map<std::uint32_t, std::u16string> byIndex;
    for (DWORD i = 0;; ++i) {
        char16_t name[64] = {};
        DWORD nameSize = 64;
        const LONG result = RegEnumValueW(files.Get(), i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // A name that does not fit the buffer ends up here and is passed over; an index has ten
        // digits at most.
        if (result != ERROR_SUCCESS)
            continue;
        const auto index = IndexOfValueName(std::u16string_view(name, nameSize));
        // Values at or beyond the count are ignored: with ImgCount 3 only "0" to "2" are read.
        if (index && *index < count)
            byIndex.emplace(*index, std::u16string(name, nameSize));
    }
    // The map sorts by number, which restores the basket's order. Registry enumeration promises no
    // order, and sorted as text "10" would come before "2".
    for (const auto& [index, name] : byIndex) {
        DWORD valueType = 0;
        DWORD stored = 0;
        // The first query fetches just the type and the size, so that both can be checked before a
        // buffer of that size is allocated.
        if (RegQueryValueExW(files.Get(), name.c_str(), nullptr, &valueType, nullptr, &stored) != ERROR_SUCCESS)
            continue;
        // The limit leaves room for two terminating zeros after the longest path, as other writers
        // of this value type add them.
        if (valueType != REG_MULTI_SZ || stored == 0 || stored > 2 * (kMaxStoredPathChars + 2))
            continue;
        std::vector<BYTE> data(stored);
        if (RegQueryValueExW(files.Get(), name.c_str(), nullptr, &valueType, data.data(), &stored) != ERROR_SUCCESS)
            continue;
        // A value that does not decode is skipped and the paths after it are still read.
        if (auto path = DecodeImageBasketValue(valueType, data.data(), stored))
            paths.push_back(std::move(*path));
    }
    return paths;
}

bool CImageBasket::WriteStoredPaths(const std::u16string& programKey, const std::vector<std::u16string>& paths)
{
    if (programKey.empty())
        return false;
    RegistryKey basket;
    const std::u16string basketPath = programKey + u"\\" + kBasketKey;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, basketPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, basket.Out(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegistryKey files;
    if (RegCreateKeyExW(basket.Get(), kFilesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, files.Out(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The count and every path replace the old values in one transaction: a save cut short at any
    // point leaves the basket saved before it, whole.
    std::vector<orquil::registry::ValueToWrite> values;
    values.reserve(paths.size() + 1);
    const DWORD count = static_cast<DWORD>(paths.size());
    // The count is stored as the four raw bytes of the DWORD, which is the size ReadStoredPaths
    // checks for.
    values.push_back({kCountValue, REG_DWORD, std::string(reinterpret_cast<const char*>(&count), sizeof count)});
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The path's characters only, no terminating zeros.
        std::string data(paths[i].size() * 2, '\0');
        for (std::size_t c = 0; c < paths[i].size(); ++c) {
            data[2 * c] = static_cast<char>(paths[i][c] & 0xFF);
            data[2 * c + 1] = static_cast<char>(paths[i][c] >> 8);
        }
        values.push_back({IndexName(i), REG_MULTI_SZ, std::move(data)});
    }
    return orquil::registry::ReplaceKeyValues(files.Get(), values) == ERROR_SUCCESS;
}

// Null when there is no browser or data manager, or when the lookup yields no entry for the path.
DirEntryRefCountPtr CImageBasket::ResolvePath(const std::u16string& path)
{
    CDataManager* data = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    return data ? data->GetDirEntryFromPath(path, DirEntryRefCountPtr()) : DirEntryRefCountPtr();
}

bool CImageBasket::IsBasketImage(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && entry->IsImage();
}

// The answer tells whether any path was stored, not whether one was resolved. The entries are
// added to those already held, and paths without an entry are passed over.
bool CImageBasket::Load()
{
    const std::vector<std::u16string> paths = ReadStoredPaths(GetProgramKey());
    CDirRefTable found;
    for (const std::u16string& path : paths)
        if (DirEntryRefCountPtr entry = ResolvePath(path); !entry.IsNull())
            found.Add(entry);
    AddEntries(found);
    return !paths.empty();
}

bool CImageBasket::Save()
{
    // The paths are copied under the lock and written after it is released, so the registry work
    // does not hold up other users of the entries.
    std::vector<std::u16string> paths;
    {
        std::lock_guard lock(m_csItems);
        for (const DirEntryRefCountPtr& entry : m_entries)
            if (!entry.IsNull())
                paths.push_back(entry->GetPath());
    }
    return WriteStoredPaths(GetProgramKey(), paths);
}

// ---- Notifications ----

bool CImageBasket::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || !GetSafeHwnd())
        return false;
    // The message is handled later, when the caller's hint may be gone, so the notice carries its
    // own table of entries.
    auto notice = std::make_unique<BasketNotice>();
    notice->code = update->GetCode();
    switch (notice->code) {
    case UpdateCode::EntriesDeleted:
        notice->entries = static_cast<const DirEntriesDeletedUT*>(update)->GetEntries();
        break;
    case UpdateCode::EntriesUpdated:
        // A hint with this code but another class leaves the table empty and is dropped by the
        // count check below.
        if (const auto* changed = dynamic_cast<const DirEntriesChangedUT*>(update))
            notice->entries = changed->GetEntries();
        break;
    case UpdateCode::EntriesReplaced:
        notice->entries = static_cast<const DirEntriesReplacedUT*>(update)->GetEntries();
        break;
    case UpdateCode::OptionsUpdated: {
        const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update);
        // Option changes matter only when at least one of these three flag bits is set.
        if (!options || (options->GetFlags() & (0x40 | 0x2000 | 0x400)) == 0)
            return false;
        break;
    }
    default: return false;
    }
    if (notice->code != UpdateCode::OptionsUpdated) {
        // Only entries the basket holds concern it; the others are not copied at all.
        std::lock_guard lock(m_csItems);
        // Walking backwards means that a deletion does not make the loop skip the entry that moves
        // into its place.
        for (int i = notice->entries.GetCount() - 1; i >= 0; --i)
            if (IndexOfSameAsset(notice->entries.GetAt(i)) < 0)
                notice->entries.DeleteAt(i);
        if (notice->entries.GetCount() == 0)
            return false;
    }
    // Ownership of the notice passes to the posted message; WindowProc takes it back into a
    // unique_ptr.
    orquil::window::PostOwnedMessage(GetSafeHwnd(), WM_IMAGEBASKET_UPDATE, 0, std::move(notice));
    return true;
}

void CImageBasket::OnEntriesDeleted(const CDirRefTable& deleted)
{
    // The same match as in IndexOfSameAsset, the same object or the same asset, tested from the
    // side of the held item.
    auto isDeleted = [&deleted](const DirEntryRefCountPtr& item) {
        if (item.IsNull())
            return false;
        for (const DirEntryRefCountPtr& entry : deleted)
            if (SameObject(item, entry) || item->IsSameAsset(entry))
                return true;
        return false;
    };
    const std::vector<int> selectedRows = m_list ? m_list->GetSelectedItems() : std::vector<int>();
    // Without a selection there is nothing to carry over, so the matching entries go through
    // RemoveEntries, which also notifies. They are gathered first because it takes the lock
    // itself.
    if (selectedRows.empty()) {
        CDirRefTable gone;
        {
            std::lock_guard lock(m_csItems);
            for (const DirEntryRefCountPtr& item : m_entries)
                if (isDeleted(item))
                    gone.Add(item);
        }
        RemoveEntries(gone);
        return;
    }
    std::vector<std::int32_t> kept;
    std::int32_t keptFocus = -1;
    int target = 0;
    {
        std::lock_guard lock(m_csItems);
        const int focus = m_list->GetFocusedItem();
        // The target follows the focused entry upwards as selected rows above it are deleted. If
        // rows 2, 3 and 4 are selected with the focus on 4 and all are deleted, it ends at 2,
        // where the former row 5 now stands.
        target = focus;
        const bool focusGone = focus >= 0 && focus < m_entries.GetCount() && isDeleted(m_entries.GetAt(focus));
        std::int32_t lastKeptBefore = -1;
        std::int32_t firstKeptAfter = -1;
        for (int row : selectedRows) {
            if (row < 0 || row >= m_entries.GetCount())
                continue;
            const DirEntryRefCountPtr item = m_entries.GetAt(row);
            if (isDeleted(item)) {
                if (row < focus)
                    --target;
                continue;
            }
            kept.push_back(item->GetUniqueID());
            if (row < focus)
                lastKeptBefore = item->GetUniqueID();
            else if (row > focus && firstKeptAfter == -1)
                firstKeptAfter = item->GetUniqueID();
        }
        // A focused entry that survives keeps the focus, selected or not. Otherwise the focus goes
        // to a kept selected entry before it, or failing that to one after it: with 1, 3 and 5
        // selected and the focused 3 deleted, it goes to 1.
        if (!focusGone && focus >= 0 && focus < m_entries.GetCount())
            keptFocus = m_entries.GetAt(focus)->GetUniqueID();
        else
            keptFocus = lastKeptBefore != -1 ? lastKeptBefore : firstKeptAfter;
    }
    {
        RowsChange change(*this);
        std::lock_guard lock(m_csItems);
        // Every matching row is removed here, from the end so that the indexes still to be visited
        // stay valid.
        for (int i = m_entries.GetCount() - 1; i >= 0; --i)
            if (isDeleted(m_entries.GetAt(i)))
                m_entries.DeleteAt(i);
    }
    m_list->DeselectAll();
    const int count = m_entries.GetCount();
    if (kept.empty()) {
        // The item that moved into the place of the focused one takes over, or the new last one.
        const int index = std::clamp(target, 0, std::max(0, count - 1));
        Reload(index);
        if (count > 0) {
            m_list->SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            // Moves the start of a later range selection to the newly selected row.
            m_list->SetShiftAnchor(index);
        }
    } else {
        Reload(0);
        SelectIds(kept, keptFocus);
    }
    m_list->update();
    NotifyBasketChanged();
}

void CImageBasket::OnEntriesReplaced(CDirRefTable replaced)
{
    bool any = false;
    CDataManager* data = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    {
        RowsChange change(*this);
        std::lock_guard lock(m_csItems);
        for (const DirEntryRefCountPtr& replacement : replaced) {
            if (replacement.IsNull())
                continue;
            for (int i = 0; i < m_entries.GetCount(); ++i) {
                const DirEntryRefCountPtr held = m_entries.GetAt(i);
                if (held.IsNull() || !held->IsSameAsset(replacement))
                    continue;
                // The held entry's own data manager does the lookup, and the browser's stands in
                // only when there is none.
                IEntryDataManager* manager = held->GetDataManager();
                if (!manager)
                    manager = data;
                DirEntryRefCountPtr found =
                    manager ? manager->GetDirEntryFromPathString(replacement->GetPath(), held->GetParent())
                            : DirEntryRefCountPtr();
                // Without a new entry for the path the old one stays in its row, and the search
                // goes on through the later rows.
                if (found.IsNull())
                    continue;
                m_entries.SetAt(i, found);
                any = true;
                // Each replacement changes one row at most, the first that matches and can be
                // looked up.
                break;
            }
        }
    }
    if (!any)
        return;
    // The entries were exchanged in place, so the number of rows and their order are unchanged.
    // Refilling and repainting is enough, and the list is not reloaded.
    Refill();
    if (m_list)
        m_list->update();
    NotifyBasketChanged();
}

LRESULT CImageBasket::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_IMAGEBASKET_UPDATE: {
        // From here the notice is freed on every way out of this case.
        std::unique_ptr<BasketNotice> notice = orquil::window::TakeOwnedPayload<BasketNotice>(lParam);
        if (!notice)
            return 0;
        switch (notice->code) {
        case UpdateCode::EntriesDeleted: OnEntriesDeleted(notice->entries); break;
        case UpdateCode::EntriesUpdated:
            for (const DirEntryRefCountPtr& entry : notice->entries)
                if (!entry.IsNull())
                    UpdateEntryRow(entry->GetUniqueID());
            break;
        case UpdateCode::EntriesReplaced: OnEntriesReplaced(notice->entries); break;
        case UpdateCode::OptionsUpdated:
            if (m_list) {
                m_list->ApplyOptions();
                m_list->RefreshThumbnailLayout();
                Reload(m_list->GetFocusedItem());
            }
            break;
        default: break;
        }
        return 0;
    }
    // Asks for all keyboard input, so that keys are not taken for dialog navigation.
    case WM_GETDLGCODE: return kWantAllKeys;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- Controller slots ----

void CImageBasket::ActivateItem()
{
    if (GetSelectedCount() == 0 || !m_pBrowser || !m_list)
        return;
    // The viewer gets the whole basket, not just the selection, and starts at the focused row, or
    // at row 0 when none has the focus.
    CDirRefTable all;
    CopyEntries(all);
    m_pBrowser->OpenViewer(all, std::max(0, m_list->GetFocusedItem()), 1, 0, 0, 0, 0);
}

int CImageBasket::GetContextMenuID()
{
    return m_pBrowser && m_pBrowser->GetFileListController() ? kMenuWithFileList : kMenuAlone;
}

void CImageBasket::OnSelectionChanged()
{
    CDirRefTable selected;
    GetSelectedEntries(selected);
    std::int64_t total = 0;
    for (const DirEntryRefCountPtr& entry : selected) {
        std::uint64_t size = 0;
        // Entries without a known size add nothing to the total.
        if (!entry.IsNull() && entry->GetFileSize(size, 3))
            total += static_cast<std::int64_t>(size);
    }
    m_selectedSize = total;
    // Only a selection the user makes in the basket speaks for the frame's selection; the
    // frame's previews then follow the basket's focused item.
    if (m_pBrowser && m_list && m_list->isAncestorOf(QApplication::focusWidget()))
        m_pBrowser->SelectionChanged(selected, 0, 0);
}

// A negative item, meaning that the pointer is over none, passes a null entry to the browser.
void CImageBasket::SetHoverPreviewItem(int, int item)
{
    if (m_pBrowser)
        m_pBrowser->SetHotEntry(item >= 0 ? GetEntryAt(item) : DirEntryRefCountPtr());
}

void CImageBasket::GetThumbnailSize(SIZE& size)
{
    float aspect = 0.75f;
    if (COptions* options = m_pBrowser ? m_pBrowser->GetOptions() : nullptr) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        aspect = guard.Lock()->ThumbAspect;
    }
    // The longer side is always the 80-pixel box: an aspect of 0.75 gives 80 by 60, and 1.25 gives
    // 60 by 80.
    size = aspect > 1.0f ? SIZE{static_cast<LONG>((2.0f - aspect) * kBasketBox), kBasketBox}
                         : SIZE{kBasketBox, static_cast<LONG>(aspect * kBasketBox)};
}

void CImageBasket::GetThumbnailSpacing(SIZE& size)
{
    size = SIZE{kSpacing, kSpacing};
}

// ---- Dragging ----

void CImageBasket::BeginDrag()
{
    m_internalDrag = true;
    m_insertIndex = -1;
    // Clears m_internalDrag on each way out, including the early returns before a drag has begun.
    struct EndDrag {
        bool& flag;
        ~EndDrag() { flag = false; }
    } endDrag{m_internalDrag};
    CDirRefTable selected;
    if (GetSelectedEntries(selected) == 0)
        return;
    auto data = std::make_unique<DirEntriesDataObject>();
    if (!data->SetDirEntries(selected))
        return;
    m_dragging = true;
    if (DragRunnerSlot()) {
        DragRunnerSlot()(*data, data->GetAllowedEffects());
    } else {
        auto* drag = new QDrag(m_list);
        // The drag takes ownership of the data, so the unique_ptr must let go of it.
        drag->setMimeData(data.release());
        Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
        // Blocks until the drop or the cancellation. Meanwhile the drag slots of this same object
        // run and set m_insertIndex.
        drag->exec(actions);
        drag->deleteLater();
    }
    m_dragging = false;
    // The mime data belongs to the drag that has just ended, so the borrowed pointer must not be
    // kept.
    m_dragData = nullptr;
    // The rows are moved here, once the drag loop is over; OnDrop merely leaves the index
    // standing. It is -1 when the pointer left the basket, because OnDragLeave resets it.
    if (m_insertIndex != -1)
        MoveSelectedTo(m_insertIndex);
    m_insertIndex = -1;
}

bool CImageBasket::DraggedEntries(CDirRefTable& entries, std::vector<std::u16string>& unresolved)
{
    if (!m_dragData)
        return false;
    // Data from this program carries the entries themselves, so no path has to be looked up. Other
    // sources are read as a list of file paths.
    if (const auto* own = dynamic_cast<const DirEntriesDataObject*>(m_dragData)) {
        entries = own->GetDirEntries();
        return entries.GetCount() > 0;
    }
    FileListDropData parsed;
    if (!ParseFileListDrop(*m_dragData, parsed) || !parsed.HasFiles())
        return false;
    for (const std::u16string& path : parsed.files) {
        if (DirEntryRefCountPtr entry = ResolvePath(path); !entry.IsNull())
            entries.Add(entry);
        else
            unresolved.push_back(path);
    }
    // True even if no path could be resolved; the caller must look at unresolved as well.
    return true;
}

int CImageBasket::ComputeInsertIndex(POINT point)
{
    if (!m_list)
        return -1;
    const QSize grid(m_list->GetIconSpacing().cx, m_list->GetIconSpacing().cy);
    int item = m_list->HitTest(point);
    // A point in the gap between items tries half a cell to the right and then half a cell up. If
    // both miss, the insertion goes to the end of the list.
    if (item < 0)
        item = m_list->HitTest(POINT{point.x + grid.width() / 2, point.y});
    if (item < 0)
        item = m_list->HitTest(POINT{point.x, point.y - grid.height() / 2});
    if (item < 0)
        return m_list->GetItemCount();
    const RECT rect = m_list->GetItemRect(item);
    // Past the middle of the item along the flow of the list: after it. Thumbnails and icons run
    // across a row; the details and list views run down.
    const int view = GetViewMode();
    const bool across = view == 0 || view == 3 || view == 4 || view == 5;
    const bool past = across ? point.x > (rect.left + rect.right) / 2 : point.y > (rect.top + rect.bottom) / 2;
    // The result is a gap, not a row: in a row of thumbnails, for item 2 spanning 100 to 180, x =
    // 130 gives 2 and x = 150 gives 3.
    return item + (past ? 1 : 0);
}

void CImageBasket::UpdateDropIndicator(POINT point)
{
    // Only a drag that began in this basket has an insertion place; entries from elsewhere are
    // appended by AddEntries.
    if (!m_internalDrag) {
        m_insertIndex = -1;
        return;
    }
    m_insertIndex = ComputeInsertIndex(point);
    // Drag moves arrive in quick succession, so the mark is redrawn only when the gap changes.
    if (m_insertIndex != m_shownInsertIndex) {
        ShowDropIndicator(m_insertIndex, FALSE);
        m_shownInsertIndex = m_insertIndex;
    }
}

void CImageBasket::EraseDropIndicator()
{
    ShowDropIndicator(-1, TRUE);
    m_shownInsertIndex = -1;
}

DROPEFFECT CImageBasket::OnDragEnter(QWidget* window, DWORD keyState, POINT point)
{
    return OnDragOver(window, keyState, point);
}

DROPEFFECT CImageBasket::OnDragOver(QWidget*, DWORD, POINT point)
{
    if (m_dragData) {
        FileListDropData parsed;
        // Categories and keywords are assigned to a picture rather than added to the basket, so
        // they are accepted only over a row that has an entry.
        if (!dynamic_cast<const DirEntriesDataObject*>(m_dragData) && ParseFileListDrop(*m_dragData, parsed) &&
            (!parsed.categories.empty() || !parsed.keywords.empty())) {
            const int item = m_list ? m_list->HitTest(point) : -1;
            const DirEntryRefCountPtr entry = item >= 0 ? GetEntryAt(item) : DirEntryRefCountPtr();
            return entry.IsNull() ? DROPEFFECT_NONE : DROPEFFECT_MOVE;
        }
    }
    CDirRefTable entries;
    std::vector<std::u16string> unresolved;
    if (!DraggedEntries(entries, unresolved))
        return DROPEFFECT_NONE;
    // A single entry that is null or not an image refuses the whole drag.
    for (const DirEntryRefCountPtr& entry : entries)
        if (!IsBasketImage(entry))
            return DROPEFFECT_NONE;
    // A path without an entry is no picture the basket could show.
    if (!unresolved.empty())
        return DROPEFFECT_NONE;
    int held = 0;
    {
        std::lock_guard lock(m_csItems);
        for (const DirEntryRefCountPtr& entry : entries)
            if (IndexOfSameAsset(entry) >= 0)
                ++held;
    }
    // Must come before the next check, which reads the m_insertIndex it sets.
    UpdateDropIndicator(point);
    // Moving entries within the basket is allowed although all of them are held already.
    if (m_internalDrag && m_insertIndex != -1)
        return DROPEFFECT_LINK;
    // A drag from elsewhere needs at least one new entry: with two of three held it is accepted,
    // with all three it is refused.
    return held < entries.GetCount() ? DROPEFFECT_LINK : DROPEFFECT_NONE;
}

BOOL CImageBasket::OnDrop(QWidget* window, DROPEFFECT, POINT point, CDirRefTable&, CDirRefTable&, CDirRefTable&,
                          CDirRefTable&)
{
    // Removes the mark but keeps m_insertIndex, which the next check and BeginDrag still need.
    EraseDropIndicator();
    if (m_internalDrag && m_insertIndex != -1)
        return TRUE;
    if (!m_dragData) {
        OnDragLeave(window);
        return FALSE;
    }
    FileListDropData parsed;
    const bool own = dynamic_cast<const DirEntriesDataObject*>(m_dragData) != nullptr;
    if (!own && ParseFileListDrop(*m_dragData, parsed) && (!parsed.categories.empty() || !parsed.keywords.empty())) {
        const int item = m_list ? m_list->HitTest(point) : -1;
        // A drop beside the items counts as handled, though nothing is assigned.
        if (item < 0)
            return TRUE;
        CDirRefTable targets;
        // A drop on a selected item applies to the whole selection, a drop on any other item to
        // that item alone.
        if (m_list->GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED)
            GetSelectedEntries(targets);
        else
            targets.Add(GetEntryAt(item));
        for (std::int64_t category : parsed.categories)
            AssignCategoryToEntries(category, targets);
        for (std::int64_t keyword : parsed.keywords)
            AssignKeywordToEntries(keyword, targets);
        return TRUE;
    }
    CDirRefTable entries;
    std::vector<std::u16string> unresolved;
    if (!DraggedEntries(entries, unresolved)) {
        OnDragLeave(window);
        return FALSE;
    }
    // Entries already held are skipped there, so dropping a mixture adds only the new ones.
    AddEntries(entries);
    m_dragData = nullptr;
    return TRUE;
}

void CImageBasket::OnDragLeave(QWidget* window)
{
    CFileListControllerBase::OnDragLeave(window);
    EraseDropIndicator();
    // Resetting the index also tells BeginDrag that a drag ending outside the basket moves no
    // rows.
    m_insertIndex = -1;
    m_shownInsertIndex = -1;
    m_dragData = nullptr;
}
