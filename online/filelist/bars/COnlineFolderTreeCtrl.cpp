/*
 * Shows the online folders as a tree and carries out what the user does with them, from browsing
 * and renaming to drag and drop. Model changes arrive in Update, are posted as records and reach
 * the tree in WindowProc, on the window's own thread. Each item's data points to a folder node;
 * the control owns the nodes through a linked list and finds them by data node through a hash
 * index, so item, list and index must change together. Subfolders are fetched on expansion, with a
 * placeholder child standing in until OnListed replaces it.
 */
#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "online/filelist/bars/BarsHelpers.h"

#include "core/NameSortKey.h"
#include "core/SystemVersion.h"
#include "filemodel/CDirEntry.h"
#include "online/filelist/bars/OnlineFolderDrops.h"
#include "online/model/COnlineModel.h"
#include "online/model/OnlineDragFormat.h"
#include "online/model/OnlineNames.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"
#include "ui/bars/MenuResource.h"
#include "ui/dialogs/CNoBeepMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

using online_bars::Colour;
using online_bars::Q;

namespace {

// Indices for GetSchemeColor. Custom drawing looks them up on each paint, except the background,
// which ApplyScheme keeps in m_background.
enum SchemeEntry {
    kTreeBackground = 22,
    kTreeLines = 23,
    kTreeText = 24,
    kHotText = 26,
    kActiveSelection = 28,
    kInactiveSelection = 30,
    kFocusFrame1 = 34,
    kFocusFrame2 = 35,
    kHeaderTop = 100,
    kHeaderBottom = 101,
};

// Positions in the image list that OnCreate fills by counting from kIconUnused to kIconSyncPublic.
// GetItemIcon returns these values as image indices, so a new slot has to lie between those two
// names.
enum IconSlot {
    kIconUnused = 0,
    kIconBusy,
    kIconPlaceholder,
    kIconPrivate,
    kIconPublic,
    kIconSyncPrivate,
    kIconSyncPublic
};

// Tries that PostRecord makes before it drops a notification.
constexpr int kPostAttempts = 500;
// Lengths in UTF-16 units: NameRoom and NewFolder take the smaller of kNameCap and what the parent
// path leaves of kPathRoom.
constexpr int kPathRoom = 2047;
constexpr int kNameCap = 100;
constexpr int kContextMenu = 21895;
constexpr int kTitleString = 21704;
constexpr int kNameTakenString = 21983;
constexpr int kCannotRenameString = 21984;
constexpr int kDeleteQuestionString = 21900;
constexpr int kDeleteCaptionString = 21899;
constexpr int kPathTooLongString = 22114;
/// The system's exclamation icon.
constexpr int kWarningIcon = 32515;
constexpr int kNewFolderString = 21802;
constexpr int kSyncSettingsString = 22216;
constexpr int kMakePrivateString = 22010;
constexpr int kMakePublicString = 22011;

/// The folder icons, drawn: the bundle has no pictures for them.
QIcon FolderIcon(int slot)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The placeholder is a dotted outline only and takes none of the badges below.
    if (slot == kIconPlaceholder) {
        p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
        p.drawRect(QRectF(2.5, 4.5, 11, 8));
        p.end();
        return QIcon(QPixmap::fromImage(image));
    }
    p.setPen(QColor(176, 132, 32));
    p.setBrush(QColor(240, 200, 90));
    QPainterPath folder;
    // The half-pixel coordinates centre a one-pixel pen on whole pixels, which keeps the
    // antialiased outline sharp.
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6.5, 3.5);
    folder.lineTo(8, 5);
    folder.lineTo(14.5, 5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    p.drawPath(folder);
    if (slot == kIconBusy) {
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(7.5, 7.5, 7, 7));
        p.drawLine(QPointF(11, 11), QPointF(11, 9));
        p.drawLine(QPointF(11, 11), QPointF(12.5, 11));
    }
    // The badges add up: kIconSyncPublic gets both the blue dot and the green arc, while
    // kIconPrivate stays a plain folder.
    if (slot == kIconPublic || slot == kIconSyncPublic) {
        p.setPen(QColor(20, 80, 170));
        p.setBrush(QColor(70, 140, 230));
        p.drawEllipse(QRectF(8.5, 8.5, 6, 6));
    }
    if (slot == kIconSyncPrivate || slot == kIconSyncPublic) {
        p.setPen(QPen(QColor(30, 140, 60), 1.6));
        // drawArc counts in sixteenths of a degree: the arc starts at 30 degrees and runs 270
        // degrees counter-clockwise.
        p.drawArc(QRectF(1.5, 7.5, 6, 6), 30 * 16, 270 * 16);
    }
    // The painter has to let go of the image before it is converted.
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

int LogicalDpi()
{
    const QScreen* screen = QApplication::primaryScreen();
    // 96 is the unscaled density, used when there is no screen to ask.
    return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
}

} // namespace

// A folder name on its way into sorted order. OnListed also carries the node here until its item
// exists; SortChildrenOf fills in only the name. The key points into a string owned by the caller,
// so that string must outlive the entry and must not change.
struct COnlineFolderTreeCtrl::SortedNode {
    std::unique_ptr<IOnlineFolderNode> node;
    std::u16string name;
    std::string_view key; // in the one buffer of the names sorted together
    bool keyed = false;
    // Read off the data node while it is at hand, not again in sorted order.
    std::intptr_t dataKey = 0;
    bool withImages = false;
};

// Keys are compared only when both names have one; otherwise the names themselves are compared.
// The two orders have to agree, or a list that mixes names with and without keys has no consistent
// order.
int COnlineFolderTreeCtrl::CompareSorted(const SortedNode& a, const SortedNode& b)
{
    if (a.keyed && b.keyed)
        return a.key.compare(b.key);
    return CompareNamesLogical(a.name.c_str(), b.name.c_str());
}

namespace {

/// A key's first 16 bytes as two numbers, zeros past its end: where they differ they order two
/// keys as the whole keys do.
struct KeyPrefix {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool keyed = false;

    // Puts the earliest byte into the highest bits, so that comparing the numbers compares the
    // bytes from the front. The key "ab" (0x61, 0x62) gives high 0x6162000000000000 and low 0.
    // Equal prefixes decide nothing: longer keys may differ later, and a short key looks the same
    // as one that goes on with zeros.
    template <class Sorted> static KeyPrefix Of(const Sorted& entry)
    {
        KeyPrefix prefix;
        prefix.keyed = entry.keyed;
        for (std::size_t i = 0; i < 16 && i < entry.key.size(); ++i) {
            // The cast stops a byte of 0x80 or more from being sign-extended over the other bits.
            const std::uint64_t byte = static_cast<unsigned char>(entry.key[i]);
            if (i < 8)
                prefix.high |= byte << (56 - 8 * i);
            else
                prefix.low |= byte << (56 - 8 * (i - 8));
        }
        return prefix;
    }
};

} // namespace

// Appends every key to one string and only then hands out the views, since growing the string
// could move it and leave earlier views dangling. A name for which no key is made has keyed false;
// its end is still recorded, so ends stays parallel to names.
void COnlineFolderTreeCtrl::MakeSortKeys(std::vector<SortedNode>& names, std::string& keys)
{
    // Natural order by keys made once per name, all in one buffer: a large listing is neither
    // folded in every comparison nor given an allocation per key.
    std::size_t letters = 0;
    std::size_t longest = 0;
    for (const SortedNode& name : names) {
        letters += name.name.size();
        longest = std::max(longest, name.name.size());
    }
    keys.clear();
    // Keys are mostly shorter than twice their names; each is written into room for its longest form.
    keys.reserve(letters * 2 + names.size() * 4 + longest * 7);
    std::vector<std::size_t> ends;
    ends.reserve(names.size());
    for (SortedNode& name : names) {
        name.keyed = orquil::AppendNameSortKey(name.name, true, keys);
        ends.push_back(keys.size());
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With ends of 5 and 9, the first key is bytes 0 to 4 and the second is bytes 5 to 8.
        names[i].key = std::string_view(keys).substr(start, ends[i] - start);
        start = ends[i];
    }
}

// Stores what it is given; the model subscription, icons and colours wait for OnCreate. Without a
// model the resolver falls back to the fixed storage root. It is built from the parameter, not
// from m_model, so the order in which the members are declared does not matter.
COnlineFolderTreeCtrl::COnlineFolderTreeCtrl(COptions* options, COnlineModel* model, IUpdateOnlineStatusBar* statusBar,
                                             Observable* frameObservable, QWidget* parent)
    : CBaseTreeCtrl(nullptr, parent), m_options(options), m_model(model), m_statusBar(statusBar),
      m_frameObservable(frameObservable), m_resolver(model ? model->GetRootPath() : std::u16string(kOnlineStorageRoot))
{
}

// Stops the notifications before any node is freed. The nodes are deleted from the owned list, not
// through the items; the shared placeholder is not in that list and goes with its own unique_ptr.
COnlineFolderTreeCtrl::~COnlineFolderTreeCtrl()
{
    if (m_observing && m_model)
        m_model->GetNotifier().RemoveObserver(this);
    m_observing = false;
    m_dropHandler.reset();
    while (IOnlineFolderNode* node = m_ownedNodes) {
        // Read before the delete, as the link is stored in the node itself.
        m_ownedNodes = node->OwnedNext;
        delete node;
    }
    m_nodeByDataKey.Clear();
}

void COnlineFolderTreeCtrl::SetLocalEntryMaker(OnlineDragItemResolver::LocalEntryMaker maker)
{
    // The resolver is replaced as a whole and only its root is carried over.
    m_resolver = OnlineDragItemResolver(m_resolver.GetRoot(), std::move(maker));
}

