/*
 * Keeps a tree view in step with a folder model. Notices from the model enter through Update,
 * which packs what they carry into an owned record and posts it to the window. WindowProc hands
 * the posted message to HandleModelMessage, and there the items are inserted, sorted, selected or
 * removed. Items carry a raw node pointer as their data, and m_itemsByData leads back from node to
 * item under m_itemsLock. Names, icons and child marks are not stored in the items but asked of
 * the model through OnNotify. The system level has to be set before a tree is constructed, since
 * the constructor turns it into flags.
 */
#include "browser/CBaseFolderTreeCtrl.h"

#include "browser/CViewFilter.h"
#include "browser/FolderOperations.h"
#include "browser/FolderTreeEntries.h"
#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "core/SystemVersion.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"

#include <QThread>

#include <algorithm>
#include <utility>

namespace {


// Shared by all trees of the process. A tree copies what it needs in its constructor, so a later
// change does not reach trees that exist already.
FolderTreeSystemLevel g_level = FolderTreeSystemLevel::Later;

// Payload of the insert and announce messages. The select message uses it too and leaves parent
// empty.
struct NodePair {
    CFolderTreeNodeRef node;
    CFolderTreeNodeRef parent;
};
// The parent is filled in for added children; the changed, expand and set-selected messages leave
// it empty and use the nodes alone.
struct NodeList {
    CFolderTreeNodeRef parent;
    std::vector<CFolderTreeNodeRef> nodes;
};
// A nonzero expand asks for the item to be opened once the load is done, provided it has children
// by then.
struct LoadedRecord {
    CFolderTreeNodeRef node;
    int expand = 0;
};
// The record owns the operation, so it is freed with the record even when the node has gone and
// nothing is applied.
struct BrowseRecord {
    CFolderTreeNodeRef node;
    std::unique_ptr<IFolderOperation> operation;
};
struct SelectionRecord {
    std::vector<CFolderTreeNodeRef> nodes;
    int addToSelection = 0;
    int moveFocus = 0;
};
// Holds its own table, because the notice that brought the entries is over by the time the message
// is handled.
struct EntriesRecord {
    CDirRefTable entries;
};
// The old entry is the key by which the node is found; the new one is then stored in that node.
struct SwapRecord {
    DirEntryRefCountPtr oldEntry;
    DirEntryRefCountPtr newEntry;
};
// The item is the top of the removed branch. The held references cover the branch's nodes that
// were in the map and last until the message is handled, as the items still carry raw pointers to
// them.
struct RemovalRecord {
    HTREEITEM item = nullptr;
    CFolderTreeNodeRef node;
    std::vector<CFolderTreeNodeRef> held;
};

// Turns raw pointers into references while the notice is still being delivered; the posted record
// is read later, when a raw pointer could no longer be tested with IsLive.
std::vector<CFolderTreeNodeRef> Refs(const std::vector<CFolderTreeNode*>& nodes)
{
    std::vector<CFolderTreeNodeRef> refs;
    refs.reserve(nodes.size());
    for (CFolderTreeNode* node : nodes)
        refs.emplace_back(node);
    return refs;
}

// Item data and the keys of m_itemsByData are the same pointer value, so both must go through this
// pair of casts.
CFolderTreeNode* NodeOf(LPARAM data) { return reinterpret_cast<CFolderTreeNode*>(data); }
LPARAM DataOf(CFolderTreeNode* node) { return reinterpret_cast<LPARAM>(node); }

// Negative, zero or positive, like a string comparison. Sorting and searching both use it, and
// they have to agree for the halving in NaturalPosition to work.
int Natural(const std::u16string& a, const std::u16string& b) { return CompareNamesLogical(a.c_str(), b.c_str()); }

} // namespace

void CBaseFolderTreeCtrl::SetSystemLevel(FolderTreeSystemLevel level) { g_level = level; }
FolderTreeSystemLevel CBaseFolderTreeCtrl::GetSystemLevel() { return g_level; }

CBaseFolderTreeCtrl::CBaseFolderTreeCtrl(IBrowser* browser, CFolderTree* folderTree, CTreeCtrlSelector* selector,
                                         DWORD styleFlags, QWidget* parent)
    : CBaseTreeCtrl(selector, parent), m_folderTree(folderTree), m_styleFlags(styleFlags), m_browser(browser)
{
    // The flags overlap. Vista and Later set both m_isXpOrLater and m_isVistaOrLater, Win9x sets
    // just m_isWin9x, and a level in between sets m_isXpOrLater alone.
    m_isWin9x = g_level == FolderTreeSystemLevel::Win9x;
    m_isXpOrLater = g_level != FolderTreeSystemLevel::Win9x;
    m_isVistaOrLater = g_level == FolderTreeSystemLevel::Vista || g_level == FolderTreeSystemLevel::Later;
    m_favouritesCaption = orquil::lang::LoadString(17159);
    // Read straight into the members, with no message posted, because there is no window yet to
    // tell of a change.
    ReadOptions(m_showHiddenFiles, m_showArchivesInTree, m_showExcludedOverlay);
    m_excludedBadge = QIcon(orquil::lang::BundleFilePath(QStringLiteral("icons/311.ico")))
                          .pixmap(m_badgeWidth, m_badgeHeight)
                          .toImage();
    orquil::trees::WarmTreeIcons();
    orquil::trees::InstallTreeIconProvider();
}

CBaseFolderTreeCtrl::~CBaseFolderTreeCtrl()
{
    BeginDestroy();
    // Unsubscribing comes before the handle is destroyed, so that no notice is delivered to a
    // window on its way out. OnDestroy tests the same flag, so whichever runs first does the
    // removal and the other does nothing.
    if (m_subscribed && m_folderTree)
        m_folderTree->RemoveObserver(this);
    m_subscribed = false;
    DestroyHandle();
}

// Leaves all three arguments untouched when there is no browser or no options. Each value is
// brought to 0 or 1 by the comparison, which lets ReReadOptions detect a change by plain equality.
void CBaseFolderTreeCtrl::ReadOptions(BOOL& hidden, BOOL& archives, BOOL& overlay)
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return;
    hidden = ReadOptionGroup(options->GetFileListOptions(), [](const CFileListOptions& o) { return o.ShowHiddenFiles; },
                             0) != 0;
    archives = ReadOptionGroup(options->GetBrowserOptions(),
                               [](const CBrowserOptions& o) { return o.ShowArchivesInTree; }, 0) != 0;
    overlay = ReadOptionGroup(options->GetFolderTreeOptions(),
                              [](const CFolderTreeOptions& o) { return o.FolderTreeShowExcludedOverlay; }, 1) != 0;
}

void CBaseFolderTreeCtrl::ReReadOptions(HWND self)
{
    // The copies start from the current values, so options that cannot be reached count as
    // unchanged and post nothing.
    BOOL hidden = m_showHiddenFiles;
    BOOL archives = m_showArchivesInTree;
    BOOL overlay = m_showExcludedOverlay;
    ReadOptions(hidden, archives, overlay);
    if (hidden == m_showHiddenFiles && archives == m_showArchivesInTree && overlay == m_showExcludedOverlay)
        return;
    // The members are updated before the post, so the handler of the message already finds the new
    // values.
    m_showHiddenFiles = hidden;
    m_showArchivesInTree = archives;
    m_showExcludedOverlay = overlay;
    PostMessageW(self, kMsgOptionsChanged, 0, 0);
}

