/*
 * Presents a controller's entries as rows of a grouped list and turns list messages into
 * controller calls. LoadRows flattens the groups into one row array, headers included;
 * FlatItemIndex and GetItemGroupAndIndex lead from a row back to the controller's positions, and
 * selection, hit testing and painting build on them. The view mode sets the layout and the cell
 * size, so a change of either runs through ApplyViewMode and UpdateThumbnailCellSize. Scrolling
 * yields visible ranges, which are kept under a lock until GetVisibleRanges collects them. The
 * controller may be null, and the methods check for that.
 */
#include "browser/CAdvancedFileListCtrl.h"

#include "browser/CFileListControllerBase.h"
#include "browser/FileListBusyIndicator.h"
#include "browser/IAFLThumnailController.h"
#include "browser/IBrowser.h"
#include "browser/RatingScopes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CGroupTable.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CGroupingButton.h"
#include "ui/CGroupingListHeaderCtrl.h"
#include "ui/CTOCWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kAflRenameTimer = 700;
// Band margins, collapse button, separator and text gaps of a header row, less the line the layout adds.
constexpr int kListHeaderChrome = 5 + 5 + 20 + 4 + 5 + 10 + 10 + 10 + 5 + 5 - 18;
constexpr int kAflTypeAheadTimer = 699;

int AflSmallIconWidth()
{
    // 16 pixels stand in when there is no application style to ask.
    return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize) : 16;
}

constexpr WPARAM kAflEnterKey = 0x0D;

} // namespace

// The casts give null when the controller is null or does not implement the interface, so each use
// of m_pHost is checked and falls back to the plain controller or does nothing.
CAdvancedFileListCtrl::CAdvancedFileListCtrl(CFileListControllerBase* controller, QWidget* parent)
    : CGroupingListCtrl(parent), m_pController(controller), m_pHost(dynamic_cast<IAFLListHost*>(controller)),
      m_pThumbs(dynamic_cast<IAFLThumnailController*>(controller))
{
    m_smallIconWidth = AflSmallIconWidth();
    // Its drag handlers take drops from the list itself and from other programs.
    setAcceptDrops(true);
}

CAdvancedFileListCtrl::~CAdvancedFileListCtrl()
{
    // The controller is asked here, so it must outlive the list. It is cleared only while it still
    // names this window; a list registered later keeps its place.
    if (m_pController && m_pController->GetListWnd() == GetSafeHwnd())
        m_pController->SetListWnd(nullptr);
}

BOOL CAdvancedFileListCtrl::Create(const RECT& rect, QWidget* parent, int id)
{
    setWindowTitle(QStringLiteral("Advanced File List"));
    return CGroupingListCtrl::Create(rect, parent, id);
}

// Creation and destruction --------------------------------------------------------------------------

int CAdvancedFileListCtrl::OnCreate()
{
    // Order matters below: the base makes the window, CreateFonts makes the fonts that the
    // thumbnail painter's Init takes, and the painter must be ready before UpdateThumbnailCellSize
    // measures cells with it.
    const int result = CGroupingListCtrl::OnCreate();
    CreateFonts();
    m_painterIcon = AflLoadIcon(341, 16);
    m_sortArrows[0] = AflLoadIcon(325, 16);
    m_sortArrows[1] = AflLoadIcon(326, 16);
    if (m_pController) {
        m_thumbnail.Init(m_pController, m_plainFont, m_plainFont, m_pController->GetDisplayGamma());
        m_thumbnail.SetOptions(m_pController->GetFrameOptions());
        m_thumbnail.SetShortcutOverlay(m_painterIcon);
        m_pController->SetListWnd(GetSafeHwnd());
    }
    if (QHeaderView* header = GetHeader()) {
        header->setProperty("ownerDrawSections", true);
        // Passing this as the context object makes Qt drop the connection when the list is
        // destroyed, so the lambda cannot run on a dead list.
        QObject::connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
            if (m_pController)
                m_pController->OnColumnClick(column);
        });
        QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
            AutoSizeColumn(column);
            QHeaderView* h = GetHeader();
            if (!m_pController || !h)
                return;
            // One column was fitted, but all widths are handed over, so the controller's set
            // matches the header as a whole.
            for (int c = 0; c < h->count(); ++c)
                m_pController->SetColumnWidth(c, h->sectionSize(c));
        });
    }
    InsertColumns();
    // The order can be applied only after InsertColumns has made the columns it refers to.
    if (m_pController && m_pController->GetColumnCount() > 0) {
        const std::vector<std::int32_t> order = m_pController->GetColumnOrder();
        SetColumnOrderArray(std::vector<int>(order.begin(), order.end()));
    }
    UpdateThumbnailCellSize();
    ApplyColorScheme();
    return result;
}

void CAdvancedFileListCtrl::OnDestroy()
{
    // Saved ahead of the base class's teardown, while the list is still whole.
    SaveColumnOrder();
    if (m_busyIndicator)
        KillTimer(GetSafeHwnd(), AFL_BUSY_TIMER);
    CGroupingListCtrl::OnDestroy();
}

// pointSize() is -1 for a font set in pixels, and such a font keeps its size. A 9 point font
// becomes 10 points; the bold copy is made afterwards, so it has the enlarged size too.
void CAdvancedFileListCtrl::CreateFonts()
{
    m_itemFont = m_font;
    // A point size stands in for the face's height value: one unit larger.
    if (m_itemFont.pointSize() > 0)
        m_itemFont.setPointSize(m_itemFont.pointSize() + 1);
    m_plainFont = m_itemFont;
    m_boldFont = m_itemFont;
    m_boldFont.setBold(true);
    m_plainHeight = QFontMetrics(m_plainFont).height();
}

// Messages ------------------------------------------------------------------------------------------

