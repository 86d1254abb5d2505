/*
 * Implements a tree control with Win32 tree-view messages and states on top of a QTreeView. The
 * control owns the items as pooled records; the model shows them to Qt through the index's
 * internal pointer, the delegate hands painting back to PaintItem, and CTreeView forwards input to
 * the OnView methods. The selected item is m_caret and expansion is a state bit; the view is made
 * to follow both. Notices go through Notify and run handlers that may change the tree, so a handle
 * is tested with IsItem before later use. Structural changes belong between the model's Begin and
 * End calls.
 */
#include "platform/widgets/CTreeCtrl.h"

#include "platform/gdi/CDC.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <mutex>

namespace {

constexpr int kIconSize = 16;
constexpr int kIconGap = 3;      // between the icon and the label
constexpr int kLabelPadding = 2; // around the label's text
// Characters of the buffer offered with TVN_GETDISPINFOW, terminator included. The label editor's
// default limit is one less, 259.
constexpr int kTextBuffer = 260;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF ToColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Guards the provider and the cached folder icon, which all tree controls share.
std::mutex g_iconLock;
CTreeCtrl::IconProvider g_iconProvider;
// The style's folder, made once per style: making it reads and decodes its pictures, which every
// painted row would otherwise do again.
QIcon g_styleFolderIcon;
// Compared with the current style to notice a style change, but not dereferenced, so a style that
// is gone does no harm here.
const QStyle* g_styleFolderIconStyle = nullptr;

// QRect::right() is the last column inside, a RECT's right edge lies one past it: a QRect at 10
// with width 5 has right() 14 and becomes 10 to 15.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

} // namespace

namespace orquil::widgets {

/// The view: input goes to the control, which gives the tree-view's answers.
class CTreeView : public QTreeView {
public:
    explicit CTreeView(CTreeCtrl* owner) : QTreeView(owner), m_owner(owner)
    {
        setHeaderHidden(true);
        // Qt's own expanding, selecting and editing are off. Expand, Select and EditLabel do this
        // work, because they send notices that a handler can refuse; the view's built-in handling
        // would bypass them.
        setItemsExpandable(false);
        setExpandsOnDoubleClick(false);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Without tracking, moves would arrive only while a button is held and OnTreeMouseMove
        // would miss plain hovering.
        setMouseTracking(true);
        setIndentation(19);
        setAnimated(false);
        // Rows can differ in height, since sizeHint multiplies by the item's integral.
        setUniformRowHeights(false);
        setAllColumnsShowFocus(false);
        header()->setStretchLastSection(true);
        header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The control's prepaint notice has to precede the rows: its answer decides whether
        // PaintItem sends notices for single items.
        m_owner->OnViewPaintBegin();
        QTreeView::paintEvent(event);
    }
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        // Only the drawing is left out. HitTest does not look at the style, and a press in that
        // area still toggles an item with children.
        if (m_owner->HasOwnButtons() || !(m_owner->GetStyle() & TVS_HASBUTTONS))
            return;
        QTreeView::drawBranches(painter, rect, index);
    }
    void mousePressEvent(QMouseEvent* event) override { m_owner->OnViewMousePress(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_owner->OnViewMouseRelease(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { m_owner->OnViewDoubleClick(event); }
    void mouseMoveEvent(QMouseEvent* event) override { m_owner->OnViewMouseMove(event); }
    void leaveEvent(QEvent* event) override
    {
        m_owner->OnViewLeave();
        QTreeView::leaveEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_owner->OnViewKey(event))
            QTreeView::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        const int vk = VirtualKeyFromQtKey(event->key());
        // Noted before the handler runs, as the counterpart of the note that OnViewKey makes on
        // the press.
        NoteKeyState(vk, false);
        if (!m_owner->OnTreeKeyUp(vk))
            QTreeView::keyReleaseEvent(event);
    }
    void scrollContentsBy(int dx, int dy) override
    {
        // The base class scrolls first, so that the handler finds the rows at their new places.
        QTreeView::scrollContentsBy(dx, dy);
        m_owner->OnViewScrolled();
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QTreeView::focusInEvent(event);
        m_owner->OnViewFocus(true);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QTreeView::focusOutEvent(event);
        m_owner->OnViewFocus(false);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTreeView::currentChanged(current, previous);
        m_owner->OnViewCurrentChanged(CTreeViewModel::ItemOf(current));
    }

private:
    CTreeCtrl* m_owner;
};

/// Keys of the label editor: the control sees them first; Enter ends, Escape cancels, and the
/// editor losing the focus ends with its text.
class CLabelEditFilter : public QObject {
public:
    CLabelEditFilter(CTreeCtrl* owner, QObject* parent) : QObject(parent), m_owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int vk = VirtualKeyFromQtKey(key->key());
            // A key that the control claims is swallowed: neither the line edit nor the Enter and
            // Escape handling below sees it. Keys without a virtual key (0) are not offered.
            if (vk != 0 && m_owner->PreTranslateEditKey(vk))
                return true;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_owner->EndEditLabelNow(FALSE);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                m_owner->EndEditLabelNow(TRUE);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // EndEditLabelNow holds m_ending while it hides the editor, so the focus loss caused
            // by hiding cannot end the edit a second time.
            if (m_owner->GetEditControl() == watched)
                m_owner->EndEditLabelNow(FALSE);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CTreeCtrl* m_owner;
};

QModelIndex CTreeViewModel::index(int row, int column, const QModelIndex& parent) const
{
    // An invalid parent index stands for m_root, the record above the top-level items, so row 0
    // under it is the first top-level item.
    const TREEITEM_RECORD* p = parent.isValid() ? ItemOf(parent) : m_owner->m_root.get();
    if (!p || column != 0 || row < 0 || row >= static_cast<int>(p->children.size()))
        return {};
    // The record's address travels in the index and ItemOf takes it out again. It stays the same
    // when rows move, because records sit in blocks that are not resized.
    return createIndex(row, 0, p->children[static_cast<size_t>(row)]);
}

QModelIndex CTreeViewModel::parent(const QModelIndex& child) const
{
    // A top-level item's parent is m_root, which has no index of its own; Qt gets the invalid
    // index for it.
    HTREEITEM item = ItemOf(child);
    if (!item || !item->parent || item->parent == m_owner->m_root.get())
        return {};
    return createIndex(m_owner->RowOf(item->parent), 0, item->parent);
}

int CTreeViewModel::rowCount(const QModelIndex& parent) const
{
    const TREEITEM_RECORD* p = parent.isValid() ? ItemOf(parent) : m_owner->m_root.get();
    return p ? static_cast<int>(p->children.size()) : 0;
}

int CTreeViewModel::columnCount(const QModelIndex&) const { return 1; }

// May answer true while rowCount is 0: an item whose childCount promises children shows a button
// before they are inserted, and the TVN_ITEMEXPANDINGW handler can add them then.
bool CTreeViewModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !m_owner->m_root->children.empty();
    return m_owner->ItemHasChildren(ItemOf(parent)) != FALSE;
}

QVariant CTreeViewModel::data(const QModelIndex& index, int role) const
{
    HTREEITEM item = ItemOf(index);
    if (!item)
        return {};
    // PaintItem takes its text from the control directly; this answer serves accessibility and
    // other readers of the model.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const std::u16string text = m_owner->GetItemText(item);
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    }
    return {};
}

// Null and the root both give the invalid index, which is what BeginInsert and BeginRemove need to
// announce top-level rows. The row comes from the record, so it must be up to date.
QModelIndex CTreeViewModel::IndexOf(HTREEITEM item) const
{
    if (!item || item == m_owner->m_root.get())
        return {};
    return createIndex(m_owner->RowOf(item), 0, item);
}

HTREEITEM CTreeViewModel::ItemOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<HTREEITEM>(index.internalPointer()) : nullptr;
}

// Qt wants the last row inclusive: 3 items at row 2 are announced as rows 2 to 4. The children may
// change only after this call and must be complete, rows included, before EndInsert.
void CTreeViewModel::BeginInsert(HTREEITEM parent, int row, int count)
{
    beginInsertRows(IndexOf(parent), row, row + count - 1);
}
void CTreeViewModel::EndInsert() { endInsertRows(); }
void CTreeViewModel::BeginRemove(HTREEITEM parent, int row) { beginRemoveRows(IndexOf(parent), row, row); }
void CTreeViewModel::EndRemove() { endRemoveRows(); }

void CTreeViewModel::ItemChanged(HTREEITEM item)
{
    // A quiet item belongs to a block whose insertion is not finished. The view does not know its
    // row yet and must not hear of changes to it.
    if (item && item->quiet)
        return;
    const QModelIndex index = IndexOf(item);
    if (index.isValid())
        Q_EMIT dataChanged(index, index);
}

// Runs a change that reorders items between Qt's layout signals. Persistent indexes hold row
// numbers, so the item behind each is noted first and its index is rebuilt from the new row
// afterwards; this way the view keeps its expanded rows and its current index through a sort. The
// change has to renumber the rows before it returns, because IndexOf reads them.
void CTreeViewModel::Reorder(const std::function<void()>& change)
{
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList persistent = persistentIndexList();
    std::vector<HTREEITEM> held;
    held.reserve(static_cast<size_t>(persistent.size()));
    for (const QModelIndex& index : persistent)
        held.push_back(ItemOf(index));
    change();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (HTREEITEM item : held)
        moved.push_back(IndexOf(item));
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged();
}

void CTreeViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_owner->PaintItem(painter, option, CTreeViewModel::ItemOf(index));
}

// The width adds up the same cells that TextRect and PaintItem use. With icons, no state images
// and a text 50 pixels wide it is 0 + 19 + 50 + 4 + 2 = 75. The height is the standard row times
// integral, so 2 gives a double row.
QSize CTreeViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    HTREEITEM item = CTreeViewModel::ItemOf(index);
    const int height = m_owner->GetItemHeight() * (item ? std::max(1, item->integral) : 1);
    const std::u16string text = item ? m_owner->GetItemText(item) : std::u16string();
    const int textWidth =
        option.fontMetrics.horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    const int stateCell = m_owner->GetStateImageList().isNull() ? 0 : kIconSize;
    return QSize(stateCell + m_owner->IconCellWidth() + textWidth + 2 * kLabelPadding + 2, height);
}

} // namespace orquil::widgets

using orquil::widgets::CTreeView;
using orquil::widgets::CTreeViewModel;

CTreeCtrl::CTreeCtrl(QWidget* parent)
    : CWnd(parent), m_root(std::make_unique<TREEITEM_RECORD>()), m_model(new CTreeViewModel(this)),
      m_view(new CTreeView(this)), m_delegate(new orquil::widgets::CTreeViewDelegate(this))
{
    m_model->setParent(this);
    m_delegate->setParent(this);
    // The view may query the model from here on, and the model's hasChildren reads m_root without
    // a null check, so the root record has to exist already.
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setGeometry(rect());
    // Key events are handled in the view, so focus given to the control must end up there.
    setFocusProxy(m_view);
}

// Silences the control: once m_destroying is set, Notify answers 0 without reaching a handler and
// the OnView methods do nothing. A second call has no effect; the destructor makes one in case
// nobody did before.
void CTreeCtrl::BeginDestroy()
{
    if (m_destroying)
        return;
    m_destroying = true;
    if (m_editor) {
        m_editor->removeEventFilter(m_editor);
        m_editor->hide();
    }
    // Comes after the flag is set, so the focus loss reaches no handler.
    m_view->clearFocus();
}

CTreeCtrl::~CTreeCtrl()
{
    BeginDestroy();
    // The view is deleted by hand while the records still exist. Left to Qt's cleanup of children,
    // it would go only after this class's members, and the model would read a root that is gone.
    delete m_view;
    m_view = nullptr;
    // The records go with their blocks, without notifications: the subclass that kept their data
    // is gone already.
    m_root->children.clear();
}

BOOL CTreeCtrl::CreateTree(DWORD style, const RECT& rect, QWidget* parent, int id)
{
    // Create is not given the style. It is stored first, so that code running during creation
    // already reads the new value.
    m_style = style;
    return Create(u"SysTreeView32", rect, parent, id);
}

void CTreeCtrl::ModifyStyle(DWORD remove, DWORD add)
{
    // Removal comes first, so a bit named in both masks ends up set.
    m_style = (m_style & ~remove) | add;
    m_view->viewport()->update();
}

QTreeView* CTreeCtrl::GetView() const { return m_view; }
QWidget* CTreeCtrl::GetViewport() const { return m_view->viewport(); }

void CTreeCtrl::OnSize(int cx, int cy) { m_view->setGeometry(0, 0, cx, cy); }

void CTreeCtrl::SetIconProvider(IconProvider provider)
{
    std::lock_guard guard(g_iconLock);
    g_iconProvider = std::move(provider);
}

QIcon CTreeCtrl::IconForIndex(int index)
{
    // The provider is copied under the lock and called outside it. The mutex is not recursive: a
    // provider that came back to SetIconProvider would deadlock, and a slow one would hold up
    // other callers.
    IconProvider provider;
    {
        std::lock_guard guard(g_iconLock);
        provider = g_iconProvider;
    }
    QIcon icon = provider ? provider(index) : QIcon();
    // Without an icon theme the style's folder stands in.
    if (icon.isNull() || (icon.availableSizes().isEmpty() && icon.pixmap(kIconSize, kIconSize).isNull())) {
        // An icon can be non-null and still have nothing to draw, which is why the test above also
        // tries a pixmap when no sizes are listed.
        const QStyle* style = QApplication::style();
        std::lock_guard guard(g_iconLock);
        if (g_styleFolderIconStyle != style || g_styleFolderIcon.isNull()) {
            g_styleFolderIcon = style->standardIcon(QStyle::SP_DirIcon);
            g_styleFolderIconStyle = style;
        }
        icon = g_styleFolderIcon;
    }
    return icon;
}

// PaintItem passes the overlay number from the item's state, so a state of 0x0200 arrives as 2.
// Other numbers give a null icon, which paints nothing.
QIcon CTreeCtrl::OverlayIcon(int index)
{
    if (index == 2)
        return QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"));
    return {};
}

// Items.

int CTreeCtrl::Depth(HTREEITEM item)
{
    int depth = 0;
    // Stops at the record without a parent, the root: a top-level item has depth 0, its child 1.
    // Null also gives 0.
    for (HTREEITEM up = item ? item->parent : nullptr; up && up->parent; up = up->parent)
        ++depth;
    return depth;
}

// Each record caches its row, so RowOf and the navigation need no search. After a change to a
// level, children[i]->row == i must hold again before the model or a sibling lookup reads it.
void CTreeCtrl::Renumber(TREEITEM_RECORD* parent) const
{
    for (size_t i = 0; i < parent->children.size(); ++i)
        parent->children[i]->row = static_cast<int>(i);
}

int CTreeCtrl::RowOf(HTREEITEM item) const { return item ? item->row : -1; }

int CTreeCtrl::GetChildCount(HTREEITEM parent) const
{
    // The root lies outside the record blocks and fails IsItem, hence its own test. A handle that
    // is no current item counts no children.
    const TREEITEM_RECORD* level = Parent(parent);
    return level == m_root.get() || IsItem(const_cast<HTREEITEM>(level)) ? static_cast<int>(level->children.size()) : 0;
}

HTREEITEM CTreeCtrl::GetChildAt(HTREEITEM parent, int index) const
{
    const TREEITEM_RECORD* level = Parent(parent);
    if (!(level == m_root.get() || IsItem(const_cast<HTREEITEM>(level))) || index < 0 ||
        index >= static_cast<int>(level->children.size()))
        return nullptr;
    return level->children[static_cast<size_t>(index)];
}

// Hands out a freed record first, else the next one of the newest block. Handles are these
// addresses, so they must stay fixed while the item lives, and since records are used again, a
// handle must not be kept after its item is deleted.
TREEITEM_RECORD* CTreeCtrl::NewRecord()
{
    if (!m_freeRecords.empty()) {
        TREEITEM_RECORD* record = m_freeRecords.back();
        m_freeRecords.pop_back();
        return record;
    }
    if (m_blockNext == m_blockEnd) {
        // Blocks grow with the tree: a few items cost little, a large listing few allocations.
        const size_t size = size_t{32} << std::min<size_t>(m_blocks.size(), 7);
        // The first block holds 32 records, the second 64, then 128. The shift stops at 7, so from
        // the eighth block on each holds 4096.
        auto owned = std::make_unique<TREEITEM_RECORD[]>(size);
        RecordBlock block;
        block.records = owned.get();
        block.begin = reinterpret_cast<std::uintptr_t>(owned.get());
        block.end = reinterpret_cast<std::uintptr_t>(owned.get() + size);
        m_blockOwners.push_back(std::move(owned));
        // Kept sorted by start address for the binary search in IsItem; the heap hands out blocks
        // in no such order.
        m_blocks.insert(std::upper_bound(m_blocks.begin(), m_blocks.end(), block,
                                         [](const RecordBlock& a, const RecordBlock& b) { return a.begin < b.begin; }),
                        block);
        m_blockNext = block.records;
        m_blockEnd = block.records + size;
    }
    return m_blockNext++;
}

// Back to the defaults, which MakeRecord counts on because it sets only the fields named in the
// mask. The memory stays in its block for NewRecord. To be called only after the last use of the
// record.
void CTreeCtrl::FreeRecord(TREEITEM_RECORD* record)
{
    *record = TREEITEM_RECORD();
    m_freeRecords.push_back(record);
}

// Tells whether a handle names a current item, without reading through it until its address is
// proven. Special values such as TVI_ROOT are not addresses of records, so they must fail here.
// The search finds the last block that starts at or before the address; the address must then lie
// inside that block.
bool CTreeCtrl::IsItem(HTREEITEM item) const
{
    if (!item)
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(item);
    auto block = std::upper_bound(m_blocks.begin(), m_blocks.end(), address,
                                  [](std::uintptr_t at, const RecordBlock& b) { return at < b.begin; });
    if (block == m_blocks.begin())
        return false;
    --block;
    // An address between two records is no handle either: with records of 100 bytes, offset 200
    // would pass and 150 would not.
    if (address >= block->end || (address - block->begin) % sizeof(TREEITEM_RECORD) != 0)
        return false;
    // Deleted records and those still being set up lie in a block too; this flag tells them from
    // inserted items.
    return item->live;
}