int COnlineFolderTreeCtrl::OnCreate()
{
    if (CBaseTreeCtrl::OnCreate() != 0)
        return -1;
    // m_observing pairs one AddObserver with one RemoveObserver, whichever of OnTreeDestroy and
    // the destructor runs first.
    if (m_model && !m_observing) {
        m_model->GetNotifier().AddObserver(this);
        m_observing = true;
    }
    const std::u16string title = orquil::lang::LoadString(kTitleString);
    setWindowTitle(Q(title));
    setAccessibleName(Q(title));
    std::vector<QIcon> icons;
    for (int slot = kIconUnused; slot <= kIconSyncPublic; ++slot)
        icons.push_back(FolderIcon(slot));
    SetImageList(std::move(icons));
    ApplyScheme();
    ModifyStyle(0, TVS_EDITLABELS);
    GetView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drag events arrive at the viewport, not at this widget, so eventFilter listens there.
    GetViewport()->setAcceptDrops(true);
    GetViewport()->installEventFilter(this);
    return 0;
}

void COnlineFolderTreeCtrl::OnTreeDestroy()
{
    if (m_observing && m_model)
        m_model->GetNotifier().RemoveObserver(this);
    m_observing = false;
    CBaseTreeCtrl::OnTreeDestroy();
}

void COnlineFolderTreeCtrl::ApplyScheme()
{
    // From 144 dpi, which is 150 percent scaling, the second argument changes and with it the
    // glyph sheet asked for.
    m_glyphs = LoadExpandGlyphs(ExpandGlyphResource(GetColorScheme() == SchemeDark, LogicalDpi() >= 144));
    // OnCustomDraw paints the expand glyphs only if this image loaded, so own buttons are switched
    // on under the same condition.
    if (!m_glyphs.isNull())
        SetOwnButtons(true);
    m_background = GetSchemeColor(kTreeBackground);
    SetBkColor(m_background);
    SetLineColor(GetSchemeColor(kTreeLines));
    SetTextColor(GetSchemeColor(kTreeText));
    GetViewport()->update();
}

// ---- nodes and items ----

IOnlineFolderNode* COnlineFolderTreeCtrl::GetItemNode(HTREEITEM item) const
{
    // IsItem weeds out handles that no longer name an item, so a caller gets null for these as
    // well as for a null handle.
    if (!item || !IsItem(item))
        return nullptr;
    return reinterpret_cast<IOnlineFolderNode*>(GetItemData(item));
}

HTREEITEM COnlineFolderTreeCtrl::GetItemForNode(const IOnlineFolderNode* node) const
{
    // The node carries its item, so going from node to item needs no search. UnlinkOwnedNode
    // clears the field when the item goes.
    return node ? node->TreeItem : nullptr;
}

// Puts the node at the head of the owned list, where the destructor and the WM_ONLINETREE_EDIT
// check find it. The node must not be in the list yet, as its links are overwritten.
void COnlineFolderTreeCtrl::LinkOwnedNode(IOnlineFolderNode* node, HTREEITEM item)
{
    node->TreeItem = item;
    node->OwnedPrev = nullptr;
    node->OwnedNext = m_ownedNodes;
    if (m_ownedNodes)
        m_ownedNodes->OwnedPrev = node;
    m_ownedNodes = node;
}

// Takes a node out without freeing it; DeleteTreeItem does that afterwards. The first node has no
// OwnedPrev, so the head itself must move on. The test against m_ownedNodes keeps a node that was
// never linked from changing the head.
void COnlineFolderTreeCtrl::UnlinkOwnedNode(IOnlineFolderNode* node)
{
    if (node->OwnedPrev)
        node->OwnedPrev->OwnedNext = node->OwnedNext;
    else if (m_ownedNodes == node)
        m_ownedNodes = node->OwnedNext;
    if (node->OwnedNext)
        node->OwnedNext->OwnedPrev = node->OwnedPrev;
    node->OwnedPrev = node->OwnedNext = nullptr;
    node->TreeItem = nullptr;
}

// Needs a table whose size is a power of two and not zero, because the mask size - 1 stands in for
// a remainder. With 16 slots the mask is 15, so the slot is the low four bits of the product's
// upper half.
std::size_t COnlineFolderTreeCtrl::NodeIndex::SlotOf(std::intptr_t key) const
{
    // Keys are addresses: their low bits say little, a multiply spreads the rest.
    const std::uint64_t mixed = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> 32) & (m_slots.size() - 1);
}

