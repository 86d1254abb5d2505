/*
 * Shows rows, optionally gathered under group headers, in seven view modes, and scrolls, selects
 * and hit-tests them. The rows lie in one flat vector: a header, then its groupSize items, then
 * the next header. A layout pass gives them rectangles in content coordinates, the scroll bars are
 * derived from the resulting extent, and ComputeVisibleRange then finds the first and last row in
 * view, on which hit testing, line scrolling and group navigation rely. That order has to be kept
 * when rows, sizes or the view mode change. Selection and focus changes collect rows in m_dirty,
 * which RedrawDirtyItems later invalidates.
 */
#include "ui/CGroupingListCtrl.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CGroupingButton.h"
#include "ui/CGroupingListHeaderCtrl.h"
#include "ui/CTOCWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/MouseWheelForwarding.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr char16_t kClassName[] = u"Halvorda List Control";
constexpr int kLineHeight = 18; // rows of view mode 2

// Lets the surface functions at the end reach the created lists. The control pointer is not owned;
// the destructor takes the entry out, or those loops would write through a dead pointer.
struct Registration {
    CGroupingListCtrl* control;
    HWND mainWindow;
};
std::vector<Registration> g_instances;
// Kept apart from the lists, because a list created while surfaces are suspended must start with
// m_surfacesReady at 0; OnCreate reads it.
bool g_surfacesSuspended = false;

// Edges that merely touch do not count, as right and bottom lie outside a rectangle: a row ending
// at 100 is not in a view starting at 100.
bool Intersects(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The two halves are signed 16-bit numbers. Without the cast to SHORT a point left of the window,
// say low word 0xFFFB, would read as 65531 and not as -5.
POINT PointFromParam(LPARAM lParam)
{
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

int SmallIconSize()
{
    return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize) : 16;
}

} // namespace

CGroupingListCtrl::CGroupingListCtrl(QWidget* parent)
    : CWnd(parent), m_bkColor(GetSysColor(COLOR_WINDOW)), m_textColor(GetSysColor(COLOR_WINDOWTEXT)),
      m_hotColor(GetSysColor(COLOR_HOTLIGHT)), m_highlightColor(GetSysColor(COLOR_HIGHLIGHT))
{
    // Cell size per view mode, indexed 0 to 6. The -1 of mode 2 marks a width not yet measured,
    // which LayoutHorizontal fills in; LayoutFrom sets the width of mode 6 from the view.
    m_itemSizes = {SIZE{75, 75}, SIZE{75, 75}, SIZE{-1, -1}, SIZE{75, 75}, SIZE{75, 75}, SIZE{75, 75}, SIZE{1, 60}};
    m_maxMargin = SmallIconSize();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CGroupingListCtrl::~CGroupingListCtrl()
{
    // Done here and not left to the base class: virtual calls still reach this class's methods
    // while its own destructor runs, but no longer in the base destructor.
    DestroyHandle();
    std::erase_if(g_instances, [this](const Registration& r) { return r.control == this; });
}

BOOL CGroupingListCtrl::Create(const RECT& rect, QWidget* parent, int id)
{
    if (!orquil::widgets::IsWindowClassRegistered(kClassName)) {
        orquil::widgets::RegisterWindowClass(kClassName, [](QWidget* p) { return new CGroupingListCtrl(p); });
    }
    return CWnd::Create({}, rect, parent, id);
}

int CGroupingListCtrl::OnCreate()
{
    AddMouseWheelWindow(GetSafeHwnd());
    m_font = QApplication::font("QMenu");

    m_vScroll = new QScrollBar(Qt::Vertical, this);
    m_vScroll->setProperty("controlId", ScrollBarId);
    m_vScroll->setGeometry(0, 0, 10, 10);
    m_vScroll->setValue(0);
    m_vScroll->hide();
    m_scrollBarWidth = m_vScroll->sizeHint().width();
    QObject::connect(m_vScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        if (m_settingBar)
            return;
        // Qt sends this signal after moving the slider position but before taking it over as the
        // value. Reading it first gives the thumb position of a drag, and writing m_vPos back at
        // the end makes the bar follow the position OnVScroll chose instead of its own step.
        const int track = m_vScroll->sliderPosition();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: OnVScroll(SB_LINEDOWN, 0); break;
        case QAbstractSlider::SliderSingleStepSub: OnVScroll(SB_LINEUP, 0); break;
        case QAbstractSlider::SliderPageStepAdd: OnVScroll(SB_PAGEDOWN, 0); break;
        case QAbstractSlider::SliderPageStepSub: OnVScroll(SB_PAGEUP, 0); break;
        case QAbstractSlider::SliderToMinimum: OnVScroll(SB_TOP, 0); break;
        case QAbstractSlider::SliderToMaximum: OnVScroll(SB_BOTTOM, 0); break;
        case QAbstractSlider::SliderMove: OnVScroll(SB_THUMBTRACK, track); break;
        default: break;
        }
        m_vScroll->setSliderPosition(m_vPos);
    });

    // The window's own horizontal bar: a child along the bottom edge, taken out of the client height
    // while it is shown.
    m_hScroll = new QScrollBar(Qt::Horizontal, this);
    m_hScroll->hide();
    QObject::connect(m_hScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        if (m_settingBar)
            return;
        const int track = m_hScroll->sliderPosition();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: OnHScroll(SB_LINERIGHT, 0); break;
        case QAbstractSlider::SliderSingleStepSub: OnHScroll(SB_LINELEFT, 0); break;
        case QAbstractSlider::SliderPageStepAdd: OnHScroll(SB_PAGERIGHT, 0); break;
        case QAbstractSlider::SliderPageStepSub: OnHScroll(SB_PAGELEFT, 0); break;
        case QAbstractSlider::SliderToMinimum: OnHScroll(SB_LEFT, 0); break;
        case QAbstractSlider::SliderToMaximum: OnHScroll(SB_RIGHT, 0); break;
        case QAbstractSlider::SliderMove: OnHScroll(SB_THUMBTRACK, track); break;
        default: break;
        }
        SyncHorzBar();
    });

    m_headerModel = new QStandardItemModel(0, 0, this);
    m_header = new CGroupingListHeaderCtrl(GetSafeHwnd(), this);
    m_header->setProperty("controlId", HeaderId);
    m_header->setModel(m_headerModel);
    m_header->setSectionsMovable(true);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setFont(m_font);
    m_header->setGeometry(0, 0, width(), HeaderHeight);
    m_header->setVisible(m_headerShown != 0);
    // Posted and not handled on the spot, so the layout runs after the header is done with its own
    // change. The handler reads the total width anew, so several queued notices end in the same
    // result.
    QObject::connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        PostMessageW(GetSafeHwnd(), GLM_HEADERWIDTHCHANGED, static_cast<WPARAM>(section), size);
    });
    QObject::connect(m_header, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
        PostMessageW(GetSafeHwnd(), GLM_COLUMNSREORDERED, 0, 0);
    });

    m_prevButton = new CGroupingButton(GetSafeHwnd(), 1, this);
    m_contentsButton = new CGroupingButton(GetSafeHwnd(), 2, this);
    m_nextButton = new CGroupingButton(GetSafeHwnd(), 3, this);
    for (auto* button : {m_prevButton, m_contentsButton, m_nextButton}) {
        button->Create({}, RECT{0, 0, 10, 10}, this, button->GetKind());
        button->hide();
        // The same pairs of kind and string stand in OnToolHitTest; a change has to be made in
        // both.
        const UINT id = button->GetKind() == 1 ? 19001 : button->GetKind() == 3 ? 19000 : 19002;
        button->setToolTip(QString::fromStdU16String(orquil::lang::LoadString(id)));
    }
    ApplySchemeToGroupButtons();

    m_contents = new CTOCWnd(GetSafeHwnd(), this, true);
    m_contents->Create();
    m_contents->hide();

    QWidget* mainWindow = QApplication::activeWindow();
    g_instances.push_back({this, orquil::widgets::HandleFromWidget(mainWindow)});
    m_surfacesReady = g_surfacesSuspended ? 0 : 1;
    return 0;
}

void CGroupingListCtrl::OnDestroy()
{
    RemoveMouseWheelWindow(GetSafeHwnd());
    DeleteAllItems();
    m_surfacesReady = 0;
    delete m_prevButton;
    delete m_nextButton;
    delete m_contentsButton;
    delete m_contents;
    // Set to null because ShowGroupButtons, ShowContents and UpdateGroupNavigation test these
    // pointers before use.
    m_prevButton = m_nextButton = m_contentsButton = nullptr;
    m_contents = nullptr;
}

