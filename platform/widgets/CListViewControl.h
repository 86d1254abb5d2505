#pragma once
// A virtual list view: one owner-data model whose row count the owner sets and whose texts and
// pictures are asked at draw time, shown by a QListView in the icon and list styles and by a tree
// view with a header in the report style. Both views share one selection model, so a style switch
// keeps the selection and the focus. The list's notices reach the owner as virtual hooks.

#include "platform/widgets/CWnd.h"

#include <QAbstractTableModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <string>
#include <vector>

class QHeaderView;
class QItemSelectionModel;
class QPainter;
class CListViewControl;

/// List-view styles, as the view descriptors store them.
inline constexpr int LVS_ICON = 0;
inline constexpr int LVS_REPORT = 1;
inline constexpr int LVS_LIST = 3;

/// Item states.
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_CUT = 0x0004;
inline constexpr UINT LVIS_DROPHILITED = 0x0008;

/// Column alignments: 0 left, 1 right, 2 centre.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

namespace orquil::widgets {

/// The owner-data model: nothing is stored but the count and the column titles.
class CListViewModel : public QAbstractTableModel {
public:
    explicit CListViewModel(CListViewControl* owner) : m_owner(owner) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Items can be dragged: the owner starts the drag (OnListBeginDrag).
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Reset(int count);
    void SetColumns(std::vector<std::u16string> titles, std::vector<int> alignments);
    const std::vector<std::u16string>& Titles() const { return m_titles; }

private:
    CListViewControl* m_owner;
    int m_count = 0;
    std::vector<std::u16string> m_titles;
    std::vector<int> m_alignments;
};

/// Custom draw: the owner paints an item or leaves it to the style.
class CListViewDelegate : public QStyledItemDelegate {
public:
    explicit CListViewDelegate(CListViewControl* owner) : m_owner(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CListViewControl* m_owner;
};

template <class Base> class ListViewInput;
class CListViewIconView;
class CListViewReportView;

} // namespace orquil::widgets

class CListViewControl : public CWnd {
public:
    explicit CListViewControl(QWidget* parent = nullptr);
    ~CListViewControl() override;

    // Items.
    int GetItemCount() const;
    /// Resets the model: the views ask for everything again. The selection is cleared.
    void SetItemCount(int count);
    UINT GetItemState(int item, UINT mask) const;
    /// Sets or clears LVIS_SELECTED and LVIS_FOCUSED; -1 applies the selection to every item.
    void SetItemState(int item, UINT state, UINT mask);
    /// Selects the inclusive range of items (either order), keeping other selected items.
    void SelectRange(int from, int to);
    void DeselectAllItems();
    int GetFocusedItem() const;
    std::vector<int> GetSelectedItems() const;
    int GetSelectedCount() const;
    void EnsureVisible(int item);
    /// The item's rectangle in client coordinates of the active view's viewport; empty when hidden.
    RECT GetItemRect(int item) const;
    /// The item under a viewport point; -1 when none.
    int HitTest(POINT point) const;
    void RepaintItem(int item);

    // Style and layout.
    int GetViewStyle() const { return m_style; }
    void SetViewStyle(int style);
    /// Cell size of the icon style (the grid); zero for the style's default.
    void SetIconSpacing(SIZE spacing);
    SIZE GetIconSpacing() const { return m_iconSpacing; }
    /// The row height of the report style; zero for the default.
    void SetReportRowHeight(int height);
    /// With redraw off the views do not paint.
    void SetRedraw(BOOL redraw);
    BOOL IsRedrawOn() const { return m_redraw; }
    void SetGridLines(BOOL on) { m_gridLines = on; }
    BOOL HasGridLines() const { return m_gridLines; }
    QAbstractItemView* GetActiveView() const;
    QWidget* GetViewport() const;
    QHeaderView* GetHeader() const;
    QItemSelectionModel* GetSelectionModel() const { return m_selection; }

    // Columns.
    int GetColumnCount() const;
    void SetColumns(const std::vector<std::u16string>& titles, const std::vector<int>& widths,
                    const std::vector<int>& alignments);
    void DeleteAllColumns();
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    /// Columns in display order (logical indices).
    std::vector<int> GetColumnOrder() const;
    bool SetColumnOrder(const std::vector<int>& order);

