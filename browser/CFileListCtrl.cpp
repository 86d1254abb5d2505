/*
 * Shows a controller's items as thumbnails, tiles, report columns or rows with pictures, depending
 * on the view mode. The controller supplies the item count, texts, colours, column data and mode;
 * the control keeps view state such as item size, page geometry and a saved selection. Create
 * links the two, and ApplyViewMode then rebuilds the view for the current mode. Painting comes
 * back through DrawItem cell by cell, which hands pictures to the thumbnail painter and leaves
 * some cells to the base control. Changes of layout run with painting or redraw switched off, and
 * the page geometry is recomputed after them.
 */
#include "browser/CFileListCtrl.h"

#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CFileListControllerBase.h"
#include "browser/FileListBusyIndicator.h"
#include "filemodel/data/CDataManager.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/CIDirRefTable.h"
#include "ui/ColorSchemes.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace {

// These are indexes for GetSchemeColor, not colours; the actual value is looked up at each use.
constexpr int kFlcFocusedSelBack = 57;
constexpr int kFlcFocusedSelText = 59;
constexpr int kFlcUnfocusedSelBack = 60;
constexpr int kFlcUnfocusedSelText = 61;
constexpr int kFlcLabelFixedColor = 232;
constexpr int kFlcTintColor = 214;

// COLORREF holds red in its lowest byte, the reverse of Qt's packed RGB, so the channels are taken
// out one by one: 0x0000FF becomes QColor(255, 0, 0).
QColor FlcColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A RECT excludes its right and bottom edges, while QRect takes a size: {10, 20, 110, 70} becomes
// 100 by 50 at (10, 20), whose QRect::right() is 109.
QRect FlcRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

// The table is released through its own Destroy() instead of delete, and a null pointer is
// accepted.
void CIDirRefTableRelease::operator()(CIDirRefTable* table) const
{
    if (table)
        table->Destroy();
}

CFileListCtrl::CFileListCtrl(QWidget* parent) : CListViewControl(parent)
{
    // The idle step: selection notices and typed text are handled once the events are through.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(0);
    // The timer is single-shot, and starting it while it is pending only restarts it, so a burst
    // of events leads to one ProcessTypeAhead call.
    QObject::connect(&m_idleTimer, &QTimer::timeout, this, [this] { ProcessTypeAhead(); });
}

CFileListCtrl::~CFileListCtrl()
{
    KillTimer(GetSafeHwnd(), kBusyTimerId);
    // The drop target has the controller as its handler, so it is unregistered before the links to
    // the controller are undone.
    m_dropTarget.Revoke();
    if (m_pController) {
        // The column order is read from the live header, so it has to be saved while the columns
        // and the controller are both still there.
        SaveColumnOrder();
        // The controller may have been attached to another list since; its pointers are cleared
        // only where they still name this one.
        if (m_pController->GetListWnd() == GetSafeHwnd())
            m_pController->SetListWnd(nullptr);
        if (m_pController->GetListControl() == this)
            m_pController->AttachListCtrl(nullptr);
    }
}

// Returns FALSE if the window can't be created or there is no controller. The steps depend on
// their order: fonts before the painter that takes them, the image lists before the metrics, and
// the controller's link to this list before the first ApplyViewMode.
BOOL CFileListCtrl::Create(QWidget* parent, int id, CFileListControllerBase* controller, BOOL clientEdge,
                           const RECT& rect)
{
    m_pController = controller;
    if (!CWnd::Create(u"OrquilFileList", rect, parent, id) || !controller)
        return FALSE;
    setProperty("clientEdge", clientEdge != FALSE);
    CreateFonts();
    // Until this object exists, UpdateItemMetrics and ApplyViewMode return at once, so neither has
    // an effect before this point.
    m_imageLists = std::make_unique<FileListImageLists>();
    m_thumbnail.Init(controller, m_plainFont, m_listFont, controller->GetDisplayGamma());
    m_thumbnail.SetShortcutOverlay(AflLoadIcon(341, 16));
    controller->SetListWnd(GetSafeHwnd());
    controller->AttachListCtrl(this);
    UpdateItemMetrics();
    m_dropTarget.SetHandler(controller);
    m_dropTarget.Register(this);
    // The columns come with the first view that shows them, once the list is on screen: their
    // titles are the catalogue's field names, and a pane that starts hidden or as thumbnails must
    // not make the window's start wait for the catalogue.
    ApplyViewMode();
    return TRUE;
}

// A QFont is sized either in pixels or in points and reports -1 for the other, so just the unit in
// use is enlarged: 12 pixels become 13, or 9 points become 9.75. The plain font keeps the
// application's size.
void CFileListCtrl::CreateFonts()
{
    m_plainFont = QApplication::font();
    m_listFont = m_plainFont;
    if (m_listFont.pixelSize() > 0)
        m_listFont.setPixelSize(m_listFont.pixelSize() + 1);
    else if (m_listFont.pointSizeF() > 0)
        m_listFont.setPointSizeF(m_listFont.pointSizeF() + 0.75);
    setFont(m_listFont);
}

// View modes -------------------------------------------------------------------------------------------------

