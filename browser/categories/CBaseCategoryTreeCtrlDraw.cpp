// The category tree's painting: scheme colours, head bands with their glyph, text and buttons,
// the multi-selection band, expand glyphs of the rows, and the head buttons' mouse handling.

#include "browser/categories/CBaseCategoryTreeCtrl.h"

#include "browser/categories/CategoryTreeIcons.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QTreeView>

#include <atomic>

namespace {

// These are indexes for GetSchemeColor, not colours. Some numbers appear under two names: 24 is
// both tree and head text, 26 is hot text and the dark end of a hot button, and 28 is the focus
// background and its light end. A change to one scheme entry therefore shows in both places.
enum SchemeEntry {
    kTreeBackground = 22,
    kTreeLines = 23,
    kTreeText = 24,
    kHotText = 26,
    kHotSelectedText = 27,
    kFocusBackground = 28,
    kFocusGradient = 29,
    kNoFocusBackground = 30,
    kNoFocusGradient = 31,
    kHeadFirst = 19,
    kHeadSecond = 16,
    kHeadText = 24,
    kButtonFrame = 18,
    kButtonLight = 28,
    kButtonDark = 26,
};

// COLORREF keeps red in the lowest byte, so 0x00FF8000 becomes red 0, green 128, blue 255. Passing
// the raw number to QColor would swap red and blue.
QColor Colour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

int ScreenDpi()
{
    // Zero means not read yet. The first non-zero value is kept for later calls, including the
    // fallback of 96 when there is no primary screen.
    static std::atomic<int> dpi{0};
    int value = dpi.load();
    if (value == 0) {
        const QScreen* screen = QApplication::primaryScreen();
        value = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
        dpi.store(value);
    }
    return value;
}

} // namespace

// ---- buttons ----

CCategoryTreeButton::CCategoryTreeButton(CBaseCategoryTreeCtrl* tree, HTREEITEM headRow, DWORD command, UINT icon)
    : m_headRow(headRow), m_tree(tree), m_command(command), m_image(CategoryTreeIconImage(icon))
{
}

void CCategoryTreeButton::SetDropDown(bool dropDown)
{
    m_dropDown = dropDown;
    m_height = 22;
    // The extra 7 pixels hold the arrow. Draw takes the same 7 off again to centre the icon, so
    // both numbers must change together.
    m_width = dropDown ? 29 : 22;
}

UINT CCategoryTreeButton::GetTooltipId() const
{
    switch (m_command) {
    case CBaseCategoryTreeCtrl::kCmdSavedSearchMenu:
    case CBaseCategoryTreeCtrl::kCmdCategoryMenu:
    case CBaseCategoryTreeCtrl::kCmdKeywordMenu: return 21536;
    case CBaseCategoryTreeCtrl::kCmdNewSavedSearch: return 21535;
    case CBaseCategoryTreeCtrl::kCmdNewCategory: return 1250;
    case CBaseCategoryTreeCtrl::kCmdNewKeyword: return 22615;
    case CBaseCategoryTreeCtrl::kCmdLabelMenu: return 22358;
    // Zero stands for no tip text, and ToolTipAt gives the same value when no button is under the
    // point.
    default: return 0;
    }
}

// The rectangle is worked out from the head row on each call, so the button follows scrolling and
// resizing without stored coordinates. If the row has no rectangle the result is empty, which
// makes Contains false and stops Draw.
RECT CCategoryTreeButton::GetRect() const
{
    RECT row{};
    if (!m_tree || !m_tree->GetItemRect(m_headRow, &row, FALSE))
        return RECT{};
    RECT rect;
    // The right offset runs from the row's right edge to the button's left edge, so a larger
    // offset lies further left. With a row from 100 to 130 and a height of 22, the top is 100 +
    // (30 - 22) / 2 = 104 and the bottom 126.
    rect.left = row.right - m_rightOffset;
    rect.right = rect.left + m_width;
    rect.top = row.top + (row.bottom - row.top - m_height) / 2;
    rect.bottom = rect.top + m_height;
    return rect;
}

