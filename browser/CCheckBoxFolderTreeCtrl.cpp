/*
 * Adds check boxes to the folder tree and remembers their states by entry ID rather than by item,
 * so a state does not depend on its item being present. A mouse press goes through OnMouseDown to
 * SetCheckState, which records the state, shows it and passes it down to the children.
 * GetItemStateForEntry works the other way and derives an entry's state from the records. The scan
 * tree supplies the record type and reads the checked folders back from it.
 */
#include "browser/CCheckBoxFolderTreeCtrl.h"

#include "browser/FolderTreeEntries.h"
#include "platform/lang/LanguageBundle.h"

#include <QImage>

namespace {

constexpr int kStateImagesBitmap = 518;
// Only the desktop root may stand at top level; no colour scheme.
constexpr DWORD kCheckBoxTreeStyle = 0x01;

// A null entry counts as not excluded, so the callers need no check of their own.
bool IsExcluded(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && orquil::trees::IsExcludedEntry(entry, false, true);
}

} // namespace

CCheckBoxFolderTreeCtrl::CCheckBoxFolderTreeCtrl(IBrowser* browser, CFolderTree* folderTree, QWidget* parent)
    : CBaseFolderTreeCtrl(browser, folderTree, nullptr, kCheckBoxTreeStyle, parent)
{
}

CCheckBoxFolderTreeCtrl::~CCheckBoxFolderTreeCtrl() = default;

// The entry's own record wins, then that of the nearest recorded ancestor. Below an unchecked
// folder inside a checked one, an entry without a record is therefore unchecked. Excluded entries
// get 0, which shows no state image.
UINT CCheckBoxFolderTreeCtrl::GetItemStateForEntry(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return GetUncheckedState();
    if (IsExcluded(entry))
        return 0;
    if (auto found = m_storedStates.find(entry->GetUniqueID()); found != m_storedStates.end())
        return found->second->GetState();
    for (DirEntryRefCountPtr above = entry->GetParent(false); !above.IsNull(); above = above->GetParent(false))
        if (auto found = m_storedStates.find(above->GetUniqueID()); found != m_storedStates.end())
            return found->second->GetState();
    return GetUncheckedState();
}

void CCheckBoxFolderTreeCtrl::CreateStateImages()
{
    // Done before the bitmap is loaded, so it holds even when the bitmap is missing.
    SetDrawExpandGlyphs(FALSE);
    QImage strip(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.bmp").arg(kStateImagesBitmap)));
    if (strip.isNull())
        return;
    // White is the transparent colour of the boxes.
    m_stateImages = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < m_stateImages.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_stateImages.scanLine(y));
        for (int x = 0; x < m_stateImages.width(); ++x)
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                row[x] = 0;
    }
    SetStateImageList(m_stateImages);
}

BOOL CCheckBoxFolderTreeCtrl::IsChecked(HTREEITEM item)
{
    // The state image index sits in bits 12 to 15, so 0x2000 is index 2.
    return item && (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == m_checkedState;
}

// Expects the state already shifted into the state image bits. Recurses through the children
// present in the tree, skipping excluded ones together with their branches.
void CCheckBoxFolderTreeCtrl::SetCheckState(HTREEITEM item, UINT state)
{
    if (!item)
        return;
    const DirEntryRefCountPtr entry = GetItemEntry(item);
    if (!entry.IsNull()) {
        if (auto found = m_storedStates.find(entry->GetUniqueID()); found != m_storedStates.end())
            found->second->SetState(state);
        else
            StoreCheckState(item, entry, state);
    }
    SetItemState(item, state, TVIS_STATEIMAGEMASK);
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        if (!IsExcluded(GetItemEntry(child)))
            SetCheckState(child, state);
}

void CCheckBoxFolderTreeCtrl::StoreCheckState(HTREEITEM item, const DirEntryRefCountPtr& entry, UINT state)
{
    if (entry.IsNull())
        return;
    // A subclass may answer null to keep no record for an item.
    std::unique_ptr<CStateStorage> storage = CreateStateStorage(item, entry);
    if (!storage)
        return;
    // Replaces the initial state that the storage's constructor set.
    storage->SetState(state);
    m_storedStates[entry->GetUniqueID()] = std::move(storage);
}

void CCheckBoxFolderTreeCtrl::OnMouseDown(UINT, POINT point)
{
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    if (!item)
        return;
    // Any state other than checked turns into checked. The members hold plain indexes, hence the
    // shift.
    if (flags & TVHT_ONITEMSTATEICON)
        SetCheckState(item, (IsChecked(item) ? m_uncheckedState : m_checkedState) << 12);
    else if (flags & TVHT_ONITEMBUTTON)
        Expand(item, TVE_TOGGLE);
}

BOOL CCheckBoxFolderTreeCtrl::OnTreeLButtonDown(UINT flags, POINT point)
{
    OnMouseDown(flags, point);
    return TRUE;
}

// Clicks are answered here and do not reach the base class, so they never alter the
// multi-selection. The result 1 for TVN_SELCHANGING refuses the change of the caret.
BOOL CCheckBoxFolderTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    switch (header->code) {
    case NM_CLICK: *result = 1; return TRUE;
    case NM_DBLCLK:
        OnDoubleClick();
        *result = 1;
        return TRUE;
    case TVN_SELCHANGINGW: *result = 1; return TRUE;
    default: return CBaseFolderTreeCtrl::OnNotify(header, result);
    }
}

CScanFoldersCtrl::CScanFolderStorage::CScanFolderStorage(HTREEITEM item, const DirEntryRefCountPtr& entry)
    : m_item(item), m_entry(entry)
{
    // Starts at state image 3 (0x3000), so a record that was never set does not count as checked
    // in GetCheckedFolders.
    SetState(3u << 12);
    if (!entry.IsNull())
        m_hasList = entry->CopyPIDL(m_itemIdList) ? TRUE : FALSE;
}

CScanFoldersCtrl::CScanFoldersCtrl(IBrowser* browser, CFolderTree* folderTree, QWidget* parent)
    : CCheckBoxFolderTreeCtrl(browser, folderTree, parent)
{
}

BOOL CScanFoldersCtrl::CreateScanTree(const RECT& rect, QWidget* parent, int id)
{
    if (!CreateFolderTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, rect, parent, id))
        return FALSE;
    // The images are attached to the control, so it has to exist first.
    CreateStateImages();
    return TRUE;
}

std::unique_ptr<CCheckBoxFolderTreeCtrl::CStateStorage>
CScanFoldersCtrl::CreateStateStorage(HTREEITEM item, const DirEntryRefCountPtr& entry)
{
    return std::make_unique<CScanFolderStorage>(item, entry);
}

LRESULT CScanFoldersCtrl::SetSelectedItem(HTREEITEM item, BOOL)
{
    // Scrolls the item to the top of the view instead of moving the caret to it.
    return Select(item, TVGN_FIRSTVISIBLE);
}

CDirRefTable CScanFoldersCtrl::GetCheckedFolders() const
{
    CDirRefTable folders;
    for (const auto& [id, storage] : GetStoredStates()) {
        // The cast relies on CreateStateStorage above; an override in a subclass must return a
        // type derived from CScanFolderStorage.
        auto* scan = static_cast<const CScanFolderStorage*>(storage.get());
        // Each record is judged by itself, so a checked folder and its checked subfolders are all
        // added.
        if ((scan->GetState() >> 12) == 2 && !scan->GetEntry().IsNull())
            folders.Add(scan->GetEntry());
    }
    return folders;
}