int CFileListCtrl::PainterForm() const
{
    // Mode 4 maps to tiles and mode 5 to the bare picture. Any other mode, and a missing
    // controller, gives the thumbnail form, so callers always get a form the painter can measure.
    const int mode = m_pController ? m_pController->GetViewMode() : 0;
    return mode == 4 ? CThumbnail::kTileMode : mode == 5 ? CThumbnail::kPictureOnly : CThumbnail::kThumbnailMode;
}

// Size of what the painter draws for one item, without the spacing between items. It needs a
// controller, which its callers check beforehand.
SIZE CFileListCtrl::PainterCell() const
{
    SIZE box{};
    m_pController->GetThumbnailSize(box);
    const int form = PainterForm();
    const RECT cell = m_thumbnail.GetCellRect(box, form);
    // With a cell from 0 to 120 and a label ending at 138, the height becomes 138; a label that
    // ends higher leaves the cell's own height.
    int bottom = cell.bottom;
    // Labels below thumbnails lie under the cell: the item reaches down to them.
    if (form == CThumbnail::kThumbnailMode && m_pController->AreLabelsShown())
        bottom = std::max<int>(bottom, m_thumbnail.GetLabelRect(box, form).bottom);
    return SIZE{cell.right - cell.left, bottom - cell.top};
}

// Rebuilds the list for the controller's current mode. The old state is saved first, the list is
// emptied while style, colours and columns change, and then the count, the geometry and the
// selection come back in that order.
void CFileListCtrl::ApplyViewMode()
{
    if (!m_pController || !m_imageLists)
        return;
    m_pController->HideInfoTip();
    SaveColumnOrder();
    // Must precede SetItemCount(0), because the saved focus and selection are row numbers that no
    // longer exist once the list is empty.
    SaveSelection();
    m_paintSuppressed = 1;
    SetItemCount(0);
    UpdateItemMetrics();
    const int mode = m_pController->GetViewMode();
    const FileListViewDescriptor* descriptor = m_imageLists->FindByViewMode(mode);
    // A mode without a descriptor leaves the list empty, but painting has to be switched on again
    // or DrawItem would go on skipping every cell.
    if (!descriptor) {
        m_paintSuppressed = 0;
        return;
    }
    if (descriptor->style != GetViewStyle())
        SetViewStyle(descriptor->style);
    // Starts from default values, so nothing from the previous mode remains in a field that
    // FillDisplaySettings doesn't set.
    m_displaySettings = FileListDisplaySettings{};
    m_pController->FillDisplaySettings(m_displaySettings);
    SetThumbnailSpacing();
    const QColor back = FlcColor(m_pController->GetBackgroundColor());
    // The view and its viewport are separate widgets with a palette of their own, so both are
    // given the colours.
    for (QWidget* w : {static_cast<QWidget*>(GetActiveView()), GetViewport()}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, back);
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::Text, FlcColor(m_pController->GetTextColor()));
        w->setPalette(palette);
    }
    SetGridLines(m_pController->ShowGridLines() && mode != 5);
    // Picture rows are two pixels higher than the painter's cell; a cell 96 high gives rows of 98.
    // RefreshThumbnailLayout uses the same sum and has to stay in step.
    SetReportRowHeight(mode == 5 ? PainterCell().cy + 2 : 0);
    if (mode == 1 || mode == 5)
        RebuildColumns();
    // Painting is allowed again before the rows return. The count has to be set before
    // RestoreSelection, which cuts the saved rows to the current count.
    m_paintSuppressed = 0;
    SetItemCount(m_pController->GetItemCount(TRUE));
    ComputePageGeometry();
    RestoreSelection();
    m_pController->OnViewReset();
    GetViewport()->update();
}

void CFileListCtrl::showEvent(QShowEvent* event)
{
    CListViewControl::showEvent(event);
    const int mode = m_pController ? m_pController->GetViewMode() : -1;
    // UpdateColumns put the build off while the list was hidden. Qt already reports the widget as
    // visible during its show event, so the same call now builds the columns; the selection is
    // saved around it.
    if (m_columnsPending && (mode == 1 || mode == 5)) {
        SaveSelection();
        RebuildColumns();
        RestoreSelection();
        GetViewport()->update();
    }
}

void CFileListCtrl::ApplyOptions()
{
    if (!m_pController)
        return;
    m_thumbnail.SetGamma(m_pController->GetDisplayGamma());
    ApplyViewMode();
}

// Lighter than ApplyViewMode: takes over a new thumbnail size or spacing without emptying the
// list, so the item count and selection aren't touched.
void CFileListCtrl::RefreshThumbnailLayout()
{
    if (!m_pController)
        return;
    m_paintSuppressed = 1;
    UpdateItemMetrics();
    SetThumbnailSpacing();
    if (m_pController->GetViewMode() == 5) {
        SetReportRowHeight(PainterCell().cy + 2);
        m_pController->OnViewReset();
        SIZE box{};
        GetThumbnailBoxSize(box);
        // The first column is widened to fit the picture but never narrowed: a box 160 wide needs
        // at least 185. The controller is told as well, since BuildColumns reads the widths from
        // it.
        if (GetColumnWidth(0) < box.cx + 25) {
            SetColumnWidth(0, box.cx + 25);
            m_pController->SetColumnWidth(0, box.cx + 25);
        }
    }
    m_paintSuppressed = 0;
    GetViewport()->update();
}