LRESULT CGroupingListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, PointFromParam(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(wParam, PointFromParam(lParam)); return 0;
    case WM_LBUTTONDBLCLK: {
        POINT p = PointFromParam(lParam);
        int row = -1, type = 0, part = 0;
        if (m_rowCount > 0)
            HitTest(p, &row, &type, &part, 0);
        return 0;
    }
    case WM_RBUTTONDOWN: OnRButtonDown(wParam, PointFromParam(lParam)); return 0;
    case WM_RBUTTONUP: OnRButtonUp(); return 0;
    case WM_MOUSEMOVE: OnMouseMove(wParam, PointFromParam(lParam)); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<int>(wParam)); return 0;
    case WM_MOUSEWHEEL: OnMouseWheel(wParam); return 1;
    case WM_TIMER: OnTimer(wParam); return 0;
    // The notice has come, so the next change of the range may post a new one.
    case GLM_VISIBLERANGEPOSTED: m_rangeNoticePending = false; return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_SYSCOLORCHANGE: ApplySchemeToGroupButtons(); return 0;
    case GLM_REDRAW: RedrawClient(); return 0;
    case GLM_REDRAWITEM: {
        const int row = static_cast<int>(wParam);
        RECT r;
        if (row >= 0 && row < m_rowCount && GetItemRect(row, &r, TRUE))
            InvalidateRect(&r, FALSE);
        return 0;
    }
    case GLM_SCROLLTOITEM: {
        const int row = static_cast<int>(wParam);
        if (row >= 0 && row < m_rowCount)
            ScrollItemToTop(row, FALSE, TRUE);
        if (m_contents)
            m_contents->hide();
        return 0;
    }
    case GLM_HIDECONTENTS:
        if (m_contents)
            m_contents->hide();
        return 0;
    case GLM_PREVGROUP: JumpToGroup(FALSE); return TRUE;
    case GLM_NEXTGROUP: JumpToGroup(TRUE); return TRUE;
    case GLM_SHOWCONTENTS: ShowContents(); return 0;
    // In modes 1 and 4 a row is as wide as the header's sections together. Its left edge does not
    // depend on that, so just the right edge is rewritten: left 0, sections 400 wide and a spacing
    // of 6 give 406. Group headers and the horizontal bar read the new cell width and therefore
    // come after it.
    case GLM_HEADERWIDTHCHANGED: {
        const int headerWidth = GetHeaderWidth();
        if (m_viewMode == 1)
            m_itemSizes[1] = SIZE{headerWidth, SmallIconSize()};
        else if (m_viewMode == 4)
            m_itemSizes[4] = SIZE{headerWidth, m_itemSizes[0].cy};
        const int cellWidth = m_itemSizes[m_viewMode].cx;
        for (int r = 0; r < m_rowCount; ++r) {
            if (m_rows[r].type == GLC_ITEM)
                m_rows[r].rc.right = m_rows[r].rc.left + cellWidth + m_hSpacing;
        }
        WidenHeaderRows();
        UpdateHorzScrollBar();
        RedrawClient();
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Hit testing ------------------------------------------------------------------------------------

int CGroupingListCtrl::HitTest(POINT& point, int* row, int* type, int* part, int exact)
{
    // The caller's point is changed in place and is in content coordinates afterwards. A miss
    // leaves row at -1 and type and part untouched. The result is also 0 on a header outside its
    // box, so a hit is told by row and not by the result.
    ClientToContent(point);
    *row = -1;
    if (m_firstVisible < 0)
        return 0;
    // Unless exact is set, the gap around an item does not count as the item: with a margin of 5 a
    // cell from 0 to 75 is hit from 5 to 69. Headers are taken whole.
    const int margin = exact ? 0 : GetItemMargin();
    for (int r = m_firstVisible; r <= m_lastVisible && r < m_rowCount; ++r) {
        const Item_Tag& t = m_rows[r];
        if (!t.visible)
            continue;
        RECT rc = t.rc;
        if (t.type == GLC_ITEM)
            rc = RECT{rc.left + margin, rc.top + margin, rc.right - margin, rc.bottom - margin};
        if (point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom) {
            *row = r;
            *type = t.type;
            *part = t.type == GLC_ITEM ? HitTestItem(point, r) : HitTestGroupHeader(point, r);
            return *part;
        }
    }
    return 0;
}

int CGroupingListCtrl::HitTestItem(POINT point, int row)
{
    const Item_Tag& t = m_rows.at(static_cast<std::size_t>(row));
    // In modes 0 and 5 a part of the cell, given relative to its top left corner, answers 3
    // instead of 2.
    if (m_viewMode == 0 || m_viewMode == 5) {
        const RECT part{t.rc.left + m_itemPartRect.left, t.rc.top + m_itemPartRect.top,
                        t.rc.left + m_itemPartRect.right, t.rc.top + m_itemPartRect.bottom};
        if (point.x >= part.left && point.x < part.right && point.y >= part.top && point.y < part.bottom)
            return 3;
    }
    return 2;
}

// The box is 20 pixels wide and ends 5 before the right edge: in a header from 0 to 300 it spans
// 275 to 294. It moves with rc.right, so that edge has to be kept current, which WidenHeaderRows
// does.
int CGroupingListCtrl::HitTestGroupHeader(POINT point, int row)
{
    const RECT& r = m_rows.at(static_cast<std::size_t>(row)).rc;
    return point.x >= r.right - 25 && point.x < r.right - 5 && point.y >= r.top + 5 && point.y < r.bottom - 5 ? 1 : 0;
}

// LayoutHorizontal uses the returned width for the column and textWidth for the row's own
// rectangle, so both have to be delivered.
int CGroupingListCtrl::MeasureItemText(int row)
{
    m_rows.at(static_cast<std::size_t>(row)).textWidth = 35;
    return 35;
}

BOOL CGroupingListCtrl::GetGroupName(int, std::u16string&)
{
    return FALSE;
}

// Table operations --------------------------------------------------------------------------------

void CGroupingListCtrl::DeleteAllItems()
{
    // Row numbers are kept in many places, such as the selection, the dirty set, the focus and the
    // visible range, and some methods index m_rows with them unchecked. They are therefore dropped
    // together with the rows.
    m_rows.clear();
    m_rowCount = m_itemCount = m_groupCount = 0;
    // An extent of 0 makes LayoutVertical lay out anew, and 0 rows per column differs from the
    // count LayoutHorizontal computes, which is at least 1. The -1 below asks for a new text
    // measurement. Scroll positions stay until UpdateScrollBars clamps them.
    m_contentExtent = m_columnsPerLine = m_rowsPerColumn = 0;
    m_editRow = -1;
    m_itemSizes[2] = SIZE{-1, -1};
    m_visibleRowList.clear();
    m_firstVisible = m_lastVisible = -1;
    m_selected.clear();
    m_dirty.clear();
    m_focusRow = -1;
    m_hotRow = -1;
    m_dropRow = -1;
    m_anchorRow = m_columnRow = 0;
    m_marqueeActive = 0;
    m_marqueeAnchor = POINT{-1, -1};
    m_marqueeRect = RECT{};
    m_pressedRow = -1;
    m_pendingRow = -1;
}

// To be called once the rows are in. Focus goes to row 0, a header in a grouped list. Layout comes
// before the bars, which need the extent, and the bars before the visible range, which needs the
// clamped position.
void CGroupingListCtrl::FinishFilling()
{
    if (m_itemCount > 0) {
        SetFocusItem(0);
        const RECT c{0, 0, width(), ClientHeight()};
        Relayout(c.right, c.bottom, TRUE);
    }
    UpdateScrollBars();
    ComputeVisibleRange(0, TRUE);
    RedrawClient();
}

// Returns the mode in force before, or -1 for a number outside 0 to 6. With an empty client area
// the mode is stored and the layout is left to the next size change.
int CGroupingListCtrl::SetViewMode(int mode)
{
    if (mode == m_viewMode)
        return mode;
    if (mode < 0 || mode > 6)
        return -1;
    const int previous = m_viewMode;
    m_viewMode = mode;
    m_headerShown = (mode == 1 || mode == 4) ? 1 : 0;
    if (m_header) {
        m_header->setVisible(m_headerShown != 0);
        if (m_headerShown && m_header->width() < width())
            m_header->setGeometry(0, 0, width(), HeaderHeight);
    }
    // Makes both caches stale. Without that, LayoutHorizontal could find its old row count
    // unchanged and return early, leaving the rectangles of the previous mode.
    m_contentExtent = 0;
    m_rowsPerColumn = -1;
    const RECT c{0, 0, width(), ClientHeight()};
    if (!IsEmptyRect(c) && Relayout(c.right, c.bottom, FALSE)) {
        UpdateScrollBars();
        ComputeVisibleRange(0, TRUE);
        RedrawClient();
    }
    return previous;
}

// Accepts a size in modes 0, 4, 5 and 6. In mode 4 the width stays that of the header's sections,
// and in mode 6 LayoutFrom replaces the width, so there the height alone counts.
BOOL CGroupingListCtrl::SetItemSize(int cx, int cy)
{
    if (m_viewMode == 1 || m_viewMode == 2 || m_viewMode == 3)
        return FALSE;
    // A cell narrower or lower than a pixel would divide the layout by zero.
    if (cx < 1 || cy < 1)
        return FALSE;
    if (m_viewMode == 0 || m_viewMode == 5)
        m_itemSizes[m_viewMode] = SIZE{cx, cy};
    else if (m_viewMode == 4)
        m_itemSizes[4] = SIZE{std::max(1, GetHeaderWidth()), cy};
    else
        m_itemSizes[m_viewMode] = SIZE{cx, cy};
    const RECT c{0, 0, width(), ClientHeight()};
    Relayout(c.right, c.bottom, TRUE);
    UpdateScrollBars();
    ComputeVisibleRange(0, TRUE);
    SendMessageW(GetSafeHwnd(), GLM_LAYOUTCHANGED, 0, 0);
    PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
    return TRUE;
}

// Reports the size of mode 0 whatever mode is shown; either pointer may be null.
void CGroupingListCtrl::GetItemSize(int* cx, int* cy) const
{
    if (cx)
        *cx = m_itemSizes[0].cx;
    if (cy)
        *cy = m_itemSizes[0].cy;
}

// A margin outside m_minMargin to m_maxMargin is ignored. The value takes effect in modes 0, 5 and
// 6; GetItemMargin gives fixed numbers for the others.
void CGroupingListCtrl::SetItemMargin(int margin)
{
    if (margin < m_minMargin || margin > m_maxMargin)
        return;
    m_itemMargin = margin;
    SendMessageW(GetSafeHwnd(), GLM_LAYOUTCHANGED, 0, 0);
    PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
}

int CGroupingListCtrl::GetItemMargin() const
{
    switch (m_viewMode) {
    case 1:
    case 2:
    case 4: return 0;
    case 3: return 5;
    default: return m_itemMargin;
    }
}

// Rows keep their rectangles until the next layout, which reads the flag for its starting height.
void CGroupingListCtrl::ShowHeader(BOOL show)
{
    m_headerShown = show ? 1 : 0;
    if (m_header)
        m_header->setVisible(show != 0);
}

// The sum of the section sizes. The widget itself can be wider, because OnSize stretches it to the
// client width.
int CGroupingListCtrl::GetHeaderWidth() const
{
    return m_header ? m_header->length() : 0;
}

// A row in a collapsed group still answers TRUE, with the rectangle of its last layout.
BOOL CGroupingListCtrl::GetItemRect(int row, RECT* rect, BOOL client) const
{
    if (row < 0 || row >= m_rowCount || !rect)
        return FALSE;
    *rect = m_rows[row].rc;
    if (client)
        ContentToClient(*rect);
    return TRUE;
}

// Content coordinates start at the top left of the whole scrolled area: with m_vPos at 100 a row
// at 130 is drawn at 30.
void CGroupingListCtrl::ContentToClient(RECT& r) const
{
    r.left -= m_hPos;
    r.right -= m_hPos;
    r.top -= m_vPos;
    r.bottom -= m_vPos;
}

void CGroupingListCtrl::ClientToContent(RECT& r) const
{
    r.left += m_hPos;
    r.right += m_hPos;
    r.top += m_vPos;
    r.bottom += m_vPos;
}

void CGroupingListCtrl::ContentToClient(POINT& p) const
{
    p.x -= m_hPos;
    p.y -= m_vPos;
}

void CGroupingListCtrl::ClientToContent(POINT& p) const
{
    p.x += m_hPos;
    p.y += m_vPos;
}

// Returns the row, or -1 with both outputs untouched. groupRef has two meanings: in an item it is
// the row of its header, in a header the group's own number. So an item goes through its header:
// item row 6 with groupRef 4, and header row 4 with groupRef 7, give group 7. Ungrouped lists
// report 0.
int CGroupingListCtrl::GetFocusItem(int* group, int* item) const
{
    if (m_rowCount == 0 || m_focusRow < 0 || m_focusRow >= m_rowCount)
        return -1;
    const Item_Tag& t = m_rows[m_focusRow];
    if (t.type == GLC_HEADER) {
        if (group)
            *group = t.groupRef;
        if (item)
            *item = -1;
    } else {
        if (item)
            *item = t.itemIndex;
        if (group)
            *group = m_grouped ? m_rows[t.groupRef].groupRef : 0;
    }
    return m_focusRow;
}

// The notice is sent while m_focusRow still names the old row. The rows touched go to m_dirty and
// are not drawn here, so a redraw has to follow. A row outside the list, such as -1, leaves no row
// focused.
void CGroupingListCtrl::SetFocusItem(int row)
{
    if (row == m_focusRow)
        return;
    SendMessageW(GetSafeHwnd(), GLM_FOCUSCHANGING, 0, 0);
    if (m_focusRow >= 0 && m_focusRow < m_rowCount) {
        m_rows[m_focusRow].state &= ~GLC_STATE_FOCUSED;
        m_dirty.insert(m_focusRow);
    }
    if (row >= 0 && row < m_rowCount) {
        m_rows[row].state |= GLC_STATE_FOCUSED;
        m_dirty.insert(row);
    }
    m_focusRow = row;
}

// m_hotRow takes a header's row too, but the state bit is set on items alone.
void CGroupingListCtrl::SetHotItem(int row)
{
    if (row == m_hotRow)
        return;
    if (m_hotRow >= 0 && m_hotRow < m_rowCount) {
        m_rows[m_hotRow].state &= ~GLC_STATE_HOT;
        m_dirty.insert(m_hotRow);
    }
    if (row >= 0 && row < m_rowCount && m_rows[row].type == GLC_ITEM) {
        m_rows[row].state |= GLC_STATE_HOT;
        m_dirty.insert(row);
    }
    m_hotRow = row;
}

// A header or a row out of range counts as -1, which removes the mark. Unlike the focus and hot
// setters this one redraws at once.
void CGroupingListCtrl::SetDropHighlightItem(int row)
{
    if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM)
        row = -1;
    // Rows loaded again lose their states: the same row is marked anew.
    if (row == m_dropRow && (row < 0 || (m_rows[row].state & GLC_STATE_DROPHILITED)))
        return;
    if (m_dropRow >= 0 && m_dropRow < m_rowCount) {
        m_rows[m_dropRow].state &= ~GLC_STATE_DROPHILITED;
        m_dirty.insert(m_dropRow);
    }
    if (row >= 0) {
        m_rows[row].state |= GLC_STATE_DROPHILITED;
        m_dirty.insert(row);
    }
    m_dropRow = row;
    RedrawDirtyItems();
}

