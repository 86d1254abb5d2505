#include "ui/controls/CZELButtonST.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/controls/ControlPainting.h"

#include <QFontMetrics>
#include <QLinearGradient>

#include <algorithm>

using orquil::controls::PaintOnDC;
using orquil::controls::ToQColor;
using orquil::controls::ToQRect;

namespace {

// Each of red, green and blue moved by delta, clamped to 0..255.
COLORREF ShiftZelColor(COLORREF color, int delta)
{
    auto channel = [delta](int value) { return static_cast<BYTE>(std::clamp(value + delta, 0, 255)); };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

QRgb OpaqueArgb(COLORREF color)
{
    return qRgba(GetRValue(color), GetGValue(color), GetBValue(color), 255);
}

COLORREF ArgbToColorRef(QRgb argb)
{
    return RGB(static_cast<BYTE>(qRed(argb)), static_cast<BYTE>(qGreen(argb)), static_cast<BYTE>(qBlue(argb)));
}

void FillVerticalGradient(QPainter& p, const QRectF& box, QRgb top, QRgb bottom)
{
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0.0, QColor::fromRgba(top));
    gradient.setColorAt(1.0, QColor::fromRgba(bottom));
    gradient.setSpread(QGradient::RepeatSpread);
    p.fillRect(box, gradient);
}

void FillGlowStrip(QPainter& p, const QRectF& strip, QPointF from, QRgb fromColor, QPointF to, QRgb toColor)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0.0, QColor::fromRgba(fromColor));
    gradient.setColorAt(1.0, QColor::fromRgba(toColor));
    p.fillRect(strip, gradient);
}

// The gradient with four edge strips fading from the glow colour at the edge to clear inside.
void FillGlow(QPainter& p, const QRectF& box, QRgb top, QRgb bottom, QRgb glow)
{
    FillVerticalGradient(p, box, top, bottom);
    const QRgb clear = glow & 0x00FFFFFFu;
    const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    FillGlowStrip(p, QRectF(x, y, 5, h), QPointF(x, y), glow, QPointF(x + 5, y), clear);
    FillGlowStrip(p, QRectF(x + w - 5, y, 5, h), QPointF(x + w - 6, y), clear, QPointF(x + w, y), glow);
    FillGlowStrip(p, QRectF(x, y, w, 5), QPointF(x, y), glow, QPointF(x, y + 5), clear);
    FillGlowStrip(p, QRectF(x, y + h - 5, w, 5), QPointF(x, y + h - 6), clear, QPointF(x, y + h), glow);
}

} // namespace