// Walks from the key's home slot until it meets the key or an empty slot (key 0). Slots marked
// removed (-1) are passed over, because the key may have been placed beyond one while it was still
// taken. The walk relies on Reserve leaving empty slots. As 0 and -1 are markers, they cannot
// serve as keys.
IOnlineFolderNode* COnlineFolderTreeCtrl::NodeIndex::Find(std::intptr_t key) const
{
    if (m_slots.empty() || key == 0 || key == -1)
        return nullptr;
    for (std::size_t at = SlotOf(key);; at = (at + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[at];
        if (slot.key == key)
            return slot.node;
        if (slot.key == 0)
            return nullptr;
    }
}

// Replaces the node if the key is already present. The search runs on to an empty slot even after
// it has passed a removed one, as the key could still follow; only then is the first removed slot
// reused.
void COnlineFolderTreeCtrl::NodeIndex::Set(std::intptr_t key, IOnlineFolderNode* node)
{
    if (key == 0 || key == -1)
        return;
    // Room is made before the slot is worked out, since growing changes the mask and moves the
    // entries.
    Reserve(1);
    std::size_t at = SlotOf(key);
    std::size_t removed = m_slots.size();
    for (;; at = (at + 1) & (m_slots.size() - 1)) {
        Slot& slot = m_slots[at];
        if (slot.key == key) {
            slot.node = node;
            return;
        }
        if (slot.key == -1 && removed == m_slots.size())
            removed = at;
        if (slot.key == 0)
            break;
    }
    // A removed slot is already counted in m_used, so only a formerly empty one raises the count.
    if (removed != m_slots.size())
        at = removed;
    else
        ++m_used;
    m_slots[at].key = key;
    m_slots[at].node = node;
}

// Clears the entry only while it still points to this node: Set may have given the key to a newer
// node, whose entry must survive the deletion of the older one. The slot becomes removed, not
// empty, as an empty slot would cut off keys stored beyond it. For the same reason m_used stays as
// it is.
void COnlineFolderTreeCtrl::NodeIndex::Erase(std::intptr_t key, const IOnlineFolderNode* node)
{
    if (m_slots.empty() || key == 0 || key == -1)
        return;
    for (std::size_t at = SlotOf(key);; at = (at + 1) & (m_slots.size() - 1)) {
        Slot& slot = m_slots[at];
        if (slot.key == key) {
            if (slot.node == node) {
                slot.key = -1;
                slot.node = nullptr;
            }
            return;
        }
        if (slot.key == 0)
            return;
    }
}

// Takes the number of keys about to be added. With 16 slots and 7 used, one more fits (8 * 2 =
// 16); with 8 used, 18 is over 16 and the table grows.
void COnlineFolderTreeCtrl::NodeIndex::Reserve(std::size_t count)
{
    // At most half full, removed slots counted: a search always meets an empty slot.
    if ((m_used + count) * 2 > m_slots.size())
        Grow(count);
}

// Builds a new table from the live entries alone, which is also how removed slots are got rid of.
// With 20 live keys and 1 to come, at least 42 slots are needed, so the size doubles from 16 to
// 64.
void COnlineFolderTreeCtrl::NodeIndex::Grow(std::size_t count)
{
    std::size_t live = count;
    for (const Slot& slot : m_slots)
        live += slot.key != 0 && slot.key != -1 ? 1 : 0;
    std::size_t size = 16;
    while (size < live * 2)
        size *= 2;
    std::vector<Slot> old(size);
    // Swapped before the entries are put back, because SlotOf works with the size of m_slots.
    old.swap(m_slots);
    m_used = 0;
    for (const Slot& slot : old)
        if (slot.key != 0 && slot.key != -1) {
            std::size_t at = SlotOf(slot.key);
            // No key occurs twice and nothing is marked removed in the new table, so the first
            // empty slot will do.
            while (m_slots[at].key != 0)
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = slot;
            ++m_used;
        }
}

void COnlineFolderTreeCtrl::NodeIndex::Clear()
{
    m_slots.clear();
    m_used = 0;
}

// The lookup goes by the address of the data node, so another object for the same folder is not
// found. Null means that the tree has no item for it, which the callers here take as nothing to
// do.
HTREEITEM COnlineFolderTreeCtrl::GetItemForDataNode(const OnlineNodePtr& dataNode) const
{
    if (!dataNode)
        return nullptr;
    return GetItemForNode(m_nodeByDataKey.Find(reinterpret_cast<std::intptr_t>(dataNode.Get())));
}

BOOL COnlineFolderTreeCtrl::IsHeaderItem(HTREEITEM item)
{
    IOnlineFolderNode* node = GetItemNode(item);
    return node && node->IsHeader();
}

TVITEMW COnlineFolderTreeCtrl::NodeItem(const IOnlineFolderNode& node, bool topLevel, bool placeholder)
{
    return NodeItem(node, topLevel, placeholder, node.GetIconIndex() != -1 || node.IsPlaceholder());
}

// Describes an item that stores neither text nor icon: both are callbacks that OnNotify answers
// from the node, so a new name or icon needs only a repaint. With placeholder set the child count
// is 1, which offers the folder for expansion before anything is listed. Top-level items take
// GetHeaderRowCount() rows, others one.
TVITEMW COnlineFolderTreeCtrl::NodeItem(const IOnlineFolderNode& node, bool topLevel, bool placeholder, bool withImages)
{
    TVITEMW item;
    item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_INTEGRAL | TVIF_CHILDREN;
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.cchTextMax = 2048;
    item.iIntegral = topLevel ? GetHeaderRowCount() : 1;
    item.cChildren = placeholder ? 1 : 0;
    if (withImages) {
        item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.iImage = I_IMAGECALLBACK;
        item.iSelectedImage = I_IMAGECALLBACK;
    }
    // The item holds a bare pointer, so the node must live as long as the item.
    item.lParam = reinterpret_cast<LPARAM>(&node);
    return item;
}

void COnlineFolderTreeCtrl::AdoptNode(std::unique_ptr<IOnlineFolderNode> node, HTREEITEM item, bool placeholder)
{
    const std::intptr_t key = node ? node->GetDataKey() : 0;
    AdoptNode(std::move(node), key, item, placeholder);
}

// Completes an insertion: the node joins the owned list and the index, and a folder not listed yet
// gets its placeholder child. dataKey is passed in so that OnListed can use the key it has already
// read; 0 leaves the node out of the index.
void COnlineFolderTreeCtrl::AdoptNode(std::unique_ptr<IOnlineFolderNode> node, std::intptr_t dataKey, HTREEITEM item,
                                      bool placeholder)
{
    // From here the owned list, not the unique_ptr, is responsible for the node.
    IOnlineFolderNode* raw = node.release();
    LinkOwnedNode(raw, item);
    if (dataKey)
        m_nodeByDataKey.Set(dataKey, raw);
    if (!placeholder)
        return;
    // Every placeholder item shows the one placeholder node the tree keeps.
    if (!m_placeholder)
        m_placeholder = std::make_unique<OnlinePlaceholderChildNode>();
    TVINSERTSTRUCTW sub;
    sub.hParent = item;
    sub.hInsertAfter = TVI_FIRST;
    sub.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_INTEGRAL;
    sub.item.pszText = LPSTR_TEXTCALLBACKW;
    sub.item.iImage = I_IMAGECALLBACK;
    sub.item.iSelectedImage = I_IMAGECALLBACK;
    sub.item.iIntegral = 1;
    sub.item.lParam = reinterpret_cast<LPARAM>(m_placeholder.get());
    InsertItem(sub);
}

// Adds one node; a null parent means the top level and a null after means the end. If the control
// refuses the item, the unique_ptr still owns the node and frees it on return, as AdoptNode runs
// only after success.
HTREEITEM COnlineFolderTreeCtrl::InsertNode(std::unique_ptr<IOnlineFolderNode> node, HTREEITEM parent, HTREEITEM after,
                                            bool placeholder)
{
    if (!node)
        return nullptr;
    TVINSERTSTRUCTW insert;
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = after ? after : TVI_LAST;
    insert.item = NodeItem(*node, insert.hParent == TVI_ROOT, placeholder);
    HTREEITEM item = InsertItem(insert);
    if (!item)
        return nullptr;
    AdoptNode(std::move(node), item, placeholder);
    return item;
}

// Removes an item with everything below it. Children go first, each through this same method, so
// that their nodes are unlinked and freed one by one and no handle or index entry of theirs is
// left behind.
void COnlineFolderTreeCtrl::DeleteTreeItem(HTREEITEM item)
{
    if (!item || !IsItem(item))
        return;
    while (HTREEITEM child = GetChildItem(item))
        DeleteTreeItem(child);
    IOnlineFolderNode* node = GetItemNode(item);
    // A folder being created under this parent can no longer appear here, so the request for it is
    // dropped.
    if (node && m_model && node->GetDataNode() && m_model->IsPendingParent(node->GetDataNode())) {
        m_model->ClearPendingNewFolder();
        m_pendingEditRequest = false;
    }
    // Remembered handles must not outlive their item, or the hover timer and the selection test
    // would go on working with them.
    for (HTREEITEM* kept : {&m_lastSelectedItem, &m_dragHoverItem, &m_anchorItem, &m_hotItem})
        if (*kept == item)
            *kept = nullptr;
    // The placeholder node is shared by all placeholder items, so only the item goes.
    if (node == m_placeholder.get()) {
        DeleteItem(item);
        return;
    }
    if (node) {
        // Index and list come first, then the item, and the node last: the item's data points to
        // the node until the item is deleted.
        m_nodeByDataKey.Erase(node->GetDataKey(), node);
        UnlinkOwnedNode(node);
    }
    DeleteItem(item);
    delete node;
}

// Starts the tree again from its root. After creation the old items are removed first and the new
// root is expanded, which makes OnNotify fetch its subfolders; at creation the root stays closed
// over its placeholder.
void COnlineFolderTreeCtrl::Rebuild(bool atCreation)
{
    if (!atCreation) {
        // With the caret cleared, deleting the items does not move the selection from one folder
        // to the next.
        Select(nullptr, TVGN_CARET);
        m_lastSelectedItem = nullptr;
        while (HTREEITEM root = GetRootItem())
            DeleteTreeItem(root);
    }
    if (!m_model)
        return;
    // The root shows the account's name, or the data root's if that is empty; with neither, the
    // name stays empty.
    std::u16string name = m_model->GetAccountDisplayName();
    if (name.empty()) {
        const OnlineNodePtr root = m_model->GetDataTree().GetRoot();
        name = root ? root->GetName() : std::u16string();
    }
    HTREEITEM root = InsertNode(MakeOnlineRootFolderNode(m_model, name), TVI_ROOT, TVI_LAST, true);
    if (!root)
        return;
    // Forgetting the last item makes the new root count as a change, so OnSelectionChanged browses
    // it even if its handle equals an old one.
    Select(nullptr, TVGN_CARET);
    m_lastSelectedItem = nullptr;
    Select(root, TVGN_CARET);
    if (!atCreation)
        Expand(root, TVE_EXPAND);
}

void COnlineFolderTreeCtrl::SortChildrenOf(HTREEITEM parent)
{
    // The control's callback sees only two nodes, so each node gets in SortSlot the index of its
    // entry in names, and that table travels as the third argument. The slots mean something only
    // during this call; the next sort sets them anew.
    std::vector<SortedNode> names;
    for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
        auto* node = reinterpret_cast<IOnlineFolderNode*>(GetItemData(child));
        if (!node)
            continue;
        node->SortSlot = static_cast<int>(names.size());
        SortedNode name;
        name.name = node->GetDisplayName();
        names.push_back(std::move(name));
    }
    std::string keys;
    MakeSortKeys(names, keys);
    SortChildrenCB(
        parent,
        [](LPARAM a, LPARAM b, LPARAM table) {
            const auto& all = *reinterpret_cast<const std::vector<SortedNode>*>(table);
            const auto* first = reinterpret_cast<const IOnlineFolderNode*>(a);
            const auto* second = reinterpret_cast<const IOnlineFolderNode*>(b);
            // Items without a node have no slot, so they must be dealt with before the table is
            // used; they go last.
            if (!first || !second)
                return first ? -1 : (second ? 1 : 0);
            return CompareSorted(all[static_cast<size_t>(first->SortSlot)], all[static_cast<size_t>(second->SortSlot)]);
        },
        reinterpret_cast<LPARAM>(&names));
}

// ---- notifications ----

bool COnlineFolderTreeCtrl::Update(Observable*, void* hint)
{
    // A hint that is not an online change, or a code not listed below, is left alone and answered
    // with false.
    const COnlineChangeParms* change = AsOnlineChange(hint);
    if (!change)
        return false;
    // What is needed of the change goes into a record that WindowProc handles later, since the
    // notification may come from a thread other than the window's.
    auto record = std::make_unique<OnlineTreeRecord>();
    record->Node = change->Node;
    UINT message = 0;
    switch (change->GetCode()) {
    case OCP_CHILDRENADDED:
        message = WM_ONLINETREE_LISTED;
        record->Nodes = change->Nodes;
        record->Value = change->Pending;
        record->Complete = change->Complete;
        break;
    case OCP_CHILDRENREMOVED:
        message = WM_ONLINETREE_REMOVED;
        record->Nodes = change->Nodes;
        break;
    case OCP_CHILDRENRENAMED:
        message = WM_ONLINETREE_RENAMED;
        record->Nodes = change->Nodes;
        break;
    case OCP_NODECHANGED:
        message = WM_ONLINETREE_STATES;
        record->Nodes = change->Nodes;
        break;
    case OCP_CURRENTFOLDERCHANGED: message = WM_ONLINETREE_CURRENT; break;
    case OCP_ROOTREPLACED: message = WM_ONLINETREE_REBUILD; break;
    case OCP_TREERESET:
        message = WM_ONLINETREE_REBUILDPATH;
        record->Text = change->Text;
        break;
    default: return false;
    }
    PostRecord(message, std::move(record));
    return true;
}

// Tries again when a post fails and blocks the caller meanwhile. 500 tries at 50 ms make 25
// seconds on the window's own thread, and at 250 ms 125 seconds on another; after that the
// notification is dropped.
void COnlineFolderTreeCtrl::PostRecord(UINT message, std::unique_ptr<OnlineTreeRecord> made)
{
    const HWND window = GetSafeHwnd();
    const bool uiThread = QThread::currentThread() == thread();
    const auto pause = std::chrono::milliseconds(uiThread ? 50 : 250);
    const std::shared_ptr<const OnlineTreeRecord> record = std::move(made);
    for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
        // A failed post frees its payload: each try sends its own hold on the record (a listing's
        // nodes are not copied again for it), and the last hold to go frees the record.
        auto hold = std::make_unique<OnlineTreeRecordHold>(record);
        if (orquil::window::PostOwnedMessage(window, message, 0, std::move(hold)))
            return;
        // Once the window is gone, no further try can succeed.
        if (!::IsWindow(window))
            return;
        std::this_thread::sleep_for(pause);
    }
}