void CGroupingListCtrl::SetAnchorItem(int row)
{
    if (row >= 0 && row < m_rowCount)
        m_anchorRow = m_columnRow = row;
}

// An index out of range throws here, whereas SelectItem and DeselectItem ignore it.
BOOL CGroupingListCtrl::IsItemSelected(int row) const
{
    return (m_rows.at(static_cast<std::size_t>(row)).state & GLC_STATE_SELECTED) != 0;
}

// Walks the selection in rising row order: start with -1 and pass the last result back. With rows
// 2, 5 and 9 selected, 2 gives 5 and 9 gives -1. The row passed in need not be selected any more.
int CGroupingListCtrl::GetNextSelectedItem(int after, int* group, int* item) const
{
    auto it = m_selected.upper_bound(after);
    if (it == m_selected.end())
        return -1;
    const Item_Tag& t = m_rows[*it];
    if (item)
        *item = t.itemIndex;
    if (group)
        *group = m_grouped ? m_rows[t.groupRef].groupRef : 0;
    return *it;
}

// In a grouped list the row has to be an item, because the groupRef of a header is a group number
// and not a row.
int CGroupingListCtrl::GetItemGroup(int row) const
{
    const Item_Tag& t = m_rows.at(static_cast<std::size_t>(row));
    return m_grouped ? m_rows.at(static_cast<std::size_t>(t.groupRef)).groupRef : 0;
}

// Selection -----------------------------------------------------------------------------------------