LRESULT CAdvancedFileListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Input handling gets the first look at a message. Whatever it claims does not reach the
    // switch or the base class.
    if (LRESULT handled = 0; HandleInputMessage(message, wParam, lParam, handled))
        return handled;
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Both focus messages repaint the list, but only losing the focus stops the rename timer.
        if (message == WM_KILLFOCUS)
            KillTimer(GetSafeHwnd(), kAflRenameTimer);
        PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
        return 0;
    case WM_MOUSEWHEEL:
        // A disabled list swallows the wheel, so it neither scrolls nor zooms.
        if (!m_enabled)
            return 1;
        if (m_pController && m_pController->GetInfoTips())
            m_pController->HideInfoTip();
        // GetKeyState is negative while the key is down. The wheel's travel is a signed value in
        // the high word, so the cast to SHORT matters: 0xFF88 becomes -120 and zooms out, where
        // unsigned it would look positive.
        if (GetKeyState(VK_CONTROL) < 0) {
            if (m_pController)
                m_pController->ZoomThumbnails(static_cast<SHORT>(HIWORD(wParam)) > 0);
            return 1;
        }
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case WM_KEYDOWN:
        // Enter ends here even without a controller, so the base class does not act on it as well.
        if (wParam == kAflEnterKey) {
            if (m_pController)
                m_pController->ActivateItem();
            return 0;
        }
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case WM_KEYUP:
        // Releasing Ctrl ends the hover preview and releasing Shift hides the info tip. Key
        // releases are not passed on to the base class from here.
        if (wParam == VK_CONTROL && m_pController)
            m_pController->SetHoverPreviewItem(-1, -1);
        if (wParam == VK_SHIFT && m_pController)
            m_pController->HideInfoTip();
        return 0;
    case WM_TIMER:
        if (wParam == AFL_BUSY_TIMER) {
            if (m_busyIndicator)
                m_busyIndicator->StepIt();
            return 0;
        }
        // These two timers fire once: the first tick stops them.
        if (wParam == kAflTypeAheadTimer || wParam == kAflRenameTimer) {
            KillTimer(GetSafeHwnd(), wParam);
            return 0;
        }
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case WM_SYSCOLORCHANGE: ApplyColorScheme(); return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        // Both commands are consumed even when the list is not grouped, where they have nothing to
        // open or close.
        if (id == ID_COLLAPSE_ALL_GROUPS || id == ID_EXPAND_ALL_GROUPS) {
            if (m_grouped)
                SetAllGroupsExpanded(id == ID_EXPAND_ALL_GROUPS);
            return 0;
        }
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (wParam != static_cast<WPARAM>(HeaderId) || !item || !item->hDC)
            return CGroupingListCtrl::WindowProc(message, wParam, lParam);
        // An item number past the last section stands for the empty stretch of header and is drawn
        // as -1: with 5 columns, item 5 becomes -1. Bit 1 of the state is the selected flag.
        const int count = GetHeader() ? GetHeader()->count() : 0;
        DrawHeaderItem(item->hDC, item->rcItem,
                       static_cast<int>(item->itemID) < count ? static_cast<int>(item->itemID) : -1,
                       (item->itemState & 1) != 0);
        return TRUE;
    }
    case GLM_HEADERWIDTHCHANGED: {
        // The base class adapts its layout first; the controller then stores the width and the
        // browser is told.
        const LRESULT r = CGroupingListCtrl::WindowProc(message, wParam, lParam);
        if (m_pController) {
            m_pController->SetColumnWidth(static_cast<int>(wParam), static_cast<int>(lParam));
            if (IBrowser* browser = m_pController->GetBrowser())
                browser->NotifyFileListSync(4);
        }
        return r;
    }
    case GLM_VISIBLERANGECHANGED: OnVisibleRangeChanged(); return 0;
    case WM_FILELIST_REPAINT_ROW:
        // The controller base posts an entry's unique ID; the browser's controller posts a row.
        if (lParam != 0) {
            RepaintEntryRows(static_cast<std::int32_t>(lParam));
            return 0;
        }
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    // wParam carries a row or -1, and the cast through a signed type brings the -1 back. An lParam
    // of 1 asks for the whole selection to be matched, as SelectOnlyRow and SelectAndFocusItem
    // post it.
    case GLM_SELCHANGED: SyncDuplicateRows(static_cast<int>(static_cast<intptr_t>(wParam)), lParam == 1); return 0;
    case GLM_BEGINDRAG:
        if (m_pController)
            m_pController->BeginDrag();
        return 0;
    // In layout 3 a long label takes more than one line for the focused item, so the list is
    // redrawn when the label of the row in focus does not fit on one. The rectangle has to agree
    // with the one in HitTestIconsItem, 38 pixels below the cell's top.
    case GLM_FOCUSCHANGING: {
        if (GetViewMode() != 3)
            return 0;
        const int row = GetFocusRow();
        if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM)
            return 0;
        std::u16string name;
        const int flat = FlatItemIndex(row);
        if (m_pController && m_pController->GetItemDisplayName(flat, name)) {
            RECT r;
            GetItemRect(row, &r, TRUE);
            RECT label{r.left + 1, r.top + 38, r.right - 1, r.bottom};
            if (FitLabel(label, name, 10))
                PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
        }
        return 0;
    }
    case GLM_SCROLLTOITEM: return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case GLM_VISIBLERANGEPOSTED:
        // The base class goes first, so the groups read below belong to the range just reported.
        CGroupingListCtrl::WindowProc(message, wParam, lParam);
        // The group contents pane beside the list follows the groups on screen.
        if (CTOCListBox* contents = m_pController ? m_pController->GetTOCListBox() : nullptr) {
            int firstGroup = -1, firstFlags = 0, lastGroup = -1, lastFlags = 0;
            GetVisibleGroups(firstGroup, firstFlags, lastGroup, lastFlags);
            contents->SetVisibleRange(firstGroup, firstFlags, lastGroup, lastFlags);
            contents->UpdateScrollButtons();
        }
        return 0;
    // Both parameters are addresses of strings to fill in, and either may be null.
    case GLM_GETCOUNTFORMATS: {
        if (auto* many = reinterpret_cast<std::u16string*>(wParam))
            *many = orquil::lang::LoadString(189);
        if (auto* one = reinterpret_cast<std::u16string*>(lParam))
            *one = orquil::lang::LoadString(190);
        return 0;
    }
    case GLM_GETEMPTYCONTENTSTEXT:
        if (auto* text = reinterpret_cast<std::u16string*>(wParam))
            *text = orquil::lang::LoadString(203);
        return 0;
    case GLM_COLUMNSREORDERED:
        SaveColumnOrder();
        if (m_pController && m_pController->GetBrowser())
            m_pController->GetBrowser()->NotifyFileListSync(4);
        return 0;
    default: return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }
}