void CFileListCtrl::UpdateItemMetrics()
{
    if (!m_pController || !m_imageLists)
        return;
    // The earlier redraw state is kept and restored at the end, so a call made while redraw is
    // already off doesn't switch it on too soon.
    const BOOL redraw = IsRedrawOn();
    SetRedraw(FALSE);
    const int mode = m_pController->GetViewMode();
    const SIZE cell = PainterCell();
    // These lists carry a cell size for the view; the pictures themselves are drawn by m_thumbnail
    // in DrawItem.
    auto cells = [&] {
        auto list = std::make_shared<FileListCellImages>();
        list->imageSize = cell;
        return list;
    };
    if (mode == 0)
        m_imageLists->SetOwnList(cells());
    else if (mode == 4)
        m_imageLists->SetTilesList(cells());
    else if (mode == 5)
        m_imageLists->SetThumbDetailsList(cells());
    if (mode == 0 || mode == 4) {
        SIZE spacing{};
        m_pController->GetThumbnailSpacing(spacing);
        // One step of the grid is the cell plus its spacing: a cell of 120 by 140 with spacing 10
        // by 8 gives 130 by 148.
        m_itemSize = SIZE{cell.cx + spacing.cx, cell.cy + spacing.cy};
    } else {
        const RECT r = GetItemRect(0);
        m_itemSize = SIZE{r.right - r.left, r.bottom - r.top};
    }
    ComputePageGeometry();
    SetRedraw(redraw);
}

// Works out how many items fit in a row and how many whole rows fit on a page. Both results are at
// least 1, so they can be used as steps or divisors.
void CFileListCtrl::ComputePageGeometry()
{
    const int mode = m_pController ? m_pController->GetViewMode() : 0;
    if (mode != 0 && mode != 4) {
        const RECT r = GetItemRect(0);
        // An empty rectangle means there was no first item to measure; the last known size then
        // stays in use.
        if (r.right > r.left)
            m_itemSize = SIZE{r.right - r.left, r.bottom - r.top};
    }
    // Without a usable item size the divisions below would fail, so one item per row and page is
    // assumed.
    if (m_itemSize.cx <= 0 || m_itemSize.cy <= 0) {
        m_itemsPerRow = m_rowsPerPage = 1;
        return;
    }
    const QRect view = GetViewport()->rect();
    // A viewport 800 wide with items of 130 holds 6 per row. Column modes have one item per row
    // whatever the width, and so does a viewport narrower than one item.
    m_itemsPerRow = view.width() / m_itemSize.cx;
    if (mode == 1 || mode == 5 || m_itemsPerRow <= 0)
        m_itemsPerRow = 1;
    m_rowsPerPage = std::max(1, view.height() / m_itemSize.cy);
}

void CFileListCtrl::SetThumbnailSpacing()
{
    const int mode = m_pController->GetViewMode();
    if (mode == 0 || mode == 4) {
        SIZE spacing{};
        m_pController->GetThumbnailSpacing(spacing);
        const SIZE cell = PainterCell();
        // The same sum as m_itemSize in UpdateItemMetrics. If the two differed, the row and page
        // counts would no longer match the grid on screen.
        SetIconSpacing(SIZE{cell.cx + spacing.cx, cell.cy + spacing.cy});
    } else {
        SetIconSpacing(SIZE{0, 0});
    }
}

void CFileListCtrl::resizeEvent(QResizeEvent* event)
{
    CListViewControl::resizeEvent(event);
    // Runs after the base class has handled the new size, so the focused item is brought into view
    // in the new layout.
    EnsureVisible(GetFocusedItem());
    if (m_busyIndicator && m_busyIndicator->isVisible()) {
        // The header takes up room only in report style and when shown; otherwise the indicator is
        // placed with a header height of 0.
        const bool header = GetViewStyle() == LVS_REPORT && GetHeader() && GetHeader()->isVisibleTo(this);
        const RECT place = orquil::browser::BusyIndicatorRect(width(), header ? GetHeader()->height() : 0);
        m_busyIndicator->setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
    }
    ComputePageGeometry();
}

// Items ------------------------------------------------------------------------------------------------------

void CFileListCtrl::ReloadItems(int focusIndex)
{
    if (!m_pController)
        return;
    SetRedraw(FALSE);
    // The list is emptied before the controller refills, so no row is requested while its contents
    // are being replaced.
    SetItemCount(0);
    m_pController->Refill();
    ReloadItemCount();
    const int count = GetItemCount();
    if (count > 0) {
        // The wanted focus is moved into the new range: index 12 with 5 items left becomes 4, and
        // a negative index becomes 0. An empty list gets no focus.
        const int focus = std::clamp(focusIndex, 0, count - 1);
        SetItemState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
        EnsureVisible(focus);
    }
    // ReloadItemCount found redraw off and left it off, so the view is refreshed once here, after
    // the focus is set.
    SetRedraw(TRUE);
}