void CGroupingListCtrl::SelectItem(int row, BOOL setAnchor, BOOL setColumn)
{
    // Headers and rows already selected are left alone, so for them setAnchor and setColumn have
    // no effect either. State bit, set and the header's groupSelected change together, since
    // SelectGroup compares that count with groupSize.
    if (row < 0 || row >= m_rowCount)
        return;
    Item_Tag& t = m_rows[row];
    if (t.type != GLC_ITEM || (t.state & GLC_STATE_SELECTED))
        return;
    if (setAnchor)
        m_anchorRow = row;
    if (setColumn)
        m_columnRow = row;
    t.state |= GLC_STATE_SELECTED;
    m_selected.insert(row);
    if (t.visible)
        m_dirty.insert(row);
    if (m_grouped && t.groupRef >= 0 && t.groupRef < m_rowCount) {
        ++m_rows[t.groupRef].groupSelected;
        m_dirty.insert(t.groupRef);
    }
}

// Undoes the three changes of SelectItem; anchor and column stay where they are.
void CGroupingListCtrl::DeselectItem(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    Item_Tag& t = m_rows[row];
    if (!(t.state & GLC_STATE_SELECTED))
        return;
    t.state &= ~GLC_STATE_SELECTED;
    m_selected.erase(row);
    m_dirty.insert(row);
    if (m_grouped && t.groupRef >= 0 && t.groupRef < m_rowCount && m_rows[t.groupRef].type == GLC_HEADER) {
        --m_rows[t.groupRef].groupSelected;
        m_dirty.insert(t.groupRef);
    }
}

void CGroupingListCtrl::ClearSelection()
{
    // The first item met of a group zeroes the header's count, and the following ones find 0 and
    // skip it. The rows are indexed unchecked, so m_selected must not outlive the rows it names.
    for (int row : m_selected) {
        m_rows[row].state &= ~GLC_STATE_SELECTED;
        m_dirty.insert(row);
        const int header = m_rows[row].groupRef;
        if (m_grouped && header >= 0 && header < m_rowCount && m_rows[header].groupSelected != 0) {
            m_rows[header].groupSelected = 0;
            m_dirty.insert(header);
        }
    }
    m_selected.clear();
}

void CGroupingListCtrl::SelectRange(int from, int to, BOOL setAnchor, BOOL setColumn)
{
    // from and to may come in either order and are cut to the list; on an empty list hi is -1 and
    // the loop does not run. The anchor becomes to, even if that is a header. Items of collapsed
    // groups in between are selected too.
    if (setAnchor)
        m_anchorRow = to;
    if (setColumn)
        m_columnRow = to;
    const int lo = std::max(0, std::min(from, to));
    const int hi = std::min(m_rowCount - 1, std::max(from, to));
    for (int r = lo; r <= hi; ++r)
        SelectItem(r, FALSE, FALSE);
}

void CGroupingListCtrl::SelectAll()
{
    ClearSelection();
    for (int r = 0; r < m_rowCount; ++r) {
        Item_Tag& t = m_rows[r];
        if (t.type == GLC_HEADER) {
            t.groupSelected = t.groupSize;
            continue;
        }
        t.state |= GLC_STATE_SELECTED;
        m_selected.insert(r);
    }
    // The whole client is redrawn below, so single rows need no redraw of their own.
    m_dirty.clear();
    PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    RedrawClient();
}

void CGroupingListCtrl::InvertSelection()
{
    for (int r = 0; r < m_rowCount; ++r) {
        if (m_rows[r].state & GLC_STATE_SELECTED)
            DeselectItem(r);
        else
            SelectItem(r, FALSE, FALSE);
    }
    PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
}

void CGroupingListCtrl::SelectGroup(int header)
{
    if (header < 0 || header >= m_rowCount || m_rows[header].type != GLC_HEADER)
        return;
    Item_Tag& h = m_rows[header];
    // Works as a toggle. A full group is deselected, alone if m_ctrlAtPress is set and otherwise
    // with the whole selection. A partly selected one becomes full, and without m_ctrlAtPress it
    // is then the sole selection. A group with no items counts as full, 0 of 0.
    if (h.groupSelected == h.groupSize) {
        if (m_ctrlAtPress) {
            for (int r = header + 1; r <= header + h.groupSize; ++r)
                DeselectItem(r);
        } else {
            ClearSelection();
        }
        return;
    }
    if (!m_ctrlAtPress)
        ClearSelection();
    m_dirty.insert(header);
    for (int r = header + 1; r <= header + h.groupSize && r < m_rowCount; ++r)
        SelectItem(r, FALSE, FALSE);
    h.groupSelected = h.groupSize;
}

void CGroupingListCtrl::RedrawDirtyItems()
{
    for (int row : m_dirty) {
        RECT r;
        // Row numbers beyond the end of the list are passed over by GetItemRect.
        if (GetItemRect(row, &r, TRUE))
            InvalidateRect(&r, FALSE);
    }
    m_dirty.clear();
}

void CGroupingListCtrl::RedrawClient()
{
    update();
    if (m_header && m_header->isVisible())
        m_header->update();
}

// Layout -----------------------------------------------------------------------------------------------

int CGroupingListCtrl::ClientWidthLessBar() const
{
    return width() - (IsVertScrollBarVisible() ? m_scrollBarWidth : 0);
}

bool CGroupingListCtrl::IsVertScrollBarVisible() const
{
    // The stored flag and not the widget's isVisible(), which is false as long as the list itself
    // is hidden and would give a layout without the bar.
    return m_vBarShown;
}

int CGroupingListCtrl::ClientHeight() const
{
    const int bar = m_hScroll && m_hBarShown ? m_hScroll->sizeHint().height() : 0;
    return std::max(0, height() - bar);
}

void CGroupingListCtrl::SyncHorzBar()
{
    if (!m_hScroll)
        return;
    // setSliderPosition can trigger the bar's action signal; the flag keeps that from coming back
    // as scrolling. The range ends at extent less page: content 500 wide in a view of 300 gives 0
    // to 200.
    m_settingBar = true;
    m_hScroll->setRange(0, std::max(0, m_hMax - m_hPage));
    m_hScroll->setPageStep(std::max(1, m_hPage));
    m_hScroll->setSingleStep(10);
    m_hScroll->setValue(m_hPos);
    m_hScroll->setSliderPosition(m_hPos);
    m_settingBar = false;
}

void CGroupingListCtrl::PlaceHorzBar()
{
    if (!m_hScroll || !m_hBarShown)
        return;
    const int barHeight = m_hScroll->sizeHint().height();
    m_hScroll->setGeometry(0, std::max(0, height() - barHeight), width(), barHeight);
}

// Tells whether rows were placed anew. force reaches the vertical layout only; mode 2 is placed
// again when its rows per column change, which is why SetViewMode and DeleteAllItems reset that
// count.
BOOL CGroupingListCtrl::Relayout(int width, int height, BOOL force)
{
    if (width == 0 || height == 0)
        return FALSE;
    return IsVertical() ? LayoutVertical(width, height, force) : LayoutHorizontal(height);
}

// Chooses the number of columns and places the rows. The bar and the layout depend on each other:
// a bar takes width, less width can mean fewer columns, and fewer columns make the content longer.
// The width passed in includes the bar.
BOOL CGroupingListCtrl::LayoutVertical(int width, int height, BOOL force)
{
    if (m_rowCount == 0)
        return FALSE;
    if (IsVertScrollBarVisible())
        width -= m_scrollBarWidth;
    SetItemSpacing(m_hSpacing);
    const int cellWidth = std::max(1, static_cast<int>(m_itemSizes[m_viewMode].cx));
    // Modes 1, 4 and 6 have one row per line. In the others 320 pixels at a cell width of 75 give
    // 4 columns. The minimum of 1 also protects the division at the end.
    auto columnsFor = [&](int w) {
        if (m_viewMode == 1 || m_viewMode == 4 || m_viewMode == 6)
            return 1;
        return std::max(1, w / cellWidth);
    };
    int columns = columnsFor(width);
    bool changed = false;
    if (m_contentExtent == 0) {
        LayoutAll(columns);
        changed = true;
    }
    const int view = height - (m_headerShown ? HeaderHeight : 0);
    bool corrected = false;
    // m_vMax still tells whether the bar was there at the last update. If the known extent shows
    // that it will go or come, the width is adjusted first: 310 pixels hold 4 cells of 75, but
    // less a bar of 17 just 3.
    if (m_vMax != 0 && m_contentExtent < view) {
        width += m_scrollBarWidth;
        columns = columnsFor(width);
        corrected = true;
    } else if (m_vMax == 0 && m_contentExtent > view) {
        width -= m_scrollBarWidth;
        columns = columnsFor(width);
        corrected = true;
    }
    if (columns != m_columnsPerLine || force || m_viewMode == 6) {
        LayoutAll(columns);
        const bool hadBar = corrected ? m_vMax == 0 : m_vMax != 0;
        const bool needsBar = m_contentExtent > view;
        // The new layout may itself have changed the need for a bar. This is looked at once and
        // not repeated, so the method cannot swing back and forth.
        if (!corrected && hadBar != needsBar) {
            width += needsBar ? -m_scrollBarWidth : m_scrollBarWidth;
            const int again = columnsFor(width);
            if (again != columns) {
                columns = again;
                LayoutAll(columns);
            }
        }
        changed = true;
    }
    // The width left over is shared among the columns: 320 less 4 times 75 leaves 20, or 5 per
    // column.
    SetItemSpacing((width - columns * cellWidth) / columns);
    return changed;
}