// Puts a finished listing below its parent item. Partial listings are ignored, as are those for a
// folder the tree does not show. The first listing removes the placeholder; the folders are then
// sorted, inserted and adopted, and child count, expansion and column width are brought up to
// date.
void COnlineFolderTreeCtrl::OnListed(const OnlineTreeRecord& record)
{
    if (!record.Complete)
        return;
    HTREEITEM parentItem = GetItemForDataNode(record.Node);
    IOnlineFolderNode* parent = GetItemNode(parentItem);
    if (!parent)
        return;
    // Removing the placeholder collapses the folder the user opened: it opens again below.
    const bool wasExpanded = (GetItemState(parentItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    // ChildrenLoaded limits the search for the placeholder to the first listing and tells OnNotify
    // not to fetch again on expansion.
    if (!parent->ChildrenLoaded) {
        HTREEITEM first = GetChildItem(parentItem);
        IOnlineFolderNode* firstNode = GetItemNode(first);
        if (firstNode && firstNode->IsPlaceholder())
            DeleteTreeItem(first);
        parent->ChildrenLoaded = true;
    }
    // An empty listing still has to correct the child count, or a folder without subfolders would
    // go on looking expandable.
    if (record.Nodes.empty()) {
        TVITEMW none;
        none.mask = TVIF_CHILDREN;
        none.hItem = parentItem;
        none.cChildren = GetChildItem(parentItem) ? 1 : 0;
        SetItem(none);
        GetViewport()->update();
        return;
    }
    std::u16string pendingName;
    OnlineNodePtr pendingParent;
    // NewFolder left the name and parent of the folder being created in the model; it is looked
    // for only in that parent's listing.
    const bool pending =
        m_model && m_model->GetPendingNewFolder(pendingName, pendingParent) && pendingParent.Get() == record.Node.Get();
    IOnlineFolderNode* created = nullptr;
    // The listing is put in natural order before it goes in: into a folder without items yet it
    // then needs no sorting afterwards.
    const bool firstItems = GetChildItem(parentItem) == nullptr;
    std::vector<SortedNode> sorted;
    sorted.reserve(record.Nodes.size());
    for (const OnlineNodePtr& dataNode : record.Nodes) {
        // Only folders become items.
        if (!dataNode || dataNode->Entry.IsNull() || !dataNode->Entry->IsFolder(0, false, true))
            continue;
        SortedNode entry;
        entry.node = MakeOnlineFolderNode(m_model, dataNode);
        entry.name = entry.node->GetDisplayName();
        entry.dataKey = entry.node->GetDataKey();
        entry.withImages = entry.node->GetIconIndex() != -1;
        sorted.push_back(std::move(entry));
    }
    std::string keys;
    MakeSortKeys(sorted, keys);
    // Indices are sorted, not the entries, so names and nodes stay where they are and the prefixes
    // keep matching them by position.
    std::vector<std::uint32_t> order(sorted.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The first bytes of each key side by side: most comparisons end there, without going out to
    // the names and their keys.
    std::vector<KeyPrefix> prefixes;
    prefixes.reserve(sorted.size());
    for (const SortedNode& entry : sorted)
        prefixes.push_back(KeyPrefix::Of(entry));
    // Stable, so names that compare equal keep the order of the listing. Differing prefixes settle
    // the order at once; equal ones, or a name without a key, go to CompareSorted.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const KeyPrefix& first = prefixes[a];
        const KeyPrefix& second = prefixes[b];
        if (first.keyed && second.keyed && (first.high != second.high || first.low != second.low))
            return first.high != second.high ? first.high < second.high : first.low < second.low;
        return CompareSorted(sorted[a], sorted[b]) < 0;
    });
    // Redrawing stays off until the items are in, sorted and expanded. A return added between here
    // and SetRedraw(TRUE) would leave the tree frozen.
    SetRedraw(FALSE);
    // Makes room for the whole listing, so the index does not grow repeatedly while nodes are
    // adopted.
    m_nodeByDataKey.Reserve(sorted.size());
    // The listing goes in as one block (each folder with its placeholder): the view lays it out once.
    std::vector<TVITEMW> items;
    std::vector<bool> placeholders;
    items.reserve(order.size());
    placeholders.reserve(order.size());
    for (std::uint32_t index : order) {
        SortedNode& entry = sorted[index];
        // The folder just created is treated as empty: it gets no placeholder, and its
        // ChildrenLoaded is set below so that expanding it fetches nothing. Only the first match
        // counts.
        const bool isNew = pending && !created && entry.name == pendingName;
        if (isNew)
            created = entry.node.get();
        placeholders.push_back(!isNew);
        items.push_back(NodeItem(*entry.node, false, !isNew, entry.withImages));
    }
    // The callback hands each node over to the tree once its item exists; order leads from the
    // position i in the block back to the entry.
    const std::vector<HTREEITEM> made = InsertItems(parentItem, TVI_LAST, items, [&](HTREEITEM item, size_t i) {
        SortedNode& entry = sorted[order[i]];
        AdoptNode(std::move(entry.node), entry.dataKey, item, placeholders[i]);
    });
    if (made.empty())
        created = nullptr; // the nodes were not taken: they go with the listing
    if (created) {
        created->ChildrenLoaded = true;
        if (m_pendingEditRequest) {
            m_pendingEditRequest = false;
            ::PostMessage(GetSafeHwnd(), WM_ONLINETREE_EDIT, 0, reinterpret_cast<LPARAM>(created));
        }
    }
    TVITEMW some;
    some.mask = TVIF_CHILDREN;
    some.hItem = parentItem;
    some.cChildren = GetChildItem(parentItem) ? 1 : 0;
    SetItem(some);
    // The new items went in behind the old ones, so two sorted runs still have to become one.
    if (!firstItems)
        SortChildrenOf(parentItem);
    if (wasExpanded && GetChildItem(parentItem))
        Expand(parentItem, TVE_EXPAND);
    SetRedraw(TRUE);
    // Long names widen the tree, which then scrolls sideways (measured over the rows in view).
    GetView()->header()->setResizeContentsPrecision(0);
    GetView()->resizeColumnToContents(0);
}

void COnlineFolderTreeCtrl::OnRemoved(const OnlineTreeRecord& record)
{
    for (const OnlineNodePtr& dataNode : record.Nodes) {
        if (!dataNode || dataNode->Entry.IsNull() || !dataNode->Entry->IsFolder(0, false, true))
            continue;
        // If a folder and its parent are both in the record, deleting the parent first has already
        // taken the child out of the index, and its lookup finds nothing.
        if (HTREEITEM item = GetItemForDataNode(dataNode))
            DeleteTreeItem(item);
    }
}

void COnlineFolderTreeCtrl::OnRenamed(const OnlineTreeRecord& record)
{
    // Item texts are callbacks, so a rename needs only sorting and a repaint. A record with a
    // parent sorts the level of each renamed folder again; one without a parent stands for the
    // account name, which the root shows.
    if (record.Node && GetItemForDataNode(record.Node)) {
        for (const OnlineNodePtr& dataNode : record.Nodes) {
            HTREEITEM item = GetItemForDataNode(dataNode);
            if (HTREEITEM parent = item ? GetParentItem(item) : nullptr)
                SortChildrenOf(parent);
        }
    } else if (!record.Node && m_model) {
        if (IOnlineFolderNode* root = GetItemNode(GetRootItem()))
            root->Rename(m_model->GetAccountDisplayName());
    }
    GetViewport()->update();
}

void COnlineFolderTreeCtrl::SelectCurrentFolder()
{
    if (!m_model)
        return;
    // A current folder that has no item leaves the selection as it is.
    if (HTREEITEM item = GetItemForDataNode(m_model->GetCurrentFolder()))
        Select(item, TVGN_CARET);
}

// Most messages named here are answered without the base class. WM_SYSCOLORCHANGE and timers with
// other ids still go on to it.
LRESULT COnlineFolderTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ONLINETREE_LISTED:
    case WM_ONLINETREE_REMOVED:
    case WM_ONLINETREE_RENAMED:
    case WM_ONLINETREE_STATES:
    case WM_ONLINETREE_REBUILDPATH: {
        // Taking the payload makes this scope responsible for it, so the hold on the record is
        // released on each way out.
        const auto hold = orquil::window::TakeOwnedPayload<OnlineTreeRecordHold>(lParam);
        if (!hold || !*hold)
            return 0;
        const OnlineTreeRecord* record = hold->get();
        if (message == WM_ONLINETREE_LISTED)
            OnListed(*record);
        else if (message == WM_ONLINETREE_REMOVED)
            OnRemoved(*record);
        else if (message == WM_ONLINETREE_RENAMED)
            OnRenamed(*record);
        else if (message == WM_ONLINETREE_STATES)
            GetViewport()->update();
        else {
            // Rebuild selects the root, so the path is opened afterwards and has the last word on
            // the current folder.
            Rebuild(false);
            if (!record->Text.empty() && m_model)
                m_model->OpenFolderByPath(record->Text, true, false);
        }
        return 1;
    }
    case WM_ONLINETREE_CURRENT: SelectCurrentFolder(); return 1;
    case WM_ONLINETREE_REBUILD: Rebuild(false); return 1;
    case WM_ONLINETREE_EDIT: {
        // The node may have gone with its item before the message came.
        for (IOnlineFolderNode* node = m_ownedNodes; node; node = node->OwnedNext) {
            // lParam is compared as an address and not dereferenced; a match shows that the node
            // is still owned and its item can be used.
            if (reinterpret_cast<LPARAM>(node) == lParam) {
                EnsureVisible(node->TreeItem);
                EditLabel(node->TreeItem);
                break;
            }
        }
        return 1;
    }
    case WM_ONLINE_UPDATECOMMAND: UpdateCommand(static_cast<int>(wParam), reinterpret_cast<CCmdUI*>(lParam)); return 1;
    case WM_ONLINE_COMMAND: RunCommand(static_cast<int>(wParam)); return 1;
    case WM_TIMER:
        // Windows timers repeat, so one that should fire once is killed as soon as it does.
        if (wParam == kTimerStatus) {
            ::KillTimer(GetSafeHwnd(), kTimerStatus);
            if (m_statusBar && GetView()->hasFocus())
                m_statusBar->UpdateSelectionInfo();
            return 0;
        }
        if (wParam == kTimerDropScroll) {
            OnDropScrollTimer();
            return 0;
        }
        if (wParam == kTimerDragExpand) {
            ::KillTimer(GetSafeHwnd(), kTimerDragExpand);
            if (m_dragHoverItem && IsItem(m_dragHoverItem))
                Expand(m_dragHoverItem, TVE_EXPAND);
            return 0;
        }
        break;
    case WM_SYSCOLORCHANGE: ApplyScheme(); break;
    default: break;
    }
    return CBaseTreeCtrl::WindowProc(message, wParam, lParam);
}