    // Hooks for the owner; the base draws with the style and takes the default input.
    virtual std::u16string GetDispText(int item, int column)
    {
        (void)item;
        (void)column;
        return {};
    }
    /// Paints an item (column -1 in the icon and list styles); FALSE leaves it to the style.
    virtual BOOL DrawItem(QPainter& painter, const QRect& rect, int item, int column, UINT state)
    {
        (void)painter, (void)rect, (void)item, (void)column, (void)state;
        return FALSE;
    }
    /// Paints over the viewport after the items (the empty-list text).
    virtual void DrawOverlay(QPainter& painter, const QRect& client) { (void)painter, (void)client; }
    /// A key press: TRUE when taken, else the view's own handling follows.
    virtual BOOL OnListKeyDown(UINT key, UINT repeat, UINT flags)
    {
        (void)key, (void)repeat, (void)flags;
        return FALSE;
    }
    virtual BOOL OnListChar(char16_t ch)
    {
        (void)ch;
        return FALSE;
    }
    /// A left button press in the viewport: TRUE when taken.
    virtual BOOL OnListLButtonDown(UINT flags, POINT point)
    {
        (void)flags, (void)point;
        return FALSE;
    }
    virtual void OnListItemDoubleClick(int item, POINT point) { (void)item, (void)point; }
    virtual void OnListReturn() {}
    /// The selection or the focus changed.
    virtual void OnListItemChanged() {}
    /// The range of items the view is about to show.
    virtual void OnListCacheHint(int from, int to) { (void)from, (void)to; }
    virtual void OnHeaderEndTrack(int column, int width) { (void)column, (void)width; }
    virtual void OnHeaderDividerDoubleClick(int column) { (void)column; }
    virtual void OnListColumnClick(int column) { (void)column; }
    virtual void OnListFocus(BOOL gained) { (void)gained; }
    /// A wheel turn (before the view scrolls as usual).
    virtual void OnListMouseWheel(int delta, UINT flags) { (void)delta, (void)flags; }
    /// The pointer dragged selected items far enough to start a drag.
    virtual void OnListBeginDrag() {}
    /// The pointer moved over the viewport (buttons up or down).
    virtual void OnListMouseMove(UINT flags, POINT point) { (void)flags, (void)point; }
    /// The pointer left the viewport.
    virtual void OnListMouseLeave() {}
    /// A key was released: TRUE when taken.
    virtual BOOL OnListKeyUp(UINT key)
    {
        (void)key;
        return FALSE;
    }
    /// A right button press (the view's own selection follows).
    virtual void OnListRButtonDown(UINT flags, POINT point) { (void)flags, (void)point; }
    /// A context-menu request at a viewport point; keyboard when it came from the menu key.
    virtual void OnListContextMenu(POINT point, BOOL keyboard) { (void)point, (void)keyboard; }
    /// The tip text for an item under a viewport point; empty shows no tip.
    virtual std::u16string GetListInfoTip(int item, POINT point)
    {
        (void)item, (void)point;
        return {};
    }
    /// Before the viewport paints (also while redraw is off).
    virtual void OnListBeforePaint() {}

    /// The view's own handling of the last key (used by owners that pass a key on).
    void DefaultKey(QKeyEvent* event);
    /// The view's own handling of a left button press.
    void DefaultMousePress(QMouseEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class orquil::widgets::CListViewDelegate;
    template <class Base> friend class orquil::widgets::ListViewInput;
    friend class orquil::widgets::CListViewIconView;
    friend class orquil::widgets::CListViewReportView;
    friend class orquil::widgets::CListViewModel;

    void LayoutViews();
    void ReportCacheHint();

    orquil::widgets::CListViewModel* m_model;
    QItemSelectionModel* m_selection;
    orquil::widgets::CListViewIconView* m_iconView;
    orquil::widgets::CListViewReportView* m_reportView;
    orquil::widgets::CListViewDelegate* m_delegate;
    int m_style = LVS_ICON;
    SIZE m_iconSpacing{0, 0};
    int m_reportRowHeight = 0;
    BOOL m_redraw = TRUE;
    BOOL m_gridLines = FALSE;
    BOOL m_inDefault = FALSE;
    int m_hintFrom = -1;
    int m_hintTo = -1;
};