// Enter from the main block and from the keypad goes through WindowProc, so a Qt key event and a
// posted message take the same path. Accepting the event stops Qt from offering it to the parent
// widget.
void CAdvancedFileListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        WindowProc(WM_KEYDOWN, kAflEnterKey, 1);
        event->accept();
        return;
    }
    CGroupingListCtrl::keyPressEvent(event);
}

// Only Ctrl and Shift are turned into messages, since WM_KEYUP acts on no other key.
void CAdvancedFileListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Control || key == Qt::Key_Shift) {
        WindowProc(WM_KEYUP, key == Qt::Key_Control ? VK_CONTROL : VK_SHIFT, 1);
        event->accept();
        return;
    }
    CGroupingListCtrl::keyReleaseEvent(event);
}

// The base class handles the Qt event first; the message that follows schedules the redraw.
void CAdvancedFileListCtrl::focusInEvent(QFocusEvent* event)
{
    CGroupingListCtrl::focusInEvent(event);
    WindowProc(WM_SETFOCUS, 0, 0);
}

void CAdvancedFileListCtrl::focusOutEvent(QFocusEvent* event)
{
    CGroupingListCtrl::focusOutEvent(event);
    WindowProc(WM_KILLFOCUS, 0, 0);
}

void CAdvancedFileListCtrl::OnSize(int cx, int cy)
{
    KillTimer(GetSafeHwnd(), kAflRenameTimer);
    CGroupingListCtrl::OnSize(cx, cy);
    // Called after the base class has taken the new size. The busy indicator is placed from the
    // list's width, so a visible one is shown again to move it.
    UpdateThumbnailCellSize();
    if (m_busyIndicator && m_busyIndicator->isVisible())
        ShowBusyIndicator(TRUE);
}

// Rows -----------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::LoadRows(CGroupTable& groups)
{
    // Reduces the table to captions and counts, all that the other overload needs to build rows.
    std::vector<AFLGroupShape> shapes;
    const int count = groups.GetGroupCount();
    shapes.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int g = 0; g < count; ++g) {
        AFLGroupShape shape;
        groups.GetGroupLabel(g, shape.caption);
        shape.count = groups.GetGroupEntryCount(g, true);
        shapes.push_back(std::move(shape));
    }
    LoadRows(shapes, groups.IsGrouped());
}

// Lays every group out as a header followed by its items, collapsed ones too. Groups of 2 and 3
// entries give header row 0, items 1 and 2, header row 3 and items 4 to 6. Ungrouped, the rows are
// the items alone. Negative counts are taken as 0.
void CAdvancedFileListCtrl::LoadRows(const std::vector<AFLGroupShape>& groups, bool grouped)
{
    DeleteAllItems();
    int items = 0;
    for (const AFLGroupShape& g : groups)
        items += std::max(g.count, 0);
    m_grouped = grouped && !groups.empty() ? 1 : 0;
    m_itemCount = items;
    m_groupCount = m_grouped ? static_cast<int>(groups.size()) : 0;
    // With no entries at all the headers are left out as well, so a list of empty groups shows as
    // an empty list.
    if (items == 0) {
        m_grouped = 0;
        m_groupCount = 0;
        FinishFilling();
        m_collapsedCaptions.clear();
        return;
    }
    m_rows.reserve(static_cast<std::size_t>(items + m_groupCount));
    if (m_grouped) {
        int ordinal = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const AFLGroupShape& shape = groups[g];
            const int count = std::max(shape.count, 0);
            Item_Tag header;
            header.type = GLC_HEADER;
            // groupRef has two meanings: in a header it is the group's number, in an item the row
            // of its header. Code going from an item to its group therefore takes two steps.
            header.groupRef = static_cast<int>(g);
            header.itemIndex = -1;
            header.groupSize = count;
            header.visible = 1;
            // Equals the number of headers above this one, which is what has to be subtracted to
            // get from a row to a flat item index.
            header.groupOrdinal = ordinal++;
            // Groups are matched by caption, because their numbers may change between fills. Two
            // groups with the same caption open and close together.
            header.expanded = std::find(m_collapsedCaptions.begin(), m_collapsedCaptions.end(), shape.caption) ==
                                      m_collapsedCaptions.end()
                                  ? 1
                                  : 0;
            const int headerRow = static_cast<int>(m_rows.size());
            m_rows.push_back(header);
            for (int i = 0; i < count; ++i) {
                Item_Tag item;
                item.type = GLC_ITEM;
                item.itemIndex = i;
                item.groupRef = headerRow;
                item.visible = 1;
                m_rows.push_back(item);
            }
        }
    } else {
        for (int i = 0; i < items; ++i) {
            // groupRef is not set here; the index methods check m_grouped before they follow it.
            Item_Tag item;
            item.type = GLC_ITEM;
            item.itemIndex = i;
            item.visible = 1;
            m_rows.push_back(item);
        }
    }
    m_rowCount = static_cast<int>(m_rows.size());
    FinishFilling();
    m_selectionChangedPending = 1;
    // The remembered captions serve one fill. SaveCollapsedGroups has to run again before the next
    // one, or all groups come up expanded.
    m_collapsedCaptions.clear();
}