BOOL CBaseFolderTreeCtrl::CreateFolderTree(DWORD style, const RECT& rect, QWidget* parent, int id)
{
    return CreateTree(style, rect, parent, id);
}

// Compares with the thread this object lives in. Update asks it before touching the selection or
// the viewport directly instead of posting.
bool CBaseFolderTreeCtrl::OnUiThread() const { return QThread::currentThread() == thread(); }

// Returns -1 when the base fails, before anything has been subscribed or queued, and 0 otherwise.
int CBaseFolderTreeCtrl::OnCreate()
{
    if (CBaseTreeCtrl::OnCreate() != 0)
        return -1;
    const std::u16string title = orquil::lang::LoadString(1126);
    setAccessibleName(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
    setWindowTitle(accessibleName());
    // Subscribing precedes the fill below; the other way round, notices about the first children
    // could be missed. The flag keeps a second call from adding the observer twice.
    if (m_folderTree && !m_subscribed) {
        m_folderTree->AddObserver(this);
        m_subscribed = true;
    }
    // The root is filled with flag 0, where an expansion by the user passes 1.
    if (m_folderTree && m_folderTree->GetRootNode())
        m_folderTree->QueueFill(m_folderTree->GetRootNode(), 0);
    // With this style the control sends no begin-drag notifications.
    ModifyStyle(0, TVS_DISABLEDRAGDROP);
    // Bit 0x10 chooses between scheme colours and self-built glyphs. WM_SYSCOLORCHANGE makes the
    // same choice again, so the two places must stay alike.
    if (m_styleFlags & 0x10)
        ApplySchemeColours();
    else
        BuildExpandGlyphs();
    return 0;
}

void CBaseFolderTreeCtrl::OnDestroy()
{
    if (m_subscribed && m_folderTree)
        m_folderTree->RemoveObserver(this);
    // Lowering the flag lets a later OnCreate subscribe again and stops the destructor from
    // removing the observer a second time.
    m_subscribed = false;
}

void CBaseFolderTreeCtrl::SetDrawExpandGlyphs(BOOL on)
{
    m_drawExpandGlyphs = on;
    SetOwnButtons(on != FALSE);
    GetViewport()->update();
}

// Items.

HTREEITEM CBaseFolderTreeCtrl::GetItemForNode(CFolderTreeNode* node) const
{
    // The lock is needed because DetachNodeItems changes the map while a notice is being
    // delivered. Null can also mean that the node is detached while its item still stands in the
    // tree waiting for kMsgRemoveItems.
    std::lock_guard guard(m_itemsLock);
    const auto found = m_itemsByData.find(DataOf(node));
    return found == m_itemsByData.end() ? nullptr : found->second;
}

DirEntryRefCountPtr CBaseFolderTreeCtrl::GetItemEntry(HTREEITEM item)
{
    // A null handle gives an empty entry, which OnHotItemChanged relies on when the pointer leaves
    // all items.
    if (!item || !m_folderTree)
        return {};
    CFolderTreeNode* node = NodeOf(GetItemData(item));
    return node ? m_folderTree->GetNodeEntry(node) : DirEntryRefCountPtr();
}

// Adds to the table without clearing it first. The order is that of m_selectedItems, which is
// keyed by item handle, so it need not match the order on screen.
void CBaseFolderTreeCtrl::GetSelectedEntries(CDirRefTable& out)
{
    for (const auto& [item, data] : m_selectedItems) {
        CFolderTreeNode* node = NodeOf(data);
        if (!node || !m_folderTree)
            continue;
        DirEntryRefCountPtr entry = m_folderTree->GetNodeEntry(node);
        if (!entry.IsNull())
            out.Add(entry);
    }
}

void CBaseFolderTreeCtrl::UpdateSelectionSummary(CSelectionProperties& summary, const CDirRefTable& entries)
{
    // With no entry or one, the summary is computed from the entries themselves. From two on, just
    // the count and fixed flags are set, so a large selection costs no more than a pair.
    if (entries.GetCount() < 2)
        summary.Compute(entries, 1);
    else
        summary.Set(entries.GetCount(), FALSE, FALSE, FALSE, FALSE, TRUE);
}

// TRUE means parentItem can be used; FALSE means the node is not to be shown. On FALSE parentItem
// still reads TVI_ROOT, so the caller must test the result and not the handle.
BOOL CBaseFolderTreeCtrl::GetInsertParent(HTREEITEM& parentItem, CFolderTreeNode* node, CFolderTreeNode* parent)
{
    parentItem = TVI_ROOT;
    if (!parent)
        return TRUE;
    if (HTREEITEM item = GetItemForNode(parent)) {
        parentItem = item;
        return TRUE;
    }
    // The model's root has no item: its children stand at the top. Below the top of the whole
    // tree only the special roots the style shows do; a tree built on another folder shows them all.
    if (parent == m_folderTree->GetRootNode()) {
        DirEntryRefCountPtr root = m_folderTree->GetNodeEntry(parent);
        if (root.IsNull() || !root->IsTopRoot())
            return TRUE;
    }
    // Reached for a top-level node of the whole tree and also when the parent is some other node
    // without an item. An ordinary child of such a parent gets FALSE and is left out.
    DirEntryRefCountPtr entry = m_folderTree->GetNodeEntry(node);
    if (entry.IsNull())
        return FALSE;
    // One style bit for each special root. With m_styleFlags 0x05, for instance, bits 0x01 and
    // 0x04 are set, so the desktop and the offline media appear while the favourites and the
    // private root do not.
    switch (entry->GetKind()) {
    case kEntryDesktop:
        return (m_styleFlags & 0x01) != 0;
    case kEntryFavorites:
        return (m_styleFlags & 0x02) != 0;
    case kEntryOfflineMedia:
        return (m_styleFlags & 0x04) != 0;
    case kEntryPrivateRoot:
        return (m_styleFlags & 0x08) != 0;
    default:
        return FALSE;
    }
}

// Does not check whether the node already has an item. Callers ask GetItemForNode first; without
// that the node would get a second item and the map would forget the first.
BOOL CBaseFolderTreeCtrl::InsertNodeItem(CFolderTreeNode* node, CFolderTreeNode* parent)
{
    if (!node || !node->IsInTree() || !m_folderTree)
        return FALSE;
    if (parent && !parent->IsInTree())
        return FALSE;
    HTREEITEM parentItem = TVI_ROOT;
    if (!GetInsertParent(parentItem, node, parent))
        return FALSE;
    DirEntryRefCountPtr entry = m_folderTree->GetNodeEntry(node);
    HTREEITEM after = TVI_LAST;
    bool firstPlain = false;
    // At the top the desktop goes first and the offline media last. Others go directly behind a
    // desktop that stands first, so a later arrival precedes an earlier one: Desktop, A, then B
    // inserted gives Desktop, B, A.
    if (parentItem == TVI_ROOT) {
        const HTREEITEM first = GetRootItem();
        if (!entry.IsNull() && entry->GetKind() == kEntryDesktop)
            after = TVI_FIRST;
        else if (!entry.IsNull() && entry->GetKind() == kEntryOfflineMedia)
            after = TVI_LAST;
        else if (first && !GetItemEntry(first).IsNull() && GetItemEntry(first)->GetKind() == kEntryDesktop)
            after = first;
        else if (parent == m_folderTree->GetRootNode() && !m_folderTree->GetNodeEntry(parent).IsNull() &&
                 !m_folderTree->GetNodeEntry(parent)->IsTopRoot())
            after = NaturalPosition(TVI_ROOT, m_folderTree->GetNodeDisplayName(node)); // the folder's own children
        else
            after = TVI_SORT;
    } else {
        after = GetInsertPosition(NodeOf(GetItemData(parentItem)), node, firstPlain);
    }
    TVINSERTSTRUCTW insert;
    insert.hParent = parentItem;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM | TVIF_STATE;
    // Text, images and child mark are callbacks answered in OnNotify from the model. A renamed
    // folder therefore needs a repaint of its row and no change to the item.
    insert.item.pszText = LPSTR_TEXTCALLBACKW;
    insert.item.cchTextMax = 260;
    insert.item.iImage = I_IMAGECALLBACK;
    insert.item.iSelectedImage = I_IMAGECALLBACK;
    insert.item.cChildren = I_CHILDRENCALLBACK;
    insert.item.lParam = DataOf(node);
    if (!entry.IsNull() && entry->IsShortcut()) {
        insert.item.state = INDEXTOOVERLAYMASK(2);
        insert.item.stateMask = TVIS_OVERLAYMASK;
    }
    HTREEITEM item = InsertItem(insert);
    if (!item)
        return FALSE;
    {
        // Recorded after the insertion has succeeded, so the map holds no null handles. The lock
        // covers the store alone and is not held while the control works.
        std::lock_guard guard(m_itemsLock);
        m_itemsByData[DataOf(node)] = item;
    }
    if (const UINT mask = GetItemStateMask())
        SetItemState(item, GetItemStateForEntry(entry), mask);
    // Remembers the first ordinary child below the desktop. GetInsertPosition compares later
    // arrivals with it, and before Vista starts its scan there.
    if (firstPlain) {
        DirEntryRefCountPtr parentEntry = GetItemEntry(parentItem);
        if (!parentEntry.IsNull() && parentEntry->GetKind() == kEntryDesktop)
            m_firstPlainDesktopChild = item;
    }
    // While a batch is being inserted the checks are collected and queued at its end; a single
    // insertion queues its check at once.
    if (m_heldChecks)
        m_heldChecks->push_back(node);
    else
        m_folderTree->QueueChildCheck(node);
    RefreshSelector();
    // A folder just created is recognised either by the same entry or by IsSameEntry. The pending
    // flag is cleared with the first match, so later insertions are not taken for it, and the
    // parent is opened so that the item to be edited can be seen.
    if (m_newFolderPending && !entry.IsNull() &&
        (entry == m_newFolderEntry || (!m_newFolderEntry.IsNull() && entry->IsSameEntry(m_newFolderEntry)))) {
        m_newFolderPending = FALSE;
        m_newFolderEntry = DirEntryRefCountPtr();
        m_itemToEdit = item;
        if (HTREEITEM up = GetParentItem(item))
            Expand(up, TVE_EXPAND);
    }
    // The favourites are opened as soon as they appear at the top; they are recognised by their
    // caption, not by their kind.
    if (parentItem == TVI_ROOT && item == FindFavouritesItem())
        Expand(item, TVE_EXPAND);
    return TRUE;
}

// Runs while the notice is delivered and so leaves the control alone: it drops the map entries at
// once and posts the deletion. From then on GetItemForNode reports no item for these nodes, and a
// node that comes back gets a fresh one.
void CBaseFolderTreeCtrl::DetachNodeItems(CFolderTreeNode* node)
{
    auto record = std::make_unique<RemovalRecord>();
    record->node = CFolderTreeNodeRef(node);
    {
        std::lock_guard guard(m_itemsLock);
        // Walks the branch with its own stack. If A has the children B and C and just A and B have
        // items, both map entries go, held has two references and item is the handle of A.
        // Deleting that one item takes its descendants along.
        std::vector<CFolderTreeNode*> stack{node};
        while (!stack.empty()) {
            CFolderTreeNode* n = stack.back();
            stack.pop_back();
            const auto found = m_itemsByData.find(DataOf(n));
            if (found != m_itemsByData.end()) {
                if (n == node)
                    record->item = found->second;
                m_itemsByData.erase(found);
                record->held.emplace_back(n);
            }
            for (CFolderTreeNode* child = n->FirstChild(); child; child = child->NextSibling())
                stack.push_back(child);
        }
    }
    // No node of the branch was in the map, so there is no item to delete and nothing to post.
    if (record->held.empty())
        return;
    orquil::window::PostOwnedMessage(GetSafeHwnd(), kMsgRemoveItems, 0, std::move(record));
}

void CBaseFolderTreeCtrl::RemoveNodeItem(CFolderTreeNode* node)
{
    HTREEITEM item = GetItemForNode(node);
    if (!item)
        return;
    // The next sibling has to be read before the deletion, after which the handle is no longer
    // valid. It is null when the item was the last child, and the next plain child then becomes
    // the first.
    if (item == m_firstPlainDesktopChild)
        m_firstPlainDesktopChild = GetNextSiblingItem(item);
    DeleteItem(item);
    RefreshSelector();
    // A one-time request: it is cleared before the post, so a further removal does not browse
    // again. Posting lets this call finish before the browsing starts.
    if (m_rebrowseOnRemove) {
        m_rebrowseOnRemove = FALSE;
        PostMessageW(GetSafeHwnd(), kMsgBrowseSelection, 0, 0);
    }
}

// Order.

HTREEITEM CBaseFolderTreeCtrl::GetInsertPosition(CFolderTreeNode* parent, CFolderTreeNode* node, bool& becomesFirstPlain)
{
    // The result is a value for hInsertAfter: an item handle or one of TVI_FIRST, TVI_LAST and
    // TVI_SORT. The flag can become true just for an ordinary child of the desktop.
    becomesFirstPlain = false;
    DirEntryRefCountPtr p = m_folderTree->GetNodeEntry(parent);
    DirEntryRefCountPtr e = m_folderTree->GetNodeEntry(node);
    HTREEITEM parentItem = GetItemForNode(parent);
    // Without both entries the kinds are unknown and no rule below applies, so the control is left
    // to sort by text.
    if (p.IsNull() || e.IsNull() || !parentItem)
        return TVI_SORT;
    // The special folders are the parent's children of their kind (the system keeps one of each).
    auto special = [&](std::int32_t kind) {
        // The children and their entries are read under the model's lock; the entry returned is a
        // counted reference and stays valid after the lock is released.
        std::lock_guard guard(m_folderTree->GetLock());
        for (CFolderTreeNode* child = parent->FirstChild(); child; child = child->NextSibling())
            if (!child->entry.IsNull() && child->entry->GetKind() == kind)
                return child->entry;
        return DirEntryRefCountPtr();
    };
    // Falls back to TVI_FIRST when the entry is empty, is not a child of this parent or has no
    // item yet. Special folders can thus arrive in any order.
    auto afterItemOf = [&](const DirEntryRefCountPtr& x) -> HTREEITEM {
        if (x.IsNull())
            return TVI_FIRST;
        CFolderTreeNode* child = m_folderTree->FindChildNode(parent, x, false);
        HTREEITEM item = child ? GetItemForNode(child) : nullptr;
        return item ? item : TVI_FIRST;
    };
    const std::u16string name = m_folderTree->GetNodeDisplayName(node);
    if (p->GetKind() == kEntryDesktop) {
        if (m_isVistaOrLater) {
            // Vista and later: the special folders first in their fixed order, then the plain
            // ones by natural name order, each at its final place.
            const int count = GetChildCount(parentItem);
            // Stops at the first child that sorts after the node. With Computer, Alpha and Gamma
            // present, Beta passes Computer and Alpha, stops at Gamma and is placed behind Alpha.
            HTREEITEM after = TVI_FIRST;
            for (int i = 0; i < count; ++i) {
                HTREEITEM child = GetChildAt(parentItem, i);
                if (CompareFolderItems(NodeOf(GetItemData(child)), node) > 0)
                    break;
                after = child;
            }
            const bool plain = CompareFolderItems(node, node) == 0 && e->GetKind() == kEntryOrdinary;
            if (plain) {
                // The marker moves when there is none yet or when the new name sorts strictly
                // before the present first one; an equal name leaves it where it is.
                const bool beforeFirst =
                    !m_firstPlainDesktopChild ||
                    Natural(name, m_folderTree->GetNodeDisplayName(NodeOf(GetItemData(m_firstPlainDesktopChild)))) < 0;
                becomesFirstPlain = beforeFirst;
            }
            return after;
        }
        const DirEntryRefCountPtr computer = special(kEntryComputer);
        const DirEntryRefCountPtr documents = special(kEntryDocuments);
        // Before Vista the special folders are placed relative to each other. Win9x puts Computer
        // first and Documents behind it, other levels the reverse. Network goes directly behind
        // Computer or, failing that, behind Documents.
        switch (e->GetKind()) {
        case kEntryDocuments:
            return m_isWin9x ? afterItemOf(computer) : TVI_FIRST;
        case kEntryComputer:
            return m_isWin9x ? TVI_FIRST : afterItemOf(documents);
        case kEntryNetwork:
            if (!computer.IsNull() && m_folderTree->FindChildNode(parent, computer, false))
                return afterItemOf(computer);
            if (!documents.IsNull())
                return afterItemOf(documents);
            return TVI_FIRST;
        default:
            break;
        }
        // With no valid first plain child there is nothing to compare with: the new one goes to
        // the end and becomes the marker. IsItem guards against a handle that is no longer in the
        // tree.
        if (!m_firstPlainDesktopChild || !IsItem(m_firstPlainDesktopChild)) {
            becomesFirstPlain = true;
            return TVI_LAST;
        }
        HTREEITEM passed = nullptr;
        // The scan begins at the first plain child, so special folders are not compared by name.
        // With Alpha and Gamma there, Beta lands behind Alpha. Aaa lands behind the item that
        // precedes Alpha, or first if there is none, and becomes the new marker.
        for (HTREEITEM s = m_firstPlainDesktopChild; s; s = GetNextSiblingItem(s)) {
            if (Natural(m_folderTree->GetNodeDisplayName(NodeOf(GetItemData(s))), name) > 0) {
                if (s == m_firstPlainDesktopChild) {
                    becomesFirstPlain = true;
                    HTREEITEM before = GetPrevSiblingItem(s);
                    return before ? before : TVI_FIRST;
                }
                return passed;
            }
            passed = s;
        }
        return passed ? passed : TVI_LAST;
    }
    // Before Vista network children are not sorted but stay in the order of arrival.
    if (p->GetKind() == kEntryNetwork && !m_isVistaOrLater)
        return TVI_LAST;
    if (p->GetKind() == kEntryComputer) {
        // Below Computer, entries that are not root paths go to the end, and the loop below skips
        // them when it places a root path.
        if (!e->IsRootPath())
            return TVI_LAST;
        HTREEITEM after = TVI_FIRST;
        const std::u16string path = e->GetPath(false);
        for (HTREEITEM child = GetChildItem(parentItem); child; child = GetNextSiblingItem(child)) {
            DirEntryRefCountPtr c = GetItemEntry(child);
            if (!c.IsNull() && c->IsRootPath() && Natural(path, c->GetPath(false)) > 0)
                after = child;
        }
        return after;
    }
    return NaturalPosition(parentItem, name);
}

HTREEITEM CBaseFolderTreeCtrl::NaturalPosition(HTREEITEM parentItem, const std::u16string& name)
{
    // Children stay in natural name order: the first child that sorts at or after the new name
    // is found by halving, as the level is kept in that order.
    int low = 0;
    int high = GetChildCount(parentItem);
    // One comparison with the last child settles names that arrive in ascending order, which is
    // why kMsgChildrenAdded sorts its batch first. An empty level skips this and ends in
    // TVI_FIRST.
    if (high > 0 && Natural(m_folderTree->GetNodeDisplayName(NodeOf(GetItemData(GetChildAt(parentItem, high - 1)))),
                            name) < 0)
        return TVI_LAST;
    // For b, d, f and the new name e: low 0 and high 3 give middle 1, d is smaller, so low becomes
    // 2. Middle 2 is f, not smaller, so high becomes 2 and the search ends.
    while (low < high) {
        const int middle = (low + high) / 2;
        const std::u16string other = m_folderTree->GetNodeDisplayName(NodeOf(GetItemData(GetChildAt(parentItem, middle))));
        if (Natural(other, name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // Low is the place the new item shall take, but the control wants the item before it: in the
    // example child 1, which is d. A name equal to an existing one goes in front of it.
    return low == 0 ? TVI_FIRST : GetChildAt(parentItem, low - 1);
}

// The control value is the tree passed to SortChildrenCB; a null one makes all items equal.
int CBaseFolderTreeCtrl::CALLBACK_CompareFolderItems(LPARAM node1, LPARAM node2, LPARAM control)
{
    auto* self = reinterpret_cast<CBaseFolderTreeCtrl*>(control);
    return self ? self->CompareFolderItems(NodeOf(node1), NodeOf(node2)) : 0;
}

// Both nodes are taken to be siblings, because the parent of the first alone decides which rule
// applies. SortChildrenCB and the desktop scan in GetInsertPosition share this comparison, so
// inserting and sorting follow the same rules.
int CBaseFolderTreeCtrl::CompareFolderItems(CFolderTreeNode* first, CFolderTreeNode* second)
{
    if (!m_folderTree || !first || !second)
        return 0;
    DirEntryRefCountPtr e1 = m_folderTree->GetNodeEntry(first);
    DirEntryRefCountPtr e2 = m_folderTree->GetNodeEntry(second);
    DirEntryRefCountPtr p;
    {
        // The parent link is read under the model's lock, and the entry is copied so that it can
        // be used after the lock is released.
        std::lock_guard guard(m_folderTree->GetLock());
        if (first->Parent())
            p = first->Parent()->entry;
    }
    const std::u16string n1 = m_folderTree->GetNodeDisplayName(first);
    const std::u16string n2 = m_folderTree->GetNodeDisplayName(second);
    if (p.IsNull() || p->GetKind() != kEntryDesktop) {
        // Children of Network and Computer have no order by name here; zero tells the sort that
        // they are equal. GetInsertPosition has rules of its own for them.
        if (!p.IsNull() && (p->GetKind() == kEntryNetwork || p->GetKind() == kEntryComputer))
            return 0;
        return Natural(n1, n2);
    }
    if (e1.IsNull() || e2.IsNull())
        return Natural(n1, n2);
    // Public documents exist only on Vista; this system keeps none.
    const DirEntryRefCountPtr publicDocs;
    auto isR = [&](const DirEntryRefCountPtr& e) { return !publicDocs.IsNull() && e->IsSameEntry(publicDocs); };
    auto isSpecial = [&](const DirEntryRefCountPtr& e) {
        const int k = e->GetKind();
        return k == kEntryComputer || k == kEntryNetwork || k == kEntryDocuments || k == kEntryProfile || isR(e);
    };
    const bool s1 = isSpecial(e1);
    const bool s2 = isSpecial(e2);
    // Special folders come before ordinary ones whatever their names.
    if (s1 != s2)
        return s1 ? -1 : 1;
    if (!s1)
        return Natural(n1, n2);
    if (e1->IsSameEntry(e2))
        return 0;
    // Both are special and differ. Documents goes before Computer except on Win9x, where it is the
    // other way round, and Network goes behind the rest.
    const int k2 = e2->GetKind();
    if (e1->GetKind() == kEntryComputer)
        return k2 == kEntryDocuments && !m_isWin9x ? 1 : -1;
    if (e1->GetKind() == kEntryDocuments)
        return k2 == kEntryComputer && m_isWin9x ? 1 : -1;
    if (e1->GetKind() == kEntryNetwork)
        return 1;
    if (e1->GetKind() == kEntryProfile) {
        if (k2 == kEntryComputer && m_isVistaOrLater)
            return 1;
        return isR(e2) ? 1 : -1;
    }
    if (isR(e1))
        return k2 == kEntryComputer && m_isVistaOrLater ? 1 : -1;
    return 0;
}

HTREEITEM CBaseFolderTreeCtrl::FindFavouritesItem()
{
    if (m_favouritesCaption.empty())
        m_favouritesCaption = orquil::lang::LoadString(17159);
    // Goes through the top level alone and compares the displayed text. The caption is the same
    // loaded string that the constructor stored.
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item))
        if (GetItemText(item) == m_favouritesCaption)
            return item;
    return nullptr;
}

// Owners' operations.

void CBaseFolderTreeCtrl::OnFirstShow(BOOL browseCurrent)
{
    // Works once in the life of the control; later calls return here.
    if (m_populated || !m_folderTree)
        return;
    // Set before the announcement, so a call that comes in meanwhile does not start another.
    // Announced nodes that already have an item are passed over in HandleModelMessage.
    m_populated = TRUE;
    m_folderTree->AnnounceSubtree(nullptr);
    DirEntryRefCountPtr folder;
    if (browseCurrent && m_browser && m_browser->GetSingleScopeFolder(folder) && !folder.IsNull()) {
        CDirRefTable folders;
        folders.Add(folder);
        m_browser->BrowseFolders(folders, 0, 0);
    }
}

void CBaseFolderTreeCtrl::RefreshFromOptions()
{
    // The busy state is lowered when kMsgRefreshFinished arrives, by as many steps as the pass
    // answered requests.
    BeginBusy();
    // With no marker, the next plain child inserted below the desktop becomes the first plain one
    // again.
    m_firstPlainDesktopChild = nullptr;
    if (m_folderTree)
        m_folderTree->Refresh(m_showArchivesInTree, m_showHiddenFiles);
}

LRESULT CBaseFolderTreeCtrl::SetSelectedItem(HTREEITEM item, BOOL add)
{
    // The selection is updated before the caret moves, so whatever the caret change sets off
    // already finds the new set. A null item without add empties the selection.
    if (!add)
        m_selectedItems.clear();
    if (item)
        m_selectedItems[item] = GetItemData(item);
    const BOOL result = Select(item, TVGN_CARET);
    m_anchorItem = item;
    return result;
}

void CBaseFolderTreeCtrl::OnHotItemChanged(HTREEITEM, HTREEITEM newItem)
{
    if (m_browser)
        m_browser->SetHotEntry(GetItemEntry(newItem));
}

// Returns FALSE for an item that cannot be selected and leaves caret and drop highlight as they
// were.
BOOL CBaseFolderTreeCtrl::OnItemClicked(HTREEITEM item)
{
    if (!IsSelectableItem(item))
        return FALSE;
    SelectDropTarget(nullptr);
    Select(item, TVGN_CARET, TVC_BYMOUSE);
    return TRUE;
}

// Browses the selected folders, or the caret's folder when nothing is selected. The caret is then
// taken into m_selectedItems, so selection and browsed folders agree.
void CBaseFolderTreeCtrl::BrowseSelection()
{
    CDirRefTable list;
    GetSelectedEntries(list);
    // Taken before shortcuts are filtered out. If the selection holds nothing but shortcuts to
    // files, the list ends up empty and nothing is browsed, instead of the caret stepping in.
    const bool hadAny = list.GetCount() > 0;
    if (hadAny) {
        CDirRefTable kept;
        // A shortcut stays when it counts as a folder and not as a file; other entries stay in any
        // case.
        for (const DirEntryRefCountPtr& entry : list)
            if (!entry->IsShortcut() || (entry->IsFolder(1, true, true) && !entry->IsFile(true)))
                kept.Add(entry);
        list = kept;
    } else if (HTREEITEM caret = GetSelectedItem()) {
        m_selectedItems[caret] = GetItemData(caret);
        GetSelectedEntries(list);
    }
    if (list.GetCount() > 0 && m_browser) {
        m_browser->BrowseFolders(list, 0, 0);
        PostMessageW(GetSafeHwnd(), kMsgSelectionBrowsed, 0, 0);
    }
}

// Works in two passes: first the children of each changed entry's parent are sorted again, then
// entries whose hidden state matters are taken out or put in.
void CBaseFolderTreeCtrl::ResortChangedEntries(const CDirRefTable& entries)
{
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull())
            continue;
        DirEntryRefCountPtr parent = entry->GetParent(false);
        if (CFolderTreeNode* node = m_folderTree->GetNodeForEntry(parent))
            if (HTREEITEM item = GetItemForNode(node))
                SortChildrenCB(item, &CBaseFolderTreeCtrl::CALLBACK_CompareFolderItems, reinterpret_cast<LPARAM>(this));
    }
    // With hidden files shown, the hidden state does not decide whether an entry has an item, so
    // the second pass has nothing to do.
    if (m_showHiddenFiles)
        return;
    for (const DirEntryRefCountPtr& entry : entries) {
        CFolderTreeNode* node = entry.IsNull() ? nullptr : m_folderTree->GetNodeForEntry(entry);
        if (!node)
            continue;
        // Keeps a reference to the node across the deletion below.
        CFolderTreeNodeRef hold(node);
        DirEntryRefCountPtr parentEntry = entry->GetParent(false);
        if (entry->IsHidden()) {
            // Asked before the lock is taken, so the model's lock is held just for storing the
            // answer. The node may have left the tree in the meantime, hence the test under the
            // lock.
            const bool has = orquil::trees::HasChildFolders(parentEntry, m_showArchivesInTree, m_showHiddenFiles, false);
            {
                std::lock_guard guard(m_folderTree->GetLock());
                if (node->IsInTree() && node->Parent())
                    node->Parent()->hasChildren = has ? 1 : 0;
            }
            m_folderTree->DeleteNode(node);
        } else if (!GetItemForNode(node)) {
            // The entry is not hidden and has no item yet. It gets one if its parent has one;
            // otherwise there is no place to show it.
            CFolderTreeNode* parentNode = m_folderTree->FindChildNode(m_folderTree->GetRootNode(), parentEntry, true);
            if (parentNode && GetItemForNode(parentNode))
                InsertNodeItem(node, parentNode);
        }
    }
}

