#pragma once
// The program's grouped list: a flat table of rows, optionally divided into groups under header rows
// that collapse and expand, laid out as grids, detail lines or horizontal strips, with a multiple
// selection, a marquee, group navigation buttons and a table-of-contents pop-up. Subclasses fill
// the row table, draw the rows and handle the notifications it posts to its own window.

#include "platform/widgets/CWnd.h"
#include "ui/GroupingListMessages.h"
#include "ui/SelectedRows.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class CDC;
class CGroupingButton;
class CTOCWnd;
class QHeaderView;
class QScrollBar;
class QStandardItemModel;

/// One row of the table: an item or a group header.
struct Item_Tag {
    RECT rc{};             // content coordinates
    int type = 0;          // 1 item, 2 group header
    int state = 0;         // bit 0 focused, bit 1 selected, bit 2 hot, bit 3 drop target
    int visible = 0;       // has a place in the layout
    int itemIndex = 0;     // item: index in its group (or the list); header: -1
    int groupRef = 0;      // item: row of its header; header: index in the subclass's group table
    int textWidth = 0;     // view mode 2
    int groupOrdinal = 0;  // header: position among the headers
    int groupSize = 0;     // header: number of items that follow
    int groupSelected = 0; // header: selected items of the group
    int expanded = 0;      // header: 1 expanded
};
static_assert(sizeof(Item_Tag) == 14 * 4);

/// The painter a row is drawn with: the context's own (a window's, whose backing store already
/// buffers the paint), its state saved and set to a fresh painter's for the row and given back
/// after; or one of its own over the context's image. Null for a context with neither.
class CRowPainter {
public:
    explicit CRowPainter(CDC* dc);
    ~CRowPainter();
    CRowPainter(const CRowPainter&) = delete;
    CRowPainter& operator=(const CRowPainter&) = delete;

    QPainter* Get() const { return m_painter; }

private:
    std::optional<QPainter> m_own;
    QPainter* m_painter = nullptr;
    bool m_saved = false;
};

inline constexpr int GLC_ITEM = 1;
inline constexpr int GLC_HEADER = 2;
inline constexpr int GLC_STATE_FOCUSED = 1;
inline constexpr int GLC_STATE_SELECTED = 2;
inline constexpr int GLC_STATE_HOT = 4;
/// The row a drag would drop onto.
inline constexpr int GLC_STATE_DROPHILITED = 8;

class CGroupingListCtrl : public CWnd {
public:
    static constexpr int HeaderHeight = 20;
    static constexpr int ScrollBarId = 1;
    static constexpr int HeaderId = 100;

    explicit CGroupingListCtrl(QWidget* parent = nullptr);
    ~CGroupingListCtrl() override;

    /// Creates the window of class "Halvorda List Control".
    BOOL Create(const RECT& rect, QWidget* parent, int id);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Virtual operations for subclasses.
    virtual int HitTest(POINT& point, int* row, int* type, int* part, int exact);
    virtual COLORREF GetBkColor() const { return m_bkColor; }
    virtual void SetItemSpacing(int spacing) { (void)spacing; }
    virtual void UpdateGroupNavigation();
    virtual int MeasureItemText(int row);
    virtual BOOL GetGroupName(int group, std::u16string& name);
    virtual void DrawItem(CDC* dc, const RECT& rect, int row);
    /// The part of a row's rectangle that DrawItem paints whole and opaque, so that the background
    /// need not be filled under it; false where it may leave any pixel of it as it was.
    virtual bool GetOpaqueItemRect(int row, const RECT& rect, RECT& covered)
    {
        return (void)row, (void)rect, (void)covered, false;
    }
    virtual int HitTestItem(POINT point, int row);
    virtual int HitTestGroupHeader(POINT point, int row);
    virtual void DrawOverlay(CDC* dc);

