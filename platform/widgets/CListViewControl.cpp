/*
 * Shows one list through two Qt views, an icon view and a report view, which share a model, a
 * selection and a delegate, so switching the style keeps the selection. The model stores only the
 * item count and the columns; texts are fetched from the control when a view asks for them. Input
 * arrives at the views, is turned into OnList... calls on the control, and falls through to Qt
 * where the control does not take it. Painting follows the same path: the control may draw an item
 * itself, the delegate draws it otherwise, and an overlay and a cache hint follow.
 */
#include "platform/widgets/CListViewControl.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace orquil::widgets {
namespace {

// Combines the buttons held during the event with Shift and Control. During a left press with
// Control down the result is MK_LBUTTON | MK_CONTROL; the middle button adds nothing.
UINT ListViewMouseFlags(const QMouseEvent* event)
{
    UINT flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

} // namespace

/// Shared input and painting of both views. Outside the anonymous namespace: the two views,
/// named in the header, derive from it.
template <class Base> class ListViewInput : public Base {
public:
    explicit ListViewInput(CListViewControl* owner) : Base(owner), m_owner(owner) {}

protected:
    CListViewControl* m_owner;

    void keyPressEvent(QKeyEvent* e) override
    {
        if (!TakeKey(e))
            Base::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (!TakePress(e))
            Base::mousePressEvent(e);
    }
    // The event is not passed to the base view, so Qt's own double-click handling and its signals
    // do not run.
    void mouseDoubleClickEvent(QMouseEvent* e) override { TakeDoubleClick(e); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        TakeMove(e);
        Base::mouseMoveEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        if (!TakeKeyUp(e))
            Base::keyReleaseEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override { TakeContextMenu(e); }
    bool viewportEvent(QEvent* e) override
    {
        if (TakeViewportEvent(e))
            return true;
        return Base::viewportEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // The control is told of the wheel but has no say in it; the view scrolls in either case.
        TakeWheel(e);
        Base::wheelEvent(e);
    }
    // Replaces Qt's drag: no QDrag is started here, and the control alone decides what a drag
    // does.
    void startDrag(Qt::DropActions) override { m_owner->OnListBeginDrag(); }
    void paintEvent(QPaintEvent* e) override
    {
        // This call comes before the redraw test, so it is made even while redrawing is off and
        // nothing gets painted.
        m_owner->OnListBeforePaint();
        if (!m_owner->IsRedrawOn())
            return;
        Base::paintEvent(e);
        // The overlay opens its own painter on the viewport, so it must wait until the base has
        // finished painting, and it must stay inside paintEvent, where Qt allows such painting.
        PaintOver();
        m_owner->ReportCacheHint();
    }
    void focusInEvent(QFocusEvent* e) override
    {
        Base::focusInEvent(e);
        m_owner->OnListFocus(TRUE);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        Base::focusOutEvent(e);
        m_owner->OnListFocus(FALSE);
    }

    bool TakeKey(QKeyEvent* event)
    {
        // The object is named so that it lives until the method returns and spans the calls to the
        // control; an unnamed temporary would end on this line.
        const CEventKeyState state(event->modifiers(), QGuiApplication::mouseButtons());
        const int vk = VirtualKeyFromQtKey(event->key());
        // OnListReturn gives no answer, so this key counts as taken and does not reach the Qt
        // view.
        if (vk == 0x0D) {
            m_owner->OnListReturn();
            return true;
        }
        // A key with no virtual key code skips this call but may still count as a character below.
        // The second argument is 1 for an auto-repeated press and 0 for the first.
        if (vk && m_owner->OnListKeyDown(static_cast<UINT>(vk), event->isAutoRepeat() ? 1U : 0U, 0))
            return true;
        const QString text = event->text();
        // Only a single printable UTF-16 unit typed without Control or Alt is offered as a
        // character. A space is left to the view, and so is text of two units, such as a surrogate
        // pair.
        if (text.size() == 1 && text[0].isPrint() && text[0] != u' ' &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return m_owner->OnListChar(static_cast<char16_t>(text[0].unicode())) != FALSE;
        return false;
    }
    bool TakePress(QMouseEvent* event)
    {
        const CEventKeyState state(event->modifiers(), event->buttons());
        const QPoint p = event->position().toPoint();
        if (event->button() == Qt::RightButton) {
            m_owner->OnListRButtonDown(ListViewMouseFlags(event), POINT{p.x(), p.y()});
            // The control hears of the right press first, and the view then still gets it, so Qt's
            // own handling of the press goes ahead.
            return false;
        }
        if (event->button() != Qt::LeftButton)
            return false;
        return m_owner->OnListLButtonDown(ListViewMouseFlags(event), POINT{p.x(), p.y()}) != FALSE;
    }
    void TakeMove(QMouseEvent* event)
    {
        const CEventKeyState state(event->modifiers(), event->buttons());
        const QPoint p = event->position().toPoint();
        m_owner->OnListMouseMove(ListViewMouseFlags(event), POINT{p.x(), p.y()});
    }
    bool TakeKeyUp(QKeyEvent* event)
    {
        const CEventKeyState state(event->modifiers(), QGuiApplication::mouseButtons());
        const int vk = VirtualKeyFromQtKey(event->key());
        // While a key is held, Qt may send releases marked as auto-repeat. They are left out, so
        // the control hears one key-up when the key is really let go.
        return vk && !event->isAutoRepeat() && m_owner->OnListKeyUp(static_cast<UINT>(vk)) != FALSE;
    }
    void TakeContextMenu(QContextMenuEvent* event)
    {
        const CEventKeyState state(event->modifiers(), QGuiApplication::mouseButtons());
        const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
        m_owner->OnListContextMenu(POINT{event->pos().x(), event->pos().y()}, keyboard ? TRUE : FALSE);
        event->accept();
    }
    /// The viewport's leave and tool-tip requests; true when taken.
    bool TakeViewportEvent(QEvent* event)
    {
        if (event->type() == QEvent::Leave) {
            m_owner->OnListMouseLeave();
            // Not taken, so that the base view can also clear its own hover state.
            return false;
        }
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const CEventKeyState state(QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons());
        // Over empty space the row is -1; the text then stays empty and a tip still on screen is
        // hidden.
        const int item = this->indexAt(help->pos()).row();
        const std::u16string text =
            item >= 0 ? m_owner->GetListInfoTip(item, POINT{help->pos().x(), help->pos().y()}) : std::u16string();
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), this->viewport());
        // Taken even when there is no text, which keeps Qt from looking up a tool tip of its own.
        return true;
    }
    void TakeDoubleClick(QMouseEvent* event)
    {
        const CEventKeyState state(event->modifiers(), event->buttons());
        const QPoint p = event->position().toPoint();
        // The row is -1 when the double-click hits no item, so the control must expect that value.
        m_owner->OnListItemDoubleClick(this->indexAt(p).row(), POINT{p.x(), p.y()});
    }
    void TakeWheel(QWheelEvent* event)
    {
        const CEventKeyState state(event->modifiers(), event->buttons());
        UINT flags = 0;
        if (event->modifiers() & Qt::ShiftModifier)
            flags |= MK_SHIFT;
        if (event->modifiers() & Qt::ControlModifier)
            flags |= MK_CONTROL;
        // The delta is in Qt's units of an eighth of a degree, so a common wheel step of 15
        // degrees arrives as 120 or -120.
        m_owner->OnListMouseWheel(event->angleDelta().y(), flags);
    }
    void PaintOver()
    {
        QPainter painter(this->viewport());
        m_owner->DrawOverlay(painter, this->viewport()->rect());
    }
};

class CListViewIconView : public ListViewInput<QListView> {
public:
    explicit CListViewIconView(CListViewControl* owner) : ListViewInput<QListView>(owner) {}
    // The qualified call goes straight to QListView and past the override in ListViewInput. A
    // plain keyPressEvent would offer the key to the control again and could recurse without end.
    // CallPress does the same for the mouse.
    void CallKey(QKeyEvent* e) { QListView::keyPressEvent(e); }
    void CallPress(QMouseEvent* e) { QListView::mousePressEvent(e); }
};

class CListViewReportView : public ListViewInput<QTreeView> {
public:
    explicit CListViewReportView(CListViewControl* owner) : ListViewInput<QTreeView>(owner) {}
    void CallKey(QKeyEvent* e) { QTreeView::keyPressEvent(e); }
    void CallPress(QMouseEvent* e) { QTreeView::mousePressEvent(e); }
};

int CListViewModel::rowCount(const QModelIndex& parent) const
{
    // Items have no children. A valid parent must give 0, or the tree view would take the list for
    // a nested one.
    return parent.isValid() ? 0 : m_count;
}

int CListViewModel::columnCount(const QModelIndex& parent) const
{
    // At least one column remains even without titles; otherwise index(row, 0) would be invalid
    // and the icon and list styles would have nothing to show.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(m_titles.size()));
}

QVariant CListViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdU16String(m_owner->GetDispText(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) {
        const int column = index.column();
        // The alignment list may be shorter than the title list; a column beyond its end gets 0
        // and is aligned left.
        const int a = column < static_cast<int>(m_alignments.size()) ? m_alignments[static_cast<size_t>(column)] : 0;
        const Qt::Alignment h = a == LVCFMT_RIGHT ? Qt::AlignRight : a == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    return {};
}

QVariant CListViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_titles.size()))
        return {};
    return QString::fromStdU16String(m_titles[static_cast<size_t>(section)]);
}