// Must run before the rows are replaced, as it reads the present rows and asks for the captions of
// the present groups. An ungrouped list leaves nothing remembered.
void CAdvancedFileListCtrl::SaveCollapsedGroups()
{
    m_collapsedCaptions.clear();
    if (!m_grouped)
        return;
    for (int r = 0; r < m_rowCount; ++r) {
        if (m_rows[r].type != GLC_HEADER || m_rows[r].expanded)
            continue;
        std::u16string caption;
        if (GetGroupName(m_rows[r].groupRef, caption))
            m_collapsedCaptions.push_back(caption);
    }
}

// The rename editor is closed before the rows go, because it belongs to one of them. The refill
// comes last, into a list that is already empty.
void CAdvancedFileListCtrl::ResetContents()
{
    KillTimer(GetSafeHwnd(), kAflRenameTimer);
    FinishRenameEdit();
    SetEditItem(-1);
    DeleteAllItems();
    RedrawClient();
    if (m_pController) {
        m_pController->Refill();
        if (m_pController->AreInfoTipsEnabled())
            m_pController->HideInfoTip();
    }
}

// Position of an item among all items with the headers left out, or -1 for a header or a bad row.
// With groups of 2 and 3, row 5 has its header at row 3 with ordinal 1, so 5 - 1 - 1 = 3: two
// items of the first group and one of the second come before it.
int CAdvancedFileListCtrl::FlatItemIndex(int row) const
{
    if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM)
        return -1;
    if (!m_grouped)
        return row;
    const int header = m_rows[row].groupRef;
    if (header < 0 || header >= m_rowCount)
        return -1;
    return row - m_rows[header].groupOrdinal - 1;
}

// Gives the item's place inside its group, unlike FlatItemIndex, which counts across groups. The
// first groupRef leads to the header row, the second to the group's number. An ungrouped list
// reports group 0; on FALSE both outputs are untouched.
BOOL CAdvancedFileListCtrl::GetItemGroupAndIndex(int row, int& group, int& item) const
{
    if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM)
        return FALSE;
    item = m_rows[row].itemIndex;
    group = m_grouped ? m_rows[m_rows[row].groupRef].groupRef : 0;
    return TRUE;
}

// The host's caption wins where there is a host; the controller's group table answers otherwise.
BOOL CAdvancedFileListCtrl::GetGroupName(int group, std::u16string& text)
{
    if (m_pHost)
        return m_pHost->GetGroupCaption(group, text);
    if (!m_pController)
        return FALSE;
    return m_pController->GetGroups().GetGroupLabel(group, text) ? TRUE : FALSE;
}

// Stores the width in the row as well as returning it. A row number out of range gives 0 and
// stores nothing.
int CAdvancedFileListCtrl::MeasureItemText(int row)
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    if (m_rows[row].type == GLC_HEADER) {
        // The list view gives a header row only this width: room for the button, the caption and the count.
        std::u16string caption;
        GetGroupName(m_rows[row].groupRef, caption);
        // Measured with the fonts of each part, bold for the caption and plain for the count, plus
        // 61 pixels of fixed space.
        const int width = QFontMetrics(m_boldFont).horizontalAdvance(QString::fromStdU16String(caption)) +
                          QFontMetrics(m_plainFont).horizontalAdvance(QString::fromStdU16String(
                              GroupCountText(m_rows[row]))) +
                          kListHeaderChrome;
        m_rows[row].textWidth = width;
        return width;
    }
    if (m_rows[row].type != GLC_ITEM)
        return 0;
    std::u16string name;
    if (m_pController)
        m_pController->GetItemDisplayName(FlatItemIndex(row), name);
    const int width = QFontMetrics(m_plainFont).horizontalAdvance(QString::fromStdU16String(name));
    m_rows[row].textWidth = width;
    return width;
}

// View modes and cells ---------------------------------------------------------------------------------

void CAdvancedFileListCtrl::ApplyViewMode()
{
    if (isVisible())
        setFocus();
    if (m_pController)
        m_pController->HideInfoTip();
    // The controller's modes and the list's layouts are numbered differently. Modes 1, 2 and 3
    // keep their number, 0 and 4 become layout 0, or 5 as a filmstrip, and mode 5 becomes layout
    // 4. Code that tests a number has to know which of the two it holds.
    const int mode = m_pController ? m_pController->GetViewMode() : 0;
    int layout = 0;
    switch (mode) {
    case 0:
    case 4: layout = m_pController && m_pController->IsFilmstripMode() ? 5 : 0; break;
    case 1: layout = 1; break;
    case 2: layout = 2; break;
    case 3: layout = 3; break;
    case 5: layout = 4; break;
    default: layout = 0; break;
    }
    SetViewMode(layout);
    // The message goes straight to the base class. Sent through this class's WindowProc it would
    // also store a width of 0 for column 0 in the controller.
    if (layout == 1 || layout == 4) {
        // Detail rows take the header's width (and in layout 1 the small-icon height).
        CGroupingListCtrl::WindowProc(GLM_HEADERWIDTHCHANGED, 0, 0);
        Relayout(width(), ClientHeight(), TRUE);
        UpdateScrollBars();
        ComputeVisibleRange(0, TRUE);
    }
    // Only these modes draw thumbnail cells; for the others UpdateThumbnailCellSize would return
    // at once.
    if (mode == 0 || mode == 4 || mode == 5)
        UpdateThumbnailCellSize();
}

// Resizes the cells for the present mode without changing the layout. The header is refreshed only
// in mode 5, and without a controller the mode is -1 and nothing happens.
void CAdvancedFileListCtrl::OnViewSettingsChanged()
{
    const int mode = m_pController ? m_pController->GetViewMode() : -1;
    if (mode < 0 || mode > 5)
        return;
    UpdateThumbnailCellSize();
    if (mode == 5)
        UpdateHeaderItems();
}

// The painter gets the new gamma before ApplyViewMode sets the view up again.
void CAdvancedFileListCtrl::SetDisplayGamma()
{
    if (m_pController)
        m_thumbnail.SetGamma(m_pController->GetDisplayGamma());
    ApplyViewMode();
}