    void DeleteAllItems();
    int SetViewMode(int mode);
    int GetViewMode() const { return m_viewMode; }
    BOOL SetItemSize(int cx, int cy);
    void GetItemSize(int* cx, int* cy) const;
    void SetItemMargin(int margin);
    int GetItemMargin() const;
    void ShowHeader(BOOL show);
    int GetHeaderWidth() const;
    BOOL GetItemRect(int row, RECT* rect, BOOL client) const;
    void ContentToClient(RECT& rect) const;
    void ClientToContent(RECT& rect) const;
    void ContentToClient(POINT& point) const;
    void ClientToContent(POINT& point) const;
    int GetFocusItem(int* group, int* item) const;
    void SetFocusItem(int row);
    void SetHotItem(int row);
    /// Moves the drop highlight to an item row (-1 or any other row: none) and repaints both rows.
    void SetDropHighlightItem(int row);
    int GetDropHighlightItem() const { return m_dropRow; }
    void SetAnchorItem(int row);
    BOOL IsItemSelected(int row) const;
    int GetSelectedCount() const { return static_cast<int>(m_selected.size()); }
    int GetNextSelectedItem(int after, int* group = nullptr, int* item = nullptr) const;
    int GetItemGroup(int row) const;
    void SelectItem(int row, BOOL setAnchor, BOOL setColumn);
    void DeselectItem(int row);
    void ClearSelection();
    void SelectRange(int from, int to, BOOL setAnchor, BOOL setColumn);
    void SelectAll();
    void InvertSelection();
    void SelectGroup(int header);
    void RedrawDirtyItems();
    void RedrawClient();
    BOOL EnsureVisible(int row, BOOL animate);
    void ScrollItemToTop(int row, BOOL forceRedraw, BOOL animate);
    void ScrollItemToBottom(int row);
    void ScrollColumnToLeft(int row);
    void SmoothScrollTo(int position);
    int GetFirstVisibleItem();
    BOOL IsInVisibleRange(int row) const { return m_firstVisible <= row && row <= m_lastVisible; }
    BOOL IsItemFullyVisible(int row) const;
    void ComputeVisibleRange(int start, BOOL forward);
    void UpdateScrollBars();
    BOOL Relayout(int width, int height, BOOL force);
    void LayoutFrom(int first, int y);
    void SetAllGroupsExpanded(BOOL expanded);
    void ToggleGroup(int header);
    void JumpToGroup(BOOL next);
    int PageItem(int row, BOOL down);
    void GetLastItemOfLineAt(POINT point, int* row) const;
    void DrawInsertionBar(int row, BOOL erase, BOOL after);
    void SetEditItem(int row) { m_editRow = row; }
    int GetEditItem() const { return m_editRow; }
    /// A subclass took the current click (the base then leaves the selection alone on release).
    void SetPressConsumed(BOOL consumed) { m_pressConsumed = consumed ? 1 : 0; }
    int IsPressConsumed() const { return m_pressConsumed; }
    /// A drag is prepared (button down on an item, not moved far enough yet).
    int IsDragPending() const { return m_dragPending; }
    void CancelDragPending() { m_dragPending = 0; }
    /// Animated scrolling and group opening on or off.
    void EnableAnimation(BOOL on) { m_animate = on ? 1 : 0; }
    void SetColors(COLORREF background, COLORREF text, COLORREF hot, COLORREF highlight);
    void SetContentsButtonColors(COLORREF text, COLORREF face, COLORREF disabled, COLORREF hotText, COLORREF hot,
                                 COLORREF background);
    void ApplySchemeToGroupButtons();
    void ShowGroupButtons(BOOL show);
    /// The group button under a client point as a tool id (1 previous, 3 next, 2 contents) with its
    /// tip text; -1 unless grouped with the scroll bar shown, or outside the buttons.
    int OnToolHitTest(POINT point, std::u16string* text) const;

    static void ReleaseAnimationSurfacesForAll();
    static void RecreateAnimationSurfacesForAll();

    /// The drag image of the pressed row with the selected count, its background clear; null
    /// without a pressed row. hotSpot takes where the cursor lies in it, as it lay in the row.
    QImage MakeDragImage(QPoint* hotSpot = nullptr);

