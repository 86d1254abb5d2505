/*
 * Keeps a multi-selection map beside the tree control's own caret and paints a strip whose boxes
 * mirror it. A click on the tree arrives in OnNotify and a press on the strip in the strip's
 * WindowProc; both end in SelectItem, which updates the map, notifies, and then repaints the
 * strip. The strip keeps no selection of its own: it asks the tree row by row, so whatever
 * scrolls, expands or reselects must also call RefreshSelector. The two hold plain pointers to
 * each other, and the strip works only after AttachTree has given it a tree and a row height.
 */
#include "browser/CBaseTreeCtrl.h"

#include "ui/MouseWheelForwarding.h"

#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <charconv>

namespace {

constexpr std::uint32_t kActionByMouse = 1;
constexpr std::uint32_t kActionByStrip = 8;
constexpr std::uint32_t kActionByModifier = 16;

// Colour-scheme entries of the trees.
constexpr int kSchemeTreeBackground = 22;
// The strip's gradient starts from the same scheme entry as the tree background.
constexpr int kSchemeStripFirst = 22;
constexpr int kSchemeStripSecond = 30;

// COLORREF keeps red in its low byte, the reverse of QRgb, so the channels are taken out one by
// one.
QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The high bit of GetKeyState means held down; the low bit is only the toggle state and is masked
// off.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

} // namespace

CBaseTreeCtrl::CBaseTreeCtrl(CTreeCtrlSelector* selector, QWidget* parent) : CTreeCtrl(parent), m_selector(selector)
{
    GetViewport()->setAutoFillBackground(true);
}

// Virtual calls made from here still reach this class's overrides, such as OnTreeDestroy; from the
// base destructor they no longer would.
CBaseTreeCtrl::~CBaseTreeCtrl() { BeginDestroy(); }

// Leaves face and points untouched on failure. "Tahoma, 8" gives the face "Tahoma" and 8 points,
// as spaces after the comma are skipped. A missing comma, an empty face, any other character, or a
// size outside 1 to 72 is refused.
bool CBaseTreeCtrl::ParseFontResource(const std::u16string& text, std::u16string& face, int& points)
{
    const size_t comma = text.rfind(u',');
    if (comma == std::u16string::npos || comma == 0)
        return false;
    std::string digits;
    for (size_t i = comma + 1; i < text.size(); ++i) {
        if (text[i] == u' ')
            continue;
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        digits.push_back(static_cast<char>(text[i]));
    }
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // An empty digit string or a number too large for int comes back as an error code, so both are
    // refused here.
    if (error != std::errc() || end != digits.data() + digits.size() || value <= 0 || value > 72)
        return false;
    face = text.substr(0, comma);
    points = value;
    return true;
}

int CBaseTreeCtrl::OnCreate()
{
    std::u16string face;
    int points = 0;
    // An unusable font string is no failure: the view keeps the font it has and creation goes on.
    if (ParseFontResource(orquil::lang::LoadString(300), face, points)) {
        QFont font(QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size())));
        font.setPointSize(points);
        GetView()->setFont(font);
    }
    // The wheel scrolls the tree under the pointer, whichever window has the focus.
    if (!m_wheelRegistered && GetSafeHwnd())
        m_wheelRegistered = AddMouseWheelWindow(GetSafeHwnd()) != FALSE;
    return 0;
}

void CBaseTreeCtrl::OnTreeDestroy()
{
    if (m_wheelRegistered && GetSafeHwnd())
        RemoveMouseWheelWindow(GetSafeHwnd());
    // Cleared so that a later OnCreate registers the new window again.
    m_wheelRegistered = false;
}

LRESULT CBaseTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETCURSOR) {
        UpdateCursor();
        return TRUE;
    }
    if (message == WM_MOUSEWHEEL) {
        // Both repaints are only queued by update(), so they run after the base class has handled
        // the wheel below and show the scrolled rows.
        RefreshSelector();
        GetViewport()->update();
    }
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

void CBaseTreeCtrl::UpdateCursor()
{
    GetViewport()->setCursor(m_busyCount > 0 ? Qt::WaitCursor : Qt::ArrowCursor);
}

// Calls nest: the wait cursor stays until each BeginBusy has been matched by an EndBusy, or
// ResetBusy drops them all.
void CBaseTreeCtrl::BeginBusy()
{
    ++m_busyCount;
    UpdateCursor();
}

void CBaseTreeCtrl::EndBusy()
{
    // A surplus EndBusy is ignored; a negative count would swallow the next BeginBusy.
    if (m_busyCount > 0)
        --m_busyCount;
    UpdateCursor();
}

void CBaseTreeCtrl::ResetBusy()
{
    m_busyCount = 0;
    UpdateCursor();
}