void CBaseFolderTreeCtrl::ApplyModelSelection(const std::vector<CFolderTreeNodeRef>& nodes, int addToSelection,
                                              int moveFocus)
{
    // An empty list with addToSelection changes nothing; without it the list means that nothing is
    // selected, and the summary is told.
    if (nodes.empty()) {
        if (!addToSelection) {
            m_selectedItems.clear();
            GetViewport()->update();
            SendMessageW(GetSafeHwnd(), kMsgSelectionBrowsed, 0, 0);
        }
        return;
    }
    if (!addToSelection)
        m_selectedItems.clear();
    HTREEITEM single = nullptr;
    // Nodes that have died or have no item are skipped, so fewer items may be selected than were
    // asked for.
    for (const CFolderTreeNodeRef& node : nodes) {
        if (!node.IsLive())
            continue;
        if (HTREEITEM item = GetItemForNode(node.Get())) {
            m_selectedItems[item] = DataOf(node.Get());
            single = item;
        }
    }
    if (moveFocus) {
        // The count is that of the nodes asked for, not of the items found. Three nodes take the
        // caret to m_lastSelectedItem; one node takes it to its own item, or to m_lastSelectedItem
        // if it has none.
        HTREEITEM caret = nodes.size() > 1 ? m_lastSelectedItem : (single ? single : m_lastSelectedItem);
        if (caret && IsItem(caret))
            Select(caret, TVGN_CARET);
    }
    GetViewport()->update();
    RefreshSelector();
    // The caret may not have moved, so no selection change tells the summary of its new folders.
    SendMessageW(GetSafeHwnd(), kMsgSelectionBrowsed, 0, 0);
}