// Takes a layout, not a controller mode: 4 here is the detail layout with thumbnails. Only
// thumbnail layouts use the margin that the controller's spacing sets.
int CAdvancedFileListCtrl::CellMarginFor(int layout) const
{
    switch (layout) {
    case 1:
    case 2:
    case 4: return 0;
    case 3: return 5;
    default: return m_thumbMargin;
    }
}

int CAdvancedFileListCtrl::GetCellMargin() const
{
    return CellMarginFor(GetViewMode());
}

void CAdvancedFileListCtrl::UpdateThumbnailCellSize()
{
    // OnSize calls this method, so the flag keeps a resize caused by the setters below from
    // starting a second run inside the first. Each later path must reach the line that clears it.
    if (!m_pController || m_sizingCells)
        return;
    const int mode = m_pController->GetViewMode();
    if (mode != 0 && mode != 4 && mode != 5)
        return;
    m_sizingCells = 1;
    // Starts from 1 by 1, so a controller that leaves it alone still gives a valid margin.
    SIZE spacing{1, 1};
    m_pController->GetThumbnailSpacing(spacing);
    // The grouped list accepts margins from one pixel to the small-icon size.
    if (spacing.cy >= 1 && spacing.cy <= m_smallIconWidth && spacing.cy != m_thumbMargin) {
        m_thumbMargin = spacing.cy;
        SetItemMargin(spacing.cy);
    }
    SIZE box{};
    m_pController->GetThumbnailSize(box);
    const int form = mode == 4   ? CThumbnail::kTileMode
                     : mode == 5 ? CThumbnail::kPictureOnly
                                 : CThumbnail::kThumbnailMode;
    // The painter must know the extra width before it is asked for the cell, and the same width is
    // taken off again below, so the list's cell size does not include it.
    m_thumbnail.SetExtraWidth(m_extraWidth);
    RECT cell = m_thumbnail.GetCellRect(box, form);
    // Labels below thumbnails belong to the cell.
    if (form == CThumbnail::kThumbnailMode && m_pController->AreLabelsShown())
        cell.bottom = std::max(cell.bottom, m_thumbnail.GetLabelRect(box, form).bottom);
    // The detail layout has no margin, in agreement with CellMarginFor. Elsewhere the margin
    // counts on both sides: a painter cell of 100 by 120 with a margin of 5 makes a list cell of
    // 110 by 130.
    const int margin = mode == 5 ? 0 : m_thumbMargin;
    const int cx = cell.right - cell.left + 2 * margin - m_extraWidth;
    const int cy = cell.bottom - cell.top + 2 * margin;
    // A painter cell that comes out empty still gives a cell of at least one pixel each way.
    SetItemSize(std::max(cx, 1), std::max(cy, 1));
    m_sizingCells = 0;
}

void CAdvancedFileListCtrl::SetItemSpacing(int extra)
{
    // The grouped list lays its cells out at the cell size without spreading the spare width over
    // them, so a painter cell wider by the spare width would run into its neighbour: the extra
    // width stays 0 in every view.
    (void)extra;
    const bool changed = m_extraWidth != 0;
    m_extraWidth = 0;
    m_thumbnail.SetExtraWidth(0);
    if (changed && !m_sizingCells)
        UpdateThumbnailCellSize();
    // The host is told on each call, even when the width was 0 already.
    if (m_pHost)
        m_pHost->LayoutHotSpots();
}

void CAdvancedFileListCtrl::GetThumbnailBoxSize(SIZE& size)
{
    size = SIZE{0, 0};
    if (!m_pController)
        return;
    SIZE box{};
    m_pController->GetThumbnailSize(box);
    const int mode = m_pController->GetViewMode();
    const int kind = mode == 4   ? CThumbnail::kTileMode
                     : mode == 5 ? CThumbnail::kPictureOnly
                                 : CThumbnail::kThumbnailMode;
    // In the details with thumbnails the whole painter cell, margins and shadow included, comes
    // before the name: the picture box alone would put the name against the thumbnail.
    const RECT r = kind == CThumbnail::kPictureOnly ? m_thumbnail.GetCellRect(box, kind)
                                                    : m_thumbnail.GetPictureBoxRect(box, kind);
    // Uses the right and bottom edges, not the width and height, so the space to the left of and
    // above the picture is included. Without a controller the size stays 0 by 0.
    size = SIZE{r.right, r.bottom};
}

// Hit testing -------------------------------------------------------------------------------------------

int CAdvancedFileListCtrl::HitTest(POINT& point, int* row, int* kind, int* part, int ignoreMargin)
{
    // Layouts 1 and 4, the detail views, are tested here and the rest go to the base class. The
    // caller's point is changed to content coordinates on the way. When no row is hit, row is -1
    // but kind and part keep what the caller put in them, so row has to be checked first.
    const int layout = GetViewMode();
    if (layout != 1 && layout != 4)
        return CGroupingListCtrl::HitTest(point, row, kind, part, ignoreMargin);
    ClientToContent(point);
    *row = -1;
    if (m_rowCount == 0 || GetFirstVisibleRow() < 0)
        return 0;
    for (int r = GetFirstVisibleRow(); r <= GetLastVisibleRow() && r < m_rowCount; ++r) {
        const Item_Tag& t = m_rows[r];
        if (!t.visible)
            continue;
        RECT rc = t.rc;
        // Items are tested without their margin unless the caller ignores it, so the gap between
        // cells belongs to no item. Headers count with their full rectangle.
        if (t.type == GLC_ITEM && !ignoreMargin) {
            const int inset = CGroupingListCtrl::GetItemMargin();
            rc = RECT{rc.left + inset, rc.top + inset, rc.right - inset, rc.bottom - inset};
        }
        if (point.x < rc.left || point.x >= rc.right || point.y < rc.top || point.y >= rc.bottom)
            continue;
        // Without full-row selection only the name column belongs to the item; a point in another
        // column counts as empty space.
        if (t.type == GLC_ITEM && !(m_pController && m_pController->IsFullRowSelect())) {
            const RECT name = HeaderItemRect(0);
            if (point.x < name.left || point.x >= name.right) {
                *row = *kind = *part = -1;
                return 0;
            }
        }
        *row = r;
        *kind = t.type;
        *part = t.type == GLC_ITEM ? HitTestItem(point, r) : HitTestGroupHeader(point, r);
        // Part 4 is the narrow strip before the name, which is treated as empty space. part is
        // reset too, so the call returns -1 here.
        if (*part == 4)
            *row = *kind = *part = -1;
        return *part;
    }
    return 0;
}