Qt::ItemFlags CListViewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Qt drags only items whose flags allow it, so startDrag depends on this flag as well as on
    // setDragEnabled.
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

void CListViewModel::Reset(int count)
{
    beginResetModel();
    m_count = std::max(0, count);
    endResetModel();
}

void CListViewModel::SetColumns(std::vector<std::u16string> titles, std::vector<int> alignments)
{
    // Changing the columns is a full model reset, so the selection and the current item are lost
    // with it.
    beginResetModel();
    m_titles = std::move(titles);
    m_alignments = std::move(alignments);
    endResetModel();
}

void CListViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    UINT state = 0;
    if (option.state & QStyle::State_Selected)
        state |= LVIS_SELECTED;
    if (option.state & QStyle::State_HasFocus)
        state |= LVIS_FOCUSED;
    // In the report style DrawItem is called for each cell with its column; in the other styles a
    // single call with -1 stands for the whole item.
    const int column = m_owner->GetViewStyle() == LVS_REPORT ? index.column() : -1;
    // Saving and restoring keeps a pen, clip or transform set by DrawItem from leaking into the
    // default painting or the next item.
    painter->save();
    const BOOL drawn = m_owner->DrawItem(*painter, option.rect, index.row(), column, state);
    painter->restore();
    if (!drawn)
        QStyledItemDelegate::paint(painter, option, index);
}