// Model notifications.

bool CBaseFolderTreeCtrl::Update(Observable*, void* hint)
{
    // Returns true for notices taken here. Since a notice need not come on the window's thread,
    // most cases just post, and the few that touch the control directly ask OnUiThread first.
    auto* update = static_cast<UpdateType*>(hint);
    if (!update)
        return false;
    const HWND self = GetSafeHwnd();
    // Cast only where the code says the notice is a tree notice: the frame sends others too.
    const auto tree = [update] { return static_cast<TreeUT*>(update); };
    using orquil::window::PostOwnedMessage;
    switch (update->GetCode()) {
    case UpdateCode::TreeNodeInserted:
    case UpdateCode::TreeNodeAnnounced:
        PostOwnedMessage(self, update->GetCode() == UpdateCode::TreeNodeInserted ? kMsgNodeInserted : kMsgNodeAnnounced, 0,
                         std::make_unique<NodePair>(
                             NodePair{CFolderTreeNodeRef(tree()->m_node), CFolderTreeNodeRef(tree()->m_parent)}));
        return true;
    case UpdateCode::TreeChildrenAdded:
        PostOwnedMessage(self, kMsgChildrenAdded, 0,
                         std::make_unique<NodeList>(NodeList{CFolderTreeNodeRef(tree()->m_parent), Refs(tree()->m_nodes)}));
        return true;
    case UpdateCode::TreeChildrenLoaded:
        PostOwnedMessage(self, kMsgChildrenLoaded, 0,
                         std::make_unique<LoadedRecord>(LoadedRecord{CFolderTreeNodeRef(tree()->m_node), tree()->m_expandFlag}));
        return true;
    // The branch is detached during the notice itself, because DetachNodeItems needs the links to
    // the children.
    case UpdateCode::TreeNodeRemoving:
        if (tree()->m_node)
            DetachNodeItems(tree()->m_node);
        return true;
    case UpdateCode::TreeBrowseFinished: {
        auto* finished = static_cast<BrowseFinishedTreeUT*>(update);
        auto record = std::make_unique<BrowseRecord>();
        record->node = CFolderTreeNodeRef(finished->GetNode());
        // Ownership of the operation passes from the notice to the record, so it outlives the
        // notice.
        record->operation.reset(finished->TakeOperation());
        PostOwnedMessage(self, kMsgBrowseFinished, 0, std::move(record));
        return true;
    }
    // The flag folds a burst into one message: of five changes before the window gets to it, the
    // first posts and the other four find the flag set.
    case UpdateCode::TreeChildStateChanged:
        // A post that did not go (no window yet) leaves the next change to post.
        if (!m_childStatePosted.exchange(true) && !PostMessageW(self, kMsgChildState, 0, 0))
            m_childStatePosted = false;
        return true;
    // A notice that gives 0 in m_reserved counts as one request, so the busy state is lowered at
    // least once for each notice.
    case UpdateCode::TreeRefreshFinished:
        // Lowered on the window's thread, by the number of requests the pass answered.
        PostMessageW(self, kMsgRefreshFinished, static_cast<WPARAM>(std::max(1, tree()->m_reserved)), 0);
        return true;
    case UpdateCode::TreeNodesChanged:
        PostOwnedMessage(self, kMsgNodesChanged, 0, std::make_unique<NodeList>(NodeList{{}, Refs(tree()->m_nodes)}));
        return true;
    case UpdateCode::TreeSelectNodes:
        PostOwnedMessage(self, kMsgModelSelection, 0,
                         std::make_unique<SelectionRecord>(
                             SelectionRecord{Refs(tree()->m_nodes), tree()->m_addToSelection, tree()->m_moveFocus}));
        return true;
    case UpdateCode::EntriesUpdated:
    case UpdateCode::EntriesChanged:
        PostOwnedMessage(self, kMsgResortEntries, 0,
                         std::make_unique<EntriesRecord>(
                             EntriesRecord{static_cast<DirEntriesChangedUT*>(update)->GetEntries()}));
        return true;
    case UpdateCode::EntrySwapped: {
        auto* swapped = static_cast<DirEntrySwappedUT*>(update);
        PostOwnedMessage(self, kMsgEntrySwapped, 0,
                         std::make_unique<SwapRecord>(SwapRecord{swapped->GetFirst(), swapped->GetSecond()}));
        return true;
    }
    case UpdateCode::ScopeRebrowsed:
        PostMessageW(self, kMsgOptionsChanged, 0, 0);
        return true;
    case UpdateCode::ScopeDateRangesSet:
    case UpdateCode::CategoryScopeSet: {
        // Browsing by dates or categories leaves the folders, unless the scope combines both.
        CViewFilter* scope = m_browser ? m_browser->GetViewFilter() : nullptr;
        if (scope && (scope->GetKind() & 0x10))
            return false;
        // The selection has no lock, so it is cleared here just on the window's thread.
        if (OnUiThread()) {
            m_selectedItems.clear();
            GetViewport()->update();
            RefreshSelector();
        }
        return false;
    }
    case UpdateCode::ScopeScanStarted:
        ReReadOptions(self);
        return true;
    case UpdateCode::OptionsUpdated: {
        // A notice of another type gives a null pointer, flags 0 and no action. Bit 0x200 takes
        // precedence: flags 0x220 cause a repaint and no reading of the options.
        const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update);
        const DWORD flags = options ? options->GetFlags() : 0;
        if (flags & 0x200) {
            if (OnUiThread())
                GetViewport()->update();
        } else if (flags & 0x20) {
            ReReadOptions(self);
        }
        return true;
    }
    case UpdateCode::TreeExpandNodes:
        PostOwnedMessage(self, kMsgExpandNodes, 0, std::make_unique<NodeList>(NodeList{{}, Refs(tree()->m_nodes)}));
        return true;
    case UpdateCode::TreeSetNodesSelected:
        PostOwnedMessage(self, kMsgSetNodesSelected, 0, std::make_unique<NodeList>(NodeList{{}, Refs(tree()->m_nodes)}));
        return true;
    case UpdateCode::TreeSelectNode:
        PostOwnedMessage(self, kMsgSelectNode, 0,
                         std::make_unique<NodePair>(NodePair{CFolderTreeNodeRef(tree()->m_node), {}}));
        return true;
    default:
        return false;
    }
}