// ---- the control's notifications ----

int COnlineFolderTreeCtrl::GetItemIcon(HTREEITEM item)
{
    // The first matching state decides: placeholder, then busy, then sync and sharing together. A
    // synced folder with sharing 2 gets kIconSyncPublic, an unsynced one with sharing 1 gets
    // kIconPrivate. If there is no sync list to ask, synced stays false.
    IOnlineFolderNode* node = GetItemNode(item);
    if (!node)
        return kIconUnused;
    if (node->IsPlaceholder())
        return kIconPlaceholder;
    if (node->IsBusy())
        return kIconBusy;
    bool synced = false;
    WithSyncList([&](const COnlineSyncList& list) { synced = node->IsInSyncList(list); });
    const bool isPublic = node->GetSharing() == 2;
    if (synced)
        return isPublic ? kIconSyncPublic : kIconSyncPrivate;
    return isPublic ? kIconPublic : kIconPrivate;
}

// Runs use on the sync list while the options are locked, and returns false without calling it
// when there are no options. Callers therefore set their result beforehand and must not keep the
// reference.
bool COnlineFolderTreeCtrl::WithSyncList(const std::function<void(const COnlineSyncList&)>& use)
{
    if (!m_options)
        return false;
    auto ref = m_options->GetOnlineOptions();
    if (!ref)
        return false;
    auto guard = ref.GetGuard();
    COnlineOptions* options = guard.Lock();
    if (!options)
        return false;
    use(options->GetSyncList());
    return true;
}

BOOL COnlineFolderTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    switch (header->code) {
    case TVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        // Taken from the item data that comes with the request; an item without a node gets an
        // empty text.
        IOnlineFolderNode* node = reinterpret_cast<IOnlineFolderNode*>(info->item.lParam);
        if ((info->item.mask & TVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
            const std::u16string text = node ? node->GetDisplayName() : std::u16string();
            // One place is kept for the terminating zero: a buffer of 2048 takes at most 2047
            // characters, and longer names are cut.
            const size_t count = std::min(text.size(), static_cast<size_t>(info->item.cchTextMax - 1));
            std::copy_n(text.begin(), count, info->item.pszText);
            info->item.pszText[count] = 0;
        }
        // Both icon fields are filled whichever was asked for, as a folder keeps its icon when
        // selected.
        if (info->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
            const int icon = GetItemIcon(info->item.hItem);
            info->item.iImage = icon;
            info->item.iSelectedImage = icon;
        }
        *result = 0;
        return TRUE;
    }
    // The first expansion starts the listing, which comes back through Update as
    // WM_ONLINETREE_LISTED. A result of 0 lets the expansion go ahead meanwhile.
    case TVN_ITEMEXPANDINGW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        IOnlineFolderNode* node = GetItemNode(info->itemNew.hItem);
        // The placeholder stays until the listing arrives.
        if ((info->action & TVE_EXPAND) && node && !node->ChildrenLoaded)
            node->FetchSubfolders();
        *result = 0;
        return TRUE;
    }
    case TVN_SELCHANGEDW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        OnSelectionChanged(info->itemNew.hItem);
        *result = 0;
        return FALSE;
    }
    // Nodes are freed by DeleteTreeItem, so nothing is released here.
    case TVN_DELETEITEMW: *result = 0; return TRUE;
    case NM_RCLICK: {
        const QPoint at = QCursor::pos();
        ShowContextMenu(POINT{at.x(), at.y()});
        *result = 1;
        return TRUE;
    }
    case TVN_BEGINLABELEDITW: *result = OnBeginLabelEdit(reinterpret_cast<NMTVDISPINFOW*>(header)); return TRUE;
    case TVN_ENDLABELEDITW: *result = OnEndLabelEdit(reinterpret_cast<NMTVDISPINFOW*>(header)); return TRUE;
    case NM_CUSTOMDRAW: *result = OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header)); return TRUE;
    case TVN_BEGINDRAGW:
    case TVN_BEGINRDRAGW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        BeginDrag(info->itemNew.hItem);
        *result = 0;
        return TRUE;
    }
    default: return CBaseTreeCtrl::OnNotify(header, result);
    }
}

void COnlineFolderTreeCtrl::OnSelectionChanged(HTREEITEM item)
{
    // Selecting the same folder again must not browse it again. The item is stored before Browse,
    // so a nested notification for it stops here as well.
    if (!item || item == m_lastSelectedItem)
        return;
    m_lastSelectedItem = item;
    if (IOnlineFolderNode* node = GetItemNode(item))
        node->Browse();
}

// Selects the item on the press and puts off the status bar by 300 ms. Another click in that time
// restarts the timer, so several quick clicks lead to one status update after the last.
bool COnlineFolderTreeCtrl::SelectClickedItem(HTREEITEM item, POINT point)
{
    // A leftover drop mark would win over the selection in GetTargetItem.
    SelectDropTarget(nullptr);
    if (!IsSelectableItem(item))
        return false;
    Select(item, TVGN_CARET);
    if (IsHeaderItem(item)) {
        RECT rect{};
        GetItemRect(item, &rect, FALSE);
        // OnCustomDraw paints the root's glyph 5 pixels from the left and 16 wide, so offsets 5 to
        // 20 toggle while 4 and 21 do not.
        if (point.x >= rect.left + 5 && point.x < rect.left + 21)
            Expand(item, TVE_TOGGLE);
        GetViewport()->update();
    }
    ::SetTimer(GetSafeHwnd(), kTimerStatus, 300);
    return true;
}

// The root counts as hit anywhere in its row, other folders only on icon or label. Anything else,
// such as an expand button, is left to the control by answering FALSE.
BOOL COnlineFolderTreeCtrl::OnTreeLButtonDown(UINT, POINT point)
{
    SelectDropTarget(nullptr);
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    if (!item || !(IsHeaderItem(item) || (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))))
        return FALSE;
    // A folder's press goes on to the control as well, which may start dragging it.
    return SelectClickedItem(item, point) && IsHeaderItem(item) ? TRUE : FALSE;
}

BOOL COnlineFolderTreeCtrl::OnTreeKeyDown(int virtualKey)
{
    // While a name is being edited, the keys belong to the editor.
    if (GetEditControl())
        return FALSE;
    // Enter opens or closes a folder; for one without children the key is left to the control.
    if (virtualKey == 0x0D) {
        HTREEITEM caret = GetSelectedItem();
        if (caret && IsSelectableItem(caret) && ItemHasChildren(caret)) {
            Expand(caret, TVE_TOGGLE);
            return TRUE;
        }
    }
    if (virtualKey == 0x71 && GetSelectedItem()) { // F2
        EditLabel(GetSelectedItem());
        return TRUE;
    }
    // The menu key opens the selected folder's menu at its label.
    if (virtualKey == 0x5D) {
        ShowContextMenu(POINT{-1, -1});
        return TRUE;
    }
    return FALSE;
}

void COnlineFolderTreeCtrl::OnTreeFocus(BOOL gained)
{
    if (!gained)
        SelectDropTarget(nullptr);
    // The selection has different colours with and without focus, hence the repaint.
    GetViewport()->update();
}

// ---- renaming ----

int COnlineFolderTreeCtrl::NameRoom(const std::u16string& parentPath)
{
    // A parent path of 10 characters gives min(100, 2037) = 100, one of 2000 gives 47, and one of
    // 2047 or more gives 0.
    return std::max(0, std::min(kNameCap, kPathRoom - static_cast<int>(parentPath.size())));
}

std::u16string COnlineFolderTreeCtrl::ParentPathOf(const std::u16string& path)
{
    // "/a/b" gives "/a". If there is no slash, or the last one is at index 0 or 1, the path comes
    // back whole.
    const size_t slash = path.find_last_of(u'/');
    if (slash != std::u16string::npos && slash > 1)
        return path.substr(0, slash);
    return path;
}

// Answers 1 to refuse the edit and 0 to let it begin.
LRESULT COnlineFolderTreeCtrl::OnBeginLabelEdit(NMTVDISPINFOW* info)
{
    IOnlineFolderNode* node = GetItemNode(info->item.hItem);
    if (!node || !node->CanRename()) {
        SelectDropTarget(nullptr);
        Message(kCannotRenameString);
        return 1;
    }
    // An Esc from an earlier edit must not cancel this one.
    m_editCancelled = false;
    LimitEditText(NameRoom(ParentPathOf(node->GetPath())));
    if (QLineEdit* editor = GetEditControl()) {
        editor->setText(Q(node->GetDisplayName()));
        editor->selectAll();
    }
    return 0;
}