QSize CListViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_owner->GetViewStyle() == LVS_ICON && m_owner->GetIconSpacing().cx > 0)
        return {m_owner->GetIconSpacing().cx, m_owner->GetIconSpacing().cy};
    // The usual hint is kept apart from the height, which a positive m_reportRowHeight replaces in
    // the report style. Because row heights are declared uniform, one height serves the whole
    // report.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_owner->GetViewStyle() == LVS_REPORT && m_owner->m_reportRowHeight > 0)
        size.setHeight(m_owner->m_reportRowHeight);
    return size;
}

} // namespace orquil::widgets

using namespace orquil::widgets;

CListViewControl::CListViewControl(QWidget* parent)
    : CWnd(parent),
      m_model(new CListViewModel(this)),
      m_selection(new QItemSelectionModel(m_model, this)),
      m_iconView(new CListViewIconView(this)),
      m_reportView(new CListViewReportView(this)),
      m_delegate(new CListViewDelegate(this))
{
    // The views do not take ownership of a model or delegate, so the control becomes the parent of
    // both.
    m_model->setParent(this);
    m_delegate->setParent(this);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_iconView),
                                    static_cast<QAbstractItemView*>(m_reportView)}) {
        view->setModel(m_model);
        // This must follow setModel, which gives the view a fresh selection model of its own and
        // would undo the sharing.
        view->setSelectionModel(m_selection);
        view->setItemDelegate(m_delegate);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setFrameShape(QFrame::NoFrame);
        view->setDragEnabled(true);
        // Hover needs every move, not only moves with a button held.
        view->setMouseTracking(true);
    }
    // Uniform sizes let Qt measure one item for the whole list, and batched layout places 2000
    // items at a time, so a long list does not block the UI in a single pass.
    m_iconView->setUniformItemSizes(true);
    m_iconView->setResizeMode(QListView::Adjust);
    m_iconView->setLayoutMode(QListView::Batched);
    m_iconView->setBatchSize(2000);
    m_iconView->setMovement(QListView::Static);
    m_reportView->setRootIsDecorated(false);
    m_reportView->setUniformRowHeights(true);
    m_reportView->setItemsExpandable(false);
    m_reportView->setAllColumnsShowFocus(true);
    m_reportView->header()->setStretchLastSection(false);
    m_reportView->header()->setSectionsMovable(true);
    // Selection and current item are separate in Qt. One click can change both, so
    // OnListItemChanged may run twice for it.
    QObject::connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] { OnListItemChanged(); });
    QObject::connect(m_selection, &QItemSelectionModel::currentChanged, this, [this] { OnListItemChanged(); });
    QHeaderView* header = m_reportView->header();
    // Qt sends sectionResized for each step of a divider drag and also for widths set by code, so
    // this handler can run many times in one drag. SetColumns and SetColumnWidth block the signal
    // around their own changes.
    QObject::connect(header, &QHeaderView::sectionResized, this,
                     [this](int column, int, int width) { OnHeaderEndTrack(column, width); });
    QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
                     [this](int column) { OnHeaderDividerDoubleClick(column); });
    QObject::connect(header, &QHeaderView::sectionClicked, this, [this](int column) { OnListColumnClick(column); });
    // This comes last because it shows one view, hides the other and lays both out, so both must
    // be fully set up.
    SetViewStyle(LVS_ICON);
}