void CGroupingListCtrl::LayoutAll(int columns)
{
    m_columnsPerLine = columns;
    LayoutFrom(0, m_headerShown ? HeaderHeight : 0);
}

int CGroupingListCtrl::LayoutRun(int first, int count, int y, bool visible, int)
{
    // Items of a collapsed group take no room and keep their old rectangles, which
    // FirstRowReaching has to allow for.
    if (!visible) {
        for (int r = first; r < first + count && r < m_rowCount; ++r)
            m_rows[r].visible = 0;
        return y;
    }
    const int cellWidth = m_itemSizes[m_viewMode].cx + m_hSpacing;
    const int cellHeight = m_itemSizes[m_viewMode].cy;
    const int columns = std::max(1, m_columnsPerLine);
    int column = 0;
    int top = y;
    // The line break comes before a row is placed and not after, so a full last line adds no empty
    // one. Five items in 3 columns, 60 high, from y 20 get the tops 20, 20, 20, 80, 80 and the
    // result 140; three items give 80.
    for (int r = first; r < first + count && r < m_rowCount; ++r) {
        if (column == columns) {
            column = 0;
            top += cellHeight;
        }
        m_rows[r].rc = RECT{column * cellWidth, top, column * cellWidth + cellWidth, top + cellHeight};
        m_rows[r].visible = 1;
        ++column;
    }
    return count > 0 ? top + cellHeight : y;
}

void CGroupingListCtrl::LayoutFrom(int first, int y)
{
    // In a grouped list first must be a header, since the loop reads groupSize there and jumps
    // over that many rows to the next header. The y reached at the end becomes m_contentExtent, so
    // the extent includes the height it started from.
    int w = ClientWidthLessBar();
    if (m_viewMode == 6)
        m_itemSizes[6].cx = std::max(150, w);
    if (m_viewMode == 1 || m_viewMode == 4)
        w = std::max(w, static_cast<int>(m_itemSizes[m_viewMode].cx));
    if (!m_grouped) {
        y = LayoutRun(first, m_rowCount - first, y, true, w);
    } else {
        int r = first;
        while (r < m_rowCount) {
            Item_Tag& h = m_rows[r];
            const int right = m_viewMode == 6 ? std::max(150, w) : w;
            h.rc = RECT{0, y, right, y + m_headerRowHeight};
            h.visible = 1;
            y += m_headerRowHeight;
            y = LayoutRun(r + 1, h.groupSize, y, h.expanded != 0, w);
            r += h.groupSize + 1;
        }
    }
    m_contentExtent = y;
}

BOOL CGroupingListCtrl::LayoutHorizontal(int height)
{
    // Mode 5 is a single line of cells. The first takes the spacing on top: with a width of 75 and
    // a spacing of 5 the rows span 0 to 80, 80 to 155 and so on.
    if (m_viewMode == 5) {
        m_rowsPerColumn = 1;
        const int cw = m_itemSizes[5].cx;
        int x = 0;
        for (int r = 0; r < m_rowCount; ++r) {
            const int right = r == 0 ? cw + m_hSpacing : x + cw;
            m_rows[r].rc = RECT{x, 0, right, m_itemSizes[5].cy};
            m_rows[r].visible = 1;
            x = right;
        }
        return TRUE;
    }
    // Mode 2 fills columns from top to bottom. A height of 100 gives 5 rows per column, so row 7
    // stands in column 1 at position 2, 36 pixels down. An unchanged count means unchanged places
    // and ends the work here.
    const int perColumn = std::max(1, height / kLineHeight);
    if (perColumn == m_rowsPerColumn)
        return FALSE;
    m_rowsPerColumn = perColumn;
    if (m_itemSizes[2].cx == -1) {
        int widest = 110;
        for (int r = 0; r < m_rowCount; ++r)
            widest = std::max(widest, MeasureItemText(r));
        m_itemSizes[2] = SIZE{widest + kLineHeight, kLineHeight};
    }
    for (int r = 0; r < m_rowCount; ++r) {
        const int column = r / perColumn;
        const int k = r % perColumn;
        const int left = column * m_itemSizes[2].cx;
        // The rectangle covers the row's own text width and not the full column, so a click to the
        // right of a short text hits nothing.
        m_rows[r].rc =
            RECT{left, k * kLineHeight, left + m_rows[r].textWidth + kLineHeight, k * kLineHeight + kLineHeight};
        m_rows[r].visible = 1;
    }
    return TRUE;
}

void CGroupingListCtrl::UpdateScrollBars()
{
    // Vertical first: the horizontal calculation needs to know whether the vertical bar takes
    // width.
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
}

void CGroupingListCtrl::UpdateVertScrollBar()
{
    const bool wasShown = m_vBarShown;
    const int clientHeight = ClientHeight();
    if (IsVertical() && m_rowCount > 0 && m_contentExtent >= clientHeight) {
        m_vMax = m_contentExtent;
        m_vPage = clientHeight;
    } else {
        m_vMax = 0;
        m_vPage = 0;
    }
    m_vBarShown = m_vMax != 0;
    // Shorter content may leave the old position beyond the end. With an extent of 1000 and a page
    // of 300 the last position is 700.
    m_vPos = std::clamp(m_vPos, 0, std::max(0, m_vMax - m_vPage));
    m_settingBar = true;
    m_vScroll->setRange(0, std::max(0, m_vMax - m_vPage));
    m_vScroll->setPageStep(std::max(1, m_vPage));
    m_vScroll->setSingleStep(10);
    m_vScroll->setValue(m_vPos);
    m_settingBar = false;
    m_vScroll->setVisible(m_vBarShown);
    ShowGroupButtons(m_grouped && m_vBarShown);
    if (wasShown != m_vBarShown)
        WidenHeaderRows();
}

void CGroupingListCtrl::UpdateHorzScrollBar()
{
    int content = 0;
    const int clientWidth = width();
    if (m_rowCount > 0) {
        if (m_viewMode == 1 || m_viewMode == 4 || m_viewMode == 6) {
            // The page is the full client width, so the vertical bar's width is added to the
            // content; otherwise the right end of a row could not be scrolled out from under the
            // bar.
            content = m_itemSizes[m_viewMode].cx + (IsVertScrollBarVisible() ? m_scrollBarWidth : 0);
        } else if (m_viewMode == 2 || m_viewMode == 5) {
            const int perColumn = std::max(1, m_rowsPerColumn);
            // Rounded up: 11 rows at 5 per column need 3 columns.
            const int columns = (m_rowCount + perColumn - 1) / perColumn;
            const int cw = std::max(1, static_cast<int>(m_itemSizes[m_viewMode].cx));
            content = columns * cw + (clientWidth < cw ? clientWidth % cw : 0);
        }
    }
    if (content > clientWidth) {
        m_hMax = content;
        m_hPage = clientWidth;
    } else {
        m_hMax = m_hPage = 0;
    }
    m_hPos = std::clamp(m_hPos, 0, std::max(0, m_hMax - m_hPage));
    if (!m_hScroll)
        return;
    SyncHorzBar();
    const bool shown = m_hMax != 0;
    if (shown == m_hBarShown)
        return;
    m_hBarShown = shown;
    m_hScroll->setVisible(shown);
    PlaceHorzBar();
    // The bar takes its height from the client area, as a size change of the window would; the
    // new layout may in turn show or hide the bar, so settle it in a few rounds.
    if (!m_resizingForBar) {
        // OnSize comes back into this method through UpdateScrollBars and may flip m_hBarShown;
        // the flag keeps the inner calls from starting rounds of their own.
        m_resizingForBar = true;
        for (int round = 0; round < 3; ++round) {
            const bool before = m_hBarShown;
            OnSize(width(), height());
            if (m_hBarShown == before)
                break;
        }
        m_resizingForBar = false;
    }
}

void CGroupingListCtrl::WidenHeaderRows()
{
    if (!IsVertical())
        return;
    const int right = std::max(ClientWidthLessBar(), static_cast<int>(m_itemSizes[m_viewMode].cx));
    for (int r = 0; r < m_rowCount; ++r) {
        if (m_rows[r].type == GLC_HEADER)
            m_rows[r].rc.right = right;
    }
    update();
}

// Visible range and scrolling -----------------------------------------------------------------------