BOOL COnlineFolderTreeCtrl::PreTranslateEditKey(int virtualKey)
{
    // Only notes the Esc and passes the key on; OnEndLabelEdit reads the flag and drops the text.
    if (virtualKey == 0x1B)
        m_editCancelled = true;
    return FALSE;
}

// Answers 1 only after a successful rename; 0 leaves the label as it was. A text that is empty,
// taken or not allowed opens the editor again, while a cancelled or unchanged one ends without a
// rename.
LRESULT COnlineFolderTreeCtrl::OnEndLabelEdit(NMTVDISPINFOW* info)
{
    HTREEITEM item = info->item.hItem;
    IOnlineFolderNode* node = GetItemNode(item);
    QLineEdit* editor = GetEditControl();
    if (!node || m_editCancelled || !info->item.pszText || !editor) {
        m_editCancelled = false;
        SelectDropTarget(nullptr);
        return 0;
    }
    const std::u16string text = editor->text().toStdU16String();
    if (text.empty()) {
        ReopenEdit(item);
        return 0;
    }
    // Tested before the search for a taken name, since the folder itself is among its parent's
    // subfolders.
    if (text == node->GetDisplayName()) {
        SelectDropTarget(nullptr);
        return 0;
    }
    IOnlineFolderNode* parent = GetItemNode(GetParentItem(item));
    if (parent && parent->HasSubfolderNamed(text)) {
        Message(kNameTakenString);
        ReopenEdit(item);
        return 0;
    }
    // The check gives the id of the message to show, or 0 if there is nothing to object to.
    if (const int warning = CheckOnlineFolderName(text)) {
        Message(warning);
        ReopenEdit(item);
        return 0;
    }
    const bool renamed = node->Rename(text);
    if (renamed)
        SelectDropTarget(nullptr);
    GetView()->setFocus();
    return renamed ? 1 : 0;
}

void COnlineFolderTreeCtrl::ReopenEdit(HTREEITEM item)
{
    // The editor closes after this notification: open it again once it has.
    ::PostMessage(GetSafeHwnd(), WM_ONLINETREE_EDIT, 0, reinterpret_cast<LPARAM>(GetItemNode(item)));
}

// Shows the text with the given string id. With Photos as the argument, a %1 in the text becomes
// Photos, and a text without one gets Photos below a blank line. The boxes answer IDYES or IDNO to
// the delete question and IDOK otherwise; a handler in m_message replaces them all and its answer
// is passed on.
int COnlineFolderTreeCtrl::Message(int id, const std::u16string& argument)
{
    if (m_message)
        return m_message(id, argument);
    QString text = Q(orquil::lang::LoadString(static_cast<UINT>(id)));
    // A text may name the item, or leave the name to the box's own line.
    if (!argument.empty() && text.contains(QLatin1String("%1")))
        text = text.arg(Q(argument));
    else if (!argument.empty())
        text += QStringLiteral("\n\n") + Q(argument);
    if (id == kPathTooLongString) {
        // A refusal the user meets while typing folders: the program's box without the beep.
        ShowNoBeepMessage(this, text.toStdU16String(), kWarningIcon, CNoBeepMessageBox::kOkOnly);
        return IDOK;
    }
    const QString caption = QApplication::applicationDisplayName();
    if (id == kDeleteQuestionString) {
        return QMessageBox::question(this, Q(orquil::lang::LoadString(kDeleteCaptionString)), text) == QMessageBox::Yes
                   ? IDYES
                   : IDNO;
    }
    QMessageBox::warning(this, caption, text);
    return IDOK;
}

// ---- drawing ----