// Each case with a payload takes it over before any test, so it is freed on every way out. A node
// can die between post and handling, hence IsLive before a node is used.
LRESULT CBaseFolderTreeCtrl::HandleModelMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using orquil::window::TakeOwnedPayload;
    switch (message) {
    case kMsgNodeInserted:
    case kMsgNodeAnnounced: {
        auto record = TakeOwnedPayload<NodePair>(lParam);
        if (!record || !record->node.IsLive())
            return 0;
        // Insertion and announcement may both name the same node; the second one finds the item
        // and leaves with 1.
        if (GetItemForNode(record->node.Get()))
            return 1;
        InsertNodeItem(record->node.Get(), record->parent.Get());
        return 0;
    }
    case kMsgChildrenAdded: {
        auto record = TakeOwnedPayload<NodeList>(lParam);
        if (!record || !record->parent.IsLive())
            return 0;
        // Drawing pauses for the batch and comes back as it was: an expansion under way keeps it
        // off until its children are loaded, a refresh pass (busy too) must not leave it off.
        const bool drawing = IsRedrawOn();
        SetRedraw(FALSE);
        // A plain folder's level is kept in natural name order: the batch, taken in that order,
        // lands each child after the last one, where it would be searched for one by one.
        const DirEntryRefCountPtr parentEntry = m_folderTree->GetNodeEntry(record->parent.Get());
        if (record->nodes.size() > 1 && !parentEntry.IsNull() && parentEntry->GetKind() == kEntryOrdinary) {
            std::vector<std::pair<std::u16string, CFolderTreeNodeRef>> named;
            named.reserve(record->nodes.size());
            // Names are fetched once per node and moved along with it, rather than asked of the
            // model in each comparison of the sort.
            for (CFolderTreeNodeRef& node : record->nodes)
                named.emplace_back(m_folderTree->GetNodeDisplayName(node.Get()), std::move(node));
            std::stable_sort(named.begin(), named.end(),
                             [](const auto& a, const auto& b) { return Natural(a.first, b.first) < 0; });
            for (std::size_t i = 0; i < named.size(); ++i)
                record->nodes[i] = std::move(named[i].second);
        }
        // The child checks start once the batch is in: a worker asking the disk meanwhile would
        // only contend with the insertion for the model's lock.
        std::vector<CFolderTreeNode*> checks;
        checks.reserve(record->nodes.size());
        // The previous collector is kept and put back, so a batch handled inside another one does
        // not lose the outer list.
        std::vector<CFolderTreeNode*>* outer = std::exchange(m_heldChecks, &checks);
        for (const CFolderTreeNodeRef& node : record->nodes)
            if (node.IsLive() && !GetItemForNode(node.Get()))
                InsertNodeItem(node.Get(), record->parent.Get());
        m_heldChecks = outer;
        // A node may have left the tree since its insertion, so this is tested again before its
        // check is queued.
        for (CFolderTreeNode* node : checks)
            if (node->IsInTree())
                m_folderTree->QueueChildCheck(node);
        if (drawing)
            SetRedraw(TRUE);
        return 0;
    }
    case kMsgNodesChanged: {
        auto record = TakeOwnedPayload<NodeList>(lParam);
        if (record)
            for (const CFolderTreeNodeRef& node : record->nodes)
                if (node.IsLive())
                    if (HTREEITEM item = GetItemForNode(node.Get())) {
                        RECT r{};
                        // FALSE asks for the whole row, not just the text. The repaint makes the
                        // control ask for name and icon anew.
                        if (GetItemRect(item, &r, FALSE))
                            GetViewport()->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
                    }
        return 0;
    }
    case kMsgChildrenLoaded: {
        auto record = TakeOwnedPayload<LoadedRecord>(lParam);
        // Undoes what OnItemExpanding began. It happens before the node is tested, since a folder
        // that vanished during the load must not leave the window busy with drawing off.
        EndBusy();
        SetRedraw(TRUE);
        if (record && record->node.IsLive())
            if (HTREEITEM item = GetItemForNode(record->node.Get()))
                if (record->expand && GetChildItem(item))
                    Expand(item, TVE_EXPAND);
        return 0;
    }
    case kMsgRemoveItems: {
        auto record = TakeOwnedPayload<RemovalRecord>(lParam);
        // The item may have been deleted since the post and its handle given to another one.
        // Comparing the item data with the node makes sure that the right item is deleted.
        if (!record || !record->item || !IsItem(record->item) || GetItemData(record->item) != DataOf(record->node.Get()))
            return 0;
        if (record->item == m_firstPlainDesktopChild)
            m_firstPlainDesktopChild = GetNextSiblingItem(record->item);
        DeleteItem(record->item);
        RefreshSelector();
        if (m_rebrowseOnRemove) {
            m_rebrowseOnRemove = FALSE;
            PostMessageW(GetSafeHwnd(), kMsgBrowseSelection, 0, 0);
        }
        return 0;
    }
    case kMsgBrowseFinished: {
        auto record = TakeOwnedPayload<BrowseRecord>(lParam);
        ResetBusy();
        if (record && record->node.IsLive())
            if (HTREEITEM item = GetItemForNode(record->node.Get())) {
                if (record->operation)
                    record->operation->Apply(this, item);
                RefreshSelector();
                GetViewport()->update();
            }
        return 0;
    }
    case kMsgRefreshFinished:
        // A pass that answered three requests ends three busy steps, one for each BeginBusy of
        // RefreshFromOptions.
        for (WPARAM i = 0; i < wParam; ++i)
            EndBusy();
        GetViewport()->update();
        return 0;
    case kMsgChildState:
        // Cleared first: a state changed from here on posts again and is drawn by that repaint.
        m_childStatePosted = false;
        GetViewport()->update();
        return 0;
    case kMsgBrowseSelection:
        BrowseSelection();
        return 0;
    case kMsgResortEntries: {
        auto record = TakeOwnedPayload<EntriesRecord>(lParam);
        if (record)
            ResortChangedEntries(record->entries);
        return 0;
    }
    case kMsgEntrySwapped: {
        auto record = TakeOwnedPayload<SwapRecord>(lParam);
        if (record)
            if (CFolderTreeNode* node = m_folderTree->GetNodeForEntry(record->oldEntry)) {
                // The node keeps its place and its item, since items refer to the node and not to
                // the entry; the store needs the model's lock.
                std::lock_guard guard(m_folderTree->GetLock());
                node->entry = record->newEntry;
            }
        return 0;
    }
    case kMsgModelSelection: {
        auto record = TakeOwnedPayload<SelectionRecord>(lParam);
        if (record)
            ApplyModelSelection(record->nodes, record->addToSelection, record->moveFocus);
        return 0;
    }
    case kMsgExpandNodes:
    case kMsgSetNodesSelected: {
        auto record = TakeOwnedPayload<NodeList>(lParam);
        if (!record)
            return 0;
        for (const CFolderTreeNodeRef& node : record->nodes) {
            HTREEITEM item = node.IsLive() ? GetItemForNode(node.Get()) : nullptr;
            if (!item)
                continue;
            // Items already open are skipped. The selecting message sets the state bit of the item
            // and leaves m_selectedItems as it is.
            if (message == kMsgExpandNodes) {
                if (!GetItemState(item, TVIS_EXPANDED))
                    Expand(item, TVE_EXPAND);
            } else {
                SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
            }
        }
        if (!record->nodes.empty()) {
            GetViewport()->update();
            RefreshSelector();
        }
        return 0;
    }
    case kMsgSelectNode: {
        auto record = TakeOwnedPayload<NodePair>(lParam);
        if (record && record->node.IsLive())
            if (HTREEITEM item = GetItemForNode(record->node.Get())) {
                Select(item, TVGN_CARET);
                GetViewport()->update();
                RefreshSelector();
                return 1;
            }
        return 0;
    }
    default:
        return 0;
    }
}