CZELButtonST::CZELButtonST(QWidget* parent)
    : CButtonST(parent), m_shadowColor(GetSysColor(COLOR_BTNSHADOW)), m_highlightColor(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_faceColor(GetSysColor(COLOR_BTNFACE)), m_textColor(GetSysColor(COLOR_BTNTEXT))
{
    m_gradient.fill(0xFF000000u);
    m_pressedOffset = POINT{0, 0};
    SetButtonColors(m_faceColor, m_textColor, m_shadowColor, m_highlightColor, FALSE);
}

CZELButtonST::~CZELButtonST() = default;

void CZELButtonST::Repaint(BOOL repaint)
{
    if (repaint)
        Invalidate(TRUE);
}

void CZELButtonST::SetButtonColors(COLORREF face, COLORREF text, COLORREF shadow, COLORREF highlight, BOOL repaint)
{
    m_faceColor = face;
    m_textColor = text;
    m_shadowColor = shadow;
    m_highlightColor = highlight;
    SetColor(BTNST_COLOR_FG_IN, text, FALSE);
    SetColor(BTNST_COLOR_FG_OUT, text, FALSE);
    SetColor(BTNST_COLOR_FG_FOCUS, text, FALSE);
    SetColor(BTNST_COLOR_BK_IN, BlendColorRef(highlight, face, 0.5), FALSE);
    SetColor(BTNST_COLOR_BK_OUT, face, FALSE);
    SetColor(BTNST_COLOR_BK_FOCUS, face, FALSE);
    ComputeGradientColors();
    Repaint(repaint);
}

void CZELButtonST::SetHighlightColor(COLORREF highlight, BOOL repaint)
{
    SetButtonColors(m_faceColor, m_textColor, m_shadowColor, highlight, repaint);
}

void CZELButtonST::SetFocusBorder(BOOL on, BOOL repaint)
{
    m_focusBorder = on;
    Repaint(repaint);
}

void CZELButtonST::SetPressedBorder(BOOL on, BOOL repaint)
{
    m_pressedBorder = on;
    Repaint(repaint);
}

void CZELButtonST::SetStateBorder(BOOL on, BOOL repaint)
{
    m_stateBorder = on;
    Repaint(repaint);
}

void CZELButtonST::SetRoundedBorder(BOOL on, BOOL repaint)
{
    m_roundedBorder = on;
    Repaint(repaint);
}

void CZELButtonST::SetShaded(BOOL on, BOOL repaint)
{
    m_shaded = on;
    ComputeGradientColors();
    Repaint(repaint);
}

void CZELButtonST::SetStateColors(BOOL on, BOOL repaint)
{
    m_stateColors = on;
    Repaint(repaint);
}

void CZELButtonST::ComputeGradientColors()
{
    const int step = m_shaded ? 32 : 0;
    const COLORREF h = m_highlightColor;
    const COLORREF f = m_faceColor;
    const COLORREF set[GradientColorCount] = {
        ShiftZelColor(h, 64),    ShiftZelColor(h, step), ShiftZelColor(h, -step), ShiftZelColor(h, -step),
        ShiftZelColor(h, step),  ShiftZelColor(f, 64),   ShiftZelColor(f, step),  ShiftZelColor(f, -step),
        ShiftZelColor(f, -step), ShiftZelColor(f, step),
    };
    SetGradientColors(set);
}

void CZELButtonST::SetGradientColors(const COLORREF colors[GradientColorCount])
{
    for (int i = 0; i < GradientColorCount; ++i)
        m_gradient[i] = OpaqueArgb(colors[i]);
}

void CZELButtonST::GetGradientColors(COLORREF colors[GradientColorCount]) const
{
    for (int i = 0; i < GradientColorCount; ++i)
        colors[i] = ArgbToColorRef(m_gradient[i]);
}

LRESULT CZELButtonST::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (m_notifyMessage != 0) {
            if (HWND parent = GetParentHandle())
                SendMessage(parent, m_notifyMessage, static_cast<WPARAM>(GetDlgCtrlID()),
                            message == WM_LBUTTONDOWN ? 1 : 0);
        }
        break;
    case WM_ERASEBKGND:
        if (m_skipErase)
            return TRUE;
        break;
    case WM_SYSCOLORCHANGE:
        // The button keeps the colours it was given.
        return 0;
    default: break;
    }
    return CButtonST::WindowProc(message, wParam, lParam);
}

DWORD CZELButtonST::OnDrawBackground(CDC* dc, const RECT* rect)
{
    const QRectF box(rect->left + 1, rect->top + 1, rect->right - rect->left - 2, rect->bottom - rect->top - 2);
    if (box.width() <= 0 || box.height() <= 0)
        return BTNST_OK;
    const auto& g = m_gradient;
    PaintOnDC(dc, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        if (m_accent) {
            if (m_isPressed && m_stateColors)
                FillVerticalGradient(p, box, g[AccentPressedTop], g[AccentPressedBottom]);
            else if (m_mouseOnButton && m_stateColors && !m_noGlow)
                FillGlow(p, box, g[AccentTop], g[AccentBottom], g[AccentGlow]);
            else
                FillVerticalGradient(p, box, g[AccentTop], g[AccentBottom]);
        } else {
            if (m_isPressed)
                FillVerticalGradient(p, box, g[PressedTop], g[PressedBottom]);
            else if (m_mouseOnButton && !m_noGlow)
                FillGlow(p, box, g[NormalTop], g[NormalBottom], g[NormalGlow]);
            else
                FillVerticalGradient(p, box, g[NormalTop], g[NormalBottom]);
        }
    });
    return BTNST_OK;
}