// Takes the fields named in the mask and leaves the others at their defaults. The record is not
// yet among its parent's children and not live; the caller sees to both.
TREEITEM_RECORD* CTreeCtrl::MakeRecord(const TVITEMW& in, TREEITEM_RECORD* parent)
{
    TREEITEM_RECORD* record = NewRecord();
    // LPSTR_TEXTCALLBACKW is a marker and not a string, so it has to be recognised before pszText
    // is read. The text of such an item is asked for whenever it is needed.
    if (in.mask & TVIF_TEXT) {
        if (in.pszText == LPSTR_TEXTCALLBACKW)
            record->textCallback = true;
        else if (in.pszText)
            record->text = in.pszText;
    }
    if (in.mask & TVIF_IMAGE)
        record->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        record->selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_CHILDREN)
        record->childCount = in.cChildren;
    if (in.mask & TVIF_PARAM)
        record->lParam = in.lParam;
    // Expansion and selection cannot be set by inserting: these bits change in Expand and Select,
    // which also update the view and send the notices.
    if (in.mask & TVIF_STATE)
        record->state = in.state & in.stateMask & ~(TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_SELECTED);
    if (in.mask & TVIF_INTEGRAL)
        record->integral = std::max(1, in.iIntegral);
    record->parent = parent;
    return record;
}

// A sibling at row 2 gives position 3. A handle that is no child of this parent counts like
// TVI_LAST and gives the end. So does TVI_SORT, for which InsertItem then works out the real
// place.
size_t CTreeCtrl::PositionAfter(TREEITEM_RECORD* parent, HTREEITEM after) const
{
    if (after == TVI_FIRST)
        return 0;
    if (after && after != TVI_LAST && after != TVI_ROOT && after != TVI_SORT && IsItem(after) && after->parent == parent)
        return static_cast<size_t>(after->row) + 1;
    return parent->children.size();
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTW& insert)
{
    TREEITEM_RECORD* parent = Parent(insert.hParent);
    if (parent != m_root.get() && !IsItem(parent))
        return nullptr;
    TREEITEM_RECORD* raw = MakeRecord(insert.item, parent);

    size_t position = PositionAfter(parent, insert.hInsertAfter);
    // Looks for the first sibling whose text is greater, ignoring case, so an equal text stays
    // ahead of the new item: "b" among "a", "B", "c" goes to position 2. The result is sorted only
    // if the siblings already were.
    if (insert.hInsertAfter == TVI_SORT) {
        std::u16string text = raw->text;
        if (raw->textCallback) {
            // GetItemText would answer an empty string, because the record is not live yet, so the
            // text is asked for directly.
            TVITEMW asked;
            m_dispText.clear();
            FillDisplayInfo(raw, TVIF_TEXT, asked);
            text = m_dispText;
        }
        const QString mine = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        position = 0;
        for (; position < parent->children.size(); ++position) {
            const std::u16string other = GetItemText(parent->children[position]);
            if (QString::compare(QString::fromUtf16(other.data(), static_cast<qsizetype>(other.size())), mine,
                                 Qt::CaseInsensitive) > 0)
                break;
        }
    }
    // Under an item of a block still going in, the view hears of the child with the block.
    raw->quiet = parent->quiet;
    // Has to be read before the insertion, after which the parent has a child in any case.
    const bool parentHadChildren = !parent->children.empty();
    if (!raw->quiet)
        m_model->BeginInsert(parent, static_cast<int>(position));
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), raw);
    raw->live = true;
    // Only the new item and those behind it have a changed row. This must be done before
    // EndInsert, when the view starts to read the rows.
    for (size_t i = position; i < parent->children.size(); ++i)
        parent->children[i]->row = static_cast<int>(i);
    ++m_count;
    // No BeginInsert was sent for a quiet item, so EndInsert must not follow; InsertItems sends
    // the pair for the whole block.
    if (raw->quiet)
        return raw;
    m_model->EndInsert();
    // An expanded parent that had no child item shows the new one.
    if (!parentHadChildren && parent != m_root.get() && (parent->state & TVIS_EXPANDED))
        m_view->setExpanded(m_model->IndexOf(parent), true);
    return raw;
}

// Inserts a run of siblings under one model notice. While fill runs the new items are quiet: it
// may set their data and insert children below them, but DeleteItem, Select, Expand and
// EnsureVisible refuse them. It must not insert or delete elsewhere in the tree, because the model
// is between BeginInsert and EndInsert. A parent that is invalid or quiet, TVI_SORT and an empty
// list give an empty result.
std::vector<HTREEITEM> CTreeCtrl::InsertItems(HTREEITEM parentItem, HTREEITEM after, const std::vector<TVITEMW>& items,
                                              const std::function<void(HTREEITEM, size_t)>& fill)
{
    TREEITEM_RECORD* parent = Parent(parentItem);
    if ((parent != m_root.get() && !IsItem(parent)) || parent->quiet || after == TVI_SORT || items.empty())
        return {};
    const size_t position = PositionAfter(parent, after);
    std::vector<HTREEITEM> made;
    made.reserve(items.size());
    for (const TVITEMW& in : items) {
        TREEITEM_RECORD* raw = MakeRecord(in, parent);
        raw->quiet = true;
        made.push_back(raw);
    }
    const bool parentHadChildren = !parent->children.empty();
    // One notice for the whole block: the view lays it out once, not once per row.
    m_model->BeginInsert(parent, static_cast<int>(position), static_cast<int>(made.size()));
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), made.begin(), made.end());
    for (size_t i = position; i < parent->children.size(); ++i)
        parent->children[i]->row = static_cast<int>(i);
    m_count += static_cast<int>(made.size());
    // Must come before fill, or IsItem would refuse the very handles that fill is given.
    for (HTREEITEM item : made)
        item->live = true;
    if (fill)
        for (size_t i = 0; i < made.size(); ++i)
            fill(made[i], i);
    // Fill may have added whole levels below the new items, so quiet is cleared through each
    // subtree. That has to be finished before EndInsert, from which on the view may ask about any
    // of them.
    std::vector<HTREEITEM> stack(made.begin(), made.end());
    while (!stack.empty()) {
        HTREEITEM next = stack.back();
        stack.pop_back();
        next->quiet = false;
        stack.insert(stack.end(), next->children.begin(), next->children.end());
    }
    m_model->EndInsert();
    if (!parentHadChildren && parent != m_root.get() && (parent->state & TVIS_EXPANDED))
        m_view->setExpanded(m_model->IndexOf(parent), true);
    return made;
}

HTREEITEM CTreeCtrl::InsertItem(const std::u16string& text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTW insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    // The structure points into this copy, which lives until the other overload has stored the
    // text.
    std::u16string copy = text;
    insert.item.pszText = copy.data();
    return InsertItem(insert);
}

void CTreeCtrl::DeleteSubtree(HTREEITEM item)
{
    // Children first, each announced while its record still holds its data.
    std::vector<HTREEITEM> order;
    std::vector<HTREEITEM> stack{item};
    // Puts each parent ahead of its children, so the reverse order has the children first. For A
    // with the children B and C, order becomes A, C, B and the notices go out for B, C, A.
    while (!stack.empty()) {
        HTREEITEM next = stack.back();
        stack.pop_back();
        order.push_back(next);
        stack.insert(stack.end(), next->children.begin(), next->children.end());
    }
    // The whole subtree stops being valid before the first notice: a handler that calls back into
    // the tree with one of these handles is refused instead of deleting it again. What it needs to
    // free its data comes in itemOld.lParam.
    for (HTREEITEM gone : order)
        gone->live = false;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        HTREEITEM gone = *it;
        // These remembered handles are dropped before the notice, so neither the handler nor later
        // input meets them once the record is used again.
        if (gone == m_hot)
            m_hot = nullptr;
        if (gone == m_pressed)
            m_pressed = nullptr;
        if (gone == m_dragCandidate)
            m_dragCandidate = nullptr;
        if (gone == m_dropHilite)
            m_dropHilite = nullptr;
        if (gone == m_caret)
            m_caret = nullptr;
        NMTREEVIEWW nm;
        nm.hdr.code = TVN_DELETEITEMW;
        nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        nm.itemOld.hItem = gone;
        nm.itemOld.lParam = gone->lParam;
        Notify(&nm.hdr);
    }
    // A second pass, because a handler may insert items during the first: a record freed too early
    // could be handed out again while this loop still has to announce or free it.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        FreeRecord(*it);
        --m_count;
    }
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == TVI_ROOT || item == nullptr) {
        if (m_editItem)
            EndEditLabelNow(TRUE);
        // Clearing the selection first saves a selection notice for each item that the caret would
        // otherwise move to on the way.
        if (m_caret)
            Select(nullptr, TVGN_CARET);
        // Taken from the back, so that no remaining sibling changes its row.
        while (!m_root->children.empty())
            DeleteItem(m_root->children.back());
        return TRUE;
    }
    if (!IsItem(item) || item->quiet)
        return FALSE;
    // Walks up from the edited item, so an editor on a descendant is cancelled too; it would
    // otherwise hold the handle of a deleted item.
    for (HTREEITEM up = m_editItem; up; up = up->parent)
        if (up == item) {
            EndEditLabelNow(TRUE);
            break;
        }
    // The caret leaves the subtree first, as the control moves it: next sibling, previous, parent.
    for (HTREEITEM up = m_caret; up; up = up->parent) {
        if (up == item) {
            HTREEITEM next = GetNextSiblingItem(item);
            if (!next)
                next = GetPrevSiblingItem(item);
            if (!next)
                next = GetParentItem(item);
            Select(next, TVGN_CARET);
            if (m_caret && m_caret != next) // a handler refused: the caret goes with the item
                m_caret = nullptr;
            break;
        }
    }
    TREEITEM_RECORD* parent = item->parent;
    const int row = item->row;
    // The item leaves its level and the view before the delete notices go out, so their handlers
    // already see a tree without it.
    m_model->BeginRemove(parent, row);
    parent->children.erase(parent->children.begin() + row);
    Renumber(parent);
    m_model->EndRemove();
    DeleteSubtree(item);
    // An item that lost its last child counts as collapsed, so TVE_TOGGLE means expand the next
    // time.
    if (parent != m_root.get() && parent->children.empty())
        parent->state &= ~TVIS_EXPANDED;
    m_view->viewport()->update();
    return TRUE;
}