// The model's messages end here and do not reach the base. A timer that is not recognised and a
// change of system colours go on to the base.
LRESULT CBaseFolderTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgNodeInserted:
    case kMsgNodeAnnounced:
    case kMsgChildrenAdded:
    case kMsgNodesChanged:
    case kMsgChildrenLoaded:
    case kMsgRemoveItems:
    case kMsgBrowseFinished:
    case kMsgChildState:
    case kMsgRefreshFinished:
    case kMsgBrowseSelection:
    case kMsgResortEntries:
    case kMsgEntrySwapped:
    case kMsgModelSelection:
    case kMsgExpandNodes:
    case kMsgSetNodesSelected:
    case kMsgSelectNode:
        return HandleModelMessage(message, wParam, lParam);
    case WM_TIMER:
        if (OnTimerEvent(static_cast<UINT_PTR>(wParam)))
            return 0;
        break;
    case WM_SYSCOLORCHANGE:
        if (m_styleFlags & 0x10)
            ApplySchemeColours();
        else
            BuildExpandGlyphs();
        break;
    default:
        break;
    }
    return CBaseTreeCtrl::WindowProc(message, wParam, lParam);
}

void CBaseFolderTreeCtrl::OnTreeFocus(BOOL gained)
{
    if (!gained)
        SelectDropTarget(nullptr);
    GetViewport()->update();
}