void CBaseTreeCtrl::EnableDragDrop(BOOL enable)
{
    // The style bit is a negative one, so enabling removes it and disabling adds it.
    if (enable)
        ModifyStyle(TVS_DISABLEDRAGDROP, 0);
    else
        ModifyStyle(0, TVS_DISABLEDRAGDROP);
}

void CBaseTreeCtrl::ExpandBranch(HTREEITEM item, UINT code)
{
    if (!item)
        return;
    // The item goes first and its children are read afterwards, so children inserted during the
    // expansion are covered by the loop too.
    Expand(item, code);
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        if (ItemHasChildren(child))
            ExpandBranch(child, code);
}

void CBaseTreeCtrl::RefreshSelector()
{
    if (m_selector)
        m_selector->update();
}

void CBaseTreeCtrl::AddToSelection(HTREEITEM item)
{
    // The data is read once and kept with the handle, so a later change of the item's data does
    // not reach the map.
    if (item)
        m_selectedItems[item] = GetItemData(item);
}

void CBaseTreeCtrl::RemoveFromSelection(HTREEITEM item) { m_selectedItems.erase(item); }

void CBaseTreeCtrl::ClearSelection() { m_selectedItems.clear(); }

void CBaseTreeCtrl::AddDataToSelection(LPARAM data)
{
    // Data that is not recorded in m_itemsByData is silently ignored.
    if (HTREEITEM item = GetItemForData(data))
        m_selectedItems[item] = data;
}

HTREEITEM CBaseTreeCtrl::GetItemForData(LPARAM data) const
{
    const auto found = m_itemsByData.find(data);
    return found == m_itemsByData.end() ? nullptr : found->second;
}

// A drop highlight takes precedence over the caret, so during a drag the target is the item under
// it. An item whose data is 0 answers null, although outData has then been written; with no item
// at all outData is left alone.
HTREEITEM CBaseTreeCtrl::GetTargetItem(LPARAM* outData)
{
    HTREEITEM item = GetDropHilightItem();
    if (!item)
        item = GetSelectedItem();
    if (!item)
        return nullptr;
    const LPARAM data = GetItemData(item);
    if (outData)
        *outData = data;
    return data ? item : nullptr;
}

void CBaseTreeCtrl::ClearCutState(HTREEITEM item)
{
    HTREEITEM start = item ? item : GetRootItem();
    if (!start)
        return;
    // An explicit stack instead of recursion, so the depth of the tree does not use up the call
    // stack. The order of the visits does not matter, since each item is cleared independently.
    std::vector<HTREEITEM> stack{start};
    while (!stack.empty()) {
        HTREEITEM next = stack.back();
        stack.pop_back();
        SetItemState(next, 0, TVIS_CUT);
        for (HTREEITEM child = GetChildItem(next); child; child = GetNextSiblingItem(child))
            stack.push_back(child);
    }
}

// Toggles the item for Ctrl or the strip, replaces the selection on a plain click, and extends
// from the anchor with Shift. Focus moves to the tree even when the item is then refused.
// Listeners are notified after the map has changed, so they can read the new selection.
BOOL CBaseTreeCtrl::SelectItem(HTREEITEM item, BOOL byStrip)
{
    GetView()->setFocus();
    if (!IsSelectableItem(item))
        return FALSE;
    // Without a strip both modifiers count as released, which makes the tree single-selection.
    const bool ctrl = m_selector && KeyDown(VK_CONTROL);
    const bool shift = m_selector && KeyDown(VK_SHIFT);
    if (!CanSelectItem(item))
        return FALSE;
    if (shift && m_anchorItem) {
        SelectRange(m_anchorItem, item, !(ctrl || byStrip));
    } else {
        // Clearing before the toggle means a plain click always ends with the item selected, even
        // if it was selected before.
        if (!(m_selector && (ctrl || byStrip)))
            m_selectedItems.clear();
        if (item) {
            if (m_selectedItems.count(item))
                m_selectedItems.erase(item);
            else
                m_selectedItems[item] = GetItemData(item);
        }
    }
    GetViewport()->update();
    NMTREEVIEWW nm;
    nm.hdr.hwndFrom = GetSafeHwnd();
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = TVN_SELCHANGEDW;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemNew.hItem = item;
    nm.itemNew.state = GetItemState(item, 0xFFFF);
    nm.itemNew.stateMask = 0xFFFF;
    nm.itemNew.lParam = GetItemData(item);
    // The strip outranks the keys: a strip press with Ctrl held reports 8, not 16.
    nm.action = byStrip ? kActionByStrip : (ctrl || shift) ? kActionByModifier : kActionByMouse;
    // Reflected first, so a subclass hears of its own selection, then the parent.
    Notify(&nm.hdr);
    RefreshSelector();
    return TRUE;
}