// sectionPosition is independent of the header's scrolling, so the result is in content
// coordinates like the point in HitTest. It also follows columns the user has moved. A missing
// header or column gives an empty rectangle.
RECT CAdvancedFileListCtrl::HeaderItemRect(int column) const
{
    QHeaderView* header = GetHeader();
    if (!header || column < 0 || column >= header->count())
        return RECT{};
    const int left = header->sectionPosition(column);
    return RECT{left, 0, left + header->sectionSize(column), HeaderHeight};
}

// Answers -1 while renaming by click is off, so no label is looked for. Otherwise the controller's
// mode picks the helper, and part 3 means the label was hit.
int CAdvancedFileListCtrl::HitTestItem(POINT point, int row)
{
    if (!m_pController || !m_pController->IsClickToRename())
        return -1;
    switch (m_pController->GetViewMode()) {
    case 0:
    case 4: return HitTestThumbnailItem(point, row);
    case 1:
    case 5: return HitTestDetailsItem(point, row);
    case 2: return HitTestListItem(point, row);
    case 3: return HitTestIconsItem(point, row);
    default: return 0;
    }
}

int CAdvancedFileListCtrl::HitTestGroupHeader(POINT point, int row)
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    const RECT& c = m_rows[row].rc;
    // The expand button's area is 30 by 20 pixels, set in by 6 and 4: for a header at 0, 0 it
    // covers x from 6 to 35 and y from 4 to 23.
    const int left = c.left + 6, top = c.top + 4;
    return point.x >= left && point.x < left + 30 && point.y >= top && point.y < top + 20 ? 1 : 0;
}

int CAdvancedFileListCtrl::HitTestDetailsItem(POINT point, int row) const
{
    if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM)
        return 0;
    const RECT name = HeaderItemRect(0);
    // Tested before the selection, so the first 4 pixels of the name column count as empty space
    // on every item row.
    if (point.x >= name.left && point.x < name.left + 4)
        return 4;
    // The name can be hit only on a row that is selected already, so a first click selects and
    // does not land on the label.
    if (!IsItemSelected(row))
        return 0;
    // The label starts after the small icon and, in mode 5, after the thumbnail as well. The cast
    // is there because GetThumbnailBoxSize is not declared const.
    int left = name.left + m_smallIconWidth;
    if (m_pController && m_pController->GetViewMode() == 5) {
        SIZE box{};
        const_cast<CAdvancedFileListCtrl*>(this)->GetThumbnailBoxSize(box);
        left += box.cx;
    }
    const RECT& c = m_rows[row].rc;
    return point.x >= left && point.x < name.right && point.y >= c.top && point.y < c.bottom ? 3 : 0;
}

// The label is everything to the right of the small icon, on a selected row only.
int CAdvancedFileListCtrl::HitTestListItem(POINT point, int row) const
{
    if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM || !IsItemSelected(row))
        return 0;
    const RECT& c = m_rows[row].rc;
    return point.x >= c.left + m_smallIconWidth && point.x < c.right && point.y >= c.top && point.y < c.bottom ? 3 : 0;
}

int CAdvancedFileListCtrl::HitTestIconsItem(POINT point, int row) const
{
    if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM || !IsItemSelected(row) || !m_pController)
        return 0;
    const RECT& c = m_rows[row].rc;
    RECT label{c.left + 1, c.top + 38, c.right - 1, c.bottom};
    std::u16string name;
    m_pController->GetItemDisplayName(FlatItemIndex(row), name);
    // FitLabel narrows the rectangle to the text or lengthens it by lines, so the hit area follows
    // the name's length.
    FitLabel(label, name, 10);
    return point.x >= label.left && point.x < label.right && point.y >= label.top && point.y < label.bottom ? 3 : 0;
}

// Unlike the other label tests this one does not ask whether the row is selected. With labels
// hidden there is nothing to hit.
int CAdvancedFileListCtrl::HitTestThumbnailItem(POINT point, int row) const
{
    if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM || !m_pController)
        return 0;
    if (!m_pController->AreLabelsShown())
        return 0;
    SIZE box{};
    m_pController->GetThumbnailSize(box);
    const int form = m_pController->GetViewMode() == 4 ? CThumbnail::kTileMode : CThumbnail::kThumbnailMode;
    RECT label = m_thumbnail.GetLabelRect(box, form);
    const RECT& c = m_rows[row].rc;
    const int m = GetCellMargin();
    // The painter's rectangle is relative to its own cell, so the row's corner and the margin are
    // added: a label from 5 to 95 in a cell at 200 with a margin of 4 lies from 209 to 299.
    label = RECT{label.left + c.left + m, label.top + c.top + m, label.right + c.left + m, label.bottom + c.top + m};
    return point.x >= label.left && point.x < label.right && point.y >= label.top && point.y < label.bottom ? 3 : 0;
}

// TRUE means the text needs more than one line; the rectangle then keeps its width and gets the
// height. With a width of 74 and a margin of 10 the room is 64: a text of 150 gives 150 / 64 = 2
// and so 3 lines. A text of 40 fits, and the rectangle shrinks to it, centred 17 pixels in.
BOOL CAdvancedFileListCtrl::FitLabel(RECT& rect, const std::u16string& text, int margin) const
{
    const QFontMetrics metrics(m_plainFont);
    const int width = metrics.horizontalAdvance(QString::fromStdU16String(text));
    const int room = std::max(1, static_cast<int>(rect.right - rect.left) - margin);
    const int n = width / room;
    if (n > 0) {
        rect.bottom = rect.top + (n + 1) * metrics.height();
        return TRUE;
    }
    const int left = rect.left + (rect.right - rect.left - width) / 2;
    rect = RECT{left, rect.top, left + width, rect.top + metrics.height()};
    return FALSE;
}