// TRUE means the notification is dealt with; FALSE lets it go on to the parent.
BOOL CBaseFolderTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    switch (header->code) {
    case TVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        CFolderTreeNode* node = NodeOf(info->item.lParam);
        if (!node || !m_folderTree)
            return TRUE;
        if (info->item.mask & TVIF_TEXT) {
            const std::u16string text = m_folderTree->GetNodeDisplayName(node);
            // One place is kept for the closing zero: a buffer of 260 takes up to 259 characters.
            // With a size of 0 the limit is -1 and nothing is written, not even the zero.
            const int limit = info->item.cchTextMax - 1;
            int i = 0;
            for (; i < limit && i < static_cast<int>(text.size()); ++i)
                info->item.pszText[i] = text[static_cast<size_t>(i)];
            if (limit >= 0)
                info->item.pszText[i] = 0;
        }
        if (info->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
            const int icon = m_folderTree->GetNodeIconIndex(node);
            info->item.iImage = icon;
            info->item.iSelectedImage = icon;
        }
        if (info->item.mask & TVIF_CHILDREN)
            info->item.cChildren = m_folderTree->HasChildren(node) ? 1 : 0;
        *result = 0;
        return TRUE;
    }
    case TVN_DELETEITEMW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        HTREEITEM item = info->itemOld.hItem;
        {
            std::lock_guard guard(m_itemsLock);
            // The node pointer serves as a key and is not followed, as the node may be gone. The
            // map entry is erased just when it names this very item, because the node may have
            // been given a newer one.
            const auto found = m_itemsByData.find(info->itemOld.lParam);
            if (found != m_itemsByData.end() && found->second == item)
                m_itemsByData.erase(found);
        }
        m_selectedItems.erase(item);
        // Each handle the control remembers is cleared when its item goes, so none is left
        // pointing at a deleted item.
        for (HTREEITEM* kept : {&m_anchorItem, &m_hotItem, &m_lastSelectedItem, &m_itemToEdit, &m_itemToReEdit,
                                &m_firstPlainDesktopChild})
            if (*kept == item)
                *kept = nullptr;
        return TRUE;
    }
    // A nonzero result stops the expansion, while passOn separately decides whether the parent
    // hears of it.
    case TVN_ITEMEXPANDINGW: {
        BOOL passOn = TRUE;
        *result = OnItemExpanding(reinterpret_cast<NMTREEVIEWW*>(header), passOn);
        return !passOn;
    }
    case NM_CUSTOMDRAW:
        *result = OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
        return TRUE;
    case TVN_BEGINLABELEDITW:
        *result = OnBeginLabelEdit(reinterpret_cast<NMTVDISPINFOW*>(header));
        return TRUE;
    case TVN_ENDLABELEDITW:
        *result = OnEndLabelEdit(reinterpret_cast<NMTVDISPINFOW*>(header));
        return FALSE; // the parent hears of it too
    default:
        return CBaseTreeCtrl::OnNotify(header, result);
    }
}