void CFileListCtrl::ReloadItemCount()
{
    if (!m_pController)
        return;
    const BOOL redraw = IsRedrawOn();
    SetRedraw(FALSE);
    SetItemCount(m_pController->GetItemCount(TRUE));
    ComputePageGeometry();
    // Must follow the new count, because the automatic width measures the text of every item in
    // the list.
    if (m_pController->IsColumnAutoWidth())
        AutoSizeAllColumns();
    SetRedraw(redraw);
}

void CFileListCtrl::SetCurrentItem(int index, BOOL select)
{
    // The old index is checked against the present count, since the list may have become shorter
    // since it was stored.
    if (m_currentItem >= 0 && m_currentItem < GetItemCount())
        SetItemState(m_currentItem, 0, LVIS_FOCUSED);
    m_currentItem = index;
    // An index out of range, such as -1, is stored but marks nothing, which leaves the list
    // without a current item.
    if (index >= 0 && index < GetItemCount()) {
        // State and mask are the same value, so without select the selected bit isn't in the mask
        // and the item keeps its present selection.
        SetItemState(index, LVIS_FOCUSED | (select ? LVIS_SELECTED : 0), LVIS_FOCUSED | (select ? LVIS_SELECTED : 0));
        EnsureVisible(index);
    }
    GetViewport()->update();
}

void CFileListCtrl::DeselectAll()
{
    DeselectAllItems();
    m_shiftDown = 0;
}

// Stores row numbers, not entries. The result fits only if the same items stand in the same rows
// when RestoreSelection runs.
void CFileListCtrl::SaveSelection()
{
    m_savedFocus = GetFocusedItem();
    m_savedSelection = GetSelectedItems();
}

// Joins neighbouring rows into ranges and drops rows past the end. With 2, 3, 4, 7 saved and 4
// items left, the first run 2 to 4 is cut to 2 to 3, and 7 is skipped.
void CFileListCtrl::RestoreSelection()
{
    const int count = GetItemCount();
    QItemSelection selection;
    for (size_t i = 0; i < m_savedSelection.size();) {
        size_t j = i;
        while (j + 1 < m_savedSelection.size() && m_savedSelection[j + 1] == m_savedSelection[j] + 1)
            ++j;
        const int from = m_savedSelection[i];
        const int to = std::min(m_savedSelection[j], count - 1);
        if (from < count)
            selection.select(GetSelectionModel()->model()->index(from, 0),
                             GetSelectionModel()->model()->index(to, 0));
        i = j + 1;
    }
    // One call applies the whole selection, so the model reports one change instead of one per
    // row.
    if (!selection.isEmpty())
        GetSelectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (m_savedFocus >= 0 && m_savedFocus < count) {
        SetItemState(m_savedFocus, LVIS_FOCUSED, LVIS_FOCUSED);
        EnsureVisible(m_savedFocus);
    }
}

void CFileListCtrl::RedrawItemNow(int index)
{
    const int mode = m_pController ? m_pController->GetViewMode() : -1;
    if ((mode != 0 && mode != 4) || index < 0 || index >= GetItemCount())
        return;
    const RECT r = GetItemRect(index);
    // repaint() draws before it returns, whereas update() would wait for the event loop.
    GetViewport()->repaint(FlcRect(r));
}

void CFileListCtrl::ClearDropHighlight()
{
    if (!m_pController)
        return;
    // Cleared before the repaints, because GetPainterState compares each item with this row to
    // decide on the drop mark.
    m_pController->m_nDropRowShown = -1;
    const int first = std::max(0, HitTest(POINT{1, 1}));
    // Two spare rows cover those cut off at the top and bottom edges. With first item 6, 4 rows
    // per page and 3 items per row, the items up to 24 are repainted, or up to the last one.
    const int last = std::min(GetItemCount() - 1, first + (m_rowsPerPage + 2) * m_itemsPerRow);
    for (int i = first; i <= last; ++i)
        RepaintItem(i);
}

// Geometry ---------------------------------------------------------------------------------------------------

void CFileListCtrl::GetThumbnailBoxSize(SIZE& size)
{
    RECT box{};
    GetThumbnailBoxRect(box);
    size = SIZE{box.right - box.left, box.bottom - box.top};
}

void CFileListCtrl::GetThumbnailBoxRect(RECT& rect)
{
    // Without a controller the rectangle stays empty, so GetThumbnailBoxSize reports 0 by 0.
    rect = {};
    if (!m_pController)
        return;
    SIZE box{};
    m_pController->GetThumbnailSize(box);
    rect = m_thumbnail.GetPictureBoxRect(box, PainterForm());
}

