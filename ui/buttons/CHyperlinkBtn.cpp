#include "ui/buttons/CHyperlinkBtn.h"

#include "ui/buttons/ButtonDrawing.h"
#include "ui/buttons/IconImages.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

TRIVERTEX Vertex(int x, int y, COLORREF color)
{
    TRIVERTEX v;
    v.x = x;
    v.y = y;
    v.Red = static_cast<WORD>(GetRValue(color) << 8);
    v.Green = static_cast<WORD>(GetGValue(color) << 8);
    v.Blue = static_cast<WORD>(GetBValue(color) << 8);
    return v;
}

void HorizontalGradient(CDC* dc, int left, int right, int bottom, COLORREF from, COLORREF to)
{
    if (right <= left)
        return;
    const TRIVERTEX vertices[2] = {Vertex(left, 0, from), Vertex(right, bottom, to)};
    const GRADIENT_RECT rect{0, 1};
    GradientFill(dc, vertices, 2, &rect, 1, GRADIENT_FILL_RECT_H);
}

} // namespace

CHyperlinkBtn::CHyperlinkBtn(QWidget* parent)
    : QPushButton(parent), m_background1(GetSysColor(COLOR_BTNFACE)), m_background2(GetSysColor(COLOR_BTNFACE)),
      m_textColor(GetSysColor(COLOR_HIGHLIGHT)), m_hoverTextColor(GetSysColor(COLOR_HIGHLIGHT))
{
    setMouseTracking(true);
    connect(this, &QPushButton::clicked, this, [this] { orquil::ui::NotifyParentClicked(this, GetSafeHwnd()); });
    m_font = QApplication::font();
    m_hoverFont = m_font;
}

CHyperlinkBtn::~CHyperlinkBtn()
{
    DestroyHandle();
    if (m_image)
        DeleteObject(m_image);
}

BOOL CHyperlinkBtn::Create(const RECT& rect, QWidget* parent, int id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setProperty("controlId", id);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return CreateHandle({}, {}, this) != nullptr;
}

LRESULT CHyperlinkBtn::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CHyperlinkBtn::SetIconAndText(HINSTANCE module, UINT iconId, const std::u16string& text, int imageSize, BOOL bold,
                                   BOOL underline)
{
    m_text = text;
    m_imageSize = imageSize;
    m_bold = bold;
    if (m_image)
        DeleteObject(m_image);
    m_image = LoadIconBitmap(module, iconId, imageSize, imageSize);
    QFont base = QApplication::font();
    m_font = base;
    m_hoverFont = base;
    if (bold) {
        m_font.setWeight(QFont::Bold);
        m_hoverFont.setWeight(QFont::Bold);
        m_font.setUnderline(underline != FALSE);
        m_hoverFont.setUnderline(underline != FALSE);
    } else {
        m_font.setUnderline(underline != FALSE);
        m_hoverFont.setUnderline(true);
    }
    RecomputeHotWidth();
    update();
}

void CHyperlinkBtn::SetIconAndText(HINSTANCE module, UINT iconId, UINT textId, int imageSize, BOOL bold, BOOL underline)
{
    SetIconAndText(module, iconId, orquil::lang::LoadString(textId), imageSize, bold, underline);
}

void CHyperlinkBtn::SetText(const std::u16string& text)
{
    m_text = text;
    RecomputeHotWidth();
    update();
}

void CHyperlinkBtn::SetBackgroundColors(COLORREF first, COLORREF second)
{
    m_background1 = first;
    m_background2 = second;
}

void CHyperlinkBtn::RecomputeHotWidth()
{
    m_hotWidth = m_imageSize + QFontMetrics(m_font).horizontalAdvance(QString::fromStdU16String(m_text)) + 15;
}

QRect CHyperlinkBtn::HotArea() const
{
    if (m_bold)
        return rect();
    // The link proper: from the icon's left edge over the icon and the text.
    return QRect(20, 0, m_hotWidth, height());
}

void CHyperlinkBtn::mouseMoveEvent(QMouseEvent* e)
{
    const bool inside = HotArea().contains(e->position().toPoint());
    if (inside && !m_hot) {
        SetCapture(GetSafeHwnd());
        m_hot = TRUE;
        update();
        setCursor(Qt::PointingHandCursor);
        if (HWND parent = orquil::widgets::HandleFromWidget(parentWidget()))
            PostMessageW(parent, WM_HYPERLINKBTN_HOT, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
    } else if (!inside && m_hot && !m_pressed) {
        GoCold(true);
    }
    QPushButton::mouseMoveEvent(e);
}

void CHyperlinkBtn::leaveEvent(QEvent* e)
{
    if (m_hot && !m_pressed)
        GoCold(false);
    QPushButton::leaveEvent(e);
}

void CHyperlinkBtn::GoCold(bool restoreCursor)
{
    m_hot = FALSE;
    if (GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    update();
    if (restoreCursor)
        unsetCursor();
    if (HWND parent = orquil::widgets::HandleFromWidget(parentWidget()))
        PostMessageW(parent, WM_HYPERLINKBTN_COLD, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CHyperlinkBtn::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_hot && !m_pressed) {
        m_pressed = TRUE;
        update();
    }
    QPushButton::mousePressEvent(e);
}

void CHyperlinkBtn::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_pressed)
        m_pressed = FALSE;
    QPushButton::mouseReleaseEvent(e);
}

void CHyperlinkBtn::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_RGB32);
    {
        CDC dc(&buffer);
        const int w = width();
        const int h = height();
        if (m_background1 == m_background2) {
            FillSolidRect(&dc, RECT{0, 0, w, h}, m_background1);
        } else {
            HorizontalGradient(&dc, 0, std::min(10, w), h, m_background1, m_background2);
            FillSolidRect(&dc, RECT{std::min(10, w), 0, std::max(10, w * 2 / 3), h}, m_background2);
            HorizontalGradient(&dc, std::max(10, w * 2 / 3), w, h, m_background2, m_background1);
        }
        int mode = kIconModeNormal;
        COLORREF color = m_textColor;
        const QFont* font = &m_font;
        if (!isEnabled()) {
            mode = kIconModeGrey;
            color = GetSysColor(COLOR_GRAYTEXT);
        } else if (m_hot || m_pressed) {
            mode = kIconModeDark;
            color = m_hoverTextColor;
            font = &m_hoverFont;
        }
        const int shift = m_pressed ? 1 : 0;
        int textLeft = 20;
        if (m_image) {
            DrawAlphaBitmap(&dc, 0, 0, 0, 0, 20 + shift, (h - m_imageSize) / 2 + shift, m_image, mode, FALSE);
            textLeft = m_imageSize + 25 + shift;
        }
        orquil::ui::DrawTextOnDC(&dc, *font, QString::fromStdU16String(m_text), RECT{textLeft, shift, w, h + shift},
                                 color, orquil::ui::kTextCentreVertically | orquil::ui::kTextEndEllipsis);
    }
    QPainter(this).drawImage(0, 0, buffer);
}