LRESULT CBaseFolderTreeCtrl::OnItemExpanding(NMTREEVIEWW* info, BOOL& passOn)
{
    HTREEITEM item = info->itemNew.hItem;
    SetRedraw(FALSE);
    if (info->action == TVE_COLLAPSE) {
        // There is nothing to collapse, so drawing is turned on again at once and the parent is
        // not told.
        if (!GetChildItem(item)) {
            SetRedraw(TRUE);
            passOn = FALSE;
        }
        return 0;
    }
    CFolderTreeNode* node = NodeOf(GetItemData(item));
    // The expansion goes ahead when the children are already in, when the item was opened before
    // or when the node has none.
    if (!node || !m_folderTree->HasChildren(node) || GetItemState(item, TVIS_EXPANDEDONCE) || GetChildItem(item))
        return 0;
    // The expansion is refused for now and the children are requested with flag 1. When
    // kMsgChildrenLoaded arrives, it ends the busy state, turns drawing on and opens the item.
    BeginBusy();
    m_folderTree->QueueFill(node, 1);
    passOn = FALSE;
    return 1;
}

BOOL CBaseFolderTreeCtrl::OnTreeKeyDown(int virtualKey)
{
    // Enter toggles a folder with children when no label is edited.
    if (virtualKey == 0x0D && !GetEditControl()) {
        HTREEITEM caret = GetSelectedItem();
        // Enter on an item without children falls through and returns FALSE, which leaves the key
        // unhandled.
        if (caret && IsSelectableItem(caret) && ItemHasChildren(caret)) {
            Expand(caret, TVE_TOGGLE);
            return TRUE;
        }
    }
    if (virtualKey == 0x71 && GetSelectedItem()) { // F2
        EditLabel(GetSelectedItem());
        return TRUE;
    }
    return FALSE;
}