// Returns FALSE when the item has no rectangle. In mode 5 the result is the whole item rectangle;
// in other modes it is reduced to the painter's cell.
BOOL CFileListCtrl::GetItemThumbnailRect(RECT& rect, int index)
{
    rect = GetItemRect(index);
    if (rect.right <= rect.left)
        return FALSE;
    if (m_pController->GetViewMode() != 5) {
        const SIZE cell = PainterCell();
        // An item from 0 to 130 with a cell 120 wide has 10 to spare: halving it gives 5 to 125,
        // and the shift by a quarter, 2 in whole numbers, gives 3 to 123.
        const int dx = (rect.right - rect.left) - cell.cx;
        const int dy = (rect.bottom - rect.top) - cell.cy;
        rect.left += dx / 2;
        rect.right -= dx / 2;
        rect.top += dy / 2;
        rect.bottom -= dy / 2;
        rect.left -= dx / 4;
        rect.right -= dx / 4;
    }
    return TRUE;
}

BOOL CFileListCtrl::IsItemVisible(int index)
{
    const RECT r = GetItemRect(index);
    // An item counts as visible even if only part of it lies in the viewport; an empty rectangle
    // counts as not visible.
    return r.right > r.left && FlcRect(r).intersects(GetViewport()->rect());
}

// Columns ----------------------------------------------------------------------------------------------------

void CFileListCtrl::BuildColumns()
{
    const int n = m_pController->GetColumnCount();
    std::vector<std::u16string> titles;
    std::vector<int> widths;
    std::vector<int> alignments;
    for (int c = 0; c < n; ++c) {
        std::u16string title;
        m_pController->GetColumnTitle(c, title);
        titles.push_back(std::move(title));
        widths.push_back(m_pController->GetColumnWidth(c));
        alignments.push_back(m_pController->GetColumnAlignment(c));
    }
    SetColumns(titles, widths, alignments);
    // FALSE just sets the sort arrow on the new header. TRUE would call BuildColumns again and
    // never end.
    UpdateColumns(FALSE);
}

void CFileListCtrl::RebuildColumns()
{
    UpdateColumns(TRUE);
    // If the build was put off and no columns exist yet, there is nothing to arrange; the
    // controller still holds the order for the rebuild in showEvent.
    if (GetColumnCount() == 0)
        return;
    const std::vector<std::int32_t> order = m_pController->GetColumnOrder();
    SetColumnOrder(std::vector<int>(order.begin(), order.end()));
}

// With rebuild set, replaces the columns or notes that they are pending; without it, just brings
// the sort arrow up to date.
void CFileListCtrl::UpdateColumns(BOOL rebuild)
{
    if (!m_pController)
        return;
    if (rebuild) {
        // A hidden list builds them when it shows (showEvent).
        m_columnsPending = !isVisible();
        if (m_columnsPending)
            return;
        DeleteAllColumns();
        BuildColumns();
        return;
    }
    QHeaderView* header = GetHeader();
    int sortColumn = -1;
    IBrowser* browser = m_pController->GetBrowser();
    // GetSortColumn fills sortColumn, so it has to stand before the range checks. The arrow is
    // hidden if there is no valid sort column or the browser asks for none.
    const bool arrow = m_pController->GetSortColumn(sortColumn) && sortColumn >= 0 && sortColumn < GetColumnCount() &&
                       !(browser && browser->HidesSortArrow());
    // Setting the indicator makes QHeaderView emit a signal; blocking it keeps this update from
    // looking like a sort chosen by the user.
    const QSignalBlocker block(header);
    header->setSortIndicatorShown(arrow);
    if (arrow)
        header->setSortIndicator(sortColumn,
                                 m_pController->IsSortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Fits a column to its widest text in m_listFont, the font used for drawing. It changes the width
// in the control only; telling the controller is left to the caller.
void CFileListCtrl::AutoSizeColumn(int column)
{
    const int mode = m_pController ? m_pController->GetViewMode() : -1;
    if ((mode != 1 && mode != 5) || column < 0 || column >= GetColumnCount())
        return;
    const QFontMetrics metrics(m_listFont);
    std::u16string title;
    m_pController->GetColumnTitle(column, title);
    int widest = metrics.horizontalAdvance(QString::fromStdU16String(title));
    int sortColumn = -1;
    // Room for the sort arrow is added to the title alone. A title of 60 becomes 90; if the widest
    // item text is 140, the column ends up 140 + 25 = 165 wide.
    if (GetHeader()->isSortIndicatorShown() && m_pController->GetSortColumn(sortColumn) && sortColumn == column)
        widest += 30;
    int box = 0;
    // In mode 5 the first column also holds the picture, so its width is added to every text: a
    // box of 160 and text of 140 give 325 with the margin.
    if (mode == 5 && column == 0) {
        SIZE size{};
        GetThumbnailBoxSize(size);
        box = size.cx;
    }
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        std::u16string text;
        m_pController->GetItemText(i, column, text);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdU16String(text)) + box);
    }
    // Keeps the column at least as wide as the picture even when there are no items and the title
    // is short.
    widest = std::max(widest, box);
    SetColumnWidth(column, widest + 25);
}

void CFileListCtrl::AutoSizeAllColumns()
{
    const int mode = m_pController ? m_pController->GetViewMode() : -1;
    if (mode != 1 && mode != 5)
        return;
    // Override cursors form a stack in Qt, so this call needs its matching restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BOOL redraw = IsRedrawOn();
    SetRedraw(FALSE);
    for (int c = 0; c < GetColumnCount(); ++c)
        AutoSizeColumn(c);
    SetRedraw(redraw);
    GetViewport()->update();
    QApplication::restoreOverrideCursor();
}