void CGroupingListCtrl::ComputeVisibleRange(int start, BOOL forward)
{
    // Finds the rows that meet the view, walking from start. Forward, start may not lie behind the
    // first row in view, and backward not before the last one, since the walk does not turn round
    // and would leave rows out. Afterwards -1 in both members means that no row is in view; an
    // empty list leaves them as they are.
    if (m_rowCount == 0)
        return;
    m_firstVisible = m_lastVisible = -1;
    RECT view{0, ViewTop(), width(), ClientHeight()};
    ClientToContent(view);
    start = std::clamp(start, 0, m_rowCount - 1);
    if (forward) {
        // A binary search spares long lists the walk from the top. In mode 2 the bottoms start
        // again with each column, so the horizontal layouts cannot use it.
        if (IsVertical())
            start = FirstRowReaching(start, view.top);
        for (int r = start; r < m_rowCount; ++r) {
            const Item_Tag& t = m_rows[r];
            if (!t.visible || t.rc.bottom < view.top)
                continue;
            if (t.rc.top >= view.bottom || (!IsVertical() && t.rc.left >= view.right))
                break;
            if (Intersects(t.rc, view)) {
                if (m_firstVisible < 0)
                    m_firstVisible = r;
                m_lastVisible = r;
            }
        }
    } else {
        for (int r = start; r >= 0; --r) {
            const Item_Tag& t = m_rows[r];
            if (!t.visible || t.rc.top > view.bottom)
                continue;
            if (t.rc.bottom <= view.top || (!IsVertical() && t.rc.right <= view.left))
                break;
            if (Intersects(t.rc, view)) {
                if (m_lastVisible < 0)
                    m_lastVisible = r;
                m_firstVisible = r;
            }
        }
    }
    // Comes after the walk, because the buttons and the contents list are set from the new range.
    UpdateGroupNavigation();
    SendMessageW(GetSafeHwnd(), GLM_VISIBLERANGECHANGED, 0, 0);
    // One notice waiting is enough: it reads the range when it comes, and each post wakes the
    // event loop anew.
    if (!m_rangeNoticePending)
        m_rangeNoticePending = PostMessageW(GetSafeHwnd(), GLM_VISIBLERANGEPOSTED, 0, 0) != FALSE;
}

// In vertical layouts the rows lie in order of their bottoms, except the items of collapsed groups,
// which keep old rectangles: those count with their header's bottom, so one binary search serves.
int CGroupingListCtrl::FirstRowReaching(int start, int y) const
{
    // t has to be a reference into m_rows, for its row number is taken from its address. With y at
    // 100, a header ending at 120 answers false; a hidden item behind it with an old bottom of 60
    // would answer true by itself, which breaks the order partition_point requires.
    auto below = [this, y](const Item_Tag& t) {
        if (t.visible || !m_grouped)
            return t.rc.bottom < y;
        const int header = t.groupRef;
        const int row = static_cast<int>(&t - m_rows.data());
        if (header < 0 || header >= row)
            return t.rc.bottom < y;
        return m_rows[static_cast<std::size_t>(header)].rc.bottom < y;
    };
    auto it = std::partition_point(m_rows.begin() + start, m_rows.begin() + m_rowCount, below);
    return std::max(start, static_cast<int>(it - m_rows.begin()) - 1);
}

void CGroupingListCtrl::UpdateVisibleRangeAfterScroll(bool forward)
{
    // After a move down the new first row cannot lie before the old one, and after a move up the
    // new last row cannot lie behind the old one, so the walk may start there.
    if (forward || m_lastVisible < 0)
        ComputeVisibleRange(std::max(0, m_firstVisible), TRUE);
    else
        ComputeVisibleRange(m_lastVisible, FALSE);
    // A scroll can leave the old first row out of view above; start again from the top then.
    if (m_firstVisible < 0)
        ComputeVisibleRange(0, TRUE);
    PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
}

// Moves the position and the bar alone. The visible range and the screen stay as they were, so
// callers follow up with ComputeVisibleRange and a redraw.
void CGroupingListCtrl::SetVertPosition(int position)
{
    m_vPos = std::clamp(position, 0, std::max(0, m_vMax - m_vPage));
    m_settingBar = true;
    m_vScroll->setValue(m_vPos);
    m_settingBar = false;
}

// One step of an animated scroll: position, range, redraw request and then the hook, which gets
// the clamped position.
void CGroupingListCtrl::MoveTo(int position, bool forward)
{
    SetVertPosition(position);
    ComputeVisibleRange(forward ? std::max(0, m_firstVisible) : std::max(0, m_lastVisible), forward);
    if (m_firstVisible < 0)
        ComputeVisibleRange(0, TRUE);
    RedrawClient();
    if (scrollFrameHook)
        scrollFrameHook(m_vPos);
}

int CGroupingListCtrl::GetFirstVisibleItem()
{
    if (m_rowCount > 0 && m_firstVisible < 0)
        ComputeVisibleRange(0, TRUE);
    return m_firstVisible;
}

BOOL CGroupingListCtrl::IsItemFullyVisible(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return TRUE;
    RECT view{0, ViewTop(), ClientWidthLessBar(), ClientHeight()};
    ClientToContent(view);
    const RECT& r = m_rows[row].rc;
    // Rows in modes 1 and 4 can be wider than the view, so a test of their sides might never
    // succeed; mode 2 looks at the sides alone.
    if (m_viewMode == 1 || m_viewMode == 4)
        return r.top >= view.top && r.bottom <= view.bottom;
    if (m_viewMode == 2)
        return r.left >= view.left && r.right <= view.right;
    return r.top >= view.top && r.bottom <= view.bottom && r.left >= view.left && r.right <= view.right;
}

// Scrolls no further than needed and returns TRUE if the row was not fully in view; one already in
// view or outside the list gives FALSE.
BOOL CGroupingListCtrl::EnsureVisible(int row, BOOL animate)
{
    if (row < 0 || row >= m_rowCount || IsItemFullyVisible(row))
        return FALSE;
    const RECT& r = m_rows[row].rc;
    if (!IsVertical()) {
        const int viewRight = m_hPos + width();
        // Right of the position, the row's right edge is lined up, otherwise its left: in a view
        // 300 wide at position 0, a row from 350 to 450 gives 150.
        m_hPos = r.left > m_hPos ? m_hPos + r.right - viewRight : r.left;
        m_hPos = std::clamp(m_hPos, 0, std::max(0, m_hMax - m_hPage));
        SyncHorzBar();
        ComputeVisibleRange(0, TRUE);
        PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
        return TRUE;
    }
    // The column header covers the top of the view, so its height is taken off. A row further down
    // is lined up with the bottom edge instead: at a client height of 300, a row from 380 to 440
    // gives position 140.
    const int target = r.top - (m_headerShown ? HeaderHeight : 0);
    const int viewBottom = m_vPos + ClientHeight();
    const int position = target > m_vPos ? m_vPos + r.bottom - viewBottom : target;
    if (animate && m_animate) {
        SmoothScrollTo(position);
    } else {
        const bool forward = position >= m_vPos;
        SetVertPosition(position);
        UpdateVisibleRangeAfterScroll(forward);
    }
    return TRUE;
}

void CGroupingListCtrl::ScrollItemToTop(int row, BOOL forceRedraw, BOOL animate)
{
    if (row < 0 || row >= m_rowCount)
        return;
    // Near the end a row cannot reach the top: one at 950, in an extent of 1000 with a page of
    // 300, stops at 700.
    const int limit = std::max(0, m_vMax - m_vPage);
    const int wanted = m_rows[row].rc.top - (m_headerShown ? HeaderHeight : 0);
    const int target = std::clamp(wanted, 0, limit);
    if (target != m_vPos) {
        if (animate && m_animate) {
            SmoothScrollTo(target);
        } else {
            SetVertPosition(target);
            ComputeVisibleRange(0, TRUE);
            PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
        }
    } else if (forceRedraw) {
        RedrawClient();
        m_vScroll->update();
    }
}

void CGroupingListCtrl::ScrollItemToBottom(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    SetVertPosition(std::max(0, static_cast<int>(m_rows[row].rc.bottom) - ClientHeight()));
    ComputeVisibleRange(0, TRUE);
    if (m_lastVisible >= 0)
        ComputeVisibleRange(m_lastVisible, FALSE);
    PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
}

void CGroupingListCtrl::ScrollColumnToLeft(int row)
{
    if (row < 0 || row >= m_rowCount || IsVertical())
        return;
    m_hPos = std::clamp(static_cast<int>(m_rows[row].rc.left), 0, std::max(0, m_hMax - m_hPage));
    SyncHorzBar();
    ComputeVisibleRange(0, TRUE);
    if (m_firstVisible >= 0)
        ComputeVisibleRange(m_firstVisible, TRUE);
    PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
}