// The anchor may lie above or below the item: the first of the two met from the root starts the
// range and the other ends it. Only visible rows are walked, so children of collapsed branches
// stay out, as do items that are not selectable. The item becomes the new anchor.
void CBaseTreeCtrl::SelectRange(HTREEITEM anchor, HTREEITEM item, BOOL clearFirst)
{
    HTREEITEM first = nullptr;
    for (HTREEITEM walk = GetRootItem(); walk; walk = GetNextVisibleItem(walk)) {
        if (walk == anchor || walk == item) {
            first = walk;
            break;
        }
    }
    if (!first)
        return;
    HTREEITEM last = first == anchor ? item : anchor;
    if (clearFirst)
        m_selectedItems.clear();
    for (HTREEITEM walk = first; walk; walk = GetNextVisibleItem(walk)) {
        if (IsSelectableItem(walk))
            m_selectedItems[walk] = GetItemData(walk);
        if (walk == last)
            break;
    }
    m_anchorItem = item;
}

// Counts rows from the first visible item, where a header may take several. With a header of
// iIntegral 2 on top, rows 0 and 1 give the header and row 2 the next item. Null when the row lies
// below the last item.
HTREEITEM CBaseTreeCtrl::FindVisibleItemByRow(int row)
{
    int start = 0;
    for (HTREEITEM walk = GetFirstVisibleItem(); walk; walk = GetNextVisibleItem(walk)) {
        int rows = 1;
        if (IsHeaderItem(walk)) {
            TVITEMW info;
            info.mask = TVIF_INTEGRAL | TVIF_HANDLE;
            info.hItem = walk;
            if (GetItem(&info) && info.iIntegral > 1)
                rows = info.iIntegral;
        }
        if (row >= start && row < start + rows)
            return walk;
        start += rows;
    }
    return nullptr;
}

BOOL CBaseTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    switch (header->code) {
    case NM_CLICK: {
        const POINT point = GetLastClickPoint();
        UINT flags = 0;
        HTREEITEM item = HitTest(point, &flags);
        // Headers react across their whole row, other items only on icon or label; a click
        // elsewhere is consumed without touching the selection.
        if (!item || (!IsHeaderItem(item) && !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)))) {
            *result = 0;
            return TRUE;
        }
        // The anchor moves only after a successful selection, so a refused click leaves the start
        // of the next Shift range unchanged.
        if (OnItemClicked(item) && SelectItem(item, FALSE))
            m_anchorItem = item;
        *result = 1;
        return TRUE;
    }
    case TVN_ITEMEXPANDINGW:
        // Paired with the SetRedraw(TRUE) on TVN_ITEMEXPANDED; FALSE is returned so that the
        // expansion itself goes ahead.
        SetRedraw(FALSE);
        return FALSE;
    case TVN_ITEMEXPANDEDW:
        SetRedraw(TRUE);
        RefreshSelector();
        return FALSE;
    default:
        return FALSE;
    }
}

void CBaseTreeCtrl::SetHotItem(HTREEITEM item)
{
    if (item == m_hotItem)
        return;
    HTREEITEM old = m_hotItem;
    // Stored before the callback, so an override that calls GetHotItem already sees the new item.
    m_hotItem = item;
    OnHotItemChanged(old, item);
}

BOOL CBaseTreeCtrl::OnTreeMouseMove(UINT flags, POINT point)
{
    // Moving with Ctrl released yields null, which also clears a hot item left from before.
    HTREEITEM item = (flags & MK_CONTROL) ? HitTest(point) : nullptr;
    SetHotItem(item);
    return FALSE;
}

void CBaseTreeCtrl::OnTreeMouseLeave()
{
    if (m_hotItem)
        SetHotItem(nullptr);
}

BOOL CBaseTreeCtrl::OnTreeKeyUp(int virtualKey)
{
    if (virtualKey == VK_CONTROL && m_hotItem)
        SetHotItem(nullptr);
    return FALSE;
}

void CBaseTreeCtrl::OnTreeScroll()
{
    RefreshSelector();
    GetViewport()->update();
}

// The strip.

CTreeCtrlSelector::CTreeCtrlSelector(QWidget* parent) : CWnd(parent) { setMouseTracking(true); }

CTreeCtrlSelector::~CTreeCtrlSelector() { DestroyHandle(); }

BOOL CTreeCtrlSelector::CreateStrip(QWidget* parent, const RECT& rect, int id)
{
    return Create(u"OrquilTreeSelector", rect, parent, id);
}

int CTreeCtrlSelector::OnCreate()
{
    // The index is the selection state used in OnPaint: 0 for unselected, 1 for selected.
    m_images[0] = QIcon(orquil::lang::BundleFilePath(QStringLiteral("icons/316.ico")));
    m_images[1] = QIcon(orquil::lang::BundleFilePath(QStringLiteral("icons/315.ico")));
    return 0;
}