void CFileListCtrl::SaveColumnOrder()
{
    // Saves only if the header matches the controller's columns. Otherwise columns not built yet,
    // or left from another set, would overwrite the stored order.
    if (!m_pController || GetColumnCount() == 0 || GetColumnCount() != m_pController->GetColumnCount())
        return;
    const std::vector<int> order = GetColumnOrder();
    m_pController->SetColumnOrder(std::vector<std::int32_t>(order.begin(), order.end()));
}

void CFileListCtrl::OnHeaderEndTrack(int column, int width)
{
    if (!m_pController)
        return;
    m_pController->SetColumnWidth(column, width);
    GetViewport()->update();
}

void CFileListCtrl::OnHeaderDividerDoubleClick(int column)
{
    if (!m_pController)
        return;
    AutoSizeColumn(column);
    // AutoSizeColumn changed just the control, so the widths are copied to the controller here.
    for (int c = 0; c < GetColumnCount(); ++c)
        m_pController->SetColumnWidth(c, GetColumnWidth(c));
}

void CFileListCtrl::OnListColumnClick(int column)
{
    if (m_pController)
        m_pController->OnColumnClick(column);
}

// Drawing ----------------------------------------------------------------------------------------------------

std::u16string CFileListCtrl::GetDispText(int item, int column)
{
    std::u16string text;
    if (!m_pController || item < 0 || item >= GetItemCount())
        return text;
    const int mode = m_pController->GetViewMode();
    // Thumbnails and tiles get their label from GetItemDisplayName in DrawItem, so the cell text
    // stays empty in these modes.
    if (mode == 0 || mode == 4)
        return text;
    // Column 0 is passed on even if the controller reports no columns.
    if (column >= 0 && (column < m_pController->GetColumnCount() || column == 0))
        m_pController->GetItemText(item, column, text);
    return text;
}

unsigned CFileListCtrl::GetPainterState(int item, UINT listState) const
{
    unsigned bits = 0;
    if (listState & LVIS_SELECTED)
        bits |= kThumbSelected;
    if (listState & LVIS_FOCUSED)
        bits |= kThumbFocused;
    // Focus is read from the inner view, the widget that holds the keyboard focus, not from this
    // control.
    if (GetActiveView()->hasFocus())
        bits |= kThumbListFocused;
    if (listState & LVIS_CUT)
        bits |= kThumbCut;
    if (m_pController->IsFolderItem(item))
        bits |= kThumbFolder;
    // Here -1 stands for no drop row; the second test keeps an invalid item from matching it.
    if (m_pController->m_nDropRowShown == item && item >= 0)
        bits |= kThumbDropTarget;
    // 0x40 would turn a folder's colours red: the list has no state of that meaning to pass.
    if (item == m_hotItem && item >= 0)
        bits |= kThumbHot;
    return bits;
}

COLORREF CFileListCtrl::GetItemBackColor(int item) const
{
    const COLORREF normal = m_pController->GetBackgroundColor();
    const int style = m_pController->GetHighlightStyle();
    const COLORREF label = m_pController->GetItemLabelColor(item);
    // The plain background is used when highlighting is off or the item has no label colour.
    if (style == 0 || label == 0)
        return normal;
    if (style == 1)
        return GetSchemeColor(kFlcLabelFixedColor);
    const COLORREF tint = GetSchemeColor(kFlcTintColor);
    // The remaining styles combine the label's hue with the brightness of the scheme tint.
    // Saturation is 1.2 minus that brightness, held within 0 and 1: brightness 0.95 gives 0.25,
    // and 0.1 gives 1. The result is then mixed half and half with the tint.
    const QColor labelColor = FlcColor(label);
    const double value = FlcColor(tint).valueF();
    // Qt reports hue -1 for greys, so the lower bound turns it into 0.
    const QColor tinted = QColor::fromHsvF(std::max(0.0, static_cast<double>(labelColor.hueF())),
                                           std::max(0.0, std::min(1.2 - value, 1.0)), value);
    return BlendColorRef(RGB(tinted.red(), tinted.green(), tinted.blue()), tint, 0.5);
}

COLORREF CFileListCtrl::GetCellBackColor(int item, int column) const
{
    COLORREF back = GetItemBackColor(item);
    int sortColumn = -1;
    // In the sort column each channel is averaged with the shading grey, so a label colour still
    // shows through.
    if (m_pController->IsHighlightSortColumn() && m_pController->GetSortColumn(sortColumn) && sortColumn == column)
        back = RGB((GetRValue(back) + kSortShadeGrey) / 2, (GetGValue(back) + kSortShadeGrey) / 2,
                   (GetBValue(back) + kSortShadeGrey) / 2);
    return back;
}

