#include "ui/controls/OwnerDrawnButtons.h"

#include "platform/gdi/FrameControls.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/window/WindowFunctions.h"
#include "ui/controls/ControlPainting.h"
#include "ui/controls/ThemeAccess.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <algorithm>

using orquil::controls::PaintOnDC;

namespace {

// Text with its ampersand prefix underlined, in the colours of the face DrawFrameControl drew (the
// application palette); the disabled look is embossed: a light copy one pixel down and right under
// a dark one.
void DrawPrefixText(CDC* dc, const QFont& font, const QString& text, int x, int y, int height, bool disabled)
{
    const QPalette palette = QApplication::palette();
    PaintOnDC(dc, [&](QPainter& p) {
        p.setFont(font);
        const QRect box(x, y, 0x7FFF, height);
        constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
        if (disabled) {
            p.setPen(palette.color(QPalette::Light));
            p.drawText(box.translated(1, 1), flags, text);
            p.setPen(palette.color(QPalette::Dark));
        } else {
            p.setPen(palette.color(QPalette::Active, QPalette::ButtonText));
        }
        p.drawText(box, flags, text);
    });
}

void DrawIconAt(CDC* dc, const QImage& icon, int x, int y, bool disabled)
{
    const QImage shown = disabled ? orquil::controls::GreyedIcon(icon) : icon;
    PaintOnDC(dc, [&](QPainter& p) { p.drawImage(QPoint(x, y), shown); });
}

} // namespace

CSXButton::CSXButton(QWidget* parent) : CButton(parent) {}

CSXButton::~CSXButton() = default;

CSXButton* CSXButton::ForLayout(const QString& caption, UINT iconId, QWidget* parent)
{
    auto* button = new CSXButton(parent);
    button->Create(caption.toStdU16String(), BS_PUSHBUTTON, RECT{}, parent, 0);
    if (iconId != 0)
        button->SetIcon(iconId, 16, 16);
    return button;
}

QSize CSXButton::sizeHint() const
{
    const QSize base = CButton::sizeHint();
    const QString caption = text();
    // Measured as DrawItem measures it; the face and the focus frame take a few pixels more.
    const int tw = caption.isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(caption);
    const int icon = m_icon.isNull() ? 0 : m_imageSize.cx + (tw > 0 ? m_iconGap : 0);
    constexpr int kFace = 8;
    const int height = m_icon.isNull() ? base.height() : std::max(base.height(), m_imageSize.cy + kFace);
    return QSize(std::max(base.width(), 2 * m_iconMargin + icon + tw + kFace), height);
}

void CSXButton::PreSubclassWindow()
{
    SetButtonStyle(GetButtonStyle() | BS_OWNERDRAW, FALSE);
}

BOOL CSXButton::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_KEYDOWN && message->wParam == static_cast<WPARAM>(VK_RETURN) &&
        message->hwnd == GetSafeHwnd()) {
        SendMessage(GetSafeHwnd(), BM_CLICK, 0, 0);
        return TRUE;
    }
    return CButton::PreTranslateMessage(message);
}

int CSXButton::SetIcon(UINT iconId, int cx, int cy)
{
    m_icon = orquil::controls::LoadBundleIcon(iconId, cx, cy);
    updateGeometry();
    if (m_icon.isNull())
        return 0;
    m_imageSize = SIZE{cx, cy};
    Invalidate();
    return 1;
}