    // Read access for owners and tests.
    int GetRowCount() const { return m_rowCount; }
    const Item_Tag& GetRow(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    int GetFirstVisibleRow() const { return m_firstVisible; }
    int GetLastVisibleRow() const { return m_lastVisible; }
    /// The first and last groups on screen with their flags, as the table of contents takes them.
    void GetVisibleGroups(int& firstGroup, int& firstFlags, int& lastGroup, int& lastFlags) const
    {
        firstGroup = m_firstVisibleGroup;
        firstFlags = m_firstGroupFlags;
        lastGroup = m_lastVisibleGroup;
        lastFlags = m_lastGroupFlags;
    }
    int GetFocusRow() const { return m_focusRow; }
    int GetAnchorRow() const { return m_anchorRow; }
    int GetPendingRow() const { return m_pendingRow; }
    int GetVertPosition() const { return m_vPos; }
    int GetVertMaximum() const { return m_vMax; }
    int GetVertPage() const { return m_vPage; }
    int GetContentExtent() const { return m_contentExtent; }
    int GetColumnsPerLine() const { return m_columnsPerLine; }
    bool IsVertScrollBarVisible() const;
    bool IsHorzScrollBarVisible() const { return m_hBarShown; }
    int GetHorzPosition() const { return m_hPos; }
    int GetHorzMaximum() const { return m_hMax; }
    int GetHorzPage() const { return m_hPage; }
    /// The window's own horizontal bar (shown below the rows while the content is wider).
    QScrollBar* GetHorzScrollBar() const { return m_hScroll; }
    /// The height the rows have: the window less its horizontal bar when that is shown.
    int ClientHeight() const;
    bool HasAnimationSurfaces() const { return m_surfacesReady != 0; }
    const CSelectedRows& GetSelectedSet() const { return m_selected; }
    CGroupingButton* GetGroupButton(int kind) const;
    CTOCWnd* GetContentsPopup() const { return m_contents; }
    QHeaderView* GetHeader() const { return m_header; }
    RECT GetMarqueeRect() const { return m_marqueeRect; }
    bool IsMarqueeActive() const { return m_marqueeActive != 0; }

    /// Called with each vertical position a smooth scroll sets, and each offset of a group animation.
    std::function<void(int)> scrollFrameHook;
    std::function<void(int)> animationFrameHook;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(CDC* dc) override;
    void paintEvent(QPaintEvent* event) override;
    void OnSize(int cx, int cy) override;

    /// Writes the rows after the subclass filled them: focus row 0, layout, scroll bars, redraw.
    void FinishFilling();

    void OnLButtonDown(WPARAM flags, POINT point);
    void OnLButtonUp(WPARAM flags, POINT point);
    void OnRButtonDown(WPARAM flags, POINT point);
    void OnRButtonUp();
    void OnMouseMove(WPARAM flags, POINT point);
    void OnKeyDown(int key);
    void OnMouseWheel(WPARAM wParam);
    void OnTimer(UINT_PTR id);
    void OnVScroll(int code, int track);
    void OnHScroll(int code, int track);

    std::vector<Item_Tag> m_rows;
    int m_rowCount = 0;
    int m_itemCount = 0;
    int m_groupCount = 0;
    int m_grouped = 0;
    int m_animate = 1;
    std::array<SIZE, 7> m_itemSizes{};
    QFont m_font;
    COLORREF m_bkColor;
    COLORREF m_textColor;
    COLORREF m_hotColor;
    COLORREF m_highlightColor;

private:
    /// The background and the rows of the paint under way that meet the area (client coordinates).
    void PaintRows(CDC* dc, const RECT& area);
    /// The marquee's fill at alpha 50 over what is under it, and its frame.
    void BlendMarquee(CDC* dc, const RECT& rc);
    void ItemPress(int row, bool ctrl, bool shift);
    void BeginMarquee(POINT anchor, bool ctrl, bool shift);
    void UpdateMarquee(POINT point);
    void EndMarquee();
    bool ApplyMarquee(int from, int to, const RECT& rect);
    void LayoutAll(int columns);
    BOOL LayoutVertical(int width, int height, BOOL force);
    BOOL LayoutHorizontal(int height);
    int LayoutRun(int first, int count, int y, bool visible, int width);
    void UpdateVertScrollBar();
    void UpdateHorzScrollBar();
    /// Shows the horizontal position and range on the bar.
    void SyncHorzBar();
    void PlaceHorzBar();
    void WidenHeaderRows();
    void SetVertPosition(int position);
    void UpdateVisibleRangeAfterScroll(bool forward);
    int FirstRowReaching(int start, int y) const;
    void MoveTo(int position, bool forward);
    bool IsVertical() const { return m_viewMode != 2 && m_viewMode != 5; }
    int ViewTop() const { return m_headerShown ? HeaderHeight : 0; }
    int ClientWidthLessBar() const;
    int LineStart(int row) const;
    int ColumnTarget(int lineRow, bool down) const;
    int AdjacentLineRow(int row, bool down) const;
    void AnimateToggle(int header, bool expanding);
    void ShowContents();
    void PlaceGroupButtons();

    int m_firstVisible = -1;
    /// A visible-range notice is posted and not yet taken.
    bool m_rangeNoticePending = false;
    int m_lastVisible = -1;
    CSelectedRows m_selected;
    std::set<int> m_dirty;
    CSelectedRows m_savedSelection;
    int m_hotRow = -1;
    int m_dropRow = -1;
    int m_focusRow = -1;
    int m_anchorRow = 0;
    int m_columnRow = 0;
    int m_ctrlAtPress = 0;
    int m_shiftAtPress = 0;
    int m_pendingRow = -1;
    int m_pressConsumed = 0;
    int m_marqueeActive = 0;
    POINT m_marqueeAnchor{};
    RECT m_marqueeRect{};
    int m_marqueeMode = 0;
    int m_autoscrollStep = 0;
    int m_headerRowHeight = 30;
    int m_minMargin = 1;
    int m_maxMargin = 16;
    int m_pressedRow = -1;
    int m_dragPending = 0;
    POINT m_pressPoint{};
    // Where the cursor was as the drag began.
    POINT m_dragPoint{};
    int m_editRow = -1;
    QHeaderView* m_header = nullptr;
    QStandardItemModel* m_headerModel = nullptr;
    RECT m_itemPartRect{};
    QScrollBar* m_vScroll = nullptr;
    int m_scrollBarWidth = 16;
    int m_firstVisibleGroup = -1;
    int m_lastVisibleGroup = -1;
    int m_firstGroupFlags = 0;
    int m_lastGroupFlags = 0;
    CGroupingButton* m_prevButton = nullptr;
    CGroupingButton* m_nextButton = nullptr;
    CGroupingButton* m_contentsButton = nullptr;
    int m_surfacesReady = 0;
    int m_hSpacing = 0;
    int m_columnsPerLine = 0;
    int m_rowsPerColumn = 0;
    int m_itemMargin = 10;
    int m_contentExtent = 0;
    std::vector<int> m_visibleRowList;
    // The row rectangles of the paint under way that need no background.
    std::vector<RECT> m_coveredRects;
    // What the window's paint under way redraws; empty outside one (the whole client is drawn).
    QRegion m_updateRegion;
    int m_headerShown = 0;
    CTOCWnd* m_contents = nullptr;
    int m_viewMode = 0;

    // Vertical bar (the child) and the window's own horizontal range.
    int m_vMax = 0;
    int m_vPage = 0;
    int m_vPos = 0;
    int m_hMax = 0;
    int m_hPage = 0;
    int m_hPos = 0;
    bool m_vBarShown = false;
    QScrollBar* m_hScroll = nullptr;
    bool m_hBarShown = false;
    bool m_resizingForBar = false;
    bool m_settingBar = false;

    // The drop insertion bar (three rectangles, client coordinates) while drawn.
    std::vector<RECT> m_insertionBar;
    // While the rows under the marquee are drawn again to be blended with it.
    bool m_paintingUnderMarquee = false;
    // A group opening or closing in progress: header row, opened height, full height.
    int m_animHeader = -1;
    int m_animOffset = 0;
    int m_animFull = 0;
};
