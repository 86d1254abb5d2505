#include "ui/controls/CButtonST.h"

#include "platform/gdi/FrameControls.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/controls/ControlPainting.h"

#include <algorithm>

using orquil::controls::PaintOnDC;
using orquil::controls::ToQColor;
using orquil::controls::ToQRect;

CButtonST::CButtonST(QWidget* parent) : CButton(parent)
{
    SetDefaultColors(FALSE);
}

CButtonST::~CButtonST() = default;

DWORD CButtonST::SetColor(int index, COLORREF color, BOOL repaint)
{
    if (index < 0 || index >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    m_colors[index] = color;
    if (repaint)
        Invalidate();
    return BTNST_OK;
}

DWORD CButtonST::GetColor(int index, COLORREF* color) const
{
    if (index < 0 || index >= BTNST_MAX_COLORS || !color)
        return BTNST_INVALIDINDEX;
    *color = m_colors[index];
    return BTNST_OK;
}

DWORD CButtonST::SetDefaultColors(BOOL repaint)
{
    for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
        m_colors[i] = GetSysColor(COLOR_BTNFACE);
        m_colors[i + 1] = GetSysColor(COLOR_BTNTEXT);
    }
    if (repaint)
        Invalidate();
    return BTNST_OK;
}

DWORD CButtonST::SetIcon(const QImage& iconIn, const QImage& iconOut)
{
    m_iconIn = iconIn;
    m_iconOut = iconOut.isNull() ? iconIn : iconOut;
    if (m_iconIn.isNull())
        m_iconOut = QImage();
    Invalidate();
    return BTNST_OK;
}

DWORD CButtonST::SetIcon(UINT iconIn, int width, int height, UINT iconOut)
{
    const QImage in = orquil::controls::LoadBundleIcon(iconIn, width, height);
    if (in.isNull())
        return BTNST_INVALIDRESOURCE;
    return SetIcon(in, iconOut ? orquil::controls::LoadBundleIcon(iconOut, width, height) : QImage());
}

DWORD CButtonST::SetAlign(int align, BOOL repaint)
{
    if (align != ST_ALIGN_HORIZ && align != ST_ALIGN_VERT)
        return BTNST_INVALIDINDEX;
    m_align = align;
    if (repaint)
        Invalidate();
    return BTNST_OK;
}

DWORD CButtonST::SetFlat(BOOL flat, BOOL repaint)
{
    m_isFlat = flat;
    if (repaint)
        Invalidate();
    return BTNST_OK;
}

DWORD CButtonST::DrawBorder(BOOL enable, BOOL repaint)
{
    m_drawBorder = enable;
    if (repaint)
        Invalidate();
    return BTNST_OK;
}

DWORD CButtonST::DrawFlatFocus(BOOL enable, BOOL repaint)
{
    m_drawFlatFocus = enable;
    if (repaint)
        Invalidate();
    return BTNST_OK;
}

DWORD CButtonST::DrawTransparent(BOOL repaint)
{
    m_drawTransparent = TRUE;
    if (repaint)
        Invalidate();
    return BTNST_OK;
}

DWORD CButtonST::SetPressedStyle(POINT offset, BOOL repaint)
{
    m_pressedOffset = offset;
    if (repaint)
        Invalidate();
    return BTNST_OK;
}

void CButtonST::SetTooltipText(std::u16string_view text, BOOL activate)
{
    m_tooltip.assign(text);
    ActivateTooltip(activate);
}

void CButtonST::ActivateTooltip(BOOL activate)
{
    setToolTip(activate ? QString::fromUtf16(m_tooltip.data(), static_cast<qsizetype>(m_tooltip.size())) : QString());
}

void CButtonST::SetCheck(int check, BOOL repaint)
{
    if (!m_isCheckBox)
        return;
    m_checked = check ? 1 : 0;
    setChecked(m_checked != 0);
    if (repaint)
        Invalidate();
}

void CButtonST::PreSubclassWindow()
{
    const DWORD type = GetButtonStyle() & BS_TYPEMASK;
    m_isCheckBox = (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) ? TRUE : FALSE;
    if (m_isCheckBox) {
        setCheckable(true);
        connect(this, &QPushButton::toggled, this, [this](bool on) { m_checked = on ? 1 : 0; });
    }
    SetButtonStyle((GetButtonStyle() & ~BS_TYPEMASK) | BS_OWNERDRAW, FALSE);
}

void CButtonST::OnSysColorChange()
{
    SetDefaultColors(TRUE);
}