LRESULT COnlineFolderTreeCtrl::OnCustomDraw(NMTVCUSTOMDRAW* draw)
{
    // Called in stages. The first answer asks for a call per item; the call before an item sets
    // its colours and paints the selection background; the call after it adds the expand glyph or,
    // for the root, paints the whole row anew.
    NMCUSTOMDRAW& cd = draw->nmcd;
    if (cd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    auto* item = reinterpret_cast<HTREEITEM>(cd.dwItemSpec);
    // A drop target is drawn like a focused selection, even while the tree lacks the focus.
    const bool dropped = item && item == GetDropHilightItem();
    const bool selected = (cd.uItemState & CDIS_SELECTED) || dropped;
    const bool active = GetView()->hasFocus() || dropped;
    const COLORREF selection = GetSchemeColor(active ? kActiveSelection : kInactiveSelection);
    if (cd.dwDrawStage == CDDS_ITEMPREPAINT) {
        if (cd.rc.right <= cd.rc.left || cd.rc.bottom <= cd.rc.top)
            return CDRF_DODEFAULT;
        // Matches what lies behind the icon; the stage after the item sets it back to the default.
        SetImageBkColor(selected ? selection : m_background);
        if (selected) {
            draw->clrText = GetSchemeColor(kTreeText);
            draw->clrTextBk = selection;
            if ((cd.uItemState & CDIS_SELECTED) && cd.hdc) {
                RECT label{};
                GetItemRect(item, &label, TRUE);
                // Mixes 70 percent selection with 30 percent background: channel values of 200 and
                // 100 give (1400 + 300) / 10 = 170.
                const COLORREF blend = RGB((GetRValue(selection) * 7 + GetRValue(m_background) * 3) / 10,
                                           (GetGValue(selection) * 7 + GetGValue(m_background) * 3) / 10,
                                           (GetBValue(selection) * 7 + GetBValue(m_background) * 3) / 10);
                const int scrolled = GetScrollPos(0);
                // The gradient starts at the left edge of the scrolled content, not of the window,
                // so it moves with the tree. Scrolled by 40 with the label at 60, it runs from -40
                // to 92, and plain selection colour fills the rest.
                const RECT band{-scrolled, cd.rc.top, label.left + 32, cd.rc.bottom};
                DrawGradientRect(cd.hdc, band, blend, selection, TRUE, FALSE);
                const RECT rest{band.right, cd.rc.top, cd.rc.right, cd.rc.bottom};
                if (rest.right > rest.left)
                    FillRectOpaque(cd.hdc, rest, selection);
            }
        }
        // Comes after the selection colours, so hot text wins on a selected row too.
        if (cd.uItemState & CDIS_HOT)
            draw->clrText = GetSchemeColor(kHotText);
        return CDRF_NOTIFYPOSTPAINT;
    }
    if (cd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
        SetImageBkColor(CLR_DEFAULT);
        QPainter* painter = cd.hdc ? cd.hdc->GetPainter() : nullptr;
        IOnlineFolderNode* node = GetItemNode(item);
        if (!painter || !node)
            return 0;
        // Picks the half of the glyph sheet: a closed folder uses the 16 pixels from x 0, an open
        // one those from x 16.
        const int glyph = GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED ? 1 : 0;
        if (node->IsHeader()) {
            // The root row: a band of the header gradient, its own glyph and the caption.
            RECT row = cd.rc;
            painter->fillRect(QRect(row.left, row.top, row.right - row.left, row.bottom - row.top),
                              Colour(m_background));
            // A row from 0 to 36 gives a band from 5 to 31 and puts the glyph at y 5 + 13 - 8 =
            // 10, in the middle of the band.
            row.top += 5;
            row.bottom -= 5;
            DrawGradientRect(cd.hdc, row, GetSchemeColor(kHeaderTop), GetSchemeColor(kHeaderBottom), FALSE, FALSE);
            if ((cd.uItemState & CDIS_SELECTED) && GetView()->hasFocus()) {
                painter->setPen(Colour(GetSchemeColor(kFocusFrame1)));
                painter->drawRect(QRect(row.left - 1, row.top - 1, row.right - row.left + 1, row.bottom - row.top + 1));
                // Dotted over solid on the same rectangle, so the first colour shows through the
                // gaps of the second.
                painter->setPen(QPen(Colour(GetSchemeColor(kFocusFrame2)), 1, Qt::DotLine));
                painter->drawRect(QRect(row.left - 1, row.top - 1, row.right - row.left + 1, row.bottom - row.top + 1));
            }
            if (ItemHasChildren(item) && !m_glyphs.isNull())
                painter->drawImage(QPoint(row.left + 5, row.top + (row.bottom - row.top) / 2 - 8), m_glyphs,
                                   QRect(16 * glyph, 0, 16, 16));
            painter->setPen(Colour(GetSchemeColor(kTreeText)));
            // The caption starts at 25, past the glyph that ends at 21, and stops 7 short of the
            // right edge: a row 200 wide leaves 168. The max keeps a narrow row from giving a
            // negative width.
            const QRect text(row.left + 25, row.top, std::max(0, row.right - 7 - row.left - 25), row.bottom - row.top);
            painter->drawText(
                text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                painter->fontMetrics().elidedText(Q(node->GetDisplayName()), Qt::ElideRight, text.width()));
            return 0;
        }
        RECT label{};
        if (ItemHasChildren(item) && !m_glyphs.isNull() && GetItemRect(item, &label, TRUE)) {
            // With 16-pixel icons, a label at 60 and an indent of 19, x is 60 - 10 - 8 - 19 = 23;
            // without icons the 8 falls away and x is 31.
            const int w = IconCellWidth() > 0 ? 16 : 0;
            const int x = label.left - 10 - (w + 1) / 2 - static_cast<int>(GetIndent());
            const int m = (label.top + label.bottom) / 2;
            // Both branches give an odd y: a middle of 10 gives 3 and one of 11 gives 5.
            const int y = m % 2 == 0 ? m - 7 : m - 6;
            painter->drawImage(QPoint(x, y), m_glyphs, QRect(16 * glyph, 0, 16, 16));
        }
        return 0;
    }
    return 0;
}

// ---- folder operations for the frame ----

HTREEITEM COnlineFolderTreeCtrl::GetTargetItem() const
{
    // An item marked as drop target goes before the selection. ShowContextMenu relies on this: it
    // marks the folder under the pointer, and the chosen command then acts on that folder without
    // moving the selection.
    HTREEITEM item = GetDropHilightItem();
    return item ? item : GetSelectedItem();
}

bool COnlineFolderTreeCtrl::GetSelectedFolderEntries(CDirRefTable& table, bool includeHeader, bool skipBusy)
{
    IOnlineFolderNode* node = GetItemNode(GetTargetItem());
    // The root is refused unless includeHeader is set, and a busy folder is refused if skipBusy
    // is. False also means that nothing was added to the table.
    if (!node || (skipBusy && node->IsBusy()) || (node->IsHeader() && !includeHeader))
        return false;
    DirEntryRefCountPtr entry = node->GetEntry();
    if (entry.IsNull())
        return false;
    table.Add(entry);
    return true;
}

bool COnlineFolderTreeCtrl::GetItemPath(HTREEITEM item, std::u16string& path) const
{
    IOnlineFolderNode* node = GetItemNode(item);
    if (!node)
        return false;
    path = node->GetPath();
    return true;
}

void COnlineFolderTreeCtrl::UpdateCommand(int command, CCmdUI* ui)
{
    if (!ui)
        return;
    IOnlineFolderNode* node = GetItemNode(GetTargetItem());
    if (!node) {
        ui->Enable(FALSE);
        return;
    }
    // The sync commands act on a folder that is itself in the list.
    bool synced = false;
    // If the sync list cannot be had, haveList is false and both sync commands are disabled.
    const bool haveList = WithSyncList([&](const COnlineSyncList& list) { synced = node->FindInSyncList(list) != 0; });
    switch (command) {
    case kCmdOnlineNewFolder: ui->Enable(node->CanCreateSubfolder()); break;
    case kCmdOnlineDelete: ui->Enable(node->CanDelete()); break;
    case kCmdOnlineRename: ui->Enable(node->CanRename()); break;
    // Sharing 0 gives nothing to toggle, as RunCommand switches only between 1 and 2.
    case kCmdOnlineSharing: ui->Enable(node->CanChangeSharing() && node->GetSharing() != 0); break;
    case kCmdOnlineCopyLink: ui->Enable(node->GetSharing() == 2); break;
    case kCmdOnlineShare: ui->Enable(TRUE); break;
    case kCmdOnlineSyncSettings:
        ui->SetText(orquil::lang::LoadString(kSyncSettingsString));
        ui->Enable(haveList && !node->IsHeader() && synced);
        break;
    case kCmdOnlineRemoveSync: ui->Enable(haveList && synced); break;
    default: ui->Enable(FALSE); break;
    }
}

void COnlineFolderTreeCtrl::RunCommand(int command)
{
    // Read once at the start: several commands clear the drop mark, after which GetTargetItem
    // could name another folder.
    HTREEITEM item = GetTargetItem();
    IOnlineFolderNode* node = GetItemNode(item);
    if (!node)
        return;
    switch (command) {
    case kCmdOnlineNewFolder: NewFolder(); break;
    case kCmdOnlineDelete:
        if (node->CanDelete() && Message(kDeleteQuestionString, node->GetDisplayName()) == IDYES)
            node->Delete();
        break;
    case kCmdOnlineRename: EditLabel(item); break;
    case kCmdOnlineSharing:
        SelectDropTarget(nullptr);
        if (node->GetSharing() == 1)
            node->SetSharing(2);
        else if (node->GetSharing() == 2)
            node->SetSharing(1);
        break;
    case kCmdOnlineCopyLink:
        SelectDropTarget(nullptr);
        if (node->GetSharing() == 2 || node->IsHeader())
            QApplication::clipboard()->setText(Q(node->GetShareLink()));
        break;
    case kCmdOnlineShare:
        SelectDropTarget(nullptr);
        // The handler is optional, like m_syncSettings and m_removeSync below; without it the
        // command does nothing.
        if (m_shareDialog)
            m_shareDialog(node->GetEntry());
        break;
    case kCmdOnlineSyncSettings:
        if (m_syncSettings)
            m_syncSettings(node->GetPath());
        break;
    case kCmdOnlineRemoveSync: {
        std::uint32_t id = 0;
        WithSyncList([&](const COnlineSyncList& list) { id = node->FindInSyncList(list); });
        // An id of 0 means that this folder is not itself in the list.
        if (id && m_removeSync)
            m_removeSync(id);
        break;
    }
    default: break;
    }
}

// Asks for a name and starts the creation, but adds no item: that comes with a later listing. The
// name and parent left with SetPendingNewFolder are how OnListed recognises the new folder.
void COnlineFolderTreeCtrl::NewFolder()
{
    HTREEITEM item = GetTargetItem();
    IOnlineFolderNode* node = GetItemNode(item);
    if (!node || !node->CanCreateSubfolder())
        return;
    const int length = static_cast<int>(node->GetPath().size());
    if (length >= kPathRoom) {
        Message(kPathTooLongString);
        return;
    }
    // At least 1 here, since longer paths were refused above: a path of 2000 leaves 47, one of 100
    // the full cap of 100.
    const int room = std::min(kNameCap, kPathRoom - length);
    const std::u16string base = orquil::lang::LoadString(kNewFolderString);
    std::u16string name = base;
    // Takes the first free name: if the base name and the one ending in 1 are taken, the proposal
    // ends in 2. The INT_MAX test leaves before n could overflow.
    for (int n = 1; node->HasSubfolderNamed(name); ++n) {
        if (n == INT_MAX)
            return;
        const std::string number = std::to_string(n);
        name = base + u" " + std::u16string(number.begin(), number.end());
    }
    // A proposal that does not fit is dropped, not cut, so the question starts with an empty name.
    if (static_cast<int>(name.size()) > room)
        name.clear();
    // Lets the question test any name against the subfolders that exist already.
    const auto taken = [node](const std::u16string& candidate) { return node->HasSubfolderNamed(candidate); };
    if (!m_askNewFolder || !m_askNewFolder(name, room, taken))
        return;
    if (node->CreateSubfolder(name) && m_model) {
        m_model->SetPendingNewFolder(name, node->GetDataNode());
        m_pendingEditRequest = false;
    }
}

// The point (-1, -1) opens the menu in the middle of the selected item's label; any other is a
// screen position and takes the item under it. Without an item there is no menu.
void COnlineFolderTreeCtrl::ShowContextMenu(POINT screenPoint)
{
    HTREEITEM item = nullptr;
    QPoint at;
    if (screenPoint.x == -1 && screenPoint.y == -1) {
        item = GetSelectedItem();
        RECT rect{};
        if (!item || !GetItemRect(item, &rect, TRUE))
            return;
        at = GetViewport()->mapToGlobal(QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    } else {
        at = QPoint(screenPoint.x, screenPoint.y);
        const QPoint local = GetViewport()->mapFromGlobal(at);
        item = HitTest(POINT{local.x(), local.y()});
        if (!item)
            return;
        SelectDropTarget(item);
    }
    std::unique_ptr<QMenu> menu = BuildContextMenu(item);
    // BuildContextMenu wraps the pop-up it has chosen, so here it is sub-menu 0 for the root as
    // well.
    QMenu* popup = menu ? orquil::ui::GetSubMenu(menu.get(), 0) : nullptr;
    if (!popup || popup->actions().isEmpty())
        return;
    QAction* chosen = popup->exec(at);
    // The command runs before the drop mark is cleared, because the mark tells RunCommand which
    // folder was meant. A dismissed menu gives null and runs nothing.
    if (chosen && orquil::ui::GetActionCommand(chosen) > 0)
        RunCommand(orquil::ui::GetActionCommand(chosen));
    SelectDropTarget(nullptr);
}

std::unique_ptr<QMenu> COnlineFolderTreeCtrl::BuildContextMenu(HTREEITEM item)
{
    IOnlineFolderNode* node = GetItemNode(item);
    if (!node)
        return nullptr;
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(kContextMenu, this);
    // Pop-up 1 of the resource serves the root, pop-up 0 the other folders.
    QMenu* popup = menu ? orquil::ui::GetSubMenu(menu.get(), node->IsHeader() ? 1 : 0) : nullptr;
    if (!popup)
        return nullptr;
    bool synced = false;
    WithSyncList([&](const COnlineSyncList& list) { synced = node->IsInSyncList(list); });
    // actions() returns the list by value, so entries can be removed during the loop.
    for (QAction* action : popup->actions()) {
        const int command = orquil::ui::GetActionCommand(action);
        if (command == kCmdOnlineSharing) {
            // The entry names the change it would make, so sharing 2 shows the text for making the
            // folder private. With sharing 0 there is nothing to switch and the entry goes.
            if (node->GetSharing() == 0)
                popup->removeAction(action);
            else
                action->setText(
                    Q(orquil::lang::LoadString(node->GetSharing() == 2 ? kMakePrivateString : kMakePublicString)));
        } else if ((command == kCmdOnlineSyncSettings || command == kCmdOnlineRemoveSync) && !synced) {
            popup->removeAction(action);
        }
    }
    // The chosen sub-menu alone, as the only pop-up of what is returned.
    auto chosen = std::make_unique<QMenu>(this);
    chosen->addMenu(popup);
    // The pop-up must change its parent before the loaded menu is destroyed, or it would go with
    // it. Passing the window flags keeps it a pop-up, as setParent without them resets them.
    popup->setParent(chosen.get(), popup->windowFlags());
    menu.reset();
    return chosen;
}

// ---- dragging and dropping ----

std::unique_ptr<QMimeData> COnlineFolderTreeCtrl::MakeDragData(HTREEITEM item, Qt::DropActions& allowed)
{
    // allowed is an output: it holds copy and move as far as the node permits them, and is empty
    // whenever the result is null.
    allowed = {};
    IOnlineFolderNode* node = GetItemNode(item);
    if (!node || !IsSelectableItem(item))
        return nullptr;
    if (node->CanCopy())
        allowed |= Qt::CopyAction;
    if (node->CanMove())
        allowed |= Qt::MoveAction;
    if (!allowed)
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    SetOnlineItems(*data, {OnlineClipboardFileItem{node->GetPath(), true}});
    return data;
}

void COnlineFolderTreeCtrl::BeginDrag(HTREEITEM item)
{
    Qt::DropActions allowed;
    std::unique_ptr<QMimeData> data = MakeDragData(item, allowed);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // QDrag takes over the data, hence release(). exec returns when the drag is over.
    drag->setMimeData(data.release());
    drag->exec(allowed);
}

bool COnlineFolderTreeCtrl::DropItemsOnItem(const std::vector<OnlineDragItem>& items, HTREEITEM item)
{
    IOnlineFolderNode* node = GetItemNode(item);
    if (items.empty() || !node)
        return false;
    // If the first item does not resolve to an entry, the whole drop is refused before the node is
    // asked.
    DirEntryRefCountPtr first = m_resolver.GetEntry(items.front());
    if (first.IsNull())
        return false;
    return node->CopyItemsHere(items, m_resolver);
}

bool COnlineFolderTreeCtrl::MoveItemsOnItem(const std::vector<OnlineDragItem>& items, HTREEITEM item)
{
    IOnlineFolderNode* node = GetItemNode(item);
    return node && node->MoveItemsHere(items, m_resolver);
}

std::unique_ptr<IOnlineTreeDropHandler> COnlineFolderTreeCtrl::MakeDropHandler(const QMimeData& data)
{
    // Data of neither kind gives null, which makes DragEnter and DragOver answer DROPEFFECT_NONE.
    switch (ChooseDropFormat(data)) {
    case OnlineDropFormat::OnlineItems: return std::make_unique<online_folder_tree::OnlineItemsDropHandler>(this);
    case OnlineDropFormat::LocalFiles: return std::make_unique<online_folder_tree::LocalItemsDropHandler>(this);
    default: return nullptr;
    }
}

bool COnlineFolderTreeCtrl::AcceptsUpload(const DirEntryRefCountPtr& entry) const
{
    // A filter that is set decides alone. Otherwise null is refused, folders are accepted, and
    // files go by the model, or are accepted when there is none.
    if (m_uploadFilter)
        return m_uploadFilter(entry);
    if (!entry)
        return false;
    return entry->IsFolder(0) || !m_model || m_model->IsUploadableFile(entry->GetPath());
}

// Arms the timer once when the pointer enters the edge zone; moving about inside it does not
// restart the delay. Leaving before the first step cancels the timer, and after that
// OnDropScrollTimer decides when to stop.
void COnlineFolderTreeCtrl::UpdateDropScroll(POINT point)
{
    // Kept for the timer, whose message brings no pointer position.
    m_dropScrollPoint = point;
    const QWidget* viewport = GetViewport();
    const bool inZone = IsInDropScrollZone(point.x, point.y, viewport->width(), viewport->height());
    if (inZone && !m_dropScrolling) {
        m_dropScrolling = true;
        ::SetTimer(GetSafeHwnd(), kTimerDropScroll, kDropScrollStartMs);
    } else if (!inZone && m_dropScrolling && !m_dropScrollStarted) {
        // Left the edge before scrolling began.
        StopDropScroll();
    }
}

void COnlineFolderTreeCtrl::StopDropScroll()
{
    m_dropScrolling = false;
    m_dropScrollStarted = false;
    ::KillTimer(GetSafeHwnd(), kTimerDropScroll);
}

void COnlineFolderTreeCtrl::OnDropScrollTimer()
{
    const QWidget* viewport = GetViewport();
    const DropScrollStep step =
        NextDropScroll(m_dropScrollPoint.x, m_dropScrollPoint.y, viewport->width(), viewport->height());
    // An interval of 0 ends the scrolling; any other sets the timer again, so the pace can change
    // from step to step.
    if (step.NextIntervalMs == 0) {
        StopDropScroll();
        return;
    }
    m_dropScrollStarted = true;
    QTreeView* view = GetView();
    // A vertical step counts single units of the bar, a horizontal one 20 units, so a step of 2
    // moves it by 40. The bars clamp the value at their ends.
    if (step.Vertical)
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + step.Vertical);
    if (step.Horizontal)
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 20 * step.Horizontal);
    ::SetTimer(GetSafeHwnd(), kTimerDropScroll, static_cast<UINT>(step.NextIntervalMs));
}