// Copies the stored fields whatever the mask says; the mask only selects which callback values are
// asked for. Stored text is not delivered here: GetItem copies it and painting uses GetItemText.
void CTreeCtrl::FillItem(HTREEITEM item, UINT mask, TVITEMW& out) const
{
    out.hItem = item;
    out.state = item->state;
    out.stateMask = 0xFFFF;
    out.lParam = item->lParam;
    out.iImage = item->image;
    out.iSelectedImage = item->selectedImage;
    out.cChildren = item->childCount;
    out.iIntegral = item->integral;
    // Callback fields are collected first, so that a single TVN_GETDISPINFOW covers them all.
    UINT ask = 0;
    if ((mask & TVIF_TEXT) && item->textCallback)
        ask |= TVIF_TEXT;
    if ((mask & TVIF_IMAGE) && item->image == I_IMAGECALLBACK)
        ask |= TVIF_IMAGE;
    if ((mask & TVIF_SELECTEDIMAGE) && item->selectedImage == I_IMAGECALLBACK)
        ask |= TVIF_SELECTEDIMAGE;
    if ((mask & TVIF_CHILDREN) && item->childCount == I_CHILDRENCALLBACK)
        ask |= TVIF_CHILDREN;
    if (ask != 0)
        FillDisplayInfo(item, ask, out);
}

void CTreeCtrl::FillDisplayInfo(HTREEITEM item, UINT mask, TVITEMW& out) const
{
    char16_t buffer[kTextBuffer] = {};
    NMTVDISPINFOW info;
    info.hdr.code = TVN_GETDISPINFOW;
    info.item.mask = mask;
    info.item.hItem = item;
    info.item.state = item->state;
    info.item.lParam = item->lParam;
    info.item.pszText = buffer;
    info.item.cchTextMax = kTextBuffer;
    // What the handler leaves unanswered reads as 0: image 0 and no children.
    info.item.iImage = 0;
    info.item.iSelectedImage = 0;
    info.item.cChildren = 0;
    Notify(&info.hdr);
    if (mask & TVIF_TEXT) {
        // The handler may fill the buffer to its end, so a terminator is forced before it is read.
        // It may also point pszText at a string of its own, which is then used instead.
        buffer[kTextBuffer - 1] = 0;
        const char16_t* text = info.item.pszText ? info.item.pszText : buffer;
        // Cuts to the caller's size and ends with 0: a cchTextMax of 4 takes "folder" as "fol".
        if (out.pszText && out.cchTextMax > 0) {
            int i = 0;
            for (; i < out.cchTextMax - 1 && text[i]; ++i)
                out.pszText[i] = text[i];
            out.pszText[i] = 0;
        }
        // Holds the text without the caller's cut, for GetItemText and sorted insertion. It is set
        // after the handler has returned, so a request nested in the handler cannot leave another
        // item's text here.
        m_dispText = text;
    }
    if (mask & TVIF_IMAGE)
        out.iImage = info.item.iImage;
    if (mask & TVIF_SELECTEDIMAGE)
        out.iSelectedImage = info.item.iSelectedImage;
    if (mask & TVIF_CHILDREN)
        out.cChildren = info.item.cChildren;
}