// Returns TRUE if the cell is finished and FALSE to leave it to the base control. While painting
// is suppressed, or for an item out of range, it returns TRUE without drawing anything.
BOOL CFileListCtrl::DrawItem(QPainter& painter, const QRect& rect, int item, int column, UINT state)
{
    if (!m_pController || m_paintSuppressed)
        return TRUE;
    if (item < 0 || item >= GetItemCount())
        return TRUE;
    const int mode = m_pController->GetViewMode();
    if (mode == 0 || mode == 4) {
        painter.fillRect(rect, FlcColor(m_pController->GetBackgroundColor()));
        SIZE spacing{};
        m_pController->GetThumbnailSpacing(spacing);
        SIZE box{};
        m_pController->GetThumbnailSize(box);
        const SIZE cell = PainterCell();
        // Half the spacing goes before the cell, leaving the rest after it: with 10 pixels between
        // items the cell starts 5 from the edge.
        const int left = rect.left() + spacing.cx / 2;
        const int top = rect.top() + spacing.cy / 2;
        std::u16string name;
        m_pController->GetItemDisplayName(item, name);
        const int shortcut = m_pController->IsShortcutItem(item) ? 0 : -1;
        m_thumbnail.DrawItem(painter, PainterForm(), item, box, RECT{left, top, left + cell.cx, top + cell.cy},
                             GetPainterState(item, state), shortcut, name);
        return TRUE;
    }
    if (mode == 5 && column >= 0) {
        DrawThumbnailRow(painter, rect, item, column, state);
        return TRUE;
    }
    // Tests the displayed position, not the column number, since columns can be moved. The column
    // shown first goes on to the branches below.
    if (mode == 1 && column >= 0 && GetHeader()->visualIndex(column) != 0) {
        // The columns' alignment is 0 left, 1 right, 2 centre; the painter's 0 left, 1 centre, 2 right.
        const int a = m_pController->GetColumnAlignment(column);
        const int alignment = a == 1 ? 2 : a == 2 ? 1 : 0;
        unsigned flags = (state & LVIS_SELECTED) ? kThumbSelected : 0u;
        if (GetActiveView()->hasFocus())
            flags |= kThumbListFocused;
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the
        // exclusive edges of a RECT.
        m_thumbnail.DrawReportSubItem(painter, RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, flags,
                                      GetDispText(item, column), alignment, GetCellBackColor(item, column));
        return TRUE;
    }
    if (mode == 1 && column >= 0 && !(state & LVIS_SELECTED)) {
        const COLORREF back = GetCellBackColor(item, column);
        // Drawn here only if a label or the sort shading changes the background; an ordinary cell
        // goes back to the base control through FALSE.
        if (back != m_pController->GetBackgroundColor()) {
            painter.fillRect(rect, FlcColor(back));
            painter.setPen(FlcColor(m_pController->GetTextColor()));
            painter.setFont(m_listFont);
            const int a = m_pController->GetColumnAlignment(column);
            const Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
            painter.drawText(rect.adjusted(4, 0, -4, 0), h | Qt::AlignVCenter,
                             QString::fromStdU16String(GetDispText(item, column)));
            return TRUE;
        }
    }
    return FALSE;
}

// Draws one cell of a row in mode 5: background, then the picture in the column shown first, then
// the text, and the focus frame last so that nothing covers it.
void CFileListCtrl::DrawThumbnailRow(QPainter& painter, const QRect& rect, int item, int column, UINT state)
{
    const bool selected = (state & LVIS_SELECTED) != 0;
    const bool focused = GetActiveView()->hasFocus();
    COLORREF back = selected ? GetSchemeColor(focused ? kFlcFocusedSelBack : kFlcUnfocusedSelBack)
                             : GetCellBackColor(item, column);
    const COLORREF text = selected ? GetSchemeColor(focused ? kFlcFocusedSelText : kFlcUnfocusedSelText)
                                   : m_pController->GetTextColor();
    painter.fillRect(rect, FlcColor(back));
    QRect textRect = rect.adjusted(4, 0, -4, 0);
    const bool first = GetHeader()->visualIndex(column) == 0;
    if (first) {
        SIZE box{};
        m_pController->GetThumbnailSize(box);
        // A narrow column cuts the picture's room, never below zero: a cell of 164 in a column 100
        // wide gets 97 pixels.
        const int width = std::max(0, std::min(rect.width() - 3, static_cast<int>(PainterCell().cx)));
        // With grid lines on, the lowest pixel row is left free so that the picture doesn't cover
        // the line.
        const int bottom = rect.bottom() + 1 - (m_pController->ShowGridLines() ? 1 : 0);
        const RECT cell{rect.left(), rect.top(), rect.left() + width, bottom};
        // The name is passed empty because the text is drawn below, beside the picture.
        m_thumbnail.DrawItem(painter, CThumbnail::kPictureOnly, item, box, cell, GetPainterState(item, state),
                             m_pController->IsShortcutItem(item) ? 0 : -1, std::u16string());
        textRect.setLeft(rect.left() + width + 4);
    }
    painter.setPen(FlcColor(text));
    painter.setFont(m_listFont);
    const int a = m_pController->GetColumnAlignment(column);
    const Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.drawText(textRect, h | Qt::AlignVCenter, QString::fromStdU16String(GetDispText(item, column)));
    if ((state & LVIS_FOCUSED) && focused) {
        // drawRect() with a one-pixel pen reaches one pixel past the rectangle's size, so it is
        // reduced to stay inside the cell.
        QRect focus = rect.adjusted(0, 0, -1, -1);
        if (first)
            focus.setLeft(textRect.left() - 2);
        painter.setPen(QPen(FlcColor(text), 1, Qt::DotLine));
        painter.drawRect(focus);
    }
}