// Selection ------------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::SelectItemRelative(int kind)
{
    if (m_rowCount == 0)
        return;
    int found = -1;
    const int focus = GetFocusRow();
    if (kind == 1) {
        for (int r = focus + 1; r < m_rowCount && found < 0; ++r)
            if (m_rows[r].type == GLC_ITEM && m_rows[r].visible)
                found = r;
    } else if (kind == 2) {
        for (int r = focus - 1; r >= 0 && found < 0; --r)
            if (m_rows[r].type == GLC_ITEM && m_rows[r].visible)
                found = r;
    } else {
        // Row 0 of a grouped list is a header, so the first item is in row 1.
        found = m_grouped ? 1 : 0;
    }
    if (found < 0 || found >= m_rowCount)
        return;
    SelectOnlyRow(found);
}

void CAdvancedFileListCtrl::SelectOnlyRow(int row)
{
    ClearSelection();
    SelectItem(row, TRUE, TRUE);
    SetFocusItem(row);
    // Repaints the changed rows itself only when EnsureVisible reports that it did nothing.
    if (!EnsureVisible(row, FALSE))
        RedrawDirtyItems();
    // Posted, not called, so SyncDuplicateRows runs after the present message is finished.
    PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
}

// Adds the row to the selection and leaves the other selected rows alone, unlike SelectOnlyRow.
void CAdvancedFileListCtrl::SelectAndFocusItem(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    SelectItem(row, FALSE, FALSE);
    RedrawDirtyItems();
    PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    SetFocusItem(row);
    EnsureVisible(row, FALSE);
}

// Finds an entry's ID by its place: the host is asked first, then the group table by group and
// item, and with no groups the controller by flat index. -1 means there is no entry.
static std::int32_t AflEntryIdOf(IAFLListHost* host, CFileListControllerBase* controller, int group, int item, int flat)
{
    if (host)
        return host->GetEntryId(group, item);
    if (!controller)
        return -1;
    DirEntryRefCountPtr entry = controller->GetGroups().GetGroupCount() > 0
                                    ? controller->GetGroups().GetEntry(group, item)
                                    : controller->GetEntryAt(flat);
    return entry.IsNull() ? -1 : entry->GetUniqueID();
}

// Keeps all the rows of one entry in the same selection state. If an entry shows in rows 1 and 5,
// selecting row 1 selects row 5 too when all is set; with a single row given, both are deselected.
void CAdvancedFileListCtrl::SyncDuplicateRows(int row, BOOL all)
{
    if (!m_pController)
        return;
    const CAFLDirEntryMap& map = m_pController->GetEntryMap();
    auto rowsOf = [&](int r, CSortedIntArray& rows) {
        int group = 0, item = 0;
        if (!GetItemGroupAndIndex(r, group, item))
            return false;
        const std::int32_t id = AflEntryIdOf(m_pHost, m_pController, group, item, FlatItemIndex(r));
        return id >= 0 && map.Lookup(id, rows);
    };
    if (all) {
        // A copy, because SelectItem changes the selected set while the loop runs.
        const std::vector<int> selected(GetSelectedSet().begin(), GetSelectedSet().end());
        for (int r : selected) {
            CSortedIntArray rows;
            if (!rowsOf(r, rows))
                continue;
            for (int other : rows.Values())
                if (other != r && other >= 0 && other < m_rowCount && !IsItemSelected(other))
                    SelectItem(other, FALSE, FALSE);
        }
    } else if (row >= 0 && row < m_rowCount) {
        CSortedIntArray rows;
        if (rowsOf(row, rows)) {
            for (int other : rows.Values())
                if (other >= 0 && other < m_rowCount && IsItemSelected(other))
                    DeselectItem(other);
        }
    }
    RedrawDirtyItems();
    m_selectionChangedPending = 1;
}

// Returns the rows it invalidated. Rows out of sight are skipped, and an ID missing from the map
// gives an empty result.
std::vector<int> CAdvancedFileListCtrl::RepaintEntryRows(std::int32_t entryId)
{
    std::vector<int> repainted;
    CSortedIntArray rows;
    if (!m_pController || !m_pController->GetEntryMap().Lookup(entryId, rows))
        return repainted;
    for (int r : rows.Values()) {
        // The map may hold row numbers from another fill, so they are checked against the present
        // rows before use.
        if (r < 0 || r >= m_rowCount || !IsInVisibleRange(r))
            continue;
        RECT rc;
        if (GetItemRect(r, &rc, TRUE)) {
            InvalidateRect(&rc, FALSE);
            repainted.push_back(r);
        }
    }
    return repainted;
}

// Visible ranges ------------------------------------------------------------------------------------------------

std::vector<IntTriple> CAdvancedFileListCtrl::VisibleTriples() const
{
    // Each triple is a group with its first and last visible item, counted inside the group. With
    // groups of 2 and 3 and rows 2 to 5 in view, the result is {0, 1, 1} and {1, 0, 1}.
    std::vector<IntTriple> triples;
    const int first = GetFirstVisibleRow(), last = GetLastVisibleRow();
    if (first < 0 || last < 0 || m_rowCount == 0)
        return triples;
    if (!m_grouped) {
        triples.push_back(IntTriple{0, first, last});
        return triples;
    }
    int r = first;
    while (r <= last && r < m_rowCount) {
        const Item_Tag& t = m_rows[r];
        int header = t.type == GLC_HEADER ? r : t.groupRef;
        if (header < 0 || header >= m_rowCount)
            break;
        const Item_Tag& h = m_rows[header];
        if (t.type == GLC_HEADER) {
            // A header in the last visible row has none of its items in view.
            if (r == last)
                break;
            if (h.expanded && h.groupSize > 0)
                triples.push_back(IntTriple{h.groupRef, 0, std::min(last - header - 1, h.groupSize - 1)});
        } else if (h.visible && h.expanded) {
            triples.push_back(IntTriple{h.groupRef, r - header - 1, std::min(last - header - 1, h.groupSize - 1)});
        }
        // Goes straight to the next header. A collapsed group keeps its rows in the array, so they
        // are stepped over in the same way.
        r = header + h.groupSize + 1;
    }
    return triples;
}