BOOL CTreeCtrl::GetItem(TVITEMW* item) const
{
    if (!item || !IsItem(item->hItem))
        return FALSE;
    HTREEITEM record = item->hItem;
    char16_t* buffer = item->pszText;
    const int capacity = item->cchTextMax;
    const UINT mask = item->mask;
    // A separate structure collects the values, so that fields outside the caller's mask stay as
    // they were.
    TVITEMW filled;
    filled.pszText = buffer;
    filled.cchTextMax = capacity;
    FillItem(record, mask, filled);
    // Callback text is already in the buffer, written by FillDisplayInfo. Stored text is copied
    // here, at most capacity - 1 characters and the terminator.
    if ((mask & TVIF_TEXT) && !record->textCallback && buffer && capacity > 0) {
        int i = 0;
        for (; i < capacity - 1 && i < static_cast<int>(record->text.size()); ++i)
            buffer[i] = record->text[static_cast<size_t>(i)];
        buffer[i] = 0;
    }
    // A stateMask of 0 is taken as 0xFFFF, so a caller who sets only TVIF_STATE gets the low
    // sixteen bits instead of nothing.
    if (mask & TVIF_STATE)
        item->state = filled.state & (item->stateMask ? item->stateMask : 0xFFFF);
    if (mask & TVIF_PARAM)
        item->lParam = filled.lParam;
    if (mask & TVIF_IMAGE)
        item->iImage = filled.iImage;
    if (mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = filled.iSelectedImage;
    if (mask & TVIF_CHILDREN)
        item->cChildren = filled.cChildren;
    if (mask & TVIF_INTEGRAL)
        item->iIntegral = filled.iIntegral;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(const TVITEMW& item)
{
    if (!IsItem(item.hItem))
        return FALSE;
    HTREEITEM record = item.hItem;
    if (item.mask & TVIF_TEXT) {
        // The marker switches the item to asking and drops its stored text. Any other value
        // switches back to stored text, with null stored as an empty string.
        record->textCallback = item.pszText == LPSTR_TEXTCALLBACKW;
        record->text = record->textCallback || !item.pszText ? std::u16string() : std::u16string(item.pszText);
    }
    if (item.mask & TVIF_IMAGE)
        record->image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        record->selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_CHILDREN)
        record->childCount = item.cChildren;
    if (item.mask & TVIF_PARAM)
        record->lParam = item.lParam;
    if (item.mask & TVIF_INTEGRAL)
        record->integral = std::max(1, item.iIntegral);
    if (item.mask & TVIF_STATE) {
        // Expansion and the caret have their own messages; the other bits are set as asked.
        const UINT mask = item.stateMask & ~(TVIS_EXPANDED | TVIS_EXPANDEDONCE);
        record->state = (record->state & ~mask) | (item.state & mask);
    }
    m_model->ItemChanged(record);
    m_view->viewport()->update();
    return TRUE;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    TVITEMW change;
    change.mask = TVIF_STATE;
    change.hItem = item;
    change.state = state;
    change.stateMask = mask;
    return SetItem(change);
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const { return IsItem(item) ? item->state & mask : 0; }

LPARAM CTreeCtrl::GetItemData(HTREEITEM item) const { return IsItem(item) ? item->lParam : 0; }

BOOL CTreeCtrl::SetItemData(HTREEITEM item, LPARAM data)
{
    if (!IsItem(item))
        return FALSE;
    item->lParam = data;
    return TRUE;
}

std::u16string CTreeCtrl::GetItemText(HTREEITEM item) const
{
    if (!IsItem(item))
        return {};
    // Callback text is not cached: each call sends a notice, and two calls may give different
    // answers.
    if (!item->textCallback)
        return item->text;
    TVITEMW out;
    m_dispText.clear();
    FillDisplayInfo(item, TVIF_TEXT, out);
    return m_dispText;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const std::u16string& text)
{
    TVITEMW change;
    change.mask = TVIF_TEXT;
    change.hItem = item;
    std::u16string copy = text;
    change.pszText = copy.data();
    return SetItem(change);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    if (!IsItem(item))
        return FALSE;
    // Real children outweigh childCount. Without them a nonzero count still answers TRUE, and
    // I_CHILDRENCALLBACK asks the handler each time.
    if (!item->children.empty())
        return TRUE;
    if (item->childCount == I_CHILDRENCALLBACK) {
        TVITEMW out;
        FillDisplayInfo(item, TVIF_CHILDREN, out);
        return out.cChildren != 0;
    }
    return item->childCount != 0;
}

// Navigation.

bool CTreeCtrl::IsVisible(HTREEITEM item) const
{
    // Visible here means that all ancestors are expanded. Whether the row is scrolled into sight,
    // or the item itself is expanded, plays no part.
    for (HTREEITEM up = item->parent; up && up != m_root.get(); up = up->parent)
        if (!(up->state & TVIS_EXPANDED))
            return false;
    return true;
}

HTREEITEM CTreeCtrl::NextVisible(HTREEITEM item) const
{
    if ((item->state & TVIS_EXPANDED) && !item->children.empty())
        return item->children.front();
    // With no open child below, the next row is the following sibling of the item or of its
    // nearest ancestor that has one. In a tree A(B), C the search from B finds no sibling, moves
    // up to A and gives C. After the last row it gives null.
    for (HTREEITEM up = item; up && up != m_root.get(); up = up->parent) {
        TREEITEM_RECORD* parent = up->parent;
        if (static_cast<size_t>(up->row + 1) < parent->children.size())
            return parent->children[static_cast<size_t>(up->row + 1)];
    }
    return nullptr;
}

HTREEITEM CTreeCtrl::LastVisibleBelow(HTREEITEM item) const
{
    // Follows the last children down through expanded items, ending on the bottom row of the
    // subtree, or on the item itself when it is closed.
    while ((item->state & TVIS_EXPANDED) && !item->children.empty())
        item = item->children.back();
    return item;
}

HTREEITEM CTreeCtrl::PrevVisible(HTREEITEM item) const
{
    TREEITEM_RECORD* parent = item->parent;
    // Above a later sibling lies the bottom row of the previous sibling's open subtree, not
    // necessarily that sibling. Above a first child lies its parent.
    if (item->row > 0)
        return LastVisibleBelow(parent->children[static_cast<size_t>(item->row - 1)]);
    return parent == m_root.get() ? nullptr : parent;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    // These codes do not use the item and are answered before the handle is checked, so null is
    // fine for them.
    switch (code) {
    case TVGN_ROOT:
        return m_root->children.empty() ? nullptr : m_root->children.front();
    case TVGN_CARET:
        return m_caret;
    case TVGN_DROPHILITE:
        return m_dropHilite;
    case TVGN_FIRSTVISIBLE: {
        const QModelIndex top = m_view->indexAt(QPoint(0, 0));
        if (top.isValid())
            return CTreeViewModel::ItemOf(top);
        return m_root->children.empty() ? nullptr : m_root->children.front();
    }
    // Means the last row of the expanded tree, scrolled into sight or not, whereas
    // TVGN_FIRSTVISIBLE goes by the top of the viewport.
    case TVGN_LASTVISIBLE:
        return m_root->children.empty() ? nullptr : LastVisibleBelow(m_root->children.back());
    default:
        break;
    }
    // The root is no item; among the codes below only TVGN_CHILD accepts it, as TVI_ROOT or null,
    // and gives the first top-level item.
    if (!IsItem(item))
        return code == TVGN_CHILD && (item == TVI_ROOT || item == nullptr) && !m_root->children.empty()
                   ? m_root->children.front()
                   : nullptr;
    switch (code) {
    case TVGN_NEXT:
        return static_cast<size_t>(item->row + 1) < item->parent->children.size()
                   ? item->parent->children[static_cast<size_t>(item->row + 1)]
                   : nullptr;
    case TVGN_PREVIOUS:
        return item->row > 0 ? item->parent->children[static_cast<size_t>(item->row - 1)] : nullptr;
    case TVGN_PARENT:
        return item->parent == m_root.get() ? nullptr : item->parent;
    case TVGN_CHILD:
        return item->children.empty() ? nullptr : item->children.front();
    case TVGN_NEXTVISIBLE:
        // NextVisible and PrevVisible presume an item whose ancestors are all expanded. For one
        // under a collapsed parent the answer is null.
        return IsVisible(item) ? NextVisible(item) : nullptr;
    case TVGN_PREVIOUSVISIBLE:
        return IsVisible(item) ? PrevVisible(item) : nullptr;
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::Select(HTREEITEM item, UINT code, UINT action)
{
    // An item of a block still going in has no place in the view yet.
    if (item && (!IsItem(item) || item->quiet))
        return FALSE;
    // The drop highlight is independent of the caret and sends no notices. While it is set,
    // PaintItem draws it in place of the caret's highlight.
    if (code == TVGN_DROPHILITE) {
        if (m_dropHilite == item)
            return TRUE;
        if (m_dropHilite)
            m_dropHilite->state &= ~TVIS_DROPHILITED;
        m_dropHilite = item;
        if (item)
            item->state |= TVIS_DROPHILITED;
        m_view->viewport()->update();
        return TRUE;
    }
    if (code == TVGN_FIRSTVISIBLE) {
        if (item)
            m_view->scrollTo(m_model->IndexOf(item), QAbstractItemView::PositionAtTop);
        return item != nullptr;
    }
    if (code != TVGN_CARET)
        return FALSE;
    // Selecting the caret again sends no selection notice, but still brings the item into view.
    if (item == m_caret) {
        if (item)
            EnsureVisible(item);
        return TRUE;
    }
    HTREEITEM old = m_caret;
    NMTREEVIEWW changing;
    changing.hdr.code = TVN_SELCHANGINGW;
    changing.action = action;
    changing.itemOld.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    changing.itemOld.hItem = old;
    changing.itemOld.state = old ? old->state : 0;
    changing.itemOld.lParam = old ? old->lParam : 0;
    changing.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    changing.itemNew.hItem = item;
    changing.itemNew.state = item ? item->state : 0;
    changing.itemNew.lParam = item ? item->lParam : 0;
    if (Notify(&changing.hdr) != 0)
        return FALSE;
    // The handler has run and may have deleted either item, so both are tested again before their
    // records are written.
    if (item && !IsItem(item))
        return FALSE;
    if (old && IsItem(old))
        old->state &= ~TVIS_SELECTED;
    m_caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        EnsureVisible(item);
    }
    // Marks the move as the control's own, so that OnViewCurrentChanged does not answer it with a
    // correction.
    m_syncingCurrent = true;
    m_view->setCurrentIndex(m_model->IndexOf(item));
    m_syncingCurrent = false;
    NMTREEVIEWW changed = changing;
    // The copy still carries the sender's data from the first notice; Notify fills it in again.
    // The two states are read anew, because TVIS_SELECTED has moved from the old item to the new
    // one.
    changed.hdr = NMHDR{};
    changed.hdr.code = TVN_SELCHANGEDW;
    changed.itemNew.state = item ? item->state : 0;
    changed.itemOld.state = old && IsItem(old) ? old->state : 0;
    Notify(&changed.hdr);
    m_view->viewport()->update();
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    if (!IsItem(item) || item->quiet)
        return FALSE;
    const bool expanded = (item->state & TVIS_EXPANDED) != 0;
    // The low two bits hold the action: collapse is 1, expand 2, toggle 3. Flags above them are
    // dropped.
    UINT action = code & 3;
    if (action == TVE_TOGGLE)
        action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    // An expanded item without child items gets past this test, so its handler is asked for them
    // again.
    if (action == TVE_EXPAND && expanded && !item->children.empty())
        return FALSE;
    if (action == TVE_COLLAPSE && !expanded)
        return FALSE;
    if (action == TVE_EXPAND && !ItemHasChildren(item))
        return FALSE;
    NMTREEVIEWW nm;
    nm.hdr.code = TVN_ITEMEXPANDINGW;
    nm.action = action;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemNew.hItem = item;
    nm.itemNew.state = item->state;
    nm.itemNew.lParam = item->lParam;
    // The handler can refuse with a nonzero answer, insert the children just now, or delete the
    // item, in which case its record must not be written.
    if (Notify(&nm.hdr) != 0 || !IsItem(item))
        return FALSE;
    if (action == TVE_EXPAND) {
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        // The handler has had its chance to insert children. If there are still none the item
        // stays collapsed, though TVIS_EXPANDEDONCE remains and the final notice is sent.
        if (item->children.empty())
            item->state &= ~TVIS_EXPANDED;
        m_view->setExpanded(m_model->IndexOf(item), !item->children.empty());
    } else {
        item->state &= ~TVIS_EXPANDED;
        m_view->setExpanded(m_model->IndexOf(item), false);
        // A caret inside the closed subtree would sit on a hidden row, so it moves up to the item.
        // A caret on the item itself stays.
        for (HTREEITEM up = m_caret; up; up = up->parent)
            if (up == item && m_caret != item) {
                Select(item, TVGN_CARET);
                break;
            }
    }
    NMTREEVIEWW done = nm;
    done.hdr = NMHDR{};
    done.hdr.code = TVN_ITEMEXPANDEDW;
    done.itemNew.state = item->state;
    Notify(&done.hdr);
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    if (!IsItem(item) || item->quiet)
        return FALSE;
    std::vector<HTREEITEM> ancestors;
    for (HTREEITEM up = item->parent; up && up != m_root.get(); up = up->parent)
        ancestors.push_back(up);
    // Collected from the bottom up and opened from the top down, so each ancestor is reachable in
    // the view when its turn comes.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if (!((*it)->state & TVIS_EXPANDED))
            Expand(*it, TVE_EXPAND);
    // Expanding runs handlers that may delete the item, so it is tested again before the view
    // scrolls to it.
    if (IsItem(item))
        m_view->scrollTo(m_model->IndexOf(item));
    return TRUE;
}

void CTreeCtrl::SortLevel(TREEITEM_RECORD* parent, const std::function<bool(HTREEITEM, HTREEITEM)>& less)
{
    if (parent->children.size() < 2)
        return;
    m_model->Reorder([&] {
        // Stable, so items that compare equal keep their order. The rows are renumbered inside the
        // change, as Reorder requires.
        std::stable_sort(parent->children.begin(), parent->children.end(), less);
        Renumber(parent);
    });
}

BOOL CTreeCtrl::SortChildrenCB(HTREEITEM parent, PFNTVCOMPARE compare, LPARAM value)
{
    TREEITEM_RECORD* level = Parent(parent);
    if (!compare || (level != m_root.get() && !IsItem(level)))
        return FALSE;
    // The callback sees the items' lParam values, not their handles; a negative answer puts the
    // first ahead of the second.
    SortLevel(level, [&](HTREEITEM a, HTREEITEM b) { return compare(a->lParam, b->lParam, value) < 0; });
    return TRUE;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM parent)
{
    TREEITEM_RECORD* level = Parent(parent);
    if (level != m_root.get() && !IsItem(level))
        return FALSE;
    // Each comparison fetches both texts, so for callback items it costs two notices.
    SortLevel(level, [&](HTREEITEM a, HTREEITEM b) {
        const std::u16string ta = GetItemText(a);
        const std::u16string tb = GetItemText(b);
        return QString::compare(QString::fromUtf16(ta.data(), static_cast<qsizetype>(ta.size())),
                                QString::fromUtf16(tb.data(), static_cast<qsizetype>(tb.size())),
                                Qt::CaseInsensitive) < 0;
    });
    return TRUE;
}

// Geometry.

int CTreeCtrl::GetItemHeight() const { return std::max(kIconSize + 2, m_view->fontMetrics().height() + 2); }

UINT CTreeCtrl::GetIndent() const { return static_cast<UINT>(m_view->indentation()); }
void CTreeCtrl::SetIndent(UINT indent) { m_view->setIndentation(static_cast<int>(indent)); }

// Counts whole standard rows: 100 pixels at 18 per row give 5. Taller rows with an integral above
// 1 are not taken into account.
int CTreeCtrl::GetVisibleCount() const { return m_view->viewport()->height() / std::max(1, GetItemHeight()); }

int CTreeCtrl::GetScrollPos(int bar) const
{
    return bar == 0 ? m_view->horizontalScrollBar()->value() : m_view->verticalScrollBar()->value();
}

QRect CTreeCtrl::RowRect(HTREEITEM item) const
{
    // An item under a collapsed parent has no row and gives an invalid rectangle. The result is in
    // viewport coordinates.
    if (!IsItem(item) || !IsVisible(item))
        return {};
    return m_view->visualRect(m_model->IndexOf(item));
}

// Painting, hit testing and the label editor all take the label's place from here, so they agree.
// With state images and icons it starts 16 + 19 = 35 pixels into the cell. Its height is one
// standard row, even in a taller cell.
QRect CTreeCtrl::TextRect(HTREEITEM item, const QRect& cell) const
{
    const std::u16string text = GetItemText(item);
    const int width =
        m_view->fontMetrics().horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    const int height = GetItemHeight();
    return QRect(cell.left() + StateCellWidth() + IconCellWidth(), cell.top(), width + 2 * kLabelPadding, height);
}

int CTreeCtrl::StateCellWidth() const { return m_stateImages.isNull() ? 0 : kIconSize; }

// The cell vanishes only for an own list that is empty. With the system's icons it is always
// there.
int CTreeCtrl::IconCellWidth() const { return m_ownImages && m_images.empty() ? 0 : kIconSize + kIconGap; }

void CTreeCtrl::SetImageList(std::vector<QIcon> icons)
{
    m_images = std::move(icons);
    m_ownImages = true;
    // The list may change the width of the icon cell, and with it each row's size, so a new layout
    // is needed and not just a repaint.
    m_view->doItemsLayout();
    m_view->viewport()->update();
}

void CTreeCtrl::UseSystemImageList()
{
    m_images.clear();
    m_ownImages = false;
    m_view->doItemsLayout();
    m_view->viewport()->update();
}

void CTreeCtrl::SetStateImageList(const QImage& strip)
{
    m_stateImages = strip;
    m_view->doItemsLayout();
    m_view->viewport()->update();
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const
{
    if (!rect)
        return FALSE;
    const QRect cell = RowRect(item);
    // An item hidden under a collapsed parent gives an empty rectangle and FALSE. Otherwise the
    // full form spans at least the viewport's width and the text form only the label.
    if (!cell.isValid() || cell.isEmpty()) {
        *rect = RECT{};
        return FALSE;
    }
    if (textOnly)
        *rect = ToRect(TextRect(item, cell));
    else
        *rect = RECT{0, cell.top(), std::max(m_view->viewport()->width(), cell.right() + 1), cell.bottom() + 1};
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const
{
    if (!info)
        return nullptr;
    info->hItem = nullptr;
    // The row is looked up at x = 0, by height alone, so points beside the label find it too. The
    // real x then decides which part was hit.
    const QModelIndex index = m_view->indexAt(QPoint(0, info->pt.y));
    if (!index.isValid()) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    HTREEITEM item = CTreeViewModel::ItemOf(index);
    const QRect cell = m_view->visualRect(index);
    const QRect text = TextRect(item, cell);
    const int x = info->pt.x;
    // The parts run from left to right. With the cell at 40, an indentation of 19, icons and no
    // state images, x from 21 to 39 is the button if the item has children, 40 to 58 the icon, and
    // from 59 the label; beyond the label comes TVHT_ONITEMRIGHT. Left of 21 it is indent.
    if (x < cell.left())
        info->flags = x >= cell.left() - m_view->indentation() && ItemHasChildren(item) ? TVHT_ONITEMBUTTON
                                                                                         : TVHT_ONITEMINDENT;
    else if (x < cell.left() + StateCellWidth())
        info->flags = (item->state & TVIS_STATEIMAGEMASK) != 0 ? TVHT_ONITEMSTATEICON : TVHT_ONITEMINDENT;
    else if (x < cell.left() + StateCellWidth() + IconCellWidth())
        info->flags = TVHT_ONITEMICON;
    else if (x <= text.right())
        info->flags = TVHT_ONITEMLABEL;
    else
        info->flags = TVHT_ONITEMRIGHT;
    info->hItem = item;
    return item;
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const
{
    TVHITTESTINFO info;
    info.pt = point;
    HTREEITEM item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

// Colours.

COLORREF CTreeCtrl::SetBkColor(COLORREF colour)
{
    const COLORREF old = m_bkColour;
    m_bkColour = colour;
    // PaintItem fills little more than the label, so the rest of the background comes from the
    // view's palette and has to change with it. CLR_DEFAULT brings back the application's colour.
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, colour == CLR_DEFAULT ? QApplication::palette().color(QPalette::Base)
                                                           : ToQColor(colour));
    m_view->setPalette(palette);
    m_view->viewport()->update();
    return old;
}

COLORREF CTreeCtrl::SetTextColor(COLORREF colour)
{
    const COLORREF old = m_textColour;
    m_textColour = colour;
    m_view->viewport()->update();
    return old;
}

COLORREF CTreeCtrl::SetLineColor(COLORREF colour)
{
    const COLORREF old = m_lineColour;
    m_lineColour = colour;
    return old;
}

// Label editing.

QLineEdit* CTreeCtrl::EditLabel(HTREEITEM item)
{
    // A request made while an edit is ending, as from a TVN_ENDLABELEDITW handler, is put off: the
    // old editor is still in place. EndEditLabelNow opens the item when it has finished.
    if (m_ending) {
        m_reopenItem = item;
        return nullptr;
    }
    if (m_editor)
        EndEditLabelNow(FALSE);
    if (!IsItem(item))
        return nullptr;
    // A hidden item has no rectangle to put the editor on, so its ancestors are opened first. If
    // one stays closed, no editor appears.
    EnsureVisible(item);
    const QRect cell = RowRect(item);
    if (!cell.isValid())
        return nullptr;
    auto* editor = new QLineEdit(m_view->viewport());
    const std::u16string text = GetItemText(item);
    editor->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    // Set after the text, so a label longer than the limit is cut in the editor. A limit of 0 or
    // less means the default of 259.
    editor->setMaxLength(m_editLimit > 0 ? m_editLimit : kTextBuffer - 1);
    editor->setFrame(true);
    const QRect label = TextRect(item, cell);
    // Reaches to 2 pixels before the viewport's right edge, but is at least 40 pixels wider than
    // the label. For a label at 60, 80 wide, in a viewport of 300, that is the larger of 120 and
    // 238.
    editor->setGeometry(label.left(), cell.top(),
                        std::max(label.width() + 40, m_view->viewport()->width() - label.left() - 2),
                        std::max(cell.height(), editor->sizeHint().height()));
    // Set before the notice, so that a handler can already reach the editor, for instance through
    // LimitEditText.
    m_editor = editor;
    m_editItem = item;
    NMTVDISPINFOW begin;
    begin.hdr.code = TVN_BEGINLABELEDITW;
    begin.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
    begin.item.hItem = item;
    begin.item.lParam = item->lParam;
    begin.item.state = item->state;
    std::u16string copy = text;
    begin.item.pszText = copy.data();
    // Besides refusing, the handler may have ended this edit or begun another. The members are
    // cleared only if they still name this editor, so that a newer edit is left alone.
    if (Notify(&begin.hdr) != 0 || m_editor != editor) {
        if (m_editor == editor) {
            m_editor = nullptr;
            m_editItem = nullptr;
        }
        editor->deleteLater();
        return nullptr;
    }
    // Installed only after the edit was accepted, so earlier keys and focus changes do not reach
    // the control. The filter is the editor's child and goes with it.
    editor->installEventFilter(new orquil::widgets::CLabelEditFilter(this, editor));
    editor->selectAll();
    editor->show();
    editor->setFocus();
    return editor;
}

void CTreeCtrl::LimitEditText(int characters)
{
    m_editLimit = characters;
    if (m_editor)
        m_editor->setMaxLength(characters > 0 ? characters : kTextBuffer - 1);
}

BOOL CTreeCtrl::EndEditLabelNow(BOOL cancel)
{
    if (!m_editor || m_ending)
        return FALSE;
    // Stops a second end from inside the notice, such as one caused by a focus loss, and makes
    // EditLabel put off new requests.
    m_ending = true;
    QLineEdit* editor = m_editor;
    HTREEITEM item = m_editItem;
    const std::u16string text = editor->text().toStdU16String();
    std::u16string copy = text;
    NMTVDISPINFOW end;
    end.hdr.code = TVN_ENDLABELEDITW;
    end.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
    end.item.hItem = item;
    end.item.lParam = IsItem(item) ? item->lParam : 0;
    // A null text tells the handler that the edit was cancelled.
    end.item.pszText = cancel ? nullptr : copy.data();
    end.item.cchTextMax = static_cast<int>(copy.size() + 1);
    // Here a nonzero answer means consent, and the control then stores the text itself. A callback
    // item's text belongs to its handler, so nothing is stored for it. What the handler writes
    // into copy has no effect.
    const LRESULT accepted = IsItem(item) ? Notify(&end.hdr) : 0;
    if (!cancel && accepted && IsItem(item) && !item->textCallback)
        item->text = text;
    m_editor = nullptr;
    m_editItem = nullptr;
    editor->removeEventFilter(editor);
    editor->hide();
    editor->deleteLater();
    m_ending = false;
    if (IsItem(item))
        m_model->ItemChanged(item);
    m_view->viewport()->update();
    // The request is taken out before it is served, so it is served once. m_ending must be false
    // by now, or EditLabel would only put it off again. Without a request the focus goes back to
    // the view.
    if (HTREEITEM reopen = std::exchange(m_reopenItem, nullptr); IsItem(reopen))
        EditLabel(reopen);
    else if (!m_editor && m_view->isVisible())
        m_view->setFocus();
    return TRUE;
}

void CTreeCtrl::SetRedraw(BOOL redraw)
{
    m_redraw = redraw;
    m_view->setUpdatesEnabled(redraw != FALSE);
    m_view->viewport()->setUpdatesEnabled(redraw != FALSE);
    // Updates asked for while drawing was off were dropped, so one repaint catches up.
    if (redraw)
        m_view->viewport()->update();
}

LRESULT CTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETREDRAW) {
        SetRedraw(wParam != 0);
        return 0;
    }
    // Runs before CWnd handles the message, while the items are still there.
    if (message == WM_DESTROY)
        OnTreeDestroy();
    return CWnd::WindowProc(message, wParam, lParam);
}

// Sends a notice and waits for the answer. OnNotify comes first and, by returning true, keeps it
// from the parent window; otherwise the parent gets WM_NOTIFY. With nobody to ask the answer is 0,
// which lets selecting, expanding and starting an edit go ahead, but does not accept an edited
// text. Handlers may insert or delete items before this returns, so callers have to test their
// handles again.
LRESULT CTreeCtrl::Notify(NMHDR* header) const
{
    // Const readers such as GetItemText also have to ask handlers, hence the cast.
    auto* self = const_cast<CTreeCtrl*>(this);
    if (m_destroying)
        return 0;
    header->hwndFrom = GetSafeHwnd();
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    LRESULT result = 0;
    if (self->OnNotify(header, &result))
        return result;
    HWND parent = parentWidget() ? orquil::widgets::HandleFromWidget(parentWidget()) : nullptr;
    if (!parent || !GetSafeHwnd())
        return 0;
    return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

// Painting.

void CTreeCtrl::OnViewPaintBegin()
{
    if (m_destroying)
        return;
    QPainter none;
    NMCUSTOMDRAW cd;
    cd.hdr.code = NM_CUSTOMDRAW;
    cd.dwDrawStage = CDDS_PREPAINT;
    const QRect client = m_view->viewport()->rect();
    cd.rc = ToRect(client);
    auto* header = reinterpret_cast<NMHDR*>(&cd);
    // The tree's larger structure is sent, because a handler of NM_CUSTOMDRAW expects it behind
    // the header. The answer is kept for this pass: without CDRF_NOTIFYITEMDRAW, PaintItem sends
    // no item prepaint notice.
    NMTVCUSTOMDRAW tv;
    tv.nmcd = cd;
    m_paintRequest = Notify(reinterpret_cast<NMHDR*>(&tv));
    (void)header;
}

void CTreeCtrl::PaintItem(QPainter* painter, const QStyleOptionViewItem& option, HTREEITEM item)
{
    if (!IsItem(item))
        return;
    const QRect cell = option.rect;
    // The label editor counts as focus in the tree, or the caret's highlight would go while its
    // item is renamed.
    const bool focused = m_view->hasFocus() || (m_editor && m_editor->hasFocus());
    const bool isCaret = item == m_caret;
    const bool dropped = item == m_dropHilite;
    // While a drop target is highlighted the caret's highlight is withheld, so only one row looks
    // selected.
    const bool showSelection = (isCaret && (focused || (m_style & TVS_SHOWSELALWAYS)) && !m_dropHilite) || dropped;
    const QPalette& palette = QApplication::palette();
    const QColor base = m_bkColour == CLR_DEFAULT ? palette.color(QPalette::Base) : ToQColor(m_bkColour);
    const QColor text = m_textColour == CLR_DEFAULT ? palette.color(QPalette::Text) : ToQColor(m_textColour);

    CDC dc(painter);
    NMTVCUSTOMDRAW cd;
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.hdc = &dc;
    cd.nmcd.rc = RECT{0, cell.top(), std::max(m_view->viewport()->width(), cell.right() + 1), cell.bottom() + 1};
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
    cd.nmcd.uItemState = (isCaret ? CDIS_SELECTED : 0) | (isCaret && focused ? CDIS_FOCUS : 0) |
                         (item == m_hot ? CDIS_HOT : 0);
    cd.nmcd.lItemlParam = item->lParam;
    // The colours are offered to the handler in cd and read back from there for drawing, so it can
    // change them.
    cd.clrText = showSelection ? ToColorRef(palette.color(QPalette::HighlightedText)) : ToColorRef(text);
    cd.clrTextBk = showSelection ? ToColorRef(palette.color(QPalette::Highlight)) : ToColorRef(base);
    // Shows afterwards whether the handler chose another background. A row that is not highlighted
    // is filled only then; otherwise the view's base colour shows through.
    const COLORREF defaultBk = cd.clrTextBk;
    cd.iLevel = Depth(item);
    LRESULT request = CDRF_DODEFAULT;
    if (m_paintRequest & CDRF_NOTIFYITEMDRAW)
        request = Notify(reinterpret_cast<NMHDR*>(&cd));
    if (!(request & CDRF_SKIPDEFAULT)) {
        TVITEMW shown;
        FillItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_TEXT, shown);
        // The index sits in the bits from 12 up, and 0 means no picture. A state of 0x2000 gives
        // 2, taken from x = 32 of the strip, which must be at least 48 pixels wide.
        if (const UINT stateIndex = (item->state & TVIS_STATEIMAGEMASK) >> 12;
            stateIndex != 0 && !m_stateImages.isNull() && static_cast<int>(stateIndex + 1) * kIconSize <= m_stateImages.width())
            painter->drawImage(QPoint(cell.left(), cell.top() + (cell.height() - kIconSize) / 2), m_stateImages,
                               QRect(static_cast<int>(stateIndex) * kIconSize, 0, kIconSize, kIconSize));
        const QRect icon(cell.left() + StateCellWidth() + 1, cell.top() + (cell.height() - kIconSize) / 2, kIconSize,
                         kIconSize);
        if (m_imageBkColour != CLR_DEFAULT && IconCellWidth() > 0)
            painter->fillRect(icon, ToQColor(m_imageBkColour));
        const int index = isCaret ? shown.iSelectedImage : shown.iImage;
        // An index outside the own list draws nothing, but the cell keeps its width, so the labels
        // stay in line.
        if (!m_ownImages)
            IconForIndex(index).paint(painter, icon);
        else if (index >= 0 && index < static_cast<int>(m_images.size()))
            m_images[static_cast<std::size_t>(index)].paint(painter, icon);
        // Painted into the same square as the icon, so it has to come after it.
        if (const UINT overlay = (item->state & TVIS_OVERLAYMASK) >> 8; overlay != 0 && IconCellWidth() > 0)
            OverlayIcon(static_cast<int>(overlay)).paint(painter, icon);
        const QRect label = TextRect(item, cell);
        if (showSelection || cd.clrTextBk != defaultBk)
            painter->fillRect(label, ToQColor(cd.clrTextBk));
        painter->save();
        painter->setFont(option.font);
        painter->setPen(ToQColor(cd.clrText));
        const std::u16string caption = GetItemText(item);
        painter->drawText(label.adjusted(kLabelPadding, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
        painter->restore();
        // Marks a focused caret whose highlight is withheld for a drop target. The rectangle is
        // one pixel smaller because drawRect puts its right and bottom lines one pixel outside.
        if (isCaret && focused && !showSelection)
            painter->drawRect(label.adjusted(0, 0, -1, -1));
    }
    if (request & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.hdr = NMHDR{};
        cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        Notify(reinterpret_cast<NMHDR*>(&cd));
    }
}

// Input.

void CTreeCtrl::OnViewMousePress(QMouseEvent* event)
{
    if (m_destroying)
        return;
    m_view->setFocus(Qt::MouseFocusReason);
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    // Has to stay a named local: it covers the handlers called until the method returns.
    orquil::widgets::CEventKeyState state(event->modifiers(), event->buttons());
    // A drag's own loop takes the release of its button: a new press starts afresh.
    m_dragCandidate = nullptr;
    m_dragBegan = false;
    if (event->button() != Qt::LeftButton) {
        if (event->button() == Qt::RightButton) {
            // The menu waits for the release: the press may start a drag instead.
            UINT rightFlags = 0;
            if (HTREEITEM item = HitTest(point, &rightFlags); item && (rightFlags & TVHT_ONITEM))
                ArmDrag(item, Qt::RightButton, point);
            m_lastClick = point;
            // A release counts as a right click only if its press was seen here.
            m_rightPressed = true;
        }
        return;
    }
    if (OnTreeLButtonDown(0, point))
        return;
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    // The press alone does not select; the release does, if it lands on this same item. Only the
    // expand button acts at once.
    m_pressed = item;
    if (item && (flags & TVHT_ONITEMBUTTON))
        Expand(item, TVE_TOGGLE);
    else if (item && (flags & TVHT_ONITEM))
        ArmDrag(item, Qt::LeftButton, point);
}

void CTreeCtrl::ArmDrag(HTREEITEM item, Qt::MouseButton button, POINT point)
{
    m_dragCandidate = item;
    m_dragButton = button;
    m_dragFrom = point;
}

BOOL CTreeCtrl::BeginDragFrom(POINT point, Qt::MouseButtons buttons)
{
    HTREEITEM item = m_dragCandidate;
    // The button that armed the drag must still be held, and the item may have been deleted since
    // the press.
    if (!item || !(buttons & m_dragButton) || !IsItem(item) || (m_style & TVS_DISABLEDRAGDROP))
        return FALSE;
    // Compares squares, so the distance counts in every direction: with a drag distance of 10, a
    // move by 6 and 8 (36 + 64 = 100) starts the drag, one by 6 and 7 (85) does not.
    const int dx = point.x - m_dragFrom.x;
    const int dy = point.y - m_dragFrom.y;
    if (dx * dx + dy * dy < QApplication::startDragDistance() * QApplication::startDragDistance())
        return FALSE;
    const bool right = m_dragButton == Qt::RightButton;
    // Cleared before the notice, whose handler may run a drag loop of its own; moves arriving
    // meanwhile must not start a second drag.
    m_dragCandidate = nullptr;
    // The press becomes a drag: its release selects nothing.
    m_pressed = nullptr;
    m_dragBegan = true;
    NMTREEVIEWW info;
    info.hdr.code = right ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW;
    info.action = 0;
    FillItem(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE, info.itemNew);
    info.itemNew.hItem = item;
    // The place of the press, not of the mouse now, so the handler learns where the item was
    // grabbed.
    info.ptDrag = m_dragFrom;
    Notify(&info.hdr);
    return TRUE;
}

void CTreeCtrl::OnViewMouseRelease(QMouseEvent* event)
{
    if (m_destroying)
        return;
    if (event->button() == m_dragButton)
        m_dragCandidate = nullptr;
    // A press that became a drag is no click.
    const bool dragged = event->button() == m_dragButton && std::exchange(m_dragBegan, false);
    if (event->button() == Qt::RightButton) {
        // The flag is taken back in either case, so a press that became a drag leaves nothing
        // behind for the next release.
        if (std::exchange(m_rightPressed, false) && !dragged) {
            NMHDR header;
            header.code = NM_RCLICK;
            Notify(&header);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (dragged) {
        m_pressed = nullptr;
        return;
    }
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    orquil::widgets::CEventKeyState state(event->modifiers(), event->buttons());
    if (OnTreeLButtonUp(0, point)) {
        m_pressed = nullptr;
        return;
    }
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    // Taken out before the notice, so one press can select at most once.
    HTREEITEM pressed = std::exchange(m_pressed, nullptr);
    m_lastClick = point;
    // The press has already toggled the item, so its release is no click.
    if (flags & TVHT_ONITEMBUTTON)
        return;
    NMHDR header;
    header.code = NM_CLICK;
    if (Notify(&header) != 0)
        return;
    // The NM_CLICK handler may have deleted the item; Select tests the handle itself. The space
    // right of the label selects too, although it neither starts a drag nor toggles on a double
    // click.
    if (item && item == pressed && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)))
        Select(item, TVGN_CARET, TVC_BYMOUSE);
}

void CTreeCtrl::OnViewDoubleClick(QMouseEvent* event)
{
    if (m_destroying)
        return;
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    m_lastClick = point;
    NMHDR header;
    header.code = NM_DBLCLK;
    if (Notify(&header) != 0)
        return;
    // Expand tests the handle again after the handler. The release that follows a double click
    // selects nothing, because the first release has emptied m_pressed.
    if (item && (flags & TVHT_ONITEM))
        Expand(item, TVE_TOGGLE);
}

void CTreeCtrl::OnViewMouseMove(QMouseEvent* event)
{
    if (m_destroying)
        return;
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    orquil::widgets::CEventKeyState state(event->modifiers(), event->buttons());
    WPARAM flags = 0;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    // The move that starts a drag is not reported as a plain move as well.
    if (m_dragCandidate && BeginDragFrom(point, event->buttons()))
        return;
    OnTreeMouseMove(static_cast<UINT>(flags), point);
}

void CTreeCtrl::OnViewLeave()
{
    if (!m_destroying)
        OnTreeMouseLeave();
}

void CTreeCtrl::OnViewScrolled()
{
    if (!m_destroying)
        OnTreeScroll();
}

void CTreeCtrl::OnViewFocus(bool gained)
{
    if (m_destroying)
        return;
    // The caret's highlight depends on the focus, so it has to be drawn again.
    m_view->viewport()->update();
    OnTreeFocus(gained ? TRUE : FALSE);
}

void CTreeCtrl::OnViewCurrentChanged(HTREEITEM item)
{
    if (m_destroying || m_syncingCurrent || item == m_caret)
        return;
    // The view moves its current index on its own (when it gains the focus, for one): the caret
    // is the control's, so the view follows it back.
    m_syncingCurrent = true;
    m_view->setCurrentIndex(m_model->IndexOf(m_caret));
    m_syncingCurrent = false;
}

bool CTreeCtrl::OnViewKey(QKeyEvent* event)
{
    if (m_destroying)
        return true;
    const int vk = orquil::widgets::VirtualKeyFromQtKey(event->key());
    orquil::widgets::NoteKeyState(vk, true);
    orquil::widgets::CEventKeyState state(event->modifiers(), Qt::NoButton);
    // The subclass sees the key before the control's own handling and uses it up by returning
    // true.
    if (OnTreeKeyDown(vk))
        return true;
    HTREEITEM caret = m_caret;
    // Answers true even with nowhere to go, as on the last row, so that QTreeView does not move
    // its own current index instead.
    auto move = [&](HTREEITEM to) {
        if (to)
            Select(to, TVGN_CARET, TVC_BYKEYBOARD);
        return true;
    };
    switch (event->key()) {
    // Without a caret, Up and Down both start at the first top-level item.
    case Qt::Key_Up:
        return move(caret ? PrevVisible(caret) : GetRootItem());
    case Qt::Key_Down:
        return move(caret ? NextVisible(caret) : GetRootItem());
    case Qt::Key_Home:
        return move(GetRootItem());
    case Qt::Key_End:
        return move(GetNextItem(nullptr, TVGN_LASTVISIBLE));
    // Left closes an open item and otherwise goes to its parent, so pressing it twice on an open
    // item first collapses it and then moves up. Right mirrors this with opening and the first
    // child.
    case Qt::Key_Left:
        if (!caret)
            return true;
        if (caret->state & TVIS_EXPANDED)
            Expand(caret, TVE_COLLAPSE);
        else
            move(GetParentItem(caret));
        return true;
    case Qt::Key_Right:
        if (!caret)
            return true;
        if (!(caret->state & TVIS_EXPANDED) && ItemHasChildren(caret))
            Expand(caret, TVE_EXPAND);
        else
            move(GetChildItem(caret));
        return true;
    case Qt::Key_Plus:
        if (caret)
            Expand(caret, TVE_EXPAND);
        return true;
    case Qt::Key_Minus:
        if (caret)
            Expand(caret, TVE_COLLAPSE);
        return true;
    case Qt::Key_F2:
        if (caret && (m_style & TVS_EDITLABELS))
            EditLabel(caret);
        return true;
    // Other keys go on to QTreeView. If it moves its current index, OnViewCurrentChanged sets it
    // back to the caret.
    default:
        return false;
    }
}