// Restarts the expand delay only when the item changes, so small moves over the same folder do not
// put it off. Null just stops the timer.
void COnlineFolderTreeCtrl::SetDragHover(HTREEITEM item)
{
    if (item == m_dragHoverItem)
        return;
    m_dragHoverItem = item;
    ::KillTimer(GetSafeHwnd(), kTimerDragExpand);
    if (item)
        ::SetTimer(GetSafeHwnd(), kTimerDragExpand, kDragExpandMs);
}

DROPEFFECT COnlineFolderTreeCtrl::DragEnter(const QMimeData& data, DWORD keyState, POINT point)
{
    // One handler serves the drag from here until Drop or DragLeave lets it go.
    m_dropHandler = MakeDropHandler(data);
    m_lastDragKeyState = keyState;
    SetDragHover(HitTest(point));
    return m_dropHandler ? m_dropHandler->OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COnlineFolderTreeCtrl::DragOver(const QMimeData& data, DWORD keyState, POINT point)
{
    HTREEITEM item = HitTest(point);
    const DWORD both = MK_LBUTTON | MK_RBUTTON;
    // Toggles only on the move at which both buttons become pressed: left alone and then left with
    // right toggles once, and further moves with both held do nothing.
    if ((keyState & both) == both && (m_lastDragKeyState & both) != both && item)
        Expand(item, TVE_TOGGLE);
    m_lastDragKeyState = keyState;
    SetDragHover(item);
    UpdateDropScroll(point);
    return m_dropHandler ? m_dropHandler->OnDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

bool COnlineFolderTreeCtrl::Drop(const QMimeData& data, DROPEFFECT effect, POINT point)
{
    // Moved out of the member, so m_dropHandler is already empty while OnDrop runs and the handler
    // ends with this call.
    std::unique_ptr<IOnlineTreeDropHandler> handler = std::move(m_dropHandler);
    // Both timers stop before the drop is handled, so they neither expand nor scroll the tree
    // during it.
    SetDragHover(nullptr);
    StopDropScroll();
    const bool handled = handler && handler->OnDrop(data, effect, point);
    SelectDropTarget(nullptr);
    return handled;
}

void COnlineFolderTreeCtrl::DragLeave()
{
    // The handler hears of the leave before it is destroyed.
    if (m_dropHandler)
        m_dropHandler->OnDragLeave();
    m_dropHandler.reset();
    SetDragHover(nullptr);
    StopDropScroll();
    SelectDropTarget(nullptr);
}

bool COnlineFolderTreeCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != GetViewport())
        return CBaseTreeCtrl::eventFilter(watched, event);
    // Turns the pressed mouse buttons into MK_ flags, which DragOver compares from one move to the
    // next.
    const auto keysOf = [](const QDropEvent* drop) {
        DWORD keys = 0;
        if (drop->buttons() & Qt::LeftButton)
            keys |= MK_LBUTTON;
        if (drop->buttons() & Qt::RightButton)
            keys |= MK_RBUTTON;
        return keys;
    };
    const auto accept = [](QDropEvent* drop, DROPEFFECT effect) {
        if (effect == DROPEFFECT_NONE) {
            drop->ignore();
            return;
        }
        // If both bits are set, move wins.
        drop->setDropAction(effect & DROPEFFECT_MOVE ? Qt::MoveAction : Qt::CopyAction);
        drop->accept();
    };
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        const QPoint p = drag->position().toPoint();
        const DROPEFFECT effect = DragEnter(*drag->mimeData(), keysOf(drag), POINT{p.x(), p.y()});
        // Entering is always taken so that moves over other folders are heard of.
        drag->acceptProposedAction();
        accept(drag, effect);
        if (effect == DROPEFFECT_NONE)
            drag->accept();
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QPoint p = drag->position().toPoint();
        accept(drag, DragOver(*drag->mimeData(), keysOf(drag), POINT{p.x(), p.y()}));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QPoint p = drop->position().toPoint();
        // Starts from what the source permits and takes move away if the drop was made as a copy.
        // With both possible, a copy leaves DROPEFFECT_COPY alone, while a move leaves both bits
        // and is reported as a move.
        DROPEFFECT effect = DROPEFFECT_NONE;
        if (drop->possibleActions() & Qt::CopyAction)
            effect |= DROPEFFECT_COPY;
        if (drop->possibleActions() & Qt::MoveAction)
            effect |= DROPEFFECT_MOVE;
        if (drop->dropAction() == Qt::CopyAction)
            effect &= ~DROPEFFECT_MOVE;
        // A drop that was not handled is ignored, so the source does not take it for a completed
        // move.
        accept(drop, Drop(*drop->mimeData(), effect, POINT{p.x(), p.y()}) ? effect : DROPEFFECT_NONE);
        return true;
    }
    case QEvent::DragLeave: DragLeave(); return true;
    default: return CBaseTreeCtrl::eventFilter(watched, event);
    }
}