std::u16string CFileListCtrl::GetEmptyText() const
{
    return orquil::lang::LoadString(static_cast<UINT>(m_emptyTextId));
}

void CFileListCtrl::SetDropIndicator(const std::vector<RECT>& rects)
{
    // The rectangles replace the earlier ones and are drawn unchanged in viewport coordinates; an
    // empty vector removes the mark.
    m_dropIndicator = rects;
    if (QWidget* viewport = GetViewport())
        viewport->update();
}

void CFileListCtrl::DrawOverlay(QPainter& painter, const QRect& client)
{
    // The insertion mark of a drag in solid red (0x0000FF), bar and ticks.
    for (const RECT& r : m_dropIndicator)
        painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QColor(255, 0, 0));
    // The notice is for a list that is really empty. ApplyViewMode also holds the count at 0 for a
    // moment, and the suppression flag keeps the text from appearing then.
    if (!m_pController || m_paintSuppressed || GetItemCount() > 0)
        return;
    painter.fillRect(client, FlcColor(m_pController->GetBackgroundColor()));
    painter.setPen(FlcColor(m_pController->GetTextColor()));
    painter.setFont(QApplication::font());
    painter.drawText(client.adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromStdU16String(GetEmptyText()));
    m_emptyTextDrawn = 1;
}

LRESULT CFileListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kBusyTimerId) {
        if (m_busyIndicator)
            m_busyIndicator->StepIt();
        return 0;
    }
    if (message == WM_TIMER && (wParam == kTypeAheadTimerId || wParam == kRenameTimerId)) {
        // A window timer repeats until it is killed, so stopping it first makes these two run once
        // per start.
        KillTimer(GetSafeHwnd(), wParam);
        if (wParam == kTypeAheadTimerId) {
            // The text and the count of characters already handled belong together; clearing one
            // alone would leave the count pointing into text that is gone.
            m_typeAhead.clear();
            m_typeAheadProcessed = 0;
        } else {
            BeginLabelEdit(GetFocusedItem());
        }
        return 0;
    }
    if (m_pController) {
        if (message == 0x401) {
            ReloadItems(0);
            return 0;
        }
        if (message == WM_FILELIST_THUMBNAIL_READY) {
            // The message's lParam carries the number the controller uses to find what the
            // thumbnail belongs to.
            m_pController->OnThumbnailReady(static_cast<std::int32_t>(lParam));
            return 0;
        }
        if (message == WM_FILELIST_REPAINT_ROW) {
            int row = -1;
            // The message names an entry, not a row, because rows can move before it is handled.
            // The row is looked up now, and an entry no longer listed is ignored.
            if (m_pController->FindRowOfEntry(static_cast<std::int32_t>(lParam), row))
                RepaintItem(row);
            return 0;
        }
    }
    return CListViewControl::WindowProc(message, wParam, lParam);
}

// Requests ---------------------------------------------------------------------------------------------------

RequestObjectBase* CFileListCtrl::HandleRequest(const GUID& kind, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    // Answers with a newly allocated object to which no pointer is kept here, or with null if
    // there is no controller, no selection for a selection request, or the kind is unknown.
    if (!m_pController)
        return nullptr;
    IBrowser* browser = m_pController->GetBrowser();
    CDataManager* manager = browser ? browser->GetDataManager() : nullptr;
    // Turns an item into a counted directory entry by way of its path. Without a data manager or a
    // path the result is an empty pointer, which callers have to allow for.
    auto reference = [&](int item) {
        std::u16string path;
        if (!manager || !m_pController->GetItemPath(item, path) || path.empty())
            return CIDirEntryRefCountPtr();
        return manager->GetIDirEntryFromPath(path);
    };
    if (kind == REQUEST_CURRENT_ENTRY) {
        auto* object = new RequestObjectIDirEntry();
        const int focus = GetFocusedItem();
        // Without a focused item the object is still returned, with its entry left unset; the
        // selection request below returns null when nothing is selected.
        if (focus >= 0 && !m_pController->GetEntryAt(focus).IsNull())
            object->m_entry = reference(focus);
        return object;
    }
    if (kind == REQUEST_SELECTED_ENTRIES) {
        const std::vector<int> selected = GetSelectedItems();
        if (selected.empty())
            return nullptr;
        auto* object = new RequestObjectIDirRefTable();
        if (manager) {
            object->m_table.reset(new CIDirRefTable());
            // Items whose entry can't be found are left out, so the table may hold fewer entries
            // than are selected.
            for (int item : selected)
                if (CIDirEntryRefCountPtr r = reference(item))
                    object->m_table->Add(r);
        }
        return object;
    }
    return nullptr;
}