void CButtonST::DrawItem(DRAWITEMSTRUCT* item)
{
    CDC* dc = item->hDC;
    m_isPressed = ((item->itemState & ODS_SELECTED) || (m_isCheckBox && m_checked)) ? TRUE : FALSE;
    m_isFocused = (item->itemState & ODS_FOCUS) ? TRUE : FALSE;
    m_isDisabled = (item->itemState & ODS_DISABLED) ? TRUE : FALSE;
    m_mouseOnButton = (item->itemState & ODS_HOTLIGHT) ? TRUE : FALSE;
    const RECT itemRect = item->rcItem;

    if (m_drawTransparent)
        DrawThemeParentBackground(GetSafeHwnd(), dc, &itemRect);
    else
        OnDrawBackground(dc, &itemRect);
    OnDrawBorder(dc, &itemRect);

    const std::u16string title = GetWindowText();
    RECT caption = itemRect;
    if (!m_iconIn.isNull())
        DrawTheIcon(dc, title.empty() ? FALSE : TRUE, &itemRect, &caption, m_isPressed, m_isDisabled);
    if (!title.empty())
        DrawTheText(dc, title, &itemRect, &caption, m_isPressed, m_isDisabled);

    if (m_isFocused && !m_isDisabled && (!m_isFlat || m_drawFlatFocus)) {
        const RECT focus{itemRect.left + 3, itemRect.top + 3, itemRect.right - 3, itemRect.bottom - 3};
        DrawFocusRect(dc, &focus);
    }
}

DWORD CButtonST::OnDrawBackground(CDC* dc, const RECT* rect)
{
    COLORREF color = m_colors[BTNST_COLOR_BK_OUT];
    if (m_mouseOnButton || m_isPressed)
        color = m_colors[BTNST_COLOR_BK_IN];
    else if (m_isFocused)
        color = m_colors[BTNST_COLOR_BK_FOCUS];
    FillSolidRect(dc, *rect, color);
    return BTNST_OK;
}

DWORD CButtonST::OnDrawBorder(CDC* dc, const RECT* rect)
{
    if (!m_drawBorder)
        return BTNST_OK;
    RECT box = *rect;
    if (m_isPressed)
        DrawEdge(dc, &box, m_isFlat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    else if (!m_isFlat)
        DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
    else if (m_mouseOnButton)
        DrawEdge(dc, &box, BDR_RAISEDINNER, BF_RECT);
    return BTNST_OK;
}

RECT CButtonST::PrepareImageRect(BOOL hasTitle, const RECT* item, RECT* caption, BOOL pressed, int width,
                                 int height) const
{
    const int itemWidth = item->right - item->left;
    const int itemHeight = item->bottom - item->top;
    RECT image = *item;
    if (m_align == ST_ALIGN_VERT) {
        image.left = item->left + (itemWidth - width) / 2;
        image.top = hasTitle ? item->top + 3 : item->top + (itemHeight - height) / 2;
        if (hasTitle)
            caption->top = image.top + height;
    } else {
        image.left = hasTitle ? item->left + 3 : item->left + (itemWidth - width) / 2;
        image.top = item->top + (itemHeight - height) / 2;
        if (hasTitle)
            caption->left = image.left + width;
    }
    if (pressed && !m_isCheckBox) {
        image.left += m_pressedOffset.x;
        image.top += m_pressedOffset.y;
    }
    image.right = image.left + width;
    image.bottom = image.top + height;
    return image;
}

void CButtonST::DrawIconImage(CDC* dc, const QImage& icon, const RECT& rect, BOOL disabled)
{
    const QImage shown = disabled ? orquil::controls::GreyedIcon(icon) : icon;
    PaintOnDC(dc, [&](QPainter& p) { p.drawImage(QPoint(rect.left, rect.top), shown); });
}

void CButtonST::DrawTheIcon(CDC* dc, BOOL hasTitle, const RECT* item, RECT* caption, BOOL pressed, BOOL disabled)
{
    const QImage& icon = (m_mouseOnButton || pressed) ? m_iconIn : m_iconOut;
    const RECT image = PrepareImageRect(hasTitle, item, caption, pressed, icon.width(), icon.height());
    DrawIconImage(dc, icon, image, disabled);
}

void CButtonST::DrawTheText(CDC* dc, std::u16string_view title, const RECT*, RECT* caption, BOOL pressed, BOOL disabled)
{
    if (pressed && !m_isCheckBox) {
        caption->left += m_pressedOffset.x;
        caption->right += m_pressedOffset.x;
        caption->top += m_pressedOffset.y;
        caption->bottom += m_pressedOffset.y;
    }
    COLORREF color = m_colors[BTNST_COLOR_FG_OUT];
    if (disabled)
        color = GetSysColor(COLOR_GRAYTEXT);
    else if (m_mouseOnButton || pressed)
        color = m_colors[BTNST_COLOR_FG_IN];
    else if (m_isFocused)
        color = m_colors[BTNST_COLOR_FG_FOCUS];
    const QString text = QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size()));
    PaintOnDC(dc, [&](QPainter& p) {
        p.setFont(font());
        p.setPen(ToQColor(color));
        p.drawText(ToQRect(*caption), Qt::AlignCenter | Qt::TextShowMnemonic, text);
    });
}