bool CCategoryTreeButton::Contains(POINT point) const
{
    const RECT r = GetRect();
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

// Repaints the whole head row rather than the button alone, since the button is painted as part of
// PaintHeadRow on top of the head's gradient.
void CCategoryTreeButton::Invalidate() const
{
    RECT row{};
    if (m_tree && m_tree->GetItemRect(m_headRow, &row, FALSE))
        m_tree->GetViewport()->update(QRect(row.left, row.top, row.right - row.left, row.bottom - row.top));
}

void CCategoryTreeButton::Draw(CDC* dc) const
{
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    const RECT r = GetRect();
    if (!painter || r.right <= r.left)
        return;
    // A button that is not hot takes the head's own gradient and gets no frame, so it blends into
    // the band. Pressing swaps the two ends of the hot gradient and moves the icon and arrow by
    // one pixel.
    if (!m_hot)
        DrawGradientRect(dc, r, GetSchemeColor(kHeadFirst), GetSchemeColor(kHeadSecond), FALSE, FALSE);
    else if (m_pressed)
        DrawGradientRect(dc, r, GetSchemeColor(kButtonDark), GetSchemeColor(kButtonLight), FALSE, FALSE);
    else
        DrawGradientRect(dc, r, GetSchemeColor(kButtonLight), GetSchemeColor(kButtonDark), FALSE, FALSE);
    if (m_hot)
        DrawFrameRect(dc, r, GetSchemeColor(kButtonFrame));
    const int shift = m_hot && m_pressed ? 1 : 0;
    // For a drop-down button the area is 29 - 7 = 22, the same as a plain one, so the 16 pixel
    // icon starts 3 pixels in either way.
    const int area = m_dropDown ? m_width - 7 : m_width;
    const int x = r.left + (area - 16) / 2 + shift;
    const int y = r.top + (m_height - 16) / 2 + shift;
    painter->drawImage(QPoint(x, y), m_image);
    if (m_dropDown) {
        painter->setPen(Colour(GetSchemeColor(kHeadText)));
        const int middle = y + 8;
        // Each line starts one pixel further right and ends one further left: right - 7 to right -
        // 2, then -6 to -3, then -5 to -4. Stacked, they form a small triangle pointing down.
        for (int i = 0; i < 3; ++i)
            painter->drawLine(r.right - 7 + i + shift, middle + i, r.right - 2 - i + shift, middle + i);
    }
}

// Returns true when the look changed, which the control uses to stop its search. Hot and pressed
// are separate states: a button pressed and then left with the mouse button still down loses
// pressed but stays hot, so coming back presses it again and OnLButtonUp still sees the release.
bool CCategoryTreeButton::OnMouseMove(UINT keyState, POINT point)
{
    const bool leftDown = (keyState & MK_LBUTTON) != 0;
    bool changed = false;
    if (Contains(point)) {
        if (!m_hot) {
            m_hot = true;
            changed = true;
        }
        if (leftDown && !m_pressed) {
            m_pressed = true;
            changed = true;
        }
    } else {
        // Nothing is left to change outside the button if it is not hot, or if the drag has
        // already cleared pressed. Leaving this out would repaint the row on every move of the
        // drag.
        if (!m_hot || (leftDown && !m_pressed))
            return false;
        m_pressed = false;
        if (!leftDown)
            m_hot = false;
        changed = true;
    }
    if (changed)
        Invalidate();
    return changed;
}

bool CCategoryTreeButton::OnLButtonDown(POINT point)
{
    if (!Contains(point))
        return false;
    m_hot = true;
    m_pressed = true;
    Invalidate();
    return true;
}

bool CCategoryTreeButton::OnLButtonUp(POINT point)
{
    if (!m_hot)
        return false;
    // Contains is false without a tree, so m_tree can be used here unchecked. The command is
    // posted, not sent, so pressed is cleared and the repaint requested before the command is
    // handled.
    if (Contains(point) && m_pressed)
        PostMessageW(m_tree->GetSafeHwnd(), WM_COMMAND, m_command, reinterpret_cast<LPARAM>(m_tree->GetSafeHwnd()));
    else if (!Contains(point))
        m_hot = false;
    m_pressed = false;
    Invalidate();
    return true;
}

// ---- the control's mouse ----

BOOL CBaseCategoryTreeCtrl::OnTreeMouseMove(UINT flags, POINT point)
{
    CBaseTreeCtrl::OnTreeMouseMove(flags, point);
    // The button state is also taken from Qt, so a held left button counts even when the caller's
    // flags lack MK_LBUTTON.
    if (QApplication::mouseButtons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    // The hot button is served first. While it stays hot, no other button sees the move, which
    // keeps two from being hot at once during a drag. Once it cools, the second loop looks for a
    // new button under the pointer in the same move.
    for (const std::unique_ptr<CCategoryTreeButton>& button : m_buttons) {
        if (button->IsHot()) {
            button->OnMouseMove(flags, point);
            if (button->IsHot())
                return FALSE;
            break;
        }
    }
    for (const std::unique_ptr<CCategoryTreeButton>& button : m_buttons)
        if (button->OnMouseMove(flags, point))
            break;
    return FALSE;
}

BOOL CBaseCategoryTreeCtrl::OnTreeLButtonDown(UINT, POINT point)
{
    bool consumed = false;
    // The call stands before the || so that it runs for each button even after one has consumed
    // the click. The other order would skip the rest by short-circuit, and on release a hot button
    // could miss its reset.
    for (const std::unique_ptr<CCategoryTreeButton>& button : m_buttons)
        consumed = button->OnLButtonDown(point) || consumed;
    return consumed ? TRUE : FALSE;
}

BOOL CBaseCategoryTreeCtrl::OnTreeLButtonUp(UINT, POINT point)
{
    bool consumed = false;
    for (const std::unique_ptr<CCategoryTreeButton>& button : m_buttons)
        consumed = button->OnLButtonUp(point) || consumed;
    return consumed ? TRUE : FALSE;
}

void CBaseCategoryTreeCtrl::OnSize(int cx, int cy)
{
    CBaseTreeCtrl::OnSize(cx, cy);
    GetViewport()->update();
}

const CCategoryTreeButton* CBaseCategoryTreeCtrl::ButtonAt(POINT point) const
{
    for (const std::unique_ptr<CCategoryTreeButton>& button : m_buttons) {
        const RECT r = button->GetRect();
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return button.get();
    }
    return nullptr;
}

UINT CBaseCategoryTreeCtrl::ToolTipAt(POINT point) const
{
    const CCategoryTreeButton* button = ButtonAt(point);
    return button ? button->GetTooltipId() : 0;
}

// ---- colours and glyphs ----

void CBaseCategoryTreeCtrl::LoadExpandGlyphs()
{
    // The glyph set depends on the dark scheme and on a DPI of 144 or more, which is 150 percent
    // of 96. A failed load leaves the own-buttons setting as it was.
    m_glyphs = CBaseTreeCtrl::LoadExpandGlyphs(ExpandGlyphResource(GetColorScheme() == SchemeDark, ScreenDpi() >= 144));
    if (m_glyphs.isNull())
        return;
    // The styled look draws its own glyphs in place of the view's.
    SetOwnButtons((m_style & kCatStyleStyled) != 0);
}

void CBaseCategoryTreeCtrl::ApplySchemeColours()
{
    LoadExpandGlyphs();
    // The background is kept in a member because row painting needs it later, for images on
    // unselected rows and for the margins of tall heads.
    m_treeBackground = GetSchemeColor(kTreeBackground);
    SetLineColor(GetSchemeColor(kTreeLines));
    SetBkColor(m_treeBackground);
    SetTextColor(GetSchemeColor(kTreeText));
    GetViewport()->update();
}

// ---- custom draw ----

LRESULT CBaseCategoryTreeCtrl::OnCustomDraw(NMTVCUSTOMDRAW* draw)
{
    NMCUSTOMDRAW& cd = draw->nmcd;
    if (cd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    auto* row = reinterpret_cast<HTREEITEM>(cd.dwItemSpec);
    if (cd.dwDrawStage == CDDS_ITEMPREPAINT) {
        if (!m_populated || cd.rc.right <= cd.rc.left || cd.rc.bottom <= cd.rc.top)
            return CDRF_DODEFAULT;
        OnItemPrePaint(draw);
        if (IsHeaderItem(row) && (m_style & kCatStyleStyled))
            return CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT;
        return CDRF_NOTIFYPOSTPAINT;
    }
    if (cd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
        // OnItemPrePaint sets an image background per row, so it is put back here before the next
        // row is drawn.
        SetImageBkColor(CLR_DEFAULT);
        if (IsHeaderItem(row)) {
            if (m_style & kCatStyleStyled)
                PaintHeadRow(draw, row);
        } else {
            OnItemPostPaint(draw);
        }
    }
    return CDRF_DODEFAULT;
}

void CBaseCategoryTreeCtrl::OnItemPrePaint(NMTVCUSTOMDRAW* draw)
{
    NMCUSTOMDRAW& cd = draw->nmcd;
    auto* row = reinterpret_cast<HTREEITEM>(cd.dwItemSpec);
    if (!(m_style & kCatStyleStyled))
        return;
    const bool dropped = row == GetDropHilightItem();
    // A drop target uses the focus colours even when the view has no focus, so it stands out
    // during a drag.
    const bool active = GetView()->hasFocus() || dropped;
    const COLORREF a = GetSchemeColor(active ? kFocusBackground : kNoFocusBackground);
    const COLORREF b = GetSchemeColor(active ? kFocusGradient : kNoFocusGradient);
    const bool inSet = IsItemSelected(row) && (m_style & kCatStyleMultiSelect);
    const bool selected = inSet || (cd.uItemState & CDIS_SELECTED) || dropped;
    if (selected) {
        draw->clrText = GetSchemeColor(kTreeText);
        draw->clrTextBk = a;
        SetImageBkColor(a);
        if (inSet && cd.hdc) {
            const int s = GetScrollPos(0);
            // The band follows the horizontal scroll. With the row's left at 0 and a scroll
            // position of 10, the gradient covers -10 to 22 and the plain fill goes on from 22.
            // The gradient ends in colour a, so the two meet without an edge.
            const RECT band{cd.rc.left - s, cd.rc.top, cd.rc.left - s + 32, cd.rc.bottom};
            DrawGradientRect(cd.hdc, band, b, a, TRUE, FALSE);
            const RECT rest{band.right, cd.rc.top, cd.rc.right, cd.rc.bottom};
            if (rest.right > rest.left)
                FillRectOpaque(cd.hdc, rest, a);
        }
    } else {
        SetImageBkColor(m_treeBackground);
    }
    if (cd.uItemState & CDIS_HOT)
        draw->clrText = GetSchemeColor(inSet || selected ? kHotSelectedText : kHotText);
}

void CBaseCategoryTreeCtrl::OnItemPostPaint(NMTVCUSTOMDRAW* draw)
{
    NMCUSTOMDRAW& cd = draw->nmcd;
    auto* row = reinterpret_cast<HTREEITEM>(cd.dwItemSpec);
    QPainter* painter = cd.hdc ? cd.hdc->GetPainter() : nullptr;
    RECT text{};
    if (!(m_style & kCatStyleStyled) || !painter || m_glyphs.isNull() || !ItemHasChildren(row) ||
        !GetItemRect(row, &text, TRUE))
        return;
    // The glyph is placed back from the text, past the icon and state image if there are any. With
    // text at 100 and both present, x is 100 - 37 - 16 = 47; with neither it is 83.
    const int x = text.left - (IconCellWidth() > 0 ? 37 : 17) - (GetStateImageList().isNull() ? 0 : 16);
    int y = (text.top + text.bottom) / 2 - 6;
    // Keeps y odd. A row from 40 to 60 gives 50 - 6 = 44, which becomes 43, while 41 to 61 gives
    // 45 and stays.
    if (y % 2 == 0)
        y -= 1;
    painter->drawImage(QPoint(x, y), m_glyphs, QRect(GetItemState(row, TVIS_EXPANDED) ? 16 : 0, 0, 16, 16));
}

void CBaseCategoryTreeCtrl::PaintHeadRow(NMTVCUSTOMDRAW* draw, HTREEITEM row)
{
    NMCUSTOMDRAW& cd = draw->nmcd;
    CDC* dc = cd.hdc;
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter)
        return;
    RECT rect{};
    if (!GetItemRect(row, &rect, FALSE))
        rect = cd.rc;
    // The band starts at 0 and reaches at least the viewport's right edge, whatever the width of
    // the item.
    rect.left = 0;
    rect.right = std::max<LONG>(rect.right, GetViewport()->width());
    // The full row is filled first because the gradient then covers only the inner part: a 40
    // pixel row keeps a 30 pixel band with 5 pixels of tree background above and below.
    if (m_style & kCatStyleTallHeads) {
        FillRectOpaque(dc, rect, m_treeBackground);
        rect.top += 5;
        rect.bottom -= 5;
    }
    DrawGradientRect(dc, rect, GetSchemeColor(kHeadFirst), GetSchemeColor(kHeadSecond), FALSE, FALSE);
    if (row == GetSelectedItem() && GetView()->hasFocus())
        DrawDottedFrame(dc, RECT{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1},
                        GetSchemeColor(kFocusBackground), GetSchemeColor(kFocusGradient));
    rect.left += 5;
    if (GetChildItem(row) && !m_glyphs.isNull()) {
        const int glyph = GetItemState(row, TVIS_EXPANDED) ? 1 : 0;
        painter->drawImage(QPoint(rect.left, (rect.top + rect.bottom) / 2 - 8), m_glyphs, QRect(16 * glyph, 0, 16, 16));
    }
    // The glyph's space is reserved even when the head has no children, so captions of all heads
    // line up.
    rect.left += 20;
    int offset = 0;
    for (const std::unique_ptr<CCategoryTreeButton>& button : m_buttons)
        if (button->GetHeadRow() == row)
            offset = std::max(offset, button->GetRightOffset());
    // The largest offset belongs to the leftmost button. With offsets 28 and 58 the caption ends
    // 58 pixels from the right edge, and without buttons it keeps a margin of 7.
    rect.right -= offset > 0 ? offset : 7;
    const std::u16string text = GetItemText(row);
    painter->save();
    painter->setPen(Colour(GetSchemeColor(kHeadText)));
    QFont font = GetView()->font();
    font.setBold(true);
    painter->setFont(font);
    const QRect box(rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left), rect.bottom - rect.top);
    // Measured after the bold font is set, since bold text is wider and would otherwise be cut too
    // late.
    const QString caption =
        painter->fontMetrics().elidedText(QString::fromStdU16String(text), Qt::ElideRight, box.width());
    painter->drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
    painter->restore();
    for (const std::unique_ptr<CCategoryTreeButton>& button : m_buttons)
        if (button->GetHeadRow() == row)
            button->Draw(dc);
}

bool CBaseCategoryTreeCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GetViewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<const QHelpEvent*>(event);
        if (const CCategoryTreeButton* button = ButtonAt(POINT{help->pos().x(), help->pos().y()})) {
            // The tips share their texts with the menus: the mnemonic sign is not shown.
            QString tip = QString::fromStdU16String(orquil::lang::LoadString(button->GetTooltipId()));
            // A doubled && stands for a real ampersand, so it is parked as character 1 while
            // single signs are removed, then turned back. "Cut && &Paste" becomes "Cut & Paste".
            tip.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
            const RECT r = button->GetRect();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, GetViewport(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
            // The event ends here, also when the tip is empty, so the base class does not show a
            // tip of its own over a button.
            return true;
        }
    }
    return CBaseTreeCtrl::eventFilter(watched, event);
}