void CTreeCtrlSelector::AttachTree(CBaseTreeCtrl* tree)
{
    m_tree = tree;
    // The height is a copy, so attach again after the tree's row height changes. A null tree gives
    // 0, which turns off hit testing and box painting.
    m_itemHeight = static_cast<std::int16_t>(tree ? tree->GetItemHeight() : 0);
    update();
}

std::u16string CTreeCtrlSelector::GetTooltipAt(POINT point)
{
    // The height check also guards the division below.
    if (!m_tree || m_itemHeight <= 0 || !m_tooltipEnabled)
        return {};
    HTREEITEM item = m_tree->FindVisibleItemByRow(point.y / m_itemHeight);
    return item && m_tree->IsSelectableItem(item) ? m_tooltipText : std::u16string();
}

bool CTreeCtrlSelector::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::u16string tip = GetTooltipAt(POINT{help->pos().x(), help->pos().y()});
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromUtf16(tip.data(), static_cast<qsizetype>(tip.size())).left(80),
                               this);
        return true;
    }
    return CWnd::event(event);
}

LRESULT CTreeCtrlSelector::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        if (m_tree && m_itemHeight > 0) {
            // The high word is read as signed, since a captured pointer can be above the strip.
            // With 20-pixel rows, y 45 gives row 2.
            const int y = static_cast<SHORT>(HIWORD(lParam));
            m_tree->SelectItem(m_tree->FindVisibleItemByRow(y / m_itemHeight), TRUE);
        }
        update();
        return 0;
    }
    if (message == WM_SETFOCUS && m_tree) {
        // The strip never keeps the focus, so keys go on working in the tree.
        m_tree->GetView()->setFocus();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CTreeCtrlSelector::OnPaint(CDC* dc)
{
    QPainter* painter = dc->GetPainter();
    const RECT client = GetClientRect();
    // Everything is drawn into an off-screen image and copied in one go, which avoids flicker.
    QImage buffer(client.right, client.bottom, QImage::Format_RGB32);
    buffer.fill(Colour(GetSchemeColor(kSchemeTreeBackground)));
    {
        CDC memory(&buffer);
        DrawGradientRect(&memory, client, GetSchemeColor(kSchemeStripFirst), GetSchemeColor(kSchemeStripSecond), TRUE,
                         FALSE);
        QPainter p(&buffer);
        if (m_tree && m_tree->GetSafeHwnd() && m_itemHeight > 0) {
            // Centres the 16-pixel box in its row: a height of 20 starts it at 2.
            int y = m_itemHeight / 2 - 8;
            // The strip shares the tree's top: rows below the tree's own frame line up.
            const int offset = m_tree->GetViewport()->mapTo(m_tree, QPoint(0, 0)).y();
            y += offset;
            for (HTREEITEM item = m_tree->GetFirstVisibleItem(); item && y < client.bottom;
                 item = m_tree->GetNextVisibleItem(item)) {
                if (m_tree->IsSelectableItem(item))
                    m_images[m_tree->IsItemSelected(item) ? 1 : 0].paint(&p, (client.right - 16) / 2, y, 16, 16);
                // A header gets no box unless it is selectable, but it still moves y by all of its
                // rows, keeping the boxes below level with their items.
                y += m_tree->IsHeaderItem(item) ? m_tree->GetHeaderRowCount() * m_itemHeight : m_itemHeight;
            }
        }
    }
    if (painter)
        painter->drawImage(0, 0, buffer);
}

int CBaseTreeCtrl::ExpandGlyphResource(bool dark, bool large)
{
    return large ? (dark ? 21969 : 22132) : (dark ? 507 : 22131);
}

QImage CBaseTreeCtrl::LoadExpandGlyphs(int resource)
{
    QImage strip(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.bmp").arg(resource)));
    if (strip.isNull())
        return {};
    QImage glyphs = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyphs.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(glyphs.scanLine(y));
        // Magenta is removed before the scaling below; smoothing would first blend it into
        // neighbouring pixels, which this exact comparison would then miss.
        for (int x = 0; x < glyphs.width(); ++x)
            if ((row[x] & 0xFFFFFF) == 0xFF00FF)
                row[x] = 0;
    }
    const int cell = glyphs.height();
    QImage cells(32, 16, QImage::Format_ARGB32);
    cells.fill(Qt::transparent);
    QPainter p(&cells);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cells are taken as squares as high as the bitmap: one of 26 x 13 gives two 13-pixel cells,
    // each scaled to 16.
    for (int i = 0; i < 2 && cell > 0; ++i)
        p.drawImage(QRect(16 * i, 0, 16, 16), glyphs, QRect(cell * i, 0, cell, cell));
    // The painter must be finished before the image it draws on is returned.
    p.end();
    return cells;
}