// Moves in growing steps towards the middle and in shrinking steps to the target. For a distance
// of 100, h is 50 and the first step is 10 to the power of 1.3, cut to 19; the next, 48, would
// pass the middle, so two steps of 31 lead to 50 and 81. Another 19 would reach 100, so the final
// call makes that move.
void CGroupingListCtrl::SmoothScrollTo(int target)
{
    const int start = m_vPos;
    const int d = std::abs(target - start);
    if (d == 0)
        return;
    const bool forward = target > start;
    const int sign = forward ? 1 : -1;
    if (d <= 7) {
        MoveTo(target, forward);
        return;
    }
    const int h = d / 2;
    double s = 10.0;
    int covered = 0;
    for (;;) {
        s = std::pow(s, 1.3);
        const int step = static_cast<int>(s);
        if (covered + step > h)
            break;
        covered += step;
        MoveTo(m_vPos + sign * step, forward);
    }
    MoveTo(m_vPos + sign * (h - covered), forward);
    MoveTo(m_vPos + sign * (h - covered), forward);
    int done = 2 * h - covered;
    for (;;) {
        s = std::pow(s, 1.0 / 1.3);
        done += static_cast<int>(s);
        if (done >= d)
            break;
        MoveTo(m_vPos + sign * static_cast<int>(s + 0.5), forward);
    }
    // The steps are truncated or rounded and need not add up, so the last move names the target
    // itself.
    MoveTo(target, forward);
}

void CGroupingListCtrl::SetAllGroupsExpanded(BOOL expanded)
{
    if (!m_grouped || m_rowCount == 0)
        return;
    bool changed = false;
    for (int r = 0; r < m_rowCount; ++r) {
        if (m_rows[r].type == GLC_HEADER && m_rows[r].expanded != (expanded ? 1 : 0)) {
            m_rows[r].expanded = expanded ? 1 : 0;
            changed = true;
        }
    }
    if (!changed)
        return;
    // 0 makes LayoutVertical place the rows again although the column count is the same. Selection
    // and focus stay, also on items now hidden.
    m_contentExtent = 0;
    Relayout(width(), ClientHeight(), FALSE);
    UpdateScrollBars();
    ComputeVisibleRange(0, TRUE);
    RedrawClient();
}

void CGroupingListCtrl::OnSize(int cx, int cy)
{
    if (!m_vScroll)
        return;
    // The horizontal bar lies outside the client area.
    cy = std::max(0, cy - (height() - ClientHeight()));
    PlaceHorzBar();
    m_vScroll->setGeometry(cx - m_scrollBarWidth, 0, m_scrollBarWidth, cy);
    if (cx > 0 && cy > 0) {
        const int oldH = m_hPos;
        // Relayout returns FALSE when the column count still holds. The bars need an update even
        // then, for the page size may have changed, and the header rows need a new right edge.
        if (Relayout(cx, cy, FALSE)) {
            UpdateScrollBars();
            ComputeVisibleRange(0, TRUE);
        } else {
            UpdateScrollBars();
            if (m_vMax < m_vPos + m_vPage && m_lastVisible >= 0)
                ComputeVisibleRange(m_lastVisible, FALSE);
            else
                ComputeVisibleRange(0, TRUE);
            WidenHeaderRows();
        }
        // Keeps the focused row in view through a change of size, without animation; with no focus
        // the list goes back to its top.
        if (m_focusRow < 0)
            ScrollItemToTop(0, FALSE, FALSE);
        else
            EnsureVisible(m_focusRow, FALSE);
        // The column header is no part of the scrolled content and is shifted by hand: at m_hPos
        // 40 its left edge lies at -40.
        if (m_header && (oldH != m_hPos || m_header->width() < cx))
            m_header->setGeometry(-m_hPos, 0, std::max(GetHeaderWidth(), cx), HeaderHeight);
    }
    PlaceGroupButtons();
    RedrawClient();
}

void CGroupingListCtrl::OnVScroll(int code, int track)
{
    const int limit = std::max(0, m_vMax - m_vPage);
    switch (code) {
    case SB_LINEUP: {
        if (m_vPos == 0 || m_firstVisible < 0)
            return;
        int first = m_firstVisible;
        // A first row that starts above the position is lined up first. Otherwise the search goes
        // back past hidden rows and neighbours on the same line to a row that ends above this one.
        if (m_rows[first].rc.top >= m_vPos) {
            int r = first - 1;
            while (r >= 0 && (!m_rows[r].visible || m_rows[r].rc.bottom > m_rows[first].rc.top))
                --r;
            if (r >= 0)
                first = LineStart(r);
        }
        ScrollItemToTop(first, FALSE, FALSE);
        return;
    }
    case SB_LINEDOWN: {
        if (m_vPos >= limit || m_firstVisible < 0)
            return;
        // The next line begins at the first visible row whose top is not above this bottom;
        // neighbours on the same line are passed over. The step thus follows the row heights and
        // not the single step set on the bar.
        const int bottom = m_rows[m_firstVisible].rc.bottom;
        int r = m_firstVisible;
        while (r < m_rowCount && (!m_rows[r].visible || m_rows[r].rc.top < bottom))
            ++r;
        if (r < m_rowCount)
            ScrollItemToTop(r, FALSE, FALSE);
        return;
    }
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
        const int target = PageItem(GetFirstVisibleItem(), code == SB_PAGEDOWN);
        if (target >= 0)
            ScrollItemToTop(target, TRUE, FALSE);
        return;
    }
    case SB_THUMBPOSITION:
        ComputeVisibleRange(0, TRUE);
        RedrawClient();
        return;
    case SB_THUMBTRACK:
        if (track != m_vPos) {
            const bool forward = track > m_vPos;
            SetVertPosition(track);
            UpdateVisibleRangeAfterScroll(forward);
        }
        return;
    case SB_TOP:
        SetVertPosition(0);
        UpdateVisibleRangeAfterScroll(false);
        return;
    case SB_BOTTOM:
        SetVertPosition(m_vMax);
        UpdateVisibleRangeAfterScroll(true);
        return;
    default: return;
    }
}

void CGroupingListCtrl::OnHScroll(int code, int track)
{
    const int limit = std::max(0, m_hMax - m_hPage);
    // Vertical layouts scroll sideways by pixels, the horizontal ones by whole columns.
    if (IsVertical()) {
        int position = m_hPos;
        switch (code) {
        case SB_LINELEFT: position -= 10; break;
        case SB_LINERIGHT: position += 10; break;
        case SB_PAGELEFT: position -= m_hPage; break;
        case SB_PAGERIGHT: position += m_hPage; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: position = track; break;
        case SB_LEFT: position = 0; break;
        case SB_RIGHT: position = m_hMax; break;
        default: return;
        }
        m_hPos = std::clamp(position, 0, limit);
        SyncHorzBar();
        if (m_header && !m_header->isHidden())
            m_header->setGeometry(-m_hPos, 0, std::max(GetHeaderWidth(), width()), HeaderHeight);
        PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
        return;
    }
    const int perColumn = std::max(1, m_rowsPerColumn);
    int first = GetFirstVisibleItem();
    if (first < 0)
        return;
    switch (code) {
    case SB_LINELEFT:
        // Rows run down the columns, so one column is perColumn rows: from row 12 with 5 per
        // column to row 7.
        if (m_hPos > 0 && first - perColumn >= 0)
            first -= perColumn;
        break;
    case SB_LINERIGHT:
        if (m_hPos < limit)
            first = std::min(m_rowCount - 1, first + perColumn);
        break;
    case SB_LEFT: first = 0; break;
    case SB_RIGHT: first = m_rowCount - 1; break;
    case SB_PAGELEFT:
    case SB_PAGERIGHT: first = PageItem(first, code == SB_PAGERIGHT); break;
    default: break;
    }
    if (first >= 0)
        ScrollColumnToLeft(first);
}

// Group navigation ---------------------------------------------------------------------------------