DWORD CZELButtonST::OnDrawBorder(CDC* dc, const RECT* rect)
{
    const bool stateFrame =
        (m_isPressed && m_pressedBorder) || (m_isFocused && m_focusBorder) || (m_mouseOnButton && m_stateBorder);
    if (stateFrame || GetDrawBorder()) {
        const QColor pen = ToQColor(stateFrame ? m_highlightColor : m_shadowColor);
        const QRect box = ToQRect(*rect);
        PaintOnDC(dc, [&](QPainter& p) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            if (m_roundedBorder) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
            } else {
                p.setRenderHint(QPainter::Antialiasing, false);
                p.drawRect(box.adjusted(0, 0, -1, -1));
            }
        });
    }
    if (m_hoverListener)
        SendMessage(m_hoverListener, m_mouseOnButton ? ZELBUTTON_MSG_HOVER : ZELBUTTON_MSG_NOHOVER,
                    reinterpret_cast<WPARAM>(this), 0);
    return BTNST_OK;
}

std::u16string CZELButtonST::InsertSpaceAfterHyphen(std::u16string_view text)
{
    std::u16string result(text);
    const std::size_t hyphen = result.find(u'-');
    if (hyphen == std::u16string::npos || hyphen < 2 || hyphen + 1 >= result.size())
        return result;
    const std::size_t before = result.rfind(u' ', hyphen);
    const std::size_t start = before == std::u16string::npos ? 0 : before + 1;
    const std::size_t after = result.find(u' ', hyphen);
    const std::size_t end = after == std::u16string::npos ? result.size() : after;
    if (end - start > 15)
        result.insert(hyphen + 1, 1, u' ');
    return result;
}

void CZELButtonST::DrawTheText(CDC* dc, std::u16string_view title, const RECT*, RECT* caption, BOOL pressed,
                               BOOL disabled)
{
    RECT box = *caption;
    if (pressed && !IsCheckBox()) {
        box.left += m_pressedOffset.x;
        box.right += m_pressedOffset.x;
        box.top += m_pressedOffset.y;
        box.bottom += m_pressedOffset.y;
    }
    const std::u16string shown = m_hyphenWrap ? InsertSpaceAfterHyphen(title) : std::u16string(title);
    const QString text = QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
    constexpr int kCaptionFlags = Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

    // Measured at the caption's width, centred, kept inside the caption's height.
    const QFontMetrics metrics(font());
    const QRect measured = metrics.boundingRect(QRect(0, 0, box.right - box.left, 0x7FFF), kCaptionFlags, text);
    RECT textBox = box;
    textBox.top = std::max<LONG>(0, box.top + ((box.bottom - box.top) - measured.height()) / 2);
    textBox.bottom = std::min<LONG>(textBox.top + measured.height(), box.bottom);

    COLORREF color = m_colors[BTNST_COLOR_FG_OUT];
    if (disabled)
        color = BlendColorRef(m_colors[BTNST_COLOR_FG_OUT], m_colors[BTNST_COLOR_BK_OUT], 0.5);
    else if (m_mouseOnButton || pressed)
        color = m_colors[BTNST_COLOR_FG_IN];
    else if (m_isFocused)
        color = m_colors[BTNST_COLOR_FG_FOCUS];
    PaintOnDC(dc, [&](QPainter& p) {
        p.setFont(font());
        p.setPen(ToQColor(color));
        p.drawText(ToQRect(textBox), kCaptionFlags, text);
    });
}