CListViewControl::~CListViewControl()
{
    // The views go while this is still a list control: a focused child left for the base class to
    // delete would first be told it lost focus, and it tells this control, half gone by then.
    delete std::exchange(m_iconView, nullptr);
    delete std::exchange(m_reportView, nullptr);
}

int CListViewControl::GetItemCount() const
{
    return m_model->rowCount();
}

void CListViewControl::SetItemCount(int count)
{
    // With no remembered range, the next paint reports its visible rows again, even if their
    // numbers are the same as before.
    m_hintFrom = m_hintTo = -1;
    // The model reset makes the shared selection model clear itself without signals: selection and
    // focus are gone, but OnListItemChanged is not called for it.
    m_model->Reset(count);
}

UINT CListViewControl::GetItemState(int item, UINT mask) const
{
    if (item < 0 || item >= GetItemCount())
        return 0;
    UINT state = 0;
    const QModelIndex index = m_model->index(item, 0);
    if ((mask & LVIS_SELECTED) && m_selection->isRowSelected(item, {}))
        state |= LVIS_SELECTED;
    if ((mask & LVIS_FOCUSED) && m_selection->currentIndex().row() == item && m_selection->currentIndex().isValid())
        state |= LVIS_FOCUSED;
    (void)index;
    return state;
}

void CListViewControl::SetItemState(int item, UINT state, UINT mask)
{
    const int count = GetItemCount();
    // Item -1 stands for the whole list and affects only the selection; a focus bit in the same
    // call is ignored. In an empty list SelectRange returns without doing anything.
    if (item == -1 && (mask & LVIS_SELECTED)) {
        if (state & LVIS_SELECTED)
            SelectRange(0, count - 1);
        else
            m_selection->clearSelection();
        return;
    }
    if (item < 0 || item >= count)
        return;
    const QModelIndex index = m_model->index(item, 0);
    // The mask names the bits to change and the state gives their values: mask LVIS_SELECTED with
    // state 0 deselects the row and leaves the focus alone.
    if (mask & LVIS_SELECTED)
        m_selection->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                       QItemSelectionModel::Rows);
    if (mask & LVIS_FOCUSED) {
        // NoUpdate moves the current item without touching the selection, which setCurrentIndex
        // would otherwise be free to change.
        if (state & LVIS_FOCUSED)
            m_selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        else if (m_selection->currentIndex().row() == item)
            m_selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
}