void CSXButton::DrawItem(DRAWITEMSTRUCT* item)
{
    CDC* dc = item->hDC;
    const UINT state = item->itemState;
    const bool pressed = (state & ODS_SELECTED) != 0;
    const int shift = pressed ? 1 : 0;
    const bool disabled = (state & ODS_DISABLED) != 0;
    const RECT& box = item->rcItem;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;

    if (item->itemAction != ODA_FOCUS) {
        RECT face = box;
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        const QString caption = text();
        const bool hasIcon = !m_icon.isNull();
        if (hasIcon) {
            const int x = caption.isEmpty() ? (width - m_imageSize.cx) / 2 : box.left + m_iconMargin;
            const int y = (height - m_imageSize.cy) / 2;
            DrawIconAt(dc, m_icon, x + shift, y + shift, disabled);
        }
        if (!caption.isEmpty()) {
            // Measured as it stands, ampersands included.
            const QFontMetrics metrics(font());
            const int tw = metrics.horizontalAdvance(caption);
            const int th = metrics.height();
            const int x = hasIcon ? m_iconMargin + m_imageSize.cx + m_iconGap +
                                        std::max(0, width - tw - m_iconGap - m_imageSize.cx - m_iconMargin) / 2
                                  : (width - tw) / 2;
            const int y = (height - th) / 2 - 1;
            DrawPrefixText(dc, font(), caption, x + shift, y + shift, th, disabled);
        }
    }

    // Every drawing here repaints the whole face, so a focus change alone (ODA_FOCUS) toggles the
    // exclusive-or frame, and a full drawing shows it while the button has the focus.
    if (!disabled) {
        const bool focusChanged = ((state ^ m_lastState) & ODS_FOCUS) != 0;
        const bool focused = (state & ODS_FOCUS) != 0;
        if ((item->itemAction == ODA_FOCUS && focusChanged) || (item->itemAction != ODA_FOCUS && focused)) {
            const int inset = FocusRectInset(box);
            const RECT frame{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
            DrawFocusRect(dc, &frame);
        }
    }
    m_lastState = state;
}

int CSXButton::FocusRectInset(const RECT& item)
{
    const int smaller = std::min(item.right - item.left, item.bottom - item.top);
    return (smaller & ~3) > 12 ? 3 : smaller / 4;
}

CTitleBarButton::CTitleBarButton(QWidget* parent) : CButton(parent) {}

CTitleBarButton::~CTitleBarButton() = default;

void CTitleBarButton::DrawItem(DRAWITEMSTRUCT* item)
{
    const int state = (item->itemState & ODS_SELECTED)   ? PBS_PRESSED
                      : (item->itemState & ODS_HOTLIGHT) ? PBS_HOT
                                                         : PBS_NORMAL;
    RECT box = item->rcItem;
    CThemeHandle theme(GetSafeHwnd(), u"WINDOW");
    if (!theme.IsNull() && UxIsAppThemed()) {
        if (theme.IsBackgroundPartiallyTransparent(WP_CLOSEBUTTON, state))
            UxDrawThemeParentBackground(GetSafeHwnd(), item->hDC, &box);
        theme.DrawBackground(item->hDC, WP_CLOSEBUTTON, state, &box, nullptr);
        return;
    }
    UINT flags = DFCS_CAPTIONCLOSE | DFCS_TRANSPARENT;
    if (state == PBS_HOT)
        flags |= DFCS_HOT;
    if (state == PBS_PRESSED)
        flags |= DFCS_PUSHED;
    DrawFrameControl(item->hDC, &box, DFC_CAPTION, flags);
}

CButtonSTExt::CButtonSTExt(BOOL keepColors, QWidget* parent) : CButtonST(parent), m_keepColors(keepColors) {}

CButtonSTExt::~CButtonSTExt() = default;

BOOL CButtonSTExt::SetDisabledIcon(UINT iconId)
{
    const QImage& normal = GetIconIn();
    if (normal.isNull())
        return FALSE;
    m_disabledIcon = orquil::controls::LoadBundleIcon(iconId, normal.width(), normal.height());
    return m_disabledIcon.isNull() ? FALSE : TRUE;
}

void CButtonSTExt::DrawTheIcon(CDC* dc, BOOL hasTitle, const RECT* item, RECT* caption, BOOL pressed, BOOL disabled)
{
    const QImage& normal = GetIconIn();
    const QImage* icon = &normal;
    if (disabled)
        icon = m_disabledIcon.isNull() ? &normal : &m_disabledIcon;
    else if (!(m_mouseOnButton || pressed))
        icon = &GetIconOut();
    const RECT image = PrepareImageRect(hasTitle, item, caption, pressed, normal.width(), normal.height());
    // Drawn as it is, never greyed: the disabled icon is the disabled look.
    const QImage scaled = icon->size() == normal.size() ? *icon : icon->scaled(normal.size());
    PaintOnDC(dc, [&](QPainter& p) { p.drawImage(QPoint(image.left, image.top), scaled); });
}

void CButtonSTExt::OnSysColorChange()
{
    if (!m_keepColors) {
        CButtonST::OnSysColorChange();
        return;
    }
    COLORREF kept[BTNST_MAX_COLORS];
    for (int i = 0; i < BTNST_MAX_COLORS; ++i)
        GetColor(i, &kept[i]);
    CButtonST::OnSysColorChange();
    for (int i = 0; i < BTNST_MAX_COLORS; ++i)
        SetColor(i, kept[i], FALSE);
    Invalidate();
}