void CAdvancedFileListCtrl::OnVisibleRangeChanged()
{
    if (GetFirstVisibleRow() < 0 || GetLastVisibleRow() < 0 || !m_pController)
        return;
    if (m_pController->ShowsThumbnails()) {
        const std::vector<IntTriple> triples = VisibleTriples();
        int cx = 0, cy = 0;
        GetItemSize(&cx, &cy);
        (void)cx;
        // One screenful goes along with the request: a height of 600 with cells 130 high gives 4
        // rows, and with 5 columns 20 items. Both factors are at least 1.
        const int rows = std::max(1, ClientHeight() / std::max(1, cy));
        const int columns = std::max(1, GetColumnsPerLine());
        m_pController->PostGroupRequest(triples, columns * rows);
    }
    // Runs in all modes, after any thumbnail request.
    UpdateVisibleRanges();
}

void CAdvancedFileListCtrl::UpdateVisibleRanges()
{
    CVisibleRangeArray ranges;
    const int first = GetFirstVisibleRow(), last = GetLastVisibleRow();
    if (!m_grouped) {
        if (first >= 0 && last >= first)
            ranges.push_back(Range_Tag{first, last});
    } else {
        for (const IntTriple& t : VisibleTriples()) {
            // Find the header of the group to turn item indices into flat indices.
            for (int r = 0; r < m_rowCount; ++r) {
                if (m_rows[r].type != GLC_HEADER || m_rows[r].groupRef != t.group)
                    continue;
                // The header's row less the headers above it is the flat index of the group's
                // first item: header row 3 with ordinal 1 gives 2, after the two items of the
                // group before.
                const int base = r - m_rows[r].groupOrdinal;
                ranges.push_back(Range_Tag{base + t.first, base + t.last});
                break;
            }
        }
    }
    // The new ranges are built before the lock is taken, so it is held just for the exchange.
    std::lock_guard guard(m_csRanges);
    m_visibleRanges = std::move(ranges);
    if (!m_visibleRanges.empty())
        m_rangesChanged = 1;
}

// Hands out each change once: the flag is cleared by the first call, and later calls return FALSE
// until the ranges are set again. out is untouched on FALSE.
BOOL CAdvancedFileListCtrl::GetVisibleRanges(CVisibleRangeArray& out)
{
    std::lock_guard guard(m_csRanges);
    if (!m_rangesChanged)
        return FALSE;
    m_rangesChanged = 0;
    if (m_visibleRanges.empty())
        return FALSE;
    out = m_visibleRanges;
    return TRUE;
}

// Input ------------------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::EnableInput(BOOL enable)
{
    // The flag makes the wheel handler ignore turns while input is off; the host switches its size
    // control to match.
    m_enabled = enable ? 1 : 0;
    if (m_pHost)
        m_pHost->EnableThumbnailSizeControl(enable);
}

// Busy indicator, redraws, colours -----------------------------------------------------------------------------

void CAdvancedFileListCtrl::ShowBusyIndicator(BOOL show)
{
    // The timer is stopped whether or not there is an indicator to hide.
    if (!show) {
        if (m_busyIndicator)
            m_busyIndicator->hide();
        KillTimer(GetSafeHwnd(), AFL_BUSY_TIMER);
        return;
    }
    // isVisibleTo asks whether the header would show along with the list, so the answer is right
    // even while the list itself is still hidden.
    const bool headerShown = GetHeader() && GetHeader()->isVisibleTo(this);
    const RECT place = orquil::browser::BusyIndicatorRect(width(), headerShown ? HeaderHeight : 0);
    m_busyIndicator = orquil::browser::ShowBusyIndicatorAt(m_busyIndicator, this, place, BusyIndicatorId);
    SetTimer(GetSafeHwnd(), AFL_BUSY_TIMER, orquil::browser::kBusyIndicatorStepMs);
}

void CAdvancedFileListCtrl::RedrawAll()
{
    if (GetHeader())
        GetHeader()->update();
    if (GetHorzScrollBar())
        GetHorzScrollBar()->update();
    // Kinds without a button give null and are skipped.
    for (int kind = 1; kind <= 3; ++kind)
        if (CGroupingButton* button = GetGroupButton(kind))
            button->update();
    update();
}

// Just stores the values; it does not repaint.
void CAdvancedFileListCtrl::SetEmptyText(int stringId, int parameter, BOOL showIcon)
{
    m_emptyTextId = stringId;
    m_emptyTextParameter = parameter;
    m_emptyTextIcon = showIcon ? 1 : 0;
}

BOOL CAdvancedFileListCtrl::GetScopeDescription(int kind, int parameter, std::u16string& text)
{
    using orquil::lang::LoadString;
    // Both parts may stay empty, and the sentence is then the opening text and a full stop.
    std::u16string kindText, parameterText;
    if (kind == kRatingScopeCategory) {
        kindText = LoadString(21339);
        if (m_pHost)
            m_pHost->GetCategoryName(parameter, parameterText);
    } else if (const int label = RatingScopeLabel(kind)) {
        kindText = LoadString(21340);
        parameterText = GetColorLabelMapper().GetLabelName(label);
    } else if (const UINT name = RatingScopeNameId(kind)) {
        kindText = LoadString(name);
    }
    // Joined as opening text, kind, name and full stop. An empty part is left out together with
    // its space, so no double spaces appear.
    text = LoadString(21338);
    if (!kindText.empty())
        text += u" " + kindText;
    if (!parameterText.empty())
        text += u" " + parameterText;
    text += u".";
    return TRUE;
}