void CGroupingListCtrl::UpdateGroupNavigation()
{
    if (!m_grouped || m_rowCount == 0 || m_firstVisible < 0 || m_lastVisible < 0)
        return;
    auto headerOf = [&](int row) { return m_rows[row].type == GLC_HEADER ? row : m_rows[row].groupRef; };
    const int firstHeader = headerOf(m_firstVisible);
    const int lastHeader = headerOf(m_lastVisible);
    const Item_Tag& fh = m_rows[firstHeader];
    const Item_Tag& lh = m_rows[lastHeader];
    const int firstGroupLastItem = firstHeader + fh.groupSize;
    m_firstVisibleGroup = fh.groupOrdinal;
    // State of the first group. If the view begins with its header: 1 when expanded items run on
    // below the view, else 4. If it begins with an item: 3 when the group is cut at both ends, 2
    // when just its top is cut. With header row 10 and 5 items, a range of 12 to 14 gives 3 and 12
    // to 15 gives 2.
    if (m_rows[m_firstVisible].type == GLC_HEADER)
        m_firstGroupFlags = fh.expanded && m_lastVisible < firstGroupLastItem ? 1 : 4;
    else
        m_firstGroupFlags = m_lastVisible < firstGroupLastItem ? 3 : 2;
    m_lastVisibleGroup = lh.groupOrdinal;
    // The last group gets 4 when its last item or a collapsed header ends the view, and 1
    // otherwise.
    if (m_rows[m_lastVisible].type == GLC_HEADER)
        m_lastGroupFlags = lh.expanded ? 1 : 4;
    else
        m_lastGroupFlags = m_lastVisible == lastHeader + lh.groupSize ? 4 : 1;
    // Back is possible unless row 0 is first in view, forward until the last group has come into
    // view. groupOrdinal counts from 0: of 3 groups the last is 2.
    if (m_prevButton)
        m_prevButton->SetEnabled(m_firstVisible > 0);
    if (m_nextButton)
        m_nextButton->SetEnabled(m_lastVisibleGroup + 1 != m_groupCount);
    if (m_contents && m_contents->isVisible())
        m_contents->GetList()->SetVisibleRange(m_firstVisibleGroup, m_firstGroupFlags, m_lastVisibleGroup,
                                               m_lastGroupFlags);
}

void CGroupingListCtrl::JumpToGroup(BOOL next)
{
    if (m_rowCount == 0)
        return;
    if (!next && m_firstVisible < 0)
        ComputeVisibleRange(0, TRUE);
    if (!m_grouped || m_firstVisible < 0)
        return;
    if (next) {
        // With headers at 0, 6 and 12 and row 8 first in view, next goes to 12 and previous to 6,
        // the start of the current group; from row 6 itself previous goes to 0. Past the last
        // header next does nothing.
        for (int r = m_firstVisible + 1; r < m_rowCount; ++r) {
            if (m_rows[r].type == GLC_HEADER) {
                ScrollItemToTop(r, FALSE, TRUE);
                return;
            }
        }
        return;
    }
    if (m_firstVisible == 0)
        return;
    int header = 0;
    for (int r = m_firstVisible - 1; r >= 1; --r) {
        if (m_rows[r].type == GLC_HEADER) {
            header = r;
            break;
        }
    }
    ScrollItemToTop(header, FALSE, TRUE);
}

CGroupingButton* CGroupingListCtrl::GetGroupButton(int kind) const
{
    switch (kind) {
    case 1: return m_prevButton;
    case 2: return m_contentsButton;
    case 3: return m_nextButton;
    default: return nullptr;
    }
}

void CGroupingListCtrl::ShowGroupButtons(BOOL show)
{
    if (!m_prevButton)
        return;
    for (auto* b : {m_prevButton, m_contentsButton, m_nextButton})
        b->setVisible(show != 0);
    // Comes after the change of visibility, because PlaceGroupButtons decides by it how long the
    // bar is.
    PlaceGroupButtons();
}

// point is in client coordinates, like the buttons' geometry. The result is the button's kind, or
// -1 for no button; text may be null.
int CGroupingListCtrl::OnToolHitTest(POINT point, std::u16string* text) const
{
    if (!m_grouped || !IsVertScrollBarVisible())
        return -1;
    const struct {
        CGroupingButton* button;
        int tool;
        UINT string;
    } tools[] = {{m_prevButton, 1, 19001}, {m_nextButton, 3, 19000}, {m_contentsButton, 2, 19002}};
    for (const auto& t : tools) {
        if (t.button && t.button->geometry().contains(QPoint(point.x, point.y))) {
            if (text)
                *text = orquil::lang::LoadString(t.string);
            return t.tool;
        }
    }
    return -1;
}

void CGroupingListCtrl::PlaceGroupButtons()
{
    if (!m_prevButton || !m_vScroll)
        return;
    const int x = width() - m_scrollBarWidth;
    const int bottom = ClientHeight();
    // isHidden tells what was asked for and holds even while the list itself is not on screen.
    // With a bottom of 400 the bar ends at 341 and the buttons start at 341, 361 and 381.
    if (!m_prevButton->isHidden()) {
        m_vScroll->setGeometry(x, 0, m_scrollBarWidth, std::max(0, bottom - 59));
        m_prevButton->setGeometry(x, bottom - 59, m_scrollBarWidth, 20);
        m_contentsButton->setGeometry(x, bottom - 39, m_scrollBarWidth, 20);
        m_nextButton->setGeometry(x, bottom - 19, m_scrollBarWidth, 20);
    } else {
        m_vScroll->setGeometry(x, 0, m_scrollBarWidth, bottom);
    }
}

void CGroupingListCtrl::ApplySchemeToGroupButtons()
{
    for (auto* b : {m_prevButton, m_contentsButton, m_nextButton}) {
        if (!b)
            continue;
        b->SetFaceColors(RGB(158, 157, 157), RGB(158, 157, 157), RGB(100, 143, 180), RGB(100, 143, 180),
                         RGB(255, 255, 255), RGB(255, 255, 255));
        b->SetSchemeColors(AreSchemeTablesBuilt() ? GetSchemeColor(5) : GetSysColor(COLOR_WINDOW));
        b->update();
    }
}

void CGroupingListCtrl::SetColors(COLORREF background, COLORREF text, COLORREF hot, COLORREF highlight)
{
    // The contents window is given the same colours. No redraw of the list is asked for here.
    m_bkColor = background;
    m_textColor = text;
    m_hotColor = hot;
    m_highlightColor = highlight;
    if (m_contents) {
        m_contents->SetListBackground(background);
        m_contents->SetListText(text);
        m_contents->SetListHotText(hot);
        m_contents->SetListHighlight(highlight);
    }
}

void CGroupingListCtrl::SetContentsButtonColors(COLORREF text, COLORREF face, COLORREF disabled, COLORREF hotText,
                                                COLORREF hot, COLORREF background)
{
    if (m_contents)
        m_contents->SetButtonColors(text, face, disabled, hotText, hot, background);
}

void CGroupingListCtrl::ShowContents()
{
    if (!m_contents)
        return;
    CTOCListBox* list = m_contents->GetList();
    list->ResetContents();
    // Steps from header to header by groupSize + 1. The entries hold row numbers, so they are
    // filled anew at each opening.
    for (int r = 0; r < m_rowCount && m_grouped; r += m_rows[r].groupSize + 1) {
        std::u16string title;
        GetGroupName(m_rows[r].groupOrdinal, title);
        list->AddItem(TOCItem_Tag{r, m_rows[r].groupSize}, QString::fromStdU16String(title));
    }
    const int entries = list->count();
    const int h = std::clamp(entries * CTOCListBox::EntryHeight, 300, 800);
    const int w = 200;
    const QPoint bottomRight = mapToGlobal(QPoint(width(), height()));
    QRect rect(bottomRight.x() - w, bottomRight.y() - h, w, h);
    const QRect screen = orquil::widgets::GetVirtualScreenRect();
    if (!screen.isNull()) {
        if (rect.left() < screen.left())
            rect.moveLeft(screen.left());
        if (rect.top() < screen.top()) {
            const int listBottom = bottomRight.y();
            // If the top of the screen would cut the window off, it opens downwards from the
            // previous-group button when there is more room below the list than above, with its
            // height cut to the screen; else it is moved down to the screen's top.
            if (listBottom - screen.top() < screen.bottom() - listBottom && m_prevButton) {
                const int top = m_prevButton->mapToGlobal(QPoint(0, 0)).y();
                rect = QRect(rect.left(), top, w, std::min(h, screen.bottom() - top));
            } else {
                rect.moveTop(screen.top());
            }
        }
    }
    m_contents->setGeometry(rect);
    m_contents->Layout(rect.width(), rect.height());
    // UpdateGroupNavigation passes over a hidden contents window, so the range has to be handed
    // over here.
    list->SetVisibleRange(m_firstVisibleGroup, m_firstGroupFlags, m_lastVisibleGroup, m_lastGroupFlags);
    list->EnsureRangeVisible();
    list->UpdateScrollButtons();
    m_contents->show();
}

void CGroupingListCtrl::ReleaseAnimationSurfacesForAll()
{
    // The flag reaches lists created later, the loop those already there.
    g_surfacesSuspended = true;
    for (auto& r : g_instances)
        r.control->m_surfacesReady = 0;
}

void CGroupingListCtrl::RecreateAnimationSurfacesForAll()
{
    g_surfacesSuspended = false;
    for (auto& r : g_instances)
        r.control->m_surfacesReady = 1;
}