void CListViewControl::SelectRange(int from, int to)
{
    const int count = GetItemCount();
    // An empty list must stop here, since clamping to the range 0 to -1 would be undefined.
    if (count == 0)
        return;
    // The ends may come in either order. SelectRange(12, 3) in a list of 10 becomes 3 to 12 and is
    // then cut to 3 to 9. The range is added to what is already selected.
    if (from > to)
        std::swap(from, to);
    from = std::clamp(from, 0, count - 1);
    to = std::clamp(to, 0, count - 1);
    const QItemSelection range(m_model->index(from, 0), m_model->index(to, 0));
    m_selection->select(range, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CListViewControl::DeselectAllItems()
{
    m_selection->clearSelection();
}

int CListViewControl::GetFocusedItem() const
{
    const QModelIndex current = m_selection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::vector<int> CListViewControl::GetSelectedItems() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_selection->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    // Qt keeps ranges in no fixed row order, and several may cover the same row in different
    // columns. Ranges 7 to 8, 2 to 3 and 3 to 3 come out as 2, 3, 7, 8.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CListViewControl::GetSelectedCount() const
{
    // Counts distinct rows by building the whole sorted list, so the cost grows with the
    // selection; avoid calling it for each item of a loop.
    return static_cast<int>(GetSelectedItems().size());
}

void CListViewControl::EnsureVisible(int item)
{
    if (item >= 0 && item < GetItemCount())
        GetActiveView()->scrollTo(m_model->index(item, 0));
}

RECT CListViewControl::GetItemRect(int item) const
{
    if (item < 0 || item >= GetItemCount())
        return {};
    QRect r = GetActiveView()->visualRect(m_model->index(item, 0));
    // visualRect covers just the cell of column 0, so the right edge is moved to the end of the
    // last column. With a header 500 wide scrolled by 40 the edge is 459, and the returned RECT
    // says 460.
    if (m_style == LVS_REPORT && r.isValid())
        r.setRight(m_reportView->header()->length() - 1 - m_reportView->horizontalScrollBar()->value());
    // QRect's right and bottom are the last pixels inside, while those of RECT lie just past them,
    // hence the added 1.
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

int CListViewControl::HitTest(POINT point) const
{
    // The point is in viewport coordinates. In the report style a hit in any column's cell gives
    // its row.
    const QModelIndex index = GetActiveView()->indexAt(QPoint(point.x, point.y));
    return index.isValid() ? index.row() : -1;
}

void CListViewControl::RepaintItem(int item)
{
    if (item >= 0 && item < GetItemCount())
        GetActiveView()->update(m_model->index(item, 0));
}

void CListViewControl::SetViewStyle(int style)
{
    m_style = style;
    if (style == LVS_LIST) {
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setFlow(QListView::TopToBottom);
        m_iconView->setWrapping(true);
        m_iconView->setGridSize({});
    } else if (style == LVS_ICON) {
        m_iconView->setViewMode(QListView::IconMode);
        m_iconView->setFlow(QListView::LeftToRight);
        m_iconView->setWrapping(true);
        // Without a positive spacing an invalid QSize switches the grid off, and items are placed
        // by their size hints.
        m_iconView->setGridSize(m_iconSpacing.cx > 0 ? QSize(m_iconSpacing.cx, m_iconSpacing.cy) : QSize());
        m_iconView->setSpacing(0);
    }
    // A mode switch of the list view turns dragging off for fixed items; drags start here anyway.
    m_iconView->setDragEnabled(true);
    const bool report = style == LVS_REPORT;
    QAbstractItemView* hidden = report ? static_cast<QAbstractItemView*>(m_iconView) : m_reportView;
    QAbstractItemView* shown = report ? static_cast<QAbstractItemView*>(m_reportView) : m_iconView;
    // Read before hiding, because a hidden widget loses the focus and the answer would then be
    // false.
    const bool hadFocus = hidden->hasFocus();
    hidden->hide();
    shown->show();
    if (hadFocus)
        shown->setFocus();
    // Focus given to the control itself passes on to the visible view, so the proxy must follow
    // each switch.
    setFocusProxy(shown);
    LayoutViews();
    // Spacing, row height or style may have changed while this view was hidden, so its items are
    // placed anew.
    shown->doItemsLayout();
}

void CListViewControl::SetIconSpacing(SIZE spacing)
{
    // Remembered in every style; outside LVS_ICON it takes effect when SetViewStyle next switches
    // to icons.
    m_iconSpacing = spacing;
    if (m_style == LVS_ICON)
        m_iconView->setGridSize(spacing.cx > 0 ? QSize(spacing.cx, spacing.cy) : QSize());
}

void CListViewControl::SetReportRowHeight(int height)
{
    // Zero or a negative height returns to the delegate's usual row height. The new layout makes
    // the view ask for its size hints again.
    m_reportRowHeight = height;
    m_reportView->doItemsLayout();
}

void CListViewControl::SetRedraw(BOOL redraw)
{
    // Painting that was asked for while this was off was skipped by paintEvent, so turning it on
    // requests a full repaint of the viewport.
    m_redraw = redraw;
    if (redraw)
        GetViewport()->update();
}

QAbstractItemView* CListViewControl::GetActiveView() const
{
    return m_style == LVS_REPORT ? static_cast<QAbstractItemView*>(m_reportView) : m_iconView;
}

QWidget* CListViewControl::GetViewport() const
{
    return GetActiveView()->viewport();
}

QHeaderView* CListViewControl::GetHeader() const
{
    return m_reportView->header();
}

int CListViewControl::GetColumnCount() const
{
    // Counts the titles, so it is 0 without columns, although the model then still reports one
    // column to Qt.
    return static_cast<int>(m_model->Titles().size());
}

void CListViewControl::SetColumns(const std::vector<std::u16string>& titles, const std::vector<int>& widths,
                                  const std::vector<int>& alignments)
{
    m_model->SetColumns(titles, alignments);
    const QSignalBlocker block(m_reportView->header());
    // Surplus widths are ignored, and columns without one keep the width the header gives them.
    for (size_t i = 0; i < widths.size() && i < titles.size(); ++i)
        m_reportView->header()->resizeSection(static_cast<int>(i), widths[i]);
}

void CListViewControl::DeleteAllColumns()
{
    m_model->SetColumns({}, {});
}

int CListViewControl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_reportView->header()->sectionSize(column) : 0;
}

void CListViewControl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // The block keeps a width set by code from coming back through OnHeaderEndTrack as if the user
    // had dragged it.
    const QSignalBlocker block(m_reportView->header());
    m_reportView->header()->resizeSection(column, std::max(0, width));
}

std::vector<int> CListViewControl::GetColumnOrder() const
{
    std::vector<int> order;
    const QHeaderView* header = m_reportView->header();
    // Lists model columns by their place on screen: a header showing columns 2, 0, 1 from left to
    // right gives {2, 0, 1}, the form SetColumnOrder takes.
    for (int visual = 0; visual < GetColumnCount(); ++visual)
        order.push_back(header->logicalIndex(visual));
    return order;
}

bool CListViewControl::SetColumnOrder(const std::vector<int>& order)
{
    const int n = GetColumnCount();
    if (static_cast<int>(order.size()) != n)
        return false;
    std::vector<int> sorted = order;
    // The order must hold each column from 0 to n - 1 exactly once. Sorted, {0, 0, 2} has 0 where
    // 1 belongs and is refused before any section moves.
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i)
        if (sorted[static_cast<size_t>(i)] != i)
            return false;
    QHeaderView* header = m_reportView->header();
    const QSignalBlocker block(header);
    // Places are filled from the left, so a later move takes a section from its place or further
    // right and leaves the finished ones alone. For {2, 0, 1} starting from 0, 1, 2, the first
    // move already gives 2, 0, 1 and the rest change nothing.
    for (int visual = 0; visual < n; ++visual)
        header->moveSection(header->visualIndex(order[static_cast<size_t>(visual)]), visual);
    return true;
}

void CListViewControl::DefaultKey(QKeyEvent* event)
{
    // The event goes to Qt's own handling in the active view and is not offered to OnListKeyDown
    // or OnListChar again.
    if (m_style == LVS_REPORT)
        m_reportView->CallKey(event);
    else
        m_iconView->CallKey(event);
}

void CListViewControl::DefaultMousePress(QMouseEvent* event)
{
    if (m_style == LVS_REPORT)
        m_reportView->CallPress(event);
    else
        m_iconView->CallPress(event);
}

void CListViewControl::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    LayoutViews();
}

void CListViewControl::LayoutViews()
{
    // The hidden view is sized too, so it already fits when the style changes.
    m_iconView->setGeometry(rect());
    m_reportView->setGeometry(rect());
}

void CListViewControl::ReportCacheHint()
{
    QAbstractItemView* view = GetActiveView();
    const QRect area = view->viewport()->rect();
    // The visible rows are judged by the items under two opposite corners, one pixel in from the
    // edges. If no item lies under the top left corner, nothing is reported.
    const QModelIndex first = view->indexAt(area.topLeft() + QPoint(1, 1));
    QModelIndex last = view->indexAt(area.bottomRight() - QPoint(1, 1));
    if (!first.isValid())
        return;
    // When the bottom right corner hits no item, the range is taken to run to the end: in a list
    // of 1000 it is reported up to 999.
    const int to = last.isValid() ? last.row() : GetItemCount() - 1;
    // This runs after each paint, so an unchanged range is dropped here and OnListCacheHint hears
    // only of changes.
    if (first.row() == m_hintFrom && to == m_hintTo)
        return;
    m_hintFrom = first.row();
    m_hintTo = to;
    OnListCacheHint(m_hintFrom, m_hintTo);
}
